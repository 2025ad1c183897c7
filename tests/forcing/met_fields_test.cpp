// Gridded wind and pressure brought to the flow time: reading forward,
// blending in time, ramp, stress and pressure.
#include "forcing/met_fields.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "control/time_calendar.hpp"
#include "forcing/wind_drag.hpp"
#include "forcing/wind_grid.hpp"
#include "met_file_fixture.hpp"
#include "met_fixture.hpp"

namespace {

using namespace qel::mettest;

const double sep1 = qel::julian_day(2005, 9, 1);

class MetFields : public MetFiles {
protected:
    // Cells inside a 2 x 2 geographic grid with points at x 0, 1 and y 1, 0.
    qel::grid_geom cells() {
        qel::grid_geom g = point_grid({{0.5f, 0.5f}, {0.25f, 0.75f}});
        g.grid_proj.hsystem = 0;
        return g;
    }
    // Oceanweather records of uniform values at the given hours of 1 September 2005.
    std::string ow_file(const std::string& name, const std::vector<std::pair<int, float>>& records,
                        bool wind) {
        std::string t = "Oceanweather test file\n";
        for (auto [hour, value] : records) {
            char date[16];
            std::snprintf(date, sizeof date, "20050901%02d00", hour);
            t += ow_header(2, 2, date, "1.0000", "1.0000", "0.0000", "0.0000") + "\n" +
                 ow_block({value, value, value, value});
            if (wind) t += ow_block({0, 0, 0, 0});
        }
        return write(name, t);
    }
    std::string single_file(const std::vector<std::array<float, 3>>& records) {
        std::string t;
        for (const auto& r : records)
            for (int k = 0; k < 4; ++k)
                t += std::to_string(r[0]) + " " + std::to_string(r[1]) + " " + std::to_string(r[2]) + "\n";
        return write("single.txt", t);
    }
    qel::met_clock clock(float t, float ramp) {
        qel::met_clock c;
        c.start_day = sep1;
        c.timehrs = t;
        c.ramp = ramp;
        return c;
    }
    void single(qel::met_state& ms, int kind, float dt) {
        ms.wndtype = kind;
        ms.wndfld_on = ms.presfld_on = true;
        ms.wgrid_ni = ms.wgrid_nj = 2;
        ms.wgrid_y0 = 1.0f;
        ms.wgrid_dx = ms.wgrid_dy = 1.0f;
        ms.wnd_dt = dt;
        ms.wnd_proj.hsystem = 0;
    }
};

TEST_F(MetFields, HourlyRecordsAreBlendedAndReadOneStepAhead) {
    qel::met_state ms;
    ms.wndtype = 0;
    ms.wndfld_on = true;
    ms.wnd_file = ow_file("w.wnd", {{0, 2.0f}, {1, 4.0f}, {2, 6.0f}}, true);
    const qel::grid_geom g = cells();
    qel::windpres_field_init(g, clock(0.5f, 0.8f), folder(), nullptr, ms);
    EXPECT_EQ(ms.wnd_t1, 0.0f);
    EXPECT_EQ(ms.wnd_t2, 1.0f);
    // the mean of the two records times the ramp
    EXPECT_FLOAT_EQ(ms.wndvelx(1), 0.8f * 3.0f);
    EXPECT_FLOAT_EQ(ms.wndvelx(2), 0.8f * 3.0f);
    EXPECT_EQ(ms.wndvely(1), 0.0f);
    // 1e-6 h before the record at 1 h it has already been read
    qel::windpresfield_eval(g, clock(1.0f - 1.0e-6f, 1.0f), nullptr, ms);
    EXPECT_EQ(ms.wnd_t1, 1.0f);
    EXPECT_EQ(ms.wnd_t2, 2.0f);
    EXPECT_FLOAT_EQ(ms.wndvelx(1), 4.0f);
    // past the last record it stays in force
    qel::windpresfield_eval(g, clock(5.0f, 1.0f), nullptr, ms);
    EXPECT_FLOAT_EQ(ms.wndvelx(1), 6.0f);
    qel::windpresfield_eval(g, clock(6.0f, 1.0f), nullptr, ms);
    EXPECT_FLOAT_EQ(ms.wndvelx(1), 6.0f);
}

TEST_F(MetFields, SingleFileRecordsFollowEachOtherByTheTimeIncrement) {
    qel::met_state ms;
    single(ms, 6, 3.0f);
    ms.wnd_file = single_file({{2, 1, 100200}, {4, -1, 102000}, {8, 0, 104000}});
    qel::windpres_field_init(cells(), clock(1.5f, 0.5f), folder(), nullptr, ms);
    EXPECT_EQ(ms.wnd_t1, 0.0f);
    EXPECT_EQ(ms.wnd_t2, 3.0f);
    EXPECT_FLOAT_EQ(ms.wndvelx(1), 0.5f * 3.0f);
    EXPECT_FLOAT_EQ(ms.wndvely(1), 0.0f);
    // p = ramp * mean + (1 - ramp) * p_amb
    EXPECT_FLOAT_EQ(ms.pressatm(1), 0.5f * 101100.0f + 0.5f * 101325.0f);
}

// Sea-level pressures from the deepest storm lows (870 hPa) to the highest
// highs are used as the file gives them; a value beyond them is not, and
// the cells take the ambient pressure where no valid value surrounds them.
TEST_F(MetFields, StormLowsAreKeptAndImpossiblePressuresLeftOut) {
    const struct {
        float file_pa, expect_pa;
    } cases[] = {{98000.0f, 98000.0f},
                 {87000.0f, 87000.0f},
                 {108000.0f, 108000.0f},
                 {84000.0f, 101325.0f},
                 {111000.0f, 101325.0f}};
    for (const auto& c : cases) {
        qel::met_state ms;
        single(ms, 6, 1.0f);
        ms.wnd_file = single_file({{0, 0, c.file_pa}, {0, 0, c.file_pa}});
        qel::windpres_field_init(cells(), clock(0.0f, 1.0f), folder(), nullptr, ms);
        EXPECT_FLOAT_EQ(ms.pressatm(1), c.expect_pa) << c.file_pa;
        EXPECT_FLOAT_EQ(ms.pressatm(2), c.expect_pa) << c.file_pa;
        EXPECT_EQ(ms.pres_range_warned, c.expect_pa != c.file_pa) << c.file_pa;
    }
}

// Records are blended forward in time: a pressure record at or before the
// one before it ends the run naming the file and both records, whichever
// record it is, at set-up before the run reads that far.
TEST_F(MetFields, OceanweatherRecordsOutOfTimeOrderEndTheRun) {
    qel::met_state ms;
    ms.wndtype = 0;
    ms.wndfld_on = ms.presfld_on = true;
    ms.wnd_file = ow_file("w.wnd", {{0, 2.0f}, {1, 2.0f}, {2, 2.0f}}, true);
    ms.pres_file = ow_file("p.pre", {{0, 1000.0f}, {2, 1000.0f}, {2, 990.0f}}, false);
    const qel::grid_geom g = cells();
    // at set-up, though the run at 0.5 h reads only the records to 1 h
    const std::string text =
        fatal_text([&] { qel::windpres_field_init(g, clock(0.5f, 1.0f), folder(), nullptr, ms); });
    EXPECT_TRUE(contains(text, "ERROR: Meteorological records whose times do not increase: "));
    EXPECT_TRUE(contains(text, "p.pre"));
    EXPECT_TRUE(contains(text,
                         "  The record 3 (2005-09-01 02:00, line 6) lies at 2.0 hrs, not after the record 2 "
                         "(2005-09-01 02:00, line 4) at 2.0 hrs"));
}

TEST_F(MetFields, StressFileIsScaledByTheWindFactorOnly) {
    qel::met_state ms;
    single(ms, 7, 1.0f);
    ms.windfac = 2.0f;
    ms.wnd_file = single_file({{0.001f, -0.0005f, 101000}, {0.001f, -0.0005f, 101000}});
    qel::windpres_field_init(cells(), clock(0.0f, 0.6f), folder(), nullptr, ms);
    EXPECT_FLOAT_EQ(ms.tauwindx(1), 0.6f * 2.0f * 0.001f);
    EXPECT_FLOAT_EQ(ms.tauwindy(2), -0.6f * 2.0f * 0.0005f);
}

TEST_F(MetFields, RampZeroGivesNoWindAndTheAmbientPressure) {
    qel::met_state ms;
    single(ms, 6, 1.0f);
    ms.wnd_file = single_file({{10, 5, 100500}, {10, 5, 100500}});
    qel::windpres_field_init(cells(), clock(0.0f, 0.0f), folder(), nullptr, ms);
    for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(ms.wndvelx(c), 0.0f);
        EXPECT_EQ(ms.wndvely(c), 0.0f);
        EXPECT_EQ(ms.tauwindx(c), 0.0f);
        EXPECT_EQ(ms.tauwindy(c), 0.0f);
        EXPECT_EQ(ms.pressatm(c), ms.patm_amb);
    }
}

TEST_F(MetFields, WindFileEndsWhileThePressureFileGoesOn) {
    qel::met_state ms;
    ms.wndtype = 0;
    ms.wndfld_on = ms.presfld_on = true;
    ms.wnd_file = ow_file("w.wnd", {{0, 2.0f}, {1, 5.0f}}, true);
    ms.pres_file = ow_file("p.pre", {{0, 1000.0f}, {1, 1001.0f}, {2, 1002.0f}, {3, 1003.0f}}, false);
    const qel::grid_geom g = cells();
    qel::windpres_field_init(g, clock(0.0f, 1.0f), folder(), nullptr, ms);
    qel::windpresfield_eval(g, clock(2.5f, 1.0f), nullptr, ms);
    EXPECT_TRUE(has_line(console_.str(), "WARNING: End of Oceanweather Wind File Reached"));
    EXPECT_FLOAT_EQ(ms.wndvelx(1), 5.0f);
    EXPECT_EQ(ms.pres_t1, 2.0f);
    EXPECT_EQ(ms.pres_t2, 3.0f);
    EXPECT_FLOAT_EQ(ms.pressatm(1), 100250.0f);
}

TEST_F(MetFields, EulerianStressOfATenMetreWind) {
    qel::met_state ms;
    single(ms, 6, 1.0f);
    ms.wnd_file = single_file({{10, 0, 101325}, {10, 0, 101325}});
    qel::windpres_field_init(cells(), clock(0.0f, 1.0f), folder(), nullptr, ms);
    const float expect = 0.0012f * 10.0f * qel::wind_drag_coef(10.0f) * 10.0f;
    EXPECT_NEAR(ms.tauwindx(1), expect, 1e-6f * expect);
    EXPECT_EQ(ms.tauwindy(1), 0.0f);
}

TEST(MetBlend, BracketsOfTheTimeBlend) {
    struct row {
        float t, t1, t2, r, expect;
    };
    // prev 2, next 6
    const std::vector<row> rows = {
        {-0.5f, 0.0f, 1.0f, 1.0f, 2.0f},  // before the previous record
        {0.0f, 0.0f, 1.0f, 0.5f, 1.0f},   // at it
        {0.25f, 0.0f, 1.0f, 1.0f, 3.0f},  // a quarter of the way
        {1.0f, 0.0f, 1.0f, 0.5f, 3.0f},   // at the next record
        {4.0f, 0.0f, 1.0f, 1.0f, 6.0f},   // beyond it
        {1.0f, 1.0f, 1.0f, 1.0f, 2.0f},   // equal times divide by nothing
        {2.0f, 1.0f, 1.0f, 1.0f, 6.0f},
    };
    for (const row& r : rows) {
        qel::vec1<float> prev(3, 2.0f), next(3, 6.0f), out(3, 0.0f), py(3, -2.0f), ny(3, -6.0f), oy(3, 0.0f);
        qel::interp_met2hr(r.t, r.t1, r.t2, r.r, 3, out, prev, next, oy, py, ny);
        EXPECT_FLOAT_EQ(out(3), r.expect) << r.t;
        EXPECT_FLOAT_EQ(oy(1), -r.expect) << r.t;
        qel::interp_met2hr(r.t, r.t1, r.t2, r.r, 3, out, prev, next);
        EXPECT_FLOAT_EQ(out(2), r.expect) << r.t;
    }
}

}  // namespace
