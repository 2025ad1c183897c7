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

namespace detail {

// The root of the Doppler-shifted relation near k (a start within a
// few per cent of it): the Newton steps of current_newton, at most 6, to a
// relative step below 1e-4, which ends within about 1e-8 of the root; the
// speeds from the last step's hyperbolic functions moved to the root.
// False where a step leaves kh in (0, 30), F' vanishes, the steps do not
// converge or they end off the physical branch (sigma_r = sigma - k U_d > 0
// with F' < 0: below the other root of an opposing current, whose waves are
// blocked); the caller then takes the robust path. dk_dud is dk/dU_d at the
// root, -dF/dU_d / F' = -2 k (k uc - sigma) / F'.
inline bool current_warm(float k, float h, float uc, float ud, float sigma, wave_kin& out, float& dk_dud) {
    // tanh(x) = (E - 1) / (E + 1) and 1 / cosh^2(x) = 4 E / (E + 1)^2, E = exp(2 min(x, 10)),
    // from one exponential and one division
    const auto hyp = [](float x, float& t, float& sech2) {
        const double xc = min10(x);
        if (xc < 1.0e-4) {
            const double td = xc * (1.0 - xc * xc / 3.0);
            t = static_cast<float>(td);
            sech2 = static_cast<float>(1.0 - td * td);
            return;
        }
        const double E = std::exp(2.0 * xc);
        const double r = 1.0 / (E + 1.0);
        t = static_cast<float>((E - 1.0) * r);
        sech2 = static_cast<float>(4.0 * E * r * r);
    };
    for (int n = 1; n <= 6; ++n) {
        float t, sech2;
        hyp(k * h, t, sech2);
        const float a = k * uc - sigma;
        const float F = a * a - wave_grav * k * t;
        const float dF = 2.0f * a * ud - wave_grav * t - k * wave_grav * h * sech2;
        if (std::fabs(dF) < 1.0e-10f) return false;
        const float knew = k - F / dF;
        if (!(knew > 0.0f) || h * knew >= 30.0f) return false;
        if (std::fabs(knew - k) < 1.0e-4f * knew) {
            // a step below 1e-4 leaves knew within about 1e-8 of the root
            // (the steps converge quadratically); on the physical branch:
            // sigma_r = sigma - k U_d > 0 and F' = -2 sigma_r (U_d + Cg) < 0
            if (!(dF < -1.0e-10f) || !(knew * uc - sigma < 0.0f)) return false;
            if (!(knew >= 1.0e-5f)) return false;
            // tanh and 1/cosh^2 moved from kh to the root's to first order:
            // d tanh = sech^2 d(kh), d sech^2 = -2 sech^2 tanh d(kh)
            const float x = min10(k * h), xn = min10(knew * h);
            const float dx = xn - x;
            const float tn = t + sech2 * dx;
            const float sn = sech2 * (1.0f - 2.0f * t * dx);
            // sigma_r = sqrt(g k tanh kh), Cp = sigma_r / k, Cg = Cp (1/2 + kh / sinh 2kh),
            // sinh 2kh = 2 tanh(kh) cosh^2(kh) (held at sinh 10 past kh = 5)
            const float kh = h * knew;
            const float sh2 = kh <= 5.0f ? 2.0f * tn / sn : 11013.2329f;
            out.k = knew;
            out.sigma_r = std::sqrt(wave_grav * knew * tn);
            out.cp = out.sigma_r / knew;
            out.cg = out.cp * (0.5f + kh / sh2);
            out.blocked = false;
            dk_dud = -2.0f * k * a / dF;
            return true;
        }
        k = knew;
    }
    return false;
}

}  // namespace detail

// The kinematics of one point (depth, current, frequency) in many
// directions: each direction's Newton steps start from the root of the one
// before, moved along the relation by dk/dU_d (and half d2k/dU_d^2, from
// the last two roots, times its square) over the change of U_d, which takes
// them to the root in one or two steps (rather than the two to four of the
// robust start of wavenumber_current). The first direction, any
// after one blocked or on the fall-back, and any whose steps fail take
// wavenumber_current itself; the roots agree with it to the float's
// precision. Directions are best given in order of angle.
class wave_point_kin {
public:
    wave_point_kin(float h, float u, float v, float sigma)
        : h_(h),
          u_(u),
          v_(v),
          sigma_(sigma),
          speed_(std::sqrt(u * u + v * v)),
          guess_(wave_first_guess(h, sigma)) {}
    wave_point_kin(float h, float u, float v, float sigma, const wave_guess& g)
        : h_(h), u_(u), v_(v), sigma_(sigma), speed_(std::sqrt(u * u + v * v)), guess_(g) {}

    wave_kin operator()(float theta) { return (*this)(theta, std::cos(theta), std::sin(theta)); }
    // The same with cos(theta) and sin(theta) given (as std::cos and std::sin
    // give them).
    wave_kin operator()(float theta, float cos_theta, float sin_theta) {
        if (speed_ < 0.01f) return wavenumber_current(theta, h_, u_, v_, sigma_, guess_);
        // U_d = u cos(theta) + v sin(theta), uc = |U| cos(theta - alpha)
        const float ud = u_ * cos_theta + v_ * sin_theta;
        const float uc = speed_ * (ud / speed_);
        if (have_) {
            // k = k_prev + dk/dU_d D + d2k/dU_d^2 D^2 / 2, D = U_d - U_d,prev, the
            // second derivative from the slopes of the last two roots
            const float D = ud - ud_;
            const float dud = ud_ - ud_before_;
            const float curv = have_two_ && std::fabs(dud) > 1.0e-6f ? (dk_dud_ - dk_before_) / dud : 0.0f;
            const float ks = k_ + D * (dk_dud_ + 0.5f * curv * D);
            wave_kin r;
            float dk = 0.0f;
            if (ks > 0.5f * k_ && ks < 2.0f * k_ && detail::current_warm(ks, h_, uc, ud, sigma_, r, dk) &&
                ud + r.cg > 0.0f) {
                remember(r.k, ud, dk);
                return r;
            }
        }
        const wave_kin r = wavenumber_current(theta, h_, u_, v_, sigma_, guess_);
        have_ = have_two_ = false;
        if (!r.blocked && r.sigma_r != sigma_) {
            // the slope of the relation at the robust root, for the next start
            float t, ch;
            detail::tanh_cosh_kh(r.k * h_, t, ch);
            const float a = r.k * uc - sigma_;
            const float dF = 2.0f * a * ud - wave_grav * t - r.k * wave_grav * h_ / (ch * ch);
            if (dF < -1.0e-10f && a < 0.0f) remember(r.k, ud, -2.0f * r.k * a / dF);
        }
        return r;
    }

private:
    void remember(float k, float ud, float dk) {
        have_two_ = have_;
        ud_before_ = ud_;
        dk_before_ = dk_dud_;
        have_ = true;
        k_ = k;
        ud_ = ud;
        dk_dud_ = dk;
    }
    float h_, u_, v_, sigma_, speed_;
    wave_guess guess_;
    bool have_ = false, have_two_ = false;
    float k_ = 0.0f, ud_ = 0.0f, dk_dud_ = 0.0f;  // the last root
    float ud_before_ = 0.0f, dk_before_ = 0.0f;   // the one before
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
