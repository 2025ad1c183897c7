// Point outputs through the program: cell ids as the user counts them.
// Observation cells on a mesh take its element ids; a save point's CELL on a
// grid with inactive cells is an input-grid id (a correct one draws no
// warning, and a point given by its cell alone sits in that cell); a
// save-point block's GROUPS line takes every group it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "point_records.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::vector<double>> records(const fs::path& file) {
    return qel::runtest::point_records(file);
}

class PointOutputs : public qel::runtest::program_fixture {
protected:
    PointOutputs() : program_fixture("qel_points_") {}
};

// A bay of 2 x 2 squares of 100 m, each cut into two triangles (elements 1
// to 8), its west edge a node string held at 0.1 m.
std::string small_mesh() {
    std::ostringstream f;
    f << "MESH2D\n";
    const auto node = [](int i, int j) { return 1 + i + 3 * j; };
    int e = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j) << ' ' << node(i + 1, j + 1)
              << " 1\n";
            f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j + 1) << ' ' << node(i, j + 1)
              << " 1\n";
        }
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i) f << "ND " << node(i, j) << ' ' << 100 * i << ' ' << 100 * j << " 2.0\n";
    f << "NS 1 4 -7\n";
    return f.str();
}

TEST_F(PointOutputs, ObservationCellsOnAMeshTakeElementIds) {
    write("bay.2dm", small_mesh());
    write("bay.qecards",
          "GRID_FILE bay.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.5\nDURATION_RAMP 0.25\n"
          "BOUNDARY_BEGIN\nNODESTRING bay.2dm 1\nWSE_BEGIN\nWSE_CONSTANT 0.1\nEND\nBOUNDARY_END\n"
          "ELEV_OBS_CELLS_BEGIN\n2 7\nEND\nTIME_SERIES_INCREMENT 900\nEND_PARAMETERS\n");
    ASSERT_EQ(run("bay.qecards"), 0) << (dir_ / "stdout.txt");
    EXPECT_FALSE(has_line("QEL_DIAG.txt", "WARNING: Observation cell ID is not an active cell of the grid"));
    const auto eta = records(dir_ / "bay_eta.txt");
    ASSERT_EQ(eta.size(), 3u);  // 0, 0.25 and 0.5 h
    for (const auto& r : eta) ASSERT_EQ(r.size(), 3u);
    // the level rises towards the boundary's 0.1 m in both elements
    EXPECT_GT(eta.back()[1], 0.0);
    EXPECT_GT(eta.back()[2], 0.0);
    EXPECT_EQ(lines("bay_eta.txt").front(), "% time(hrs)         2         7");
}

// A fed channel of 10 x 4 cells of 50 m whose southern row (cells 1 to 10)
// is inactive, with sediment.
class SavePointCells : public PointOutputs {
protected:
    void SetUp() override {
        PointOutputs::SetUp();
        std::ostringstream c;
        c << "GRID_NUMBER_CELLS_X 10\nGRID_NUMBER_CELLS_Y 4\nGRID_RESOLUTION_X_BEGIN\n";
        for (int k = 0; k < 10; ++k) c << "50\n";
        c << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n50\n50\n50\n50\nGRID_RESOLUTION_Y_END\n"
          << "GRID_DEPTHS_BEGIN\n";
        for (int k = 0; k < 40; ++k) c << "1.0\n";
        c << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
        for (int k = 1; k <= 40; ++k) c << (k <= 10 ? "0\n" : "1\n");
        c << "GRID_ACTIVITY_END\n";
        write("chan.cart", c.str());
        write("str.bid", "2\n3\n11 21 31\n3\n20 30 40\n");
    }
    static std::string cards(const std::string& more) {
        return "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 1\nCALC_SEDIMENT_TRANSPORT ON\n"
               "SEDIMENT_GRAIN_SIZE 0.2\n"
               "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS "
               "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
               "FLUX_VALUE 60\nEND\nBOUNDARY_END\n"
               "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
               "ELEV_OBS_CELLS_BEGIN\n25 27\nEND\nTIME_SERIES_INCREMENT 1800\nHYDRO_OUTPUT_INTERVAL 0.5\n"
               "SEDIMENT_OUTPUT_INTERVAL 0.5\n" +
               more + "END_PARAMETERS\n";
    }
};

TEST_F(SavePointCells, CellIsAnInputGridIdAndGroupsTakesEveryGroup) {
    // a: cell 25 (column 5, row 3) at its own centre; b: cell 27 alone
    write("chan.qecards",
          cards("SAVE_POINT_BEGIN\nNAME a\nCELL 25\nCOORDINATES 225 125\nGROUPS HYDRO SED\nEND\n"
                "SAVE_POINT_BEGIN\nNAME b\nCELL 27\nGROUPS HYDRO SED\nEND\n"));
    ASSERT_EQ(run("chan.qecards"), 0) << (dir_ / "stdout.txt");
    for (const std::string& l : lines("QEL_DIAG.txt"))
        EXPECT_EQ(l.find("may be incorrect"), std::string::npos) << l;
    // the summary shows each point's cell as given
    EXPECT_EQ(count("QEL_DIAG.txt", "    Cell:                          25"), 2);  // HYDRO and SEDIMENT
    EXPECT_EQ(count("QEL_DIAG.txt", "    Cell:                          27"), 2);
    // both groups are written, each with both points
    const auto sp_eta = records(dir_ / "chan_eta.sp");
    const auto conc = records(dir_ / "chan_susp_conc.sp");
    const auto obs = records(dir_ / "chan_eta.txt");
    ASSERT_EQ(obs.size(), 3u);  // 0, 0.5 and 1 h
    ASSERT_FALSE(conc.empty());
    ASSERT_EQ(conc.back().size(), 3u);
    int matched = 0;
    for (const auto& o : obs) {
        ASSERT_EQ(o.size(), 3u);
        for (const auto& p : sp_eta) {
            ASSERT_EQ(p.size(), 3u);
            if (std::fabs(p[0] - o[0]) > 1.0e-4) continue;
            // each point sits in its cell: its level is the observation cell's
            EXPECT_EQ(p[1], o[1]) << o[0];
            EXPECT_EQ(p[2], o[2]) << o[0];
            ++matched;
        }
    }
    EXPECT_EQ(matched, 3);
    EXPECT_NE(obs.back()[1], obs.back()[2]);  // two cells of a sloping surface
    EXPECT_GT(conc.back()[1], 0.0);
}

TEST_F(SavePointCells, CellThatIsNotActiveIsNamed) {
    // with coordinates the point stands there; without, the run ends
    write("chan.qecards",
          cards("SAVE_POINT_BEGIN\nNAME a\nCELL 5\nCOORDINATES 225 125\nGROUPS HYDRO\nEND\n"));
    ASSERT_EQ(run("chan.qecards"), 0) << (dir_ / "stdout.txt");
    const auto l = lines("QEL_DIAG.txt");
    const auto at =
        std::find(l.begin(), l.end(), "WARNING: Save point cell ID is not an active cell of the grid");
    ASSERT_NE(at, l.end());
    EXPECT_EQ(*(at + 1), "  Save point: \"a\"");
    EXPECT_EQ(*(at + 2), "  Cell ID: 5");
    EXPECT_EQ(*(at + 3), "  The point's coordinates place it");
    EXPECT_EQ(records(dir_ / "chan_eta.sp").back()[1], records(dir_ / "chan_eta.txt").back()[1]);

    write("chan.qecards", cards("SAVE_POINT_BEGIN\nNAME a\nCELL 5\nGROUPS HYDRO\nEND\n"));
    EXPECT_EQ(run("chan.qecards"), 1);
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "ERROR: Save point cell ID is not an active cell of the grid"));
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "  The point has no coordinates"));
}

}  // namespace
