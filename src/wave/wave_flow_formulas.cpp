// Wave formulas of the flow side.
#include "wave/wave_flow_formulas.hpp"

#include <cmath>
#include <iostream>
#include <mutex>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/math_functions.hpp"
#include "control/messages.hpp"

namespace qel {

namespace {

// The reports of the iterations go out one at a time from any thread.
std::mutex& report_mutex() {
    static std::mutex m;
    return m;
}

std::vector<std::string> nan_report(float w, float theta, float h, float u, float v) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 6; ++n) lines.push_back(wave_nan_line(n, w, theta, h, u, v));
    return lines;
}

// Explicit first guess of the wave number without current.
float first_guess(float w, float h, float g, float p, float q) {
    const float x = w * std::sqrt(h / g);
    return x * x / std::pow(1.0f - std::exp(-std::pow(x, p)), q) / h;
}

// Newton iteration of (w - k U)^2 = g k tanh(k h) from a relaxed first
// guess. Returns k; `kind` tells how it ended: 0 converged or last step,
// 1 out of (1e-6, 1e6), 2 NaN.
struct iter_end {
    float k;
    float k0;
    int kind;
};
iter_end newton_current(float w, float theta, float h, float u, float v, float g, float tol, int steps,
                        float p, float q) {
    const float k0 = first_guess(w, h, g, p, q);
    // U: current along the wave
    const float U = u * std::cos(theta) + v * std::sin(theta);
    const float s0 = w - k0 * U;
    float k = 0.7f * s0 * s0 / (g * std::tanh(k0 * h)) + 0.3f * k0;
    float knew = k;
    for (int n = 1; n <= steps; ++n) {
        // F = g k tanh(kh) - (w - kU)^2
        const float sigma = w - k * U;
        const float T = std::tanh(k * h);
        const float F = g * k * T - sigma * sigma;
        const float dF = 2.0f * U * sigma + g * (T + k * h * (1.0f - T * T));
        knew = k - F / dF;
        if (knew < 1.0e-6f || knew > 1.0e6f) return {knew, k0, 1};
        if (std::isnan(knew)) return {knew, k0, 2};
        if (std::fabs(knew - k) < tol) return {knew, k0, 0};
        k = knew;
    }
    return {knew, k0, 0};
}

float iter_flow(float w, float theta, float h, float u, float v, float tol) {
    if (!(h > 0.0f) || !(w > 0.0f)) return 0.0f;  // no water or no wave: no wave number
    const iter_end e = newton_current(w, theta, h, u, v, flow_grav, tol, 6, 2.4908f, 0.4015f);
    if (e.kind == 1) return 2.0f * e.k0;
    if (e.kind == 2) {
        const std::vector<std::string> lines = nan_report(w, theta, h, u, v);
        std::lock_guard<std::mutex> lock(report_mutex());
        diag_print_lines(lines);
        return e.k0;
    }
    return e.k;
}

}  // namespace

float orbital_velocity(float h, float H, float T, float L) {
    if (!(h > 0.0f)) return 0.0f;
    // u_b = pi H / (T sinh(2 pi h / L)), H capped by 0.78 h
    return pi_f * std::fmin(H, 0.78f * h) /
           (std::fmax(T, 2.0f) * std::sinh(std::fmin(two_pi_f * h / L, 10.0f)));
}

float orbital_velocity_alt(float h, float H, float T) {
    if (!(h > 0.0f) || T == 0.0f) return 0.0f;
    const float x = std::sqrt(h / flow_grav);
    return 0.19f * (1.0f + std::tanh(1.34f - 7.76f * x / T)) * H / x;
}

float break_height_kh(float h, float k) {
    // Hb k = 0.88 tanh((0.76 kh + 0.29) kh / 0.88)
    return 0.88f / std::fmax(k, 1.0e-6f) * std::tanh((0.76f * k * h + 0.29f) * k * h / 0.88f);
}
float break_height_kh(float h, float k, float& hb_out) {
    hb_out = break_height_kh(h, k);
    return hb_out;
}

void break_frac_exp(float Hb, float H, float f, float& Q, float& D, int& flag, float& rate) {
    if (H < 1.0e-4f) {
        D = 0.0f;
        flag = 0;
        rate = 0.0f;
        return;
    }
    const float q = H >= Hb ? 1.0f : 15.7053f * std::exp(-2.754f / std::pow(H / Hb, 1.342f));
    if (q > 0.02f) {
        // D = -(g/4) f Q Hb^2; rate = D / (g H^2 / 8)
        Q = q;
        D = -2.4525f * f * q * Hb * Hb;
        rate = -0.8154944f * D / (H * H);
        flag = 1;
    } else {
        Q = D = rate = 0.0f;
        flag = 0;
    }
}

void break_frac_erf(float h, float Hb, float H, float f, float& Q, float& D, int& flag, float& rate) {
    if (H < 1.0e-4f) {
        D = 0.0f;
        flag = 0;
        rate = 0.0f;
        return;
    }
    // Q = 1 + 0.942809 (1.5 R + R^3) exp(-R^2) - erf(R), R = Hb / H
    const float R = Hb / H;
    float q = 1.0f + 0.942809f * (1.5f * R + R * R * R) * std::exp(-R * R) - erf_series(R);
    q = std::fmin(std::fmax(q, 0.0f), 1.0f);
    if (q > 0.05f) {
        Q = q;
        D = -2.601269f * f * q * H * H * H / std::fmax(h, 1.0e-4f);
        rate = -0.8154944f * D / (H * H);
        flag = 1;
    } else {
        Q = D = rate = 0.0f;
        flag = 0;
    }
}

std::string wave_nan_line(int n, float w, float theta, float h, float u, float v) {
    switch (n) {
        case 1:
            return free_line("ERROR: Calculated NaN value for wk in wavenumber");
        case 2:
            return free_line("wa=", w);
        case 3:
            return free_line("wd=", theta);
        case 4:
            return free_line("h=", h);
        case 5:
            return free_line("u=", u);
        default:
            return free_line("v=", v);
    }
}

float wavenumber_cur_iter(float w, float theta, float h, float u, float v, std::optional<float> tol) {
    return iter_flow(w, theta, h, u, v, tol.value_or(0.001f));
}

float wavelength_cur_iter(float w, float theta, float h, float u, float v, std::optional<float> tol) {
    const float k = iter_flow(w, theta, h, u, v, tol.value_or(0.001f));
    return k > 0.0f ? two_pi_f / k : 0.0f;
}

void wavenumber_cur_alt(float theta, float h, float u, float v, float w, float& Cp, float& Cg, float& sigma,
                        float& k, wave_alt_note* note) {
    const iter_end e = newton_current(w, theta, h, u, v, wave_grav, 1.0e-4f, 10, 2.4908f, 0.4015f);
    k = e.k;
    if (e.kind == 1) {
        k = 2.5f * e.k0;
        std::lock_guard<std::mutex> lock(report_mutex());
        diag_warning("Wave blocking detected in wavenumber", free_line("wa=", w), free_line("wd=", theta),
                     free_line("h=", h), free_line("u=", u), free_line("v=", v));
    } else if (e.kind == 2) {
        k = 2.5f * e.k0;
        wave_alt_note here{true, w, theta, h, u, v};
        if (!note) {
            wave_alt_raise(here);
        } else {
            // one note for every thread of the caller's loop: one writer at a time
            std::lock_guard<std::mutex> lock(report_mutex());
            if (!note->failed) *note = here;
        }
    }
    // sigma = w - k U; Cg = Cp (1/2 + kh / sinh(2 kh))
    const float U = u * std::cos(theta) + v * std::sin(theta);
    sigma = w - k * U;
    Cp = sigma / k;
    Cg = Cp * (0.5f + k * h / std::sinh(2.0f * std::fmin(k * h, 10.0f)));
}

void wave_alt_raise(const wave_alt_note& n) {
    if (!n.failed) return;
    diag_error("Calculated NaN value for wk in wavenumber", free_line("wa=", n.w), free_line("wd=", n.theta),
               free_line("h=", n.h), free_line("u=", n.u), free_line("v=", n.v));
}

float orbital_spec_freq(int n, float Tp) {
    return (0.2f + 0.05f * static_cast<float>(n)) / Tp;
}

float orbital_velocity_spec(float Hs, float Tp, float theta, float gamma, float h, float u, float v,
                            float* tmean) {
    if (tmean) *tmean = 0.0f;
    if (!(h > 0.0f) || !(Tp > 0.0f)) return 0.0f;
    const float df = 0.05f / Tp;
    float sum_su = 0.0f, sum_fsu = 0.0f;
    for (int n = 0; n < orbital_spec_nbins; ++n) {
        const float x = 0.2f + 0.05f * static_cast<float>(n);
        const float f = x / Tp;
        // JONSWAP: S(f) = 0.20519374 Hs^2 Tp^-4 f^-5 exp(-1.25 / x^4) gamma^exp(-(x-1)^2 / s2)
        const float s2 = x <= 1.0f ? 0.0098f : 0.0162f;
        const float S = 0.20519374f * Hs * Hs / std::pow(Tp, 4.0f) / std::pow(f, 5.0f) *
                        std::exp(-1.25f / std::pow(x, 4.0f)) *
                        std::pow(gamma, std::exp(-(x - 1.0f) * (x - 1.0f) / s2));
        const float k = iter_flow(two_pi_f * f, theta, h, u, v, 0.001f);
        // Su = S (2 pi f / sinh(kh))^2
        const float a = two_pi_f * f / std::sinh(k * h);
        const float Su = S * a * a;
        sum_su += Su;
        sum_fsu += f * Su;
    }
    if (tmean && sum_fsu > 0.0f) *tmean = sum_su / sum_fsu;
    return std::sqrt(2.0f * df * sum_su);
}

namespace {
// Complete elliptic integrals K and E of the complementary parameter m1
// (polynomial approximations of Abramowitz and Stegun 17.3.33, 17.3.35).
float ell_k(float m1) {
    return 1.3862944f + 0.1119723f * m1 + 0.0725296f * m1 * m1 -
           (0.5f + 0.1213478f * m1 + 0.0288729f * m1 * m1) * std::log(m1);
}
float ell_e(float m1) {
    return 1.0f + 0.4630151f * m1 + 0.1077812f * m1 * m1 -
           (0.2452727f * m1 + 0.0412496f * m1 * m1) * std::log(m1);
}
}  // namespace

ursell_result ursell_skewness(float H, float h, float T) {
    ursell_result r;
    const float c0 = std::sqrt(flow_grav * h);
    float L = T * c0 * std::sqrt(1.0f + H / h);
    float ur = H * L * L / (h * h * h);
    float m1 = std::fmin(std::exp(2.0f * (1.3862944f - std::sqrt(0.1875f * ur))), 1.0f);
    float m = 1.0f - m1;
    float K = ell_k(m1), E = ell_e(m1);
    float corr = 0.0f;
    for (int i = 1; i <= 10; ++i) {
        // Newton step on F(m1) = (1 - m1) - 0.1875 Ur / K^2
        const float dK = 0.1119723f + 0.1450592f * m1 - (0.1213478f + 0.0577458f * m1) * std::log(m1) -
                         (0.5f + 0.1213478f * m1 + 0.0288729f * m1 * m1) / m1;
        const float F = (1.0f - m1) - 0.1875f * ur / (K * K);
        const float dF = -1.0f + 2.0f * 0.1875f * ur * dK / (K * K * K);
        m1 = std::fmin(m1 - F / dF, 1.0f);
        m = 1.0f - m1;
        K = ell_k(m1);
        E = ell_e(m1);
        corr = (2.0f / m - 1.0f - 3.0f * E / (m * K)) * H / h;
        L = T * c0 * std::sqrt(1.0f + corr);
        const float prev = ur;
        ur = H * L * L / (h * h * h);
        std::cout << free_line("i = ", i, ", em1 = ", m1, ", Ur = ", ur) << '\n';
        if (std::fabs(prev - ur) / std::fabs(ur) <= 0.001f) break;
    }
    r.ursell = ur;
    r.wlen = L;
    // the cnoidal celerity c0 sqrt(1 + corr), consistent with L = T c0 sqrt(1 + corr)
    r.celerity = c0 * std::sqrt(1.0f + corr);
    const float ek = E / K;
    const float W =
        ((3.0f * m - 5.0f) * m + 2.0f + (4.0f * m - 2.0f) * ek) / 3.0f - (1.0f - m - ek) * (1.0f - m - ek);
    r.skew = std::fmin(W / (m * m), 0.125f);
    return r;
}

}  // namespace qel
