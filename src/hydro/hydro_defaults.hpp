#pragma once
// Defaults of the hydrodynamic settings, set once before the card file is read.
#include "hydro/hydro_settings.hpp"

namespace qel {

// Sets every hydrodynamic default. The time step, the matrix solver (solver
// defaults), the start date and the durations are left as they are.
void hydro_default(hydro_params& hp, flow_ctrl& fc);

}  // namespace qel
