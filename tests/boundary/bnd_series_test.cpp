// Forcing series of the boundaries: TSD times moved onto the run's time
// axis, XYS and model-data times as stored, per-cell columns in string
// order, and the file faults that end the run.
#include "boundary/bnd_series.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary_test_support.hpp"
#include "kolf/kolf_model.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

using bndtest::fatal_text;
using bndtest::temp_dir;

// Used as the run start in whole days, so a series dated one day later is moved by 24 hours.
constexpr double jan1_2000 = 36526.0;  // day number of 2000-01-01 00:00

// Copying into a standard vector lets one comparison check the length and all values, without
// regard to the 1-based index.
std::vector<float> as_vector(const vec1<float>& a) {
    return std::vector<float>(a.begin(), a.end());
}

// The column count includes the time column: a row "0 1.5 7 8" needs ncol 4. Times in the rows are
// seconds after the date in the header, which is written month first.
std::string tsd(const std::string& date, int ncol, const std::string& rows) {
    return "TIME_SERIES\n\"wse\" \"m\" " + std::to_string(ncol) + " 0 \"" + date + "\"\n" + rows;
}

TEST(BoundarySeries, TsdTimesCountHoursFromTheRunStart) {
    struct shift_case {
        const char* date;
        std::vector<float> hours;
    };
    // Hours are the header date minus the run start, plus the row's seconds: for January 2 that is
    // 24 + 0 / 3600 = 24 and 24 + 3600 / 3600 = 25. A series may begin before the run, which gives
    // negative hours and is no fault.
    const std::vector<shift_case> cases = {
        {"01/02/2000 00:00:00", {24.0f, 25.0f}},  // one day after the start
        {"12/31/1999 22:00:00", {-2.0f, -1.0f}},  // two hours before
        {"01/01/2000 00:00:00", {0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        temp_dir d;
        // Three value columns: a single series takes the first.
        const auto f = d.write("w.tsd", tsd(c.date, 4, "0 1.5 7 8\n3600 2.5 7 8\n"));
        int n = 0;
        vec1<float> t, v;
        bnd_read_wse_ts(f, "", jan1_2000, n, t, v);
        ASSERT_EQ(n, 2) << c.date;
        EXPECT_EQ(as_vector(t), c.hours) << c.date;
        EXPECT_EQ(as_vector(v), (std::vector<float>{1.5f, 2.5f})) << c.date;
    }
}

TEST(BoundarySeries, XysAndModelDataTimesAreTakenAsStored) {
    temp_dir d;
    int n = 0;
    vec1<float> t, v;
    // The run start is put 100 days later on purpose: if these times were moved like TSD times
    // they would come out 2400 hours lower, not as 0, 1 and 2.
    bnd_read_flow_ts(d.write("q.xys", "XYS 1 3\n0 5\n1 6\n2 7\n"), "", jan1_2000 + 100.0, n, t, v);
    EXPECT_EQ(as_vector(t), (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(as_vector(v), (std::vector<float>{5.0f, 6.0f, 7.0f}));

    const std::string h5 = d.file("q.h5");
    int st = 0;
    ko_initialize(st);
    hid_t f = -1, g = -1;
    ko_create_file(h5, 1, f, st);
    ko_create_generic_group(f, "Flux", g, st);
    // One group serves both halves of the test: Flow matches the three times, while WaterLevel has
    // only two values and must be refused.
    const std::vector<float> times{0.0f, 1.0f, 2.0f}, flow{10.0f, 20.0f, 30.0f}, two{1.0f, 2.0f};
    ko_write_property_float(g, "Times", 3, times, -1, st);
    ko_write_property_float(g, "Flow", 3, flow, -1, st);
    ko_write_property_float(g, "WaterLevel", 2, two, -1, st);
    // The group is closed before its file, and both before the reader opens the same path.
    ko_close_group(g, st);
    ko_close_file(f, st);
    ASSERT_GE(st, 0);
    bnd_read_flow_ts(h5, "Flux", jan1_2000 + 100.0, n, t, v);
    EXPECT_EQ(as_vector(t), times);
    EXPECT_EQ(as_vector(v), flow);
    // Two levels for three times: the file is named.
    const std::string msg = fatal_text([&] { bnd_read_wse_ts(h5, "Flux", jan1_2000, n, t, v); });
    EXPECT_NE(msg.find("ERROR: Boundary time series with 3 times and 2 values"), std::string::npos) << msg;
    EXPECT_NE(msg.find("  File: " + h5), std::string::npos) << msg;
}

TEST(BoundarySeries, UnknownExtensionsAndXysPerCellEndTheRunNamingTheFile) {
    temp_dir d;
    grid_geom g = testgrid::cart_grid({.nx = 3, .ny = 1});
    const vec1<int> cells(3, 1);
    int n = 0;
    vec1<float> t, v;
    mat1<float> m, m2;
    // None of these files exists, so the messages also show that the extension is judged before
    // the file is opened. XYS is accepted for a single series only, hence the shorter list of
    // types in the two per-cell messages.
    EXPECT_EQ(
        fatal_text([&] { bnd_read_flow_ts("q.dat", "", 0.0, n, t, v); }),
        "ERROR: Unsupported boundary time series file type: q.dat\n  File must be *.h5, *.xys, or *.tsd");
    EXPECT_EQ(fatal_text([&] { bnd_read_mwse_ts(g, "w.xys", "", 0.0, 3, cells, n, t, m); }),
              "ERROR: Unsupported boundary time series file type: w.xys\n  File must be *.h5 or *.tsd");
    EXPECT_EQ(fatal_text([&] { bnd_read_mwsevel_ts(g, "v.xys", "", 0.0, 3, cells, n, t, m, m2); }),
              "ERROR: Unsupported boundary time series file type: v.xys\n  File must be *.h5 or *.tsd");
}

TEST(BoundarySeries, PerCellTsdColumnsFollowTheStringAndMustMatchIt) {
    temp_dir d;
    grid_geom g = testgrid::cart_grid({.nx = 3, .ny = 1});
    vec1<int> cells(3);
    // The string visits the cells out of order, so the checks below can tell a column stored by
    // place in the string from one stored by cell number: column 1 must be at place 1, which is
    // cell 3.
    cells(1) = 3, cells(2) = 1, cells(3) = 2;
    int n = 0;
    vec1<float> t;
    mat1<float> w, u, v;
    // Four columns are the time and one level for each of the three cells. The header is one hour
    // after the run start, so the row at 0 s lands at hour 1.
    const auto three = d.write("w3.tsd", tsd("01/01/2000 01:00:00", 4, "0 1 2 3\n"));
    bnd_read_mwse_ts(g, three, "", jan1_2000, 3, cells, n, t, w);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(t(1), 1.0f);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(w(1, k), static_cast<float>(k));
    // Four level curves for three cells: with levels the count must match exactly, and a surplus
    // curve ends the run.
    const auto four = d.write("w4.tsd", tsd("01/01/2000 00:00:00", 5, "0 1 2 3 4\n"));
    EXPECT_EQ(fatal_text([&] { bnd_read_mwse_ts(g, four, "", jan1_2000, 3, cells, n, t, w); }),
              "ERROR: Problem reading multiple wse data\n"
              "  Number of time-series curves must be equal to the number of boundary cells\n  File: " +
                  four);
    // Five velocity columns for two cells: the fifth is not used.
    const auto vel = d.write("v.tsd", tsd("01/01/2000 00:00:00", 6, "0 1 2 3 4 5\n"));
    // Velocities come in pairs, so the cell at place k takes value columns 2k - 1 and 2k: place 2
    // has u = 3 and v = 4.
    bnd_read_mwsevel_ts(g, vel, "", jan1_2000, 2, cells, n, t, u, v);
    EXPECT_EQ(u(1, 1), 1.0f);
    EXPECT_EQ(v(1, 1), 2.0f);
    EXPECT_EQ(u(1, 2), 3.0f);
    EXPECT_EQ(v(1, 2), 4.0f);
    // Three cells need six velocity columns and the file has five, so here the shortage ends the
    // run.
    EXPECT_NE(fatal_text([&] {
                  bnd_read_mwsevel_ts(g, vel, "", jan1_2000, 3, cells, n, t, u, v);
              }).find("ERROR: Problem reading multiple velocity data"),
              std::string::npos);
}

// Per-cell model-data series: properties named by the cells' input-grid ids.
TEST(BoundarySeries, PerCellModelDataNamedByCellIdsAndVelocitiesFromTheirSides) {
    temp_dir d;
    grid_geom g = testgrid::cart_grid({.nx = 2, .ny = 1});
    g.cell_id.assign(2, 0);
    // The ids differ from the cell numbers 1 and 2, so a property looked up by cell number would
    // not be found.
    g.cell_id(1) = 1234;
    g.cell_id(2) = 7;
    const std::string h5 = d.file("bc.h5");
    int st = 0;
    ko_initialize(st);
    hid_t f = -1, grp = -1;
    ko_create_file(h5, 1, f, st);
    ko_create_generic_group(f, "Bc", grp, st);
    const std::vector<float> times{0.0f, 1.0f};
    ko_write_property_float(grp, "Times", 2, times, -1, st);
    // Writes one subgroup under Bc; every property gets two values to match the two times.
    const auto sub = [&](const char* name,
                         const std::vector<std::pair<std::string, std::vector<float>>>& props) {
        hid_t s = -1;
        ko_create_generic_group(grp, name, s, st);
        for (const auto& [p, vals] : props) ko_write_property_float(s, p, 2, vals, -1, st);
        ko_close_group(s, st);
    };
    sub("WSE", {{"WaterLevel_1234", {0.1f, 0.2f}}, {"WaterLevel_7", {0.3f, 0.4f}}});
    sub("Left", {{"Velocity_1234", {0.2f, 0.2f}}, {"Velocity_7", {1.0f, 1.0f}}});
    sub("Right", {{"Velocity_1234", {0.4f, 0.4f}}, {"Velocity_7", {3.0f, 3.0f}}});
    sub("Top", {{"Velocity_1234", {-1.0f, -1.0f}}, {"Velocity_7", {0.0f, 0.0f}}});
    sub("Bottom", {{"Velocity_1234", {1.0f, 1.0f}}});  // cell 7 missing here
    ko_close_group(grp, st);
    ko_close_file(f, st);
    ASSERT_GE(st, 0);

    vec1<int> cells(2);
    // The string runs from cell 2 to cell 1, so place 1 belongs to id 7 and place 2 to id 1234. In
    // w the first index is the time and the second the place.
    cells(1) = 2, cells(2) = 1;
    int n = 0;
    vec1<float> t;
    mat1<float> w, u, v;
    bnd_read_mwse_ts(g, h5, "Bc", jan1_2000, 2, cells, n, t, w);
    ASSERT_EQ(n, 2);
    EXPECT_FLOAT_EQ(w(2, 1), 0.4f);  // cell 2, id 7
    EXPECT_FLOAT_EQ(w(1, 2), 0.1f);  // cell 1, id 1234
    vec1<int> one(1, 1);
    bnd_read_mwsevel_ts(g, h5, "Bc", jan1_2000, 1, one, n, t, u, v);
    // The velocity of a cell is the mean of its opposite sides: u = (0.2 + 0.4) / 2 = 0.3 from
    // Left and Right, and v = (-1 + 1) / 2 = 0 from Top and Bottom.
    EXPECT_FLOAT_EQ(u(1, 1), 0.3f);
    EXPECT_FLOAT_EQ(v(2, 1), 0.0f);
    // With both cells in the string, cell 7 lacks its Bottom series. The run ends and names the
    // property; a mean is not made from the one side that is there.
    EXPECT_EQ(
        fatal_text([&] { bnd_read_mwsevel_ts(g, h5, "Bc", jan1_2000, 2, cells, n, t, u, v); }),
        "ERROR: Problem reading Multiple WSE-Vel BC\n  File: " + h5 + "\n  Path: Bc\n  Property: Velocity_7");
    vec1<int> missing(1, 2);
    // Renumbering cell 2 after the file was written leaves its id without a WaterLevel property.
    g.cell_id(2) = 99;
    const std::string msg =
        fatal_text([&] { bnd_read_mwse_ts(g, h5, "Bc", jan1_2000, 1, missing, n, t, w); });
    // A result of 0 from rfind with start 0 means that the message begins with this text.
    EXPECT_EQ(msg.rfind("ERROR: Dataset not found:", 0), 0u) << msg;
    EXPECT_NE(msg.find("WaterLevel_99"), std::string::npos) << msg;
}

}  // namespace
}  // namespace qel
