// End-to-end nesting over a tidal flat: a parent bay of 6 x 8 cells of
// 100 m, 3 m deep in its southern half and a flat rising northward from
// 0.2 m below to 0.7 m above the still water in its northern half, driven
// along its south side by a tide of 1 m amplitude and M2 period that
// starts falling at its start: the flat dries from its north end and
// floods again within the parent's six hours, with hourly records. A child
// of the parent's own cells (columns 2 to 5, rows 2 to 8) takes the
// parent's levels along its west side, whose string crosses the deep water
// and the flat. Parent and child write the levels of the boundary column
// and the column beside it at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "nest_parent_grid.hpp"
#include "point_records.hpp"
#include "program_fixture.hpp"

namespace {

using namespace qel;
namespace fs = std::filesystem;

constexpr int pni = 6, pnj = 8;       // parent cells of 100 m
constexpr int cni = 4, cnj = 7;       // child cells: parent columns 2..5, rows 2..8
constexpr float amplitude = 1.0f;     // m
constexpr double m2_speed = 28.984104;  // deg/h

// Bed depth (positive down) of parent row j: 3 m in rows 1 to 4, then the
// flat, 0.2 m deep in row 5 to 0.7 m above the still water in row 8.
float depth_of_row(int j) {
    return j <= 4 ? 3.0f : -0.1f - 0.1f * static_cast<float>(j - 5);
}

// The child: the parent's cells of columns 2 to 5, rows 2 to 8.
std::string child_cart() {
    std::ostringstream t;
    t << "GRID_NUMBER_CELLS_X " << cni << "\nGRID_NUMBER_CELLS_Y " << cnj << "\nGRID_RESOLUTION_X_BEGIN\n";
    for (int i = 0; i < cni; ++i) t << "100\n";
    t << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int j = 0; j < cnj; ++j) t << "100\n";
    t << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int j = 1; j <= cnj; ++j)
        for (int i = 1; i <= cni; ++i) t << depth_of_row(j + 1) << "\n";
    t << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < cni * cnj; ++k) t << "1\n";
    return t.str() + "GRID_ACTIVITY_END\n";
}

// Observation list of the cells of columns a and b of an ni-wide grid,
// rows j0 to j1, as (column a, column b) pairs row by row.
std::string obs_cells(int ni, int a, int b, int j0, int j1) {
    std::string t = "ELEV_OBS_CELLS_BEGIN\n";
    for (int j = j0; j <= j1; ++j)
        t += std::to_string((j - 1) * ni + a) + " " + std::to_string((j - 1) * ni + b) + "\n";
    return t + "ELEV_OBS_CELLS_END\n";
}

std::vector<std::vector<double>> records(const fs::path& file) {
    return qel::runtest::point_records(file);
}

class NestFlats : public qel::runtest::program_fixture {
protected:
    NestFlats() : program_fixture("qel_nestflat_") {}

    // The parent: 6 h, steps of 300 s, hourly levels and velocities, the
    // levels of its columns 2 and 3 (rows 2 to 8) at every step.
    void run_parent() {
        ASSERT_NO_FATAL_FAILURE(
            qel::runtest::write_parent_grid((dir_ / "bay_grid.h5").string(), pni, pnj, depth_of_row));
        write("bay_south.bid", "1\n4\n2\n3\n4\n5\n");
        write("bay.qecards",
              "QEL_VERSION 4.1\nGRID_FILE bay_grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
              "BATHYMETRY_DATASET bay_grid.h5 Grid/Datasets/Depth\n"
              "STARTING_DATE_TIME 2020-01-01 00:00:00\nHYDRO_TIMESTEP 300\nDURATION_RUN 6.0\n"
              "BOUNDARY_BEGIN\nCELLSTRING bay_south.bid 1\nHARMONIC_BEGIN\nHARMONIC " +
                  std::to_string(m2_speed) + " " + std::to_string(amplitude) +
                  " 90.0\nEND\nBOUNDARY_END\n"
                  "TIME_SERIES_1 7 0 1 2 3 4 5 6\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
                  "TIME_SERIES_INCREMENT 300\n" +
                  obs_cells(pni, 2, 3, 2, pnj) + "END_PARAMETERS\n");
        ASSERT_EQ(run("bay.qecards", 120), 0) << console();
    }

    // The child's card file: nested along its west side in bay.qecards,
    // with velocities when `vel`; `more` adds cards.
    static std::string child_cards(double dt, double hours, bool vel, const std::string& more) {
        std::ostringstream t;
        t << "QEL_VERSION 4.1\nGRID_FILE child.cart\nGRID_ORIGIN_X 100\nGRID_ORIGIN_Y 100\n"
          << "STARTING_DATE_TIME 2020-01-01 00:00:00\nHYDRO_TIMESTEP " << dt << "\nDURATION_RUN " << hours
          << "\nBOUNDARY_BEGIN\nCELLSTRING child_west.bid 1\n"
             "WSE_BEGIN\nWSE_SOLUTION\nTIME_INTERP_ORDER 2\nWSE_OUTPUT_FILE nest_wse.tsd\nWSE_END\n"
          << (vel ? "VEL_BEGIN\nVEL_SOLUTION\nVEL_OUTPUT_FILE nest_vel.tsd\nVEL_END\n" : "")
          << "PARENT_BEGIN\nCONTROL_FILE bay.qecards\nPARENT_END\nBOUNDARY_END\n"
             "TIME_SERIES_INCREMENT 300\n"
          << obs_cells(cni, 1, 2, 1, cnj) << more << "END_PARAMETERS\n";
        return t.str();
    }

    void write_child(double dt, double hours, bool vel, const std::string& more = "") {
        write("child.cart", child_cart());
        std::string bid = "1\n" + std::to_string(cnj) + "\n";
        for (int j = 1; j <= cnj; ++j) bid += std::to_string((j - 1) * cni + 1) + "\n";
        write("child_west.bid", bid);
        write("child.qecards", child_cards(dt, hours, vel, more));
    }

    std::string console() const {
        std::string t;
        for (const std::string& l : lines("stdout.txt")) t += l + "\n";
        return t;
    }
};

// The child's boundary cells and the cells beside them follow the parent's
// levels at every step, over the deep water and over the flat as it floods
// and dries: within a few centimetres wherever both hold water, a child
// cell with water where the parent's is dry stands within a few centimetres
// of its bed, a boundary cell's level steps as the parent's does there
// (within a few centimetres), and a boundary cell that floods stands no
// higher than the open water.
TEST_F(NestFlats, ChildFollowsTheParentOverAFlatThatDriesAndFloods) {
    ASSERT_NO_FATAL_FAILURE(run_parent());
    write_child(300, 6.0, false);
    ASSERT_EQ(run("child.qecards", 120), 0) << console();

    const auto parent = records(dir_ / "bay_eta.txt");
    const auto child = records(dir_ / "child_eta.txt");
    ASSERT_EQ(parent.size(), 73u);
    ASSERT_EQ(child.size(), parent.size());
    const int ncols = 2 * cnj;
    // the tide's largest change in one step, at the deep cell nearest the parent's boundary
    double tide_step = 0.0;
    for (std::size_t s = 1; s < parent.size(); ++s)
        tide_step = std::max(tide_step, std::fabs(parent[s][1] - parent[s - 1][1]));
    double worst_wet[2] = {0.0, 0.0}, worst_depth = 0.0, worst_jump = 0.0, worst_flood = -1.0;
    int dry_parent = 0, wet_flat = 0;
    for (std::size_t s = 0; s < parent.size(); ++s) {
        ASSERT_EQ(parent[s].size(), static_cast<std::size_t>(ncols + 1));
        ASSERT_EQ(child[s].size(), static_cast<std::size_t>(ncols + 1));
        EXPECT_NEAR(child[s][0], parent[s][0], 1e-6);
        for (int k = 1; k <= ncols; ++k) {
            const int row = (k - 1) / 2 + 1, col = (k - 1) % 2;  // child row; 0 boundary, 1 beside it
            const double pe = parent[s][static_cast<std::size_t>(k)];
            const double ce = child[s][static_cast<std::size_t>(k)];
            const double bed = -depth_of_row(row + 1);
            if (pe < -900.0) ++dry_parent;
            if (pe > -900.0 && row >= 4) ++wet_flat;
            if (pe > -900.0 && ce > -900.0) {
                worst_wet[col] = std::max(worst_wet[col], std::fabs(ce - pe));
            } else if (ce > -900.0) {
                worst_depth = std::max(worst_depth, ce - bed);
            }
            // a boundary cell's level steps as the parent's does, and one
            // that floods stands no higher than the open water at the
            // string's deep end
            if (col == 0 && s > 0) {
                const double before = child[s - 1][static_cast<std::size_t>(k)];
                const double pbefore = parent[s - 1][static_cast<std::size_t>(k)];
                if (before > -900.0 && ce > -900.0 && pbefore > -900.0 && pe > -900.0)
                    worst_jump = std::max(worst_jump, std::fabs((ce - before) - (pe - pbefore)));
                if (before < -900.0 && ce > -900.0) worst_flood = std::max(worst_flood, ce - child[s][1]);
            }
        }
    }
    std::cout << "  boundary cells: largest difference from the parent " << worst_wet[0]
              << " m, cells beside them " << worst_wet[1] << " m; child water where the parent is dry "
              << worst_depth << " m deep; a boundary level's step differs from the parent's by up to "
              << worst_jump << " m (the tide's largest step " << tide_step
              << " m); a flooding boundary cell stands up to "
              << worst_flood << " m above the open water\n";
    // the flat does dry and flood in the parent, or this shows nothing
    EXPECT_GT(dry_parent, 20);
    EXPECT_GT(wet_flat, 20);
    // (every step of parent and child keeps its water: where the flat drains
    // and floods the levels its faces carried stand off those of the
    // iterations, and the two runs' levels there differ by up to 8.5 and
    // 9.4 cm; 2.9 and 2.2 cm when steps that met the convergence test kept
    // what their last solve left of their water)
    EXPECT_LT(worst_wet[0], 0.1);
    EXPECT_LT(worst_wet[1], 0.1);
    // (the parent's own flat holds pools of the drying depth, 0.05 m)
    EXPECT_LT(worst_depth, 0.06);
    // (the parent's own level beside its flat's edge falls by twice the
    // tide's step as the flat drains: 0.084 m at 6 h; the dry-record fault
    // this guards against gave steps 0.1 to 0.45 m off the parent's; 7.1 cm
    // since every step keeps its water, 4.4 cm before)
    EXPECT_LT(worst_jump, 0.08);
    EXPECT_LT(worst_flood, 0.01);
}

}  // namespace

// A child whose steps would end after the parent's last record stops
// before its first step, naming both times: 420 s steps and a DURATION_RUN
// of 6 h end at 6.0667 h, past the parent's 6 h. Steps that end before the
// parent's last record though DURATION_RUN is no whole number of them run.
TEST_F(NestFlats, ChildWhoseStepsEndAfterTheParentsLastRecordIsRefusedBeforeItsFirstStep) {
    ASSERT_NO_FATAL_FAILURE(run_parent());
    write_child(420, 6.0, false);
    EXPECT_EQ(run("child.qecards", 120), 1);
    const std::vector<std::string> c = lines("stdout.txt");
    const long e = find(c, "ERROR: The parent solution ends before the run: bay_wse.h5, path Simulation/Water_Elevation");
    ASSERT_GE(e, 0) << console();
    EXPECT_EQ(c[static_cast<std::size_t>(e) + 1], "  Water levels of parent simulation bay.qecards");
    EXPECT_EQ(c[static_cast<std::size_t>(e) + 2], "  Parent's last time (hrs): 6, run ends (hrs): 6.066667");
    EXPECT_LE(records(dir_ / "child_eta.txt").size(), 1u) << "the run took steps";
    EXPECT_FALSE(fs::exists(dir_ / "nest_wse.tsd"));

    write_child(420, 5.8, false);
    ASSERT_EQ(run("child.qecards", 120), 0) << console();
    EXPECT_NEAR(records(dir_ / "child_eta.txt").back()[0], 50 * 420 / 3600.0, 1e-4);
}

// A child continued from its own hot start, in its own folder, keeps the
// rows its boundary series files hold from before the restart: the files
// of a run to 3 h and its continuation to 6 h are those of the run from 0
// to 6 h, row for row.
TEST_F(NestFlats, ContinuedChildKeepsEveryRowOfItsBoundarySeries) {
    ASSERT_NO_FATAL_FAILURE(run_parent());
    write_child(300, 6.0, true);
    ASSERT_EQ(run("child.qecards", 120), 0) << console();
    const std::vector<std::string> whole_wse = lines("nest_wse.tsd"), whole_vel = lines("nest_vel.tsd");
    ASSERT_EQ(whole_wse.size(), 9u);  // the header and hours 0 to 6
    ASSERT_EQ(whole_vel.size(), 9u);

    write_child(300, 3.0, true, "HOT_START_TIME 3\nHOT_START_FILE hs.h5\n");
    ASSERT_EQ(run("child.qecards", 120), 0) << console();
    EXPECT_EQ(lines("nest_wse.tsd").size(), 7u);  // hours 0 to 4: its last window
    write_child(300, 6.0, true, "INITIAL_CONDITION_FILE hs.h5\n");
    ASSERT_EQ(run("child.qecards", 120), 0) << console();
    EXPECT_EQ(lines("nest_wse.tsd"), whole_wse);
    EXPECT_EQ(lines("nest_vel.tsd"), whole_vel);
}

// What the run says of its parent: the order of the time interpolation in
// the settings summary; a start of the PARENT block that differs from the
// parent card file's in a warning naming both; the series header dated at
// the child's start to the second; a parent without velocity output
// refused, naming that output, only by a boundary that takes velocities;
// and no header-only profile file beside the observation files.
TEST_F(NestFlats, MessagesOfTheParentAndTheSeries) {
    ASSERT_NO_FATAL_FAILURE(run_parent());
    // starting two hours before the parent, told it starts an hour after the child
    write_child(300, 1.0, false);
    std::string cards;
    for (const std::string& l : lines("child.qecards")) {
        if (l.starts_with("STARTING_DATE_TIME")) {
            cards += "STARTING_DATE_TIME 2019-12-31 22:00:00\n";
        } else {
            cards += l + "\n";
            if (l == "CONTROL_FILE bay.qecards") cards += "RELATIVE_START_TIME 1 hrs\n";
        }
    }
    write("child.qecards", cards);
    ASSERT_EQ(run("child.qecards", 120), 0) << console();
    const std::vector<std::string> d = lines("QEL_DIAG.txt");
    const long w = find(d, "WARNING: The parent's start of the PARENT block differs from its card file's");
    ASSERT_GE(w, 0) << console();
    EXPECT_EQ(d[static_cast<std::size_t>(w) + 1], "  Control File: bay.qecards");
    EXPECT_EQ(d[static_cast<std::size_t>(w) + 2],
              "  RELATIVE_START_TIME: 1 hrs after the run's start; the parent card file: 2 hrs");
    EXPECT_EQ(d[static_cast<std::size_t>(w) + 3], "  The parent's records are placed by RELATIVE_START_TIME");
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "      Temporal Interp Order:     2")) << console();
    const std::vector<std::string> series = lines("nest_wse.tsd");
    ASSERT_GE(series.size(), 2u);
    EXPECT_EQ(series[1], "\"Boundary WSE\"  \"Unassigned\"       8       0  \"12/31/2019 22:00:00\"");
    EXPECT_TRUE(fs::exists(dir_ / "child_eta.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "child_velpro.txt"));

    // the parent without its velocity output
    fs::remove(dir_ / "bay_vel.h5");
    write_child(300, 1.0, false);
    ASSERT_EQ(run("child.qecards", 120), 0) << console();
    write_child(300, 1.0, true);
    EXPECT_EQ(run("child.qecards", 120), 1);
    const std::vector<std::string> c = lines("stdout.txt");
    const long e = find(c, "ERROR: Could not find parent velocity solution file:");
    ASSERT_GE(e, 0) << console();
    EXPECT_EQ(c[static_cast<std::size_t>(e) + 1], "bay_vel.h5");
    EXPECT_EQ(c[static_cast<std::size_t>(e) + 2], "  nor bay_sol.h5");
}
