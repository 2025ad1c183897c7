// The rules of the march on small fixture grids: step control and the
// interpolated columns, the end of the march, structures, the derived
// fields' edge cases, setup, run-up and overtopping, the backward march
// and the console lines.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "march_fixture.hpp"
#include "support/test_files.hpp"
#include "wave/wave_console.hpp"

namespace {

using namespace qel;
using namespace qel::wavetest;

using qel::testfiles::split_lines;
bool has_line(const std::string& text, const std::string& line) {
    for (const auto& l : split_lines(text))
        if (l == line) return true;
    return false;
}
float m0(const march_case& c, int i, int j) {
    return (c.hs(i, j) / 4.0f) * (c.hs(i, j) / 4.0f);
}

TEST(MarchRules, DeepWaterStepsOfAtMost250mInterpolateLinearly) {
    // 60 columns of 20 m over 40 m to 30 m: steps of 12 columns (240 m)
    march_case c(60, 5, 20.0f, 20.0f);
    c.depths([](int i, int) { return 40.0f - 10.0f * std::sin(0.05f * static_cast<float>(i)); });
    c.narrow(1.0f, 20.0f);
    c.run();
    for (int seg = 0; seg < 4; ++seg) {
        const int a = 1 + 12 * seg, b = a + 12;
        for (int i = a + 1; i < b; ++i) {
            const float lin = m0(c, a, 3) + (m0(c, b, 3) - m0(c, a, 3)) * static_cast<float>(i - a) / 12.0f;
            EXPECT_NEAR(m0(c, i, 3), lin, 1.0e-5f * lin) << "column " << i;
        }
    }
    // every column is derived and printed
    for (int i = 1; i <= 60; ++i) EXPECT_TRUE(has_line(c.console, wave_line("Column ", i))) << i;
}

TEST(MarchRules, ShallowOrDryColumnsAreSolvedOneByOne) {
    // all 40 m deep but one dry cell in column 4: every later step is one column
    march_case c(40, 5, 20.0f, 20.0f);
    c.depths([](int i, int j) {
        return i == 4 && j == 3 ? -1.0f : 40.0f - 0.2f * static_cast<float>(i * i) / 10.0f;
    });
    c.narrow(1.0f, 0.0f);
    c.run();
    march_case d(40, 5, 20.0f, 20.0f);  // the same grid without the dry cell
    d.depths([](int i, int) { return 40.0f - 0.2f * static_cast<float>(i * i) / 10.0f; });
    d.narrow(1.0f, 0.0f);
    d.run();
    // the interpolated grid's column 20 lies on a chord; solved one by one it does not
    const float chord = m0(d, 20, 2);
    const float solved = m0(c, 20, 2);
    EXPECT_GT(std::fabs(solved - chord), 1.0e-6f);
    // with wind of 10 m/s the first 20 columns are single steps too
    march_case w(40, 5, 20.0f, 20.0f);
    w.depths([](int i, int) { return 40.0f - 0.2f * static_cast<float>(i * i) / 10.0f; });
    w.narrow(1.0f, 0.0f);
    w.r.wind_speed = 10.0f;
    w.run();
    float second = 0.0f;  // second differences of m0 along columns 2..19
    for (int i = 3; i <= 18; ++i)
        second = std::max(second, std::fabs(m0(w, i + 1, 3) - 2.0f * m0(w, i, 3) + m0(w, i - 1, 3)));
    EXPECT_GT(second, 0.0f);
}

TEST(MarchRules, MarchEndsWhenTheWavesDieOutPastTheMiddle) {
    march_case c(20, 5, 20.0f, 20.0f);
    c.depths([](int i, int) { return i >= 12 ? -1.0f : 10.0f; });
    c.narrow(0.5f, 0.0f);
    c.run();
    EXPECT_TRUE(has_line(c.console, wave_line("Column ", 12)));
    EXPECT_FALSE(has_line(c.console, wave_line("Column ", 13)));
    for (int j = 1; j <= 5; ++j) {
        EXPECT_EQ(c.hs(15, j), 0.0f);
        EXPECT_EQ(c.s.fields.wave_period(15, j), 10.0f);  // 1 / freq_bin(nf)
    }
}

TEST(MarchRules, BreakwatersFollowTheLargeHeightFactors) {
    // a step from 20 m to 3 m: the height grows past the breakwater column
    // 5 by far more than 1 %, so the factors 1.25 Hrel^2 (type 6) and
    // 1.5 Hrel^2 (type 7) govern: H(5) = (H(4) + 0.01) / sqrt(factor / Hrel^2)
    struct row {
        int type;
        float factor;
    };
    for (const row r : {row{6, 1.25f}, row{7, 1.5f}}) {
        march_case c(8, 5, 20.0f, 20.0f);
        c.depths([](int i, int) { return i <= 4 ? 20.0f : 3.0f; });
        c.narrow(0.5f, 0.0f);
        c.r.structs.push_back({5, 3, r.type, 0.0f});
        c.run();
        EXPECT_NEAR(c.hs(5, 3), (c.hs(4, 3) + 0.01f) / std::sqrt(r.factor), 1.0e-4f) << r.type;
    }
}

TEST(MarchRules, DerivedFieldsOfSpecialCells) {
    // a dry cell (6, 4) flags its wet neighbours, diagonals included; a cell
    // outside the domain (-1) flags nobody
    for (int code : {0, -1}) {
        march_case c(10, 7, 25.0f, 25.0f);
        c.depths([](int i, int j) { return i == 6 && j == 4 ? -1.0f : 10.0f; });
        c.g.cell_type(6, 4) = code;
        c.narrow(0.3f, 0.0f);
        c.run();
        for (int j = 3; j <= 5; ++j)
            EXPECT_EQ(c.s.fields.break_flag(5, j), code == 0 ? 1 : 0) << code << " " << j;
        EXPECT_EQ(c.s.fields.break_flag(5, 6), 0);
        EXPECT_EQ(c.s.fields.break_flag(3, 4), 0);
    }
    // peak ties go to the higher bin; below 0.04 Hz no peak; no energy
    struct row {
        float f1, f2, f3;  // bin frequencies
        float e1, e2;      // energy of bins 1 and 2
        float period;      // of the boundary column
    };
    const row rows[] = {{0.08f, 0.1f, 0.12f, 0.01f, 0.01f, 10.0f},
                        {0.03f, 0.035f, 0.05f, 0.01f, 0.02f, 20.0f},
                        {0.08f, 0.1f, 0.12f, 0.0f, 0.0f, 1.0f / 0.12f}};
    for (const row& r : rows) {
        march_case c(4, 5, 25.0f, 25.0f, 3);
        c.s.freq_bin[1] = r.f1;
        c.s.freq_bin[2] = r.f2;
        c.s.freq_bin[3] = r.f3;
        c.depths([](int, int) { return 10.0f; });
        c.narrow(0.3f, 0.0f);
        std::fill(c.spec.begin(), c.spec.end(), 0.0f);
        c.spec[17 * wave_bins_max + 0] = r.e1;
        c.spec[17 * wave_bins_max + 1] = r.e2;
        c.run();
        EXPECT_FLOAT_EQ(c.s.fields.wave_period(1, 3), r.period) << r.f1;
        if (r.e1 == 0.0f) {
            EXPECT_NEAR(c.hs(1, 3), 4.0f * std::sqrt(1.0e-15f), 1.0e-9f);
        }
    }
}

TEST(MarchRules, StressesAndFluxOnlyWhenAskedFor) {
    for (int irs : {0, 1})
        for (int ibre : {1, 2}) {
            march_case c(6, 5, 25.0f, 25.0f);
            c.depths([](int, int) { return 10.0f; });
            c.narrow(0.5f, 0.0f);
            c.o.irs = irs;
            c.o.ibre = ibre;
            c.run();
            EXPECT_EQ(c.s.fields.rs_xx(3, 3) != 0.0f, irs > 0) << irs << " " << ibre;
            EXPECT_EQ(c.s.fields.eflux_x(3, 3) != 0.0f, ibre == 2) << irs << " " << ibre;
        }
}

TEST(MarchRules, SetupRunupAndOvertopping) {
    // irs 1: no setup, but an overtopped crest ahead of column 4 still deepens
    march_case c(10, 5, 10.0f, 25.0f);
    c.depths([](int i, int) { return i == 5 ? 0.01f : 3.0f; });
    c.narrow(1.0f, 0.0f);
    c.r.overtop.push_back({5, 3, 4, -0.2f, 0});
    c.o.irs = 1;
    c.run();
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 10; ++i) EXPECT_EQ(c.s.fields.march_setup(i, j), 0.0f);
    // the crest above the water: 0.89 H + eta + v
    EXPECT_NEAR(c.g.depth_wl(5, 3), 0.89f * c.hs(4, 3) - 0.2f, 1.0e-5f);

    // a type-4 crest with a freeboard under half the height of a tiny wave keeps 0.01 m
    march_case t(10, 5, 10.0f, 25.0f);
    t.depths([](int i, int) { return i == 5 ? 0.01f : 3.0f; });
    t.narrow(0.01f, 0.0f);
    t.r.overtop.push_back({5, 3, 4, -0.004f, 0});
    t.run();
    EXPECT_EQ(t.g.depth_wl(5, 3), 0.01f);

    // irs 2 on the breaking beach: unbroken waves deeper than 2 m raise the
    // level by 1 cm at most; the setup of the surf zone rises shoreward
    march_case b(61, 7, 20.0f, 25.0f);
    b.depths([](int i, int) { return 20.0f - 0.4f * static_cast<float>(i - 1); });
    b.narrow(1.0f, 0.0f);
    b.o.irs = 2;
    b.run();
    bool some = false;
    for (int j = 1; j <= 7; ++j)
        for (int i = 1; i <= 61; ++i) {
            if (b.g.depth_wl(i, j) > 2.0f && b.s.fields.break_flag(i, j) == 0) {
                EXPECT_LE(b.s.fields.march_setup(i, j), 0.01f) << i << " " << j;
            }
            some = some || b.s.fields.march_setup(i, j) != 0.0f;
        }
    EXPECT_TRUE(some);
}

TEST(MarchRules, RunupFloodsUpToThirtyCellsOfTheSameDepth) {
    // a 1:25 beach to column 30 (5 cm deep), then a dry flat; the run-up
    // cell is the first dry one, its ground 5 mm up. A flat just above the
    // water floods 30 cells behind it, or up to a change of its depth; one
    // marked as land (-2.0002) only the run-up cell. The last wet step sets
    // the row's run-up coefficient 34 s^2.8 + 0.299 from the beach slope s,
    // and 0.99999 for a slope of 0.25 or more.
    struct row {
        float flat;       // depth of the dry flat
        int change;       // first column of a deeper flat (0 none)
        float last_step;  // depth fall into column 30
        int expect_last;  // last flooded column
    };
    const row rows[] = {
        {-0.005f, 0, 0.2f, 61}, {-0.005f, 46, 0.2f, 45}, {-2.0002f, 0, 0.2f, 31}, {-0.005f, 0, 1.5f, 61}};
    for (const row& r : rows) {
        march_case c(80, 5, 5.0f, 25.0f);
        c.depths([&](int i, int) {
            if (i <= 29) return 0.05f + r.last_step + 0.2f * static_cast<float>(29 - i);
            return i == 30 ? 0.05f : r.flat;
        });
        for (int j = 1; j <= 5; ++j)
            for (int i = 31; i <= 80; ++i)
                c.g.depth_wl(i, j) = r.change > 0 && i >= r.change ? -0.006f : r.flat;
        c.narrow(1.5f, 0.0f);
        c.o.irs = 2;
        for (int j = 1; j <= 5; ++j) c.r.runup.push_back({31, j, 0.005f});
        c.run();
        int last = 30;
        for (int i = 31; i <= 80; ++i)
            if (c.g.cell_type(i, 3) == 1) last = i;
        EXPECT_EQ(last, r.expect_last) << r.flat << " " << r.change << " " << r.last_step;
        const float s = ((0.05f + r.last_step) - 0.05f) / 5.0f;
        const float coef = s < 0.25f ? 34.0f * std::pow(s, 2.8f) + 0.299f : 0.99999f;
        EXPECT_NEAR(c.s.runup_coef[3], coef, 1.0e-5f) << r.last_step;
    }
}

TEST(MarchRules, BackwardMarchLinesAndItsAbsence) {
    march_case c(60, 5, 25.0f, 25.0f);
    c.depths([](int i, int) { return i >= 56 ? -1.0f : 10.0f; });
    c.narrow(0.5f, 0.0f);
    c.o.irs = 0;
    c.run();
    EXPECT_FALSE(has_line(c.console, "*** Backward Reflection Calculation ***"));

    c.s.bref_on = 1;
    for (int j = 1; j <= 5; ++j) c.s.bref_cells.list.push_back({55, j, 0.5f, 0.0f});
    c.run();
    const auto v = split_lines(c.console);
    std::vector<std::string> back;
    bool in = false;
    for (std::size_t n = 0; n < v.size(); ++n) {
        if (v[n] == "*** Backward Reflection Calculation ***") {
            in = true;
            EXPECT_EQ(v[n - 1], "");
            EXPECT_EQ(v[n + 1], "");
        }
        if (in && v[n].rfind("Calc.", 0) == 0) back.push_back(v[n]);
    }
    ASSERT_TRUE(in);
    EXPECT_EQ(back, (std::vector<std::string>{wave_line("Calc. Backward Reflection at ", 1),
                                              wave_line("Calc. Backward Reflection at ", 26),
                                              wave_line("Calc. Backward Reflection at ", 51)}));
    // after the backward march the grid is the forward one again
    EXPECT_EQ(c.g.depth_wl(1, 3), 10.0f);
    EXPECT_EQ(c.g.depth_wl(60, 3), -2.0002f);
    EXPECT_EQ(c.g.dx_c(1, 1), 25.0f);
}

TEST(MarchRules, NestPointsFollowTheObservationPointsWithHeightsOnly) {
    // kout -2 (heights only) with two observation cells and one nest point:
    // the nest spectrum lands in slot |kout| + 1 = 3
    march_case c(6, 5, 25.0f, 25.0f);
    c.depths([](int, int) { return 10.0f; });
    c.narrow(0.5f, 0.0f);
    c.o.kout = -2;
    c.o.obs_cells = {{2, 2, 0}, {3, 3, 0}};
    c.o.inest = 1;
    c.o.nest_points = {{4, 3, 0}};
    c.run();
    const float dens = (c.hs(4, 3) / 4.0f) * (c.hs(4, 3) / 4.0f) / 0.01f / c.s.dth;
    EXPECT_NEAR(c.s.obs_spectra(3, 1, 18), dens, 0.02f * dens);
    EXPECT_GT(c.s.obs_spectra(1, 1, 18), 0.0f);
    EXPECT_GT(c.s.obs_spectra(2, 1, 18), 0.0f);
    EXPECT_EQ(c.s.obs_spectra(4, 1, 18), 0.0f);
}

TEST(MarchRules, ConsoleLinesOfAColumn) {
    march_case c(3, 5, 25.0f, 25.0f);
    c.depths([](int, int) { return 10.0f; });
    c.narrow(0.5f, 0.0f);
    c.run();
    const auto v = split_lines(c.console);
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0], wave_line("Column ", 1));
    EXPECT_EQ(v[1], "Average wave height = " + format_f(c.hs(1, 3), 10, 2));
    EXPECT_EQ(v[1], "Average wave height =       0.50");
    c.r.npass = 2;
    c.run();
    EXPECT_EQ(split_lines(c.console)[1], "Seaward wave height =       0.50");
}

}  // namespace
