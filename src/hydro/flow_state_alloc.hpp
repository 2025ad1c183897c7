#pragma once
// Allocation and release of the flow state.
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// Allocates the flow-state arrays once the grid is known, from ncells_total
// and nmaxfaces, and sets their initial values: every cell wet (iwet = iwet1
// = 1), dist2wall 1e8, everything else 0. Which arrays exist follows the
// water-balance switch (h_start; the balance totals are zeroed), the time
// levels (u2, v2, p2, h2), the turbulence model (dist2wall for
// MIXING-LENGTH) and the solution scheme. The implicit arrays are allocated
// for every scheme, since the implicit step is the one time step the model
// runs; the explicit and semi-implicit schemes add the water-level gradients.
void hydro_alloc(const grid_geom& g, hydro_params& hp, const flow_ctrl& fc, flow_state& fs);

// Releases every array of the flow state.
void hydro_dealloc(flow_state& fs);

}  // namespace qel
