// The salinity start field from scatter points (SALINITY_IC_ASCII) beside an
// open boundary, run as a user runs it: a channel of 10 x 3 cells of 100 m,
// 2 m deep, with an M2 tide of 0.3 m on its east column, a salinity series
// of 0 there (the docs' way to bring in the start salinity), and two
// points, 20 ppt at the west end and 30 ppt in the middle cell of the east
// column. The boundary's cells belong to the points' field, as with a
// constant or a dataset start, and the series is a change from it:
//  - at 0 h the east column's corner cells hold the harmonic field between
//    the points (each the mean of its neighbours), not the series value;
//  - the tide brings in the start salinity of the boundary cells: the salt
//    balance's In is the water the boundary brought in times a salinity
//    between those of the boundary's cells at the start;
//  - the salinity stays within 20 and 30 ppt, the range of the points and
//    the series, at every written time.
// (The fill held the boundary's cells at the series value: the corners
// started at 0 ppt, the series brought in 0 there, and the field fell
// below the points' range.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"
#include "sediment/sed_fixtures.hpp"

namespace {

using qel::sedtest::prop_group;
using qel::sedtest::write_model_data;

constexpr int nx = 10, ny = 3;

class SalinityScatterBoundary : public qel::runtest::program_fixture {
protected:
    SalinityScatterBoundary() : program_fixture("qel_sal_scatbnd_") {}
};

TEST_F(SalinityScatterBoundary, TheBoundaryStartsFromThePointsAndBringsInTheirSalinity) {
    write("chan.cart", qel::runtest::channel_cart(nx, ny, 100.0f, 2.0f));
    write_model_data((dir_ / "strings.h5").string(), {},
                     {prop_group{"Sea", {{"Sal_Times", {0.0f, 1000.0f}}, {"Salinity", {0.0f, 0.0f}}},
                                 {{"Cells", {nx, 2 * nx, 3 * nx}}}}});
    write("pts.txt", "x y salinity\n50 150 20\n950 150 30\n");
    write("m.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 180 sec\nDURATION_RUN 6 hrs\nDURATION_RAMP 1 hrs\n"
          "CALC_SALINITY ON\nSALINITY_IC_ASCII pts.txt\nSALINITY_MAX_ITERATIONS 200\n"
          "BOUNDARY_BEGIN\nCELLSTRING strings.h5 Sea\nTIDAL_BEGIN\nCONSTITUENT M2 0.3 0\nEND\nBOUNDARY_END\n"
          "TIME_LIST_1 1 0.0 6.0 0.5\nSALT_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards", 120), 0) << (dir_ / "stdout.txt");

    const qel::runtest::h5_records sal = qel::runtest::all_records(dir_ / "m_sol.h5", "Simulation/Salinity");
    ASSERT_EQ(sal.t.size(), 13u);
    ASSERT_EQ(sal.v[0].size(), static_cast<std::size_t>(nx * ny));
    const std::vector<float>& s0 = sal.v[0];
    const auto at = [&](int i, int j) { return s0[static_cast<std::size_t>((j - 1) * nx + i - 1)]; };
    // the east column at 0 h: the point's 30 in the middle, the harmonic
    // field in the corners, each the mean of its two neighbours
    EXPECT_FLOAT_EQ(at(nx, 2), 30.0f);
    for (int j : {1, 3}) {
        const float v = at(nx, j);
        EXPECT_GT(v, 20.0f) << j;
        EXPECT_LT(v, 30.0f) << j;
        EXPECT_NEAR(v, 0.5 * (at(nx - 1, j) + at(nx, 2)), 1.0e-3) << j;
    }
    float lo = 1.0e9f, hi = -1.0e9f;
    for (int j = 1; j <= ny; ++j) lo = std::min(lo, at(nx, j)), hi = std::max(hi, at(nx, j));

    // the tide brings in the boundary cells' start salinity
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    const double water_in = summary_value(log, "   In (open boundaries, precipitation):");
    ASSERT_GT(water_in, 1.0e4);
    const auto salt = std::find(log.begin(), log.end(), " Salt balance of the run (ppt m^3):");
    ASSERT_NE(salt, log.end());
    const double salt_in = summary_value(std::vector<std::string>(salt, log.end()), "   In (open boundaries):");
    EXPECT_GE(salt_in, 0.99 * lo * water_in) << "ppt m^3; water in " << water_in << " m^3";
    EXPECT_LE(salt_in, 1.01 * hi * water_in) << "ppt m^3; water in " << water_in << " m^3";

    // within the points' range at every written time
    float smin = 1.0e9f, smax = -1.0e9f;
    double tmin = 0.0, tmax = 0.0;
    for (std::size_t k = 0; k < sal.t.size(); ++k)
        for (float v : sal.v[k]) {
            if (v < smin) smin = v, tmin = sal.t[k];
            if (v > smax) smax = v, tmax = sal.t[k];
        }
    EXPECT_GE(smin, 20.0f - 1.0e-3f) << "at " << tmin << " h";
    EXPECT_LE(smax, 30.0f + 1.0e-3f) << "at " << tmax << " h";
}

}  // namespace
