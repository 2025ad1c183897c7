// A pond at rest stays at rest while it dries, with two time levels and
// with three, run as a user runs it. A closed bowl on a mesh of 240
// triangles (12 x 10 squares of 100 m), 1 m deep at its centre, its bed
// rising to 1 m above the still water at the middle of its sides and 3 m
// at its corners, holds a pond of 30 ppt under a rain of 0.02 and an
// evaporation of 0.06 m/hr for 12 hours, Manning's n 0.025, steps of 60 s:
// the pond falls by half a metre and its edge draws in across the bed.
// Nothing drives a current, so at 12 h every wet cell lies at the pond's
// level, none stands at its floor, the water is still, the water is that
// of the start plus the rain less the evaporation and the salt that of the
// start. Before, two levels held a cell that the falling pond had left at
// its floor (the drying depth) wet there, its level bed + hmin up to 0.41
// m above the pond, 28 such cells at 12 h: the levels of the wet cells
// spread over 0.45 m and they drove currents of 0.37 m/s in the cells and
// 0.23 m/s in the node records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

constexpr int nx = 12, ny = 10, ncell = 2 * nx * ny;
constexpr float side = 100.0f;
constexpr double tri = 5000.0;  // m^2, every triangle
constexpr float hmin = 0.05f;

// The bed depth (m, positive down) at (x, y).
float bowl_depth(float x, float y) {
    const float rx = (x - 600.0f) / 600.0f, ry = (y - 500.0f) / 500.0f;
    return 1.0f - 2.0f * (rx * rx + ry * ry);
}

// The water the start holds: each cell's depth (its bed the mean of its
// nodes' depths) below the still water, hmin in a dry one, triangles in
// the order split_square_mesh writes them.
double start_water() {
    double w = 0.0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const float x0 = side * static_cast<float>(i), x1 = side * static_cast<float>(i + 1);
            const float y0 = side * static_cast<float>(j), y1 = side * static_cast<float>(j + 1);
            const float a = bowl_depth(x0, y0), c = bowl_depth(x1, y1);
            const float lower = (a + bowl_depth(x1, y0) + c) / 3.0f;
            const float upper = (a + c + bowl_depth(x0, y1)) / 3.0f;
            w += tri * (std::max(lower, hmin) + std::max(upper, hmin));
        }
    return w;
}

struct scheme_case {
    const char* name;
    const char* card;
    bool salt;  // whether the salt content is checked
};

void PrintTo(const scheme_case& c, std::ostream* os) {
    *os << c.name;
}

class PondAtRest : public program_fixture, public ::testing::WithParamInterface<scheme_case> {
protected:
    PondAtRest() : program_fixture("qel_pond_rest_") {}

    // The hot start's array, n values at least.
    std::vector<float> end_array(const std::string& name, std::size_t n) {
        return qel::runtest::restart_array_of(dir_ / "end.h5", name, n);
    }
};

TEST_P(PondAtRest, ABowlDryingUnderEvaporationStaysFlatAndStill) {
    const scheme_case& sc = GetParam();
    write("bowl.2dm", split_square_mesh(nx, ny, side, bowl_depth, ""));
    write("b.qecards", std::string("GRID_FILE bowl.2dm\n") + sc.card +
                           "HYDRO_TIMESTEP 60 sec\nDURATION_RUN 12 hrs\nRAIN_VALUE 0.02 m/hr\n"
                           "EVAPORATION_VALUE 0.06 m/hr\nMANNINGS_N_CONSTANT 0.025\nCALC_SALINITY ON\n"
                           "SALINITY_IC_CONSTANT 30\nTIME_LIST_1 1 0.0 12.0 1.0\nVEL_OUT_TIMES_LIST 1\n"
                           "HOT_START_TIME 12\nHOT_START_FILE end.h5\nEND_PARAMETERS\n");
    ASSERT_EQ(run("b.qecards"), 0) << (dir_ / "stdout.txt");

    const std::size_t n = ncell;
    const std::vector<float> h = end_array("h", n), h1 = end_array("h1", n), p = end_array("p", n);
    const std::vector<float> u = end_array("u", n), v = end_array("v", n), s = end_array("sal", n);
    const std::vector<float> iwet = end_array("iwet", n), iwet1 = end_array("iwet1", n);
    const std::vector<float> clock = end_array("clock", 8);
    std::vector<double> level;
    int at_floor = 0;
    double speed = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        if (iwet[k] != 1.0f) continue;
        level.push_back(p[k] / 9.81);
        if (h[k] < hmin + 1.0e-4f) ++at_floor;
        speed = std::max(speed, std::hypot(static_cast<double>(u[k]), static_cast<double>(v[k])));
    }
    ASSERT_GT(level.size(), 20u);
    std::vector<double> sorted = level;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                     sorted.end());
    const double pond = sorted[sorted.size() / 2];
    double off = 0.0;
    for (const double l : level) off = std::max(off, std::fabs(l - pond));
    EXPECT_LT(pond, -0.4) << "m: the pond fell";
    EXPECT_LT(off, 1.0e-3) << "m: a wet cell's level off the pond's " << pond;
    EXPECT_EQ(at_floor, 0) << "wet cells at their floor";
    EXPECT_LT(speed, 1.0e-3) << "m/s in a wet cell at 12 h";
    const h5_records rec = all_records(dir_ / "b_sol.h5", "Simulation/Current_Magnitude");
    ASSERT_EQ(rec.t.size(), 13u);
    float top = 0.0f;
    double when = 0.0;
    for (std::size_t r = 0; r < rec.t.size(); ++r)
        for (const float x : rec.v[r])
            if (x > top) {
                top = x;
                when = rec.t[r];
            }
    EXPECT_LT(top, 0.01f) << "m/s at a node at " << when << " h";

    // The water as docs/numerics.md counts it from a hot start, sum A ((1 + b) h -
    // b h1), against the start plus the rain less the evaporation.
    const std::vector<std::string> out = lines("QEL_DIAG.txt");
    const double in = summary_value(out, "   In (open boundaries, precipitation):");
    const double gone = summary_value(out, "   Out (open boundaries, evaporation):");
    const bool three = clock[7] == 2.0f;
    double water = 0.0, salt = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double b = three && iwet[k] == iwet1[k] ? 0.5 : 0.0;
        water += tri * ((1.0 + b) * h[k] - b * h1[k]);
        salt += tri * static_cast<double>(h[k]) * s[k];
    }
    const double start = start_water();
    EXPECT_NEAR(water, start + in - gone, 1.0e-5 * (in + gone)) << "m^3";
    // rain and evaporation keep the salt (at rest the depths hold it)
    if (sc.salt) {
        EXPECT_NEAR(salt, 30.0 * start, 1.0e-5 * 30.0 * start) << "ppt m^3";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, PondAtRest,
    ::testing::Values(scheme_case{"TwoLevels", "", true},
                      scheme_case{"ThreeLevels", "TEMPORAL_SCHEME THREE-LEVEL\n", false}),
    [](const ::testing::TestParamInfo<scheme_case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace qel::runtest
