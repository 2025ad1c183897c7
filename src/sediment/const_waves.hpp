#pragma once
// Constant waves: the wave fields of a run given one wave height, period
// and direction, by linear wave theory at each cell's depth. Called with
// the depths of the moment; calling it again after the depths change gives
// the fields of the new depths.
#include "control/array1.hpp"
#include "sediment/sed_params.hpp"

namespace qel {

struct wave_forcing;

// For cells 1..n of the depths h (m), allocating the fields to n values
// when they are shorter:
//   H = min(const_wave_hgt, 0.88 h), wper = T, wang = direction (radians),
//   (wunitx, wunity) = (cos, sin) of it, wlen = 2 pi / k with
//   (2 pi / T)^2 = g k tanh kh, worb = worbrep = pi H / (T sinh kh), wdiss 0.
// A dry cell (h <= 0) gets H 0, worb 0 and the deep-water length.
void const_wave_fields(const vec1<float>& h, int n, const sed_params& sp, wave_forcing& wf);

// The wave number k of angular frequency omega at depth h:
// omega^2 = g k tanh kh, solved by Newton's method in double precision.
double dispersion_k(double omega, double h);

}  // namespace qel
