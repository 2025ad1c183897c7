#pragma once
// Windows of parent solution snapshots around the model time.
//
// For every parent simulation the water-level window holds porder + 1
// consecutive snapshots (times ptimes, values pwsesnap(cell, j)), the
// velocity window pvorder + 1 (pvtimes, pusnap, pvsnap), each time mapped to
// model hours: t = file time * ptscale + pstarthrs. The first call fills the
// window with the parent's first snapshots; every call then moves it forward
// one snapshot at a time while timehrs >= times(max(order, 2)).
//
// The format is taken from the first two characters of the file's extension
// (case-sensitive): "h5" a model-data file of this model (opened and closed
// around each snapshot read), "63" / "64" an ADCIRC water-level / velocity
// text file (opened at the first call, then read record after record).
//
// A run that ends at the parent's last snapshot holds it: when the file has
// no further snapshot the window stays as it is as long as timehrs stays
// within parent_hold_tolerance of its last time; later than that the run
// stops ("Dataset not found" for a model-data file, "The parent solution
// ends before the run" for an ADCIRC file). A run that would outlast its
// parent is stopped before its first step (parent_solution_span, through
// bnd_series_coverage).
#include <string>

#include "boundary/bnd_state.hpp"
#include "control/array1.hpp"

namespace qel {

// Hours by which the model time may pass the parent's last snapshot.
inline constexpr float parent_hold_tolerance = 1.0e-3f;

void parent_wse_read(float timehrs, parent_sim& p);

// Model hours of the first and last snapshot of a parent's water-level (vel
// false) or velocity solution; false when it holds none. A file or dataset
// that cannot be read ends the run as the snapshot readers do.
bool parent_solution_span(const parent_sim& p, bool vel, float& first, float& last);
void parent_vel_read(float timehrs, parent_sim& p);

// Time step `step` (from 1) of the scalar dataset at `path` of a model-data
// file: its time (hours, as stored) and npts values into values(1..npts).
// status: 0 read; -999 the dataset has fewer than `step` time steps; another
// negative value: the model-data library's status of the failing call.
void parent_wse_times(const std::string& file, const std::string& path, int npts, int step, float& time,
                      float* values, int& status);
// The same for a vector dataset: the stored (x, y) pairs split into u and v.
void parent_vel_times(const std::string& file, const std::string& path, int step, int npts, float& time,
                      float* u, float* v, int& status);

}  // namespace qel
