#pragma once
// Wave-induced sediment transport: its divergence added to the bed source
// Sb of every class. Not built yet: leaves Sb as it is.
#include "sediment/sed_step.hpp"

namespace qel {

void sed_wave_transport(sed_step_env& e, const sed_params& sp, sed_state& ss);

}  // namespace qel
