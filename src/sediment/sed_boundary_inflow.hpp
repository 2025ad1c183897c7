#pragma once
// Sediment at the open boundaries: the inflow values of the ghost cells
// behind open and flux-string faces, and the ghost cells' bed following the
// interior. Not built yet: both leave the state as it is.
#include "sediment/sed_step.hpp"

namespace qel {

// Capacities (and, for flux strings, top-layer fractions) of the ghost
// cells, used as the inflow values of the class solves; its report line.
void sed_inflow_dist(sed_step_env& e, const sed_params& sp, sed_state& ss);

// Bed change and bed elevation of the ghost cells from their interior cells.
void sed_bnd_bedchange(sed_step_env& e, const sed_params& sp, sed_state& ss);

}  // namespace qel
