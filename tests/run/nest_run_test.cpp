// End-to-end nesting: a parent run of the program writes hourly water
// levels; a child run nested in it takes them along its west side, writes
// them to its boundary series file and ends, with the parent's last output,
// at the parent's last snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"
#include "program_fixture.hpp"

namespace {

using namespace qel;

class NestRun : public qel::runtest::program_fixture {
protected:
    NestRun() : program_fixture("qel_nest_") {}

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
    int st = 0;
    ko_initialize(st);
    hid_t f = -1, grid = -1, props = -1, depth = -1;
    ko_create_file(file, 1, f, st);
    ASSERT_GE(st, 0);
    ko_create_generic_group(f, "Grid", grid, st);
    std::vector<float> ci, cj;
    for (int i = 1; i <= pni; ++i) ci.push_back(100.0f * static_cast<float>(i));
    for (int j = 1; j <= pnj; ++j) cj.push_back(100.0f * static_cast<float>(j));
    ko_write_property_float(grid, "CoordsI", pni, ci, -1, st);
    ko_write_property_float(grid, "CoordsJ", pnj, cj, -1, st);
    ko_create_property_group(grid, props, st);
    const std::vector<int> types(pni * pnj, 1);
    ASSERT_GE(koWritePropertyInt(props, "CellTypes", pni * pnj, types.data(), -1), 0);
    ko_create_scalar_dataset(f, "Grid/Datasets/Depth", "m", "Hours", -1, depth, st);
    ASSERT_GE(st, 0);
    const std::vector<float> d(pni * pnj, 2.0f);
    ko_write_scalar_timestep(depth, 0.0, pni * pnj, d, st);
    ko_close_file(f, st);
    ASSERT_GE(st, 0);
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

TEST_F(NestRun, ChildTakesTheParentsHourlyLevelsAtItsBoundary) {
    // Parent: a level held along its west side, 0.2 m rising northward by
    // 1 mm per metre, ramped in over 1.5 h; hourly output for 4 h.
    write_parent_grid((dir_ / "parent_grid.h5").string());
    write("parent_west.bid", "1\n5\n1\n9\n17\n25\n33\n");
    write("parent.qecards",
          "QEL_VERSION 4.1\nGRID_FILE parent_grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
          "BATHYMETRY_DATASET parent_grid.h5 Grid/Datasets/Depth\n"
          "STARTING_DATE_TIME 2020-01-01 00:00:00\nHYDRO_TIMESTEP 300\nDURATION_RUN 4.0\n"
          "DURATION_RAMP 1.5 hrs\n"
          "BOUNDARY_BEGIN\nCELLSTRING parent_west.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.2\nWSE_GRADIENTS 0 0.001\n"
          "WSE_END\nBOUNDARY_END\n"
          "TIME_SERIES_1 5 0 1 2 3 4\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("parent.qecards", 120), 0) << console();

    // Child: starts an hour after the parent and ends with it.
    write("child.cart", child_cart());
    write("child_west.bid", "1\n3\n1\n5\n9\n");
    write(
        "child.qecards",
        "QEL_VERSION 4.1\nGRID_FILE child.cart\nGRID_ORIGIN_X 150\nGRID_ORIGIN_Y 100\n"
        "STARTING_DATE_TIME 2020-01-01 01:00:00\nHYDRO_TIMESTEP 300\nDURATION_RUN 3.0\nDURATION_RAMP 1 hrs\n"
        "BOUNDARY_BEGIN\nCELLSTRING child_west.bid 1\n"
        "WSE_BEGIN\nWSE_SOLUTION\nWSE_OUTPUT_FILE Nest_bnd_wse.tsd\nWSE_END\n"
        "PARENT_BEGIN\nCONTROL_FILE parent.qecards\nPARENT_END\nBOUNDARY_END\nEND_PARAMETERS\n");
    ASSERT_EQ(run("child.qecards", 120), 0) << console();

    std::vector<double> times;
    std::vector<std::vector<float>> eta;
    read_levels((dir_ / "parent_wse.h5").string(), times, eta);
    ASSERT_EQ(times.size(), 5u);
    // parent cell of column i, row j
    const auto cell = [](int i, int j) { return static_cast<std::size_t>((j - 1) * pni + i - 1); };

    // The series file: the child's start window (parent hours 1 and 2, model
    // hours 0 and 1) and every later parent output, at model time in seconds,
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

}  // namespace
