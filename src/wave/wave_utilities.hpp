#pragma once
// Small library routines of the wave model that no run depends on: a pause
// line, the elapsed-time line, and a bulk-parameter variant of the energy
// flux of a column with its differences.
#include "wave/wave_number.hpp"
#include "wave/wave_solver_state.hpp"

namespace qel {

// Writes " Press <RETURN> to continue..." to standard output; reads nothing.
void wave_pause_prompt();

// Writes " CPU-TIME=" and the time from start to end (s) in whole hours,
// whole minutes and seconds, each followed by h, m or s.
void wave_cpu_time(double start, double end);
// The line wave_cpu_time writes.
std::string wave_cpu_time_line(double start, double end);

// The bulk energy flux fields, (i, j) along i and j, and the two work
// fields of their differences; allocated once.
struct bulk_flux {
    wave_array<float> qx, qy;
    wave_array<float> dqx_dx, dqy_dy;
};

// The bulk energy flux of column i, Q = (pi/2) H^2 / (T k) (1/8 + k h / (4
// sinh 2kh)) along cell_dir, stored in a first or only pass and added in a
// second, then smoothed over three cells; rows 1 and ncells_col repeat
// their inner neighbours.
void wave_smooth3(const wave_solver_state& s, const wave_comp_grid& g, int i, int npass, bulk_flux& q);

// Differences of the bulk flux fields (not kept), break_diss clipped at 0
// in the inner rows with the edge rows copied, and in a first pass of two
// the flux fields turned by 180 degrees with both components negated.
void wave_grad_onesided(wave_solver_state& s, const wave_comp_grid& g, int npass, bulk_flux& q);

}  // namespace qel
