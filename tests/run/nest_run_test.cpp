// End-to-end nesting: a parent run of the program writes hourly water
// levels; a child run nested in it takes them along its west side, writes
// them to its boundary series file and ends, with the parent's last output,
// at the parent's last snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "control/line_reader.hpp"
#include "io/adcirc_solution.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"
#include "nest_parent_grid.hpp"
#include "program_fixture.hpp"
#include "utm18_points.hpp"

namespace {

using namespace qel;
namespace fs = std::filesystem;

void write_parent_grid(const std::string& file);

class NestRun : public qel::runtest::program_fixture {
protected:
    NestRun() : program_fixture("qel_nest_") {}

    // Parent: a level held along its west side, 0.2 m rising northward by
    // 1 mm per metre, ramped in over 1.5 h; hourly output for 4 h. `frame`
    // holds the parent's grid angle and origin cards, if any.
    void run_parent(const std::string& frame = "") {
        write_parent_grid((dir_ / "parent_grid.h5").string());
        write("parent_west.bid", "1\n5\n1\n9\n17\n25\n33\n");
        write(
            "parent.qecards",
            "QEL_VERSION 4.1\nGRID_FILE parent_grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n" + frame +
                "BATHYMETRY_DATASET parent_grid.h5 Grid/Datasets/Depth\n"
                "STARTING_DATE_TIME 2020-01-01 00:00:00\nHYDRO_TIMESTEP 300\nDURATION_RUN 4.0\n"
                "DURATION_RAMP 1.5 hrs\n"
                "BOUNDARY_BEGIN\nCELLSTRING parent_west.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.2\nWSE_GRADIENTS 0 "
                "0.001\n"
                "WSE_END\nBOUNDARY_END\n"
                "TIME_SERIES_1 5 0 1 2 3 4\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
        ASSERT_EQ(run("parent.qecards", 120), 0) << console();
    }

    // The console of the last run, for a failure's message.
    std::string console() const {
        std::string t;
        for (const std::string& l : lines("stdout.txt")) t += l + "\n";
        return t;
    }
};

constexpr int pni = 8, pnj = 5;  // parent cells of 100 m

// The parent grid as a model-data file: 8 x 5 cells of 100 m, 2 m deep.
void write_parent_grid(const std::string& file) {
    qel::runtest::write_parent_grid(file, pni, pnj, [](int) { return 2.0f; });
}

// Every time step of the parent's water level: times and values.
void read_levels(const std::string& file, std::vector<double>& times, std::vector<std::vector<float>>& eta) {
    int st = 0;
    hid_t f = -1, g = -1;
    ko_open_file(file, readonly, f, st);
    ASSERT_GE(st, 0);
    ko_open_group(f, "Simulation/Water_Elevation", g, st);
    ASSERT_GE(st, 0);
    int n = 0;
    ko_get_dataset_num_times(g, n, st);
    times.assign(static_cast<std::size_t>(n), 0.0);
    ko_read_dataset_times(g, n, times, st);
    eta.assign(static_cast<std::size_t>(n), std::vector<float>(pni * pnj));
    for (int s = 1; s <= n; ++s)
        ko_read_scalar_vals_step(g, s, pni * pnj, eta[static_cast<std::size_t>(s - 1)], st);
    ASSERT_GE(st, 0);
    ko_close_file(f, st);
}

// A 4 x 3 child of 100 m cells whose centres lie at x = 200 .. 500 and
// y = 150, 250, 350 in the parent's frame: its west cells sit midway between
// the parent's columns 2 and 3, on its rows 2 to 4.
std::string child_cart() {
    std::string t = "GRID_NUMBER_CELLS_X 4\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n";
    t += "100\n100\n100\n100\nGRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n100\n100\n100\n";
    t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int k = 0; k < 12; ++k) t += "2\n";
    t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < 12; ++k) t += "1\n";
    return t + "GRID_ACTIVITY_END\n";
}

// The grid angle and origin cards of a grid.
std::string frame_cards(double angle, double x0, double y0) {
    std::ostringstream t;
    t.precision(12);
    t << "GRID_ANGLE " << angle << "\nGRID_ORIGIN_X " << x0 << "\nGRID_ORIGIN_Y " << y0 << "\n";
    return t.str();
}

// The child's card file: its frame cards, start and duration, and its west
// side nested in parent.qecards, the boundary levels written to
// Nest_bnd_wse.tsd.
std::string child_cards(const std::string& frame, const std::string& start, double hours) {
    std::ostringstream t;
    t << "QEL_VERSION 4.1\nGRID_FILE child.cart\n"
      << frame << "STARTING_DATE_TIME " << start << "\nHYDRO_TIMESTEP 300\nDURATION_RUN " << hours
      << "\nDURATION_RAMP 1 hrs\nBOUNDARY_BEGIN\nCELLSTRING child_west.bid 1\n"
         "WSE_BEGIN\nWSE_SOLUTION\nTIME_INTERP_ORDER 1\nWSE_OUTPUT_FILE Nest_bnd_wse.tsd\nWSE_END\n"
         "PARENT_BEGIN\nCONTROL_FILE parent.qecards\nPARENT_END\nBOUNDARY_END\nEND_PARAMETERS\n";
    return t.str();
}

TEST_F(NestRun, ChildTakesTheParentsHourlyLevelsAtItsBoundary) {
    ASSERT_NO_FATAL_FAILURE(run_parent());

    // Child: starts an hour after the parent and ends with it.
    write("child.cart", child_cart());
    write("child_west.bid", "1\n3\n1\n5\n9\n");
    write("child.qecards", child_cards(frame_cards(0.0, 150.0, 100.0), "2020-01-01 01:00:00", 3.0));
    ASSERT_EQ(run("child.qecards", 120), 0) << console();

    std::vector<double> times;
    std::vector<std::vector<float>> eta;
    read_levels((dir_ / "parent_wse.h5").string(), times, eta);
    ASSERT_EQ(times.size(), 5u);
    // parent cell of column i, row j
    const auto cell = [](int i, int j) { return static_cast<std::size_t>((j - 1) * pni + i - 1); };

    // The series file (linear in time): the child's start window (parent
    // hours 1 and 2, model hours 0 and 1) and every later parent output, at model time in seconds,
    // each level the mean of the two parent cells around the boundary cell.
    const std::vector<std::string> l = lines("Nest_bnd_wse.tsd");
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0], "TIME_SERIES");
    EXPECT_EQ(l[1].substr(0, 44), "\"Boundary WSE\"  \"Unassigned\"       4       0");
    for (int s = 0; s < 4; ++s) {
        std::istringstream in(l[static_cast<std::size_t>(s + 2)]);
        float t = 0.0f;
        in >> t;
        EXPECT_FLOAT_EQ(t, 3600.0f * static_cast<float>(s));
        const std::vector<float>& e = eta[static_cast<std::size_t>(s + 1)];
        for (int row = 2; row <= 4; ++row) {
            float w = 0.0f;
            in >> w;
            EXPECT_NEAR(w, 0.5f * (e[cell(2, row)] + e[cell(3, row)]), 1e-4)
                << "hour " << s << " row " << row;
        }
    }
    // the parent's levels do change in space and time, or this would show nothing
    EXPECT_GT(std::fabs(eta[2][cell(2, 3)] - eta[1][cell(2, 3)]), 0.01f);
    EXPECT_GT(std::fabs(eta[3][cell(2, 3)] - eta[3][cell(2, 2)]), 0.005f);
}

// Map place of the point (x, y) of a grid whose GRID_ANGLE card reads
// `card` degrees and whose origin is (x0, y0): the grid's axes are turned by
// the angle the grid holds, 360 - card.
void to_map(double x0, double y0, double card, double x, double y, double& xm, double& ym) {
    const double h = (360.0 - card) * 3.14159265358979323846 / 180.0;
    xm = x0 + x * std::cos(h) - y * std::sin(h);
    ym = y0 + x * std::sin(h) + y * std::cos(h);
}

// Bilinear value of the parent's levels e at (x, y) of the parent's frame,
// between the centres of its 100 m cells.
float parent_at(const std::vector<float>& e, double x, double y) {
    const double fi = x / 100.0 + 0.5, fj = y / 100.0 + 0.5;  // column and row, 1-based
    // the block of four centres around the point (on the last row or column, the one before it)
    const int i = std::clamp(static_cast<int>(std::floor(fi)), 1, pni - 1);
    const int j = std::clamp(static_cast<int>(std::floor(fj)), 1, pnj - 1);
    const double s = fi - i, t = fj - j;
    const auto v = [&](int ci, int cj) {
        return static_cast<double>(e[static_cast<std::size_t>((cj - 1) * pni + ci - 1)]);
    };
    return static_cast<float>((1 - s) * (1 - t) * v(i, j) + s * (1 - t) * v(i + 1, j) +
                              s * t * v(i + 1, j + 1) + (1 - s) * t * v(i, j + 1));
}

// A parent turned by GRID_ANGLE (either sign) and moved from the map's
// origin; the child, turned the same or not at all, lies inside it with its
// west side away from the parent's cell centres. Each boundary cell takes
// the parent's level at its own map place: the parent's levels interpolated
// bilinearly at that place in the parent's frame.
TEST_F(NestRun, ChildOnATurnedParentTakesTheParentsLevelsAtItsOwnMapPlace) {
    const double px0 = 5000.0, py0 = 20000.0;
    const struct {
        double parent, child;  // GRID_ANGLE cards, degrees
    } cases[] = {{30, 30}, {30, 0}, {-30, 0}, {75, 0}, {-60, -60}, {-150, -120}, {120, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE("parent " + std::to_string(c.parent) + " deg, child " + std::to_string(c.child) +
                     " deg");
        ASSERT_NO_FATAL_FAILURE(run_parent(frame_cards(c.parent, px0, py0)));
        // The child's origin at (400, 200) of the parent's frame.
        double cx0 = 0, cy0 = 0;
        to_map(px0, py0, c.parent, 400.0, 200.0, cx0, cy0);
        write("child.cart", child_cart());
        write("child_west.bid", "1\n3\n1\n5\n9\n");
        write("child.qecards", child_cards(frame_cards(c.child, cx0, cy0), "2020-01-01 01:00:00", 3.0));
        ASSERT_EQ(run("child.qecards", 120), 0) << console();

        std::vector<double> times;
        std::vector<std::vector<float>> eta;
        read_levels((dir_ / "parent_wse.h5").string(), times, eta);
        ASSERT_EQ(times.size(), 5u);
        const std::vector<std::string> l = lines("Nest_bnd_wse.tsd");
        ASSERT_EQ(l.size(), 6u);
        float worst = 0.0f, spread = 0.0f;
        for (int s = 0; s < 4; ++s) {
            std::istringstream in(l[static_cast<std::size_t>(s + 2)]);
            float t = 0.0f;
            in >> t;
            const std::vector<float>& e = eta[static_cast<std::size_t>(s + 1)];
            std::vector<float> want;
            for (int row = 1; row <= 3; ++row) {
                // the boundary cell's centre: on the map, then in the parent's frame
                double xm = 0, ym = 0;
                to_map(cx0, cy0, c.child, 50.0, 100.0 * row - 50.0, xm, ym);
                const double h = -(360.0 - c.parent) * 3.14159265358979323846 / 180.0;
                const double dx = xm - px0, dy = ym - py0;
                want.push_back(
                    parent_at(e, dx * std::cos(h) - dy * std::sin(h), dx * std::sin(h) + dy * std::cos(h)));
                float w = 0.0f;
                in >> w;
                EXPECT_NEAR(w, want.back(), 1e-4) << "hour " << s << " row " << row;
                worst = std::max(worst, std::fabs(w - want.back()));
            }
            spread = std::max(spread, *std::max_element(want.begin(), want.end()) -
                                          *std::min_element(want.begin(), want.end()));
        }
        std::cout << "  parent " << c.parent << " child " << c.child << ": largest boundary error " << worst
                  << " m, levels along the boundary differ by up to " << spread << " m\n";
        // the levels differ along the boundary, or a wrong place would not show
        EXPECT_GT(spread, 0.002f);
    }
}

// A child whose west side reaches past the parent's north edge (y = 500):
// its northern boundary cell lies 100 m beyond it, 150 m from the nearest
// parent centre, and is named in one warning; the cell on the edge itself
// counts as inside. A west side wholly outside the parent stops the run.
TEST_F(NestRun, BoundaryCellsOutsideTheParentAreNamedAndNoneInsideStopsTheRun) {
    ASSERT_NO_FATAL_FAILURE(run_parent());
    write("child.cart", child_cart());
    write("child_west.bid", "1\n3\n1\n5\n9\n");
    write("child.qecards", child_cards(frame_cards(0.0, 200.0, 350.0), "2020-01-01 01:00:00", 1.0));
    ASSERT_EQ(run("child.qecards", 120), 0) << console();
    const std::vector<std::string> d = lines("QEL_DIAG.txt");
    const long w = find(d, "WARNING: Nested boundary cells outside the parent grid");
    ASSERT_GE(w, 0) << console();
    const std::vector<std::string> want = {"  Cellstring File: child_west.bid  Path: 1",
                                           "  Parent: parent.qecards", "  Cells outside: 1 of 3",
                                           "  Farthest: cell 9, 150 m from the nearest parent cell centre",
                                           "  They take the values of the nearest parent cell"};
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(d[static_cast<std::size_t>(w) + 1 + k], want[k]);
    EXPECT_EQ(count("QEL_DIAG.txt", "WARNING: Nested boundary cells outside the parent grid"), 1);

    // wholly inside: no warning
    write("child.qecards", child_cards(frame_cards(0.0, 200.0, 100.0), "2020-01-01 01:00:00", 1.0));
    ASSERT_EQ(run("child.qecards", 120), 0) << console();
    EXPECT_EQ(count("QEL_DIAG.txt", "WARNING: Nested boundary cells outside the parent grid"), 0);

    // 5 km west of the parent
    write("child.qecards", child_cards(frame_cards(0.0, -5000.0, 100.0), "2020-01-01 01:00:00", 1.0));
    EXPECT_EQ(run("child.qecards", 120), 1);
    const std::vector<std::string> c = lines("stdout.txt");
    const long e = find(c, "ERROR: No cell of the nested boundary lies inside the parent grid");
    ASSERT_GE(e, 0) << console();
    EXPECT_EQ(c[static_cast<std::size_t>(e) + 3], "  Boundary cells: 3");
    EXPECT_EQ(c[static_cast<std::size_t>(e) + 4],
              "  Farthest: cell 1, 5000 m from the nearest parent cell centre");
}

// A parent whose solution ends (parent hour 4) before the child's run does
// (parent hour 5) stops the child before its first step, with both times;
// a child that starts an hour before the parent's first record is warned
// that the record is held until then, and runs.
TEST_F(NestRun, ParentEndingBeforeTheRunStopsItAtTheStartAndALateParentStartIsNamed) {
    ASSERT_NO_FATAL_FAILURE(run_parent());
    write("child.cart", child_cart());
    write("child_west.bid", "1\n3\n1\n5\n9\n");
    write("child.qecards", child_cards(frame_cards(0.0, 150.0, 100.0), "2020-01-01 01:00:00", 4.0));
    EXPECT_EQ(run("child.qecards", 120), 1);
    const std::vector<std::string> c = lines("stdout.txt");
    const long e = find(
        c, "ERROR: The parent solution ends before the run: parent_wse.h5, path Simulation/Water_Elevation");
    ASSERT_GE(e, 0) << console();
    EXPECT_EQ(c[static_cast<std::size_t>(e) + 1], "  Water levels of parent simulation parent.qecards");
    EXPECT_EQ(c[static_cast<std::size_t>(e) + 2], "  Parent's last time (hrs): 3, run ends (hrs): 4");
    EXPECT_FALSE(fs::exists(dir_ / "child_wse.h5")) << "the run took steps";

    write("child.qecards", child_cards(frame_cards(0.0, 150.0, 100.0), "2019-12-31 23:00:00", 2.0));
    ASSERT_EQ(run("child.qecards", 120), 0) << console();
    const std::vector<std::string> d = lines("QEL_DIAG.txt");
    const long w = find(
        d, "WARNING: Boundary series does not cover the run: parent_wse.h5, path Simulation/Water_Elevation");
    ASSERT_GE(w, 0) << console();
    EXPECT_EQ(d[static_cast<std::size_t>(w) + 1], "  Water levels of parent simulation parent.qecards");
    EXPECT_EQ(d[static_cast<std::size_t>(w) + 2], "  Series (hrs): 1 to 5, run (hrs): 0 to 2");
    EXPECT_EQ(d[static_cast<std::size_t>(w) + 3], "  Before its first time its first value is held");
}

TEST_F(NestRun, BoundarySeriesNamedAfterAnInputEndsTheRunAndLeavesTheInputAsItWas) {
    ASSERT_NO_FATAL_FAILURE(run_parent());
    write("child.cart", child_cart());
    write("child_west.bid", "1\n3\n1\n5\n9\n");

    const auto content = [&](const std::string& name) {
        std::ifstream f(dir_ / name, std::ios::binary);
        std::ostringstream t;
        t << f.rdbuf();
        return t.str();
    };
    const struct {
        const char* output;
        const char* input_line;
    } cases[] = {
        {"child.qecards", "  It is the card file: child.qecards"},
        {"child_west.bid", "  It is the boundary-ID file of the CELLSTRING card: child_west.bid"},
        {"parent_wse.h5", "  It is the parent water-level file: parent_wse.h5"},
    };
    for (const auto& c : cases) {
        write("child.qecards",
              "QEL_VERSION 4.1\nGRID_FILE child.cart\nGRID_ORIGIN_X 150\nGRID_ORIGIN_Y 100\n"
              "STARTING_DATE_TIME 2020-01-01 00:00:00\nHYDRO_TIMESTEP 300\nDURATION_RUN 1.0\n"
              "BOUNDARY_BEGIN\nCELLSTRING child_west.bid 1\n"
              "WSE_BEGIN\nWSE_SOLUTION\nTIME_INTERP_ORDER 1\nWSE_OUTPUT_FILE " +
                  std::string(c.output) +
                  "\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE parent.qecards\nPARENT_END\nBOUNDARY_END\n"
                  "END_PARAMETERS\n");
        const std::string before = content(c.output);
        EXPECT_EQ(run("child.qecards", 60), 1) << c.output;
        EXPECT_TRUE(has_line("stdout.txt",
                             "ERROR: The nest output file (Boundary WSE) would overwrite an input "
                             "of the run: " +
                                 std::string(c.output)))
            << console();
        EXPECT_TRUE(has_line("stdout.txt", c.input_line)) << console();
        EXPECT_TRUE(content(c.output) == before) << c.output << " changed";
    }
}

std::filesystem::path shinnecock() {
    return (std::filesystem::path(QEL_FIXTURES) / "../../../shared/data/adcirc-shinnecock")
        .lexically_normal();
}

// A child in UTM zone 18 nested in the ADCIRC run of the Shinnecock Inlet,
// which started an hour before it: its records at 3600 and 7200 s are the
// child's hours 2 and 3, and the boundary cell placed on a wet node of the
// mesh takes that node's levels.
TEST_F(NestRun, ChildOfAnAdcircRunReadsItWithTheOffsetOfItsStart) {
    if (!fs::exists(shinnecock() / "fort.63")) GTEST_SKIP() << "ADCIRC reference run not found";
    fs::copy_file(shinnecock() / "fort.14", dir_ / "fort.14");
    fs::copy_file(shinnecock() / "fort.63", dir_ / "fort.63");
    write("fort.15", "Shinnecock Inlet run\n");
    // A node wet in the first two records, and its UTM position.
    line_reader in((dir_ / "fort.63").string());
    in.next();
    in.next();
    vec1<float> e1(3070, 0.0f), e2(3070, 0.0f);
    float t1 = 0.0f, t2 = 0.0f;
    int st = 0;
    read_fort63_step(in, 3070, t1, e1, st);
    read_fort63_step(in, 3070, t2, e2, st);
    int node = 0;
    for (int k = 500; k <= 3070 && node == 0; ++k)
        if (e1(k) > -90.0f && e2(k) > -90.0f && std::fabs(e2(k) - e1(k)) > 0.01f) node = k;
    ASSERT_GT(node, 0);
    std::vector<std::string> mesh = lines("fort.14");
    std::istringstream nl(mesh[static_cast<std::size_t>(node + 1)]);
    int id = 0;
    vec1<float> x(1, 0.0f), y(1, 0.0f);
    nl >> id >> x(1) >> y(1);
    ASSERT_EQ(qel::runtest::geo_to_utm18(x, y, 40.8f), 0);

    // 4 x 3 cells of 100 m; the centre of cell 5 (west side, middle row) on the node
    std::ostringstream origin;
    origin.precision(10);
    origin << "GRID_ORIGIN_X " << x(1) - 50.0f << "\nGRID_ORIGIN_Y " << y(1) - 150.0f << "\n";
    write("child.cart", child_cart());
    write("child_west.bid", "1\n3\n1\n5\n9\n");
    write("child.qecards",
          "QEL_VERSION 4.1\nGRID_FILE child.cart\n" + origin.str() +
              "HORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 18\nUNITS METERS\n"
              "HORIZONTAL_PROJECTION_END\n"
              "STARTING_DATE_TIME 2020-01-01 00:00:00\nHYDRO_TIMESTEP 300\nDURATION_RUN 0.5\n"
              "DURATION_RAMP 1 hrs\n"
              "BOUNDARY_BEGIN\nCELLSTRING child_west.bid 1\n"
              "WSE_BEGIN\nWSE_SOLUTION\nTIME_INTERP_ORDER 1\nWSE_OUTPUT_FILE Nest_bnd_wse.tsd\nWSE_END\n"
              "PARENT_BEGIN\nCONTROL_FILE fort.15\nWSE_FILE fort.63\nRELATIVE_START_TIME 1 hrs\nPARENT_END\n"
              "BOUNDARY_END\nEND_PARAMETERS\n");
    ASSERT_EQ(run("child.qecards", 120), 0) << console();
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "WARNING: No horizontal projection defined for ADCIRC grid"));

    const std::vector<std::string> l = lines("Nest_bnd_wse.tsd");
    ASSERT_EQ(l.size(), 4u);
    const float want[2] = {e1(node), e2(node)};
    for (int s = 0; s < 2; ++s) {
        std::istringstream rec(l[static_cast<std::size_t>(s + 2)]);
        float t = 0.0f, w1 = 0.0f, w2 = 0.0f;
        rec >> t >> w1 >> w2;
        EXPECT_FLOAT_EQ(t, 7200.0f + 3600.0f * static_cast<float>(s));
        EXPECT_NEAR(w2, want[s], 2e-3) << "record " << s + 1 << " node " << node;
    }
}

}  // namespace
