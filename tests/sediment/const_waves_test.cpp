// Constant waves by linear wave theory on a sloping bed: the dispersion
// relation at every cell, its deep- and shallow-water limits, the orbital
// velocity, the height cap and a refresh after the depths change.
#include "sediment/const_waves.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "hydro/wave_forcing.hpp"

namespace qel {
namespace {

constexpr double pi = 3.14159265358979323846;

TEST(ConstWaves, LinearTheoryOnASlopingBed) {
    sed_params sp;
    sed_defaults(sp);
    sp.const_wave_hgt = 1.0f;
    sp.const_wave_per = 8.0f;
    sp.const_wave_dir = 30.0f;
    const int n = 200;
    vec1<float> h(n, 0.0f);
    // depths 0.1 to 50 m, evenly in log
    for (int i = 1; i <= n; ++i) h(i) = 0.1f * std::pow(500.0f, static_cast<float>(i - 1) / (n - 1));
    wave_forcing wf;
    const_wave_fields(h, n, sp, wf);
    ASSERT_TRUE(wf.has_fields(n));
    EXPECT_TRUE(waves_present(5, wf, n));
    const double T = 8.0, w = 2.0 * pi / T;
    for (int i = 1; i <= n; ++i) {
        const double k = 2.0 * pi / wf.wlen(i), d = h(i), kh = k * d;
        EXPECT_NEAR(9.81 * k * std::tanh(kh) / (w * w), 1.0, 1e-5) << d;
        // H capped at 0.88 h; u_orb = pi H / (T sinh kh)
        const double H = std::min(1.0, 0.88 * d);
        EXPECT_NEAR(wf.whgt(i), H, 1e-6 * H + 1e-7);
        EXPECT_NEAR(wf.worb(i), pi * H / (T * std::sinh(kh)), 1e-5 * wf.worb(i) + 1e-9);
        EXPECT_EQ(wf.worbrep(i), wf.worb(i));
        EXPECT_NEAR(wf.wang(i), 0.5236f, 1e-4f);
        EXPECT_EQ(wf.wdiss(i), 0.0f);
        if (kh > pi) {
            EXPECT_NEAR(wf.wlen(i) / (9.81 * T * T / (2.0 * pi)), 1.0, 0.01) << d;
        }
        if (kh < 0.05) {
            EXPECT_NEAR(wf.wlen(i) / (T * std::sqrt(9.81 * d)), 1.0, 0.01) << d;
        }
    }
    // a shorter period puts the deepest cells into deep water, a longer one
    // the shallowest into shallow water
    sp.const_wave_per = 4.0f;
    const_wave_fields(h, n, sp, wf);
    EXPECT_GT(2.0 * pi / wf.wlen(n) * h(n), pi);
    EXPECT_NEAR(wf.wlen(n) / (9.81 * 16.0 / (2.0 * pi)), 1.0, 0.01);
    sp.const_wave_per = 30.0f;
    const_wave_fields(h, n, sp, wf);
    EXPECT_LT(2.0 * pi / wf.wlen(1) * h(1), 0.05);
    EXPECT_NEAR(wf.wlen(1) / (30.0 * std::sqrt(9.81 * h(1))), 1.0, 0.01);
    // new depths: the next refresh gives their values
    sp.const_wave_per = 8.0f;
    vec1<float> h2(n, 0.5f);
    const_wave_fields(h2, n, sp, wf);
    const double k = dispersion_k(w, 0.5);
    EXPECT_NEAR(wf.wlen(1), 2.0 * pi / k, 1e-4);
    EXPECT_NEAR(wf.whgt(n), 0.44, 1e-6);
}

}  // namespace
}  // namespace qel
