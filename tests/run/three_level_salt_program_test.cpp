// The salt of dry cells under rain and evaporation, and the solution-scheme
// cards, run as a user runs them. The salt a run holds is counted as docs/numerics.md
// "Three time levels" counts it from a hot start: sum A ((1 + b) h S - b h1
// S1), b = 0.5 for a cell whose Restart/iwet equals its Restart/iwet1 when
// the eighth value of Restart/clock is 2 (the last step was three-level),
// else 0; with two levels b = 0 everywhere.
//
// A closed basin of 20 x 10 cells of 50 m with a beach along its west side
// (the basin example's: the bed 1 m above the still water at the west end,
// 5.65 m below it at the east end), 30 ppt, rain of 0.1 m/hr for six hours
// ramped in over 1.2 h: the two western columns stay dry and hold the rain
// in their water, the third wets and dries. Rain is fresh water: the salt
// the basin holds at the end is that of its start, and each dry cell's salt
// content h S stays 30 x 0.05 ppt m. Before, three levels lost 77,845 ppt
// m^3 (0.21 %): a dry cell took the dilution of its rain as if its depth
// had risen by all of the rain (it rises by 1/t0 of it), and h S of the dry
// columns fell from 1.5 to 0.43 ppt m; where a column dried after a step
// that took more than half its water, the cell kept its last salinity.
//
// A closed bowl of 12 x 12 cells of 50 m, 1 m deep at its centre and dry at
// its rim, 30 ppt, evaporation of 0.06 m/hr (and rain of 0.02 m/hr) for 12
// hours: the pond shrinks and the cells around it dry one ring after the
// other. Evaporation takes water without salt: the salt is kept. Before,
// three levels made 328,056 ppt m^3 (8.8 %) under evaporation alone and
// 74,607 (2 %) under both.
//
// SOLUTION_SCHEME EXPLICIT and SEMI_IMPLICIT are read and not used: every
// step is the implicit scheme's. A run with either card writes what the run
// without it writes. Before, such a run with three levels stopped on a
// segmentation fault after its second step (the three-level arrays were not
// made), and with two levels it was not the implicit run (its levels 2.4e-7
// m off, a `CR(...)` column in its step lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"
#include "support/test_grids.hpp"

namespace {

constexpr double area = 2500.0;
constexpr float hmin = 0.05f;

// The water the start holds: the depth of each wet cell, hmin in each dry
// one (the depths as the grid file carries them).
template <class Depth>
double start_water(int nx, int ny, Depth depth) {
    double w = 0.0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            std::ostringstream t;
            t.setf(std::ios::fixed);
            t.precision(6);
            t << depth(i, j);
            const float d = std::stof(t.str());
            w += area * std::max(static_cast<double>(d), static_cast<double>(hmin));
        }
    return w;
}

class ThreeLevelSalt : public qel::runtest::program_fixture {
protected:
    ThreeLevelSalt() : program_fixture("qel_threesalt_") {}

    // The hot start's array, n values at least.
    std::vector<float> end_array(const std::string& name, std::size_t n, const std::string& file = "end.h5") {
        return qel::runtest::restart_array_of(dir_ / file, name, n);
    }

    // The salt content of each of the first n cells of the hot start,
    // (1 + b) h S - b h1 S1 (ppt m).
    std::vector<double> cell_salt(int n, const std::string& file = "end.h5") {
        const std::size_t m = static_cast<std::size_t>(n);
        const std::vector<float> h = end_array("h", m, file), h1 = end_array("h1", m, file);
        const std::vector<float> s = end_array("sal", m, file), s1 = end_array("sal1", m, file);
        const std::vector<float> iwet = end_array("iwet", m, file), iwet1 = end_array("iwet1", m, file);
        const std::vector<float> clock = end_array("clock", 8, file);
        const bool three = clock[7] == 2.0f;
        std::vector<double> c(m);
        for (std::size_t k = 0; k < m; ++k) {
            const double b = three && iwet[k] == iwet1[k] ? 0.5 : 0.0;
            c[k] = (1.0 + b) * h[k] * s[k] - b * h1[k] * s1[k];
        }
        return c;
    }

    // The run's salt balance table: the change of content and whether it
    // warned.
    void salt_log(double& stored, bool& warned) {
        const std::vector<std::string> l = lines("QEL_DIAG.txt");
        stored = summary_value(l, "   Stored (change of content):");
        warned = false;
        for (const std::string& x : l)
            if (x.find("The run's salt balance is off") != std::string::npos) warned = true;
    }
};

std::string levels_card(int levels) {
    return levels == 3 ? "TEMPORAL_SCHEME THREE-LEVEL\n" : "";
}

TEST_F(ThreeLevelSalt, RainOnDryCellsKeepsTheirSalt) {
    constexpr int nx = 20, ny = 10, n = nx * ny;
    const auto depth = [](int i, int) { return 0.35f * static_cast<float>(i + 1) - 1.35f; };
    for (const int levels : {2, 3}) {
        SCOPED_TRACE(std::to_string(levels) + " time levels");
        clear();
        write("b.cart", qel::testgrid::cart_50m_text(nx, ny, depth));
        write("b.qecards", "GRID_FILE b.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 6 hrs\nDURATION_RAMP 0.05 days\n"
                           "RAIN_VALUE 0.1 m/hr\nCALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n" +
                               levels_card(levels) + "HOT_START_TIME 6\nHOT_START_FILE end.h5\nEND_PARAMETERS\n");
        ASSERT_EQ(run("b.qecards"), 0) << (dir_ / "stdout.txt");
        const double start = 30.0 * start_water(nx, ny, depth);  // 3.645e7 ppt m^3
        const std::vector<double> c = cell_salt(n);
        double salt = 0.0;
        for (const double x : c) salt += area * x;
        EXPECT_NEAR(salt, start, 1.0e-6 * start) << "ppt m^3 by the hot start";
        double stored = 0.0;
        bool warned = true;
        salt_log(stored, warned);
        EXPECT_NEAR(stored, 0.0, 1.0e-6 * start) << "ppt m^3 by the balance lines";
        EXPECT_FALSE(warned);
        // the two dry columns keep the salt of their 0.05 m at 30 ppt
        const std::vector<float> iwet = end_array("iwet", n);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < 2; ++i) {
                const std::size_t k = static_cast<std::size_t>(j * nx + i);
                EXPECT_EQ(iwet[k], 0.0f) << "cell " << k + 1;
                EXPECT_NEAR(c[k], 30.0 * hmin, 1.0e-4) << "ppt m, cell " << k + 1;
            }
    }
}

TEST_F(ThreeLevelSalt, AnEvaporatingBowlKeepsItsSalt) {
    constexpr int nx = 12, ny = 12, n = nx * ny;
    const auto depth = [](int i, int j) {
        const float x = (static_cast<float>(i) + 0.5f - 6.0f) / 6.0f, y = (static_cast<float>(j) + 0.5f - 6.0f) / 6.0f;
        return 1.0f - 1.2f * (x * x + y * y);
    };
    const double start = 30.0 * start_water(nx, ny, depth);
    long wet_at_start = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) wet_at_start += depth(i, j) > hmin ? 1 : 0;
    for (const std::string rain : {"", "RAIN_VALUE 0.02 m/hr\n"})
        for (const int levels : {2, 3}) {
            SCOPED_TRACE(std::to_string(levels) + " time levels" + (rain.empty() ? "" : ", rain"));
            clear();
            write("bowl.cart", qel::testgrid::cart_50m_text(nx, ny, depth));
            write("b.qecards", "GRID_FILE bowl.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 12 hrs\n"
                               "MANNINGS_N_CONSTANT 0.025\nEVAPORATION_VALUE 0.06 m/hr\n" +
                                   rain + "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n" + levels_card(levels) +
                                   "HOT_START_TIME 12\nHOT_START_FILE end.h5\nEND_PARAMETERS\n");
            ASSERT_EQ(run("b.qecards"), 0) << (dir_ / "stdout.txt");
            double salt = 0.0;
            for (const double x : cell_salt(n)) salt += area * x;
            EXPECT_NEAR(salt, start, 1.0e-5 * start) << "ppt m^3 by the hot start";
            double stored = 0.0;
            bool warned = true;
            salt_log(stored, warned);
            EXPECT_NEAR(stored, 0.0, 1.0e-5 * start) << "ppt m^3 by the balance lines";
            EXPECT_FALSE(warned);
            // the pond shrank: rings of cells dried
            const std::vector<float> iwet = end_array("iwet", n);
            EXPECT_LT(std::count(iwet.begin(), iwet.end(), 1.0f) + 20, wet_at_start);
        }
}

TEST_F(ThreeLevelSalt, AnExplicitSchemeCardRunsTheImplicitRun) {
    constexpr int nx = 20, ny = 10, n = nx * ny;
    const auto depth = [](int i, int) { return 0.35f * static_cast<float>(i + 1) - 1.35f; };
    for (const int levels : {2, 3}) {
        std::vector<std::vector<float>> implicit;
        for (const std::string scheme : {"", "EXPLICIT", "SEMI_IMPLICIT"}) {
            SCOPED_TRACE(std::to_string(levels) + " time levels, " + (scheme.empty() ? "no card" : scheme));
            clear();
            write("b.cart", qel::testgrid::cart_50m_text(nx, ny, depth));
            write("b.qecards", "GRID_FILE b.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 1 hrs\nRAIN_VALUE 0.1 m/hr\n"
                               "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n" +
                                   levels_card(levels) +
                                   (scheme.empty() ? "" : "SOLUTION_SCHEME " + scheme + "\n") +
                                   "HOT_START_TIME 1\nHOT_START_FILE end.h5\nEND_PARAMETERS\n");
            ASSERT_EQ(run("b.qecards"), 0) << (dir_ / "stdout.txt");
            const std::vector<std::string> log = lines("QEL_DIAG.txt");
            EXPECT_EQ(std::count(log.begin(), log.end(), "WARNING: SOLUTION_SCHEME is read and not used"),
                      scheme.empty() ? 0 : 1);
            EXPECT_EQ(std::count(log.begin(), log.end(), "    Solution Scheme:            IMPLICIT"), 1);
            for (const std::string& l : log) EXPECT_EQ(l.find("CR("), std::string::npos) << l;
            std::vector<std::vector<float>> state;
            for (const char* a : {"h", "h1", "p", "u", "v", "sal"}) state.push_back(end_array(a, n));
            if (scheme.empty())
                implicit = state;
            else
                EXPECT_EQ(state, implicit) << "the run's end differs from the run without the card";
        }
    }
}

}  // namespace
