#pragma once
// Constant waves: the wave fields of a run given one wave height, period
// and direction, by linear wave theory at each cell's depth. This is how
// the constant-wave cards enter a run (run mode 5): friction, eddy
// viscosity and the sediment formulas read these fields as they read those
// of a wave model. The sediment initialisation fills them with the depths
// of the moment; the sediment step calls the refresh again at the start of
// every step with the new depths.
#include "control/array1.hpp"
#include "sediment/sed_params.hpp"

namespace qel {

struct wave_forcing;

// For cells 1..n of the depths h (m), allocating every field the flow and
// sediment code read to n values when it is shorter (the forcing fields,
// radiation stresses, breaking index and roller energy, at 0: constant
// waves exert no force):
//   H = min(const_wave_hgt, 0.88 h) (also whgt_w2), wper = T,
//   wang = direction (radians, grid frame), (wunitx, wunity) = (cos, sin)
//   of it, wlen = 2 pi / k with (2 pi / T)^2 = g k tanh kh,
//   worb = worbrep = pi H / (T sinh kh), wdiss 0.
// A dry cell (h <= 0) gets H 0, worb 0 and the deep-water length.
void const_wave_fields(const vec1<float>& h, int n, const sed_params& sp, wave_forcing& wf);

// The wave number k of angular frequency omega at depth h:
// omega^2 = g k tanh kh, to 1e-12 relative by Newton steps from k_start
// (when above 0) or from an explicit approximation.
double dispersion_k(double omega, double h, double k_start = 0.0);

}  // namespace qel
