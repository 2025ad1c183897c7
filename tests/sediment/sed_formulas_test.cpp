// The sediment formula library against the published formulas, evaluated
// here independently in double precision from the papers' own forms, and
// against their physical limits.
#include "sediment/sed_formulas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qel {
namespace {

// These values set the whole scale of the tests: s = 2650/1025 = 2.585, so (s-1) g = 15.55 m/s2,
// and the factor from grain diameter to D* is cbrt(15.55/nu^2), about 22338 per metre. A 0.2 mm
// grain therefore has D* = 4.47. Changing one of them invalidates the literal numbers expected
// further down.
constexpr double g = 9.81;
constexpr double rhos = 2650.0;
constexpr double rhow = 1025.0;
constexpr double nu = 1.1812e-6;
constexpr double s = rhos / rhow;

// D* is dimensionless, so d has to be in metres. The density ratio and viscosity are parameters
// because one test repeats the calculation for fresh water with 2.65 and 1.0e-6.
double dstar_of(double d, double s_rel = s, double visc = nu) {
    return d * std::cbrt((s_rel - 1.0) * g / (visc * visc));
}

// Builds the constants the library functions take, computed in double and narrowed to float at the
// end. The Watanabe coefficient is stored already divided by rhow g, so a test that expects a
// Watanabe rate has to divide by rhow g itself.
sed_consts consts(double watanabe_a = 0.5) {
    sed_consts c;
    c.rel_dens_g = static_cast<float>((s - 1.0) * g);
    c.watanabe_a_eff = static_cast<float>(watanabe_a / (rhow * g));
    c.rhow = static_cast<float>(rhow);
    c.viscos = static_cast<float>(nu);
    return c;
}

// Relative error with the reference as the second argument. The reference must not be 0: 0 against
// 0 gives NaN, which fails EXPECT_LT, so expected zeros are compared with EXPECT_EQ instead.
double rel(double a, double b) {
    return std::fabs(a - b) / std::fabs(b);
}

// ---- Reference forms, double precision ----

// Soulsby (1997) settling velocity, eq. 102.
double ws_soulsby_ref(double d, double s_rel = s, double visc = nu) {
    const double ds = dstar_of(d, s_rel, visc);
    return visc / d * (std::sqrt(10.36 * 10.36 + 1.049 * ds * ds * ds) - 10.36);
}

// Wu and Wang (2006) settling velocity with Corey shape factor sf.
double ws_wuwang_ref(double d, double sf, double s_rel = s, double visc = nu) {
    // The shape factor enters only through m, n and k. For sf = 0.7 they are about 33.9, 0.98 and
    // 1.33; k serves both as the inverse exponent inside the root and as the outer exponent, which
    // is what makes the fine-grain limit independent of n.
    const double m = 53.5 * std::exp(-0.65 * sf), n = 5.65 * std::exp(-2.5 * sf), k = 0.7 + 0.9 * sf;
    const double ds = dstar_of(d, s_rel, visc);
    return m * visc / (n * d) *
           std::pow(std::sqrt(0.25 + std::pow(4.0 * n / (3.0 * m * m) * ds * ds * ds, 1.0 / k)) - 0.5, k);
}

// Critical depth-averaged velocity (van Rijn, in Soulsby 1997 eq. 133).
double ucr_ref(double h, double d50, double d90) {
    // The comparison is strict, so 0.5 mm itself belongs to the coarse branch. Example for h = 5,
    // d50 = 0.00025, d90 = 0.0005: 0.19 * 0.4363 * log10(40000) = 0.19 * 0.4363 * 4.602 = 0.3815
    // m/s.
    return d50 < 0.0005 ? 0.19 * std::pow(d50, 0.1) * std::log10(4.0 * h / d90)
                        : 8.5 * std::pow(d50, 0.6) * std::log10(4.0 * h / d90);
}

// Soulsby-van Rijn (Soulsby 1997, eq. 136): q = A U (Ueff - Ucr)^2.4 with
// Asb = 0.005 h (d50/h)^1.2 / ((s-1) g d50)^1.2, Ass = 0.012 d50 D*^-0.6 / ((s-1) g d50)^1.2.
void svr_ref(double h, double u, double ueff, double d50, double d90, double& qb, double& qs) {
    const double ucr = ucr_ref(h, d50, d90);
    qb = qs = 0.0;
    // Returning here also protects the power below: a negative excess velocity raised to 2.4 would
    // be NaN. The outputs are already 0 at this point, so the threshold itself gives no transport.
    if (ueff <= ucr) return;
    const double scale = std::pow((s - 1.0) * g * d50, 1.2);
    const double asb = 0.005 * h * std::pow(d50 / h, 1.2) / scale;
    const double ass = 0.012 * d50 * std::pow(dstar_of(d50), -0.6) / scale;
    qb = asb * u * std::pow(ueff - ucr, 2.4);
    qs = ass * u * std::pow(ueff - ucr, 2.4);
}

// van Rijn (2007): qb = 0.015 U h (d50/h)^1.2 Me^1.5, qs = 0.012 U d50 Me^2.4 D*^-0.6,
// Me = (Ue - Ucr)/sqrt((s-1) g d50), Ue = U + 0.4 Uw, Ucr = b Ucr,c + (1-b) Ucr,w, b = U/(U+Uw).
void vanrijn_ref(double h, double u, double uw, double t, double d50, double d90, double& qb, double& qs,
                 double* ucr_out = nullptr) {
    const double sg = (s - 1.0) * g;
    const double ucrw = d50 < 0.0005 ? 0.24 * std::pow(sg, 0.66) * std::pow(d50, 0.33) * std::pow(t, 0.33)
                                     : 0.95 * std::pow(sg, 0.57) * std::pow(d50, 0.43) * std::pow(t, 0.14);
    // The weight moves the threshold between the current value and the wave value. With u = 1.4
    // and uw = 0.5 it is 0.737, so about 74 % of the threshold comes from the current part.
    const double b = u / (u + uw);
    const double ucr = b * ucr_ref(h, d50, d90) + (1.0 - b) * ucrw;
    const double ue = u + 0.4 * uw;
    if (ucr_out != nullptr) *ucr_out = ucr;
    qb = qs = 0.0;
    if (ue <= ucr) return;
    const double me = (ue - ucr) / std::sqrt(sg * d50);
    qb = 0.015 * u * h * std::pow(d50 / h, 1.2) * std::pow(me, 1.5);
    qs = 0.012 * u * d50 * std::pow(me, 2.4) * std::pow(dstar_of(d50), -0.6);
}

// Hand-computed numbers (D* 4.47, 2.25 cm/s) are checked beside the reference function, so a
// mistake shared by the library and the reference would still show. The last argument of the
// library function is the concentration, 0 for a single grain in still water.
TEST(SedFormulas, SoulsbyFallVelocityOfFineSand) {
    const sed_consts c = consts();
    const double d = 0.0002;
    EXPECT_LT(rel(dstar_of(d), 4.47), 0.005);
    const float ws = fallvel_soulsby(c.viscos, 0.0002f, static_cast<float>(dstar_of(d)), 0.0f);
    EXPECT_LT(rel(ws, 0.0225), 0.005);
    EXPECT_LT(rel(ws, ws_soulsby_ref(d)), 1e-5);
    // Fresh water at 20 C: about 2.6 cm/s, within 10 % of the 2.5 cm/s of
    // the settling tables for 0.2 mm sand.
    const float ws20 = fallvel_soulsby(1.0e-6f, 0.0002f, static_cast<float>(dstar_of(d, 2.65, 1.0e-6)), 0.0f);
    EXPECT_LT(rel(ws20, 0.0262), 0.01);
    EXPECT_LT(rel(ws20, 0.025), 0.10);
    // Concentration slows settling (hindered settling).
    EXPECT_LT(fallvel_soulsby(c.viscos, 0.0002f, static_cast<float>(dstar_of(d)), 0.1f), ws);
}

TEST(SedFormulas, FallVelocitiesReachStokesLawForFineGrainsAndGrowWithSize) {
    const sed_consts c = consts();
    const double d = 5.0e-6;
    const double ds = dstar_of(d);
    ASSERT_LT(ds, 0.2);
    // For small D* the root expands to 10.36 + 1.049 D*^3 / 20.72, and the two 10.36 cancel. With
    // D*^3 = (s-1) g d^3 / nu^2 this leaves a velocity growing with d squared, as in Stokes' law.
    const double stokes_soulsby = (s - 1.0) * g * d * d * 1.049 / (20.72 * nu);
    EXPECT_LT(
        rel(fallvel_soulsby(c.viscos, static_cast<float>(d), static_cast<float>(ds), 0.0f), stokes_soulsby),
        0.01);
    for (double sf : {0.5, 0.7, 1.0}) {
        const double m = 53.5 * std::exp(-0.65 * sf);
        // For small D* the bracket in Wu and Wang's form shrinks to its power term, and the outer
        // exponent k undoes the inner 1/k. The factor n then cancels, so the limit depends on the
        // shape factor through m alone.
        const double stokes_wu = 4.0 * (s - 1.0) * g * d * d / (3.0 * m * nu);
        EXPECT_LT(
            rel(fallvel_wuwang(c, static_cast<float>(sf), static_cast<float>(d), static_cast<float>(ds)),
                stokes_wu),
            0.01)
            << sf;
    }
    float prev_s = 0.0f, prev_w = 0.0f;
    // The ratio 1.25 gives 27 sizes from 0.01 mm to about 3.3 mm. Each velocity must exceed that
    // of the size before, which would expose a dip anywhere between the silt and the coarse range.
    for (double dmm = 0.01; dmm <= 4.0001; dmm *= 1.25) {
        const double dm = dmm * 1e-3;
        const float ws =
            fallvel_soulsby(c.viscos, static_cast<float>(dm), static_cast<float>(dstar_of(dm)), 0.0f);
        const float ww = fallvel_wuwang(c, 0.7f, static_cast<float>(dm), static_cast<float>(dstar_of(dm)));
        EXPECT_GT(ws, prev_s) << dmm;
        EXPECT_GT(ww, prev_w) << dmm;
        // For silt both forms subtract nearly equal numbers, which costs
        // single precision its last digits.
        const double tol = dmm >= 0.1 ? 1e-4 : 2e-2;
        EXPECT_LT(rel(ws, ws_soulsby_ref(dm)), tol) << dmm;
        EXPECT_LT(rel(ww, ws_wuwang_ref(dm, 0.7)), tol) << dmm;
        prev_s = ws;
        prev_w = ww;
    }
    // D* = 1 with c = 0: (nu/d)(sqrt(108.3786) - 10.36)
    EXPECT_FLOAT_EQ(fallvel_soulsby(1.0e-6f, 1.0e-4f, 1.0f, 0.0f), 1.0e-2f * (std::sqrt(108.3786f) - 10.36f));
}

// At D* = 1000 the first term of Soulsby's curve still adds 0.3/1201 = 0.00025 to 0.055. That is
// 0.45 % above the limit, which is why the tolerance there is 0.005 and cannot be tightened much.
TEST(SedFormulas, CriticalShieldsParameter) {
    EXPECT_LT(rel(shields_crit_soulsby(4.47f), 0.0519), 0.01);
    // 0.3/27.4 + 0.055 (1 - e^-0.44) = 0.03053
    EXPECT_LT(rel(shields_crit_soulsby(22.0f), 0.3 / 27.4 + 0.055 * (1.0 - std::exp(-0.44))), 1e-5);
    EXPECT_LT(rel(shields_crit_soulsby(22.0f), 0.030), 0.02);
    EXPECT_LT(rel(shields_crit_soulsby(1000.0f), 0.055), 0.005);
    struct row {
        float dstar;
        double expected;
    };
    // The rows sit on and beside the joins of the piecewise curve. At D* = 1.5 the two
    // neighbouring pieces give 0.1054 and 0.1048, a gap of about 0.6 %, so the tolerance of 1e-5
    // detects a join taken on the wrong side. The same holds at 150, where the power law would
    // give 0.0517 instead of 0.052.
    for (const row& r :
         {row{1.0f, 0.126}, row{1.4999f, 0.126 * std::pow(1.4999, -0.44)},
          row{1.5f, 0.131 * std::pow(1.5, -0.55)}, row{10.0f, 0.0685 * std::pow(10.0, -0.27)},
          row{25.0f, 0.0173 * std::pow(25.0, 0.19)}, row{100.0f, 0.0115 * std::pow(100.0, 0.3)},
          row{150.0f, 0.052}, row{1.0e6f, 0.052}}) {
        EXPECT_LT(rel(shields_crit_wu(r.dstar), r.expected), 1e-5) << r.dstar;
    }
    // A NaN compares false with every limit, so it has to end in the constant of the coarsest
    // range and not spread into the stresses.
    EXPECT_FLOAT_EQ(shields_crit_wu(std::numeric_limits<float>::quiet_NaN()), 0.052f);
}

TEST(SedFormulas, TransportRatesOfTheExample) {
    const sed_consts c = consts();
    const float ds = static_cast<float>(dstar_of(0.00025));
    EXPECT_LT(rel(ucr_ref(5.0, 0.00025, 0.0005), 0.3815), 1e-3);
    // The excess velocity is 1 - 0.3815 = 0.6185 m/s, and 0.6185^2.4 = 0.316. Multiplied by Asb =
    // 1.35e-4 and Ass = 8.34e-4 it gives the two expected rates.
    const sed_rates svr = sedtran_soulsby_c(c, 5.0f, 1.0f, 0.00025f, 0.0005f, ds, 1.0f);
    EXPECT_LT(rel(svr.qb, 4.25e-5), 0.005);
    EXPECT_LT(rel(svr.qs, 2.63e-4), 0.005);
    const sed_rates vr = sedtran_vanrijn_c(c, 5.0f, 1.0f, 0.00025f, 0.0005f, ds, 1.0f);
    EXPECT_LT(rel(vr.qb, 1.62e-5), 0.005);
    // The suspended rate equals the Soulsby-van Rijn one, 2.63e-4, because Me^2.4 already contains
    // the division by ((s-1) g d50)^1.2. The bed load differs, having the factor 0.015 and the
    // exponent 1.5 instead of 0.005 and 2.4.
    EXPECT_LT(rel(vr.qs, 2.63e-4), 0.005);
}

// Grain sizes 0.1 to 2 mm, depths 1 to 20 m, currents up to 2 m/s, with and
// without waves, against the papers' forms.
TEST(SedFormulas, TransportRatesAgreeWithThePublishedFormulas) {
    const sed_consts c = consts();
    // Counts the current-only comparisons that really took place out of the 72 combinations of
    // size, depth and current. Without the check at the end, a threshold set too high would skip
    // them silently and the test would still pass.
    int moving = 0;
    for (double d50 : {0.0001, 0.00025, 0.0004, 0.0005, 0.0008, 0.002}) {
        const double d90 = 2.0 * d50;
        const float ds = static_cast<float>(dstar_of(d50));
        for (double h : {1.0, 5.0, 20.0}) {
            for (double u : {0.3, 0.8, 1.4, 2.0}) {
                double qb = 0.0, qs = 0.0;
                svr_ref(h, u, u, d50, d90, qb, qs);
                const sed_rates a =
                    sedtran_soulsby_c(c, static_cast<float>(h), static_cast<float>(u),
                                      static_cast<float>(d50), static_cast<float>(d90), ds, 1.0f);
                // Close to the threshold the excess velocity loses digits in single precision.
                const double ucr = ucr_ref(h, d50, d90);
                // At 1.05 times the threshold the excess is 1/21 of u, so a rounding error in u
                // weighs about 21 times as much, and the power 2.4 enlarges it again. Between 1.00
                // and 1.05 times the threshold no Soulsby rate is compared; below it, exact zeros
                // are required.
                if (u > 1.05 * ucr) {
                    ++moving;
                    EXPECT_LT(rel(a.qb, qb), 1e-4) << d50 << " " << h << " " << u;
                    EXPECT_LT(rel(a.qs, qs), 1e-4) << d50 << " " << h << " " << u;
                } else if (u < ucr) {
                    EXPECT_EQ(a.qb, 0.0f);
                    EXPECT_EQ(a.qs, 0.0f);
                }
                // A wave velocity of 1e-30 is lost when added to u in double precision, so the
                // weight b is exactly 1 and the wave reference turns into the current-only
                // formula. The period of 8 s then has no influence.
                vanrijn_ref(h, u, 1e-30, 8.0, d50, d90, qb, qs);
                const sed_rates b =
                    sedtran_vanrijn_c(c, static_cast<float>(h), static_cast<float>(u),
                                      static_cast<float>(d50), static_cast<float>(d90), ds, 1.0f);
                if (u > 1.05 * ucr) {
                    EXPECT_LT(rel(b.qb, qb), 1e-4) << d50 << " " << h << " " << u;
                    EXPECT_LT(rel(b.qs, qs), 1e-4) << d50 << " " << h << " " << u;
                }
                for (double uw : {0.5, 1.2}) {
                    const double t = 8.0;
                    double ucr_w = 0.0;
                    vanrijn_ref(h, u, uw, t, d50, d90, qb, qs, &ucr_w);
                    const sed_rates w = sedtran_vanrijn_wc(
                        c, static_cast<float>(h), static_cast<float>(u), static_cast<float>(uw),
                        static_cast<float>(t), static_cast<float>(d50), static_cast<float>(d90), ds, 1.0f);
                    // The blended threshold returned by the reference decides here, not the
                    // current-only ucr, because waves change the critical velocity as well as the
                    // effective one.
                    if (u + 0.4 * uw > 1.05 * ucr_w) {
                        EXPECT_LT(rel(w.qb, qb), 1e-4) << d50 << " " << h << " " << u << " " << uw;
                        EXPECT_LT(rel(w.qs, qs), 1e-4) << d50 << " " << h << " " << u << " " << uw;
                    }
                    // Soulsby-van Rijn with waves: Ueff = sqrt(U^2 + (0.018/Cd) Urms^2), Urms = Uw/sqrt(2).
                    const double cd = 0.0025, urms = uw / std::sqrt(2.0);
                    // With cd = 0.0025 the wave factor is 0.018/0.0025 = 7.2. For uw = 0.5 the
                    // squared rms velocity is 0.125, so a current of 0.3 m/s gets an effective
                    // velocity of sqrt(0.09 + 0.9) = 0.995 m/s. The threshold keeps its
                    // current-only value in this formula.
                    const double ueff = std::sqrt(u * u + 0.018 / cd * urms * urms);
                    svr_ref(h, u, ueff, d50, d90, qb, qs);
                    const sed_rates sw = sedtran_soulsby_wc(
                        c, static_cast<float>(h), static_cast<float>(u), static_cast<float>(cd),
                        static_cast<float>(urms), static_cast<float>(d50), static_cast<float>(d90), ds, 1.0f);
                    if (ueff > 1.05 * ucr) {
                        EXPECT_LT(rel(sw.qb, qb), 1e-4) << d50 << " " << h << " " << u << " " << uw;
                        EXPECT_LT(rel(sw.qs, qs), 1e-4) << d50 << " " << h << " " << u << " " << uw;
                    }
                }
            }
        }
    }
    EXPECT_GT(moving, 30);
}

// The per-class form as the capacity routines use it: one grain record per
// class and one flow and wave record per cell, reused for every class and
// every rate, the current-only rates called in either order on one shared
// current record, with hiding (xi 1.7) raising the thresholds.
TEST(SedFormulas, PerClassFormReusedOverCellsAgreesWithThePublishedFormulas) {
    const sed_consts c = consts();
    const double xi = 1.7, sx = std::sqrt(xi);
    std::vector<sed_grain> grains;
    const std::vector<double> d50s{0.0001, 0.0003, 0.0005, 0.002};
    for (double d50 : d50s)
        grains.push_back(sed_grain_of(c, static_cast<float>(d50), static_cast<float>(2.0 * d50),
                                      static_cast<float>(dstar_of(d50))));
    int moving = 0;
    for (double h : {1.0, 7.0, 20.0}) {
        for (double u : {0.4, 1.1, 2.0}) {
            // The flow record depends on the cell alone and the grain records on the class alone,
            // so both are built outside the class loop. If a rate function altered what it was
            // given, later classes would disagree with the reference.
            const sed_flow fl = sed_flow_of(static_cast<float>(h), static_cast<float>(u));
            const double uw = 0.9, t = 7.0, phi = 0.6, tauc = 1.3;
            const sed_wave wv =
                sed_wave_of(static_cast<float>(uw), static_cast<float>(t), static_cast<float>(phi));
            for (std::size_t k = 0; k < grains.size(); ++k) {
                const double d50 = d50s[k], d90 = 2.0 * d50;
                const sed_grain& gr = grains[k];
                // Hiding scales the critical velocities by sqrt(xi): the reference
                // takes a threshold scaled so, through d90's logarithm for the current.
                const double ucr = sx * ucr_ref(h, d50, d90);
                // Negative below the threshold. The power 2.4 is taken after both continue
                // statements, where m is known to be positive.
                const double m = (u - ucr) / std::sqrt((s - 1.0) * g * d50);
                const double ds = dstar_of(d50);
                for (bool vanrijn_first : {false, true}) {
                    // A fresh record for each call order, shared by the two rate calls that
                    // follow. A result that depended on what the first call left in the record
                    // would fail in one of the two orders.
                    const sed_current cur = sed_current_of(gr, fl, static_cast<float>(xi));
                    sed_rates a, b;
                    if (vanrijn_first) {
                        b = sedtran_vanrijn_c(gr, cur);
                        a = sedtran_soulsby_c(gr, cur);
                    } else {
                        a = sedtran_soulsby_c(gr, cur);
                        b = sedtran_vanrijn_c(gr, cur);
                    }
                    if (u <= ucr) {
                        for (float q : {a.qb, a.qs, b.qb, b.qs})
                            EXPECT_EQ(q, 0.0f) << d50 << " " << h << " " << u;
                        // Leaves the loop over the call order, not the loop over the classes, so
                        // the wave and stress checks further down still run for a class that does
                        // not move.
                        continue;
                    }
                    if (u < 1.05 * ucr) continue;
                    // Both call orders count, so a moving combination adds 2. The final check for
                    // more than 20 therefore asks for at least 11 of the 36 combinations of class,
                    // depth and current.
                    ++moving;
                    const double m24 = std::pow(m, 2.4);
                    const double qs = 0.012 * u * d50 * m24 * std::pow(ds, -0.6);
                    EXPECT_LT(rel(a.qb, 0.005 * u * m24 * h * std::pow(d50 / h, 1.2)), 1e-4)
                        << d50 << " " << h;
                    EXPECT_LT(rel(a.qs, qs), 1e-4) << d50 << " " << h << " " << u;
                    EXPECT_LT(rel(b.qb, 0.015 * u * std::pow(m, 1.5) * h * std::pow(d50 / h, 1.2)), 1e-4);
                    EXPECT_LT(rel(b.qs, qs), 1e-4) << d50 << " " << h << " " << u;
                }
                // Waves: van Rijn against its reference at xi = 1, and the stress.
                const sed_current one = sed_current_of(gr, fl, 1.0f);
                double qb = 0.0, qs = 0.0, ucr_w = 0.0;
                vanrijn_ref(h, u, uw, t, d50, d90, qb, qs, &ucr_w);
                const sed_rates w = sedtran_vanrijn_wc(gr, one, wv);
                if (u + 0.4 * uw > 1.05 * ucr_w) {
                    EXPECT_LT(rel(w.qb, qb), 1e-4) << d50 << " " << h << " " << u;
                    EXPECT_LT(rel(w.qs, qs), 1e-4) << d50 << " " << h << " " << u;
                }
                const double a_exc = uw * t / (2.0 * M_PI);
                // The excursion is 0.9 * 7 / 6.283 = 1.003 m. For 2 mm grains it is 200 times the
                // roughness 2.5 d50, which gives fw = 0.0123 and a wave stress of about 5.1 Pa.
                // The lower bound of 1 on the ratio caps fw at e^-0.8.
                const double fw = std::exp(5.5 * std::pow(std::max(a_exc / (2.5 * d50), 1.0), -0.2) - 6.3);
                const double tw = 0.5 * rhow * fw * uw * uw;
                // The current and wave stresses are added as vectors, with phi the angle between
                // them; the library takes that angle from the wave record.
                const double tmax = std::hypot(tauc + tw * std::cos(phi), tw * std::sin(phi));
                EXPECT_LT(rel(taumax_wave_current(c, gr, wv, static_cast<float>(tauc)), tmax), 1e-5) << d50;
            }
        }
    }
    EXPECT_GT(moving, 20);
}

TEST(SedFormulas, RatesVanishAtTheCriticalVelocityAndHidingRaisesIt) {
    const sed_consts c = consts();
    const float h = 5.0f, d50 = 0.0003f, d90 = 0.0006f;
    const float ds = static_cast<float>(dstar_of(d50));
    // Computed in single precision, because the loop below demands exact zeros at u = ucr. A
    // threshold worked out in double and rounded afterwards could land on the other side of the
    // library's value.
    const float ucr = 0.19f * std::pow(d50, 0.1f) * std::log10(4.0f * h / d90);
    for (float u : {0.0f, 0.5f * ucr, ucr}) {
        const sed_rates a = sedtran_soulsby_c(c, h, u, d50, d90, ds, 1.0f);
        const sed_rates b = sedtran_vanrijn_c(c, h, u, d50, d90, ds, 1.0f);
        // With u = 0 and no waves the weight u/(u + uw) is 0/0. The zero expected below also
        // proves that no NaN comes out, since NaN does not compare equal to 0.
        const sed_rates w = sedtran_vanrijn_wc(c, h, u, 0.0f, 8.0f, d50, d90, ds, 1.0f);
        const sed_rates sw = sedtran_soulsby_wc(c, h, u, 0.003f, 0.0f, d50, d90, ds, 1.0f);
        for (float q : {a.qb, a.qs, b.qb, b.qs, w.qb, w.qs, sw.qb, sw.qs}) EXPECT_EQ(q, 0.0f) << u;
    }
    // The wave formula keeps a margin of 1e-6 m/s.
    EXPECT_EQ(sedtran_vanrijn_wc(c, h, ucr + 5e-7f, 0.0f, 8.0f, d50, d90, ds, 1.0f).qb, 0.0f);
    // Hiding (xi > 1) raises the threshold: a sheltered fine class moves less.
    EXPECT_LT(sedtran_soulsby_c(c, h, 0.8f, d50, d90, ds, 2.0f).qs,
              sedtran_soulsby_c(c, h, 0.8f, d50, d90, ds, 1.0f).qs);
}

TEST(SedFormulas, HalfAMillimetreTakesTheCoarseBranches) {
    const sed_consts c = consts();
    const float h = 5.0f, u = 1.5f, d50 = 0.0005f, d90 = 0.001f;
    const float ds = static_cast<float>(dstar_of(d50));
    double qb = 0.0, qs = 0.0;
    // The float 0.0005f lies slightly above 0.0005 once widened to double, so the reference takes
    // its coarse branch too. The branches differ by 0.035 % in threshold at this size, which
    // shifts the rate by about 2.8e-4 and so is visible at a tolerance of 1e-4.
    svr_ref(h, u, u, d50, d90, qb, qs);  // 8.5 d50^0.6 branch
    EXPECT_LT(rel(sedtran_soulsby_c(c, h, u, d50, d90, ds, 1.0f).qb, qb), 1e-4);
    vanrijn_ref(h, u, 0.6, 6.0, d50, d90, qb, qs);  // 0.95 ((s-1)g)^0.57 d50^0.43 T^0.14 branch
    EXPECT_LT(rel(sedtran_vanrijn_wc(c, h, u, 0.6f, 6.0f, d50, d90, ds, 1.0f).qb, qb), 1e-4);
}

TEST(SedFormulas, WatanabeRate) {
    const sed_consts c = consts(0.5);
    // q = A (tau - xi taucr) U / (rhow g)
    EXPECT_LT(rel(sedtran_watanabe(c, 0.8f, 2.0f, 0.3f, 1.5f), 0.5 * (2.0 - 0.45) * 0.8 / (rhow * g)), 1e-5);
    // 0.45 is the hidden threshold 1.5 * 0.3. A stress at or below it must give 0, not a negative
    // rate directed against the current.
    EXPECT_EQ(sedtran_watanabe(c, 0.8f, 0.45f, 0.3f, 1.5f), 0.0f);
    EXPECT_EQ(sedtran_watanabe(c, 0.8f, 0.1f, 0.3f, 1.0f), 0.0f);
}

TEST(SedFormulas, WaveCurrentStress) {
    const sed_consts c = consts();
    const float d50 = 0.0002f, tauc = 0.7f;
    // Zero wave velocity means zero excursion. Without the lower bound on excursion over
    // roughness, the friction factor would become infinite, and infinity times 0 would make the
    // stress NaN.
    EXPECT_FLOAT_EQ(taumax_wave_current(c, d50, tauc, 0.3f, 0.0f, 8.0f), tauc);
    // A negative current stress enters by its magnitude, so the maximum stress comes out positive.
    EXPECT_FLOAT_EQ(taumax_wave_current(c, d50, -tauc, 0.0f, 0.0f, 8.0f), tauc);
    // Excursion below the roughness: fw = e^-0.8.
    const float uw_small = 1.0e-4f, t = 1.0f;
    ASSERT_LT(uw_small * t / 6.2831855f, 2.5f * d50);
    const double tw_small = 0.5 * rhow * std::exp(-0.8) * uw_small * uw_small;
    EXPECT_LT(rel(taumax_wave_current(c, d50, 0.0f, 0.0f, uw_small, t), tw_small), 1e-5);
    // Aligned and crossing waves.
    const double uw = 1.0, tp = 8.0;
    const double a = uw * tp / (2.0 * M_PI);
    // The excursion of 1.27 m is 2546 times the roughness 0.0005 m, so fw = 0.00578 and the wave
    // stress is 2.96 Pa. The aligned case then gives 3.66 Pa and the crossing case 3.04 Pa.
    const double tw = 0.5 * rhow * std::exp(5.5 * std::pow(a / (2.5 * d50), -0.2) - 6.3) * uw * uw;
    EXPECT_LT(rel(taumax_wave_current(c, d50, tauc, 0.0f, 1.0f, 8.0f), tauc + tw), 1e-6 * 10);
    EXPECT_LT(
        rel(taumax_wave_current(c, d50, tauc, 1.5707964f, 1.0f, 8.0f), std::sqrt(tauc * tauc + tw * tw)),
        1e-6 * 10);
}

TEST(SedFormulas, HidingFactorsAtTheirEdges) {
    EXPECT_NEAR(hidexp_egiazaroff_f(0.3f, 0.3f), 1.0f, 1e-5);
    EXPECT_NEAR(hidexp_ashida_f(0.3f, 0.3f), 1.0f, 1e-5);
    // At a diameter ratio of 0.4 the logarithmic form gives (log 19 / log 7.6)^2 = 2.108.
    EXPECT_NEAR(hidexp_ashida_f(0.4f, 1.0f), 2.108f, 5e-4);
    EXPECT_NEAR(hidexp_ashida_f(0.39999f, 1.0f), 0.4f, 1e-4);
    EXPECT_FLOAT_EQ(hidexp_hayashi_f(1.0f, 1.0f), 1.0f);
    EXPECT_NEAR(hidexp_hayashi_f(1.0001f, 1.0f), 1.0f, 1e-3);
    EXPECT_NEAR(hidexp_hayashi_f(0.9999f, 1.0f), 1.0f, 1e-3);
    // With equal diameters the ratio is 1, and 1 raised to any exponent stays 1, including the
    // exponent 0 that switches hiding off.
    for (float m : {0.0f, 0.6f, 1.0f}) EXPECT_FLOAT_EQ(hidexp_parker_f(0.25f, 0.25f, m), 1.0f);
    // Fine grains are sheltered (factor above 1), coarse ones exposed.
    EXPECT_GT(hidexp_egiazaroff_f(0.1f, 0.3f), 1.0f);
    EXPECT_LT(hidexp_egiazaroff_f(0.9f, 0.3f), 1.0f);
    // Wu: one class alone, or equal diameters, gives 1; against the sums written out.
    vec1<float> d{0.1f, 0.3f, 0.9f}, p{0.2f, 0.5f, 0.3f};
    vec1<float> one{1.0f};
    EXPECT_FLOAT_EQ(hidexp_wu_f(1, d, 1, one, 0.6f), 1.0f);
    // For the 0.1 mm class, se = 1 + 1.25 + 0.3 = 2.55 and sh = 0.1 + 0.375 + 0.27 = 0.745. The
    // factor is (0.745 / 0.255)^0.6 = 1.90; for the 0.9 mm class the same sums give about 0.59.
    double se = 0.0, sh = 0.0;
    for (int j = 1; j <= 3; ++j) {
        se += p(j) / (0.1 + d(j));
        sh += p(j) * d(j) / (0.1 + d(j));
    }
    EXPECT_LT(rel(hidexp_wu_f(3, d, 1, p, 0.6f), std::pow(sh / (0.1 * se), 0.6)), 1e-5);
    EXPECT_GT(hidexp_wu_f(3, d, 1, p, 0.6f), 1.0f);
    EXPECT_LT(hidexp_wu_f(3, d, 3, p, 0.6f), 1.0f);
}

TEST(SedFormulas, AdaptationFormulasHoldTheirBoundsAndANaNBecomesTheFirstBound) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(adapt_lin(0.02f, 0.0f), 30.0f);
    EXPECT_FLOAT_EQ(adapt_lin(nan, 0.05f), 30.0f);
    // The logarithm drives the raw value to about -7.6, so the lower bound 0.1 takes over. The
    // checks just above reach the upper bound 30, once through a division by zero and once through
    // a NaN.
    EXPECT_FLOAT_EQ(adapt_lin(1e-9f, 1.0f), 0.1f);
    // 0.4 u* is 0.4 * 0.05 = 0.02, the same as the fall velocity, so the logarithm vanishes and
    // the constant 3.25 stands alone.
    EXPECT_LT(rel(adapt_lin(0.02f, 0.05f), 3.25 + 0.55 * std::log(0.02 / 0.02)), 1e-5);
    EXPECT_FLOAT_EQ(adapt_armanini(nan, 0.0005f, 0.02f, 0.05f), 30.0f);
    // Independent evaluation: E = 1 + kappa 18 ln(4h/d90)/sqrt(g), a = 33 e^-E,
    // alpha = 1/(a + (1 - a) exp(-1.5 a^-1/6 ws/u*)).
    const double e = 1.0 + 0.4 * 18.0 * std::log(4.0 * 5.0 / 0.0005) / std::sqrt(9.81);
    const double a = 33.0 * std::exp(-e);
    const double alpha = 1.0 / (a + (1.0 - a) * std::exp(-1.5 * std::pow(a, -0.1667) * 0.001 / 0.1));
    // The reference value, about 1.77, must lie strictly inside the bounds. Otherwise the
    // comparison would test the limiter and not the formula.
    ASSERT_GT(alpha, 0.1);
    ASSERT_LT(alpha, 30.0);
    const float arm = adapt_armanini(5.0f, 0.0005f, 0.001f, 0.1f);
    EXPECT_LT(rel(arm, alpha), 1e-4);
    // Grains settling faster against the same turbulence adapt with a larger alpha.
    EXPECT_GT(adapt_armanini(5.0f, 0.0005f, 0.002f, 0.1f), arm);
    // With ws/u* = 1 the exponential all but disappears and the raw value approaches 1/a, about
    // 3e9, so the upper bound applies.
    EXPECT_FLOAT_EQ(adapt_armanini(5.0f, 0.0005f, 0.05f, 0.05f), 30.0f);
    for (float u : {0.0f, 0.8f}) {
        for (float us : {0.0f, 0.05f}) {
            // Skips the one pair where both velocities are positive. The other three would divide
            // by zero or take the logarithm of zero, and must fall back to the lower bound 0.2.
            if (u == 0.0f || us == 0.0f) {
                EXPECT_FLOAT_EQ(adapt_gallappatti(5.0f, u, 0.02f, us), 0.2f) << u << " " << us;
            }
        }
    }
    EXPECT_FLOAT_EQ(adapt_gallappatti(nan, 0.8f, 0.02f, 0.05f), 0.2f);
    // Independent evaluation of Gallappatti's fit.
    const double cc = 0.05 / 0.8, w = 0.02 / 0.05;
    // With cc = 0.0625 and w = 0.4 the polynomial gives pp = -0.383, so the result is 100 * 0.68,
    // about 68 s, far above the bound of 0.2.
    const double pp = ((326.832 * std::pow(cc, 2.2047) - 0.2 + (1.547 - 20.12 * cc) * w) * w +
                       0.1385 * std::log(cc) - 6.4061) *
                          w +
                      0.5467 * cc + 2.1963;
    EXPECT_LT(rel(adapt_gallappatti(5.0f, 0.8f, 0.02f, 0.05f), std::max(5.0 / 0.05 * std::exp(pp), 0.2)),
              1e-4);
}

TEST(SedFormulas, SlopeFactorBedLoadVelocityAndClassDiameters) {
    const sed_consts c = consts();
    EXPECT_FLOAT_EQ(dey_slope_factor(0.0f, 0.0f, 0.6f), 1.0f);
    EXPECT_GT(dey_slope_factor(0.1f, 0.0f, 0.6f), 1.0f);  // up-slope raises the threshold
    EXPECT_LT(dey_slope_factor(0.0f, 0.2f, 0.6f), 1.0f);  // a side slope lowers it
    // The stress ratio minus one is 2.0/0.5 - 1 = 3, which gives about 0.19 m/s.
    EXPECT_LT(rel(bedload_velocity(c, 2.0f, 0.5f, 0.0003f), 1.64 * std::sqrt((s - 1.0) * g * 0.0003 * 3.0)),
              1e-5);
    // Below the critical stress the excess is held at 1e-15 instead of going negative, so the
    // square root stays real and the velocity is tiny but positive, about 3.5e-9 m/s.
    const float below = bedload_velocity(c, 0.3f, 0.5f, 0.0003f);
    EXPECT_GT(below, 0.0f);
    EXPECT_LT(rel(below, 1.64 * std::sqrt((s - 1.0) * g * 0.0003 * 1e-15)), 1e-4);
    vec1<float> lim{0.0625f, 0.125f, 0.25f, 0.5f}, d(3);
    class_diam_geomean(3, lim, d);
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(d(k), std::sqrt(lim(k) * lim(k + 1)));
    // With no classes the function must not write at all; the marker -1 has to survive.
    vec1<float> none(1, -1.0f);
    class_diam_geomean(0, lim, none);
    EXPECT_EQ(none(1), -1.0f);
}

}  // namespace
}  // namespace qel
