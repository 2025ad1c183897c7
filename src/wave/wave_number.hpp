#pragma once
// Kinematics of the wave model: linear dispersion with a current for one
// wave component (wavenumber_current), and the two column routines that
// apply it to the cells and corner nodes of a wet run of a column.
#include <algorithm>
#include <bit>
#include <cmath>

#include "control/gravity.hpp"
#include "wave/wave_array.hpp"
#include "wave/wave_solver_state.hpp"

namespace qel {

// Phase speed, group speed, intrinsic angular frequency and wave number of
// one component; `blocked` where an opposing current is faster than the
// waves can travel against it (U_d + Cg <= 0): the values are then the
// no-current fall-back ones.
struct wave_kin {
    float cp = 0.0f, cg = 0.0f, sigma_r = 0.0f, k = 0.0f;
    bool blocked = false;
};

namespace detail {

// min(x, 10), 10 for a NaN as std::fmin gives it, without a library call.
inline float min10(float x) {
    return x < 10.0f ? x : 10.0f;
}

// The hyperbolic functions of the relation from one exponential, in double
// so that the differences near kh = 0 keep every bit a float holds:
// tanh(min(x, 10)) and sinh(min(2x, 10)) for x >= 0.
struct hyp_kh {
    float tanh_x, sinh_2x;
};
inline hyp_kh hyperbolic_kh(float x) {
    const double xc = min10(x);
    if (xc < 1.0e-4)
        return {static_cast<float>(xc * (1.0 - xc * xc / 3.0)),
                static_cast<float>(2.0 * xc * (1.0 + 2.0 * xc * xc / 3.0))};
    const double e = std::exp(2.0 * xc);
    const float t = static_cast<float>((e - 1.0) / (e + 1.0));
    // sinh(min(2x, 10)): (e - 1/e) / 2 while 2x <= 10
    const float sh = x <= 5.0f ? static_cast<float>(0.5 * (e - 1.0 / e)) : 11013.2329f;
    return {t, sh};
}
// tanh(min(x, 10)) and cosh(min(x, 10)) for x >= 0.
inline void tanh_cosh_kh(float x, float& t, float& c) {
    const double xc = min10(x);
    const double e = std::exp(xc);
    t = static_cast<float>(xc < 1.0e-4 ? xc * (1.0 - xc * xc / 3.0) : (e * e - 1.0) / (e * e + 1.0));
    c = static_cast<float>(0.5 * (e + 1.0 / e));
}

// Fall-back values: the no-current first guess with sigma_r = sigma.
inline wave_kin kin_fallback(float sigma, float k0, float kh0) {
    wave_kin r;
    r.k = k0;
    r.sigma_r = sigma;
    r.cp = sigma / k0;
    r.cg = r.cp * (0.5f + kh0 / hyperbolic_kh(kh0).sinh_2x);
    return r;
}
// Normal values from k: sigma_r = sqrt(g k tanh kh), Cp = sigma_r / k,
// Cg = Cp (1/2 + kh / sinh 2kh).
inline wave_kin kin_normal(float h, float k) {
    wave_kin r;
    const float kh = h * k;
    const hyp_kh hy = hyperbolic_kh(kh);
    r.k = k;
    r.sigma_r = std::sqrt(wave_grav * k * hy.tanh_x);
    r.cp = r.sigma_r / k;
    r.cg = r.cp * (0.5f + kh / hy.sinh_2x);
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

// Newton steps on the Doppler-shifted dispersion relation from k, the
// hyperbolic functions taken at each step's own kh:
//   F  = (k uc - sigma)^2 - g k tanh(kh),  uc = |U| cos(theta - alpha)
//   F' = 2 (k uc - sigma) U_d - g tanh(kh) - k g h / cosh^2(kh)
// (held at the no-current kh0 the steps would end at the root of another
// relation: 19 % too high a height at 10 m on a current of -1.5 m/s).
// Stops at a relative step below 1e-5 to a positive k (failed false);
// failed stays true where F' vanishes, kh leaves (0, 30) or 40 steps do not
// converge.
inline float current_newton(float k, float h, float uc, float ud, float sigma, bool& failed) {
    failed = true;
    for (int n = 1; n <= 40; ++n) {
        float t, ch;
        tanh_cosh_kh(k * h, t, ch);
        const float a = k * uc - sigma;
        const float F = a * a - wave_grav * k * t;
        const float dF = 2.0f * a * ud - wave_grav * t - k * wave_grav * h / (ch * ch);
        if (std::fabs(dF) < 1.0e-10f) break;
        const float knew = k - F / dF;
        // (a step to k <= 0 has not converged, however its relative size
        // reads: it leaves the relation's domain)
        if (knew > 0.0f && std::fabs(knew - k) / knew < 1.0e-5f) {
            // one step more takes k to the root within the float's own
            // precision, whatever the path of the steps (mirrored cases
            // then see the same wave number)
            tanh_cosh_kh(knew * h, t, ch);
            const float b = knew * uc - sigma;
            const float F2 = b * b - wave_grav * knew * t;
            const float dF2 = 2.0f * b * ud - wave_grav * t - knew * wave_grav * h / (ch * ch);
            const float kfin = std::fabs(dF2) < 1.0e-10f ? knew : knew - F2 / dF2;
            failed = false;
            return kfin > 0.0f ? kfin : knew;
        }
        if (std::fabs(h * knew) >= 30.0f || h * knew <= 0.0f) break;
        k = knew;
    }
    return k;
}

// The start of wavenumber_current's Newton steps: the root of
// F(k) = (k uc - sigma)^2 - g k T0 (T0 = tanh kh0 of the no-current guess, uc
// = |U| cos(theta - alpha); the root itself in deep water) approached from
// the no-current wave number k0, where
// F'(k0) = 2 (k0 uc - sigma) U_d - g T0 < 0 and k0 |uc| < sigma: the smaller
// root of uc^2 k^2 - B k + sigma^2 = 0, B = 2 sigma uc + g T0,
//   k1 = 2 sigma^2 / (B + sqrt(g T0 (g T0 + 4 sigma uc))),
// the form without the difference of near-equal terms. 0 elsewhere (another
// root, or none), and where h k1 >= 30, which the steps would leave before
// reaching it.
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

// Where the Newton steps fail against a current (U_d < 0; near blocking the
// waves shorten beyond kh = 30 or the steps find no root): the smaller root
// of g k tanh(kh) = (sigma - k U_d)^2 above the no-current k0, searched on
// k0 2^(n/8) up to 2^10 k0 and closed in by halving; 0 where there is none,
// the current then blocking every wave of this frequency.
inline float opposing_root(float h, float ud, float sigma, float k0) {
    const auto G = [&](float k) {
        float t, ch;
        tanh_cosh_kh(k * h, t, ch);
        const float a = sigma - k * ud;
        return wave_grav * k * t - a * a;
    };
    float lo = k0, hi = 0.0f;
    for (int n = 1; n <= 80 && hi == 0.0f; ++n) {
        const float k = k0 * std::exp2(static_cast<float>(n) / 8.0f);
        if (G(k) >= 0.0f)
            hi = k;
        else
            lo = k;
    }
    if (hi == 0.0f) return 0.0f;
    for (int n = 0; n < 40; ++n) {
        const float mid = 0.5f * (lo + hi);
        (G(mid) >= 0.0f ? hi : lo) = mid;
    }
    return hi;
}

// Where the Newton steps fail with the current (U_d > 0; a current faster
// than the waves' group speed): the one root of g k tanh(kh) =
// (sigma - k U_d)^2 with sigma - k U_d > 0, bracketed by 0 and sigma / U_d
// and closed in by halving.
inline float following_root(float h, float ud, float sigma) {
    const auto G = [&](float k) {
        float t, ch;
        tanh_cosh_kh(k * h, t, ch);
        const float a = sigma - k * ud;
        return wave_grav * k * t - a * a;
    };
    float lo = 0.0f, hi = sigma / ud;
    for (int n = 0; n < 40; ++n) {
        const float mid = 0.5f * (lo + hi);
        (G(mid) >= 0.0f ? hi : lo) = mid;
    }
    return hi;
}

}  // namespace detail

// The no-current first guess of a point and T0 = tanh(min(kh0, 10)) at it
// (the start of the Newton steps). A point evaluated for many directions
// works them out once.
struct wave_guess {
    float kh0 = 0.0f, t0 = 0.0f;
};
inline wave_guess wave_first_guess(float h, float sigma) {
    wave_guess w;
    w.kh0 = wave_first_kh(h, sigma);
    float ch0 = 1.0f;
    detail::tanh_cosh_kh(w.kh0, w.t0, ch0);
    return w;
}

namespace detail {

// wavenumber_current from the first guess kh0; T0 from *t0_known or,
// where it is null, worked out when the steps need it.
inline wave_kin current_from_guess(float theta, float h, float u, float v, float sigma, float kh0,
                                   const float* t0_known) {
    const float speed = std::sqrt(u * u + v * v);
    const float k0 = kh0 / h;
    if (speed < 0.01f) {
        // No iteration: |U_d| <= |U| < 0.01, so no blocking where Cg >= 0.01.
        const wave_kin r = wavenumber_still(h, sigma, kh0);
        if (r.cg >= 0.01f || r.sigma_r == sigma) return r;
        const float ud = u * std::cos(theta) + v * std::sin(theta);
        if (ud + r.cg > 0.0f) return r;
        return kin_fallback(sigma, k0, kh0);
    }
    // U_d = u cos(theta) + v sin(theta); cos(theta - alpha) = U_d / |U|, alpha the current's direction
    const float ud = u * std::cos(theta) + v * std::sin(theta);
    const float cphi = ud / speed;
    float k = k0;
    bool failed = false;
    {
        // in every direction, so that the wave number turns smoothly with
        // the current (a first guess beyond some angle would drop the
        // Doppler shift there, and the first guess's own error, in a step):
        // F = (k |U| cos(theta - alpha) - sigma)^2 - g k tanh(kh)
        // F' = 2 (k |U| cos(theta - alpha) - sigma) U_d - g tanh(kh) - k g h / cosh^2(kh)
        // from the root with tanh kh0, known in closed form
        float t0 = 0.0f, ch0 = 1.0f;
        if (t0_known != nullptr) {
            t0 = *t0_known;
        } else {
            tanh_cosh_kh(kh0, t0, ch0);
        }
        const float uc = speed * cphi;
        const float root = current_root(k0, h, uc, ud, sigma, t0);
        k = current_newton(root > 0.0f ? root : k, h, uc, ud, sigma, failed);
    }
    if ((failed || k < 1.0e-5f) && ud < 0.0f) {
        k = opposing_root(h, ud, sigma, k0);
        failed = k <= 0.0f;
        if (failed) {  // no root: blocked
            wave_kin b = kin_fallback(sigma, k0, kh0);
            b.blocked = true;
            return b;
        }
    } else if ((failed || k < 1.0e-5f) && ud > 0.0f) {
        k = following_root(h, ud, sigma);
        failed = !(k > 0.0f);
    }
    if (failed || k < 1.0e-5f) return kin_fallback(sigma, k0, kh0);
    const wave_kin r = kin_normal(h, k);
    if (ud + r.cg <= 0.0f) {
        // Against a current the relation has two roots while the waves can
        // stem it: F' = -2 sigma_r (U_d + Cg), so the steps found the larger
        // one, whose energy goes downstream. The waves are the smaller one's;
        // blocked where there is none.
        const float ks = ud < 0.0f ? opposing_root(h, ud, sigma, k0) : 0.0f;
        if (ks > 0.0f) {
            const wave_kin rs = kin_normal(h, ks);
            if (ud + rs.cg > 0.0f) return rs;
        }
        wave_kin b = kin_fallback(sigma, k0, kh0);
        b.blocked = true;
        return b;
    }
    return r;
}

}  // namespace detail

// wavenumber_current (below) with its first guess kh0 = wave_first_kh(h,
// sigma) given: a point evaluated for many directions computes it once.
inline wave_kin wavenumber_current(float theta, float h, float u, float v, float sigma, float kh0) {
    return detail::current_from_guess(theta, h, u, v, sigma, kh0, nullptr);
}
// The same with the whole first guess of the point given.
inline wave_kin wavenumber_current(float theta, float h, float u, float v, float sigma, const wave_guess& g) {
    return detail::current_from_guess(theta, h, u, v, sigma, g.kh0, &g.t0);
}

// Linear dispersion with a current, (sigma - k.U)^2 = g k tanh(kh), for
// direction theta (rad), depth h (m), current (u, v) (m/s) and absolute
// angular frequency sigma (rad/s). With a current of at least 0.01 m/s, in
// every direction, Newton steps (at most 40) on the whole relation; with a
// weaker one the first guess. The steps start from the root of the
// relation with tanh kh held at the first guess where it is known in closed
// form (detail::current_root), and from the first guess elsewhere.
// Steps that fail search the root instead (detail::opposing_root,
// detail::following_root); steps that end on the larger root of an
// opposing current (U_d + Cg <= 0) give way to the smaller one. A failed
// search, k < 1e-5 or blocking (no root with U_d + Cg > 0) give the
// no-current first guess with sigma_r = sigma. No state, no allocation.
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

// Lane types of the warm solves: four points' chains of solves side by
// side, one lane each (GCC vector extensions, 16 bytes: four floats, two
// doubles).
namespace lanes {
inline constexpr int width = 4;
typedef float vf __attribute__((vector_size(16)));
typedef int vi __attribute__((vector_size(16)));  // a comparison of vf: -1 true, 0 false
typedef double vd __attribute__((vector_size(16)));
typedef long long vl __attribute__((vector_size(16)));
inline vf splat(float x) {
    return vf{x, x, x, x};
}
inline vf fabs(vf x) {
    return x < 0.0f ? -x : x;
}
inline bool any(vi m) {
    return (m[0] | m[1] | m[2] | m[3]) != 0;
}
inline vf sqrt(vf x) {
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(x);
#else
    return vf{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
#endif
}
}  // namespace lanes

namespace detail {

// 2^n for a whole n held in nd = n + 1.5 * 2^52 (the bits of nd's low word
// are n), from the bits of the exponent.
inline lanes::vd pow2_of_magic(lanes::vd nd, double magic) {
    const lanes::vl n = std::bit_cast<lanes::vl>(nd) - std::bit_cast<long long>(magic);
    return std::bit_cast<lanes::vd>((n + 1023) << 52);
}

// exp(y) - 1 for 0 <= y <= 20: 2^n (1 + p(r)) - 1 with y = n ln 2 + r,
// |r| <= ln 2 / 2 and p(r) = exp(r) - 1 to r^10 / 10! (within 1e-11 of
// it, relatively), the powers of r in pairs so that few operations wait on
// each other; for two lanes.
inline lanes::vd expm1_0_20(lanes::vd y) {
    using D = lanes::vd;
    constexpr double magic = 6755399441055744.0;  // 1.5 * 2^52
    constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10;
    const D nd = y * 1.44269504088896338700 + magic;
    const D n = nd - magic;
    const D r = (y - n * ln2_hi) - n * ln2_lo;
    // p = r + r^2/2 + ... + r^10/10!, as (1 + r/2) r + (1/6 + r/24) r^3 + (1/120 + r/720) r^5 + ...
    const D r2 = r * r;
    const D r4 = r2 * r2;
    const D r8 = r4 * r4;
    const D a = (1.0 + r * (1.0 / 2)) * r + (1.0 / 6 + r * (1.0 / 24)) * (r2 * r);
    const D b = (1.0 / 120 + r * (1.0 / 720)) * r + (1.0 / 5040 + r * (1.0 / 40320)) * r2 * r;
    const D c = (1.0 / 362880 + r * (1.0 / 3628800)) * r;
    const D p = a + b * r4 + c * r8;
    const D p2 = pow2_of_magic(nd, magic);
    return p2 * p + (p2 - 1.0);
}

// tanh(min(x, 10)) and 1 / cosh^2(min(x, 10)) for x >= 0 (a NaN taken as
// 10), in double from E - 1 = exp(2 min(x, 10)) - 1:
//   tanh x = (E - 1) / (E + 1),  1 / cosh^2 x = 4 E / (E + 1)^2,
// which keeps every bit a float holds down to x = 0; for lanes (one value:
// hyperbolic_kh).
inline void tanh_sech2_kh(lanes::vf x, lanes::vf& t, lanes::vf& sech2) {
    const lanes::vf xc = x < 10.0f ? x : lanes::splat(10.0f);
    const lanes::vd y[2] = {lanes::vd{xc[0], xc[1]} * 2.0, lanes::vd{xc[2], xc[3]} * 2.0};
    lanes::vd td[2], sd[2];
    for (int h = 0; h < 2; ++h) {
        const lanes::vd em = expm1_0_20(y[h]);
        const lanes::vd q = 1.0 / (em + 2.0);
        td[h] = em * q;
        sd[h] = 4.0 * (em + 1.0) * q * q;
    }
    t = lanes::vf{static_cast<float>(td[0][0]), static_cast<float>(td[0][1]), static_cast<float>(td[1][0]),
                  static_cast<float>(td[1][1])};
    sech2 = lanes::vf{static_cast<float>(sd[0][0]), static_cast<float>(sd[0][1]),
                      static_cast<float>(sd[1][0]), static_cast<float>(sd[1][1])};
}

// One Newton step on the Doppler-shifted relation from k, for lanes:
//   F  = (k U_d - sigma)^2 - g k tanh(kh)
//   F' = 2 (k U_d - sigma) U_d - g tanh(kh) - k g h / cosh^2(kh)
// with the step's kh's hyperbolic functions kept for the speeds at the root.
struct warm_step {
    lanes::vf knew, dF, inv_dF, a, t, sech2;
};
inline warm_step current_step(lanes::vf k, lanes::vf h, lanes::vf ud, lanes::vf sigma) {
    warm_step w;
    tanh_sech2_kh(k * h, w.t, w.sech2);
    w.a = k * ud - sigma;
    const lanes::vf Fv = w.a * w.a - wave_grav * k * w.t;
    w.dF = 2.0f * w.a * ud - wave_grav * w.t - k * wave_grav * h * w.sech2;
    w.inv_dF = 1.0f / w.dF;
    w.knew = k - Fv * w.inv_dF;
    return w;
}

// The speeds at the root knew of a step from k (its hyperbolic functions t
// and sech2 moved from kh to the root's to first order: d tanh = sech^2
// d(kh), d sech^2 = -2 sech^2 tanh d(kh)):
//   Cp = sqrt(g tanh(kh) / k) = tanh(kh) sqrt(g q), q = 1 / (k tanh kh);
//   sigma_r = Cp k;  Cg = Cp (1/2 + kh / sinh 2kh),
// sinh 2kh = 2 tanh(kh) cosh^2(kh) (held at sinh 10 past kh = 5), so that
// kh / sinh 2kh = kh k q / (2 cosh^2 kh); and dk/dU_d at the root,
// -dF/dU_d / F' = -2 k (k U_d - sigma) / F'.
struct warm_root {
    lanes::vf cp, cg, sigma_r, dk_dud;
};
inline warm_root root_speeds(lanes::vf k, lanes::vf h, const warm_step& w) {
    using lanes::vf;
    const vf x = k * h < 10.0f ? k * h : lanes::splat(10.0f);
    const vf xn = w.knew * h < 10.0f ? w.knew * h : lanes::splat(10.0f);
    const vf dx = xn - x;
    const vf tn = w.t + w.sech2 * dx;
    const vf sn = w.sech2 * (1.0f - 2.0f * w.t * dx);
    const vf kh = h * w.knew;
    const vf q = 1.0f / (w.knew * tn);
    warm_root r;
    r.cp = tn * lanes::sqrt(wave_grav * q);
    r.sigma_r = r.cp * w.knew;
    r.cg = r.cp * (0.5f + (kh <= 5.0f ? 0.5f * kh * sn * w.knew * q : kh * (1.0f / 11013.2329f)));
    r.dk_dud = -2.0f * k * w.a * w.inv_dF;
    return r;
}

}  // namespace detail

// The kinematics of up to eight points (depth, current, frequency) in many
// directions, one lane each, in two groups of four: each point's direction
// in turn, its Newton steps started from the root of the one before, moved
// along the relation by dk/dU_d (and half d2k/dU_d^2, from the last two
// roots, times its square) over the change of U_d, which takes them to the
// root in one step (rather than the two to four of the robust start of
// wavenumber_current); the first direction of a point from where
// wavenumber_current starts. The lanes take their steps together (a step
// waits on the one before, and the two groups' waits overlap), to a
// relative step below 1e-4, which ends within about 1e-8 of the root (the
// steps converge quadratically); the speeds from the last step's
// hyperbolic functions moved to the root (detail::root_speeds). A lane
// whose steps leave kh in (0, 30), find F' = 0, take more than 8 or end off
// the physical branch (sigma_r = sigma - k U_d > 0 with F' < 0, and U_d +
// Cg > 0: below the other root of an opposing current, whose waves are
// blocked), and a point with |U| < 0.01, take wavenumber_current itself. A
// point gets the same values in any lane and alone, and roots that agree
// with wavenumber_current to the float's precision. Directions are best
// given in order of angle.
class wave_lane_kin {
    static constexpr int nl = lanes::width;  // lanes of a group
    static constexpr int ng = 2;             // groups, whose chains overlap

public:
    static constexpr int width = nl * ng;

    // Lane c takes the point (h, u, v, sigma) with its no-current first
    // guess g; lanes not set are idle (their values are not given).
    void set(int c, float h, float u, float v, float sigma, const wave_guess& g) {
        if (n_ == 0)
            for (int l = 0; l < width; ++l) put(l, h, u, v, sigma, g);  // idle lanes compute a copy
        put(c, h, u, v, sigma, g);
        n_ = std::max(n_, c + 1);
    }
    void set(int c, float h, float u, float v, float sigma) {
        set(c, h, u, v, sigma, wave_first_guess(h, sigma));
    }

    // out[c] for every lane set, at direction theta (cos(theta), sin(theta)
    // as std::cos and std::sin give them).
    void operator()(float theta, float cos_theta, float sin_theta, wave_kin* out) {
        using lanes::vf;
        using lanes::vi;
        // both groups statement by statement: the chain of one runs through
        // the waits of the other's
        vf ud[ng], kc[ng], k0[ng], tol[ng];
        vi active[ng], conv[ng], done[ng], fresh_lane[ng];
        detail::warm_step w[ng], wc[ng];
        detail::warm_root r[ng];
        for (int g = 0; g < ng; ++g) {
            // U_d = u cos(theta) + v sin(theta)
            ud[g] = u_[g] * cos_theta + v_[g] * sin_theta;
            // k = k_prev + dk/dU_d D + d2k/dU_d^2 D^2 / 2, D = U_d - U_d,prev, the
            // second derivative from the slopes of the last two roots
            const vf D = ud[g] - ud_[g];
            const vf dud = ud_[g] - ud_before_[g];
            const vi curved = have_two_[g] & (lanes::fabs(dud) > 1.0e-6f);
            const vf curv = curved ? (dk_dud_[g] - dk_before_[g]) / (curved ? dud : lanes::splat(1.0f))
                                   : lanes::splat(0.0f);
            const vf ks = k_[g] + D * (dk_dud_[g] + 0.5f * curv * D);
            const vi warm = have_[g] & (ks > 0.5f * k_[g]) & (ks < 2.0f * k_[g]);
            // a lane without a root before starts where wavenumber_current does:
            // the root with tanh kh held at the first guess (detail::current_root)
            // or the first guess
            const vi fresh = ~have_[g] & moving_[g];
            // (a lane with no start steps from 1: its values are not used)
            kc[g] = warm ? ks : lanes::splat(1.0f);
            // a warm start ends within 1e-4 of its k; a fresh one, whose last step
            // may be far larger, within 1e-5
            tol[g] = lanes::splat(1.0e-4f);
            fresh_lane[g] = fresh;
            if (lanes::any(fresh)) {
                kc[g] = fresh ? fresh_start(g, ud[g]) : kc[g];
                tol[g] = fresh ? lanes::splat(1.0e-5f) : tol[g];
            }
            active[g] = warm | fresh;
        }
        // Newton steps until every lane's step is below its tolerance (one
        // from a warm start), at most 8; a lane whose step leaves kh in (0,
        // 30) or finds F' = 0 stops there and takes the robust path. The
        // first step for all lanes, the others for the lanes still short
        // of their root (wc and k0 keep each lane's last step and its start).
        vi any{};
        for (int g = 0; g < ng; ++g) {
            wc[g] = detail::current_step(kc[g], h_[g], ud[g], sigma_[g]);
            k0[g] = kc[g];
        }
        for (int g = 0; g < ng; ++g) {
            const vi ok = active[g] & (lanes::fabs(wc[g].dF) >= 1.0e-10f) & (wc[g].knew > 0.0f) &
                          (h_[g] * wc[g].knew < 30.0f);
            conv[g] = ok & (lanes::fabs(wc[g].knew - kc[g]) < tol[g] * wc[g].knew);
            active[g] = ok & ~conv[g];
            any |= active[g];
        }
        for (int n = 2; n <= 8 && lanes::any(any); ++n) {
            any = vi{};
            for (int g = 0; g < ng; ++g) {
                // the lanes still stepping step on from their last step's k
                const vi m = active[g];
                kc[g] = m ? wc[g].knew : kc[g];
                w[g] = detail::current_step(kc[g], h_[g], ud[g], sigma_[g]);
                const vi ok =
                    m & (lanes::fabs(w[g].dF) >= 1.0e-10f) & (w[g].knew > 0.0f) & (h_[g] * w[g].knew < 30.0f);
                const vi c = ok & (lanes::fabs(w[g].knew - kc[g]) < tol[g] * w[g].knew);
                k0[g] = m ? kc[g] : k0[g];
                wc[g].knew = m ? w[g].knew : wc[g].knew;
                wc[g].dF = m ? w[g].dF : wc[g].dF;
                wc[g].inv_dF = m ? w[g].inv_dF : wc[g].inv_dF;
                wc[g].a = m ? w[g].a : wc[g].a;
                wc[g].t = m ? w[g].t : wc[g].t;
                wc[g].sech2 = m ? w[g].sech2 : wc[g].sech2;
                conv[g] |= c;
                active[g] = ok & ~c;
                any |= active[g];
            }
        }
        for (int g = 0; g < ng; ++g) {
            // on the physical branch: sigma_r = sigma - k U_d > 0 and F' = -2 sigma_r (U_d + Cg) < 0
            done[g] = conv[g] & (wc[g].dF < -1.0e-10f) & (wc[g].knew * ud[g] - sigma_[g] < 0.0f) &
                      (wc[g].knew >= 1.0e-5f);
            // the lanes that found their root remember it for the next start
            // (a lane whose waves then turn out blocked is set back below)
            const vi m = done[g];
            have_two_[g] = m ? have_[g] : have_two_[g];
            ud_before_[g] = m ? ud_[g] : ud_before_[g];
            dk_before_[g] = m ? dk_dud_[g] : dk_before_[g];
            have_[g] = m ? m : have_[g];
            k_[g] = m ? wc[g].knew : k_[g];
            ud_[g] = m ? ud[g] : ud_[g];
            dk_dud_[g] = m ? -2.0f * k0[g] * wc[g].a * wc[g].inv_dF : dk_dud_[g];
        }
        for (int g = 0; g < ng; ++g) r[g] = detail::root_speeds(k0[g], h_[g], wc[g]);
        for (int c = 0; c < n_; ++c) {
            const int g = c / nl, l = c % nl;
            wave_kin& o = out[c];
            // (a fresh start near blocking, U_d + Cg < Cg / 2, where F' = -2 sigma_r
            // (U_d + Cg) is small and the float's rounding of F moves the root
            // a step ends on, takes the robust path's own root)
            const float room = ud[g][l] + r[g].cg[l];
            if (done[g][l] && room > 0.0f && !(fresh_lane[g][l] && room < 0.5f * r[g].cg[l])) {
                o.k = wc[g].knew[l];
                o.cp = r[g].cp[l];
                o.cg = r[g].cg[l];
                o.sigma_r = r[g].sigma_r[l];
                o.blocked = false;
                continue;
            }
            o = robust(c, theta, ud[g][l]);
        }
    }

private:
    // Where wavenumber_current starts the lanes of group g: the root of the
    // relation with tanh kh held at the first guess (detail::current_root),
    // the first guess where that root is not the one sought.
    lanes::vf fresh_start(int g, lanes::vf ud) const {
        using lanes::vf;
        using lanes::vi;
        const vf gt = wave_grav * t0_[g];
        const vf k_still = kh0_[g] / h_[g];
        const vf disc = gt * (gt + 4.0f * sigma_[g] * ud);
        const vf den = 2.0f * sigma_[g] * ud + gt + lanes::sqrt(disc > 0.0f ? disc : lanes::splat(0.0f));
        const vf k1 = 2.0f * sigma_[g] * sigma_[g] / (den > 0.0f ? den : lanes::splat(1.0f));
        const vi rooted = (2.0f * (k_still * ud - sigma_[g]) * ud - gt < 0.0f) &
                          (k_still * lanes::fabs(ud) < sigma_[g]) & (disc >= 0.0f) & (den > 0.0f) &
                          (h_[g] * k1 < 30.0f);
        return rooted ? k1 : k_still;
    }
    void put(int c, float h, float u, float v, float sigma, const wave_guess& g) {
        const int q = c / nl, l = c % nl;
        h_[q][l] = h;
        u_[q][l] = u;
        v_[q][l] = v;
        sigma_[q][l] = sigma;
        speed_[c] = std::sqrt(u * u + v * v);
        guess_[c] = g;
        kh0_[q][l] = g.kh0;
        t0_[q][l] = g.t0;
        moving_[q][l] = speed_[c] >= 0.01f ? -1 : 0;
        have_[q][l] = have_two_[q][l] = 0;
    }
    void remember(int c, float k, float ud, float dk) {
        const int q = c / nl, l = c % nl;
        have_two_[q][l] = have_[q][l];
        ud_before_[q][l] = ud_[q][l];
        dk_before_[q][l] = dk_dud_[q][l];
        have_[q][l] = -1;
        k_[q][l] = k;
        ud_[q][l] = ud;
        dk_dud_[q][l] = dk;
    }
    // wavenumber_current, and the slope of the relation at its root for the
    // next start
    wave_kin robust(int c, float theta, float ud) {
        const int q = c / nl, l = c % nl;
        const float h = h_[q][l], sigma = sigma_[q][l];
        const wave_kin r = wavenumber_current(theta, h, u_[q][l], v_[q][l], sigma, guess_[c]);
        have_[q][l] = have_two_[q][l] = 0;
        if (speed_[c] >= 0.01f && !r.blocked && r.sigma_r != sigma) {
            float t, ch;
            detail::tanh_cosh_kh(r.k * h, t, ch);
            const float a = r.k * ud - sigma;
            const float dF = 2.0f * a * ud - wave_grav * t - r.k * wave_grav * h / (ch * ch);
            if (dF < -1.0e-10f && a < 0.0f) remember(c, r.k, ud, -2.0f * r.k * a / dF);
        }
        return r;
    }

    int n_ = 0;
    lanes::vf h_[ng]{}, u_[ng]{}, v_[ng]{}, sigma_[ng]{};
    float speed_[width]{};
    wave_guess guess_[width];
    lanes::vf kh0_[ng]{}, t0_[ng]{};  // the first guess
    lanes::vi moving_[ng]{};          // |U| >= 0.01
    lanes::vi have_[ng]{}, have_two_[ng]{};
    lanes::vf k_[ng]{}, ud_[ng]{}, dk_dud_[ng]{};  // the last root
    lanes::vf ud_before_[ng]{}, dk_before_[ng]{};  // the one before
};

// One point's kinematics in many directions: wave_lane_kin with one lane.
class wave_point_kin {
public:
    wave_point_kin(float h, float u, float v, float sigma) { lanes_.set(0, h, u, v, sigma); }
    wave_point_kin(float h, float u, float v, float sigma, const wave_guess& g) {
        lanes_.set(0, h, u, v, sigma, g);
    }

    wave_kin operator()(float theta) { return (*this)(theta, std::cos(theta), std::sin(theta)); }
    // The same with cos(theta) and sin(theta) given (as std::cos and std::sin
    // give them).
    wave_kin operator()(float theta, float cos_theta, float sin_theta) {
        wave_kin r[wave_lane_kin::width];
        lanes_(theta, cos_theta, sin_theta, r);
        return r[0];
    }

private:
    wave_lane_kin lanes_;
};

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

// col_sigma of a bin the current blocks in the cell: its energy stops there.
inline constexpr float wave_blocked_sigma = -2.0f;

// Intrinsic frequencies col_sigma(j, k), wave numbers kwav(j, f, k) of the
// cells jstart..jend of column i and active bins for frequency bin f, and
// prev_sigma(j, k) with the upwind column's depth and current (a copy of
// col_sigma in column 1). A bin the current blocks in the cell gets
// wave_blocked_sigma in col_sigma. The cells' values are kept in
// cell_kin_kept, where the next column finds those of its upwind cells.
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
// Given the frequency bin f of freq, the node line (i + 1) is kept in
// node_kin_kept for the next column and line i taken from it where the
// column before left it (f = 0: both lines solved).
void wave_node_speeds(wave_solver_state& s, const wave_comp_grid& g, int i, int jstart, int jend, float freq,
                      int f = 0);
// With `wind_sea` the period of a cell is the longer of the upwind peak
// period and the upwind mean period m0/m1 (a young wind sea whose bins of
// highest frequency hold the most energy has its peak at the top of the
// range, and its waves would break by a steepness they do not have).
void wave_cell_kinematics(wave_solver_state& s, const wave_comp_grid& g, int i, int jstart, int jend,
                          bool wind_sea = false);

}  // namespace qel
