// The three-level time scheme in a closed flat basin, run as a user runs
// it: 20 x 10 cells of 50 m, 3 m deep, a wind rising from calm to 15 m/s
// over the first hour while it turns from 200 to 212.5 deg, then turning on
// to 250 deg at 4 h, 30 ppt everywhere, 4 h, in 60 s and in 10 s steps. No
// water crosses an edge, so the water the basin holds at the end (the
// depths of the hot start) is the 200 x 2500 m^2 x 3 m = 1.5e6 m^3 it
// started with, within 0.05 m^3 (3e-8 of it: three levels hold it to about
// 0.011 and 0.022 m^3, two levels to 0.0006 m^3), and a salinity that is
// the same everywhere stays within the rounding of the depths of 30 (6e-5
// and 1.5e-4 ppt). Before, the water wandered by -0.09 and -0.19 m^3: each
// iteration's pressure correction overshot the storage by half, and the
// step's close in single precision rounded 1.5 h at the unit of 4.5 m.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace {

constexpr int nx = 20, ny = 10;
constexpr double area = 2500.0;

struct basin_case {
    const char* name;
    const char* cards;  // the time step
};

class ThreeLevelBasin : public qel::runtest::program_fixture,
                        public ::testing::WithParamInterface<basin_case> {
protected:
    ThreeLevelBasin() : program_fixture("qel_threebasin_") {}
};

TEST_P(ThreeLevelBasin, KeepsItsWaterAndAUniformSalinity) {
    const basin_case& c = GetParam();
    write("b.cart", qel::runtest::channel_cart(nx, ny, 50.0f, 3.0f));
    write("speed.xys", "XYS 1 3 \"speed\"\n0 0\n1 15\n4 15\n");
    write("dir.xys", "XYS 2 3 \"dir\"\n0 200\n1 212.5\n4 250\n");
    write("b.qecards", std::string("GRID_FILE b.cart\n") + c.cards +
                           "DURATION_RUN 4 hrs\nMANNINGS_N_CONSTANT 0.025\nTEMPORAL_SCHEME THREE-LEVEL\n"
                           "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n"
                           "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n"
                           "HOT_START_TIME 4\nHOT_START_FILE end.h5\nEND_PARAMETERS\n");
    ASSERT_EQ(run("b.qecards"), 0) << (dir_ / "stdout.txt");
    const std::vector<float> h = qel::runtest::restart_array(dir_ / "end.h5", "h");
    const std::vector<float> s = qel::runtest::restart_array(dir_ / "end.h5", "sal");
    ASSERT_GE(h.size(), static_cast<std::size_t>(nx * ny));
    ASSERT_GE(s.size(), static_cast<std::size_t>(nx * ny));
    double water = 0.0;
    float smin = s[0], smax = s[0];
    for (std::size_t k = 0; k < static_cast<std::size_t>(nx * ny); ++k) {
        water += area * static_cast<double>(h[k]);
        smin = std::min(smin, s[k]);
        smax = std::max(smax, s[k]);
    }
    // the salinity moves by the rounding of the depths only
    EXPECT_NEAR(smin, 30.0f, 5.0e-4f) << c.name;
    EXPECT_NEAR(smax, 30.0f, 5.0e-4f) << c.name;
    EXPECT_NEAR(water, nx * ny * area * 3.0, 0.05) << c.name << ": m^3";
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreeLevelBasin,
                         ::testing::Values(basin_case{"60 s steps", "HYDRO_TIMESTEP 60 sec\n"},
                                           basin_case{"10 s steps", "HYDRO_TIMESTEP 10 sec\n"}),
                         [](const ::testing::TestParamInfo<basin_case>& i) {
                             return std::string(i.index == 0 ? "Steps60s" : "Steps10s");
                         });

}  // namespace
