#pragma once
// Gridded wind and pressure brought to the current flow time.
//
// Records are read forward from the open files until the next record lies
// beyond the current time (with a tolerance of 1e-5 h); each record read is
// scaled by the wind factor and height correction, interpolated onto the
// cells and turned into the grid's axes. The two records bracketing the
// time are blended linearly, scaled by the ramp and smoothed, and give the
// kinematic wind stress, the atmospheric pressure and its gradient.
// Before its first record a file stands for no wind and the ambient
// pressure at the run's start (time 0), so that a run continued from a hot
// start sees what the whole run saw. A file that has ended leaves its last
// complete record in force.
#include <string>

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

// Times of records and of the run closer than this are the same (h).
inline constexpr float met_time_tol = 1.0e-4f;

// A time of the run (h from its start) as its date and hours:
// "2020-09-10 02:00 (1.0 hrs)".
std::string met_date_text(const met_clock& clk, float t);
// The run's time: "from <date> (0.0 hrs) to <date> (<duration> hrs)".
std::string met_run_span(const met_clock& clk);

// What a gridded file of `field` ("wind", "pressure") says when it ends or
// a record is cut short (`title`, the reader's line), set as its stream's
// on_end: a file without a complete record, or whose records all lie
// before the start of the run, ends the run; one that ends before the run
// does is named in a warning with its records' time and the run's, and that
// its last record holds from then on; one that reaches the run's end is not
// named (nothing is held past it).
void met_file_ended(const met_clock& clk, const std::string& field, const met_stream& s,
                    const std::string& title);

// Pressure of cells without a valid wind-grid value: the card's default, or
// the ambient pressure while the default is the no-data value.
float met_pres_default(const met_state& ms);

}  // namespace qel
