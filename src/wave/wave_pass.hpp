#pragma once
// What the driver prepares for one pass of a record besides the fields the
// solver holds itself: the running wind maximum, the friction maximum, the
// structure column and mound depths of the conditioned grid, the column
// marks, the block cells, the deep offshore zone, the 1-D spectrum of the frequency reduction and the record
// values of the solver sequence.
//
// The per-cell input fields of the pass (friction, mud, current, wind), the
// corner depths and currents, the column minima and the reflection lists
// live in the solver state (wave_solver_state), where the march reads
// them.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "wave/wave_solver_state.hpp"
#include "wave/wave_spectrum.hpp"

namespace qel {

struct wave_pass_data {
    // ---- record input fields --------------------------------------------------
    float wind_max = 0.0f;        // largest cell wind speed of the record, m/s
    float fric_max = 0.0f;        // largest friction coefficient of the pass (Fmax)
    wave_array<float> eta_block;  // a water-level block as read, before it is applied
    // The record's wind file block read ahead of the orientation (a wind-sea
    // record turns to its wind), on the input axes, and its console lines.
    bool wind_staged = false;
    wave_array<float> wind_in_u, wind_in_v;
    std::vector<std::string> wind_lines;

    // ---- grid conditioning ------------------------------------------------------
    int first_struct_col = 10000;       // first column holding a structure cell, minus 1
    std::vector<float> mound_depth;     // water over the crest of each mound cell, m (0-based)
    std::vector<int> mound_slope_flag;  // 1 where the level falls across the mound (0-based)
    std::vector<int> col_mark_a;        // 1 from the first column pair whose depth varies along j
    std::vector<int> col_mark_b;        // the same for column triples (1-based)
    int ni_node = 0, nj_node = 0;       // corner counts of the pass
    std::vector<char> runup_mark;       // 1 at the run-up cells of the pass (mound rule)

    // ---- cell lists ---------------------------------------------------------------
    int block_on = 0;                           // "block.dat" was found for the pass
    std::vector<std::pair<int, int>> block_ij;  // its cells (i, j), as listed
    int deep_col = 1;                           // last column of the uniformly deep zone

    // ---- frequency reduction ------------------------------------------------------
    std::array<float, spec_nf_room + 1> spec1d{};      // sum over directions per bin (1-based)
    int ipeak = 0;                                     // peak bin of spec1d
    float e_peak = 0.0f;                               // its value
    float ex = 0.0f, ey = 0.0f;                        // sum E cos(theta), sum E sin(theta)
    std::array<float, spec_nd_max + 1> wind_spread{};  // weight of the wind input per bin
    float omega_c = 0.0f;                              // cut-off of the wind input, rad/s

    // ---- solver sequence ------------------------------------------------------------
    float h0 = 0.0f;             // incident height on entry to the reduction, m
    float h_factor = 4.0f;       // height over sqrt(energy)
    std::vector<float> h_bnd;    // incident height per boundary row (1-based)
    std::vector<float> dir_bnd;  // incident direction per boundary row, rad (1-based)
    float tp_rec = 0.0f;         // peak period, s
    float l0_ts = 0.0f;          // deep-water wave length 1.56 Ts^2, m
    int fp_bin = 1;              // bin nearest the peak frequency
    int ni_sol = 0, nj_sol = 0;
};

}  // namespace qel
