#pragma once
// Wave formulas of the flow side: bottom orbital velocities, the breaker
// height from k h, the fraction of breaking waves with the breaking
// dissipation by two closures, the wave number with a current by a short
// Newton iteration (with a wave-length twin and a variant returning the
// celerities), a spectral orbital velocity and a cnoidal Ursell routine.
//
// Gravity is the flow model's here (wavenumber_cur_alt: the wave model's; control/gravity.hpp).
// Every routine is a pure function of its arguments, safe on many threads at
// once; only the NaN and blocking reports write to the console and the
// diagnostic log, one thread at a time.
#include <optional>
#include <string>

namespace qel {

// Bottom orbital velocity pi min(H, 0.78 h) / (max(T, 2) sinh(min(2 pi h / L, 10))), m/s.
// No water (h <= 0) gives 0.
float orbital_velocity(float h, float H, float T, float L);

// Representative orbital velocity 0.19 (1 + tanh(1.34 - 7.76 x / T)) H / x,
// x = sqrt(h / g). A depth of 0 or less or a period of 0 gives 0.
float orbital_velocity_alt(float h, float H, float T);

// Breaker height Hb = 0.88 / max(k, 1e-6) tanh((0.76 k h + 0.29) k h / 0.88).
float break_height_kh(float h, float k);
float break_height_kh(float h, float k, float& hb_out);

// Fraction of breaking waves Q, dissipation D, flag and rate (= D over the
// energy g H^2 / 8) by the exponential closure; f is the caller's frequency
// factor. Below H = 1e-4: D, flag and rate 0, Q left as it was.
void break_frac_exp(float Hb, float H, float f, float& Q, float& D, int& flag, float& rate);

// The same by the error-function closure on the rms height H in depth h.
void break_frac_erf(float h, float Hb, float H, float f, float& Q, float& D, int& flag, float& rate);

// Wave number (rad/m) of angular frequency w travelling along theta in depth
// h on the current (u, v): explicit first guess and at most 6 Newton steps
// to the tolerance (absent: 0.001). A NaN step writes the six-line report
// and gives the first guess. No water (h <= 0) or w <= 0 gives 0.
float wavenumber_cur_iter(float w, float theta, float h, float u, float v, std::optional<float> tol = {});
// 2 pi / k of the same iteration (0 where k is 0).
float wavelength_cur_iter(float w, float theta, float h, float u, float v, std::optional<float> tol = {});

// A fatal NaN of wavenumber_cur_alt met inside a parallel loop, kept to be
// raised after the loop.
struct wave_alt_note {
    bool failed = false;
    float w = 0.0f, theta = 0.0f, h = 0.0f, u = 0.0f, v = 0.0f;
};

// Wave number with celerities (the wave model's g, tolerance 1e-4, 10 steps): phase
// speed Cp, group speed Cg, intrinsic frequency sigma and k. A step outside
// (1e-6, 1e6) warns "Wave blocking detected in wavenumber" and uses 2.5 k0.
// A NaN step sets k = 2.5 k0 and ends the run (diag_error) — at once when
// `note` is null, otherwise it is recorded in `note` (first one kept) for
// wave_alt_raise after the caller's parallel loop.
void wavenumber_cur_alt(float theta, float h, float u, float v, float w, float& Cp, float& Cg, float& sigma,
                        float& k, wave_alt_note* note = nullptr);
// Ends the run with the recorded NaN, if any (diag_error).
void wave_alt_raise(const wave_alt_note& note);

// The six lines of the NaN report of the wave-number iterations.
std::string wave_nan_line(int n, float w, float theta, float h, float u, float v);

// rms bottom orbital velocity of a JONSWAP spectrum (Hs, Tp, peak
// enhancement gamma) travelling along theta on the current (u, v), over 97
// frequency bins from 0.2 / Tp to 5.0 / Tp; the mean period when asked for.
// No water or Tp <= 0 gives 0 (and mean period 0).
inline constexpr int orbital_spec_nbins = 97;
float orbital_spec_freq(int n, float Tp);  // frequency of bin n = 0..96, Hz
float orbital_velocity_spec(float Hs, float Tp, float theta, float gamma, float h, float u, float v,
                            float* tmean = nullptr);

// Cnoidal-wave Ursell number and wave length of height H, depth h, period T,
// with the celerity and the skewness measure V (see the source).
struct ursell_result {
    float ursell = 0.0f;
    float wlen = 0.0f;
    float celerity = 0.0f;
    float skew = 0.0f;
};
ursell_result ursell_skewness(float H, float h, float T);

}  // namespace qel
