// The Soulsby-van Rijn, van Rijn, Watanabe and Wu capacities against the
// published formulas, evaluated here independently in double precision, on
// a table of grain sizes, depths and speeds with and without waves; their
// limits (still water, dry cells, thresholds); and the capacity contract.
#include "sediment/capacity_formulas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "capacity_refs.hpp"
#include "sed_kernel_fixture.hpp"
#include "sediment/capacity_lundvarl.hpp"

namespace qel {
namespace {

using namespace sedtest;

constexpr double pi = 3.14159265358979323846;

using rates = ref_rates;

// Soulsby-van Rijn (Soulsby 1997): q = A U (Ueff - Ucr)^2.4,
// Asb = 0.005 h (d/h)^1.2/((s-1) g d)^1.2, Ass = 0.012 d D*^-0.6/((s-1) g d)^1.2.
rates svr(double h, double u, double ueff, double d, double xi) {
    // The hiding factor xi scales the critical stress, and speed goes with the root of stress, so
    // Ucr takes sqrt(xi): xi = 4 doubles it. The early return at or below Ucr keeps a negative
    // base out of the power 2.4, which would give NaN.
    const double ucr = std::sqrt(xi) * ucr_current(h, d, d);
    if (ueff <= ucr) return {};
    const double sc = std::pow(sm1_ref * g_ref * d, 1.2);
    const double asb = 0.005 * h * std::pow(d / h, 1.2) / sc;
    const double ass = 0.012 * d * std::pow(dstar_ref(d), -0.6) / sc;
    return {asb * u * std::pow(ueff - ucr, 2.4), ass * u * std::pow(ueff - ucr, 2.4)};
}

// What the reference gives for one cell and class: c is the capacity as a mass concentration, r
// the suspended share of the total load.
struct cap {
    double c = 0.0, r = 0.0;
};
// Turns volumetric rates into a concentration, rhos (qb + qs)/(U h), with the water flux held at
// or above floor and the result at or below 200. The 1e-15 makes the share 0 instead of 0/0 when
// nothing moves.
cap capacity_of(rates q, double u, double h, double floor) {
    return {std::min(rhos_ref * (q.qb + q.qs) / std::max(u * h, floor), 200.0), q.qs / (q.qb + q.qs + 1e-15)};
}

// The cases of the table: (h, U, Uw), each a cell, all classes at each.
struct flow_row {
    // Depth in m, current speed and orbital velocity in m/s.
    float h, u, uw;
};
// Row 1 has no orbital velocity, so the wave runs also cover a cell without waves, where the
// references need their guards on the orbital amplitude. The smallest U h is 0.25 m^2/s in row 6,
// far above the floors passed to capacity_of.
const std::vector<flow_row> rows = {{5.0f, 1.0f, 0.0f}, {2.0f, 0.6f, 0.3f}, {10.0f, 1.5f, 0.8f},
                                    {1.0f, 0.8f, 0.5f}, {3.0f, 2.0f, 0.2f}, {0.5f, 0.5f, 0.6f},
                                    {8.0f, 1.2f, 1.0f}};
// Diameters in m; class k of the kernels, counted from 1, is entry k - 1 here.
const std::vector<double> diams = {0.0001, 0.0002, 0.0004, 0.0008, 0.002};

// Runs a table in three steps: build() fills the cells, the test calls one kernel, and check()
// compares what the kernel left in CtstarP and rsk with a reference that reads the same cells.
struct table_case : ::testing::Test {
    kernel_case kc;
    void build(int run_mode) {
        kc.build(static_cast<int>(rows.size()), diams);
        kc.run_mode = run_mode;
        for (int i = 1; i <= kc.g.ncells; ++i) {
            const flow_row& r = rows[static_cast<std::size_t>(i - 1)];
            kc.fs.h(i) = r.h;
            kc.current(i, r.u);
            kc.wf.worb(i) = r.uw;
            // Kept different from worb, so that a formula reading the wrong one of the two orbital
            // velocities misses the reference: row 2 has 0.3 in worb and 0.24 in worbrep.
            kc.wf.worbrep(i) = 0.8f * r.uw;
            kc.wf.wper(i) = 7.0f;
            kc.wf.wang(i) = 0.7f * static_cast<float>(i);
            // The speed stays r.u while its direction turns by 0.3 rad per cell. With the wave
            // angle at 0.7 rad per cell, waves and current are 0.4 rad apart in cell 1 and 2.8 rad
            // in cell 7, so both following and opposing waves occur without a wrap past pi. Set
            // after kc.current, so these are the components the kernels read.
            kc.fs.u(i) = r.u * std::cos(0.3f * static_cast<float>(i));
            kc.fs.v(i) = r.u * std::sin(0.3f * static_cast<float>(i));
            kc.ss.d50(i) = 0.0003f;
            kc.ss.d90(i) = 0.0006f;
            // Some Manning values below the grain value d50^(1/6)/20 = 0.0129: an uncapped
            // grain stress above taub in Wu's current-only bed load
            kc.fr.manning_n(i) = 0.008f + 0.003f * static_cast<float>(i);
            // Runs from 0.9 for class 1 to 1.3 for class 5, so the threshold is both lowered and
            // raised.
            for (int k = 1; k <= kc.sp.nsed; ++k) kc.ss.varsigma(i, k) = 0.8f + 0.1f * static_cast<float>(k);
        }
    }
    // Every cell and class against the reference, to 1e-4 relative.
    void check(const std::function<cap(int i, int k)>& ref, const char* what) {
        // Counts the pairs that carry bed load and suspended load at once; with 7 cells and 5
        // classes at least 18 of the 35 must do so.
        int moving = 0;
        for (int i = 1; i <= kc.g.ncells; ++i)
            for (int k = 1; k <= kc.sp.nsed; ++k) {
                const cap c = ref(i, k);
                if (c.c > 0.0 && c.r > 0.0 && c.r < 1.0) ++moving;
                SCOPED_TRACE(::testing::Message() << what << " cell " << i << " class " << k);
                EXPECT_LE(rel_err(kc.ss.CtstarP(i, k), c.c), 1e-4) << kc.ss.CtstarP(i, k) << " vs " << c.c;
                // The tolerance is relative down to a share of 1e-3 and fixed at 1e-7 below that,
                // where a relative error would ask too much of single precision. A share of 0.5
                // may be off by 5e-5.
                EXPECT_LE(std::fabs(kc.ss.rsk(i, k) - c.r), 1e-4 * std::max(c.r, 1e-3));
            }
        // Most of the table carries both loads: the comparison is not of zeros
        EXPECT_GT(moving, kc.g.ncells * kc.sp.nsed / 2) << what;
    }
};

TEST(SedCapacity, FineSandExampleOfSoulsbyVanRijnAndVanRijn) {
    // 0.2 mm, 5 m of water, 1 m/s, current only, default settings
    kernel_case kc;
    // One cell and one class. Both kernels run on this same state, the second writing its capacity
    // over that of the first.
    kc.build(1, {0.0002});
    kc.current(1, 1.0f);
    sedcapac_soulsby(kc.env(), kc.sp, kc.ss);
    // In 5 m of water at 1 m/s, 0.1723 kg/m^3 is a load of about 0.86 kg/m/s, of which the share
    // 0.881, about 0.76 kg/m/s, is suspended.
    EXPECT_NEAR(kc.ss.CtstarP(1, 1), 0.1723f, 0.0001f);
    EXPECT_NEAR(kc.ss.rsk(1, 1), 0.881f, 0.0005f);
    sedcapac_vanrijn(kc.env(), kc.sp, kc.ss);
    EXPECT_NEAR(kc.ss.CtstarP(1, 1), 0.1591f, 0.0001f);
}

TEST_F(table_case, SoulsbyVanRijnMatchesThePublishedFormula) {
    // Run mode 2 is current only, 3 adds the waves. The table is built anew for each, so nothing
    // is carried over from the run before.
    for (int mode : {2, 3}) {
        build(mode);
        sedcapac_soulsby(kc.env(), kc.sp, kc.ss);
        check(
            [&](int i, int k) {
                const double h = kc.fs.h(i), u = kc.fs.uv(i), d = diams[static_cast<std::size_t>(k - 1)];
                double ueff = u;
                if (mode >= 3) {
                    // Drag coefficient from a logarithmic profile over a roughness length of 0.6
                    // mm. For h = 5 m, ln(5/0.0006) - 1 = 8.03 and Cd = (0.4/8.03)^2 = 0.0025.
                    const double cd = std::pow(0.4 / (std::log(h / 0.0006) - 1.0), 2.0);
                    const double urms = kc.wf.worbrep(i) / std::sqrt(2.0);
                    // The waves raise the speed compared with Ucr, while the transport is still
                    // multiplied by U itself. Row 2: Cd = 0.0032 and Urms^2 = 0.0288 lift 0.6 m/s
                    // to sqrt(0.36 + 0.164) = 0.72 m/s.
                    ueff = std::sqrt(u * u + 0.018 / cd * urms * urms);
                }
                return capacity_of(svr(h, u, ueff, d, kc.ss.varsigma(i, k)), u, h, 1e-5);
            },
            mode >= 3 ? "waves" : "current");
    }
}

TEST_F(table_case, VanRijnMatchesThePublishedFormula) {
    for (int mode : {2, 3}) {
        build(mode);
        sedcapac_vanrijn(kc.env(), kc.sp, kc.ss);
        check(
            [&](int i, int k) {
                const double h = kc.fs.h(i), u = kc.fs.uv(i), d = diams[static_cast<std::size_t>(k - 1)];
                // This formula takes worb, where Soulsby-van Rijn above takes worbrep. In
                // current-only mode the orbital velocity is zeroed here, because build() fills the
                // wave fields in both modes.
                const double uw = mode >= 3 ? kc.wf.worb(i) : 0.0;
                // The class diameter serves for both grain size arguments; the Watanabe reference
                // passes the d90 of the cell as the second one.
                return capacity_of(vr07(h, u, uw, kc.wf.wper(i), d, d, kc.ss.varsigma(i, k)), u, h, 1e-15);
            },
            mode >= 3 ? "waves" : "current");
    }
}

// Watanabe: qt = A (tau - xi tau_cr) U/(rhow g), A = 0.5; with waves the
// largest stress of waves and current, wave friction fw = exp(5.5 (A/ks)^-0.2 - 6.3)
// (Nielsen 1992), ks = 2.5 d50.
TEST_F(table_case, WatanabeMatchesThePublishedFormula) {
    for (int mode : {2, 3}) {
        build(mode);
        sedcapac_watanabe(kc.env(), kc.sp, kc.ss);
        check(
            [&](int i, int k) {
                const double h = kc.fs.h(i), u = kc.fs.uv(i), d = diams[static_cast<std::size_t>(k - 1)];
                const double xi = kc.ss.varsigma(i, k);
                double tau = kc.fr.taub(i);
                double uw = 0.0;
                if (mode >= 3) {
                    uw = kc.wf.worb(i);
                    const double t = kc.wf.wper(i);
                    // Angle between the waves and the current, the current direction coming from
                    // the components u and v.
                    const double phi = std::fabs(kc.wf.wang(i) - std::atan2(kc.fs.v(i), kc.fs.u(i)));
                    const double a = uw * t / (2.0 * pi), ks = 2.5 * kc.ss.d50(i);
                    // The lower limit of 1 on a/ks matters in row 1: with Uw = 0 the power of zero
                    // would be infinite, and infinity times Uw^2 is NaN. With the limit fw stays
                    // finite and the wave stress is zero. In row 2, a = 0.334 m and ks = 0.75 mm
                    // give fw = 0.0093.
                    const double fw = std::exp(5.5 * std::pow(std::max(a / ks, 1.0), -0.2) - 6.3);
                    const double tw = 0.5 * rhow_ref * fw * uw * uw;
                    // Vector sum of the current stress and the wave stress amplitude, split into
                    // parts along and across the current.
                    tau = std::hypot(tau + tw * std::cos(phi), tw * std::sin(phi));
                }
                // Below the threshold the excess stress is held at zero, so the rate cannot turn
                // negative.
                const double qt = 0.5 * std::max(tau - xi * kc.ss.taucr(k), 0.0) * u / (rhow_ref * g_ref);
                // Watanabe gives one total load, so its split into bed and suspended load is
                // borrowed from van Rijn's rates. These affect the share r and not the capacity c.
                const rates sp = vr07(h, u, uw, kc.wf.wper(i), d, kc.ss.d90(i), xi);
                return cap{std::min(rhos_ref * qt / (u * h), 200.0), sp.qs / std::max(sp.qb + sp.qs, 1e-15)};
            },
            mode >= 3 ? "waves" : "current");
    }
}

// Wu (2000) for a current; with waves Wu and Lin (2014), as the model
// forms them, evaluated from the equations in double precision.
cap wu_ref(const kernel_case& kc, int i, int k, bool waves) {
    // The wet flag w multiplies both rates at the end, so a dry cell gets capacity 0 and share 0.
    const double rw = rhow_ref, d = kc.ss.diam(k), xi = kc.ss.varsigma(i, k);
    const double u = kc.fs.uv(i), h = kc.fs.h(i), w = kc.fs.iwet(i);
    // Wu's own critical Shields number 0.03 is used in place of the taucr stored for the class.
    // The hiding factor enters linearly, as this is a stress and not a speed.
    const double taucr = xi * 0.03 * g_ref * (rhos_ref - rw) * d;
    const double s = std::sqrt(sm1_ref * g_ref * d * d * d);
    const double ws = kc.ss.wsfall(k);
    const double d50 = kc.ss.d50(i), d90 = kc.ss.d90(i), n = kc.fr.manning_n(i), cf = kc.fr.cfrict(i);
    double qb = 0.0, tau_s = kc.fr.taub(i);
    if (!waves) {
        // Ratio of grain to bed Manning value, left uncapped for a current alone. Cell 1 has
        // 0.0129/0.011 = 1.18, so its grain stress is 1.28 times taub; cell 7 has 0.45 and keeps
        // 0.30 of it.
        const double ratio = std::pow(d50, 1.0 / 6.0) / 20.0 / n;
        qb = 0.0053 * s * std::pow(std::max(std::pow(ratio, 1.5) * tau_s / taucr - 1.0, 0.0), 2.2);
    } else {
        const double uw = kc.wf.worbrep(i), t = kc.wf.wper(i);
        double phi = kc.wf.wang(i) - std::atan2(kc.fs.v(i), kc.fs.u(i));
        // The angle enters below through its cosine alone, so this full turn does not alter the
        // result.
        if (phi < 0.0) phi += 2.0 * pi;
        // The floor of 1 cm keeps the amplitude above zero where Uw = 0; it is divided by, and
        // raised to a negative power, further down.
        const double aw = std::max(uw * t / (2.0 * pi), 0.01);
        const double dl = aw / d50;
        // Ripple length, and on the next line ripple height, from the orbital amplitude in grain
        // diameters. They enter the roughness ks of the suspended load stress, not the bed load.
        const double lam = aw / (1.0 + 0.00187 * dl * (1.0 - std::exp(-std::pow(2e-4 * dl, 1.5))));
        const double eta = 0.15 * lam * (1.0 - std::exp(-std::pow(5000.0 * d50 / aw, 3.5)));
        // Symmetric waves: both half cycles last T/2, phases pi/2
        const double uwc = std::sqrt(std::fabs(1.0 + std::sin(pi) / (12.0 * pi / 2.0)) * uw * uw / 2.0);
        const double uwt = uwc;
        // Weight of the current in the friction factor: 1 without waves, falling towards 0 as the
        // waves dominate.
        const double xv = u * u / (u * u + uw * uw / 2.0);
        // Speed of current and orbital motion combined in the crest half cycle, by the cosine
        // rule; the trough half has the orbital motion reversed, hence the minus sign on the next
        // line.
        const double ucwc = std::sqrt(uwc * uwc + u * u + 2.0 * u * uwc * std::cos(phi));
        const double ucwt = std::sqrt(uwt * uwt + u * u - 2.0 * u * uwt * std::cos(phi));
        const double fw = 0.237 * std::pow(aw / (3.0 * d90), -0.52);
        // Capped at 1 here, unlike the current-only branch: the grain share of the friction cannot
        // exceed the whole.
        const double m = std::min(std::pow(d50, 1.0 / 6.0) / 20.0 / n, 1.0);
        // The factor 2 on cf puts it on the scale of fw, since a stress is rhow cf U^2 for the
        // current and 0.5 rhow fw U^2 for waves. With Uw = 0 the result is cf m^1.5.
        const double fcw = 0.5 * (2.0 * cf * std::pow(m, 1.5) * xv + fw * (1.0 - xv));
        // Half angle of the triangle (U, Uw, Ucw) opposite Uw
        const auto beta = [u](double uwx, double ucw) {
            // The half perimeter is at least as long as either side next to the angle, so rounding
            // cannot put a negative number under the root; the limit of 1 does the same for asin.
            // The formula divides by U, so it needs a current.
            const double p = std::max({0.5 * (uwx + u + ucw), ucw, u});
            return std::asin(std::min(1.0, std::sqrt((p - u) * (p - ucw) / (ucw * u))));
        };
        // Each half cycle lasts half the period, hence the 0.5 in both rates. Without waves qc and
        // qt are equal and the angle between them is zero, so together they give the full steady
        // rate.
        const double qc = 0.0053 * 0.5 * std::pow(std::max(rw * fcw * ucwc * ucwc / taucr - 1.0, 0.0), 2.2);
        const double qt = 0.0053 * 0.5 * std::pow(std::max(rw * fcw * ucwt * ucwt / taucr - 1.0, 0.0), 2.2);
        // beta returns half angles: doubled, they are the turns of the crest and trough flow away
        // from the current, and their sum is the angle between the two transports.
        const double b2 = 2.0 * beta(uwc, ucwc) + 2.0 * beta(uwt, ucwt);
        // Vector sum of the two half-cycle transports. The limit at zero guards the root against
        // rounding when they nearly cancel.
        qb = s * std::sqrt(std::max(qc * qc + qt * qt + 2.0 * qc * qt * std::cos(b2), 0.0));
        const double ks = 3.0 * d90 + 12.0 * eta * eta / lam;
        // Wave stress averaged over the cycle, half the usual 0.5 rhow fw Uw^2, with the ripples
        // in the roughness. The suspended load takes this full stress, not the grain part used for
        // bed load.
        const double twm = 0.25 * rw * 0.237 * std::pow(aw / ks, -0.52) * uw * uw;
        const double tc = rw * cf * u * u;
        tau_s = std::sqrt(twm * twm + 2.0 * tc * twm * std::cos(phi) + tc * tc);
    }
    // The load goes with U/ws, so it vanishes without a current however strong the waves are.
    const double qs = 2.62e-5 * s * std::pow(std::max(tau_s / taucr - 1.0, 0.0) * u / ws, 1.74);
    const double qt = w * (qb + qs);
    // The divisor uses at least 0.15 m of depth, three times hmin, but puts no floor under the
    // speed; each row of the table has U > 0.
    return {std::min(rhos_ref * qt / (std::max(h, 0.15) * u), 200.0), w * qs / (qt + 1e-15)};
}

TEST_F(table_case, WuMatchesItsFormulas) {
    for (int mode : {2, 3}) {
        build(mode);
        sedcapac_wu(kc.env(), kc.sp, kc.ss);
        // The reference reads its inputs from kc after the kernel has run, including the wave
        // angle and the Manning value set per cell.
        check([&](int i, int k) { return wu_ref(kc, i, k, mode >= 3); }, mode >= 3 ? "waves" : "current");
    }
}

// The four routines of the file, by name.
using capac_fn = void (*)(const sed_flow_env&, const sed_params&, sed_state&);
// One shared signature lets the tests below run the same cells through each formula; fn is
// compared with the routine where the expected values differ.
const std::vector<std::pair<const char*, capac_fn>> all_formulas = {{"soulsby", sedcapac_soulsby},
                                                                    {"vanrijn", sedcapac_vanrijn},
                                                                    {"watanabe", sedcapac_watanabe},
                                                                    {"wu", sedcapac_wu}};

TEST(SedCapacity, DryStillAndSubcriticalCells) {
    // Cells: 1 dry, 2 still, 3 just below the threshold of the fine class
    // with its hiding factor, 4 wet and 5 cm deep (below 3 hmin)
    for (const auto& [name, fn] : all_formulas) {
        SCOPED_TRACE(name);
        kernel_case kc;
        kc.build(4, {0.0002});
        kc.fs.iwet(1) = 0;
        // The dry cell is given a strong current, so it must be the wet flag that stops the
        // transport.
        kc.current(1, 1.0f);
        kc.current(3, 0.30f);
        kc.ss.varsigma(3, 1) = 4.0f;  // Ucr doubled to about 0.81 m/s
        kc.fs.h(4) = 0.05f;
        kc.current(4, 0.5f);
        fn(kc.env(), kc.sp, kc.ss);
        const bool wu = fn == sedcapac_wu;
        EXPECT_EQ(kc.ss.CtstarP(1, 1), 0.0f);
        EXPECT_EQ(kc.ss.rsk(1, 1), wu ? 0.0f : 1.0f);  // Wu masks the rates by the wet flag
        EXPECT_EQ(kc.ss.CtstarP(2, 1), 0.0f);
        EXPECT_EQ(kc.ss.CtstarP(3, 1), 0.0f);
        if (fn == sedcapac_soulsby || fn == sedcapac_vanrijn) {
            // Both rates are zero, and the small number added to the divisor makes the share 0.
            // The dry cell above takes the preset value 1 instead.
            EXPECT_EQ(kc.ss.rsk(3, 1), 0.0f);  // no load of either kind
        }
        // Little water alone does not stop transport: this cell is wet, so it must carry sediment.
        EXPECT_GT(kc.ss.CtstarP(4, 1), 0.0f);
    }
}

TEST(SedCapacity, WatanabeCapacityIgnoresTheLoadScales) {
    kernel_case kc;
    kc.build(2, {0.0003});
    kc.current(1, 1.2f);
    // Just under the speed of 1e-4 m/s, below which the routine gives capacity 0 and share 1.
    kc.current(2, 0.9e-4f);
    sedcapac_watanabe(kc.env(), kc.sp, kc.ss);
    const float c0 = kc.ss.CtstarP(1, 1), r0 = kc.ss.rsk(1, 1);
    kc.sp.bedload_scale = 3.0f;
    kc.sp.suspload_scale = 0.5f;
    sedcapac_watanabe(kc.env(), kc.sp, kc.ss);
    // Exact equality, since the scales must not enter the capacity at all. They do shift the
    // split: loads in the ratio 0.8 to 0.2 would become 0.4 to 0.6, so the suspended share has to
    // fall.
    EXPECT_EQ(kc.ss.CtstarP(1, 1), c0);
    EXPECT_LT(kc.ss.rsk(1, 1), r0);
    EXPECT_EQ(kc.ss.CtstarP(2, 1), 0.0f);  // below 1e-4 m/s
    EXPECT_EQ(kc.ss.rsk(2, 1), 1.0f);
}

TEST(SedCapacity, WuDividesByThreeHminInShallowCells) {
    kernel_case kc;
    kc.build(2, {0.0003});
    kc.fs.h(1) = 0.05f;  // below 3 hmin = 0.15 m
    kc.fs.h(2) = 0.15f;
    kc.current(1, 0.8f);
    kc.current(2, 0.8f);
    sedcapac_wu(kc.env(), kc.sp, kc.ss);
    EXPECT_GT(kc.ss.CtstarP(1, 1), 0.0f);
    // Equal to the last bit: both cells have the same speed and are divided by the same 0.15 m.
    // Dividing by the true depth of 0.05 m would make the first capacity three times as large.
    EXPECT_EQ(kc.ss.CtstarP(1, 1), kc.ss.CtstarP(2, 1));
}

TEST(SedCapacity, WuWithWavesAndNoCurrentCarriesNoSuspendedLoad) {
    kernel_case kc;
    kc.build(1, {0.0002});
    kc.run_mode = 3;
    kc.current(1, 0.0f);
    kc.wf.worbrep(1) = 0.8f;
    kc.wf.worb(1) = 0.8f;
    sedcapac_wu(kc.env(), kc.sp, kc.ss);
    EXPECT_EQ(kc.ss.rsk(1, 1), 0.0f);
    // The wave branch divides by U in its angles and the capacity by U h, so a zero current must
    // be caught before it yields NaN or infinity.
    EXPECT_TRUE(std::isfinite(kc.ss.CtstarP(1, 1)));
}

TEST(SedCapacity, SoulsbyDragCoefficientInVeryShallowWater) {
    // Below 0.6 mm of water Cd = 0.16: Ueff^2 = U^2 + (0.018/0.16) Urms^2
    kernel_case kc;
    kc.build(1, {0.0002});
    kc.run_mode = 3;
    kc.fs.h(1) = 0.0005f;
    kc.current(1, 0.5f);
    kc.wf.worbrep(1) = 2.0f;
    sedcapac_soulsby(kc.env(), kc.sp, kc.ss);
    const double urms = 2.0 / std::sqrt(2.0);
    // Urms^2 = 2, so Ueff^2 = 0.25 + 0.225 = 0.475 and Ueff = 0.69 m/s.
    const double ueff = std::sqrt(0.25 + 0.018 / 0.16 * urms * urms);
    const cap c = capacity_of(svr(0.0005, 0.5, ueff, 0.0002, 1.0), 0.5, 0.0005, 1e-5);
    EXPECT_LE(rel_err(kc.ss.CtstarP(1, 1), c.c), 1e-4);
}

TEST(SedCapacity, ContractHoldsAndThreadsDoNotChangeResults) {
    // A field of cells from still to fast, shallow to deep, dry and wet,
    // with and without waves: C* in [0, cap_max], rsk in [0, 1], finite,
    // and the same bits on 1 and 8 threads; all five formulas.
    const int n = 6000;
    std::vector<std::pair<const char*, capac_fn>> five = all_formulas;
    five.emplace_back("lundvarl", sedcapac_lundvarl);
    for (int mode : {2, 3}) {
        for (const auto& [name, fn] : five) {
            SCOPED_TRACE(::testing::Message() << name << " run mode " << mode);
            kernel_case kc;
            kc.build(n, {0.00006, 0.0002, 0.001});
            kc.run_mode = mode;
            // A low maximum, a tenth of the 200 in the references, so that the upper bound is put
            // to use.
            kc.sp.cap_max = 20.0f;
            kc.sp.wave_sed_on = true;
            for (int i = 1; i <= n; ++i) {
                // x runs from just above 0 to 1. Speed, orbital velocity, wave height, dissipation
                // and hiding factor each sweep their range a different number of times over it,
                // which mixes slow and fast flow with weak and strong waves at many depths.
                const float x = static_cast<float>(i) / static_cast<float>(n);
                kc.fs.iwet(i) = i % 17 == 0 ? 0 : 1;
                kc.fs.h(i) = 0.01f + 12.0f * x * x;
                kc.current(i, 3.0f * std::fmod(7.3f * x, 1.0f));
                kc.fs.v(i) = 0.3f * kc.fs.u(i);
                kc.wf.worb(i) = 2.0f * std::fmod(3.1f * x, 1.0f);
                kc.wf.worbrep(i) = 0.9f * kc.wf.worb(i);
                kc.wf.wper(i) = 2.0f + 10.0f * x;
                kc.wf.wang(i) = 6.0f * x - 3.0f;
                kc.wf.whgt(i) = kc.wf.whgt_w2(i) =
                    std::fmin(0.7f * kc.fs.h(i), 3.0f * std::fmod(5.7f * x, 1.0f));
                kc.wf.wlen(i) = 10.0f + 90.0f * x;
                kc.wf.wdiss(i) = 30.0f * std::fmod(2.3f * x, 1.0f);
                kc.ss.d90(i) = 1.5f * kc.ss.d50(i);
                for (int k = 1; k <= 3; ++k) kc.ss.varsigma(i, k) = 0.5f + std::fmod(11.0f * x, 1.5f);
            }
            with_threads(1, [&] { fn(kc.env(), kc.sp, kc.ss); });
            // Copied before the arrays are overwritten for the second run.
            const mat1<float> c1 = kc.ss.CtstarP, r1 = kc.ss.rsk;
            // A value outside both allowed ranges: an entry that the run on 8 threads fails to
            // write is then counted as bad.
            kc.ss.CtstarP.fill(-1.0f);
            kc.ss.rsk.fill(-1.0f);
            with_threads(8, [&] { fn(kc.env(), kc.sp, kc.ss); });
            int bad = 0;
            for (int i = 1; i <= n; ++i)
                for (int k = 1; k <= 3; ++k) {
                    const float c = kc.ss.CtstarP(i, k), r = kc.ss.rsk(i, k);
                    // Written as a negated range test so that NaN, for which each comparison is
                    // false, counts as bad too.
                    if (!(c >= 0.0f && c <= kc.sp.cap_max && r >= 0.0f && r <= 1.0f)) ++bad;
                    // Compares the bits, not the values, so even 0 and -0 would count as
                    // different.
                    if (std::memcmp(&c, &c1(i, k), sizeof c) != 0 ||
                        std::memcmp(&r, &r1(i, k), sizeof r) != 0)
                        ++bad;
                }
            EXPECT_EQ(bad, 0);
        }
    }
}

}  // namespace
}  // namespace qel
