// The adaptation coefficient alpha = U h/(L ws) by each method, with the
// lengths of the combined methods, against the formulas in double
// precision; dry and still cells, the length floor, the fall velocity of a
// graded and of a single-size bed.
#include "sediment/adaptation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sed_kernel_fixture.hpp"

namespace qel {
namespace {

using namespace sedtest;

// Soulsby (1997) settling velocity in clear water.
double ws_ref(double d) {
    const double ds = dstar_ref(d);
    return nu_ref / d * (std::sqrt(10.36 * 10.36 + 1.049 * ds * ds * ds) - 10.36);
}

// Cells: 1 wet and moving (h 4 m, U 0.8 m/s), 2 dry, 3 still, 4 wet and
// 1 cm deep; a graded bed of d50 0.3 mm.
struct adapt_case : kernel_case {
    void setup(int tot, int bed = 1, int susp = 1) {
        build(4, {0.0002, 0.0006});
        sp.adapt_tot = tot;
        sp.adapt_bed = bed;
        sp.adapt_susp = susp;
        fs.h(1) = 4.0f;
        current(1, 0.8f);
        fs.iwet(2) = 0;
        current(2, 0.8f);
        fs.h(4) = 0.01f;
        current(4, 0.5f);
        for (int i = 1; i <= 4; ++i) {
            ss.d50(i) = 0.0003f;
            ss.d90(i) = 0.0005f;
        }
        ss.vLbed.assign(4, sp.adapt_len_bed);
        ss.vLsus.assign(4, sp.adapt_len_susp);
        ss.vLtot.assign(4, sp.adapt_len_tot);
        ss.alphat.fill(-1.0f);
    }
    void run() { adaptcoef(env(), sp, ss); }
};

TEST(SedAdaptation, CoefficientOfTheSingleLengthMethods) {
    const double ws = ws_ref(0.0003);
    for (int tot = 1; tot <= 4; ++tot) {
        SCOPED_TRACE(tot);
        adapt_case c;
        c.setup(tot);
        c.ss.vLtot(1) = 25.0f;
        c.run();
        double expect = 0.0;
        switch (tot) {
            case 1:
                expect = 0.8 * 4.0 / (ws * 10.0);
                break;
            case 2:
                expect = 4.0 / (ws * 2.0);
                break;  // h/(ws T), whatever the current
            case 3:
                expect = 0.8 * 4.0 / (ws * 25.0);
                break;
            case 4:
                expect = 0.8 * 4.0 / (ws * 10.0);
                break;  // dzb 0: the erosion length
        }
        EXPECT_LT(rel_err(c.ss.alphat(1), expect), 1e-5);
        EXPECT_EQ(c.ss.alphat(2), 0.0f);  // dry
        if (tot == 2)
            EXPECT_LT(rel_err(c.ss.alphat(3), 5.0 / (ws * 2.0)), 1e-5);
        else
            EXPECT_EQ(c.ss.alphat(3), 0.0f);  // still
    }
    adapt_case c;
    c.setup(4);
    c.ss.dzb(1) = 1e-6f;  // deposition: the deposition length
    c.run();
    EXPECT_LT(rel_err(c.ss.alphat(1), 0.8 * 4.0 / (ws * 5.0)), 1e-5);
}

TEST(SedAdaptation, CombinedBedAndSuspendedLengths) {
    {
        // Method 5 with constant lengths: the larger of the two
        adapt_case c;
        c.setup(5);
        c.ss.vLbed.fill(7.0f);  // the constant lengths of the set-up
        c.ss.vLsus.fill(12.0f);
        c.run();
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(c.ss.vLtot(i), 12.0f);
    }
    for (float r : {0.0f, 1.0f, 0.25f}) {
        // Method 6: bed length h/T_bed = 2 m and suspended length 5 hdry
        // (XBEACH: Ts = max(0.05 h/ws, 0.2) U, below the floor here)
        adapt_case c;
        c.setup(6, 2, 8);
        c.ss.rstot.fill(r);
        c.run();
        const double lbed = 4.0 / 2.0;
        const double ws = ws_ref(0.0003);
        const double lsus = std::max(std::max(0.05 * 4.0 / ws, 0.2) * 0.8, 0.25);
        EXPECT_LT(rel_err(c.ss.vLtot(1), (1.0 - r) * lbed + r * lsus), 1e-5) << r;
        EXPECT_LT(rel_err(c.ss.alphat(1), 0.8 * 4.0 / (ws * c.ss.vLtot(1))), 1e-5);
    }
}

TEST(SedAdaptation, ComputedLengthsAreAtLeastFiveDryingDepths) {
    // Every computed length, dry and still cells included, is at least 5 hdry
    for (int bed : {2, 4, 5})
        for (int susp = 2; susp <= 8; ++susp) {
            adapt_case c;
            c.setup(5, bed, susp);
            c.sp.adapt_erolen_bed = c.sp.adapt_deplen_bed = 0.01f;
            c.sp.adapt_erolen_susp = c.sp.adapt_deplen_susp = 0.01f;
            c.run();
            for (int i = 1; i <= 4; ++i) {
                EXPECT_GE(c.ss.vLbed(i), 0.25f) << bed << " " << susp << " " << i;
                EXPECT_GE(c.ss.vLsus(i), 0.25f) << bed << " " << susp << " " << i;
                EXPECT_TRUE(std::isfinite(c.ss.alphat(i)));
            }
            EXPECT_EQ(c.ss.alphat(2), 0.0f);
        }
    // XBEACH: 0.05 h/ws below 0.2 s gives Ts = 0.2 s (length above the floor)
    adapt_case c;
    c.setup(5, 1, 8);
    c.fs.h(1) = 0.05f;
    c.current(1, 3.0f);
    c.run();
    EXPECT_FLOAT_EQ(c.ss.vLsus(1), 0.6f);
}

TEST(SedAdaptation, SingleSizeUsesTheClassFallVelocity) {
    adapt_case c;
    c.setup(1);
    c.sp.single_size = true;
    c.ss.wsfall(1) = 0.05f;
    c.run();
    EXPECT_LT(rel_err(c.ss.alphat(1), 0.8 * 4.0 / (0.05 * 10.0)), 1e-6);
}

TEST(SedAdaptation, ThreadsDoNotChangeResults) {
    const int n = 6000;
    for (int tot = 1; tot <= 6; ++tot) {
        kernel_case c;
        c.build(n, {0.0002, 0.0006});
        c.sp.adapt_tot = tot;
        c.sp.adapt_bed = 5;
        c.sp.adapt_susp = 1 + tot;
        c.ss.vLbed.assign(n, 10.0f);
        c.ss.vLsus.assign(n, 10.0f);
        c.ss.vLtot.assign(n, 10.0f);
        for (int i = 1; i <= n; ++i) {
            const float x = static_cast<float>(i) / static_cast<float>(n);
            c.fs.h(i) = 0.1f + 5.0f * x;
            c.current(i, 2.0f * std::fmod(5.3f * x, 1.0f));
            c.ss.d50(i) = 0.0001f + 0.001f * x;
            c.ss.rstot(i) = x;
        }
        const sed_state start = c.ss;
        with_threads(1, [&] { adaptcoef(c.env(), c.sp, c.ss); });
        const sed_state one = c.ss;
        c.ss = start;
        with_threads(8, [&] { adaptcoef(c.env(), c.sp, c.ss); });
        EXPECT_EQ(std::memcmp(one.alphat.data(), c.ss.alphat.data(), n * sizeof(float)), 0) << tot;
        EXPECT_EQ(std::memcmp(one.vLtot.data(), c.ss.vLtot.data(), n * sizeof(float)), 0) << tot;
    }
}

}  // namespace
}  // namespace qel
