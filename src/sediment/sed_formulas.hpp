#pragma once
// Sediment formula library: small pure single-precision functions of grain
// and flow quantities, safe to call from every thread of a parallel cell
// loop. They report nothing and assume positive diameters, depths and
// velocities; the edges they reach otherwise are stated with each function.
//
// Symbols: d diameter (m), d50, d90 median and 90th-percentile diameters (m),
// D* = d ((s-1) g / nu^2)^(1/3) the dimensionless grain size, h depth (m),
// U depth-averaged current speed (m/s), Uw near-bed orbital velocity (m/s),
// T wave period (s), xi the hiding/exposure factor of the class, u* bed
// friction velocity (m/s), ws fall velocity (m/s).
#include <cmath>

#include "control/array1.hpp"
#include "control/nan_minmax.hpp"

namespace qel {

// The scalars of the water and the sediment that the formulas read, fixed
// before the first time step.
struct sed_consts {
    float rel_dens_g = 0.0f;      // (rhosed/rhow - 1) g (m/s^2)
    float watanabe_a_eff = 0.0f;  // Watanabe coefficient / (rhow g)
    float rhow = 1025.0f;         // water density (kg/m^3)
    float viscos = 1.1812e-6f;    // kinematic viscosity (m^2/s)
};

// Bed-load and suspended-load rates, volumetric per unit width (m^2/s).
struct sed_rates {
    float qb = 0.0f;
    float qs = 0.0f;
};

// ---- Grain properties ----

// d(k) = sqrt(lim(k) lim(k+1)), k = 1..n; nothing when n < 1.
void class_diam_geomean(int n, const vec1<float>& lim, vec1<float>& d);

// Soulsby (1997): ws = (nu/d) (sqrt(10.36^2 + 1.049 (1-c)^4.7 D*^3) - 10.36),
// c the volume concentration.
float fallvel_soulsby(float nu, float d, float dstar, float c);

// Wu and Wang (2006) with the Corey shape factor Sf:
// ws = (M nu / (N d)) (sqrt(1/4 + (4 N D*^3 / (3 M^2))^(1/n)) - 1/2)^n,
// M = 53.5 e^(-0.65 Sf), N = 5.65 e^(-2.5 Sf), n = 0.7 + 0.9 Sf.
float fallvel_wuwang(const sed_consts& c, float sf, float d, float dstar);

// Soulsby and Whitehouse (1997): 0.3/(1 + 1.2 D*) + 0.055 (1 - e^(-0.02 D*)).
float shields_crit_soulsby(float dstar);

// Wu's piecewise power law in D*; 0.052 from D* = 150 and for a NaN.
float shields_crit_wu(float dstar);

// ---- Slope and bed-load velocity ----

// Dey's slope factor (1 + sx/a)^0.75 (1 - |sy|/a)^0.37, with the slopes along
// and across the flow and a the critical bed slope.
float dey_slope_factor(float sx, float sy, float a);

// 1.64 sqrt((s-1) g d max(tau/taucr - 1, 1e-15)): a small positive speed
// below the threshold, never 0.
float bedload_velocity(const sed_consts& c, float tau, float taucr, float d);

// ---- Transport rates ----
// All four are exactly 0 at and below the critical velocity, and scale with
// the current speed U (not the effective velocity). d50 of 0.5 mm or more
// takes the coarse-sand critical velocities.

// Soulsby-van Rijn with waves (Soulsby 1997): Ueff = sqrt(U^2 + (0.018/Cd) Urms^2).
sed_rates sedtran_soulsby_wc(const sed_consts& c, float h, float u, float cd, float urms, float d50,
                             float d90, float dstar, float xi);
// Soulsby-van Rijn for current alone.
sed_rates sedtran_soulsby_c(const sed_consts& c, float h, float u, float d50, float d90, float dstar,
                            float xi);
// van Rijn (2007) with waves: Ueff = U + 0.4 Uw, the critical velocity
// weighted between current and waves by U/(U + Uw).
sed_rates sedtran_vanrijn_wc(const sed_consts& c, float h, float u, float uw, float t, float d50, float d90,
                             float dstar, float xi);
// van Rijn (2007) for current alone.
sed_rates sedtran_vanrijn_c(const sed_consts& c, float h, float u, float d50, float d90, float dstar,
                            float xi);

// ---- Watanabe ----

// Largest bed shear stress of waves and current (Pa), the wave stress
// 0.5 rhow fw Uw^2 with fw = exp(5.5 max(A/ks, 1)^-0.2 - 6.3), A = Uw T/2pi,
// ks = 2.5 d50, at the angle phi (rad) between waves and current.
float taumax_wave_current(const sed_consts& c, float d50, float tauc, float phi, float uw, float t);

// q = max(0, tau - xi taucr) A U / (rhow g) (m^2/s).
float sedtran_watanabe(const sed_consts& c, float u, float tau, float taucr, float xi);

// ---- Per-class form of the rates and the wave-current stress ----
// The capacity routines evaluate these at every cell for every class. What
// depends only on the grain and the constants is worked out once per class
// (sed_grain), what depends only on the cell's flow or waves once per cell
// (sed_flow, sed_wave), the critical current velocity and the depth factor
// once per cell and class (sed_current), which the four rates share. The
// argument-list forms above build these records and call the forms below.

// Grain factors of one size class; d50 of 0.5 mm or more takes the
// coarse-sand critical velocities.
struct sed_grain {
    float d50 = 0.0f;
    float d90 = 0.0f;
    float ucr_c_fac = 0.0f;  // Ucr,c / log10(4h/d90): 0.19 d50^0.1, coarse 8.5 d50^0.6
    float ucr_w_fac = 0.0f;  // Ucr,w / T^e: 0.24 ((s-1)g)^0.66 d50^0.33, coarse 0.95 ((s-1)g)^0.57 d50^0.43
    bool coarse = false;     // e = 0.14 rather than 0.33
    float mob_scale = 0.0f;  // sqrt((s-1) g d50), the velocity scale of the mobility M
    float qs_fac = 0.0f;     // 0.012 d50 D*^-0.6, the suspended load over U M^2.4
    float d50_p12 = 0.0f;    // d50^1.2, of the bed load's depth factor
    float ks_p02 = 0.0f;     // ks^0.2, ks = 2.5 d50 the grain roughness of the wave friction
};
sed_grain sed_grain_of(const sed_consts& c, float d50, float d90, float dstar);

// Depth and current of one cell.
struct sed_flow {
    float h = 0.0f;      // depth (m)
    float u = 0.0f;      // current speed U (m/s)
    float h_m02 = 0.0f;  // h^-0.2: h (d50/h)^1.2 = d50^1.2 h^-0.2
};
sed_flow sed_flow_of(float h, float u);

// Waves of one cell.
struct sed_wave {
    float uw = 0.0f;      // near-bed orbital velocity Uw (m/s)
    float t_p033 = 0.0f;  // T^0.33 and T^0.14, T the period (s)
    float t_p014 = 0.0f;
    float cos_phi = 1.0f;  // angle phi between waves and current
    float sin_phi = 0.0f;
    float a_m02 = 0.0f;  // A^-0.2, A = Uw T/2pi the orbital excursion
};
sed_wave sed_wave_of(float uw, float t, float phi);

// Critical current velocity and depth factor of one cell and class.
struct sed_current {
    float u = 0.0f;        // current speed U (m/s)
    float sqrt_xi = 1.0f;  // sqrt(xi): hiding raises the critical velocities
    float ucr_c = 0.0f;    // Ucr,c = fac log10(4h/d90), without hiding
    float hfac = 0.0f;     // h (d50/h)^1.2, the depth factor of the bed load
    // M^2.4 of the current alone, which both current-only rates take: worked
    // out by the first of them that needs it (negative until then).
    mutable float m24_c = -1.0f;
};
sed_current sed_current_of(const sed_grain& g, const sed_flow& f, float xi);

sed_rates sedtran_soulsby_c(const sed_grain& g, const sed_current& s);
sed_rates sedtran_soulsby_wc(const sed_grain& g, const sed_current& s, float cd, float urms);
sed_rates sedtran_vanrijn_c(const sed_grain& g, const sed_current& s);
sed_rates sedtran_vanrijn_wc(const sed_grain& g, const sed_current& s, const sed_wave& w);
// fw = exp(5.5 min(A^-0.2 ks^0.2, 1) - 6.3), the form above.
float taumax_wave_current(const sed_consts& c, const sed_grain& g, const sed_wave& w, float tauc);

// ---- Hiding and exposure factors ----

// Egiazaroff: (log10 19 / log10(19 dk/dm))^2.
float hidexp_egiazaroff_f(float dk, float dm);
// Ashida and Michiue: Egiazaroff's factor from r = dk/dm = 0.4 up, r below it.
float hidexp_ashida_f(float dk, float dm);
// Hayashi: (log10 8 / log10(8 r))^2 from r = 1 up, r below it.
float hidexp_hayashi_f(float dk, float dm);
// Parker: (dref/dk)^m.
float hidexp_parker_f(float dk, float dref, float m);

// Wu: (S_h / (dk S_e))^m, S_e = sum_j p(j)/(dk + d(j)),
// S_h = sum_j p(j) d(j)/(dk + d(j)); d and p are 1-based (d(j), p(j)).
template <class D, class P>
float hidexp_wu_f(int n, const D& d, int k, const P& p, float m);

// ---- Adaptation ----

// Armanini and Di Silvio: alpha in [0.1, 30] (a NaN becomes 30).
float adapt_armanini(float h, float d90, float ws, float ustar);
// Lin: alpha = 3.25 + 0.55 ln(ws/(0.4 u*)) in [0.1, 30] (a NaN becomes 30).
float adapt_lin(float ws, float ustar);
// Gallappatti: adaptation time (s), at least 0.2 (a NaN becomes 0.2).
float adapt_gallappatti(float h, float u, float ws, float ustar);

// ---- Definitions of the per-class forms ----
// Inline: the capacity loops call them for every cell and class.

namespace detail_sed {

// Mobility M = (Ueff - Ucr)/sqrt((s-1) g d50).
inline float mobility(const sed_grain& g, float ueff, float ucr) {
    return (ueff - ucr) / g.mob_scale;
}

// M^2.4 of the current alone, shared by both current-only rates.
inline float m24_current(const sed_grain& g, const sed_current& s, float ucr) {
    if (s.m24_c < 0.0f) s.m24_c = std::pow(mobility(g, s.u, ucr), 2.4f);
    return s.m24_c;
}

// Soulsby-van Rijn: qb = 0.005 U M^2.4 h (d50/h)^1.2, qs = 0.012 U M^2.4 d50 D*^-0.6.
inline sed_rates soulsby_rates(const sed_current& s, const sed_grain& g, float m24) {
    const float um24 = s.u * m24;
    return {0.005f * um24 * s.hfac, g.qs_fac * um24};
}

// van Rijn: qb = 0.015 U M^1.5 h (d50/h)^1.2 and the suspended load as above.
inline sed_rates vanrijn_rates(const sed_current& s, const sed_grain& g, float m, float m24) {
    return {0.015f * s.u * (m * std::sqrt(m)) * s.hfac, g.qs_fac * (s.u * m24)};
}

}  // namespace detail_sed

inline sed_current sed_current_of(const sed_grain& g, const sed_flow& f, float xi) {
    sed_current s;
    s.u = f.u;
    s.sqrt_xi = std::sqrt(xi);
    s.ucr_c = g.ucr_c_fac * std::log10(4.0f * f.h / g.d90);
    s.hfac = g.d50_p12 * f.h_m02;
    return s;
}

inline sed_rates sedtran_soulsby_c(const sed_grain& g, const sed_current& s) {
    const float ucr = s.sqrt_xi * s.ucr_c;
    if (ucr >= s.u) return {};
    return detail_sed::soulsby_rates(s, g, detail_sed::m24_current(g, s, ucr));
}

inline sed_rates sedtran_soulsby_wc(const sed_grain& g, const sed_current& s, float cd, float urms) {
    // Ueff = sqrt(U^2 + (0.018/Cd) Urms^2)
    const float ueff = std::sqrt(s.u * s.u + (0.018f / cd) * urms * urms);
    const float ucr = s.sqrt_xi * s.ucr_c;
    if (ucr >= ueff) return {};
    return detail_sed::soulsby_rates(s, g, std::pow(detail_sed::mobility(g, ueff, ucr), 2.4f));
}

inline sed_rates sedtran_vanrijn_c(const sed_grain& g, const sed_current& s) {
    const float ucr = s.sqrt_xi * s.ucr_c;
    if (ucr >= s.u) return {};
    return detail_sed::vanrijn_rates(s, g, detail_sed::mobility(g, s.u, ucr),
                                     detail_sed::m24_current(g, s, ucr));
}

inline sed_rates sedtran_vanrijn_wc(const sed_grain& g, const sed_current& s, const sed_wave& w) {
    // Ucr = sqrt(xi) (beta Ucr,c + (1 - beta) Ucr,w), beta = U/(U + Uw), Ueff = U + 0.4 Uw
    const float u = s.u;
    const float beta = u / max_bound(u + w.uw, 1.0e-6f);
    const float ucr_w = g.ucr_w_fac * (g.coarse ? w.t_p014 : w.t_p033);
    const float ucr = s.sqrt_xi * (beta * s.ucr_c + (1.0f - beta) * ucr_w);
    const float ueff = u + 0.4f * w.uw;
    if (ucr + 1.0e-6f >= ueff) return {};
    const float m = detail_sed::mobility(g, ueff, ucr);
    return detail_sed::vanrijn_rates(s, g, m, std::pow(m, 2.4f));
}

inline float taumax_wave_current(const sed_consts& c, const sed_grain& g, const sed_wave& w, float tauc) {
    // fw = exp(5.5 max(A/ks, 1)^-0.2 - 6.3) = exp(5.5 min(A^-0.2 ks^0.2, 1) - 6.3)
    const float fw = std::exp(5.5f * min_bound(w.a_m02 * g.ks_p02, 1.0f) - 6.3f);
    const float tauw = 0.5f * c.rhow * fw * w.uw * w.uw;
    // tau_max = sqrt((tauc + tauw cos phi)^2 + (tauw sin phi)^2)
    const float x = tauc + tauw * w.cos_phi;
    const float y = tauw * w.sin_phi;
    return std::sqrt(x * x + y * y);
}

inline float sedtran_watanabe(const sed_consts& c, float u, float tau, float taucr, float xi) {
    return max_bound(tau - xi * taucr, 0.0f) * c.watanabe_a_eff * u;
}

template <class D, class P>
float hidexp_wu_f(int n, const D& d, int k, const P& p, float m) {
    const float dk = d(k);
    float se = 0.0f;
    float sh = 0.0f;
    for (int j = 1; j <= n; ++j) {
        se += p(j) / (dk + d(j));
        sh += p(j) * d(j) / (dk + d(j));
    }
    return std::pow(sh / (dk * se), m);
}

}  // namespace qel
