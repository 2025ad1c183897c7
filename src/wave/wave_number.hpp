#pragma once
// Kinematics of the wave model: linear dispersion with a current for one
// wave component (wavenumber_current), and the two column routines that
// apply it to the cells and corner nodes of a wet run of a column.
#include <cmath>

#include "control/gravity.hpp"
#include "wave/wave_array.hpp"
#include "wave/wave_solver_state.hpp"

namespace qel {

// Phase speed, group speed, intrinsic angular frequency and wave number of
// one component.
struct wave_kin {
    float cp = 0.0f, cg = 0.0f, sigma_r = 0.0f, k = 0.0f;
};

namespace detail {

// Fall-back values: the no-current first guess with sigma_r = sigma.
inline wave_kin kin_fallback(float sigma, float k0, float kh0) {
    wave_kin r;
    r.k = k0;
    r.sigma_r = sigma;
    r.cp = sigma / k0;
    r.cg = r.cp * (0.5f + kh0 / std::sinh(std::fmin(2.0f * kh0, 10.0f)));
    return r;
}
// Normal values from k: sigma_r = sqrt(g k tanh kh), Cp = sigma_r / k,
// Cg = Cp (1/2 + kh / sinh 2kh).
inline wave_kin kin_normal(float h, float k) {
    wave_kin r;
    const float kh = h * k;
    r.k = k;
    r.sigma_r = std::sqrt(wave_grav * k * std::tanh(std::fmin(kh, 10.0f)));
    r.cp = r.sigma_r / k;
    r.cg = r.cp * (0.5f + kh / std::sinh(std::fmin(2.0f * kh, 10.0f)));
    return r;
}

}  // namespace detail

// First guess of kh without a current: kh0 = x^2 / (1 - exp(-x^2.5))^0.4,
// x = sigma sqrt(h / g).
inline float wave_first_kh(float h, float sigma) {
    const float x = sigma * std::sqrt(h / wave_grav);
    const float x2 = x * x;
    return x2 / std::pow(1.0f - std::exp(-x2 * std::sqrt(x)), 0.4f);
}

// Dispersion without a current from the first guess kh0: the normal values
// (the fall-back where k0 < 1e-5). Independent of the direction:
// wavenumber_current gives exactly this whenever |U| < 0.01 and Cg >= 0.01.
inline wave_kin wavenumber_still(float h, float sigma, float kh0) {
    const float k0 = kh0 / h;
    if (k0 < 1.0e-5f) return detail::kin_fallback(sigma, k0, kh0);
    return detail::kin_normal(h, k0);
}
inline wave_kin wavenumber_still(float h, float sigma) {
    return wavenumber_still(h, sigma, wave_first_kh(h, sigma));
}

namespace detail {

// Newton steps on the Doppler-shifted dispersion relation from k, with
// T0 = tanh kh0 and Ch0 = cosh kh0 frozen at the no-current guess:
//   F  = (k uc - sigma)^2 - g k T0,  uc = |U| cos(theta - alpha)
//   F' = 2 (k uc - sigma) U_d - g T0 - k g h / Ch0^2
// Stops at a relative step below 1e-5 (failed false); failed stays true
// where F' vanishes, kh leaves (0, 30) or 40 steps do not converge.
inline float current_newton(float k, float h, float uc, float ud, float sigma, float t0, float ch0, bool& failed) {
    failed = true;
    for (int n = 1; n <= 40; ++n) {
        const float a = k * uc - sigma;
        const float F = a * a - wave_grav * k * t0;
        const float dF = 2.0f * a * ud - wave_grav * t0 - k * wave_grav * h / (ch0 * ch0);
        if (std::fabs(dF) < 1.0e-10f) break;
        const float knew = k - F / dF;
        if (std::fabs(knew - k) / knew < 1.0e-5f) {
            failed = false;
            return knew;
        }
        if (std::fabs(h * knew) >= 30.0f || h * knew <= 0.0f) break;
        k = knew;
    }
    return k;
}

}  // namespace detail

// wavenumber_current (below) with its first guess kh0 = wave_first_kh(h,
// sigma) given: a point evaluated for many directions computes it once.
inline wave_kin wavenumber_current(float theta, float h, float u, float v, float sigma, float kh0) {
    const float speed = std::sqrt(u * u + v * v);
    const float k0 = kh0 / h;
    if (speed < 0.01f) {
        // No iteration: |U_d| <= |U| < 0.01, so no blocking where Cg >= 0.01.
        const wave_kin r = wavenumber_still(h, sigma, kh0);
        if (r.cg >= 0.01f || r.sigma_r == sigma) return r;
        const float ud = u * std::cos(theta) + v * std::sin(theta);
        if (ud + r.cg > 0.0f) return r;
        return detail::kin_fallback(sigma, k0, kh0);
    }
    // U_d = u cos(theta) + v sin(theta); cos(theta - alpha) = U_d / |U|, alpha the current's direction
    const float ud = u * std::cos(theta) + v * std::sin(theta);
    const float cphi = ud / speed;
    float k = k0;
    bool failed = false;
    if (std::fabs(cphi) >= 0.5f) {
        // F = (k |U| cos(theta - alpha) - sigma)^2 - g k T0
        // F' = 2 (k |U| cos(theta - alpha) - sigma) U_d - g T0 - k g h / Ch0^2
        const float t0 = std::tanh(std::fmin(kh0, 10.0f));
        const float ch0 = std::cosh(std::fmin(kh0, 10.0f));
        k = detail::current_newton(k, h, speed * cphi, ud, sigma, t0, ch0, failed);
    }
    if (failed || k < 1.0e-5f) return detail::kin_fallback(sigma, k0, kh0);
    const wave_kin r = detail::kin_normal(h, k);
    if (ud + r.cg <= 0.0f) return detail::kin_fallback(sigma, k0, kh0);  // blocked
    return r;
}

// Linear dispersion with a current, (sigma - k.U)^2 = g k tanh(kh), for
// direction theta (rad), depth h (m), current (u, v) (m/s) and absolute
// angular frequency sigma (rad/s). With a current of at least 0.01 m/s within
// 60 degrees of the wave's line, Newton steps (at most 40) with the
// hyperbolic functions frozen at the first guess; otherwise the first guess.
// Failure, k < 1e-5 or blocking (U_d + Cg <= 0) give the no-current first
// guess with sigma_r = sigma. No state, no allocation.
inline wave_kin wavenumber_current(float theta, float h, float u, float v, float sigma) {
    return wavenumber_current(theta, h, u, v, sigma, wave_first_kh(h, sigma));
}

// By-reference form of the argument list (theta, h, u, v, sigma, Cp, Cg, sigma_r, k).
inline void wavenumber_current(float theta, float h, float u, float v, float sigma, float& cp, float& cg,
                               float& sigma_r, float& k) {
    const wave_kin r = wavenumber_current(theta, h, u, v, sigma);
    cp = r.cp;
    cg = r.cg;
    sigma_r = r.sigma_r;
    k = r.k;
}

// The fields of the computational grid of the pass that the column routines
// read besides the solver state: working depth per cell, the cell sizes
// along i (dx_c(i, 1)) and j (dy_c(j, 1)) and the cell type codes, which the
// column solve adjusts (wave_grid's fields of the pass).
struct wave_comp_grid {
    const wave_array<float>& depth_wl;
    const wave_array<float>& dx_c;
    const wave_array<float>& dy_c;
    wave_array<int>& cell_type;
    float depth_max = 0.0f;  // largest depth of the computational grid
};

// Intrinsic frequencies col_sigma(j, k), wave numbers kwav(j, f, k) of the
// cells jstart..jend of column i and active bins for frequency bin f, and
// prev_sigma(j, k) with the upwind column's depth and current (a copy of
// col_sigma in column 1).
void wave_column_wavenum(wave_solver_state& s, const wave_comp_grid& g, int i, int jstart, int jend, int f);

// Phase and group speeds at the run's nodes (node_c, node_cg: position b =
// 0..n at index b + 1, line 1 the nodes (i, j), line 2 the nodes (i+1, j)) at
// the frequency freq (Hz); per cell of the run (position 1..n) the depth,
// phase speed, intrinsic frequency and wave length at the upwind peak period
// and the bottom slope along cell_dir.
void wave_cell_celerity(wave_solver_state& s, const wave_comp_grid& g, int i, int jstart, int jend,
                        float freq);
// Its two halves: the node speeds of one frequency, and the per-cell
// kinematics, which do not depend on the frequency bin.
void wave_node_speeds(wave_solver_state& s, const wave_comp_grid& g, int i, int jstart, int jend, float freq);
void wave_cell_kinematics(wave_solver_state& s, const wave_comp_grid& g, int i, int jstart, int jend);

}  // namespace qel
