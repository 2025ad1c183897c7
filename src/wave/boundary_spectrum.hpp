#pragma once
// The offshore boundary of the march: the first column's spectrum, cell by
// cell, and the start values the march and the breaking formulas read
// before the first column has been solved.
#include "wave/wave_solver_state.hpp"

namespace qel {

// Fills col_spectrum and prev_spectrum of every cell of the column
// (1..ncells_col), frequency bin 1..nf and active direction bin with
// bnd_weight(j) x spec(f, k), where spec(f, k) = spec_in[(f-1) ld + (k-1)];
// with ibnd = 2 turns each cell's spectrum by its nest_shift(j) bins (whole
// bins piling up in the end bins, then the fraction, whose share leaving the
// window is lost). Sets step_dx = dx_c1 and, for every cell,
// last_col_height = hs_in, cell_dir = peak_dir, prev_energy = (hs_in / 4)^2.
void wave_bnd_spectrum(wave_solver_state& s, int ibnd, float dx_c1, const float* spec_in, int ld);

// The turning of one line S(k), k = kfirst..klast (indexed by k), by shift
// bins; shifts below 0.01 in size leave it.
void wave_turn_line(float* S, int kfirst, int klast, float shift);

}  // namespace qel
