#pragma once
// Transport formulas of a current, evaluated independently in double
// precision from the papers' own forms, for the tests that check the
// model's capacities: van Rijn (2007) and the Camenen-Larson (LUND-VARL)
// current-only forms with Soulsby's fall velocity and critical Shields
// number. Volumetric rates per unit width (m^2/s).
#include <algorithm>
#include <cmath>

#include "sed_kernel_fixture.hpp"

namespace qel::sedtest {

struct ref_rates {
    double qb = 0.0, qs = 0.0;
};

// Density and kinematic viscosity of the water, the model defaults unless
// a run's are given.
struct water_ref {
    double rhow = rhow_ref, nu = nu_ref;
    double sm1() const { return rhos_ref / rhow - 1.0; }
    double dstar(double d) const { return d * std::cbrt(sm1() * g_ref / (nu * nu)); }
};

// Critical depth-averaged velocity of a current (van Rijn 1984, in Soulsby 1997).
inline double ucr_current(double h, double d50, double d90) {
    return (d50 < 0.0005 ? 0.19 * std::pow(d50, 0.1) : 8.5 * std::pow(d50, 0.6)) * std::log10(4.0 * h / d90);
}

// van Rijn (2007): qb = 0.015 U h (d50/h)^1.2 Me^1.5, qs = 0.012 U d50 Me^2.4 D*^-0.6,
// Me = (Ue - Ucr)/sqrt((s-1) g d50), Ue = U + 0.4 Uw, hiding factor xi.
inline ref_rates vr07(double h, double u, double uw, double t, double d50, double d90, double xi,
                      water_ref w = {}) {
    const double sg = w.sm1() * g_ref;
    const double ucrw = d50 < 0.0005 ? 0.24 * std::pow(sg, 0.66) * std::pow(d50, 0.33) * std::pow(t, 0.33)
                                     : 0.95 * std::pow(sg, 0.57) * std::pow(d50, 0.43) * std::pow(t, 0.14);
    const double b = u / (u + uw);
    const double ucr = std::sqrt(xi) * (b * ucr_current(h, d50, d90) + (1.0 - b) * ucrw);
    const double ue = u + 0.4 * uw;
    if (ue <= ucr) return {};
    const double me = (ue - ucr) / std::sqrt(sg * d50);
    return {0.015 * u * h * std::pow(d50 / h, 1.2) * std::pow(me, 1.5),
            0.012 * u * d50 * std::pow(me, 2.4) * std::pow(w.dstar(d50), -0.6)};
}

// Soulsby (1997): ws = (nu/d)(sqrt(10.36^2 + 1.049 D*^3) - 10.36) and
// theta_cr = 0.30/(1 + 1.2 D*) + 0.055 (1 - exp(-0.020 D*)).
inline double ws_soulsby(double d, water_ref w = {}) {
    const double ds = w.dstar(d);
    return w.nu / d * (std::sqrt(10.36 * 10.36 + 1.049 * ds * ds * ds) - 10.36);
}
inline double theta_cr_soulsby(double d, water_ref w = {}) {
    const double ds = w.dstar(d);
    return 0.30 / (1.0 + 1.2 * ds) + 0.055 * (1.0 - std::exp(-0.020 * ds));
}

// Camenen and Larson, current only, on a bed of one grain size d:
//   roughness: current ripples kr = 7.5 eta^2/lambda (lambda = 1000 d,
//   eta = lambda/7), grain 2 d, transport h exp(p(ln(U^2/((s-1) g h)))),
//   fc = 2 (kappa/(ln(30 h/ks) - 1))^2 (at most 0.3), tau = rhow fc U^2/2,
//   the primed stress without the ripples;
//   bed load qb = 12 theta'^1.5 exp(-4.5 theta_cr/theta') sqrt((s-1) g d^3);
//   suspended load qs = U cR (eps/ws)(1 - exp(-ws h/eps)),
//   cR = 0.0035 exp(-0.3 D*) theta exp(-4.5 theta_cr/theta),
//   eps = h (kappa sigma/6) (tau u*/rhow)^(1/3), u* = sqrt(fc/2) U,
//   sigma = 0.4 + 3.5 sin^2(pi/2 ws/u*) for ws <= u*, else
//   1 + 2.9 sin^2(pi/2 u*/ws).
inline ref_rates lundvarl_current(double h, double u, double d, water_ref w = {}) {
    constexpr double kappa = 0.4, pi = 3.14159265358979323846;
    const double sg = w.sm1() * g_ref;
    const double lam = 1000.0 * d, eta = lam / 7.0;
    const double kr = 7.5 * eta * eta / lam, kg = 2.0 * d;
    const double x = std::log(u * u / (sg * h));
    const double p = x < -4.0   ? (0.0083 * x + 1.269405) * x - 4.167248
                     : x < -1.0 ? (0.022333 * x + 1.376399) * x - 3.95803
                                : ((0.028461 * x + 0.086438) * x + 1.461098) * x - 3.907731;
    const double kt = h * std::exp(p);
    const auto fric = [&](double ks) {
        const double r = kappa / (std::log(30.0 * h / ks) - 1.0);
        return std::min(2.0 * r * r, 0.3);
    };
    const double fc = fric(kr + kg + kt), fcp = fric(kg + kt);
    const double tau = 0.5 * w.rhow * fc * u * u, taup = 0.5 * w.rhow * fcp * u * u;
    const double shields = (rhos_ref - w.rhow) * g_ref * d;
    const double th = tau / shields, thp = taup / shields, thcr = theta_cr_soulsby(d, w);
    ref_rates r;
    r.qb = 12.0 * std::pow(thp, 1.5) * std::exp(-4.5 * thcr / thp) * std::sqrt(sg * d * d * d);
    const double ws = ws_soulsby(d, w), ust = std::sqrt(0.5 * fc) * u;
    const double sn = ws <= ust ? std::sin(pi / 2 * ws / ust) : std::sin(pi / 2 * ust / ws);
    const double sigma = ws <= ust ? 0.4 + 3.5 * sn * sn : 1.0 + 2.9 * sn * sn;
    const double eps = h * (kappa * sigma / 6.0) * std::cbrt(tau * ust / w.rhow);
    const double cref = 0.0035 * std::exp(-0.3 * w.dstar(d)) * th * std::exp(-4.5 * thcr / th);
    r.qs = u * cref * (eps / ws) * (1.0 - std::exp(-ws * h / eps));
    return r;
}

// Capacity (kg/m^3) of the rates at speed U and depth h: rhos (qb + qs)/(U h).
inline double capacity_ref(ref_rates q, double u, double h) {
    return rhos_ref * (q.qb + q.qs) / (u * h);
}

}  // namespace qel::sedtest
