// The LUND-VARL capacity against the published Camenen-Larson forms,
// evaluated here in double precision from the Shields numbers of the bed
// shear stresses, and against the limits the capacity must respect.
#include "sediment/capacity_lundvarl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "capacity_case.hpp"

namespace qel {
namespace {

using sedtest::capacity_case;

constexpr double g = 9.81;
constexpr double pi = 3.14159265358979323846;

// Relative difference with the reference as b. A zero reference gives infinity or NaN, and both
// fail the EXPECT_LT checks it is used in.
double rel(double a, double b) {
    return std::fabs(a - b) / std::fabs(b);
}

// One cell of flow, and optionally waves, for the table cases.
struct flow_case {
    // Diameter in mm, depth in m, speed in m/s.
    float d_mm, h, u;
    // phi is the angle between waves and current, because capacity_case::current lays the current
    // along x.
    float hgt, per, uw, phi;  // hgt 0: current only (run mode 2)
    float diss = 0.0f;        // wave dissipation (W/m^2)
};

const std::vector<flow_case> cases = {
    {0.2f, 5.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},       {0.5f, 3.0f, 0.6f, 1.0f, 8.0f, 0.5f, 0.5f},
    {1.0f, 2.0f, 1.5f, 0.5f, 6.0f, 0.3f, 1.5707964f}, {0.1f, 10.0f, 0.3f, 2.0f, 10.0f, 0.8f, 2.5f},
    {2.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f},       {0.3f, 1.5f, 0.4f, 1.0f, 7.0f, 0.9f, 0.2f, 120.0f},
};

capacity_case one_cell(const flow_case& c) {
    // The wave flag selects run mode 3 and allocates the wave fields, which stay empty otherwise;
    // hence the condition around the wave settings below.
    capacity_case cc(1, {c.d_mm}, c.hgt > 0.0f);
    cc.current(1, c.h, c.u);
    if (c.hgt > 0.0f) {
        cc.waves(1, c.hgt, c.per, c.uw, c.phi);
        cc.wf.wdiss(1) = c.diss;
    }
    return cc;
}

// The stress state the kernel forms for the case.
lv_stress stress_of(const capacity_case& cc, const flow_case& c) {
    // Uses the kernel's own stress routine, so the tests that call this check the loads built on
    // the stresses. Without waves the orbital velocity is zero and a period of 10 s keeps that
    // argument non-zero.
    const bool w = c.hgt > 0.0f;
    return lundvarl_stress(c.h, c.u, w ? c.uw : 0.0f, w ? c.per : 10.0f, c.phi, cc.ss.d50(1),
                           cc.sp.rhosed / cc.hp.rhow, cc.hp.rhow);
}

// Volumetric transport per unit width behind the capacity of cell 1, class 1.
double rate_of(const capacity_case& cc) {
    // Inverse of the capacity, q = C* U h / rhos: 1 kg/m^3 in 5 m at 1 m/s is about 0.0019 m^2/s.
    // It returns the true rate as long as the capacity is below its maximum and the hiding factor
    // is 1.
    return double(cc.ss.CtstarP(1, 1)) * cc.fs.uv(1) * cc.fs.h(1) / cc.sp.rhosed;
}

// The capacity of the case with the bed load alone (bed) or the suspended
// load alone.
capacity_case load_alone(const flow_case& c, bool bed) {
    // Zeroing the scale of the other load leaves the whole capacity to the one under test.
    capacity_case cc = one_cell(c);
    (bed ? cc.sp.suspload_scale : cc.sp.bedload_scale) = 0.0f;
    sedcapac_lundvarl(cc.env(), cc.sp, cc.ss);
    return cc;
}

TEST(LundVarlCapacity, BedLoadIsTheDimensionlessShieldsForm) {
    for (const flow_case& c : cases) {
        const capacity_case cc = load_alone(c, true);
        const lv_stress st = stress_of(cc, c);
        // qb = 12 theta_c'^1/2 theta_cw,m' exp(-4.5 theta_cr/theta_cw,max') sqrt((s-1) g d^3)
        const double d = cc.ss.diam(1), s = double(cc.sp.rhosed) / cc.hp.rhow;
        // Stress that corresponds to a Shields number of 1: for 0.2 mm grains, with densities 2650
        // and 1025, about 3.2 N/m^2.
        const double shields = (double(cc.sp.rhosed) - cc.hp.rhow) * g * d;
        // The stresses ending in p are those of the grain roughness; the suspended load test takes
        // the total ones.
        const double th_c = st.taucp / shields, th_m = st.taucwmp / shields, th_max = st.taucwmaxp / shields;
        const double th_cr = cc.ss.taucr(1) / shields;
        // Keeps the exponent 4.5 theta_cr/theta_max below 22.5, so the reference does not shrink
        // to almost nothing.
        ASSERT_GT(th_max, 0.2 * th_cr) << c.d_mm;
        // There is no sharp threshold in this form: at theta_max = theta_cr the exponential is
        // exp(-4.5) = 0.011, small but not zero.
        const double qb = 12.0 * std::sqrt(th_c) * th_m * std::exp(-4.5 * th_cr / th_max) *
                          std::sqrt((s - 1.0) * g * d * d * d);
        EXPECT_LT(rel(rate_of(cc), qb), 1e-4) << "d " << c.d_mm << " U " << c.u;
    }
}

TEST(LundVarlCapacity, SuspendedLoadIsTheDepthIntegralOfTheExponentialProfile) {
    for (const flow_case& c : cases) {
        const capacity_case cc = load_alone(c, false);
        const lv_stress st = stress_of(cc, c);
        // Reference concentration from the Shields numbers of the combined stresses
        const double shields = (double(cc.sp.rhosed) - cc.hp.rhow) * g * cc.ss.diam(1);
        const double th_m = st.taucwm / shields, th_max = st.taucwmax / shields;
        const double th_cr = cc.ss.taucr(1) / shields;
        const double cref = 0.0035 * std::exp(-0.3 * cc.ss.dstar(1)) * th_m * std::exp(-4.5 * th_cr / th_max);
        ASSERT_GT(cref, 0.0);
        // After the run lvwork holds the reference concentration of each class, which the integral
        // below starts from.
        EXPECT_LT(rel(cc.ss.lvwork(1, 1), cref), 1e-4) << c.d_mm;
        // U times the integral of cR exp(-ws z/eps) over the depth (Simpson, 2000 intervals)
        const double eps = cc.ss.epsvk(1, 1), ws = cc.ss.wsfall(1), h = c.h;
        // Simpson's rule needs an even number of intervals: the weights run 1, 4, 2, ..., 4, 1.
        const int m = 2000;
        double sum = 0.0;
        for (int j = 0; j <= m; ++j) {
            const double w = (j == 0 || j == m) ? 1.0 : (j % 2 ? 4.0 : 2.0);
            sum += w * cc.ss.lvwork(1, 1) * std::exp(-ws * (h * j / m) / eps);
        }
        // h/m is the step and the 3 belongs to Simpson's rule. The speed is uniform over the
        // depth, so it stands outside the integral.
        const double qs = c.u * sum * h / (3.0 * m);
        EXPECT_LT(rel(rate_of(cc), qs), 1e-3) << "d " << c.d_mm << " U " << c.u;
        // Diffusivity of the wave and current boundary layers:
        // eps = h ((D 1e-6 + kc^3 tau_c u*c + kw^3 tau_w u*w)/rhow)^(1/3)
        const double ustc = std::sqrt(0.5 * st.fc) * c.u, ustw = std::sqrt(0.5 * st.fw) * c.uw;
        // The two branches meet at ws = u*, where the sine is 1: 0.4 + 3.5 = 1 + 2.9 for the
        // current and 0.15 + 1.5 = 1 + 0.65 for waves. A zero friction velocity returns early, as
        // it would be divided by.
        const auto sig = [ws](double ust, double a, double b, double e) {
            if (ust <= 0.0) return 0.0;
            return ws <= ust ? a + b * std::pow(std::sin(pi / 2 * ws / ust), 2)
                             : 1.0 + e * std::pow(std::sin(pi / 2 * ust / ws), 2);
        };
        double sc = sig(ustc, 0.4, 3.5, 2.9), sw = c.hgt > 0.0f ? sig(ustw, 0.15, 1.5, 0.65) : 0.0;
        if (st.tauc > 0.0f && st.tauw > 0.0f) {
            // With both stresses present, current and waves share one value weighted by stress;
            // equal stresses give the plain mean. With one of them absent, the other keeps its own
            // value.
            const double x = double(st.tauc) / (double(st.tauc) + st.tauw);
            sc = sw = x * sc + (1.0 - x) * sw;
        }
        const double kc = 0.4 * sc / 6.0, kw = 0.4 * sw / 9.42;
        // Breaking adds its dissipation with a factor 1e-6; the other two terms are the power of
        // the two boundary layers, stress times friction velocity. A cube root follows, so eps
        // grows slowly with the energy.
        const double e = 1e-6 * c.diss + kc * kc * kc * st.tauc * ustc + kw * kw * kw * st.tauw * ustw;
        EXPECT_LT(rel(eps, h * std::cbrt(e / cc.hp.rhow)), 1e-5) << "d " << c.d_mm << " U " << c.u;
    }
}

TEST(LundVarlCapacity, StillWaterAndDryCellsCarryNothing) {
    capacity_case cc(3, {0.2f, 1.0f}, true, true);
    // Waves are enabled for the run, but cells 1 and 3 keep the zero heights and orbital
    // velocities from the constructor.
    cc.run_mode = 3;
    cc.current(1, 2.0f, 0.0f);  // still water, no waves
    cc.current(2, 2.0f, 1.0f);  // dry, whatever its flow and waves
    cc.waves(2, 1.0f, 8.0f, 0.5f, 0.0f);
    cc.fs.iwet(2) = 0;
    cc.current(3, 0.05f, 0.0f);  // dry at the minimum depth
    cc.fs.iwet(3) = 0;
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 2; ++k) {
            // Stale values that none of the checks accept, so the kernel must write these cells
            // and not skip them.
            cc.ss.CtstarP(i, k) = 9.0f;
            cc.ss.rsk(i, k) = 0.5f;
            cc.ss.QwsP(i, k) = 3.0f;
        }
    sedcapac_lundvarl(cc.env(), cc.sp, cc.ss);
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ(cc.ss.CtstarP(i, k), 0.0f) << i << " " << k;
            // A cell without load reports a suspended share of 1, not 0 and not NaN from 0/0.
            EXPECT_EQ(cc.ss.rsk(i, k), 1.0f) << i << " " << k;
            EXPECT_EQ(cc.ss.QwsP(i, k), 0.0f) << i << " " << k;
        }
}

TEST(LundVarlCapacity, CurrentOnlyCapacityGrowsWithSpeed) {
    for (float d_mm : {0.1f, 0.2f, 0.5f, 1.0f}) {
        capacity_case cc(25, {d_mm});
        // One cell for each speed from 0.1 to 2.5 m/s, all 3 m deep.
        for (int i = 1; i <= 25; ++i) cc.current(i, 3.0f, 0.1f * i);
        sedcapac_lundvarl(cc.env(), cc.sp, cc.ss);
        EXPECT_GT(cc.ss.CtstarP(25, 1), 0.0f) << d_mm;
        for (int i = 2; i <= 25; ++i) {
            // Once something moves, growth must be strict; slower cells may stay at zero. The
            // concentration is the rate divided by U h, so the rate has to rise faster than the
            // speed. Two neighbours both held at cap_max would fail the strict comparison.
            if (cc.ss.CtstarP(i - 1, 1) > 0.0f) {
                EXPECT_GT(cc.ss.CtstarP(i, 1), cc.ss.CtstarP(i - 1, 1)) << d_mm << " mm at U " << 0.1f * i;
            } else {
                EXPECT_GE(cc.ss.CtstarP(i, 1), 0.0f);
            }
        }
    }
}

TEST(LundVarlCapacity, CombinedMaximumStressLiesBetweenVectorAndScalarSums) {
    const float rhow = 1025.0f, s = 2650.0f / 1025.0f;
    for (float phi : {0.0f, 0.3f, 1.0f, 1.5707964f, 2.0f, 3.1415927f, 4.0f, 4.712389f, 6.0f}) {
        const lv_stress st = lundvarl_stress(3.0f, 0.8f, 0.6f, 8.0f, phi, 0.0003f, s, rhow);
        // The same waves turned by half a circle: the crest line is unchanged, so the stresses
        // should be too.
        const lv_stress turned = lundvarl_stress(3.0f, 0.8f, 0.6f, 8.0f, phi + 3.1415927f, 0.0003f, s, rhow);
        ASSERT_GT(st.tauc, 0.0f);
        ASSERT_GT(st.tauw, 0.0f);
        // Lower bound for stresses at right angles, upper bound for stresses in line: 3 and 4
        // N/m^2 would give a maximum between 5 and 7.
        const double lo = std::hypot(double(st.tauc), double(st.tauw));
        const double hi = double(st.tauc) + st.tauw;
        EXPECT_GE(st.taucwmax, lo * (1.0 - 1e-6)) << phi;
        EXPECT_LE(st.taucwmax, hi * (1.0 + 1e-6)) << phi;
        // The absolute value treats opposing waves like following ones, so the upper bound is met
        // at both 0 and pi and the lower at pi/2 and 3 pi/2.
        const double c = std::fabs(std::cos(double(phi)));
        if (c < 1e-6) {
            EXPECT_LT(rel(st.taucwmax, lo), 1e-6) << phi;
        }
        if (c > 1.0 - 1e-6) {
            EXPECT_LT(rel(st.taucwmax, hi), 1e-6) << phi;
        }
        // Waves travelling the other way along the same line change nothing
        EXPECT_LT(rel(turned.taucwmax, st.taucwmax), 1e-5) << phi;
        EXPECT_LT(rel(turned.taucwm, st.taucwm), 1e-5) << phi;
    }
    // The whole capacity too
    capacity_case a(1, {0.3f}, true), b(1, {0.3f}, true);
    // Both cases get the same current along x, so the wave direction is the one difference between
    // them.
    for (capacity_case* cc : {&a, &b}) cc->current(1, 3.0f, 0.8f);
    a.waves(1, 1.0f, 8.0f, 0.6f, 0.7f);
    b.waves(1, 1.0f, 8.0f, 0.6f, 0.7f + 3.1415927f);
    sedcapac_lundvarl(a.env(), a.sp, a.ss);
    sedcapac_lundvarl(b.env(), b.sp, b.ss);
    EXPECT_LT(rel(b.ss.CtstarP(1, 1), a.ss.CtstarP(1, 1)), 1e-5);
}

TEST(LundVarlCapacity, HidingFactorTwoHalvesTheCapacity) {
    // The two cells are alike except for the hiding factor set below, so any difference in the
    // results comes from it.
    capacity_case cc(2, {0.3f, 0.8f}, true);
    for (int i = 1; i <= 2; ++i) {
        cc.current(i, 2.5f, 0.9f);
        cc.waves(i, 0.8f, 7.0f, 0.4f, 0.3f);
    }
    cc.ss.varsigma(2, 1) = 2.0f;
    cc.ss.varsigma(2, 2) = 2.0f;
    sedcapac_lundvarl(cc.env(), cc.sp, cc.ss);
    for (int k = 1; k <= 2; ++k) {
        ASSERT_GT(cc.ss.CtstarP(1, k), 0.0f);
        // Here the hiding factor divides the capacity, where the other formulas raise the
        // threshold with it. Both loads are divided alike, so the suspended share on the next line
        // must not change.
        EXPECT_FLOAT_EQ(cc.ss.CtstarP(2, k), 0.5f * cc.ss.CtstarP(1, k)) << k;
        EXPECT_FLOAT_EQ(cc.ss.rsk(2, k), cc.ss.rsk(1, k)) << k;
    }
}

TEST(LundVarlCapacity, VeryFineClassGetsExactlyTheCapacityMaximum) {
    capacity_case cc(1, {0.01f, 0.5f});
    cc.current(1, 2.0f, 2.0f);
    sedcapac_lundvarl(cc.env(), cc.sp, cc.ss);
    // Exact equality, as the limit assigns cap_max itself. The 0.5 mm class of the same cell stays
    // below it: the limit acts on each class separately.
    EXPECT_EQ(cc.ss.CtstarP(1, 1), cc.sp.cap_max);
    EXPECT_LT(cc.ss.CtstarP(1, 2), cc.sp.cap_max);
    EXPECT_GT(cc.ss.rsk(1, 1), 0.99f);  // silt travels in suspension
}

TEST(LundVarlCapacity, UrsellNumberSwitchesAsymmetryFitsAt290And2000) {
    // Fit in Ur/10 for Ursell numbers below 290; it starts at 0.0492 for Ur = 0.
    const auto low = [](double ur) {
        const double x = ur / 10.0;
        return 0.049211383 + 0.046810836 * x - 0.0050567635 * x * x + 0.00028412385 * std::pow(x, 3) -
               7.9351275e-6 * std::pow(x, 4) + 8.6494616e-8 * std::pow(x, 5);
    };
    // Fit in Ur/100 from 290 up to 2000, beyond which the value is the constant 0.21.
    const auto mid = [](double ur) {
        const double x = ur / 100.0;
        return 0.24426563 + 0.0023223518 * x - 0.0009955405 * x * x + 9.043785e-5 * std::pow(x, 3) -
               3.6777149e-6 * std::pow(x, 4) + 5.6885128e-8 * std::pow(x, 5);
    };
    struct row {
        float ur;
        double r;
    };
    // The fits do not join smoothly: at 290 the lower one gives 0.2452 and the upper 0.2446, and
    // near 2000 the upper one gives 0.2096 against 0.21. Both gaps are far wider than the
    // tolerance of 2e-6, so the rows at 290 and 2000 show that each limit belongs to the range
    // above it.
    for (const row& c :
         {row{0.0f, low(0.0)}, row{100.0f, low(100.0)}, row{289.9f, low(289.9)}, row{290.0f, mid(290.0)},
          row{1000.0f, mid(1000.0)}, row{1999.5f, mid(1999.5)}, row{2000.0f, 0.21}, row{1.0e5f, 0.21}})
        EXPECT_NEAR(lundvarl_asym_r(c.ur), c.r, 2e-6) << c.ur;
}

TEST(LundVarlCapacity, UndertowBelowOneTenthMillimetrePerSecondCarriesNothing) {
    const lv_stress st = lundvarl_stress(2.0f, 0.3f, 0.3f, 8.0f, 0.0f, 0.0002f, 2650.0f / 1025.0f, 1025.0f);
    const lv_grain gr = lv_grain_of(0.0002f, 0.022f, 4.5f, 0.15f, 2650.0f, 1025.0f);
    // Stress, grain, suspension and bed term are computed once and shared by both calls below,
    // which differ in the wave celerity alone.
    const lv_susp su = lundvarl_suspload(st, gr, 2.0f, 0.3f, 0.0f, 1025.0f);
    const float bt = lundvarl_bed_term(st, gr.taucr, 2650.0f, 1025.0f);
    // With no breaking, Uu = 0.596448 Hrms^2/(c t): 1e-4 m/s at c = 1.1989 m/s for Hrms 0.02 m in 2 m
    const float hrms = 0.02f;
    const float c_edge = 0.596448f * hrms * hrms / (2.0f - 0.5f * hrms) / 1.0e-4f;
    // Named for the undertow, not for the wave: Uu falls as 1/c, so a celerity 0.1 % higher gives
    // the slower undertow, just under 1e-4 m/s.
    const float slow = c_edge * 1.001f, fast = c_edge * 0.999f;
    // The two assertions make sure the celerities really lie on either side of the limit before
    // the loads are compared.
    ASSERT_LT(lundvarl_undertow_vel(2.0f, hrms, slow, 0.0f), 1.0e-4f);
    ASSERT_GE(lundvarl_undertow_vel(2.0f, hrms, fast, 0.0f), 1.0e-4f);
    // The cut-off removes all three loads at once, the one above the trough included.
    const lv_undertow none = lundvarl_undertow(st, gr, su, bt, 2.0f, hrms, slow, 0.0f);
    EXPECT_EQ(none.qs_u, 0.0f);
    EXPECT_EQ(none.qs_on, 0.0f);
    EXPECT_EQ(none.qb_u, 0.0f);
    const lv_undertow some = lundvarl_undertow(st, gr, su, bt, 2.0f, hrms, fast, 0.0f);
    EXPECT_GT(some.qs_u, 0.0f);
    EXPECT_GT(some.qs_on, 0.0f);
    EXPECT_GT(some.qb_u, 0.0f);
}

TEST(LundVarlCapacity, UndertowLoadsAreTheProfileBelowAndAboveTheTrough) {
    // Uu cR (eps/ws) (1 - exp(-t ws/eps)) below the trough t = h - Hrms/2 and
    // Uon cR (eps/ws) exp(-t ws/eps) 2 sinh(min(Hrms ws/(2 eps), 10)) above it,
    // in double precision from the same cell terms; from a vanishing to a held
    // exponent a, and a profile whose decay over the depth underflows.
    struct row {
        // Diameter in mm, depth and Hrms in m, dissipation in W/m^2, speeds in m/s.
        float d_mm, h, hrms, diss, u, uw;
    };
    const float rhow = 1025.0f, rhos = 2650.0f, s = rhos / rhow;
    for (const row& c : {row{0.1f, 2.0f, 0.3f, 0.0f, 0.4f, 0.6f}, row{0.2f, 1.5f, 0.8f, 80.0f, 0.4f, 0.6f},
                         row{0.5f, 3.0f, 1.2f, 10.0f, 0.4f, 0.6f}, row{1.0f, 6.0f, 2.0f, 0.0f, 0.4f, 0.6f},
                         row{0.05f, 4.0f, 0.006f, 300.0f, 0.4f, 0.6f}, row{0.05f, 4.0f, 0.006f, 0.0f, 0.05f, 0.05f},
                         row{4.0f, 1.0f, 1.6f, 0.0f, 0.3f, 0.3f}, row{4.0f, 10.0f, 2.0f, 0.0f, 0.15f, 0.15f},
                         row{4.0f, 10.0f, 1.0f, 0.0f, 0.15f, 0.15f},
                         row{2.0f, 3.0f, 1.0f, 0.0f, 0.1f, 0.1f}}) {
        const float d = c.d_mm / 1000.0f;
        const lv_stress st = lundvarl_stress(c.h, c.u, c.uw, 8.0f, 0.3f, d, s, rhow);
        const float dstar = d * 22338.0f;
        // A simple fall velocity in two straight pieces that meet at 0.3 mm, where both give 36
        // mm/s. Kernel and reference share it, so its exact form does not affect the comparison.
        const float ws = 1.0e-3f * (c.d_mm < 0.3f ? 120.0f * c.d_mm : 60.0f * c.d_mm + 18.0f);
        const lv_grain gr = lv_grain_of(d, ws, dstar, 0.01f, rhos, rhow);
        const lv_susp su = lundvarl_suspload(st, gr, c.h, c.u, c.diss, rhow);
        const float bt = lundvarl_bed_term(st, gr.taucr, rhos, rhow);
        // Celerity 9 m/s and a breaking fraction of 0.3 are the same for each row. The velocities
        // uu and uon are taken from here, so the test covers the loads and not the undertow speed.
        const lv_undertow_cell uc = lundvarl_undertow_cell(st, c.h, c.hrms, 9.0f, 0.3f);
        ASSERT_GT(uc.uu, 0.0f) << c.d_mm;
        const lv_undertow ut = lundvarl_undertow(uc, gr, su, bt);
        // ed = eps/ws is the height over which the concentration falls by a factor e.
        const double t = double(c.h) - 0.5 * c.hrms, ed = double(su.eps) / ws;
        const double ex = std::exp(-t * ws / su.eps);
        // Holding the exponent at 10 keeps sinh near 11000 at most, so coarse grains under high
        // waves cannot overflow it.
        const double a = std::fmin(double(c.hrms) * ws / (2.0 * su.eps), 10.0);
        // Integral of the exponential profile from the bed up to the trough, times Uu; for a
        // trough many lengths ed above the bed it tends to Uu cR ed.
        const double qs_u = double(uc.uu) * su.cref * ed * (1.0 - ex);
        const double qs_on = double(uc.uon) * su.cref * ed * ex * 2.0 * std::sinh(a);
        ASSERT_GT(qs_u, 0.0) << c.d_mm;
        EXPECT_LT(rel(ut.qs_u, qs_u), 1e-5) << "d " << c.d_mm << " a " << a;
        // Below 1e-30 single precision runs out of range and a relative error has no meaning, so
        // the load need only be as small as that.
        if (qs_on > 1e-30) {
            EXPECT_LT(rel(ut.qs_on, qs_on), 1e-5) << "d " << c.d_mm << " a " << a;
        } else {
            EXPECT_LT(ut.qs_on, 1e-30f) << "d " << c.d_mm << " a " << a;
        }
        // The bed part is proportional to Uu and does not depend on the concentration profile.
        EXPECT_FLOAT_EQ(ut.qb_u, 12.0f * st.sfc * uc.uu * bt);
    }
}

TEST(LundVarlCapacity, FlowOnlyRunEqualsWaveRunWithoutOrbitalMotion) {
    // One case in run mode 2 and one in mode 3, with the same classes and, on the next lines, the
    // same currents.
    capacity_case flow(4, {0.15f, 0.4f, 1.2f}), wave(4, {0.15f, 0.4f, 1.2f}, true);
    for (capacity_case* cc : {&flow, &wave})
        for (int i = 1; i <= 4; ++i) cc->current(i, 1.0f + i, 0.3f * i);
    // Waves with height, period, length and direction, but Uw = 0 and no dissipation
    for (int i = 1; i <= 4; ++i) wave.waves(i, 0.5f * i, 5.0f + i, 0.0f, 0.4f * i);
    sedcapac_lundvarl(flow.env(), flow.sp, flow.ss);
    sedcapac_lundvarl(wave.env(), wave.sp, wave.ss);
    for (int i = 1; i <= 4; ++i)
        for (int k = 1; k <= 3; ++k) {
            // U h is far above the denominator floors, which alone differ
            EXPECT_EQ(wave.ss.CtstarP(i, k), flow.ss.CtstarP(i, k)) << i << " " << k;
            EXPECT_EQ(wave.ss.rsk(i, k), flow.ss.rsk(i, k)) << i << " " << k;
            // Diffusivity and reference concentration are compared too, so that a difference
            // cannot be hidden by the capacity or its maximum.
            EXPECT_EQ(wave.ss.epsvk(i, k), flow.ss.epsvk(i, k)) << i << " " << k;
            EXPECT_EQ(wave.ss.lvwork(i, k), flow.ss.lvwork(i, k)) << i << " " << k;
        }
}

// The potential wave-induced transport of one cell and class, from the pieces.
struct wave_parts {
    // Volumetric rates per unit width: bed load by wave asymmetry, suspended load above the
    // trough, and suspended and bed load of the undertow. Neither the wave factors, the density
    // nor the taper is in them yet; the test applies these.
    float qba, qs_on, qs_u, qb_u;
};
wave_parts parts_of(const capacity_case& cc, int i, int k) {
    const float rhos = cc.sp.rhosed, rhow = cc.hp.rhow;
    const float h = cc.fs.h(i), u = cc.fs.uv(i), t = cc.wf.wper(i);
    // Same angle as in the other capacity tests, from the current components; v = 0 here, so it
    // equals the wave direction.
    const float phi = std::fabs(cc.wf.wang(i) - std::atan2(cc.fs.v(i), cc.fs.u(i)));
    // The stresses use the d50 of the cell, while the grain terms below use the diameter of the
    // class.
    const lv_stress st = lundvarl_stress(h, u, cc.wf.worb(i), t, phi, cc.ss.d50(i), rhos / rhow, rhow);
    const lv_grain gr =
        lv_grain_of(cc.ss.diam(k), cc.ss.wsfall(k), cc.ss.dstar(k), cc.ss.taucr(k), rhos, rhow);
    const lv_susp su = lundvarl_suspload(st, gr, h, u, cc.wf.wdiss(i), rhow);
    const float bt = lundvarl_bed_term(st, gr.taucr, rhos, rhow);
    // The wave field holds the significant height, and the routines called below take Hrms =
    // H/sqrt(2).
    const float hrms = cc.wf.whgt(i) / std::sqrt(2.0f);
    const float qb = break_frac_hmax(h, hrms, cc.wf.wlen(i), 0.78f);
    // The celerity is wave length over period. The breaking fraction found above enters the
    // undertow and not the asymmetry load.
    const lv_undertow ut = lundvarl_undertow(st, gr, su, bt, h, hrms, cc.wf.wlen(i) / t, qb);
    return {lundvarl_asym_bedload(st, bt, h, hrms, t, cc.wf.worbrep(i)), ut.qs_on, ut.qs_u, ut.qb_u};
}

TEST(LundVarlCapacity, WaveInducedTransportIsPotentialAndZeroWhereWavesAreTooSmall) {
    capacity_case cc(5, {0.25f}, true, true);
    // Four different factors, so that one applied to the wrong load changes the sum.
    cc.sp.wfac_roller_susp = 1.3f;
    cc.sp.wfac_asym_bed = 0.7f;
    cc.sp.wfac_under_susp = 0.9f;
    cc.sp.wfac_under_bed = 1.1f;
    cc.ss.Qws.resize(5, 1, 7.0f);
    const float hmin = cc.hp.hmin;
    // 1: breaking zone, h below the later height (taper 1)
    cc.current(1, 1.2f, 0.3f);
    cc.waves(1, 0.9f, 8.0f, 0.6f, 0.2f);
    // Has to follow cc.waves, which sets the later height equal to H. At 1.2 m the depth is below
    // this 1.3 m, hence a taper of 1.
    cc.wf.whgt_w2(1) = 1.3f;
    cc.wf.wdiss(1) = 50.0f;
    // 2: deeper than three later heights (taper 0): the asymmetry alone
    cc.current(2, 4.0f, 0.3f);
    cc.waves(2, 1.2f, 8.0f, 0.5f, 0.2f);
    // 3: wave height 2 hmin; 4: depth 3 hmin; 5: a bed fraction does not enter
    cc.current(3, 1.0f, 0.3f);
    // Exactly at the limit, as is the depth of cell 4: equality still counts as too small.
    cc.waves(3, 2.0f * hmin, 8.0f, 0.3f, 0.2f);
    cc.current(4, 3.0f * hmin, 0.1f);
    cc.waves(4, 0.1f, 8.0f, 0.3f, 0.2f);
    // A stale value in each cell, so that the zeros expected below must have been written.
    for (int i = 1; i <= 5; ++i) cc.ss.QwsP(i, 1) = 5.0f;
    sedcapac_lundvarl(cc.env(), cc.sp, cc.ss);

    const float rhos = cc.sp.rhosed;
    const wave_parts p1 = parts_of(cc, 1, 1);
    ASSERT_GT(p1.qs_on, 0.0f);
    ASSERT_GT(p1.qs_u, 0.0f);
    // Asymmetry and the load above the trough count as positive, the two undertow loads as
    // negative. The taper, 1.0 here, multiplies the last three and leaves the asymmetry term
    // alone.
    const float q1 = rhos * (0.7f * p1.qba + 1.0f * (1.3f * p1.qs_on - 0.9f * p1.qs_u - 1.1f * p1.qb_u));
    EXPECT_FLOAT_EQ(cc.ss.QwsP(1, 1), q1);
    const wave_parts p2 = parts_of(cc, 2, 1);
    ASSERT_GT(p2.qba, 0.0f);
    // With a taper of 0 only the asymmetry term is left, with its factor 0.7.
    EXPECT_FLOAT_EQ(cc.ss.QwsP(2, 1), rhos * 0.7f * p2.qba);
    EXPECT_EQ(cc.ss.QwsP(3, 1), 0.0f);
    EXPECT_EQ(cc.ss.QwsP(4, 1), 0.0f);
    EXPECT_EQ(cc.ss.QwsP(5, 1), 0.0f);  // no waves at all in cell 5
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(cc.ss.Qws(i, 1), 7.0f) << "the actual rate is not written";
}

}  // namespace
}  // namespace qel
