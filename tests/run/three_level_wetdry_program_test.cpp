// The three-level time scheme where cells wet and dry, run as a user runs
// it. The water a three-level run holds is counted as docs/numerics.md "Three time
// levels" counts it from a hot start: sum A ((1 + b) h - b h1), b = 0.5
// for a cell whose wet state the last step kept (Restart/iwet equal to
// Restart/iwet1) when that step was three-level (the eighth value of
// Restart/clock is 2), else 0.
//
// A closed basin of 20 x 10 cells of 50 m with a beach along its west side
// (the bed 1 m above the still water at the west end, 5.65 m below it at
// the east end, 0.35 m a column) filled by a steady rain of 0.1 m/hr for
// six hours: the beach columns wet one after the other. The basin holds at
// its end the 1,215,000 m^3 it started with and the 300,000 m^3 of rain, to
// 1e-5 of the rain (the depths written with six decimals, as a grid file
// carries them), in steps of 60 s. Before, three levels made 3,266 m^3
// (1 %): a dry cell's depth carried on the rise of its rain with the
// weights of the storage term and took the rain again; and 719 of 2,872
// attempts at a step were thrown away: a wet cell's level rose by all of
// the step's rain, which the step's close took back as water its faces had
// not carried.
//
// A closed basin of 30 x 10 cells of 50 m sloping from 3 m deep at its
// west end to 0.5 m above the still water at its east end, a west wind of
// 20 m/s over three hours and calm from 4 h to 6 h, 30 ppt: at 6 h the
// water lies flat (every wet cell within 1 mm of the median wet level), no
// wet cell stands at its floor, the water and the salt are those of the
// start. Before, three levels held a column wet at its floor 0.07 m above
// the rest, and the one beside it 1 to 2 cm below.
//
// A bay behind a barrier island on a mesh of triangles, flooded and
// drained through an inlet by a tide of 0.5 m for 12 hours: the cells
// along the back of the barrier wet and dry each tide. With three levels
// the largest speed of every record stays within 1.5 times the two-level
// run's (and 0.01 m/s), and the water the bay holds at the end is the
// water that came in less the water that went out, to 1e-5 of the
// exchange. Before, cells the ebb had left at their floor were held wet
// there, 0.2 m above the water beside them, and drove a current of 1.4
// m/s into the bay where two levels give 0.12.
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

// The water the start holds: the depth of each wet cell, hmin in each dry one.
template <class Depth>
double start_water(int nx, int ny, Depth depth) {
    double w = 0.0;
    for (int i = 0; i < nx; ++i)
        w += ny * area * std::max(static_cast<double>(depth(i)), static_cast<double>(hmin));
    return w;
}

class ThreeLevelWetDry : public qel::runtest::program_fixture {
protected:
    ThreeLevelWetDry() : program_fixture("qel_threewetdry_") {}

    // The hot start's array, n values at least.
    std::vector<float> end_array(const std::string& name, std::size_t n, const std::string& file = "end.h5") {
        return qel::runtest::restart_array_of(dir_ / file, name, n);
    }

    // The water the first n cells of a hot start hold (each of area a), as
    // docs/numerics.md counts it: sum a ((1 + b) h - b h1).
    double held_water(const std::string& file, int n, double a) {
        const std::size_t m = static_cast<std::size_t>(n);
        const std::vector<float> h = end_array("h", m, file), h1 = end_array("h1", m, file);
        const std::vector<float> iwet = end_array("iwet", m, file), iwet1 = end_array("iwet1", m, file);
        const std::vector<float> clock = end_array("clock", 8, file);
        const bool three = clock[7] == 2.0f;
        double w = 0.0;
        for (std::size_t k = 0; k < m; ++k) {
            const double b = three && iwet[k] == iwet1[k] ? 0.5 : 0.0;
            w += a * ((1.0 + b) * h[k] - b * h1[k]);
        }
        return w;
    }
};

TEST_F(ThreeLevelWetDry, RainOnABeachKeepsItsWater) {
    constexpr int nx = 20, ny = 10, n = nx * ny;
    const auto depth = [](int i) { return 0.35f * static_cast<float>(i + 1) - 1.35f; };
    write("b.cart", qel::testgrid::cart_50m_text(nx, ny, [&](int i, int) { return depth(i); }));
    write("b.qecards",
          "GRID_FILE b.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 6 hrs\nRAIN_VALUE 0.1 m/hr\n"
          "TEMPORAL_SCHEME THREE-LEVEL\nHOT_START_TIME 6\nHOT_START_FILE end.h5\nEND_PARAMETERS\n");
    ASSERT_EQ(run("b.qecards"), 0) << (dir_ / "stdout.txt");
    const double rain = 0.1 * 6.0 * n * area;  // 300,000 m^3
    const double water = start_water(nx, ny, depth) + rain;
    EXPECT_NEAR(held_water("end.h5", n, area), water, 1.0e-5 * rain) << "m^3";
    for (const std::string& l : lines("QEL_DIAG.txt"))
        EXPECT_EQ(l.find("attempts at a flow step were thrown away"), std::string::npos) << l;
}

TEST_F(ThreeLevelWetDry, AWindSetUpComesToRestFlat) {
    constexpr int nx = 30, ny = 10, n = nx * ny;
    const auto depth = [](int i) { return 3.0f - 3.5f * static_cast<float>(i) / 29.0f; };
    write("b.cart", qel::testgrid::cart_50m_text(nx, ny, [&](int i, int) { return depth(i); }));
    write("speed.xys", "XYS 1 5 \"speed\"\n0 0\n1 20\n3 20\n4 0\n6 0\n");
    write("dir.xys", "XYS 2 5 \"dir\"\n0 270\n1 270\n3 270\n4 270\n6 270\n");
    write("b.qecards",
          "GRID_FILE b.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 6 hrs\nMANNINGS_N_CONSTANT 0.025\n"
          "TEMPORAL_SCHEME THREE-LEVEL\nWIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n"
          "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nHOT_START_TIME 6\nHOT_START_FILE "
          "end.h5\nEND_PARAMETERS\n");
    ASSERT_EQ(run("b.qecards"), 0) << (dir_ / "stdout.txt");
    const std::vector<float> h = end_array("h", n), p = end_array("p", n), s = end_array("sal", n);
    const std::vector<float> iwet = end_array("iwet", n);
    std::vector<double> level;
    double salt = 0.0;
    int at_floor = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
        salt += area * static_cast<double>(h[k]) * s[k];
        if (iwet[k] != 1.0f) continue;
        level.push_back(p[k] / 9.81);
        if (h[k] < hmin + 1.0e-4f) ++at_floor;
    }
    ASSERT_FALSE(level.empty());
    std::vector<double> sorted = level;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                     sorted.end());
    const double pond = sorted[sorted.size() / 2];
    double off = 0.0;
    for (const double l : level) off = std::max(off, std::fabs(l - pond));
    EXPECT_LT(off, 1.0e-3) << "m: a wet cell's level off the pond's " << pond;
    EXPECT_EQ(at_floor, 0) << "wet cells at their floor";
    const double start = start_water(nx, ny, depth);
    EXPECT_NEAR(held_water("end.h5", n, area), start, 0.25) << "m^3";
    // at rest the depths hold the water (the older level is the same)
    EXPECT_NEAR(salt, 30.0 * start, 1.0e-6 * 30.0 * start) << "ppt m^3";
}

// A bay behind a barrier island, nx x ny squares of 100 m split into two
// triangles each (every triangle 5,000 m^2): the sea in the south rising
// from 10 m to 2 m deep, a barrier 1 m above the still water from y = 400
// to 600 m cut by an inlet 4 m deep, the bay 1.5 m deep and flats 0.2 m
// deep along its back. Node string 1 is the south edge.
std::string barrier_bay_mesh(int nx, int ny) {
    const auto depth = [](float x, float y) {
        if (y < 400.0f) return 10.0f - 8.0f * y / 400.0f;
        if (y <= 600.0f) return x >= 450.0f && x <= 750.0f ? 4.0f : -1.0f;
        return y >= 900.0f ? 0.2f : 1.5f;
    };
    return qel::runtest::split_square_mesh(nx, ny, 100.0f, depth,
                                           qel::runtest::mesh_edge_string(nx, false, 0, nx));
}

TEST_F(ThreeLevelWetDry, ABayBehindABarrierEbbsAsWithTwoLevels) {
    constexpr int nx = 12, ny = 10, n = 2 * nx * ny;
    constexpr double tri = 5000.0;
    write("bay.2dm", barrier_bay_mesh(nx, ny));
    const auto cards = [](const std::string& scheme, const std::string& end) {
        return "GRID_FILE bay.2dm\nHYDRO_TIMESTEP 180 sec\nDURATION_RUN 12 hrs\nDURATION_RAMP 2 hrs\n" +
               scheme +
               "BOUNDARY_BEGIN\nNODESTRING bay.2dm 1\nHARMONIC_BEGIN\nHARMONIC 28.984104 0.5 0.0\nEND\n"
               "BOUNDARY_END\nTIME_LIST_1 1 0.0 12.0 0.5\nVEL_OUT_TIMES_LIST 1\nHOT_START_TIME 12\n"
               "HOT_START_FILE " +
               end + "\nEND_PARAMETERS\n";
    };
    // the water that came in less the water that went out, and the two
    const auto exchanged = [&](double& net, double& gross) {
        const std::vector<std::string> out = lines("QEL_DIAG.txt");
        const double in = summary_value(out, "   In (open boundaries, precipitation):");
        const double gone = summary_value(out, "   Out (open boundaries, evaporation):");
        net = in - gone;
        gross = in + gone;
    };
    write("two.qecards", cards("", "two_end.h5"));
    ASSERT_EQ(run("two.qecards"), 0) << (dir_ / "stdout.txt");
    const qel::runtest::h5_records two =
        qel::runtest::all_records(dir_ / "two_sol.h5", "Simulation/Current_Magnitude");
    double net2 = 0.0, gross2 = 0.0;
    exchanged(net2, gross2);
    // the water of the start: the two-level run's depths less what it took
    // in (two levels keep their water to the rounding)
    const double start = held_water("two_end.h5", n, tri) - net2;

    write("three.qecards", cards("TEMPORAL_SCHEME THREE-LEVEL\n", "three_end.h5"));
    ASSERT_EQ(run("three.qecards"), 0) << (dir_ / "stdout.txt");
    const qel::runtest::h5_records three =
        qel::runtest::all_records(dir_ / "three_sol.h5", "Simulation/Current_Magnitude");
    ASSERT_EQ(two.t.size(), 25u);
    ASSERT_EQ(three.t.size(), two.t.size());
    for (std::size_t r = 0; r < two.t.size(); ++r) {
        const float a = *std::max_element(two.v[r].begin(), two.v[r].end());
        const float b = *std::max_element(three.v[r].begin(), three.v[r].end());
        EXPECT_LE(b, 1.5f * a + 0.01f) << "m/s at " << two.t[r] << " h (two levels " << a << ")";
    }
    double net = 0.0, gross = 0.0;
    exchanged(net, gross);
    ASSERT_GT(gross, 1.0e6);
    EXPECT_NEAR(held_water("three_end.h5", n, tri) - start, net, 1.0e-5 * gross) << "m^3";
}

}  // namespace
