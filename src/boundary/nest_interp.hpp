#pragma once
// Parent solutions carried to the cells of a nested boundary: in space by
// the boundary's stencil into the parent's points, in time by Lagrange
// weights over a small cache of parent snapshots already placed on the
// boundary cells (wsetimes / wsesnap, veltimes / usnap, vsnap), so that the
// stencil sums run once per parent snapshot, not once per step.
//
// Space: value = sum w_j P(i_j) / sum w_j over the stencil points whose parent
// value is wet (> -90); -999 when that weight sum is below 1e-4. A stencil of
// count 0 is the nearest parent point with its distance taper as weight.
//
// Gaps: as a snapshot enters the cache, its cells without a value (their
// parent cells dry at that snapshot) take one along the string from the
// nearest cells with a value at the same snapshot (linear by position
// between two, the nearest beyond the last), so a level is never taken
// from another hour.
//
// Time: Lagrange weights of order torder over the cached snapshots (order 3
// holds four snapshots and is quadratic over three of them); a snapshot of
// the stencil without any value along the string leaves the time's value
// missing (-999), and a wet boundary cell without a value then keeps -999
// after the warning "Could not fill-in gap" (the level holds its start
// value). Velocities are treated alike, and a velocity still missing is 0.
// Velocities beyond 3 m/s are reported, never changed.
//
// With the output switched on, every parent snapshot entering the cache is
// appended to the boundary's time-series file (times in seconds), with its
// gaps filled as the boundary takes it.
#include "boundary/bnd_state.hpp"

namespace qel {

inline constexpr float nest_missing = -999.0f;

// iwet: wet flags of the model's cells (1 wet); an empty array counts every
// boundary cell as wet. start_day: the run's start day number (series files).
// continued: a run from its own hot start, whose series files keep their
// records from before the first one it writes.
void bnd_wse_interp(const parent_sim& p, const vec1<int>& iwet, float timehrs, double start_day,
                    bnd_nestwse& r, bool continued = false);
void bnd_wse_interp(const parent_sim& p, const vec1<int>& iwet, float timehrs, double start_day,
                    bnd_nestwsevel& r, bool continued = false);
void bnd_vel_interp(const parent_sim& p, const vec1<int>& iwet, float timehrs, double start_day,
                    bnd_nestwsevel& r, bool continued = false);

// Every nested boundary at the time of the step: the parent windows moved
// to timehrs, the boundary levels (and velocities) interpolated, the offset
// added, the velocities turned from the parent's axes (east and north for
// an ADCIRC parent) into the grid's, and all blended from their start values
// by the ramp. A level still missing holds the start value.
void bnd_nest_update(float timehrs, float ramp, double start_day, float grid_angle, const vec1<int>& iwet,
                     bnd_state& bs);
// bnd_nest_update in its parts: the parent windows moved to timehrs (once a
// nested string exists), then each nested string.
void bnd_nest_read(float timehrs, bnd_state& bs);
void bnd_nest_string(float timehrs, float ramp, double start_day, float grid_angle, const vec1<int>& iwet,
                     const bnd_state& bs, bnd_nestwse& b);
void bnd_nest_string(float timehrs, float ramp, double start_day, float grid_angle, const vec1<int>& iwet,
                     const bnd_state& bs, bnd_nestwsevel& b);

}  // namespace qel
