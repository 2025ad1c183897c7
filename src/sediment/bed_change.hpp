#pragma once
// Bed change of a single-size bed and the hard-bottom limit of the
// capacities, both run in every iteration of the sediment step after the
// concentration equations of all classes have been solved; the bed
// elevation kept to the last change (zb with its low part zb_low).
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

// v as its single-precision value hi and the remainder lo = v - hi, also
// in single precision: hi + lo holds v to about 2^-48 of it.
inline void split_low(double v, float& hi, float& lo) {
    hi = static_cast<float>(v);
    lo = static_cast<float>(v - static_cast<double>(hi));
}

// The bed elevation of cell i as the sediment model keeps it, zb + zb_low
// (zb alone while zb_low is not sized).
inline double bed_kept(const grid_geom& g, const sed_state& ss, int i) {
    const double z = g.zb(i);
    return ss.zb_low.size() >= static_cast<std::size_t>(i) ? z + ss.zb_low(i) : z;
}

// The bed of the step at every active cell, zb = zb1 + dzb, added in double
// to the bed of the start of the step with its low part: zb and zb_low hold
// the sum rounded to single precision and the remainder. zb_low is sized
// (zero) when it is not.
void bed_update(grid_geom& g, sed_state& ss);

}  // namespace qel
