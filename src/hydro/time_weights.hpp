#pragma once
// The weights of the storage terms of a step of the three-level scheme,
// cell by cell. Plain inline code.
#include <cstddef>

#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// t0 x - t1 x1 + t2 x2, the storage term of one cell.
struct time_weights {
    float t0, t1, t2;
};

// The weights of active cell i. A cell keeps its water from one step to
// the next as a x - b x1: (a, b) = (1 + w/2, w/2) where its storage term is
// three-level, (1, 0) where it is two-level (flow_state::tb, tb1: b of the
// step in hand and of the last step, set by step_time_levels and
// water_held_at_start). The storage term of a step is the water of its
// form less that of the last step's,
//   t0 x - t1 x1 + t2 x2 = (a x - b x1) - (a1 x1 - b1 x2):
//   t0 = 1 + b, t1 = 1 + b + b1, t2 = b1,
// so that over any run of steps the terms of a cell sum to the water of
// its last step's form less that of its first, whatever the forms between.
// Where the per-cell forms are not set (a ghost cell, a two-level run), the
// run's weights fc.tcoef_*.
inline time_weights cell_time_weights(const flow_ctrl& fc, const flow_state& fs, int i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (i >= 1 && k <= fs.tb.size() && k <= fs.tb1.size()) {
        const float b = fs.tb(i), b1 = fs.tb1(i);
        return {1.0f + b, 1.0f + b + b1, b1};
    }
    return {fc.tcoef_new, fc.tcoef_old, fc.tcoef_older};
}

// b of a cell whose storage term is three-level in a step of length dt:
// w/2 in a step of HYDRO_TIMESTEP, w in a shorter one (w the weight of the
// run, flow_ctrl::weighting). The water a cell holds, (1 + b) h - b h1 =
// h + b dt (h - h1) / dt, leads its depth by b dt: a step of half the
// length keeps that lead (and carries on the rise of the step before it
// at the rate that step had), where with b = w/2 it took on b1 (h1 - h2)
// of a step twice its length within its own; further halvings keep b at
// w (larger weights let the rounding of the depths and their floor weigh
// in the storage terms as much). w is held to a multiple of 2^-21, so
// that 1 + b and 1 + b + b1 are exact floats: t1 = t0 + t2 then holds to
// the bit, and the storage terms of a cell sum over any run of steps to
// the change of its water whatever the weight (of w = 0.6, t0 = 1.3f and
// t1 = 1.6f missed t1 = t0 + b1 by 6e-8: times the water of a basin each
// step, 29 m^3 in the 360 steps of the basin example).
inline float form_weight(const flow_ctrl& fc, double dt) {
    const float w = (4.0f + fc.weighting) - 4.0f;
    return dt < fc.dtime_base * (1.0 - 1.0e-9) ? w : w / 2.0f;
}

// The change t0 x - t1 x1 + t2 x2 in double (three_level_change).
inline double three_level_change(const time_weights& w, float x, float x1, float x2) {
    return static_cast<double>(w.t0) * x - static_cast<double>(w.t1) * x1 + static_cast<double>(w.t2) * x2;
}

}  // namespace qel
