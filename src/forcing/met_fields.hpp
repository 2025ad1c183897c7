#pragma once
// Gridded wind and pressure brought to the current flow time.
//
// Records are read forward from the open files until the next record lies
// beyond the current time (with a tolerance of 1e-5 h); each record read is
// scaled by the wind factor and height correction, interpolated onto the
// cells and turned into the grid's axes. The two records bracketing the
// time are blended linearly, scaled by the ramp and smoothed, and give the
// kinematic wind stress, the atmospheric pressure and its gradient.
// A file that has ended leaves its last complete record in force.
#include "control/array1.hpp"
#include "forcing/met_curves.hpp"
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

struct der_state;

// `ders` gives the pressure gradient (grad_op_all, no limiter); without it
// the gradient is left at zero.
// iwet: the flow's wet flags for the smoothing of the wind and the pressure
// gradient (only wet cells are smoothed, from wet neighbours); without them
// (at set-up) every cell counts as wet.
void windpresfield_eval(const grid_geom& g, const met_clock& clk, der_state* ders, met_state& ms,
                        const vec1<int>* iwet = nullptr);

// Linear blend of the records at t1 and t2 for cells 1..n, times r:
//   t <= t1:       out = r prev
//   t1 < t <= t2:  out = (1 - w) r prev + w r next,  w = (t - t1) / (t2 - t1) in [0, 1]
//   t > t2:        out = r next
void interp_met2hr(float t, float t1, float t2, float r, int n, vec1<float>& out, const vec1<float>& prev,
                   const vec1<float>& next);
void interp_met2hr(float t, float t1, float t2, float r, int n, vec1<float>& outx, const vec1<float>& prevx,
                   const vec1<float>& nextx, vec1<float>& outy, const vec1<float>& prevy,
                   const vec1<float>& nexty);

// Pressure of cells without a valid wind-grid value: the card's default, or
// the ambient pressure while the default is the no-data value.
float met_pres_default(const met_state& ms);

}  // namespace qel
