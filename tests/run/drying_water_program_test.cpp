// Wetting and drying keep the water. A tidal flat 700 x 300 m rising 1:200
// under a 1 m tide dries over half its length at low water and floods again,
// three tides over, on a mesh and on a Cartesian grid: the water that came
// in less the water that went out is the water stored, to 0.1 % of the
// exchange. A closed basin with flats driven up and down by a 20 m/s wind
// keeps its water to 1e-5 of its volume and its salt with it (the salinity
// stays the uniform start value, so the salt is the water times it). The run
// ends with the water balance of the whole run; the step lines have one
// heading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

// A grid of nx x ny squares of side d, the bed depth a function of x (m,
// positive down), as a .cart grid or a mesh of triangles; on the mesh the
// nodes of the west edge form node string 1, on the grid the west column is
// cell string 1 of w.bid.
template <class Bed>
std::string flat_grid(bool mesh, int nx, int ny, float d, Bed bed) {
    if (!mesh)
        return beach_cart(nx, ny, d, d, [&](int i) { return bed(d * (static_cast<float>(i) - 0.5f)); });
    return split_square_mesh(
        nx, ny, d, [&](float x, float) { return bed(x); }, mesh_edge_string(nx, true, 0, ny));
}

class DryingWater : public program_fixture, public ::testing::WithParamInterface<bool> {
protected:
    DryingWater() : program_fixture("qel_drying_water_") {}
};

TEST_P(DryingWater, TidalFlatKeepsItsWaterOverThreeTides) {
    const bool mesh = GetParam();
    constexpr int nx = 14, ny = 6;
    write(mesh ? "f.2dm" : "f.cart",
          flat_grid(mesh, nx, ny, 50.0f, [](float x) { return 2.0f - x / 200.0f; }));
    std::string string_card = "NODESTRING f.2dm 1";
    if (!mesh) {
        std::string cells;
        for (int j = 0; j < ny; ++j) cells += (j ? " " : "") + std::to_string(1 + j * nx);
        write("w.bid", "1\n" + std::to_string(ny) + "\n" + cells + "\n");
        string_card = "CELLSTRING w.bid 1";
    }
    write("f.qecards",
          std::string("GRID_FILE ") + (mesh ? "f.2dm" : "f.cart") +
              "\nHYDRO_TIMESTEP 120\nDURATION_RUN 37.2\nDURATION_RAMP 1\n"
              "MANNINGS_N_CONSTANT 0.025\nWATER_BALANCE ON\nBOUNDARY_BEGIN\n" +
              string_card +
              "\nHARMONIC_BEGIN\nHARMONIC 28.984104 1.0 0.0\nEND\nBOUNDARY_END\nEND_PARAMETERS\n");
    ASSERT_EQ(run("f.qecards", 120), 0) << (dir_ / "stdout.txt");
    const std::vector<std::string> out = lines("stdout.txt");
    const double in = summary_value(out, "   In (open boundaries, precipitation):");
    const double gone = summary_value(out, "   Out (open boundaries, evaporation):");
    const double stored = summary_value(out, "   Stored (change of storage):");
    // Each flood brings in about 700 m x 300 m x (1 m tide over half the
    // flat): some 1.5e5 m^3.
    EXPECT_GT(in, 3.0e5);
    EXPECT_GT(gone, 3.0e5);
    EXPECT_LT(std::fabs(stored - (in - gone)), 1.0e-3 * std::max(in, gone));
    EXPECT_LT(std::fabs(summary_value(out, "   Error share of the exchange (%):")), 0.1);
    // One heading over the step lines, and no warning of a poor balance.
    EXPECT_EQ(count("stdout.txt", " Volume m^3    Storage     Outflow Evaporation Precipitation     Balance"),
              1);
    EXPECT_TRUE(has_line("stdout.txt", " Warnings: none. Diagnostic log: QEL_DIAG.txt"));
}

// The flat of a tidal modeller at the long steps an implicit model is run
// with: 40 x 10 cells of 50 m, the bed rising from 3 m below the datum at
// the boundary to 0.8 m above it, an M2 tide of 0.5 m, two tides. Steps of
// 900 s with six outer iterations are accepted above their targets; steps of
// 1800 s use every iteration with their residuals within the targets. They
// keep their water to 1e-4 of the exchange all the same. The run has no
// WATER_BALANCE card and gives its balance at its end, and says how many
// steps it accepted of each kind.
class TidalFlatLongSteps : public program_fixture {
protected:
    TidalFlatLongSteps() : program_fixture("qel_long_steps_") {}
};

TEST_F(TidalFlatLongSteps, StepsAcceptedAboveTheirTargetsKeepTheWater) {
    struct step_case {
        const char* step;
        const char* cards;
        const char* note;  // the kind of steps the end of the run tells
    };
    const char* above = " flow steps were accepted with residuals above their targets";
    const char* within = " flow steps used every outer iteration with their residuals within their targets";
    for (const step_case& c :
         {step_case{"1800", "", within}, step_case{"900", "HYDRO_MAX_ITERATIONS 6\n", above}}) {
        SCOPED_TRACE(c.step);
        clear();
        constexpr int nx = 40, ny = 10;
        write("f.cart",
              flat_grid(false, nx, ny, 50.0f, [](float x) { return 3.0f - 3.8f * (x - 25.0f) / 1950.0f; }));
        std::string cells;
        for (int j = 0; j < ny; ++j) cells += (j ? " " : "") + std::to_string(1 + j * nx);
        write("w.bid", "1\n" + std::to_string(ny) + "\n" + cells + "\n");
        write("f.qecards",
              std::string("GRID_FILE f.cart\nHYDRO_TIMESTEP ") + c.step +
                  "\nDURATION_RUN 25.0\nDURATION_RAMP 0.0833333\n" + c.cards +
                  "BOUNDARY_BEGIN\nCELLSTRING w.bid 1\nHARMONIC_BEGIN\nHARMONIC 28.984104 0.5 0.0\n"
                  "END\nBOUNDARY_END\nEND_PARAMETERS\n");
        ASSERT_EQ(run("f.qecards", 120), 0);
        const std::vector<std::string> out = lines("stdout.txt");
        const double in = summary_value(out, "   In (open boundaries, precipitation):");
        const double gone = summary_value(out, "   Out (open boundaries, evaporation):");
        const double error = summary_value(out, "   Error (stored - in + out):");
        // Each flood brings in some 7e5 m^3 (the tide ramped up over 2 h).
        EXPECT_GT(in, 1.0e6);
        EXPECT_LT(std::fabs(error), 1.0e-4 * std::max(in, gone));
        EXPECT_EQ(
            count("stdout.txt", " Volume m^3    Storage     Outflow Evaporation Precipitation     Balance"),
            0);
        const std::vector<std::string> log = lines("QEL_DIAG.txt");
        const auto accepted = std::find_if(log.begin(), log.end(), [&](const std::string& l) {
            return l.find(c.note) != std::string::npos;
        });
        ASSERT_NE(accepted, log.end());
        // a note of the run's end, not a warning: the steps kept their water
        EXPECT_EQ(accepted->find("WARNING"), std::string::npos) << *accepted;
        EXPECT_EQ(count("QEL_DIAG.txt", *accepted), 1);
        EXPECT_FALSE(
            has_line("stdout.txt",
                     "WARNING: The run's water balance is off by more than 0.1 % of the water exchanged"));
    }
}

INSTANTIATE_TEST_SUITE_P(MeshAndGrid, DryingWater, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "mesh" : "cartesian");
                         });

// A closed basin 1000 x 300 m, 1.5 m deep at its west end, its bed rising
// 1:400 to 1 m above the start level at the east end, under a 20 m/s wind
// from the west turned on over an hour: the flats at the east end flood and
// the west end's shallows dry, for 12 hours.
TEST_P(DryingWater, ClosedBasinWithFlatsUnderWindKeepsWaterAndSalt) {
    const bool mesh = GetParam();
    constexpr int nx = 20, ny = 6;
    constexpr float side = 50.0f;
    const auto bed = [](float x) { return 1.5f - x / 400.0f; };
    write(mesh ? "b.2dm" : "b.cart", flat_grid(mesh, nx, ny, side, bed));
    write("speed.xys", "XYS 1 2\n0 20\n100 20\n");
    write("dir.xys", "XYS 1 2\n0 270\n100 270\n");
    write("b.qecards", std::string("GRID_FILE ") + (mesh ? "b.2dm" : "b.cart") +
                           "\nHYDRO_TIMESTEP 60\nDURATION_RUN 12\nDURATION_RAMP 1\n"
                           "MANNINGS_N_CONSTANT 0.025\nWATER_BALANCE ON\nWIND_INPUT_CURVE speed.xys dir.xys\n"
                           "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nTIME_LIST_1 1 12 12 1\n"
                           "SALT_OUT_TIMES_LIST 1\nWSE_OUT_TIMES_LIST 1\nGLOBAL_SUPER_FILES ON\n"
                           "END_PARAMETERS\n");
    ASSERT_EQ(run("b.qecards", 120), 0) << (dir_ / "stdout.txt");
    // The water at the start: the depth below level 0 over the basin (the
    // bed is linear along x, so the mean over a column of cells is the depth
    // at its centre).
    double volume = 0.0;
    for (int i = 0; i < nx; ++i) volume += std::max(0.0f, bed(side * (static_cast<float>(i) + 0.5f)));
    volume *= side * side * ny;
    const std::vector<std::string> out = lines("stdout.txt");
    EXPECT_EQ(summary_value(out, "   In (open boundaries, precipitation):"), 0.0);
    EXPECT_LT(std::fabs(summary_value(out, "   Stored (change of storage):")), 1.0e-5 * volume);
    EXPECT_TRUE(
        has_line("stdout.txt", "   No water came in or went out: the error is the change of storage"));
    // Dry cells at the end (level -999).
    const std::vector<std::string> eta = lines("b_eta.dat");
    EXPECT_GT(std::count_if(eta.begin(), eta.end(),
                            [](const std::string& l) { return l.find("-9.99000E+02") != l.npos; }),
              0);
    // Every wet cell holds the start salinity to 1e-5.
    const std::vector<std::string> sal = lines("b_sal.dat");
    std::size_t ts = 0;
    for (std::size_t k = 0; k < sal.size(); ++k)
        if (sal[k].rfind("TS ", 0) == 0) ts = k;
    ASSERT_GT(ts, 0u);
    int cells = 0;
    for (std::size_t k = ts + 1; k < sal.size(); ++k) {
        std::istringstream s(sal[k]);
        double v = 0.0;
        if (!(s >> v)) break;
        ++cells;
        if (v > 0.0) {
            EXPECT_NEAR(v, 30.0, 30.0 * 1e-5) << "cell " << cells;
        }
    }
    EXPECT_EQ(cells, mesh ? 2 * nx * ny : nx * ny);
}

}  // namespace
}  // namespace qel::runtest
