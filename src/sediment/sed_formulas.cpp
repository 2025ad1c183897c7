/*
 * Evaluates closed-form sediment relations, from grain properties and thresholds through transport
 * rates to hiding and adaptation, keeping no state between calls. The argument-list rates build a
 * grain record first, combine it with the flow into a current record, then hand both to the inline
 * per-class forms, so the two routes share one set of arithmetic. A loop over many cells and
 * classes should build the records itself, because each argument-list call repeats the grain
 * powers. Few inputs are checked: limits are applied mainly where a root or an adaptation result
 * needs them.
 */
#include "sediment/sed_formulas.hpp"

#include <cmath>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/nan_minmax.hpp"

namespace qel {

void class_diam_geomean(int n, const vec1<float>& lim, vec1<float>& d) {
    // Reads lim(n + 1), so n classes need n + 1 limits.
    for (int k = 1; k <= n; ++k) d(k) = std::sqrt(lim(k) * lim(k + 1));
}

float fallvel_soulsby(float nu, float d, float dstar, float c) {
    // ws = (nu/d) (sqrt(107.3296 + 1.049 (1-c)^4.7 D*^3) - 10.36)
    return (nu / d) *
           (std::sqrt(107.3296f + 1.049f * std::pow(1.0f - c, 4.7f) * dstar * dstar * dstar) - 10.36f);
}

float fallvel_wuwang(const sed_consts& c, float sf, float d, float dstar) {
    // For sf = 0.7, m is about 33.9, nn about 0.98 and n is 1.33.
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
    // The tests are strict, so a limit belongs to the range above it: D* = 10 gives 0.0685 *
    // 10^-0.27 = 0.0368, close to the 0.0369 of the range below.
    if (dstar < 1.5f) return 0.126f * std::pow(dstar, -0.44f);
    if (dstar < 10.0f) return 0.131f * std::pow(dstar, -0.55f);
    if (dstar < 20.0f) return 0.0685f * std::pow(dstar, -0.27f);
    if (dstar < 40.0f) return 0.0173f * std::pow(dstar, 0.19f);
    if (dstar < 150.0f) return 0.0115f * std::pow(dstar, 0.3f);
    return 0.052f;  // also for a NaN, which fails every test above
}

float dey_slope_factor(float sx, float sy, float a) {
    // b^0.75 = sqrt(b) sqrt(sqrt(b))
    const float b = 1.0f + sx / a;
    const float rb = std::sqrt(b);
    // Needs sx >= -a and |sy| <= a; beyond either, the root or the power gives NaN.
    return rb * std::sqrt(rb) * std::pow(1.0f - std::fabs(sy) / a, 0.37f);
}

float bedload_velocity(const sed_consts& c, float tau, float taucr, float d) {
    // Without the floor, tau below taucr would put a negative number under the root.
    return 1.64f * std::sqrt(c.rel_dens_g * d * max_bound(tau / taucr - 1.0f, 1.0e-15f));
}

sed_grain sed_grain_of(const sed_consts& c, float d50, float d90, float dstar) {
    sed_grain g;
    g.d50 = d50;
    g.d90 = d90;
    // Critical velocity for current (van Rijn):
    //   fine sand, d50 < 0.5 mm:  Ucr,c = 0.19 d50^0.1 log10(4h/d90)
    //   coarser:                  Ucr,c = 8.5 d50^0.6 log10(4h/d90)
    // and for waves:
    //   fine sand:  Ucr,w = 0.24 ((s-1)g)^0.66 d50^0.33 T^0.33
    //   coarser:    Ucr,w = 0.95 ((s-1)g)^0.57 d50^0.43 T^0.14
    if (d50 < 0.0005f) {
        // The depth part is left to sed_current_of: d50 = 0.0002 gives 0.0811 here, and with h = 1
        // and d90 = 0.0003 the critical speed is 0.0811 * 4.125 = 0.334 m/s.
        g.ucr_c_fac = 0.19f * std::pow(d50, 0.1f);
        g.ucr_w_fac = 0.24f * std::pow(c.rel_dens_g, 0.66f) * std::pow(d50, 0.33f);
    } else {
        g.ucr_c_fac = 8.5f * std::pow(d50, 0.6f);
        g.ucr_w_fac = 0.95f * std::pow(c.rel_dens_g, 0.57f) * std::pow(d50, 0.43f);
        g.coarse = true;
    }
    g.mob_scale = std::sqrt(c.rel_dens_g * d50);
    g.qs_fac = 0.012f * d50 * std::pow(dstar, -0.6f);
    g.d50_p12 = std::pow(d50, 1.2f);
    g.ks_p02 = std::pow(2.5f * d50, 0.2f);
    return g;
}

sed_flow sed_flow_of(float h, float u) {
    return {h, u, std::pow(h, -0.2f)};
}

sed_wave sed_wave_of(float uw, float t, float phi) {
    const float a = uw * t / two_pi_f;  // orbital excursion
    // With uw = 0 the last power is infinite; taumax_wave_current caps its product with ks_p02 at
    // 1, and the wave stress is still 0.
    return {uw, std::pow(t, 0.33f), std::pow(t, 0.14f), std::cos(phi), std::sin(phi), std::pow(a, -0.2f)};
}

sed_rates sedtran_soulsby_wc(const sed_consts& c, float h, float u, float cd, float urms, float d50,
                             float d90, float dstar, float xi) {
    const sed_grain g = sed_grain_of(c, d50, d90, dstar);
    return sedtran_soulsby_wc(g, sed_current_of(g, sed_flow_of(h, u), xi), cd, urms);
}

sed_rates sedtran_soulsby_c(const sed_consts& c, float h, float u, float d50, float d90, float dstar,
                            float xi) {
    const sed_grain g = sed_grain_of(c, d50, d90, dstar);
    // The current record is new on each call, so its stored M^2.4 is shared between the two
    // current-only rates only when a caller uses the per-class forms.
    return sedtran_soulsby_c(g, sed_current_of(g, sed_flow_of(h, u), xi));
}

sed_rates sedtran_vanrijn_wc(const sed_consts& c, float h, float u, float uw, float t, float d50, float d90,
                             float dstar, float xi) {
    const sed_grain g = sed_grain_of(c, d50, d90, dstar);
    sed_wave w;
    w.uw = uw;
    // Only the period power that g.coarse will select is computed; this choice must match the one
    // in the per-class form.
    if (g.coarse) {
        w.t_p014 = std::pow(t, 0.14f);
    } else {
        w.t_p033 = std::pow(t, 0.33f);
    }
    return sedtran_vanrijn_wc(g, sed_current_of(g, sed_flow_of(h, u), xi), w);
}

sed_rates sedtran_vanrijn_c(const sed_consts& c, float h, float u, float d50, float d90, float dstar,
                            float xi) {
    const sed_grain g = sed_grain_of(c, d50, d90, dstar);
    return sedtran_vanrijn_c(g, sed_current_of(g, sed_flow_of(h, u), xi));
}

float taumax_wave_current(const sed_consts& c, float d50, float tauc, float phi, float uw, float t) {
    // Only ks_p02 is filled, all the stress reads of the grain. This record must not reach the
    // rates, whose mobility divides by mob_scale, still 0 here.
    sed_grain g;
    g.ks_p02 = std::pow(2.5f * d50, 0.2f);
    return taumax_wave_current(c, g, sed_wave_of(uw, t, phi), tauc);
}

float hidexp_egiazaroff_f(float dk, float dm) {
    // 1.278753 is log10 19, so dk = dm gives 1 and dk = dm/2 gives 1.71. The factor grows without
    // limit as dk/dm falls towards 1/19.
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
    // 0.90309 is log10 8: r = 2 gives (log10 8 / log10 16)^2 = 0.5625.
    const float f = 0.90309f / std::log10(8.0f * r);
    return f * f;
}

float hidexp_parker_f(float dk, float dref, float m) {
    return std::pow(dref / dk, m);
}

float adapt_armanini(float h, float d90, float ws, float ustar) {
    const float e = 1.0f + 0.4f * 18.0f * std::log(4.0f * h / d90) / std::sqrt(flow_grav);
    const float a = 33.0f * std::exp(-e);  // bed-layer thickness relative to the depth
    // alpha = 1 / (a + (1 - a) exp(-1.5 a^-0.1667 ws/u*))
    const float alpha = 1.0f / (a + (1.0f - a) * std::exp(-1.5f * std::pow(a, -0.1667f) * ws / ustar));
    // The upper bound goes first so that a NaN ends at 30; in the other order it would end at 0.1.
    return max_bound(min_bound(alpha, 30.0f), 0.1f);
}

float adapt_lin(float ws, float ustar) {
    // ws = 0.4 u* gives 3.25; ws = 0 makes the logarithm minus infinity, which the bounds turn
    // into 0.1.
    const float alpha = 3.25f + 0.55f * std::log(ws / (0.4f * ustar));
    return max_bound(min_bound(alpha, 30.0f), 0.1f);
}

float adapt_gallappatti(float h, float u, float ws, float ustar) {
    const float c = ustar / u;
    const float w = ws / ustar;
    // A cubic in w in nested form, with coefficients depending on c. At ws = 0 only the last line
    // remains: c = 0.05, h = 2 and u* = 0.05 give 40 * exp(2.224), about 370 s.
    const float p = ((326.832f * std::pow(c, 2.2047f) - 0.2f + (1.547f - 20.12f * c) * w) * w +
                     0.1385f * std::log(c) - 6.4061f) *
                        w +
                    0.5467f * c + 2.1963f;
    return max_bound((h / ustar) * std::exp(p), 0.2f);
}

}  // namespace qel
