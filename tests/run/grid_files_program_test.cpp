// Grid files through the program: node strings that share an NS line drive
// the same run as one string per line, a grid file's GRID_ANGLE that differs
// from the card is named, and a mesh in degrees under a projection in
// metres stops before anything is computed.
#include <string>

#include "program_fixture.hpp"
#include "support/test_command.hpp"
#include "support/test_files.hpp"
#include "support/test_grids.hpp"

namespace qel::runtest {
namespace {

class GridFilesProgram : public program_fixture {
protected:
    GridFilesProgram() : program_fixture("qel_gridfiles_") {}
};

// String 1 (nodes 11 to 16) held 0.1 m above string 2 (nodes 16 to 31).
const std::string strip_cards =
    "GRID_FILE strip.2dm\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 0.5 hrs\nDURATION_RAMP 0.1 hrs\n"
    "BOUNDARY_BEGIN\nNODESTRING strip.2dm 1\nWSE_BEGIN\nWSE_CONSTANT 0.1\nEND\nBOUNDARY_END\n"
    "BOUNDARY_BEGIN\nNODESTRING strip.2dm 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
    "TIME_LIST_1 1 0.0 0.5 0.25\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nEND_PARAMETERS\n";

TEST_F(GridFilesProgram, NodeStringsSharingAnNsLineRunAsOneStringPerLine) {
    // One run after the other in the same folder, the first run's outputs
    // put aside.
    write("strip.qecards", strip_cards);
    write("strip.2dm",
          testgrid::strip_mesh("NS 11 12 13 14 15 -16 16 17 18 19\nNS 20 21 22 23 24 25 26 27 28 29\n"
                               "NS 30 -31\n"));
    ASSERT_EQ(run("strip.qecards"), 0);
    const auto shared = lines("stdout.txt");
    fs::rename(dir_ / "strip_sol.h5", dir_ / "shared_sol.h5");
    write("strip.2dm", testgrid::strip_mesh("NS 11 12 13 14 15 -16\nNS 16 17 18 19 20 21 22 23 24 25\n"
                                            "NS 26 27 28 29 30 -31\n"));
    ASSERT_EQ(run("strip.qecards"), 0);
    const auto own = lines("stdout.txt");

    // Both strings with all their cells: 5 and 15 boundary cells.
    for (const auto* out : {&shared, &own}) {
        EXPECT_EQ(std::count(out->begin(), out->end(), "      Boundary Cells:                5"), 1);
        EXPECT_EQ(std::count(out->begin(), out->end(), "      Boundary Cells:               15"), 1);
        EXPECT_NE(std::find(out->begin(), out->end(), " Warnings: none. Diagnostic log: QEL_DIAG.txt"),
                  out->end());
    }
    // The same levels and velocities at every output time.
    int code = -1;
    const std::string diff = testfiles::run_command(
        "h5diff '" + (dir_ / "shared_sol.h5").string() + "' '" + (dir_ / "strip_sol.h5").string() + "' 2>&1",
        code);
    EXPECT_EQ(code, 0) << diff;
}

TEST_F(GridFilesProgram, GridAngleOfTheFileThatDiffersFromTheCardIsNamed) {
    write("basin.cart", "GRID_ANGLE 30 deg\n" + basin_cart());
    write("c.qecards",
          "GRID_FILE basin.cart\nGRID_ANGLE 25\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\n"
          "END_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0);
    const auto out = lines("stdout.txt");
    EXPECT_TRUE(testfiles::holds_run(
        out, {"WARNING: GRID_ANGLE of the grid file differs from the GRID_ANGLE card",
              "  Grid file: basin.cart, line 1: GRID_ANGLE 30 deg", "  Card: GRID_ANGLE 25",
              "  Line 2 of c.qecards", "  Using the grid file's angle: 30 degrees"}))
        << ::testing::PrintToString(out);
}

TEST_F(GridFilesProgram, MeshInDegreesUnderAProjectionInMetresStops) {
    std::string mesh = "MESH2D\n";
    int e = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int a = 1 + i + 4 * j;
            mesh += "E4Q " + std::to_string(++e) + " " + std::to_string(a) + " " + std::to_string(a + 1) +
                    " " + std::to_string(a + 5) + " " + std::to_string(a + 4) + " 1\n";
        }
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            mesh += "ND " + std::to_string(1 + i + 4 * j) + " " + std::to_string(-72.50 + 0.01 * i) + " " +
                    std::to_string(40.80 + 0.01 * j) + " 5.0\n";
    write("geo.2dm", mesh);
    write(
        "c.qecards",
        "GRID_FILE geo.2dm\nHORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM STATE_PLANE\nZONE 3104\n"
        "UNITS METERS\nHORIZONTAL_PROJECTION_END\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\nEND_PARAMETERS\n");
    EXPECT_EQ(run("c.qecards"), 1);
    EXPECT_TRUE(testfiles::holds_run(
        lines("stdout.txt"),
        {"ERROR: Mesh coordinates look geographic under a projection in metres: geo.2dm",
         "  Nodes from x -72.5 to -72.47 and y 40.8 to 40.83: longitudes and latitudes in degrees",
         "  In metres the mesh would be 0.03 m wide, 83.17 m from its origin and 5 m deep",
         "  HORIZONTAL_PROJECTION_BEGIN block: DATUM NAD83, SYSTEM STATE_PLANE, UNITS METERS"}))
        << ::testing::PrintToString(lines("stdout.txt"));
}

}  // namespace
}  // namespace qel::runtest
