#pragma once
// Piecewise Lagrange interpolation of series (forcing time series, parent
// snapshots, wave records, station series).
//
// plagr_fit chooses m + 1 consecutive samples around a point and returns
// their Lagrange weights; plagr_eval applies the weights to a series of
// values. One fit serves every value series sharing the abscissae. The caller
// keeps the start index between calls, so that a point moving forward finds
// its samples without a search; a caller starting a series anew resets it to 1.
//
// Indices are those of the model, 1-based: sample k is x[k - 1]; weight w[k - 1]
// belongs to sample s + k - 1.

#include <span>

namespace qel {

// x: the n abscissae, strictly increasing. xi: the point. w: the nw weights
// (all written; those beyond m + 1 are 0). p: requested order.
// s: start index of the stencil (in: hint, out: start used). Returns the
// order used, m = min(n - 1, nw - 1, p); a negative m (no samples, no
// weights or a negative order) leaves every weight 0.
//
// Below the series the first sample is taken, above it the last. A hint that
// lies beyond xi writes a warning to the console and the stencil is found by
// bisection. A hint past n - m (a series shortened since the last call) is
// taken as n - m.
int plagr_fit(std::span<const float> x, float xi, std::span<float> w, int p, int& s);

// Sum of w[k - 1] * y(s + k - 1) for k = 1..m + 1, in that order; 0 when m < 0.
// y shares the abscissae of the fit.
float plagr_eval(std::span<const float> y, std::span<const float> w, int m, int s);

}  // namespace qel
