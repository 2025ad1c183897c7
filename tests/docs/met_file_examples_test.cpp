// The meteorological files of docs/CARDS.md, each example taken from the
// reference as it stands and run with its cards over a closed basin 2 km
// long: the Oceanweather files put their first row in the north, the fleet
// file's minutes and the single file's first record at the run's start hold,
// the stress file drives the water with the stress it gives and writes no
// wind, and the coordinate file places the grid as its parameters do. The
// overshoot of a curve after a step is the one the reference states.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cards_examples.hpp"
#include "run/h5_record.hpp"

namespace {

namespace fs = std::filesystem;
using qel::doctest::code_after;

const std::string met_files = "### Meteorological files";

// 20 x 3 cells of 100 m, 2 m deep.
std::string basin_cells() {
    std::ostringstream t;
    t << "GRID_NUMBER_CELLS_X 20\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n";
    for (int i = 0; i < 20; ++i) t << "100\n";
    t << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n100\n100\n100\nGRID_RESOLUTION_Y_END\n"
         "GRID_DEPTHS_BEGIN\n";
    for (int k = 0; k < 60; ++k) t << "2\n";
    t << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < 60; ++k) t << "1\n";
    t << "GRID_ACTIVITY_END\n";
    return t.str();
}

// A run of `hours` from 2020-09-10 00:00, without a ramp, writing its wind,
// pressure and levels at `times` ("count t1 t2 ...").
std::string run_cards(const std::string& hours = "1.0", const std::string& times = "5 0 0.25 0.5 0.75 1.0") {
    return "HYDRO_TIMESTEP 300\nDURATION_RUN " + hours +
           "\nSTARTING_DATE_TIME 2020-09-10 00:00:00\nDURATION_RAMP 0\nTIME_SERIES_1 " + times +
           "\nWIND_OUT_TIMES_LIST 1\nWSE_OUT_TIMES_LIST 1\n";
}
const std::string pressure_out = "ATM_PRESS_OUTPUT ON\n";

class MetFileExamples : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / (std::string("met_examples_") +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                            "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // the basin in local metres, and in UTM zone 18 near 40.47 N 75.59 W
        write("basin.cart", basin_cells());
        write("utm.cart", "GRID_ORIGIN_X 450000\nGRID_ORIGIN_Y 4480000\n" + basin_cells());
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        ASSERT_FALSE(text.empty()) << name << ": no example found in docs/CARDS.md";
        std::ofstream(dir_ / name) << text;
    }

    // Runs the program on `cards` (grid and run cards before them); the
    // lines of its console, none when it failed. A run of the examples warns
    // of nothing.
    std::vector<std::string> run(const std::string& name, const std::string& cards, bool local = true,
                                 const std::string& timing = run_cards()) {
        const std::string grid =
            local ? "GRID_FILE basin.cart\n"
                  : "GRID_FILE utm.cart\nHORIZONTAL_PROJECTION_BEGIN\nCOORDINATE_SYSTEM UTM\nCOORDINATE_ZONE "
                    "18\n"
                    "COORDINATE_DATUM NAD83\nCOORDINATE_UNITS METERS\nHORIZONTAL_PROJECTION_END\n";
        std::ofstream(dir_ / (name + ".qecards")) << grid + timing + cards + "END_PARAMETERS\n";
        const std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(QEL_EXE) + "' " + name +
                                ".qecards </dev/null >stdout.txt 2>&1";
        const int st = std::system(cmd.c_str());
        std::ifstream out(dir_ / "stdout.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(out, l);) lines.push_back(l);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << name;
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return {};
        for (const auto& l : lines) EXPECT_FALSE(l.starts_with("WARNING")) << name << ": " << l;
        return lines;
    }

    std::vector<float> at(const std::string& run, const std::string& group, double t) const {
        return qel::runtest::record(dir_ / (run + "_sol.h5"), "Simulation/" + group, t);
    }

    fs::path dir_;
};

// The wind and pressure files on a 2 x 3 grid from 40 N 76 W: the basin lies
// near the northern row (40.5 N, 10 m/s, 1000 hPa), 0.06 of the way to the
// southern one (6 m/s, 1004 hPa), so its wind is near 10 m/s and its
// pressure near 1000 hPa; rows read the other way round would give about
// 6.2 m/s and 1003.8 hPa.
TEST_F(MetFileExamples, OceanweatherFilesPutTheirFirstRowInTheNorth) {
    write("storm.win", code_after(met_files, 1));
    write("storm.pre", code_after(met_files, 2));
    ASSERT_FALSE(run("ow",
                     "OCEANWEATHER_WIND_FILE storm.win\nOCEANWEATHER_PRES_FILE storm.pre\n" + pressure_out,
                     false)
                     .empty());
    const std::vector<float> w = at("ow", "Wind_Velocity", 0.5), p = at("ow", "Atm_Pressure", 0.5);
    ASSERT_EQ(w.size(), 120u);
    ASSERT_EQ(p.size(), 60u);
    for (std::size_t c = 0; c < 60; ++c) {
        EXPECT_GT(w[2 * c], 9.5f) << c + 1;
        EXPECT_LE(w[2 * c], 10.0f) << c + 1;
        EXPECT_NEAR(w[2 * c + 1], 0.0f, 1.0e-6f) << c + 1;
        EXPECT_GE(p[c], 100000.0f) << c + 1;
        EXPECT_LT(p[c], 100050.0f) << c + 1;
    }
}

// A west wind of 10 m/s at 00:00 and 14 m/s at 01:30: 12 m/s along x at
// 0.75 h, linearly between the two dates.
TEST_F(MetFileExamples, TheFleetFileBlendsItsDatesToTheMinute) {
    write("fleet.txt", code_after(met_files, 3));
    const std::string cards = code_after(met_files, 4);
    ASSERT_TRUE(cards.starts_with("WIND_FLEET_FILE fleet.txt\n")) << cards;
    ASSERT_FALSE(run("fleet", cards).empty());
    for (const auto& [t, speed] : {std::pair{0.0, 10.0f}, std::pair{0.75, 12.0f}}) {
        const std::vector<float> w = at("fleet", "Wind_Velocity", t);
        ASSERT_EQ(w.size(), 120u) << t;
        for (std::size_t c = 0; c < 60; ++c) EXPECT_NEAR(w[2 * c], speed, 1.0e-5f) << t << " cell " << c + 1;
    }
}

// The single file's first record is the run's start, the second 1 h later:
// 6.5 m/s at 0.5 h. Its pressure, 100825 Pa in the northern row (y = 400)
// and 101325 Pa in the southern one (y = -100), gives the rows of cells at
// y = 50, 150 and 250 m 101175, 101075 and 100975 Pa; the coordinate file of
// the same points places them alike.
TEST_F(MetFileExamples, TheSingleFileStartsWithTheRunAndItsPointsMayBeGivenByAFile) {
    write("wind.txt", code_after(met_files, 5));
    const std::string cards = code_after(met_files, 6);
    ASSERT_TRUE(cards.starts_with("WIND_PRESSURE_SINGLE_FILE wind.txt\n")) << cards;
    ASSERT_FALSE(run("single", cards + pressure_out).empty());
    write("points.xy", code_after(met_files, 9));
    ASSERT_FALSE(run("points", cards + pressure_out + "WIND_PRESSURE_XY_FILE points.xy\n").empty());
    for (const char* r : {"single", "points"}) {
        SCOPED_TRACE(r);
        const std::vector<float> w = at(r, "Wind_Velocity", 0.5), p = at(r, "Atm_Pressure", 0.5);
        ASSERT_EQ(w.size(), 120u);
        ASSERT_EQ(p.size(), 60u);
        std::vector<float> rows;
        for (std::size_t c = 0; c < 60; ++c) {
            EXPECT_NEAR(w[2 * c], 6.5f, 1.0e-5f) << c + 1;
            rows.push_back(p[c]);
        }
        std::sort(rows.begin(), rows.end());
        EXPECT_NEAR(rows.front(), 100975.0f, 0.05f);
        EXPECT_NEAR(rows[30], 101075.0f, 0.05f);
        EXPECT_NEAR(rows.back(), 101175.0f, 0.05f);
    }
    EXPECT_EQ(at("points", "Atm_Pressure", 1.0), at("single", "Atm_Pressure", 1.0));
}

// The stress file's 1.0e-3 m^2/s^2 is the stress the run writes, with no
// wind velocity; it sets the water up downwind.
TEST_F(MetFileExamples, TheStressFileGivesTheStressAndNoWind) {
    write("stress.txt", code_after(met_files, 7));
    const std::string cards = code_after(met_files, 8);
    ASSERT_TRUE(cards.starts_with("STRESS_PRESSURE_SINGLE_FILE stress.txt\n")) << cards;
    ASSERT_FALSE(run("stress", cards + "WIND_STRESS_OUTPUT ON\n").empty());
    const std::vector<float> s = at("stress", "Wind_Stress", 0.5);
    ASSERT_EQ(s.size(), 120u);
    for (std::size_t c = 0; c < 60; ++c) EXPECT_NEAR(s[2 * c], 1.0e-3f, 1.0e-9f) << c + 1;
    const hid_t f = H5Fopen((dir_ / "stress_sol.h5").string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    EXPECT_EQ(H5Lexists(f, "Simulation/Wind_Velocity", H5P_DEFAULT), 0);
    H5Fclose(f);
    const std::vector<float> e = at("stress", "Water_Elevation", 1.0);
    ASSERT_EQ(e.size(), 60u);
    EXPECT_GT(e[19], e[0]);
}

// The figures of "Curves between their points": a wind curve 0, 0, 0, 20,
// 20 m/s hourly gives the stated speed at 3.5 h (an eighth of the step
// above it), and with a point at 3.1 h the overshoot stays within the stated
// 0.045 m/s.
TEST_F(MetFileExamples, TheOvershootOfACurveAfterAStepIsTheOneStated) {
    std::ifstream in(qel::doctest::project_root / "docs" / "CARDS.md");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = std::regex_replace(all.str(), std::regex("\\s+"), " ");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m,
                                  std::regex("0, 0, 0, 20, 20 m/s at 0, 1, 2, 3 and 4 h gives ([0-9.]+) "
                                             "m/s at 3.5 h")));
    const float stated = std::stof(m[1]);
    ASSERT_TRUE(std::regex_search(text, m, std::regex("= ([0-9.]+) m/s, between 3 and 3.1 h only")));
    const float stated_small = std::stof(m[1]);
    EXPECT_FLOAT_EQ(stated, 20.0f + 20.0f / 8.0f);

    write("dir.xys", "XYS 1 6\n0 270\n1 270\n2 270\n3 270\n3.1 270\n4 270\n");
    const std::string cards = "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n";
    const std::string timing = run_cards("4.0", "4 3.05 3.25 3.5 3.75");
    write("speed.xys", "XYS 1 6\n0 0\n1 0\n2 0\n3 20\n3.1 20\n4 20\n");
    ASSERT_FALSE(run("step", cards, true, timing).empty());
    float largest = 0.0f;
    for (const double t : {3.05, 3.25, 3.5, 3.75}) {
        const std::vector<float> w = at("step", "Wind_Velocity", t);
        ASSERT_EQ(w.size(), 120u) << t;
        largest = std::max(largest, w[0]);
    }
    EXPECT_GT(largest, 20.0f);
    EXPECT_LE(largest, 20.0f + stated_small);
    write("dir.xys", "XYS 1 5\n0 270\n1 270\n2 270\n3 270\n4 270\n");
    write("speed.xys", "XYS 1 5\n0 0\n1 0\n2 0\n3 20\n4 20\n");
    ASSERT_FALSE(run("step", cards, true, timing).empty());
    const std::vector<float> w = at("step", "Wind_Velocity", 3.5);
    ASSERT_EQ(w.size(), 120u);
    EXPECT_NEAR(w[0], stated, 1.0e-4f);
}

}  // namespace
