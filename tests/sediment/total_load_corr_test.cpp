// The total-load correction factor: its limits (pure suspended load, pure
// bed load, dry cells), its bounds over the whole range of flows, the
// finite Rouse correction in still water, and the exponential profile of a
// fine sand under the step's vertical mixing.
#include "sediment/total_load_corr.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "capacity_case.hpp"
#include "sediment/vertical_mixing.hpp"

namespace qel {
namespace {

using sedtest::capacity_case;

using btk_routine = void (*)(const sed_flow_env&, const sed_params&, sed_state&);

// A state with the tables of the method built: 1 exponential, 2 Rouse.
capacity_case with_tables(int n, std::vector<float> d_mm, int method) {
    capacity_case cc(n, d_mm);
    cc.sp.btk_method = method;
    btk_tables_init(method, cc.ss.tables);
    return cc;
}

btk_routine routine_of(int method) {
    return method == 1 ? btklogexp : btklogrouse;
}

// Wet cell i: depth h, speed U, friction velocity u*, diffusivity eps.
void flow(capacity_case& cc, int i, float h, float u, float ustar, float eps) {
    cc.current(i, h, u);
    cc.bed_stress(i, ustar);
    cc.fr.uelwc(i) = u;
    for (int k = 1; k <= cc.sp.nsed; ++k) cc.ss.epsvk(i, k) = eps;
}

TEST(TotalLoadCorrection, DryCellGivesOneOneZero) {
    for (int method : {1, 2}) {
        capacity_case cc = with_tables(2, {0.2f, 1.0f}, method);
        flow(cc, 1, 0.05f, 0.8f, 0.05f, 0.01f);
        cc.fs.iwet(1) = 0;
        for (int k = 1; k <= 2; ++k) cc.ss.ubk(1, k) = 3.0f;
        routine_of(method)(cc.env(), cc.sp, cc.ss);
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ(cc.ss.btk(1, k), 1.0f) << method;
            EXPECT_EQ(cc.ss.bsk(1, k), 1.0f) << method;
            EXPECT_EQ(cc.ss.ubk(1, k), 0.0f) << method;
        }
    }
}

TEST(TotalLoadCorrection, SuspendedLoadGivesBskAndBedLoadGivesTheVelocityRatio) {
    const double g = 9.81;
    for (int method : {1, 2}) {
        // Class 1 fine sand below its threshold in slow water, class 2 coarse sand moving
        capacity_case cc = with_tables(3, {0.2f, 1.0f}, method);
        flow(cc, 1, 3.0f, 0.05f, 0.003f, 0.001f);
        flow(cc, 2, 2.0f, 1.5f, 0.08f, 0.02f);
        flow(cc, 3, 2.0f, 1.5f, 0.08f, 0.02f);
        for (int k = 1; k <= 2; ++k) {
            cc.ss.rsk(1, k) = 0.0f;
            cc.ss.rsk(2, k) = 0.0f;
            cc.ss.rsk(3, k) = 1.0f;
        }
        routine_of(method)(cc.env(), cc.sp, cc.ss);
        // Below the threshold the bed-load velocity is ~0: the ratio counts as 0.2
        EXPECT_FLOAT_EQ(cc.ss.btk(1, 1), 0.2f) << method;
        // Above: R = ub/U with ub = 1.64 sqrt((s-1) g d (tau'/taucr - 1)),
        // tau' = min(d50^(1/6)/20/n, 1)^1.5 taub
        const double s = double(cc.sp.rhosed) / cc.hp.rhow, d = cc.ss.diam(2);
        const double nr =
            std::fmin(std::pow(double(cc.ss.d50(2)), 1.0 / 6.0) / 20.0 / cc.fr.manning_n(2), 1.0);
        const double tau = std::pow(nr, 1.5) * cc.fr.taub(2);
        ASSERT_GT(tau, double(cc.ss.taucr(2)));
        const double ub = 1.64 * std::sqrt((s - 1.0) * g * d * (tau / cc.ss.taucr(2) - 1.0));
        const double r = std::fmin(ub / 1.5, 1.0);
        ASSERT_GT(r, 0.2);
        EXPECT_NEAR(cc.ss.ubk(2, 2), ub, 1e-5 * ub) << method;
        EXPECT_NEAR(cc.ss.btk(2, 2), r, 1e-5) << method;
        // Pure suspended load takes the profile factor
        for (int k = 1; k <= 2; ++k) EXPECT_FLOAT_EQ(cc.ss.btk(3, k), cc.ss.bsk(3, k)) << method;
    }
}

TEST(TotalLoadCorrection, StaysWithinItsBoundsAndFiniteAtZeroFrictionVelocity) {
    // A sweep of depths, speeds, friction velocities (0 included, as a
    // still wet cell may hold), diffusivities (0 included) and fractions.
    const std::vector<float> hs{0.06f, 0.5f, 5.0f, 30.0f};
    const std::vector<float> us{0.0f, 0.01f, 0.5f, 3.0f};
    const std::vector<float> ustars{0.0f, 1.0e-4f, 0.02f, 0.3f};
    const std::vector<float> rs{0.0f, 0.3f, 1.0f};
    const int n = static_cast<int>(hs.size() * us.size() * ustars.size() * rs.size());
    for (int method : {1, 2}) {
        capacity_case cc = with_tables(n, {0.063f, 0.3f, 4.0f}, method);
        int i = 0;
        for (float h : hs)
            for (float u : us)
                for (float ust : ustars)
                    for (float r : rs) {
                        ++i;
                        flow(cc, i, h, u, ust, ust * h * 0.0667f);
                        if (ust == 0.0f) cc.fr.ustar(i) = 0.0f;
                        for (int k = 1; k <= 3; ++k) cc.ss.rsk(i, k) = r;
                    }
        routine_of(method)(cc.env(), cc.sp, cc.ss);
        for (int j = 1; j <= n; ++j)
            for (int k = 1; k <= 3; ++k) {
                const float bt = cc.ss.btk(j, k), bs = cc.ss.bsk(j, k);
                EXPECT_TRUE(bt >= 0.1f && bt <= 1.0f)
                    << method << " cell " << j << " class " << k << ": " << bt;
                EXPECT_TRUE(bs >= 0.41f && bs <= 1.0f)
                    << method << " cell " << j << " class " << k << ": " << bs;
                EXPECT_TRUE(std::isfinite(cc.ss.ubk(j, k)));
                if (method == 2) {
                    EXPECT_LE(cc.ss.ubk(j, k), cc.fs.uv(j) + 1.0e-20f);
                }
            }
    }
}

TEST(TotalLoadCorrection, FineSandLiesInsideTheExponentialAxisUnderTheStepMixing) {
    // 0.2 mm sand in 5 m of water at u* = 0.05 m/s, no waves, no wind
    capacity_case cc = with_tables(1, {0.2f}, 1);
    flow(cc, 1, 5.0f, 1.0f, 0.05f, 0.0f);
    cc.ss.rsk(1, 1) = 1.0f;
    const q3d_env q{cc.env(), cc.met, cc.rol};
    sed_vertical_mixing(q, cc.sp, cc.ss);
    btklogexp(cc.env(), cc.sp, cc.ss);
    const double y = 5.0 * cc.ss.wsfall(1) / cc.ss.epsvk(1, 1);
    EXPECT_NEAR(y, 6.8, 0.02 * 6.8);
    // Inside the table: the factor is a proper interpolation, not an end value
    EXPECT_GT(cc.ss.bsk(1, 1), 0.6f);
    EXPECT_LT(cc.ss.bsk(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(cc.ss.btk(1, 1), cc.ss.bsk(1, 1));
}

}  // namespace
}  // namespace qel
