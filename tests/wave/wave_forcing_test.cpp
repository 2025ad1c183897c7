// The wave forcing from the radiation-stress gradients on small grids with
// stresses set by hand: the divergence, the cap near dry land, dry cells,
// the edge rows, the roller and the two-pass combination; and the
// bulk-flux and console utilities.
#include <gtest/gtest.h>

#include <cmath>

#include "march_fixture.hpp"
#include "wave/wave_utilities.hpp"

namespace {

using namespace qel;
using namespace qel::wavetest;

// 8 x 6 cells of 10 x 20 m at 5 m; Sxx = a i, Syy = b j, Sxy = 0.
struct forcing_case : march_case {
    forcing_case() : march_case(8, 6, 10.0f, 20.0f) {
        depths([](int, int) { return 5.0f; });
        stresses(2.0f, 3.0f);
    }
    void stresses(float a, float b) {
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 8; ++i) {
                s.fields.rs_xx(i, j) = a * static_cast<float>(i);
                s.fields.rs_yy(i, j) = b * static_cast<float>(j);
                s.fields.rs_xy(i, j) = 0.0f;
            }
    }
    void forcing(int npass = 0) { wave_setup(s, g, o, npass, fw); }
    float fx(int i, int j) const { return s.fields.rs_grad_x(i, j); }
    float fy(int i, int j) const { return s.fields.rs_grad_y(i, j); }
};

TEST(WaveForcing, NegativeDivergenceOfTheStresses) {
    forcing_case c;
    c.forcing();
    // Sxx rises by 2 per 10 m column, Syy by 3 per 20 m row
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 8; ++i) {
            EXPECT_NEAR(c.fx(i, j), -0.2f, 1.0e-6f) << i << " " << j;
            EXPECT_NEAR(c.fy(i, j), -0.15f, 1.0e-6f) << i << " " << j;
        }
}

TEST(WaveForcing, EdgeRowsRepeatTheirInnerNeighbours) {
    forcing_case c;
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 8; ++i) {
            c.s.fields.rs_xx(i, j) = static_cast<float>(i * i * j);
            c.s.fields.rs_xy(i, j) = static_cast<float>(i + j * j);
            c.s.fields.rs_yy(i, j) = static_cast<float>(j * j * j);
        }
    c.forcing();
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(c.fx(i, 1), c.fx(i, 2)) << i;
        EXPECT_EQ(c.fy(i, 1), c.fy(i, 2)) << i;
        EXPECT_EQ(c.fx(i, 6), c.fx(i, 5)) << i;
        EXPECT_EQ(c.fy(i, 6), c.fy(i, 5)) << i;
    }
}

TEST(WaveForcing, CappedNearDryLandAndZeroOnIt) {
    struct row {
        int di, dj;  // dry cell relative to the tested cell (4, 3)
        int shared;  // dry neighbours the cap is shared by
    };
    const float cap = std::sqrt(10.0f * 10.0f + 20.0f * 20.0f) * 5.0e-4f;
    for (const row r : {row{1, 0, 1}, row{0, -1, 1}, row{1, 1, 1}}) {
        forcing_case c;
        c.stresses(200.0f, 0.0f);  // |F| = 20, far above the cap
        c.g.depth_wl(4 + r.di, 3 + r.dj) = 0.0f;
        c.forcing();
        EXPECT_NEAR(std::hypot(c.fx(4, 3), c.fy(4, 3)), cap / static_cast<float>(r.shared), 1.0e-6f)
            << r.di << " " << r.dj;
        EXPECT_EQ(c.fx(4 + r.di, 3 + r.dj), 0.0f);
        EXPECT_EQ(c.fy(4 + r.di, 3 + r.dj), 0.0f);
    }
    // two dry diagonal neighbours and no dry side: the cap halved
    forcing_case c;
    c.stresses(200.0f, 0.0f);
    c.g.depth_wl(5, 4) = -1.0f;
    c.g.depth_wl(3, 2) = -1.0f;
    c.forcing();
    EXPECT_NEAR(std::hypot(c.fx(4, 3), c.fy(4, 3)), cap / 2.0f, 1.0e-6f);
    // a cell of less than 0.01 m has no forcing
    c.g.depth_wl(6, 5) = 0.005f;
    c.forcing();
    EXPECT_EQ(c.fx(6, 5), 0.0f);
}

TEST(WaveForcing, TwoPassRecordAddsTheFirstPassTurned) {
    forcing_case one;
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 8; ++i) one.s.fields.rs_xx(i, j) = static_cast<float>(i * i + 3 * j);
    one.forcing(0);
    wave_array<float> fx1 = one.s.fields.rs_grad_x, fy1 = one.s.fields.rs_grad_y;

    forcing_case c;
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 8; ++i) c.s.fields.rs_xx(i, j) = static_cast<float>(i * i + 3 * j);
    c.forcing(1);  // the first pass leaves its forcing turned by 180 degrees
    c.stresses(2.0f, 3.0f);
    c.forcing(2);  // the second pass adds it to its own
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 8; ++i) {
            EXPECT_NEAR(c.fx(i, j), -0.2f - fx1(9 - i, 7 - j), 1.0e-5f) << i << " " << j;
            EXPECT_NEAR(c.fy(i, j), -0.15f - fy1(9 - i, 7 - j), 1.0e-5f) << i << " " << j;
        }
}

TEST(WaveForcing, RollerSourceHeldAboveMinus1e7BesideUnbrokenCells) {
    // a breaking cell beside an unbroken one on 20 m cells: the roller
    // source there is no lower than -1e-7, so the roller cannot drain
    for (float dx : {20.0f, 10.0f}) {
        forcing_case c;
        c.g.dx_c.fill(dx);
        c.o.ibre = 2;
        c.o.iroll = 1;
        c.s.fields.march_height.fill(1.0f);
        c.s.fields.wave_dir.fill(0.0f);
        c.s.fields.break_diss.fill(0.0f);
        c.s.fields.break_flag.fill(0);
        c.s.fields.break_diss(2, 3) = -0.4f;  // a strong negative source
        c.s.fields.break_flag(2, 3) = 1;
        c.stresses(0.0f, 0.0f);
        c.forcing();
        const float cel = std::sqrt(9.806f * 5.0f);
        const float expect = dx > 10.0f ? dx * -1.0e-7f / cel : dx * 0.25f * -0.4f / cel;
        EXPECT_NEAR(c.fw.roller(2, 3), expect, std::fabs(expect) * 1.0e-4f) << dx;
        // the roller stress: Sxx - R at normal incidence, Sxy untouched
        EXPECT_NEAR(c.s.fields.rs_xx(2, 3), -c.fw.roller(2, 3), 1.0e-9f);
        EXPECT_EQ(c.s.fields.rs_xy(2, 3), 0.0f);
    }
}

TEST(WaveUtilities, CpuTimeLineAndSmoothedBulkFlux) {
    EXPECT_EQ(wave_cpu_time_line(0.0, 3725.5), " CPU-TIME=   1h  2m  5.50s");
    testing::internal::CaptureStdout();
    wave_pause_prompt();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Press <RETURN> to continue...\n");

    march_case c(5, 7, 20.0f, 20.0f);
    c.depths([](int, int j) { return 4.0f + static_cast<float>(j); });
    for (int j = 1; j <= 7; ++j) {
        c.s.fields.march_height(3, j) = 0.2f * static_cast<float>(j);
        c.s.fields.wave_period(3, j) = 10.0f;
        c.s.cell_dir[j] = 0.05f * static_cast<float>(j);
        for (int k = 1; k <= 35; ++k) c.s.kwav(j, 1, k) = 0.08f;
    }
    bulk_flux q;
    wave_smooth3(c.s, wavetest_grid(c), 3, 0, q);
    EXPECT_EQ(q.qx(3, 1), q.qx(3, 2));
    EXPECT_EQ(q.qy(3, 1), q.qy(3, 2));
    EXPECT_EQ(q.qx(3, 7), q.qx(3, 6));
    EXPECT_EQ(q.qy(3, 7), q.qy(3, 6));
    EXPECT_GT(q.qx(3, 4), 0.0f);
}

}  // namespace
