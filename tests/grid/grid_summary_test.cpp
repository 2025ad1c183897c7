/*
 * Checks the text block that describes a grid, line by line and to the exact column. Most tests
 * fill a grid_geom by hand, without reading a grid, and compare what grid_summary_lines returns
 * for a Cartesian, a telescoping and a mesh grid. The last one calls grid_summary and looks for
 * the same text on the console and in the log. Expected strings include their padding, so a change
 * of field width in the summary has to be carried into them.
 */
#include "grid/grid_summary.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "grid/grid_defaults.hpp"
#include "grid_test_support.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

// The fields are set after grid_defaults so that the defaults cannot overwrite them. The
// telescoping test starts from this grid too, so a change here moves the expected text of several
// tests.
grid_geom cartesian_case() {
    grid_geom g;
    g.grid_file = "/runs/bay/bay_grid.h5";
    grid_defaults(g);
    // The trailing blanks are deliberate input: the expected line ends right after "Depth".
    g.depth_dataset = "Grid/Datasets/Depth  ";
    g.grid_angle = 360.0f - 30.0f;  // GRID_ANGLE 30
    g.grid_origin = {412345.25, 3901234.5};
    g.avg_lat = 35.25f;
    g.ncells_total = 1234;
    g.ncells = 1000;
    return g;
}

TEST(GridSummary, CartesianGridOnALocalProjection) {
    const std::vector<std::string> want = {
        "",
        "Grid ",
        "  Grid File:                    bay_grid.h5",
        "  Depth Dataset:                Grid/Datasets/Depth",
        "  Orientation:                  330.000 deg (counter-clockwise)",
        "  x-Origin:                       412345.250 m",
        "  y-Origin:                      3901234.500 m",
        "  Average Latitude:             35.25 deg",
        "  Total cells:                    1234",
        "  Active cells:                   1000",
        "  Telescoping:                  OFF",
        "  Horizontal Projection",
        "    Coordinate System:          LOCAL",
        "    Units:                      METERS",
    };
    // Comparing whole vectors also checks the order and number of lines, including the empty first
    // line and the blank after "Grid".
    EXPECT_EQ(grid_summary_lines(cartesian_case()), want);
}

TEST(GridSummary, DefaultAngleAndOriginShowAsZero) {
    grid_geom g;
    g.grid_file = "grid.cart";
    grid_defaults(g);
    const std::vector<std::string> lines = grid_summary_lines(g);
    // Guards the indexing below, which would read past the end of a shorter vector.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[2], "  Grid File:                    grid.cart");
    // With no dataset name the label is still padded to the value column. The adjacent literals
    // join into one string.
    EXPECT_EQ(lines[3],
              "  Depth Dataset:               "
              " ");
    EXPECT_EQ(lines[4],
              "  Orientation:                 "
              "   0.000 deg (counter-clockwise)");
    EXPECT_EQ(lines[5], "  x-Origin:                            0.000 m");
}

TEST(GridSummary, TelescopingGridOnAMapProjectionListsItsCellKindsDatumAndZone) {
    grid_geom g = cartesian_case();
    // Type 1 turns on the telescoping lines, and the two cell counts add up to the 1000 active
    // cells of the base case.
    g.grid_type = 1;
    g.ncells_regular = 900;
    g.ncells_joint = 100;
    g.grid_proj.hdatum = 1;   // NAD83
    g.grid_proj.hsystem = 2;  // STATE_PLANE
    g.grid_proj.hzone = 3301;
    g.grid_proj.hunits = 1;  // FEET
    // grid_file still names bay_grid.h5 here, so the check on the file line can tell which of the
    // two names was used.
    g.tel_file = "/runs/bay/bay.tel";
    const std::vector<std::string> lines = grid_summary_lines(g);
    // the file the grid came from, not the grid file of the cards' default
    EXPECT_EQ(lines[2], "  Grid File:                    bay.tel");
    // Takes the last nine lines, from "Active cells" to "Units". The datum and zone lines appear
    // here but not for the local projection.
    const std::vector<std::string> tail(lines.end() - 9, lines.end());
    const std::vector<std::string> want = {
        "  Active cells:                   1000",
        "  Telescoping:                  ON",
        "  Regular cells:                  900",
        "  Joint cells:                    100",
        "  Horizontal Projection",
        "    Coordinate System:          STATE_PLANE",
        "    Datum:                      NAD83",
        "    Zone:                       3301",
        "    Units:                      FEET",
    };
    EXPECT_EQ(tail, want);
}

TEST(GridSummary, MeshPrintsNoDepthOrientationOrOrigin) {
    grid_geom g;
    // The path uses backslashes, and the summary must still cut it down to the bare file name.
    g.grid_file = "C:\\runs\\inlet.2dm";
    grid_defaults(g);
    // Set after grid_defaults, like the counts. Type 2 drops the dataset, orientation and origin
    // lines but keeps the latitude, which shows as 0.00.
    g.grid_type = 2;
    g.ncells = 50;
    g.ncells_total = 70;
    const std::vector<std::string> want = {
        "",
        "Grid ",
        "  Grid File:                    inlet.2dm",
        "  Average Latitude:              0.00 deg",
        "  Total cells:                      70",
        "  Active cells:                     50",
        "  Telescoping:                  OFF",
        "  Horizontal Projection",
        "    Coordinate System:          LOCAL",
        "    Units:                      METERS",
    };
    EXPECT_EQ(grid_summary_lines(g), want);
}

TEST(GridSummary, WritesTheSameLinesToConsoleAndLog) {
    const fs::path dir = test::fresh_temp_dir("grid_summary");
    // The log file name is state shared by the whole test program, so the old one is kept and put
    // back before this test's folder is removed.
    const std::string old_log = diag_file();
    diag_set_file((dir / "QEL_DIAG.txt").string());
    testing::internal::CaptureStdout();
    grid_summary(cartesian_case());
    const std::string console = testing::internal::GetCapturedStdout();
    diag_set_file(old_log);

    std::ifstream in(dir / "QEL_DIAG.txt");
    std::stringstream log;
    log << in.rdbuf();
    // The message layer drops trailing blanks: "Grid " is written "Grid".
    const std::string expected_start = "\nGrid\n  Grid File:                    bay_grid.h5\n";
    // substr cuts at the end of a short log, so missing text gives a failed comparison and not an
    // out-of-range read.
    EXPECT_EQ(log.str().substr(0, expected_start.size()), expected_start);
    EXPECT_NE(console.find("  Orientation:                  330.000 deg (counter-clockwise)\n"),
              std::string::npos);
    EXPECT_NE(log.str().find("  Orientation:                  330.000 deg (counter-clockwise)\n"),
              std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qel
