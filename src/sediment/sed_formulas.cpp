#include "sediment/sed_formulas.hpp"

#include <cmath>

#include "control/nan_minmax.hpp"

namespace qel {

namespace {

// Critical depth-averaged velocity for current (van Rijn):
//   fine sand, d50 < 0.5 mm:  Ucr = 0.19 d50^0.1 log10(4h/d90)
//   coarser:                  Ucr = 8.5 d50^0.6 log10(4h/d90)
float ucr_current(float h, float d50, float d90) {
    const float lg = std::log10(4.0f * h / d90);
    if (d50 < 0.0005f) return 0.19f * std::pow(d50, 0.1f) * lg;
    return 8.5f * std::pow(d50, 0.6f) * lg;
}

// Critical orbital velocity for waves (van Rijn).
float ucr_wave(const sed_consts& c, float d50, float t) {
    if (d50 < 0.0005f)
        return 0.24f * std::pow(c.rel_dens_g, 0.66f) * std::pow(d50, 0.33f) * std::pow(t, 0.33f);
    return 0.95f * std::pow(c.rel_dens_g, 0.57f) * std::pow(d50, 0.43f) * std::pow(t, 0.14f);
}

// Mobility M = (Ueff - Ucr)/sqrt((s-1) g d50).
float mobility(const sed_consts& c, float ueff, float ucr, float d50) {
    return (ueff - ucr) / std::sqrt(c.rel_dens_g * d50);
}

// Suspended load of Soulsby-van Rijn and van Rijn, qs = 0.012 U M^2.4 d50 D*^-0.6,
// from M^2.4.
float qs_vanrijn(float u, float m24, float d50, float dstar) {
    return 0.012f * u * m24 * d50 * std::pow(dstar, -0.6f);
}

sed_rates soulsby_rates(const sed_consts& c, float h, float u, float ueff, float d50, float d90, float dstar,
                        float xi) {
    const float ucr = std::sqrt(xi) * ucr_current(h, d50, d90);
    if (ucr >= ueff) return {};
    const float m24 = std::pow(mobility(c, ueff, ucr, d50), 2.4f);
    // qb = 0.005 U M^2.4 h (d50/h)^1.2
    return {0.005f * u * m24 * h * std::pow(d50 / h, 1.2f), qs_vanrijn(u, m24, d50, dstar)};
}

// qb = 0.015 U M^1.5 h (d50/h)^1.2 and the suspended load.
sed_rates vanrijn_rates(const sed_consts& c, float h, float u, float ueff, float ucr, float d50,
                        float dstar) {
    const float m = mobility(c, ueff, ucr, d50);
    return {0.015f * u * std::pow(m, 1.5f) * h * std::pow(d50 / h, 1.2f),
            qs_vanrijn(u, std::pow(m, 2.4f), d50, dstar)};
}

}  // namespace

void class_diam_geomean(int n, const vec1<float>& lim, vec1<float>& d) {
    for (int k = 1; k <= n; ++k) d(k) = std::sqrt(lim(k) * lim(k + 1));
}

float fallvel_soulsby(float nu, float d, float dstar, float c) {
    // ws = (nu/d) (sqrt(107.3296 + 1.049 (1-c)^4.7 D*^3) - 10.36)
    return (nu / d) *
           (std::sqrt(107.3296f + 1.049f * std::pow(1.0f - c, 4.7f) * dstar * dstar * dstar) - 10.36f);
}

float fallvel_wuwang(const sed_consts& c, float sf, float d, float dstar) {
    const float m = 53.5f * std::exp(-0.65f * sf);
    const float nn = 5.65f * std::exp(-2.5f * sf);
    const float n = 0.7f + 0.9f * sf;
    const float x = (1.333333f * nn / (m * m)) * dstar * dstar * dstar;
    // ws = (M nu/(N d)) (sqrt(1/4 + X^(1/n)) - 1/2)^n
    return (m * c.viscos / (nn * d)) * std::pow(std::sqrt(0.25f + std::pow(x, 1.0f / n)) - 0.5f, n);
}

float shields_crit_soulsby(float dstar) {
    return 0.3f / (1.0f + 1.2f * dstar) + 0.055f * (1.0f - std::exp(-0.02f * dstar));
}

float shields_crit_wu(float dstar) {
    if (dstar < 1.5f) return 0.126f * std::pow(dstar, -0.44f);
    if (dstar < 10.0f) return 0.131f * std::pow(dstar, -0.55f);
    if (dstar < 20.0f) return 0.0685f * std::pow(dstar, -0.27f);
    if (dstar < 40.0f) return 0.0173f * std::pow(dstar, 0.19f);
    if (dstar < 150.0f) return 0.0115f * std::pow(dstar, 0.3f);
    return 0.052f;  // also for a NaN, which fails every test above
}

float dey_slope_factor(float sx, float sy, float a) {
    return std::pow(1.0f + sx / a, 0.75f) * std::pow(1.0f - std::fabs(sy) / a, 0.37f);
}

float bedload_velocity(const sed_consts& c, float tau, float taucr, float d) {
    return 1.64f * std::sqrt(c.rel_dens_g * d * std::fmax(tau / taucr - 1.0f, 1.0e-15f));
}

sed_rates sedtran_soulsby_wc(const sed_consts& c, float h, float u, float cd, float urms, float d50,
                             float d90, float dstar, float xi) {
    const float ueff = std::sqrt(u * u + (0.018f / cd) * urms * urms);
    return soulsby_rates(c, h, u, ueff, d50, d90, dstar, xi);
}

sed_rates sedtran_soulsby_c(const sed_consts& c, float h, float u, float d50, float d90, float dstar,
                            float xi) {
    return soulsby_rates(c, h, u, u, d50, d90, dstar, xi);
}

sed_rates sedtran_vanrijn_wc(const sed_consts& c, float h, float u, float uw, float t, float d50, float d90,
                             float dstar, float xi) {
    // Ucr = sqrt(xi) (beta Ucr,c + (1 - beta) Ucr,w), beta = U/(U + Uw)
    const float beta = u / std::fmax(u + uw, 1.0e-6f);
    const float ucr = std::sqrt(xi) * (beta * ucr_current(h, d50, d90) + (1.0f - beta) * ucr_wave(c, d50, t));
    const float ueff = u + 0.4f * uw;
    if (ucr + 1.0e-6f >= ueff) return {};
    return vanrijn_rates(c, h, u, ueff, ucr, d50, dstar);
}

sed_rates sedtran_vanrijn_c(const sed_consts& c, float h, float u, float d50, float d90, float dstar,
                            float xi) {
    const float ucr = std::sqrt(xi) * ucr_current(h, d50, d90);
    if (ucr >= u) return {};
    return vanrijn_rates(c, h, u, u, ucr, d50, dstar);
}

float taumax_wave_current(const sed_consts& c, float d50, float tauc, float phi, float uw, float t) {
    const float a = uw * t / 6.2831855f;  // orbital excursion
    const float ks = 2.5f * d50;
    const float fw = std::exp(5.5f * std::pow(std::fmax(a / ks, 1.0f), -0.2f) - 6.3f);
    const float tauw = 0.5f * c.rhow * fw * uw * uw;
    // tau_max = sqrt((tauc + tauw cos phi)^2 + (tauw sin phi)^2)
    const float x = tauc + tauw * std::cos(phi);
    const float y = tauw * std::sin(phi);
    return std::sqrt(x * x + y * y);
}

float sedtran_watanabe(const sed_consts& c, float u, float tau, float taucr, float xi) {
    return std::fmax(0.0f, tau - xi * taucr) * c.watanabe_a_eff * u;
}

float hidexp_egiazaroff_f(float dk, float dm) {
    const float f = 1.278753f / std::log10(19.0f * dk / dm);
    return f * f;
}

float hidexp_ashida_f(float dk, float dm) {
    const float r = dk / dm;
    if (r < 0.4f) return r;
    const float f = 1.278753f / std::log10(19.0f * r);
    return f * f;
}

float hidexp_hayashi_f(float dk, float dm) {
    const float r = dk / dm;
    if (r < 1.0f) return r;
    const float f = 0.90309f / std::log10(8.0f * r);
    return f * f;
}

float hidexp_parker_f(float dk, float dref, float m) {
    return std::pow(dref / dk, m);
}

float adapt_armanini(float h, float d90, float ws, float ustar) {
    const float e = 1.0f + 0.4f * 18.0f * std::log(4.0f * h / d90) / 3.132092f;
    const float a = 33.0f * std::exp(-e);  // bed-layer thickness relative to the depth
    // alpha = 1 / (a + (1 - a) exp(-1.5 a^-0.1667 ws/u*))
    const float alpha = 1.0f / (a + (1.0f - a) * std::exp(-1.5f * std::pow(a, -0.1667f) * ws / ustar));
    return max_bound(min_bound(alpha, 30.0f), 0.1f);
}

float adapt_lin(float ws, float ustar) {
    const float alpha = 3.25f + 0.55f * std::log(ws / (0.4f * ustar));
    return max_bound(min_bound(alpha, 30.0f), 0.1f);
}

float adapt_gallappatti(float h, float u, float ws, float ustar) {
    const float c = ustar / u;
    const float w = ws / ustar;
    const float p = ((326.832f * std::pow(c, 2.2047f) - 0.2f + (1.547f - 20.12f * c) * w) * w +
                     0.1385f * std::log(c) - 6.4061f) *
                        w +
                    0.5467f * c + 2.1963f;
    return max_bound((h / ustar) * std::exp(p), 0.2f);
}

}  // namespace qel
