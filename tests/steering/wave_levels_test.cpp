// The blend of the two steering levels in time, the renormalised direction
// and the ramp of the wave forcing on the flow grid.
#include "steering/wave_levels.hpp"

#include <gtest/gtest.h>

#include <cmath>


namespace {

using qel::wave_forcing;

constexpr int n = 6;  // cells, the last two ghost cells of a 4-cell grid
constexpr int nact = 4;

wave_forcing two_levels() {
    wave_forcing wf;
    for (qel::vec1<float>* a :
         {&wf.whgt, &wf.whgt_w1, &wf.whgt_w2, &wf.wper, &wf.wper_w1, &wf.wper_w2, &wf.wdiss, &wf.wdiss_w1,
          &wf.wdiss_w2, &wf.wbrkind, &wf.wbrkind_w1, &wf.wbrkind_w2, &wf.wavestrx, &wf.wavestrx_w1,
          &wf.wavestrx_w2, &wf.wavestry, &wf.wavestry_w1, &wf.wavestry_w2, &wf.wunitx, &wf.wunitx_w1,
          &wf.wunitx_w2, &wf.wunity, &wf.wunity_w1, &wf.wunity_w2, &wf.wang, &wf.rol_energy})
        a->assign(n, 0.0f);
    for (int i = 1; i <= n; ++i) {
        wf.whgt_w1(i) = 1.0f, wf.whgt_w2(i) = 2.0f;
        wf.wper_w1(i) = 8.0f, wf.wper_w2(i) = 12.0f;
        wf.wdiss_w1(i) = 10.0f, wf.wdiss_w2(i) = 30.0f;
        wf.wbrkind_w1(i) = 0.0f, wf.wbrkind_w2(i) = 1.0f;
        wf.wavestrx_w1(i) = 0.4f, wf.wavestrx_w2(i) = 0.8f;
        wf.wavestry_w1(i) = -0.2f, wf.wavestry_w2(i) = 0.2f;
        wf.wunitx_w1(i) = 1.0f, wf.wunitx_w2(i) = 0.0f;
        wf.wunity_w1(i) = 0.0f, wf.wunity_w2(i) = 1.0f;
    }
    return wf;
}

TEST(WaveBlend, LevelsBlendLinearlyBetweenTheSteeringTimes) {
    struct blend_case {
        float t;
        bool interp;
        float w;  // expected weight of the newer level
    };
    // T1 = 3600, T2 = 7200
    for (const blend_case c : {blend_case{3000.0f, true, 0.0f}, blend_case{3600.0f, true, 0.0f},
                               blend_case{4500.0f, true, 0.25f}, blend_case{5400.0f, true, 0.5f},
                               blend_case{7200.0f, true, 1.0f}, blend_case{9000.0f, true, 1.0f},
                               // without the blend in time the older level holds until T2
                               blend_case{5400.0f, false, 0.0f}, blend_case{7199.0f, false, 0.0f},
                               blend_case{7200.0f, false, 1.0f}}) {
        wave_forcing wf = two_levels();
        qel::wave_blend(c.t, 3600.0f, 7200.0f, c.interp, wf, n);
        for (int i = 1; i <= n; ++i) {
            EXPECT_NEAR(wf.whgt(i), 1.0f + c.w, 1e-6f) << c.t;
            EXPECT_NEAR(wf.wper(i), 8.0f + 4.0f * c.w, 1e-5f) << c.t;
            EXPECT_NEAR(wf.wdiss(i), 10.0f + 20.0f * c.w, 1e-5f) << c.t;
            EXPECT_NEAR(wf.wbrkind(i), c.w, 1e-6f) << c.t;
            EXPECT_NEAR(wf.wavestrx(i), 0.4f + 0.4f * c.w, 1e-6f) << c.t;
            EXPECT_NEAR(wf.wavestry(i), -0.2f + 0.4f * c.w, 1e-6f) << c.t;
            // the direction turns from x towards y, a unit vector throughout
            EXPECT_NEAR(std::hypot(wf.wunitx(i), wf.wunity(i)), 1.0f, 1e-6f) << c.t;
            EXPECT_NEAR(wf.wang(i), std::atan2(c.w, 1.0f - c.w), 1e-5f) << c.t;
        }
    }
}

TEST(WaveBlend, OppositeDirectionsBlendIntoAUnitVectorOrZero) {
    // east at T1, west at T2: a quarter of the way the blend is 0.5 east,
    // made a unit vector again; halfway it vanishes and stays zero
    wave_forcing wf = two_levels();
    for (int i = 1; i <= n; ++i) {
        wf.wunitx_w1(i) = 1.0f, wf.wunity_w1(i) = 0.0f;
        wf.wunitx_w2(i) = -1.0f, wf.wunity_w2(i) = 0.0f;
    }
    qel::wave_blend(4500.0f, 3600.0f, 7200.0f, true, wf, n);
    EXPECT_FLOAT_EQ(wf.wunitx(1), 1.0f);
    EXPECT_FLOAT_EQ(wf.wunity(1), 0.0f);
    qel::wave_blend(5400.0f, 3600.0f, 7200.0f, true, wf, n);
    EXPECT_EQ(wf.wunitx(2), 0.0f);
    EXPECT_EQ(wf.wunity(2), 0.0f);
    EXPECT_EQ(wf.wang(2), 0.0f);
    EXPECT_FALSE(std::isnan(wf.wang(2)));
}

TEST(WaveBlend, EqualSteeringTimesGiveTheNewerLevelAfterThem) {
    // T1 = T2 (an interval of 0, or the start of a coupled run): the older
    // level at T1 itself, the newer one after it; no division by zero
    wave_forcing wf = two_levels();
    qel::wave_blend(600.0f, 600.0f, 600.0f, true, wf, n);
    EXPECT_FLOAT_EQ(wf.whgt(1), 1.0f);
    qel::wave_blend(660.0f, 600.0f, 600.0f, true, wf, n);
    EXPECT_FLOAT_EQ(wf.whgt(1), 2.0f);
}

TEST(WaveRamp, RampScalesHeightByItsRootAndForcingByItself) {
    struct ramp_case {
        float ramp, hscale;
    };
    for (const ramp_case c : {ramp_case{1.0f, 1.0f}, ramp_case{0.25f, 0.5f}, ramp_case{5e-11f, 0.0f},
                              ramp_case{0.0f, 0.0f}}) {
        for (const bool roller : {false, true}) {
            wave_forcing wf = two_levels();
            qel::wave_blend(7200.0f, 3600.0f, 7200.0f, true, wf, n);
            for (int i = 1; i <= n; ++i) wf.rol_energy(i) = 40.0f;
            qel::wave_ramp(c.ramp, roller, wf, nact);
            for (int i = 1; i <= nact; ++i) {
                EXPECT_FLOAT_EQ(wf.whgt(i), 2.0f * c.hscale) << c.ramp;
                EXPECT_FLOAT_EQ(wf.wavestrx(i), 0.8f * c.ramp) << c.ramp;
                EXPECT_FLOAT_EQ(wf.wavestry(i), 0.2f * c.ramp) << c.ramp;
                EXPECT_FLOAT_EQ(wf.rol_energy(i), roller ? 40.0f * c.ramp : 40.0f) << c.ramp;
                // dissipation, indicator, period and direction are not ramped
                EXPECT_FLOAT_EQ(wf.wdiss(i), 30.0f);
                EXPECT_FLOAT_EQ(wf.wbrkind(i), 1.0f);
                EXPECT_FLOAT_EQ(wf.wper(i), 12.0f);
                EXPECT_FLOAT_EQ(wf.wunity(i), 1.0f);
            }
            // ghost cells are not ramped
            EXPECT_FLOAT_EQ(wf.whgt(n), 2.0f);
            EXPECT_FLOAT_EQ(wf.wavestrx(n), 0.8f);
            // the steering levels never are
            EXPECT_FLOAT_EQ(wf.whgt_w2(1), 2.0f);
            EXPECT_FLOAT_EQ(wf.wavestrx_w2(1), 0.8f);
        }
    }
}

TEST(WaveRamp, PeriodsBelowOneSecondAreRaisedInActiveCellsOnly) {
    wave_forcing wf = two_levels();
    for (int i = 1; i <= n; ++i) wf.wper_w1(i) = wf.wper_w2(i) = 0.3f;
    qel::wave_blend(5000.0f, 3600.0f, 7200.0f, true, wf, n);
    qel::wave_ramp(1.0f, false, wf, nact);
    for (int i = 1; i <= nact; ++i) EXPECT_EQ(wf.wper(i), 1.0f);
    for (int i = nact + 1; i <= n; ++i) EXPECT_FLOAT_EQ(wf.wper(i), 0.3f);
}

TEST(WaveLevels, ShiftAndCurrentFromALevel) {
    wave_forcing wf = two_levels();
    qel::wave_shift_levels(wf, n);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(wf.whgt_w1(i), 2.0f);
        EXPECT_EQ(wf.wunity_w1(i), 1.0f);
        EXPECT_EQ(wf.wavestry_w1(i), 0.2f);
    }
    // a cold start: ramp 0 leaves no height, dissipation or forcing, but
    // the period, indicator and direction as they stand
    qel::wave_current_from_level(wf, 2, 0.0f, n);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(wf.whgt(i), 0.0f);
        EXPECT_EQ(wf.wdiss(i), 0.0f);
        EXPECT_EQ(wf.wavestrx(i), 0.0f);
        EXPECT_EQ(wf.wavestry(i), 0.0f);
        EXPECT_EQ(wf.wper(i), 12.0f);
        EXPECT_EQ(wf.wbrkind(i), 1.0f);
        EXPECT_EQ(wf.wunity(i), 1.0f);
    }
    qel::wave_current_from_level(wf, 2, 0.25f, n);
    EXPECT_FLOAT_EQ(wf.whgt(1), 1.0f);
    EXPECT_FLOAT_EQ(wf.wdiss(1), 7.5f);
    EXPECT_FLOAT_EQ(wf.wavestrx(1), 0.2f);
}

}  // namespace
