#pragma once
// The wave number alone of wavenumber_current, for loops over many cells
// that need no speeds (the wave parameters of every flow step).
#include <cmath>

#include "control/gravity.hpp"
#include "wave/wave_number.hpp"

namespace qel {

namespace detail {

// The root that wavenumber_current's Newton steps on
// F(k) = (k uc - sigma)^2 - g k T0 (T0 = tanh kh0 frozen, uc = |U| cos(theta -
// alpha)) approach from the no-current wave number k0, where
// F'(k0) = 2 (k0 uc - sigma) U_d - g T0 < 0 and k0 |uc| < sigma: the smaller
// root of uc^2 k^2 - B k + sigma^2 = 0, B = 2 sigma uc + g T0,
//   k1 = 2 sigma^2 / (B + sqrt(g T0 (g T0 + 4 sigma uc))),
// the form without the difference of near-equal terms. There the steps move
// monotonically towards k1 (from below where F(k0) > 0, from above where
// F(k0) < 0), each no longer than a Newton step on F, as their derivative
// F' - k g h / Ch0^2 < F' < 0. 0 elsewhere (another root, or none), and
// where h k1 >= 30, which the steps would leave before reaching it.
inline float current_root(float k0, float h, float uc, float ud, float sigma, float t0) {
    const float gt = wave_grav * t0;
    if (!(2.0f * (k0 * uc - sigma) * ud - gt < 0.0f) || !(k0 * std::fabs(uc) < sigma)) return 0.0f;
    const float disc = gt * (gt + 4.0f * sigma * uc);
    if (!(disc >= 0.0f)) return 0.0f;
    const float den = 2.0f * sigma * uc + gt + std::sqrt(disc);
    if (!(den > 0.0f)) return 0.0f;
    const float k1 = 2.0f * sigma * sigma / den;
    return h * k1 < 30.0f ? k1 : 0.0f;
}

}  // namespace detail

// k of wavenumber_current(theta, h, u, v, sigma): the same first guess,
// branches, fall-backs and blocking test (Cg is worked out only where the
// current opposes the waves: elsewhere U_d + Cg > 0), and the same Newton
// steps to the same tolerance. Where the steps from the no-current guess
// are known to head for the smaller root (detail::current_root) they start
// from that root in closed form: one step confirms it where the other start
// takes ten or so, and the two results agree within the steps' tolerance.
// Where the steps from k0 creep so slowly that wavenumber_current gives up
// after 40 of them and keeps k0, this gives the root they were approaching.
inline float wavenumber_current_k(float theta, float h, float u, float v, float sigma) {
    const float kh0 = wave_first_kh(h, sigma);
    const float k0 = kh0 / h;
    const float speed = std::sqrt(u * u + v * v);
    // without a current, or with one across the waves, every branch gives k0
    if (speed < 0.01f) return k0;
    const float ud = u * std::cos(theta) + v * std::sin(theta);
    const float cphi = ud / speed;
    if (std::fabs(cphi) < 0.5f) return k0;
    // Newton steps on the Doppler-shifted relation (detail::current_newton)
    const float t0 = std::tanh(std::fmin(kh0, 10.0f));
    const float ch0 = std::cosh(std::fmin(kh0, 10.0f));
    const float uc = speed * cphi;
    const float root = detail::current_root(k0, h, uc, ud, sigma, t0);
    bool failed = true;
    const float k = detail::current_newton(root > 0.0f ? root : k0, h, uc, ud, sigma, t0, ch0, failed);
    if (failed || k < 1.0e-5f) return k0;
    if (ud < 0.0f && ud + detail::kin_normal(h, k).cg <= 0.0f) return k0;  // blocked
    return k;
}

}  // namespace qel
