// Wave formulas of the flow side: orbital velocities, breaker height,
// breaking closures, the wave-number iterations and their reports.
#include "wave/wave_flow_formulas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control/fatal.hpp"
#include "wave_fixture.hpp"

namespace {

using namespace qel;

// Arguments run depth, height, period, wavelength. The first call comes to pi * 0.78 / (2 *
// 1.6145) = 0.7589; the raw H = 1 and T = 1.5 would give about 1.30, so the one number shows that
// both limits act.
TEST(OrbitalVelocity, CapsHeightAndPeriodAndStaysPositiveInDeepWater) {
    // H capped at 0.78 h, T raised to 2 s, sinh(2 pi / 5) = 1.6145
    EXPECT_NEAR(orbital_velocity(1.0f, 1.0f, 1.5f, 5.0f), 0.7589f, 1e-4f);
    // 2 pi h / L above 10: sinh(10) in the denominator
    const float deep = orbital_velocity(100.0f, 1.0f, 8.0f, 10.0f);
    EXPECT_GT(deep, 0.0f);
    // 2 pi * 100 / 10 = 62.8 is held at 10, which gives pi / (8 * 11013), about 3.57e-5. Without
    // the hold the result would be near 4e-28: still positive, so the check above would pass and
    // this one would not.
    EXPECT_NEAR(deep, 3.14159265f / (8.0f * std::sinh(10.0f)), 1e-8f);
}

TEST(OrbitalVelocity, NoWaterOrNoPeriodGivesNoVelocity) {
    EXPECT_EQ(orbital_velocity(0.0f, 1.0f, 8.0f, 50.0f), 0.0f);
    EXPECT_EQ(orbital_velocity(-1.0f, 1.0f, 8.0f, 50.0f), 0.0f);
    EXPECT_EQ(orbital_velocity_alt(2.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ(orbital_velocity_alt(0.0f, 1.0f, 8.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(orbital_velocity_alt(2.0f, 1.0f, 8.0f)));
    EXPECT_GT(orbital_velocity_alt(2.0f, 1.0f, 8.0f), 0.0f);
    // The spectral form takes height and peak period first and the depth fifth: this call has no
    // water, the next no period, where bin frequencies of the form x / Tp would divide by zero.
    EXPECT_EQ(orbital_velocity_spec(1.0f, 8.0f, 0.0f, 3.3f, 0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(orbital_velocity_spec(1.0f, 0.0f, 0.0f, 3.3f, 5.0f, 0.0f, 0.0f), 0.0f);
}

TEST(BreakHeightKh, LimitsOfDeepAndShallowWater) {
    EXPECT_EQ(break_height_kh(5.0f, 0.0f), 0.0f);
    float out = -1.0f;
    // The overload with a third argument returns the height and also writes it there; out starts
    // at -1 so that a path leaving it unwritten would show.
    EXPECT_EQ(break_height_kh(5.0f, 0.0f, out), 0.0f);
    EXPECT_EQ(out, 0.0f);
    // deep water: Hb k -> 0.88
    EXPECT_NEAR(break_height_kh(100.0f, 0.5f) * 0.5f, 0.88f, 1e-5f);
    // shallow water: Hb / h -> 0.29 + 0.76 kh
    const float h = 1.0f, k = 0.01f;
    // At kh = 0.01 the limit is 0.29 + 0.0076 = 0.2976. The tolerance of 1e-4 is far below 0.0076,
    // so the slope in kh is tested along with the constant.
    EXPECT_NEAR(break_height_kh(h, k) / h, 0.29f + 0.76f * k * h, 1e-4f);
}

TEST(BreakFracExp, FractionAtAndBelowTheBreakerHeight) {
    // The outputs start at values the first call must replace, so a forgotten write of Q or flag
    // cannot pass.
    float Q = 0.7f, D = 1.0f, rate = 1.0f;
    int flag = 5;
    break_frac_exp(2.0f, 2.0f, 0.1f, Q, D, flag, rate);
    EXPECT_EQ(Q, 1.0f);
    EXPECT_EQ(flag, 1);
    // continuous at H = Hb
    float Qb = 0.0f;
    break_frac_exp(2.0f, 2.0f * (1.0f - 1e-5f), 0.1f, Qb, D, flag, rate);
    EXPECT_NEAR(Qb, 1.0f, 1e-4f);
    break_frac_exp(2.0f, 1.6f, 0.1f, Q, D, flag, rate);
    EXPECT_NEAR(Q, 0.3823f, 1e-4f);
    // H / Hb = 0.5: 0.0146 is below 0.02, all four outputs 0
    Q = 0.7f;
    break_frac_exp(2.0f, 1.0f, 0.1f, Q, D, flag, rate);
    // Q was set back to 0.7, and the other outputs come in from the call at H = 1.6, so these
    // zeros have to be written by the closure itself.
    EXPECT_EQ(Q, 0.0f);
    EXPECT_EQ(D, 0.0f);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(rate, 0.0f);
}

TEST(BreakFracExp, RateIsDissipationOverWaveEnergy) {
    float Q = 0.0f, D = 0.0f, rate = 0.0f;
    int flag = 0;
    const float H = 1.7f;
    break_frac_exp(2.0f, H, 0.125f, Q, D, flag, rate);
    // D is a sink and therefore negative. Were it 0, the rate check below would hold trivially as
    // 0 = 0, hence the assertion first.
    ASSERT_LT(D, 0.0f);
    EXPECT_NEAR(rate, -D / (9.81f * H * H / 8.0f), 1e-6f);
    float Qe = 0.0f, De = 0.0f, re = 0.0f;
    break_frac_erf(3.0f, 1.0f, H, 0.125f, Qe, De, flag, re);
    ASSERT_LT(De, 0.0f);
    EXPECT_NEAR(re, -De / (9.81f * H * H / 8.0f), 1e-6f);
}

// Q keeps the caller's 0.42 at a height of 0.5e-4, while D, flag and rate are cleared. A caller
// that needs a fraction there must set Q beforehand.
TEST(BreakFracClosures, TinyHeightLeavesFractionAndZerosTheRest) {
    for (int closure = 0; closure < 2; ++closure) {
        float Q = 0.42f, D = 1.0f, rate = 1.0f;
        int flag = 1;
        if (closure == 0)
            break_frac_exp(1.0f, 0.5e-4f, 0.1f, Q, D, flag, rate);
        else
            break_frac_erf(2.0f, 1.0f, 0.5e-4f, 0.1f, Q, D, flag, rate);
        EXPECT_EQ(Q, 0.42f) << closure;
        EXPECT_EQ(D, 0.0f) << closure;
        EXPECT_EQ(flag, 0) << closure;
        EXPECT_EQ(rate, 0.0f) << closure;
    }
}

TEST(BreakFracErf, ZeroBreakerHeightAndUnitRatioBreakFully) {
    float Q = 0.0f, D = 0.0f, rate = 0.0f;
    int flag = 0;
    // The erf closure has one argument more than the exp closure, in front of the breaker height.
    // The breaker height is 0 here, so a ratio H / Hb has no finite value and full breaking must
    // come from a case of its own.
    break_frac_erf(2.0f, 0.0f, 1.0f, 0.1f, Q, D, flag, rate);
    EXPECT_EQ(Q, 1.0f);
    // R = 1 gives 1.0244, clamped
    break_frac_erf(2.0f, 1.0f, 1.0f, 0.1f, Q, D, flag, rate);
    EXPECT_EQ(Q, 1.0f);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(D, -2.601269f * 0.1f * 1.0f / 2.0f, 1e-6f);
}

TEST(WavenumberCurIter, DispersionWithAndWithoutCurrent) {
    // Check by hand: 9.81 * 0.1216 * tanh(1.216) = 1.000 = w^2. With u = 0.5 along the waves, the
    // relative frequency is 1 - 0.5 * 0.1123 = 0.944, and 9.81 * 0.1123 * tanh(1.123) = 0.891 is
    // its square.
    EXPECT_NEAR(wavenumber_cur_iter(1.0f, 0.0f, 10.0f, 0.0f, 0.0f), 0.1216f, 1e-4f);
    EXPECT_NEAR(wavenumber_cur_iter(1.0f, 0.0f, 10.0f, 0.5f, 0.0f), 0.1123f, 1e-4f);
    // deep water: w^2 / g
    EXPECT_NEAR(wavenumber_cur_iter(2.0f, 0.3f, 200.0f, 0.0f, 0.0f), 4.0f / 9.81f, 1e-3f);
    // an absent tolerance is 0.001
    EXPECT_EQ(wavenumber_cur_iter(1.0f, 0.0f, 10.0f, 0.5f, 0.0f),
              wavenumber_cur_iter(1.0f, 0.0f, 10.0f, 0.5f, 0.0f, 0.001f));
    const float k = wavenumber_cur_iter(1.0f, 0.0f, 10.0f, 0.0f, 0.0f);
    EXPECT_NEAR(wavelength_cur_iter(1.0f, 0.0f, 10.0f, 0.0f, 0.0f), 6.2831853f / k, 1e-3f);
    // no water: no wave number, no report
    EXPECT_EQ(wavenumber_cur_iter(1.0f, 0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
}

TEST(WavenumberCurAlt, CelerityOfTheIteratedWaveNumber) {
    float cp, cg, sigma, k;
    // The argument order differs from wavenumber_cur_iter: the angular frequency stands fifth,
    // after direction, depth and current. Without current sigma equals it, so cp = sigma / k = 1 /
    // k.
    wavenumber_cur_alt(0.0f, 10.0f, 0.0f, 0.0f, 1.0f, cp, cg, sigma, k);
    EXPECT_NEAR(k, 0.1216f, 2e-4f);
    EXPECT_EQ(sigma, 1.0f);
    EXPECT_NEAR(cp, 1.0f / k, 1e-5f);
    // The group velocity lies between its deep-water limit cp / 2 and its shallow-water limit cp;
    // kh = 1.2 is well inside both.
    EXPECT_GT(cg, 0.5f * cp);
    EXPECT_LT(cg, cp);
}

class WaveNumberReports : public qel::wavetest::wave_fixture {};

TEST_F(WaveNumberReports, NanReportWritesSixLinesToConsoleAndLog) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float k = 0.0f;
    const auto out = console([&] { k = wavenumber_cur_iter(1.0f, 0.0f, 10.0f, nan, 0.0f); });
    const std::vector<std::string> want = {" ERROR: Calculated NaN value for wk in wavenumber",
                                           " wa= 1.0",
                                           " wd= 0.0",
                                           " h= 10.0",
                                           " u= NaN",
                                           " v= 0.0"};
    EXPECT_EQ(out, want);
    EXPECT_EQ(log(), want);
    // the result is the first guess without current
    const float x = 1.0f * std::sqrt(10.0f / 9.81f);
    // With x = 1.0096 this is about 0.1219, close to the converged 0.1216: after the report the
    // caller goes on with a finite number, not with NaN.
    EXPECT_NEAR(k, x * x / std::pow(1.0f - std::exp(-std::pow(x, 2.4908f)), 0.4015f) / 10.0f, 1e-6f);
}

TEST_F(WaveNumberReports, AltNanInParallelLoopIsRaisedAfterTheLoop) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    wave_alt_note note;
    bool escaped = false;
    console([&] {
#pragma omp parallel for schedule(static)
        for (int n = 0; n < 64; ++n) {
            float cp, cg, s, k;
            // An exception may not leave an OpenMP loop body, so the call is given a note to
            // record its failure in. The catch turns a throw into a failed expectation instead of
            // a terminated test program.
            try {
                wavenumber_cur_alt(0.0f, 10.0f, n == 17 ? nan : 0.0f, 0.0f, 1.0f, cp, cg, s, k, &note);
            } catch (...) {
#pragma omp critical
                escaped = true;
            }
        }
    });
    EXPECT_FALSE(escaped);
    ASSERT_TRUE(note.failed);
    EXPECT_TRUE(std::isnan(note.u));
    const auto out = fatal_console([&] { wave_alt_raise(note); });
    ASSERT_FALSE(out.empty());
    bool found = false;
    for (const auto& l : out) found = found || l == "ERROR: Calculated NaN value for wk in wavenumber";
    EXPECT_TRUE(found);
    // serial use without a note ends the run at once
    const auto serial = fatal_console([&] {
        float cp, cg, s, k;
        wavenumber_cur_alt(0.0f, 10.0f, nan, 0.0f, 1.0f, cp, cg, s, k);
    });
    EXPECT_FALSE(serial.empty());
}

TEST(OrbitalVelocitySpec, SumsExactly97BinsFromFifthToFiveTimesThePeak) {
    const float Tp = 8.0f, Hs = 1.5f, gam = 3.3f, h = 6.0f;
    EXPECT_FLOAT_EQ(orbital_spec_freq(0, Tp), 0.2f / Tp);
    EXPECT_FLOAT_EQ(orbital_spec_freq(96, Tp), 5.0f / Tp);
    // The bins run over x = f Tp = 0.2 + 0.05 n, and n = 96 gives 5.0. An integer count fixes the
    // number of terms, which a loop stepping the frequency in floats could miss by one through
    // rounding.
    EXPECT_EQ(orbital_spec_nbins, 97);
    float su = 0.0f, fsu = 0.0f;
    for (int n = 0; n < 97; ++n) {
        const float x = 0.2f + 0.05f * n;
        const float f = x / Tp;
        // The peak width is 2 * 0.07^2 = 0.0098 up to the peak and 2 * 0.09^2 = 0.0162 above it,
        // as in the JONSWAP spectrum.
        const float s2 = x <= 1.0f ? 0.0098f : 0.0162f;
        const float S = 0.20519374f * Hs * Hs / std::pow(Tp, 4.0f) / std::pow(f, 5.0f) *
                        std::exp(-1.25f / std::pow(x, 4.0f)) *
                        std::pow(gam, std::exp(-(x - 1) * (x - 1) / s2));
        const float k = wavenumber_cur_iter(6.2831853f * f, 0.0f, h, 0.0f, 0.0f, 0.001f);
        const float a = 6.2831853f * f / std::sinh(k * h);
        su += S * a * a;
        fsu += f * S * a * a;
    }
    float tm = 0.0f;
    const float ub = orbital_velocity_spec(Hs, Tp, 0.0f, gam, h, 0.0f, 0.0f, &tm);
    // The bin width is 0.05 / Tp. It cancels in the mean period below, which is the ratio of the
    // two sums.
    EXPECT_NEAR(ub, std::sqrt(2.0f * 0.05f / Tp * su), 1e-5f);
    EXPECT_NEAR(tm, su / fsu, 1e-4f);
    EXPECT_GT(tm, 0.0f);
}

TEST(UrsellSkewness, LongWaveInShallowWaterHasLargeUrsellNumber) {
    // Standard output is captured just to keep the function's printing out of the test report; the
    // text is dropped.
    testing::internal::CaptureStdout();
    const ursell_result r = ursell_skewness(0.5f, 2.0f, 10.0f);
    testing::internal::GetCapturedStdout();
    EXPECT_GT(r.ursell, 10.0f);
    EXPECT_GT(r.wlen, 10.0f * std::sqrt(9.81f * 2.0f));  // longer than the linear shallow-water length
    EXPECT_NEAR(r.celerity, r.wlen / 10.0f, 1e-3f);
    EXPECT_LE(r.skew, 0.125f);
}

}  // namespace
