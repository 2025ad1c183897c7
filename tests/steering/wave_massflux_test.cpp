// The mass-flux correction of the wave forcing on the wave grid and its two
// linear-theory siblings.
#include "steering/wave_massflux.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "steer_test_helpers.hpp"

namespace qel {
namespace {

using steertest::exact_k;

// ni x nj wave cells of 10 m, depth d, waves of height H and period T along
// i, a forcing (0.01, -0.02) everywhere.
struct wg_case {
    wave_wgrid wg;
    vec1<float> dx2, dy2;
    wg_case(int ni, int nj, float d, float H, float T) {
        for (mat1<float>* a : {&wg.wavestrx_wg, &wg.wavestry_wg, &wg.whgt_wg, &wg.wper_wg, &wg.wbrkind_wg,
                               &wg.wdiss_wg, &wg.wunitx_wg, &wg.wunity_wg, &wg.htot_wg, &wg.u_wg, &wg.v_wg})
            a->resize(static_cast<std::size_t>(ni), static_cast<std::size_t>(nj), 0.0f);
        fill(wg.htot_wg, d);
        fill(wg.whgt_wg, H);
        fill(wg.wper_wg, T);
        fill(wg.wunitx_wg, 1.0f);
        fill(wg.wavestrx_wg, 0.01f);
        fill(wg.wavestry_wg, -0.02f);
        fill(wg.wbrkind_wg, 1.0f);
        dx2.assign(static_cast<std::size_t>(ni), 20.0f);
        dy2.assign(static_cast<std::size_t>(nj), 20.0f);
        dx2(1) = dx2(static_cast<std::size_t>(ni)) = 10.0f;
        dy2(1) = dy2(static_cast<std::size_t>(nj)) = 10.0f;
    }
    static void fill(mat1<float>& a, float v) { std::fill(a.data(), a.data() + a.size(), v); }
};

TEST(WaveMassFlux, NarrowGridsAndUniformWavesLeaveTheForcing) {
    struct {
        int ni, nj;
    } sizes[] = {{2, 6}, {6, 2}, {1, 1}, {6, 5}};
    for (const auto& s : sizes) {
        wg_case c(s.ni, s.nj, 2.0f, 0.8f, 6.0f);
        // a non-uniform field on the narrow grids, uniform waves on the full one
        if (s.ni < 3 || s.nj < 3) c.wg.whgt_wg(1, 1) = 0.1f;
        wave_massflux_wgrid(1025.0f, c.dx2, c.dy2, c.wg);
        for (int j = 1; j <= s.nj; ++j)
            for (int i = 1; i <= s.ni; ++i) {
                EXPECT_NEAR(c.wg.wavestrx_wg(i, j), 0.01f, 1e-9f) << s.ni << "x" << s.nj;
                EXPECT_NEAR(c.wg.wavestry_wg(i, j), -0.02f, 1e-9f) << s.ni << "x" << s.nj;
            }
    }
}

TEST(WaveMassFlux, DryAndCalmCellsCarryNoFlux) {
    const float d = 2.0f, H = 0.8f, T = 6.0f;
    // h Ux^2 of the waves, Ux = g H^2 / (16 h c)
    const double k = exact_k(d, 2.0 * 3.14159265358979 / T);
    const double c = 2.0 * 3.14159265358979 / k / T;
    const double U = 9.81 * H * H / (16.0 * d * c);
    const double F0 = d * U * U;
    for (const char* what : {"dry", "calm"}) {
        wg_case w(7, 6, d, H, T);
        if (std::string(what) == "dry")
            w.wg.htot_wg(4, 3) = 1.0e-5f;
        else
            w.wg.whgt_wg(4, 3) = 0.5e-4f;
        wave_massflux_wgrid(1025.0f, w.dx2, w.dy2, w.wg);
        // Fx -= (Fxx(i+1) - Fxx(i-1)) / dx2 beside the empty cell
        EXPECT_NEAR(w.wg.wavestrx_wg(5, 3), 0.01 - F0 / 20.0, 0.02 * F0 / 20.0) << what;
        EXPECT_NEAR(w.wg.wavestrx_wg(3, 3), 0.01 + F0 / 20.0, 0.02 * F0 / 20.0) << what;
        // the waves travel along i: no flux across j
        EXPECT_NEAR(w.wg.wavestry_wg(5, 3), -0.02f, 1e-9f) << what;
        EXPECT_NEAR(w.wg.wavestrx_wg(4, 3), 0.01f, 1e-9f) << what;
        // edge cells keep theirs
        for (int j = 1; j <= 6; ++j) EXPECT_EQ(w.wg.wavestrx_wg(1, j), 0.01f);
    }
    // next to the edge: the edge cell's flux enters the difference
    wg_case e(7, 6, d, H, T);
    e.wg.whgt_wg(1, 3) = 0.0f;
    wave_massflux_wgrid(1025.0f, e.dx2, e.dy2, e.wg);
    EXPECT_NEAR(e.wg.wavestrx_wg(2, 3), 0.01 - F0 / 20.0, 0.02 * F0 / 20.0);
    EXPECT_EQ(e.wg.wavestrx_wg(1, 3), 0.01f);
}

TEST(WaveLinearTheory, UniformWavesGiveNoForcingNorDissipation) {
    wg_case c(6, 5, 2.0f, 0.8f, 6.0f);
    wave_rs_wgrid(1025.0f, c.dx2, c.dy2, c.wg);
    wave_diss_wgrid(1025.0f, c.dx2, c.dy2, c.wg);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) {
            EXPECT_NEAR(c.wg.wavestrx_wg(i, j), 0.0f, 1e-9f);
            EXPECT_NEAR(c.wg.wavestry_wg(i, j), 0.0f, 1e-9f);
            EXPECT_NEAR(c.wg.wdiss_wg(i, j), 0.0f, 1e-9f);
        }
}

TEST(WaveLinearTheory, ShoalingWavesAtTheEdgeUseOneSidedDifferences) {
    // waves along i, lower towards the edge i = ni: a forcing along +i
    const int ni = 5, nj = 3;
    wg_case c(ni, nj, 1.0f, 0.5f, 8.0f);
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) c.wg.whgt_wg(i, j) = 0.5f - 0.05f * static_cast<float>(i);
    c.wg.wbrkind_wg(2, 2) = 0.0f;
    wave_rs_wgrid(1000.0f, c.dx2, c.dy2, c.wg);
    const double k = exact_k(1.0, 2.0 * 3.14159265358979 / 8.0), kh = k;
    const double n = 0.5 + kh / std::sinh(2.0 * kh);
    const auto sxx = [&](int i) {
        const double H = 0.5 - 0.05 * i;
        return 9.81 / 16.0 * H * H * (2.0 * n - 0.5);
    };
    // -dSxx/dx: centred inside, one-sided at both ends
    EXPECT_NEAR(c.wg.wavestrx_wg(3, 2), -(sxx(4) - sxx(2)) / 20.0,
                0.01 * std::fabs((sxx(4) - sxx(2)) / 20.0));
    EXPECT_NEAR(c.wg.wavestrx_wg(1, 2), -(sxx(2) - sxx(1)) / 10.0,
                0.01 * std::fabs((sxx(2) - sxx(1)) / 10.0));
    EXPECT_NEAR(c.wg.wavestrx_wg(ni, 2), -(sxx(ni) - sxx(ni - 1)) / 10.0,
                0.01 * std::fabs((sxx(ni) - sxx(ni - 1)) / 10.0));
    EXPECT_NEAR(c.wg.wavestry_wg(3, 2), 0.0f, 1e-9f);
    // the dissipation: |dF/dx| of the energy flux, masked by the indicator
    wave_diss_wgrid(1000.0f, c.dx2, c.dy2, c.wg);
    EXPECT_GT(c.wg.wdiss_wg(3, 2), 0.0f);
    EXPECT_EQ(c.wg.wdiss_wg(2, 2), 0.0f);
}

}  // namespace
}  // namespace qel
