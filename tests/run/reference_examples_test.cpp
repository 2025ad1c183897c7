// Examples of docs/CARDS.md, run. The worked example of the grid angle: a 3 x 2 grid
// of 100 m cells at origin (1000, 2000) turned by GRID_ANGLE 30. The cell
// centres the reference gives for the flow grid are the ones the program
// matches save points against (a save point with a cell id that is not the
// nearest cell is named in a warning), and the wave-grid centres of the same
// table, taken by mistake for the flow grid, are not. The small telescoping
// grid of the `.tel` layout runs as the three cells it describes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "support/test_files.hpp"

namespace qel::runtest {
namespace {

namespace fs = std::filesystem;

class ReferenceExamples : public program_fixture {
protected:
    ReferenceExamples() : program_fixture("qel_refexamples_") {}

    struct point {
        std::string name;
        std::string x, y;
        int cell;
    };

    // Runs the example grid with one save point per entry, each given with
    // its cell id; returns the lines of the console.
    std::vector<std::string> run_points(const std::vector<point>& pts) {
        write("ex.cart",
              "GRID_ANGLE 30\nGRID_ORIGIN_X 1000\nGRID_ORIGIN_Y 2000\n" + channel_cart(3, 2, 100.0f, 2.0f));
        std::string cards = "GRID_FILE ex.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05 hrs\n";
        for (const point& p : pts)
            cards += "SAVE_POINT_BEGIN\nNAME " + p.name + "\nCOORDINATES " + p.x + " " + p.y + "\nCELL " +
                     std::to_string(p.cell) + "\nGROUPS HYDRO\nSAVE_POINT_END\n";
        write("ex.qecards", cards + "HYDRO_OUTPUT_INTERVAL 0.05 hrs\nEND_PARAMETERS\n");
        EXPECT_EQ(run("ex.qecards"), 0);
        return lines("stdout.txt");
    }
};

// The rows of the worked example as the reference prints them.
const std::vector<std::string> example_rows = {
    "| +x axis points to | 30° south of east (bearing 120°) | 30° north of east (bearing 60°) |",
    "| +y axis points to | 30° east of north (bearing 30°) | 30° west of north (bearing 330°) |",
    "| centre of cell (1, 1) | (1068.30, 2018.30) | (1018.30, 2068.30) |",
    "| centre of cell (3, 1) | (1241.51, 1918.30) | (1191.51, 2168.30) |",
    "| centre of cell (1, 2) | (1118.30, 2104.90) | (968.30, 2154.90) |",
};

bool names_a_wrong_cell(const std::vector<std::string>& out) {
    for (const std::string& l : out)
        if (l.find("Specific cell ID for Save Point may be incorrect") != std::string::npos) return true;
    return false;
}

TEST_F(ReferenceExamples, ReferenceHoldsTheExample) {
    const fs::path cards_md = (fs::path(QEL_FIXTURES) / "../../docs/CARDS.md").lexically_normal();
    const std::vector<std::string> doc = testfiles::text_lines(cards_md);
    for (const std::string& row : example_rows)
        EXPECT_TRUE(testfiles::holds_run(doc, {row})) << "docs/CARDS.md lacks: " << row;
}

TEST_F(ReferenceExamples, FlowGridCentresAreWhereTheReferencePutsThem) {
    // cells 1 = (1, 1), 3 = (3, 1) along +x, 4 = (1, 2) along +y
    const auto out = run_points({{"c11", "1068.30", "2018.30", 1},
                                 {"c31", "1241.51", "1918.30", 3},
                                 {"c12", "1118.30", "2104.90", 4}});
    EXPECT_FALSE(names_a_wrong_cell(out)) << ::testing::PrintToString(out);
    EXPECT_TRUE(testfiles::holds_run(out, {"  Orientation:                  330.000 deg (counter-clockwise)"}))
        << ::testing::PrintToString(out);
}

TEST_F(ReferenceExamples, WaveGridCentresAreNotTheFlowGrids) {
    // The counter-clockwise turn puts cell (3, 1) elsewhere on the flow grid.
    const auto out = run_points({{"c31", "1191.51", "2168.30", 3}});
    EXPECT_TRUE(names_a_wrong_cell(out)) << ::testing::PrintToString(out);
}

// The `.tel` example of the reference, as it stands there (indented by four).
const std::vector<std::string> tel_example = {
    "three cells: one of 200 m, two of 100 m east of it",
    "0 0 0 3",
    "1 100 100 200 200  0 0 2 3 0 0 0 0  2.0",
    "2 250 150 100 100  0 0 0 0 3 0 1 0  2.0",
    "3 250  50 100 100  2 0 0 0 0 0 1 0  2.0",
};

TEST_F(ReferenceExamples, TelescopingExampleOfTheReferenceRuns) {
    std::vector<std::string> indented;
    std::string file;
    for (const std::string& l : tel_example) {
        indented.push_back("    " + l);
        file += l + "\n";
    }
    const fs::path cards_md = (fs::path(QEL_FIXTURES) / "../../docs/CARDS.md").lexically_normal();
    EXPECT_TRUE(testfiles::holds_run(testfiles::text_lines(cards_md), indented));
    write("t.tel", file);
    write("t.qecards", "TELESCOPING t.tel\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05 hrs\nEND_PARAMETERS\n");
    ASSERT_EQ(run("t.qecards"), 0) << ::testing::PrintToString(lines("stdout.txt"));
    const auto out = lines("stdout.txt");
    EXPECT_TRUE(testfiles::holds_run(
        out, {"  Active cells:                      3", "  Telescoping:                  ON"}))
        << ::testing::PrintToString(out);
}

}  // namespace
}  // namespace qel::runtest
