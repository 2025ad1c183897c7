// Water-balance report and volume residual of the implicit step on small
// closed basins.
#include "flow/water_balance.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "flow/volume_residual.hpp"
#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;
using test::setup_case;

TEST(WaterBalance, ReportLinesHaveTheirColumnsAndTheRunPercentUsesTheLargestStorage) {
    flow_state fs;
    wb_step s;
    s.storage = 3.0;
    s.precip = 3.0;
    std::array<std::string, 6> l = wb_accumulate(fs, s, true);
    EXPECT_EQ(l[0], " Current     3.000E+00   0.000E+00   0.000E+00     3.000E+00   0.000E+00");
    EXPECT_EQ(l[1], " Current     3.000E+00   0.000E+00   0.000E+00     3.000E+00   0.000E+00");
    EXPECT_EQ(l[2], " Cumulative  3.000E+00   0.000E+00   0.000E+00     3.000E+00   0.000E+00");
    EXPECT_EQ(l[4], " Current Water Percent Mass Error:   0.000E+00");
    EXPECT_EQ(l[5], " Cumulative Water Percent Mass Error:   0.000E+00");

    // Storage and outflow that do not match. The run percentage divides the
    // run's balance (storage 1 + boundary outflow 1 = 2) by the largest
    // storage total reached (5), not by the storage total now (1).
    flow_state h2;
    wb_step a;
    a.storage = 5.0;
    a.outflow_cells = -5.0;
    wb_accumulate(h2, a, false);
    wb_step b;
    b.storage = -4.0;
    b.outflow_bnd = 1.0;
    b.outflow_cells = 5.0;
    l = wb_accumulate(h2, b, false);
    EXPECT_EQ(h2.wb_storage_max, 5.0);
    EXPECT_EQ(l[0], " Current    -4.000E+00   1.000E+00   0.000E+00     0.000E+00  -3.000E+00");
    EXPECT_EQ(l[3], " Cumulative  1.000E+00   0.000E+00   0.000E+00     0.000E+00   1.000E+00");
    EXPECT_EQ(l[4], " Current Water Percent Mass Error:  -6.000E+01");
    EXPECT_EQ(l[5], " Cumulative Water Percent Mass Error:   4.000E+01");
}

TEST(WaterBalance, BasinAtRestBalancesWithZeros) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 4, .ny = 3, .depth = 2.0f}), 0.0f, 10.0f, false);
    bnd_state bs;
    const wb_step s = wb_step_sums(c.g, c.fc, c.fs, bs, c.met);
    EXPECT_EQ(s.storage, 0.0f);
    EXPECT_EQ(s.outflow_cells, 0.0f);
    EXPECT_EQ(s.outflow_bnd, 0.0f);
    EXPECT_EQ(s.precip, 0.0f);
    const auto l = wb_accumulate(c.fs, s, false);
    EXPECT_EQ(l[4], " Current Water Percent Mass Error:   0.000E+00");
    EXPECT_EQ(l[5], " Cumulative Water Percent Mass Error:   0.000E+00");
}

// Storage with the three-level weights (theta = 1: 1.5, 2, 0.5) and the
// precipitation and evaporation terms of one step, in the balance and in the
// residual of every cell.
TEST(WaterBalance, ThreeLevelStorageAndPrecipitationEnterBalanceAndResidual) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 2.0f}), 0.0f, 100.0f, false);
    const int nt = c.g.ncells_total;
    c.fc.ramp = 1.0f;
    c.met.precip_on = true;
    c.met.rain_rate = 0.9f;  // m/h: 2.5 cm in 100 s
    c.met.evap_rate = 0.018f;
    // the step's rain and evaporation on the (wet) cells, then the depths
    flow_rain(c.g, c.hp, c.fc, c.met, {}, c.fs);
    flow_evap(c.g, c.hp, c.fc, c.met, {}, c.fs);
    c.fs.h2.assign(static_cast<std::size_t>(nt), 0.0f);
    for (int i = 1; i <= nt; ++i) {
        c.fs.h(i) = 2.03f;
        c.fs.h1(i) = 2.02f;
        c.fs.h2(i) = 2.00f;
    }
    c.fc.time_levels = 2;
    c.fc.tcoef_new = 1.5f;
    c.fc.tcoef_old = 2.0f;
    c.fc.tcoef_older = 0.5f;
    bnd_state bs;
    const wb_step s = wb_step_sums(c.g, c.fc, c.fs, bs, c.met);
    const float area = 600.0f;
    EXPECT_NEAR(s.storage, (1.5f * 2.03f - 2.0f * 2.02f + 0.5f * 2.0f) * area, 1e-3f);
    EXPECT_NEAR(s.precip, 0.025f * area, 1e-4f);
    EXPECT_NEAR(s.evap, -0.0005f * area, 1e-5f);

    vec1<float> res(static_cast<std::size_t>(nt), 7.0f);
    flow_volres(c.g, c.fc, c.fs, res);
    for (int i = 1; i <= c.g.ncells; ++i) EXPECT_NEAR(res(i), (0.005f - 0.0245f) * 100.0f, 1e-4f) << i;
    for (int i = c.g.ncells + 1; i <= nt; ++i) EXPECT_EQ(res(i), 7.0f);
}

// Rain raises the pressure of every cell; a wet cell's level and depth
// follow it, a dry cell keeps its level and holds the rain in its depth
// (evaporation takes a dry cell's depth down to the floor hmin, no lower).
TEST(VolumeResidual, RainRaisesEveryLevelAndDryCellsHoldItInTheirDepth) {
    struct rain_case {
        const char* name;
        float rain, evap;     // m/h
        float dry_depth;      // depth the dry cell holds before (m)
        float dry_depth_end;  // and after the step (m)
    };
    // 360 s at ramp 0.5: 1 cm of rain at 0.2 m/h.
    const rain_case cases[] = {
        {"rain", 0.2f, 0.0f, 0.02f, 0.03f},
        {"evaporation", 0.0f, 0.2f, 0.03f, 0.02f},
        {"evaporation to the floor", 0.0f, 0.2f, 0.005f, 0.001f},
    };
    for (const rain_case& rc : cases) {
        imp_case c;
        setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 2.0f}), 0.5f, 360.0f, false);
        c.hp.hmin = 0.001f;
        c.fc.ramp = 0.5f;
        c.met.rain_rate = rc.rain;
        c.met.evap_rate = rc.evap;
        c.fs.iwet(2) = 0;
        c.fs.eta(2) = -999.0f;
        c.fs.h(2) = rc.dry_depth;
        const float dh = 0.5f * (rc.rain - rc.evap) * 0.1f;
        const float p1 = c.fs.p(1), p2 = c.fs.p(2), pg = c.fs.p(c.g.ncells + 1);
        flow_rain(c.g, c.hp, c.fc, c.met, {}, c.fs);
        flow_evap(c.g, c.hp, c.fc, c.met, {}, c.fs);
        EXPECT_NEAR(c.fs.p(1) - p1, 9.81f * dh, 1e-6f) << rc.name;
        EXPECT_NEAR(c.fs.p(2) - p2, 9.81f * dh, 1e-6f) << rc.name;
        EXPECT_NEAR(c.fs.p(c.g.ncells + 1) - pg, 9.81f * dh, 1e-6f) << rc.name;
        EXPECT_NEAR(c.fs.eta(1), 0.5f + dh, 1e-6f) << rc.name;
        EXPECT_NEAR(c.fs.h(1), 2.5f + dh, 1e-6f) << rc.name;
        EXPECT_EQ(c.fs.eta(2), -999.0f) << rc.name;
        EXPECT_NEAR(c.fs.h(2), rc.dry_depth_end, 1e-6f) << rc.name;
    }
}

// The end-of-run lines: in, out, stored, the error stored - in + out and
// its share of the exchange (the larger of in and out); the share is above
// 1 % exactly when the error is above 1 % of the exchange. A run with no
// exchange says so instead of dividing by nothing.
TEST(WaterBalance, RunSummaryGivesTheErrorAsAShareOfTheExchange) {
    struct summary_case {
        double in, out, storage, outflow_bnd;
        const char* share;  // the share line, or the closed-run line
        bool above;
    };
    const summary_case cases[] = {
        // 1000 in, 400 out, 600 stored: exact.
        {1000.0, 400.0, 600.0, -600.0, "   Error share of the exchange (%):       0.000E+00", false},
        // 15 m^3 too many stored: 1.5 % of 1000.
        {1000.0, 400.0, 615.0, -600.0, "   Error share of the exchange (%):       1.500E+00", true},
        // 5 m^3 too few: -0.5 %.
        {1000.0, 400.0, 595.0, -600.0, "   Error share of the exchange (%):      -5.000E-01", true},
        // 0.5 m^3 too few: -0.05 %, within the 0.1 % a run may miss.
        {1000.0, 400.0, 599.5, -600.0, "   Error share of the exchange (%):      -5.000E-02", false},
        // 1.5 m^3 too many: 0.15 %.
        {1000.0, 400.0, 601.5, -600.0, "   Error share of the exchange (%):       1.500E-01", true},
        // closed: no exchange, the stored water is the error.
        {0.0, 0.0, 2.0, 0.0, "   No water came in or went out: the error is the change of storage", false},
    };
    for (const summary_case& c : cases) {
        flow_state fs;
        fs.wb_in = c.in;
        fs.wb_out = c.out;
        fs.wb_totals[wb_storage] = c.storage;
        fs.wb_totals[wb_outflow_bnd] = c.outflow_bnd;
        bool above = !c.above;
        const std::vector<std::string> l = wb_run_summary(fs, above);
        ASSERT_EQ(l.size(), 6u);
        EXPECT_EQ(l[0], " Water balance of the run (m^3):");
        EXPECT_EQ(l[5], c.share);
        EXPECT_EQ(above, c.above) << c.storage;
    }
    // A lagoon's tide: some 1.2e7 m^3 in and out, an error of 0.0223 m^3.
    // The rows hold enough digits that the error is checked from them.
    flow_state fs;
    fs.wb_in = 12345678.9012;
    fs.wb_out = 2345678.1234;
    fs.wb_totals[wb_storage] = 10000000.8001;
    fs.wb_totals[wb_outflow_bnd] = fs.wb_out - fs.wb_in;
    bool above = false;
    const std::vector<std::string> l = wb_run_summary(fs, above);
    EXPECT_EQ(l[1], "   In (open boundaries, precipitation):    1.2345678901E+07");
    EXPECT_EQ(l[2], "   Out (open boundaries, evaporation):     2.3456781234E+06");
    EXPECT_EQ(l[3], "   Stored (change of storage):             1.0000000800E+07");
    const auto value = [&](std::size_t k) { return std::stod(l[k].substr(l[k].find(':') + 1)); };
    EXPECT_NEAR(value(4), 0.0223, 1.0e-9);
    // stored - in + out from the printed rows, to their last digit
    EXPECT_NEAR(value(3) - value(1) + value(2), value(4), 1.0e-3);
}

// The heading names the five columns over their values.
TEST(WaterBalance, HeadingStandsOverTheColumns) {
    flow_state fs;
    wb_step s;
    s.storage = 3.0;
    const std::string line = wb_accumulate(fs, s, false)[0];
    const std::string head = wb_heading();
    EXPECT_EQ(head, " Volume m^3    Storage     Outflow Evaporation Precipitation     Balance");
    EXPECT_EQ(head.size(), line.size());
    // Each name ends where its column of values ends.
    for (const char* name : {"Storage", "Outflow", "Evaporation", "Precipitation", "Balance"}) {
        const std::size_t end = head.find(name) + std::string(name).size();
        EXPECT_NE(line[end - 1], ' ') << name;
        EXPECT_TRUE(end == line.size() || line[end] == ' ') << name;
    }
}

}  // namespace
}  // namespace qel
