// A run with open boundaries: a flux string along the west side and a water
// level string along the east side of a turned Cartesian grid. The boundary
// block of the settings summary appears line for line on the console and in
// the diagnostic log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

class BoundarySummaryRun : public qel::runtest::program_fixture {
protected:
    BoundarySummaryRun() : program_fixture("qel_bndsummary_") {}
};

// 2 x 120 cells of 10 m, 2 m deep: 120 cells in each of the two side strings.
std::string tall_cart() {
    std::string t = "GRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_Y 120\nGRID_RESOLUTION_X_BEGIN\n10\n10\n";
    t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int k = 0; k < 120; ++k) t += "10\n";
    t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int k = 0; k < 240; ++k) t += "2.0\n";
    t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < 240; ++k) t += "1\n";
    return t + "GRID_ACTIVITY_END\n";
}

TEST_F(BoundarySummaryRun, FluxAndWaterLevelStringsAreSummarisedOnConsoleAndLog) {
    write("tall.cart", tall_cart());
    std::string west = "2\n120\n", east = "120\n";
    for (int j = 0; j < 120; ++j) {
        west += std::to_string(2 * j + 1) + "\n";
        east += std::to_string(2 * j + 2) + "\n";
    }
    write("sides.bid", west + east);
    write("run.qecards",
          "GRID_FILE tall.cart\nGRID_ANGLE 30\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05\n"
          "BOUNDARY_BEGIN\nCELLSTRING sides.bid 1\nFLUX_BEGIN\nFLUX_VALUE 2.0\nFLUX_END\nBOUNDARY_END\n"
          "BOUNDARY_BEGIN\nCELLSTRING sides.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.25\nWSE_GRADIENTS 0.001 "
          "0\nWSE_END\n"
          "BOUNDARY_END\nEND_PARAMETERS\n");
    ASSERT_EQ(run("run.qecards"), 0);
    // Inflow across the west side runs along the grid's x axis: 90 - 330 + 360
    // degrees from north on a grid turned by GRID_ANGLE 30. The gradient
    // comes back in the card's frame.
    const std::vector<std::string> block = {
        "  Boundaries",
        "    Flux Boundary:               1",
        "      Cellstring File:          sides.bid",
        "      Cellstring Path:          1",
        "      Boundary Cells:           **",
        "      Flux Value:                0.200E+01",
        "      Flux Input Units:          m^3/s/cell",
        "      Inflow Direction:          120.000 deg",
        "      Conveyance Coefficient:      0.667",
        "    Single Water Level Boundary:  1",
        "      Cellstring File:          sides.bid",
        "      Cellstring Path:          2",
        "      Boundary Cells:              120",
        "      Water Level Value:        0.250 m",
        "      Water Level Offset:       0.000 m",
        "      Water Level Gradients:     0.10E-02  0.00E+00",
        "      WSE Forcing Correction:   ON",
    };
    for (const char* file : {"stdout.txt", "QEL_DIAG.txt"}) {
        const auto l = lines(file);
        const long at = find(l, block[0]);
        ASSERT_GE(at, 0) << file;
        ASSERT_GE(l.size(), static_cast<std::size_t>(at) + block.size()) << file;
        for (std::size_t k = 0; k < block.size(); ++k)
            EXPECT_EQ(l[static_cast<std::size_t>(at) + k], block[k]) << file << " line " << k;
    }
}

}  // namespace
