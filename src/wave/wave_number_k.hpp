#pragma once
// The wave number alone of wavenumber_current, for loops over many cells
// that need no speeds (the wave parameters of every flow step).
#include <cmath>

#include "control/gravity.hpp"
#include "wave/wave_number.hpp"

namespace qel {

// k of wavenumber_current(theta, h, u, v, sigma): the same first guess,
// branches, start (detail::current_root), fall-backs, choice of an opposing
// current's smaller root and blocking test (Cg is worked out only where the
// current opposes the waves: elsewhere U_d + Cg > 0), and the same Newton
// steps to the same tolerance: the same k.
inline float wavenumber_current_k(float theta, float h, float u, float v, float sigma) {
    const float kh0 = wave_first_kh(h, sigma);
    const float k0 = kh0 / h;
    const float speed = std::sqrt(u * u + v * v);
    // without a current every branch gives k0
    if (speed < 0.01f) return k0;
    const float ud = u * std::cos(theta) + v * std::sin(theta);
    const float cphi = ud / speed;
    // Newton steps on the Doppler-shifted relation (detail::current_newton)
    float t0, ch0;
    detail::tanh_cosh_kh(kh0, t0, ch0);
    const float uc = speed * cphi;
    const float root = detail::current_root(k0, h, uc, ud, sigma, t0);
    bool failed = true;
    float k = detail::current_newton(root > 0.0f ? root : k0, h, uc, ud, sigma, failed);
    if ((failed || k < 1.0e-5f) && ud < 0.0f) {
        k = detail::opposing_root(h, ud, sigma, k0);
        failed = k <= 0.0f;
    } else if ((failed || k < 1.0e-5f) && ud > 0.0f) {
        k = detail::following_root(h, ud, sigma);
        failed = !(k > 0.0f);
    }
    if (failed || k < 1.0e-5f) return k0;
    if (ud < 0.0f && ud + detail::kin_normal(h, k).cg <= 0.0f) {
        // the larger of an opposing current's two roots: the smaller one, or blocked
        const float ks = detail::opposing_root(h, ud, sigma, k0);
        if (ks > 0.0f && ud + detail::kin_normal(h, ks).cg > 0.0f) return ks;
        return k0;
    }
    return k;
}

}  // namespace qel
