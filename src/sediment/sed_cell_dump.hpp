#pragma once
// The sediment state of one cell and class, written to console and log.
// Not built yet: writes nothing.
#include "sediment/sed_step.hpp"

namespace qel {

void sed_cell_dump(sed_step_env& e, const sed_params& sp, const sed_state& ss, int cell, int ks);

}  // namespace qel
