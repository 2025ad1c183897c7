#pragma once
// Depth-limited breaking in the wave model: five formulas selected by the
// option iwvb, each giving the breaking rate D_b (1/s) of a cell of the run
// and writing break_flag(i, j) and break_diss(i, j) (the energy lost per unit
// density, negative: -D_b g Hr^2 / 8). The inputs do not depend on the
// frequency bin, so a column's breaking is computed once per column
// (wave_break_column) and read by every bin's assembly.
//
// Inputs of cell j of column i at run position p: H = last_col_height(j),
// Hr = H / sqrt 2, h = run_depth(p), s = run_slope(p), L = run_wlen(p),
// Cp = run_c(p), sigma_p = run_sigma(p), dx = step_dx, Tp = peak_period,
// L0 = deep_wlen; formula 0 also takes the cell's current (u, v).
#include "wave/wave_solver_state.hpp"

namespace qel {

// Fraction of waves breaking at x = (1.6 Hb / H)^2: (1 + pi/4 x) exp(-pi/4 x), 0 beyond 25.
float break_frac_q(float x);
// Opposing-current factor of formula 0 at x = |U| L0 s^0.25 / (g^2 Tp^3):
// 1 below 0.0005, falling linearly to 0.506 at 0.0024, 0.506 beyond.
float break_current_factor(float x);

// iwvb 0 (and any value not listed): slope form on the deep-water length with
// an opposing-current factor. No breaking on a deepening bed.
void break_iwvb0(wave_solver_state& s, float& db, int code, int i, int p, int j, float u, float v);
// iwvb 1: 0.14 L tanh(7.14 f_s h / L); breaking persists behind a flagged
// upwind cell. Not for structure cells (code > 5), nor in the backward march.
void break_iwvb1(wave_solver_state& s, float& db, int code, int i, int p, int j);
// iwvb 2: break_height_kh and break_frac_exp.
void wave_break_diss_exp(wave_solver_state& s, float& db, int code, int i, int p, int j);
// iwvb 3: steepness closure on the rms height.
void break_iwvb3(wave_solver_state& s, float& db, int code, int i, int p, int j);
// iwvb 4: break_height_kh and break_frac_erf; not for code > 5, nor in the backward march.
void wave_break_diss_erf(wave_solver_state& s, float& db, int code, int i, int p, int j);

// The formula of iwvb for one cell of type code `code`; returns D_b.
float wave_break_cell(wave_solver_state& s, int iwvb, int code, int i, int p, int j);
// Breaking of the cells jstart..jend of column i into run_break(p), p = 1..n.
void wave_break_column(wave_solver_state& s, const wave_array<int>& cell_type, int iwvb, int i, int jstart,
                       int jend);

// Forward reflection look-ups: the coefficient and the wall angle (degrees)
// of cell (i, j) from its first listing; 0 for a cell not listed.
// fref_index_build indexes the list for a pass of ncols_i x ncells_col cells.
void fref_index_build(wave_fref_cells& f, int ncols_i, int ncells_col);
float fref_coef_at(const wave_fref_cells& f, int i, int j);
float fref_coef2_at(const wave_fref_cells& f, int i, int j);

// Dissipation of a bulk breaking closure on the flow side (no caller in the
// model): Hb = 0.14 L tanh(0.78/0.88 2 pi h / L), rhow the water density.
float wave_break_diss_alt(float h, float H, float T, float L, float rhow);
// Breaking fraction Q and rate of n flow cells from height, period,
// direction, depth and current, with the ramp factor of the flow model.
void wave_break_diss_k(int n, const float* H, const float* T, const float* theta, const float* h,
                       const float* u, const float* v, float ramp, float* Q, float* rate);

}  // namespace qel
