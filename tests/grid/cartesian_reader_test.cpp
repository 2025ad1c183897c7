/*
 * Checks read_grid_cart, which turns a keyword text file into the cell counts, coordinates and
 * active cells of a grid_geom. The fixture writes a test's text into a fresh temporary directory,
 * and the test then compares either the filled record or the message of the fatal error. The
 * member file_ keeps the name of the file written last, because the messages quote it.
 */
#include "grid/cartesian_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "grid_test_support.hpp"

namespace qel {
namespace {

using test::fatal_text;

class CartesianReader : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::fresh_temp_dir("cart"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes the text as the grid file and returns a record naming it.
    grid_geom with_file(const std::string& text) {
        file_ = (dir_ / "case.cart").string();
        std::ofstream(file_) << text;
        grid_geom g;
        g.grid_file = file_;
        return g;
    }
    std::string error_of(const std::string& text) {
        grid_geom g = with_file(text);
        return fatal_text([&] { read_grid_cart(g); });
    }

    std::filesystem::path dir_;
    std::string file_;
};

// Input cell 3, the one with depth -999.0, is switched off in the activity block, so it must not
// show up among the active cells. That block opens as GRID_ACTIVE_BEGIN and closes as
// GRID_ACTIVITY_END, so the reader has to take the shorter opening name too.
const char* const good_grid =
    "GRID_TYPE RECTILINEAR\n"
    "GRID_VERSION 1.0\n"
    "! a comment line\n"
    "GRID_ANGLE 30.0 'deg'\n"
    "GRID_ORIGIN_X 1000.0\n"
    "GRID_ORIGIN_Y 100.0 'km'\n"
    "GRID_NUMBER_CELLS_X 3\n"
    "GRID_NUMBER_CELLS_Y 2\n"
    "GRID_RESOLUTION_X_BEGIN\n10.0\n10.0\n20.0  ! a remark after the value\nGRID_RESOLUTION_X_END\n"
    "GRID_RESOLUTION_Y_BEGIN\n4\n6\nGRID_RESOLUTION_Y_END\n"
    "GRID_DEPTHS_BEGIN\n1.5\n2.5\n-999.0\n4.5\n5.5\n6.5\nGRID_DEPTHS_END\n"
    "GRID_ACTIVE_BEGIN\n1\n1\n0\n1\n1\n1\nGRID_ACTIVITY_END\n";

TEST_F(CartesianReader, ReadsKeywordsAndBlocksIntoTheGrid) {
    grid_geom g = with_file(good_grid);
    read_grid_cart(g);
    EXPECT_EQ(g.ncells_i, 3);
    EXPECT_EQ(g.ncells_j, 2);
    EXPECT_EQ(g.ncells_full, 6);
    // The card's angle is stored turned the other way round: 360 - 30 = 330.
    EXPECT_FLOAT_EQ(g.grid_angle, 330.0f);
    EXPECT_DOUBLE_EQ(g.grid_origin[0], 1000.0);
    // The unit after the value counts: 100 km become 100000 m, while the x origin has no unit and
    // stays 1000.
    EXPECT_NEAR(g.grid_origin[1], 100000.0, 1e-2);
    // These are running sums of the column widths 10, 10 and 20, so each is the far edge of its
    // column: 10, 20, 40.
    EXPECT_FLOAT_EQ(g.coords_i(1), 10.0f);
    EXPECT_FLOAT_EQ(g.coords_i(2), 20.0f);
    EXPECT_FLOAT_EQ(g.coords_i(3), 40.0f);
    ASSERT_EQ(g.ncells, 5);
    EXPECT_EQ(g.full2act(3), 0);
    // Cell centres lie half a width past the column's near edge: 10 / 2 = 5, then 10 + 5 = 15, and
    // 20 + 20 / 2 = 30 for the third column.
    EXPECT_FLOAT_EQ(g.x(1), 5.0f);
    EXPECT_FLOAT_EQ(g.x(2), 15.0f);
    EXPECT_FLOAT_EQ(g.x(5), 30.0f);  // input cell 6
    EXPECT_FLOAT_EQ(g.y(5), 7.0f);
    // Depths come back with the sign turned. Active cell 3 is input cell 4, since input cell 3 is
    // skipped, hence 4.5 and not -999.
    EXPECT_FLOAT_EQ(g.zb(2), -2.5f);
    EXPECT_FLOAT_EQ(g.zb(3), -4.5f);
    EXPECT_EQ(g.cell_id(5), 6);
}

TEST_F(CartesianReader, FileErrorsNameTheFileLineAndValue) {
    const std::string head = "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n";
    const std::string x = "GRID_RESOLUTION_X_BEGIN\n10\n10\n10\nGRID_RESOLUTION_X_END\n";
    const std::string y = "GRID_RESOLUTION_Y_BEGIN\n5\n5\nGRID_RESOLUTION_Y_END\n";
    const std::string d = "GRID_DEPTHS_BEGIN\n1\n1\n1\n1\n1\n1\nGRID_DEPTHS_END\n";
    const std::string a = "GRID_ACTIVITY_BEGIN\n1\n1\n1\n1\n1\n1\nGRID_ACTIVITY_END\n";
    struct row {
        std::string text;
        std::string expect;  // "@" stands for the file name
    } rows[] = {
        {"GRID_NUMBER_CELLS_X -2\n",
         "ERROR: Invalid number of cells in grid file: @\n  Line 1: GRID_NUMBER_CELLS_X -2"},
        {"GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y three\n",
         "ERROR: Invalid number of cells in grid file: @\n  Line 2: GRID_NUMBER_CELLS_Y three"},
        {"GRID_NUMBER_CELLS_X 3\n" + y,
         "ERROR: Cell counts must come before the blocks that use them in grid file: @\n"
         "  Line 2: GRID_RESOLUTION_Y_BEGIN"},
        {"GRID_NUMBER_CELLS_X 3\n" + d,
         "ERROR: Cell counts must come before the blocks that use them in grid file: @\n"
         "  Line 2: GRID_DEPTHS_BEGIN"},
        {head + "GRID_RESOLUTION_X_BEGIN\n10\nabc\n10\nGRID_RESOLUTION_X_END\n",
         "ERROR: Problem reading grid resolution in x-direction\n  File: @\n"
         "  could not read \"abc\" as a real number on line 5 of @\n  Values read: 1 of 3"},
        {head + x + "GRID_RESOLUTION_Y_BEGIN\n5\nGRID_RESOLUTION_Y_END\n",
         "ERROR: Problem reading grid resolution in y-direction\n  File: @\n"
         "  could not read \"GRID_RESOLUTION_Y_END\" as a real number on line 10 of @\n  Values read: 1 of "
         "2"},
        {head + x + y + "GRID_DEPTHS_BEGIN\n1\n1\n1\n1\n",
         "ERROR: Problem reading water depths\n  File: @\n"
         "  the end of the file was reached on line 16 of @\n  Values read: 4 of 6"},
        {head + x + y + d + "GRID_ACTIVITY_BEGIN\n1\n1\n1.0\n",
         "ERROR: Problem reading cell activity\n  File: @\n"
         "  could not read \"1.0\" as an integer on line 23 of @\n  Values read: 2 of 6"},
        {head + x + y + d + a + "GRID_NUMBER_CELLS_X 4\n",
         "ERROR: Grid file does not match its cell counts: @\n  GRID_NUMBER_CELLS_X: 4\n"
         "  Values in the GRID_RESOLUTION_X block: 3"},
        {head + x + y + d, "ERROR: Missing GRID_ACTIVITY block in grid file: @"},
        {"GRID_TYPE REGULAR\n", "ERROR: Missing number of cells in grid file: @"},
        {head + "GRID_ANGLE\n", "ERROR: Could not read value in grid file: @\n  Line 3: GRID_ANGLE"},
    };
    for (const auto& r : rows) {
        std::string got = error_of(r.text);
        std::string want = r.expect;
        // file_ is set by the error_of call above, so the name goes in only now. The search starts
        // again at the front after each replacement, so it ends only if the name holds no "@"
        // itself.
        for (std::size_t p; (p = want.find('@')) != std::string::npos;) want.replace(p, 1, file_);
        EXPECT_EQ(got, want) << r.text;
    }
}

TEST_F(CartesianReader, MissingFileIsReportedByName) {
    grid_geom g;
    g.grid_file = (dir_ / "absent.cart").string();
    EXPECT_EQ(fatal_text([&] { read_grid_cart(g); }), "ERROR: Could not open grid file: " + g.grid_file);
}

TEST_F(CartesianReader, LongFileIsReadToItsEnd) {
    // The activity block comes after a long stretch of unused lines.
    std::string text =
        "GRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_Y 1\n"
        "GRID_RESOLUTION_X_BEGIN\n10\n10\nGRID_RESOLUTION_X_END\n"
        "GRID_RESOLUTION_Y_BEGIN\n10\nGRID_RESOLUTION_Y_END\n"
        "GRID_DEPTHS_BEGIN\n1\n2\nGRID_DEPTHS_END\n";
    // These lines of 21 characters put about 4.2 million characters before the activity block. A
    // file without that block is a fatal error, so two active cells at the end show that the
    // reader got past them.
    for (int i = 0; i < 200000; ++i) text += "REMARK line not used\n";
    text += "GRID_ACTIVITY_BEGIN\n1\n1\nGRID_ACTIVITY_END\n";
    grid_geom g = with_file(text);
    read_grid_cart(g);
    EXPECT_EQ(g.ncells, 2);
}

}  // namespace
}  // namespace qel
