#pragma once
// The column solve of the steady action balance: for every frequency bin,
// the column is cut into wet runs; each run's system is assembled
// (wave_column_coeffs) and solved by the solver that isolv selects, its
// growth limited and its result smoothed across the run's cells; the
// action is turned back into energy in col_spectrum and col_energy.
#include <utility>
#include <vector>

#include "control/team_size.hpp"
#include "wave/column_system.hpp"
#include "wave/per_thread.hpp"
#include "wave/wave_number.hpp"
#include "wave/wave_options.hpp"
#include "wave/wave_solver_state.hpp"

namespace qel {

// Buffers of the column solve kept from call to call: per thread of a bin
// team the system, the line solver's work arrays and the upwind copies of
// the action; the column's breaking rates and runs.
inline constexpr unsigned char column_flag_blocked = 1, column_flag_capped = 2;

struct column_work {
    per_thread<col_system> sys;
    per_thread<adi_work> adi;
    per_thread<wave_array<float>> up_keep;  // (j, k)
    per_thread<std::vector<float>> up_total;
    std::vector<float> col_break;           // breaking rate D_b of each cell of the column
    std::vector<std::pair<int, int>> runs;  // wet runs (jstart, jend) of the column
    // (f, j) at f + (wave_bins_max + 1) j: column_flag_blocked where the
    // current blocked a bin of frequency f carrying energy into cell j,
    // column_flag_capped where the wind sea's growth was held at its limit
    // (each bin's thread writes its own f)
    std::vector<unsigned char> blocked;
    int bin_threads = 0;  // threads of a bin team; 0 the OpenMP default
};

// Everything the column solve reads besides the solver state: the
// computational grid, the options, the wave grid's constant cell size (it
// selects the solvers' tolerance), the record's wind and the buffers.
struct column_ctx {
    wave_solver_state& s;
    const wave_comp_grid& g;
    const wave_options& o;
    column_work& w;
    float dx = 1.0f;          // the wave grid's constant cell size
    float wind_speed = 0.0f;  // record wind, m/s
    float wind_dir = 0.0f;    // record wind direction, rad
};

// Builds the system of the run jstart..jend of column i (>= 2) for the
// frequency bin ifreq (freq Hz, width dfreq); returns nunk. May raise
// col_action by the wind-sea target. The node speeds of the run
// (wave_cell_celerity) and the breaking rates run_break must be in place.
int wave_column_coeffs(column_ctx& c, int i, int jstart, int jend, float freq, float dfreq, int ifreq,
                       int open_cols);

// The treatment of one run for frequency bin f: kinematics, upwind action
// and, past column 1, spreading, assembly, solve, growth limit and
// smoothing. col_action, col_sigma and prev_sigma hold the run's values.
void wave_solve_run(column_ctx& c, int i, int jstart, int jend, int f, int open_cols);

// Advances the column spectrum to column i: col_spectrum holds the upwind
// column's energy on entry and column i's on exit; col_energy its m0.
// Without the nonlinear transfer (nonln 0) the frequency bins are
// independent and are solved concurrently, each on one thread with
// buffers of its own; the energies are the same bit for bit on any number
// of threads. With nonln 1 a bin reads the new energy of the bin below, so
// the bins are solved in increasing order.
void wave_solve_column(column_ctx& c, int i, int open_cols);

}  // namespace qel
