#pragma once
// The stop test of the five-point solvers' iterations on the ratio of the
// residual to its first value: converged once it is below 0.001 past half
// the sweeps; diverged once it grew tenfold or turned to NaN.
namespace qel {

enum class sweep_stop { go_on, converged, diverged };

inline sweep_stop sweep_verdict(int it, int nsweep, float ratio) {
    if (it > nsweep / 2 && ratio < 0.001f) return sweep_stop::converged;
    if (!(ratio <= 10.0f)) return sweep_stop::diverged;
    return sweep_stop::go_on;
}

}  // namespace qel
