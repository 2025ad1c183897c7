#pragma once
// Bed change of a single-size bed and the hard-bottom limit of the
// capacities, both run in every iteration of the sediment step after the
// concentration equations of all classes have been solved.
#include "grid/grid_geom.hpp"
#include "hydro/hydro_settings.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

// Bed change of the step at every active cell, wet or dry, from the
// imbalance of class 1 between load and capacity and the bed-slope term:
//   (1 - n) rho_s dzb = morfac dt (alpha_t w_s (Ctk - Ctk*) + Sb).
// Overwrites dzb(1..ncells).
void bedchange(const grid_geom& g, const flow_ctrl& fc, const sed_params& sp, sed_state& ss);

// Hard bottom: every hard-bottom cell whose bed of this iteration,
// zb1 + dzb, lies strictly below the hard bottom keeps 0.7 of the potential
// capacity of every class, so that the next iteration erodes less there.
// The factor compounds over the iterations of a step; the capacities are
// recomputed at the next step. dzb itself is not clipped.
void hardbottom_limit(const sed_params& sp, sed_state& ss);

}  // namespace qel
