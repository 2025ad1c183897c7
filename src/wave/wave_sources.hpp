#pragma once
// Source and sink terms of the column system: wind input (and a wind-sea
// target that raises the upwind action), whitecapping, bottom friction, mud
// damping, depth-limited breaking and two parametric nonlinear transfer
// terms. The assembly of a run and frequency bin calls wave_source_setup
// once, wave_source_cell once per cell and wave_source_bin_terms once per
// active direction bin; the sinks go on the row's diagonal, the wind input
// on its right-hand side with the upwind action.
#include "wave/wave_number.hpp"
#include "wave/wave_options.hpp"
#include "wave/wave_solver_state.hpp"

namespace qel {

// Fetch over which the wind input builds up to the full wind, m.
inline constexpr float wave_fetch_ramp = 1000.0f;

// Constants of one call (run and frequency bin).
struct wave_source_call {
    int i = 0;                // column
    int ifreq = 0;            // frequency bin
    float sigma = 0.0f;       // angular frequency, rad/s
    float dth = 0.0f;         // direction-bin width, rad
    float c_a = 0.0f;         // nonlinear coefficient of the direction neighbours
    float c_b = 0.0f;         // nonlinear coefficient of the frequency neighbours
    float f0 = 0.0f;          // bottom friction scale 0.5 sigma^2 / sqrt(g)
    float u_fetch = 0.0f;     // record wind with the fetch ramp, m/s (set from 0.1 m/s)
    float fetch_ramp = 0.0f;  // the ramp tanh(X / 1 km) of the column
    float c1 = 0.0f;          // wind input coefficient
    float c1_base = 0.0f;     // its value before the nonlinear boost
    float c2 = 0.0f;          // whitecapping coefficient
    float qd = 1.0f;          // regrouped-bin factor
    float wnorm = 0.0f;       // wind-sea normaliser W (0: no target)
    float rlim = 10.0f;       // frequency-ratio limit L of the nonlinear terms
    float wind_dir = 0.0f;    // record wind direction, rad
    float wind_speed = 0.0f;  // record wind speed U0, m/s
};

// Values of one cell of the run.
struct wave_source_cell {
    int j = 0;
    float u = 0.0f;          // local wind speed, m/s
    float wdir = 0.0f;       // local wind direction, rad
    float u_fetch = 0.0f;    // local wind with the fetch ramp, m/s
    float h = 0.0f;          // depth_wl(i, j)
    float h_up = 0.0f;       // upwind height march_height(i-1, j), m
    bool nl_active = false;  // the nonlinear terms act in this cell
    float a_nl = 0.0f, b_nl = 0.0f;
    float mud = 0.0f;       // mud coefficient
    float db = 0.0f;        // breaking rate D_b, 1/s
    float tanh_inc = 0.0f;  // tanh of the cell's incident height
};

// Kinematics of one row the terms need (symbols of the assembly): the phase
// and group speeds on the lower j face, and at the middle of the bin faces
// the wave number, kh, group speed and the ratio n = Cg / Cp.
struct wave_bin_kin {
    float cp_lo = 0.0f, cg_lo = 0.0f;
    float k_m = 0.0f, kh_m = 0.0f, cg_m = 0.0f, n = 0.0f;
    // tanh(kh_m) and sinh(min(5, kh_m)) when the caller has them (the bins
    // of a cell without a current share them); 0 computes them here
    float tanh_kh = 0.0f, sinh_kh5 = 0.0f;
};

// Constants of the call for column i (>= 2), frequency bin ifreq, with the
// record's wind speed and direction (rad).
wave_source_call wave_source_setup(const wave_solver_state& s, const wave_comp_grid& g, int i, int ifreq,
                                   float wind_speed, float wind_dir);

// Values of cell j (run position p; its breaking rate from run_break(p)).
// The cell's own wind, from the wind field when one is used, serves this
// cell only; the record's wind is never changed.
wave_source_cell wave_source_cell_setup(wave_source_call& c, const wave_solver_state& s,
                                        const wave_comp_grid& g, const wave_options& o, int j, int p);

// The terms of bin k of the cell, apart and as their sum S (the wind input
// counted negative, the larger of breaking and whitecapping); raises
// col_action(j, k) to the wind-sea target. `code` is the cell's type.
struct wave_source_terms {
    float wind = 0.0f;    // S_w
    float white = 0.0f;   // D_w
    float fric = 0.0f;    // D_f
    float mud = 0.0f;     // M
    float nl = 0.0f;      // nonlinear contribution (subtracted)
    float target = 0.0f;  // wind-sea target N_t
    float total = 0.0f;   // S
};
wave_source_terms wave_source_bin_terms(const wave_source_call& c, const wave_source_cell& cell,
                                        wave_solver_state& s, const wave_comp_grid& g, const wave_options& o,
                                        int k, int code, const wave_bin_kin& b);

}  // namespace qel
