// The water and salt of three-level runs, counted as docs/numerics.md "Three time
// levels" counts them from a hot start, sum A ((1 + b) h - b h1) and
// sum A ((1 + b) h S - b h1 S1), b = w/2 for a cell whose wet state the
// last step kept (Restart/iwet equal to Restart/iwet1) when that step was
// three-level (the eighth value of Restart/clock is 2), else 0 (w for a
// last step, the clock's second value, shorter than HYDRO_TIMESTEP, its
// 15th); and by the balance lines of the run (WATER_BALANCE ON), whose
// `Stored` is the change of that sum. Each case is one a user makes with
// the cards alone:
//
// - a rewet column: a closed basin of 30 x 10 cells of 50 m, 3.0 - 3.5 i/29
//   m deep (i = 0 at the west end), under a wind from the east that dries
//   the east columns and calms down, 30 ppt. A dry cell keeps the water of
//   its storage term, which may lie below the drying depth (column 25 held
//   0.04955 m); it wets when its neighbours' level stands above its floor.
//   Before, its depth was held at the floor (0.05 m) with its level below
//   it: +11.2 m^3 at one rewet, +45.8 m^3 and +1,042 ppt m^3 in 6 h, the
//   salinity down to 29.82 ppt in a basin of 30.
// - a repeated step: the basin example with MATRIX_SOLVER SIP, whose step
//   at 4.11 h fails at 60 s and is computed again as two of 30 s. Before,
//   the step after a change of the step's length took the plain two-level
//   terms, and the water moved by b times the change of the depths'
//   change, which the balance lines did not see: 1,648 m^3 made (6.1e-3 of
//   the rain) by the hot start's count, the balance's error -1.4 m^3.
// - a step repeated twice: the small inlet of scripts/make_inlet_2dm.py in
//   steps of 900 s, 16.5 h. Its step at 16.25 h failed at 900 and 450 s:
//   the repeated attempts set the wet/dry state twice from the step's
//   start, and the second time wet again flats cells the first had dried
//   at their floor, whose storage terms asked for water no shorter step
//   could bring; at 225 s it took the plain two-level terms and made
//   104,600 m^3 (9e-3 of the water in), in the balance lines too. Now its
//   attempts start from the wet states its first one started from, and it
//   is accepted at 450 s.
// - a beach that dries: a channel of 30 x 3 cells of 50 m, 2 - 3 i/29 m
//   deep, open at its west column to a level that falls from 0.5 h by
//   1.2 m in 1 h (steps of 300 s, to 1.5 h) or in 2.5 h (steps of 900 s,
//   to 2.75 h). A cell whose level fell
//   fast ends a step at its floor holding (1 + b) h - b h1, less than the
//   floor of a dry cell or below 0, and dries; a wet cell at its floor
//   whose wet neighbours stand at theirs too lacks what its storage term
//   still carries on. Before, both floors made the water: 15.5 m^3 at
//   each cell of a drying column, 47 m^3 in the 300 s steps (3.4e-4
//   of the water that left) and 608 m^3 in the 900 s steps (5.1e-3), which
//   the balance lines' error showed and the hot start's count too. The
//   same beach with a salinity of 34 ppt at the open end falling by 1 ppt
//   a column to 5: the water such a cell draws leaves its neighbours with
//   their salt, which it keeps. Before, the floors' water made 1,032 and
//   11,678 ppt m^3 of salt (2.6e-4 and 3.3e-3 of the salt that left);
//   with the draw alone, the dry cells keeping only their older water's
//   salt, 173 and 752.
// - a weight of 0.6: the basin example with IMPLICIT_WEIGHTING_FACTOR 0.6.
//   Before, the storage weights t0 = 1.3f and t1 = 1.6f missed t1 = t0 + t2
//   by a float's rounding, 6e-8 of the basin's water a step: `Stored` lay
//   28.5 m^3 above the hot start's count and 20.2 m^3 above the rain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"
#include "salinity_string_file.hpp"
#include "support/test_grids.hpp"

namespace {

constexpr double area = 2500.0;

class ThreeLevelWater : public qel::runtest::program_fixture {
protected:
    ThreeLevelWater() : program_fixture("qel_threewater_") {}

    // The hot start's array (of `file`), n values at least.
    std::vector<float> end_array(const std::string& name, std::size_t n, const std::string& file = "end.h5") {
        return qel::runtest::restart_array_of(dir_ / file, name, n);
    }

    // docs/numerics.md's count of the water (and, with `salt`, of the salt) the first
    // n cells of the hot start hold, each of area `cell`, weight w.
    double held(int n, double w, bool salt = false, double cell = area) {
        const std::size_t m = static_cast<std::size_t>(n);
        const std::vector<float> h = end_array("h", m), h1 = end_array("h1", m);
        const std::vector<float> iwet = end_array("iwet", m), iwet1 = end_array("iwet1", m);
        const std::vector<float> clock = end_array("clock", 15);
        std::vector<float> s(m, 1.0f), s1(m, 1.0f);
        if (salt) {
            s = end_array("sal", m);
            s1 = end_array("sal1", m);
        }
        const bool three = clock[7] == 2.0f;
        // b = w/2 after a step of HYDRO_TIMESTEP, w after a shorter one
        const double form = clock[1] < clock[14] ? w : w / 2.0;
        double sum = 0.0;
        for (std::size_t k = 0; k < m; ++k) {
            const double b = three && iwet[k] == iwet1[k] ? form : 0.0;
            sum += cell * ((1.0 + b) * h[k] * s[k] - b * h1[k] * s1[k]);
        }
        return sum;
    }

    // The run's balance line `label` (of the water, or of the salt).
    double balance(const std::string& label) { return summary_value(lines("QEL_DIAG.txt"), label); }

    // The basin example as a three-level run with `cards`, to a hot start
    // at 6 h. The basin holds 1,215,000 m^3 at its start (the depths of
    // the wet cells and the drying depth of the dry ones).
    void run_basin(const std::string& cards) {
        copy_example("basin", "basin.qecards",
                     {{"END_PARAMETERS", "TEMPORAL_SCHEME THREE-LEVEL\n" + cards +
                                             "WATER_BALANCE ON\nHOT_START_TIME 6\nHOT_START_FILE "
                                             "end.h5\nEND_PARAMETERS"}});
        ASSERT_EQ(run("basin.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    }
};

constexpr const char* stored_water = "   Stored (change of storage):";
constexpr const char* rain_in = "   In (open boundaries, precipitation):";
constexpr const char* water_out = "   Out (open boundaries, evaporation):";

TEST_F(ThreeLevelWater, ARewetColumnKeepsItsWaterAndSalt) {
    constexpr int nx = 30, ny = 10, n = nx * ny;
    const auto depth = [](int i, int) { return 3.0 - 3.5 * i / 29.0; };
    double start = 0.0;  // the depths of the wet cells, the drying depth (0.05 m) of the dry ones
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) start += area * std::max(std::round(depth(i, j) * 1.0e6) / 1.0e6, 0.05);
    write("b.cart", qel::testgrid::cart_50m_text(nx, ny, depth));
    write("speed.xys", "XYS 1 5 \"speed\"\n0 0\n1 20\n3 20\n4 0\n6 0\n");
    write("dir.xys", "XYS 2 5 \"dir\"\n0 90\n1 90\n3 90\n4 90\n6 90\n");
    write("b.qecards",
          "GRID_FILE b.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 6 hrs\nMANNINGS_N_CONSTANT 0.025\n"
          "TEMPORAL_SCHEME THREE-LEVEL\nWIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n"
          "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nWATER_BALANCE ON\nHOT_START_TIME 6\n"
          "HOT_START_FILE end.h5\nEND_PARAMETERS\n");
    ASSERT_EQ(run("b.qecards"), 0) << (dir_ / "stdout.txt");
    // nothing came in or went out: the water of the start, by the hot
    // start's count and by the balance lines (the rounding of the depths
    // leaves some hundredths of a cubic metre)
    EXPECT_NEAR(held(n, 1.0), start, 0.25) << "m^3";
    EXPECT_NEAR(balance(stored_water), 0.0, 0.25) << "m^3";
    // the salt of the start, 30 ppt in every cell
    const double salt = 30.0 * start;
    EXPECT_NEAR(held(n, 1.0, true), salt, 1.0e-7 * salt) << "ppt m^3";
    EXPECT_NEAR(balance("   Stored (change of content):"), 0.0, 1.0e-7 * salt) << "ppt m^3";
    const std::vector<float> s = end_array("sal", n);
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR(s[static_cast<std::size_t>(k)], 30.0f, 1.0e-3f) << "cell " << k + 1;
}

// A case whose steps are computed again at a shorter length, `cells`
// cells of `cell` m^2 each, and the text of the log line that says how
// many.
struct repeat_case {
    const char* name;
    int cells;
    double cell;
    const char* repeated;
};

void PrintTo(const repeat_case& c, std::ostream* os) {
    *os << c.name;
}

class ThreeLevelRepeat : public ThreeLevelWater, public ::testing::WithParamInterface<repeat_case> {
protected:
    // The small inlet in steps of 900 s, three levels, to a hot start
    // `file` at `hours`.
    int run_small_inlet(const std::string& hours, const std::string& file) {
        copy_example("inlet", "inlet.qecards",
                     {{"DURATION_RUN [^\n]*", "DURATION_RUN " + hours + " hrs"},
                      {"END_PARAMETERS",
                       "TEMPORAL_SCHEME THREE-LEVEL\nHYDRO_TIMESTEP 900 sec\nWATER_BALANCE "
                       "ON\nHOT_START_TIME " +
                           hours + "\nHOT_START_FILE " + file + "\nEND_PARAMETERS"}});
        return run("inlet.qecards", 120);
    }
};

TEST_P(ThreeLevelRepeat, ARepeatedStepKeepsItsWater) {
    const repeat_case& c = GetParam();
    double start = 1.215e6;  // the water before the first step
    if (std::string(c.name) == "Basin") {
        run_basin("MATRIX_SOLVER SIP\n");
    } else {
        int code = 0;
        const std::string made = qel::testfiles::make_inlet_mesh(dir_ / "inlet.2dm", code);
        ASSERT_EQ(code, 0) << made;
        // the depths before the first step: h1 of a hot start after it
        ASSERT_EQ(run_small_inlet("0.25", "start.h5"), 0) << (dir_ / "stdout.txt");
        const std::size_t n = static_cast<std::size_t>(c.cells);
        const std::vector<float> h1 = end_array("h1", n, "start.h5");
        start = 0.0;
        for (std::size_t k = 0; k < n; ++k) start += c.cell * h1[k];
        ASSERT_EQ(run_small_inlet("16.5", "end.h5"), 0) << (dir_ / "stdout.txt");
    }
    // the case holds steps computed again at a shorter length
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
        return l.find(c.repeated) != std::string::npos;
    })) << c.repeated;
    const double in = balance(rain_in), out = balance(water_out);
    ASSERT_GT(in, 2.7e5);
    const double gained = held(c.cells, 1.0, false, c.cell) - start;
    EXPECT_NEAR(gained, in - out, 1.0e-5 * in) << "m^3";
    EXPECT_NEAR(balance(stored_water), gained, 1.0e-6 * in) << "m^3";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreeLevelRepeat,
    ::testing::Values(repeat_case{"Basin", 200, area, " 1 of 363 attempts at a flow step were thrown away"},
                      repeat_case{"SmallInletIn900sSteps", 1500, 5000.0,
                                  " attempts at a flow step were thrown away"}),
    [](const ::testing::TestParamInfo<repeat_case>& i) { return std::string(i.param.name); });

TEST_F(ThreeLevelWater, ABeachThatDriesKeepsItsWaterAndSalt) {
    constexpr int nx = 30, ny = 3, n = nx * ny;
    const auto depth = [](int i, int) { return 2.0 - 3.0 * i / 29.0; };
    // a salinity that falls from 34 ppt at the open end to 5 on the beach,
    // one point at each cell's centre (the field holds it in that cell)
    const auto sal0 = [](int i) { return 34.0 - i; };
    std::string points = "salinity\n";
    double start = 0.0, start_salt = 0.0;  // the depths of the wet cells, the drying depth (0.05 m) of the dry ones
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double d = std::max(std::round(depth(i, j) * 1.0e6) / 1.0e6, 0.05);
            start += area * d;
            start_salt += area * d * sal0(i);
            points += std::to_string(50 * i + 25) + " " + std::to_string(50 * j + 25) + " " +
                      std::to_string(static_cast<int>(sal0(i))) + "\n";
        }
    write("b.cart", qel::testgrid::cart_50m_text(nx, ny, depth));
    write("w.bid", "1\n3\n1\n31\n61\n");
    write("sal.xyz", points);
    // the same string with its salinity series: the start salinity there
    qel::runtest::write_salinity_string(dir_ / "w.h5", "West", {1, 31, 61}, {0.0f, 9.0f}, {0.0f, 0.0f});
    // The level falls 1.2 m from 0.5 h, in 1 h (steps of 300 s) or 2.5 h
    // (steps of 900 s); with salt the drawn water carries it.
    const struct {
        const char *step, *fall_end, *hours;
        bool salt;
    } cases[] = {{"300", "1.5", "1.5", false},
                 {"900", "3", "2.75", false},
                 {"300", "1.5", "1.5", true},
                 {"900", "3", "2.75", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("steps of ") + c.step + " s" + (c.salt ? ", salt" : ""));
        write("tide.xys", std::string("XYS 1 4 \"tide\"\n0 0\n0.5 0\n") + c.fall_end + " -1.2\n9 -1.2\n");
        write("b.qecards", std::string("GRID_FILE b.cart\nHYDRO_TIMESTEP ") + c.step + " sec\nDURATION_RUN " +
                               c.hours +
                               " hrs\nMANNINGS_N_CONSTANT 0.025\nBOUNDARY_BEGIN\nCELLSTRING " +
                               (c.salt ? "w.h5 West" : "w.bid 1") +
                               "\nWSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\nBOUNDARY_END\nTEMPORAL_SCHEME THREE-LEVEL\n" +
                               (c.salt ? "CALC_SALINITY ON\nSALINITY_IC_ASCII sal.xyz\n" : "") +
                               "WATER_BALANCE ON\nHOT_START_TIME " + c.hours +
                               "\nHOT_START_FILE end.h5\nEND_PARAMETERS\n");
        ASSERT_EQ(run("b.qecards"), 0) << (dir_ / "stdout.txt");
        const std::vector<std::string> log = lines("QEL_DIAG.txt");
        // every step at its full length (no step repeated)
        ASSERT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& l) {
            return l.find("attempts at a flow step were thrown away") != std::string::npos;
        }));
        const double in = balance(rain_in), out = balance("   Out (open boundaries, evaporation):");
        ASSERT_GT(out, 1.0e5);
        // the water that left, by the balance lines and by the hot start's
        // count (the rounding of the depths leaves some hundredths of a
        // cubic metre)
        EXPECT_NEAR(balance("   Error (stored - in + out):"), 0.0, 1.0e-6 * out) << "m^3";
        EXPECT_NEAR(held(n, 1.0) - start, in - out, 1.0e-6 * out) << "m^3";
        // the beach dried from the 10 columns dry at the start to 19 or more
        const std::vector<float> iwet = end_array("iwet", n);
        EXPECT_GE(std::count(iwet.begin(), iwet.end(), 0.0f), 3 * 19) << "dry cells";
        if (!c.salt) continue;
        // the salt that left, by the salt balance lines and by the hot
        // start's count
        const double s_in = balance("   In (open boundaries):"), s_out = balance("   Out (open boundaries):");
        const double s_stored = balance("   Stored (change of content):");
        ASSERT_GT(s_out, 1.0e6);
        EXPECT_NEAR(s_stored - s_in + s_out, 0.0, 1.0e-6 * s_out) << "ppt m^3";
        EXPECT_NEAR(held(n, 1.0, true) - start_salt, s_in - s_out, 1.0e-6 * s_out) << "ppt m^3";
        // the wet cells' salinity stays within that of the start, and no
        // cell holds less than no salt (a dry cell's salinity is its salt
        // over t0 h, which the three-level storage term may take below its
        // neighbours': 4.4 ppt in a cell of the 900 s steps that dried
        // among cells of 18.5)
        const std::vector<float> sal = end_array("sal", n);
        for (int k = 0; k < n; ++k) {
            EXPECT_GE(sal[static_cast<std::size_t>(k)], 0.0f) << "cell " << k + 1;
            if (iwet[static_cast<std::size_t>(k)] == 0.0f) continue;
            EXPECT_LE(sal[static_cast<std::size_t>(k)], 34.0f * (1.0f + 1.0e-6f)) << "cell " << k + 1;
            EXPECT_GE(sal[static_cast<std::size_t>(k)], 5.0f * (1.0f - 1.0e-6f)) << "cell " << k + 1;
        }
    }
}

TEST_F(ThreeLevelWater, AWeightOf06KeepsItsWater) {
    run_basin("IMPLICIT_WEIGHTING_FACTOR 0.6\n");
    const double rain = balance(rain_in);
    ASSERT_GT(rain, 2.7e5);
    const double gained = held(200, 0.6) - 1.215e6;
    // the balance lines' `Stored` is the change of that count, b = 0.3
    EXPECT_NEAR(balance(stored_water), gained, 1.0e-6 * rain) << "m^3";
    // and both are the rain, to the rounding of the depths
    EXPECT_NEAR(gained, rain, 1.5e-5 * rain) << "m^3";
}

}  // namespace
