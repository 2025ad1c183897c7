/*
 * Feeds small telescoping grid files to read_grid_tel and checks the grid it builds or the fatal
 * message it gives. The fixture provides a fresh directory and one file path in it, and a test
 * hands the path over through grid_geom::tel_file. Good files are compared with tel_connectivity
 * run on the same cells, or with values worked out by hand. Bad contents go through error_of,
 * which returns the message text.
 */
#include "grid/telescoping_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "grid_test_support.hpp"

namespace qel {
namespace {

using test::fatal_text;

class TelescopingReader : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::fresh_temp_dir("tel");
        file_ = (dir_ / "case.tel").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Opening the stream truncates the file, so a table of cases can reuse one path. The unnamed
    // stream closes at the end of its statement, so the whole text is written before the reader
    // opens it.
    std::string error_of(const std::string& text) {
        std::ofstream(file_) << text;
        grid_geom g;
        g.tel_file = file_;
        return fatal_text([&] { read_grid_tel(g); });
    }

    std::filesystem::path dir_;
    std::string file_;
};

TEST_F(TelescopingReader, ReadsRecordsByPositionAndIgnoresTheirIds) {
    const vec1<tel_cell> cells = test::tel_layout(4, 3, 20, 2, 3, 2, 2, {{4, 3}});
    test::write_tel_file(file_, cells, 100);
    grid_geom g;
    g.tel_file = file_;
    read_grid_tel(g);
    grid_geom direct;
    tel_connectivity(direct, cells, "direct");
    EXPECT_EQ(g.ncells_full, static_cast<int>(cells.size()));
    // The loop below indexes both grids up to the same total, so a mismatch must stop the test
    // here.
    ASSERT_EQ(g.ncells, direct.ncells);
    ASSERT_EQ(g.ncells_total, direct.ncells_total);
    for (int i = 1; i <= g.ncells_total; ++i) {
        EXPECT_EQ(g.ncface(i), direct.ncface(i));
        EXPECT_FLOAT_EQ(g.x(i), direct.x(i));
        EXPECT_FLOAT_EQ(g.y(i), direct.y(i));
        EXPECT_FLOAT_EQ(g.cell_dx(i), direct.cell_dx(i));
        EXPECT_FLOAT_EQ(g.zb(i), direct.zb(i));
        // Slots past ncface are compared as well, so unused entries must also agree.
        for (int k = 1; k <= 6; ++k) {
            EXPECT_EQ(g.cell2cell(k, i), direct.cell2cell(k, i));
            EXPECT_EQ(g.face_dir(k, i), direct.face_dir(k, i));
        }
    }
    EXPECT_EQ(g.cell_id(1), 1);  // position in the file, not the id 101
}

// A record is 14 values: id, x, y, dx, dy, eight neighbour slots and the depth. Cell 1 takes 5 + 4
// + 5 of them from three lines.
TEST_F(TelescopingReader, RecordMaySpanSeveralLines) {
    const std::string text =
        "title\n1.0 2.0 3.0 2\n"
        "1 5.0 5.0 10.0 10.0\n 0 0 2 0\n 0 0 0 0 3.0\n"
        "2 15.0 5.0 10.0 10.0 0 0 0 0 0 0 1 0 4.0\n";
    std::ofstream(file_) << text;
    grid_geom g;
    g.tel_file = file_;
    read_grid_tel(g);
    EXPECT_EQ(g.ncells, 2);
    // The empty north side uses face 1 for its ghost, so the east neighbour in slot 3 becomes face
    // 2.
    EXPECT_EQ(g.cell2cell(2, 1), 2);
    // Bed level is the depth with its sign turned: 4.0 in the file gives -4.0.
    EXPECT_FLOAT_EQ(g.zb(2), -4.0f);
}

TEST_F(TelescopingReader, FileErrorsNameTheFileLineAndValue) {
    const std::string head = "title\n0 0 0 2\n";
    const std::string cell1 = "1 5 5 10 10 0 0 2 0 0 0 0 0 3\n";
    struct row {
        std::string text;
        std::string expect;  // "@" stands for the file name
    } rows[] = {
        {head + cell1 + "2 15 5 10 10 0 0 0 0 0 0 3 0 3\n",
         "ERROR: Invalid neighbor number in telescoping file: @\n  Line: 4\n  Cell: 2\n  Slot 7: 3\n"
         "  Neighbors are 0 (none) or another cell 1 to 2"},
        {head + cell1 + "2 15 5 10 10 0 0 0 0 0 -1 1 0 3\n",
         "ERROR: Invalid neighbor number in telescoping file: @\n  Line: 4\n  Cell: 2\n  Slot 6: -1\n"
         "  Neighbors are 0 (none) or another cell 1 to 2"},
        {head + "1 5 5 10 10 0 0 1 0 0 0 0 0 3\n",
         "ERROR: Invalid neighbor number in telescoping file: @\n  Line: 3\n  Cell: 1\n  Slot 3: 1\n"
         "  Neighbors are 0 (none) or another cell 1 to 2"},
        {head + cell1,
         "ERROR: Could not read telescoping file: @\n  Cell 2 of 2\n"
         "  the end of the file was reached on line 3 of @"},
        {head + cell1 + "2 15 5 10 ten 0 0 0 0 0 0 1 0 3\n",
         "ERROR: Could not read telescoping file: @\n  Cell 2 of 2\n"
         "  could not read \"ten\" as a real number on line 4 of @"},
        {head + cell1 + "2 15 5 10 10 0 0 0 0 / 3\n",
         "ERROR: Could not read telescoping file: @\n  Cell 2 of 2\n  the record ends after 9 values"},
        {"title\n0 0 0 0\n", "ERROR: Invalid number of cells in telescoping file: @\n  Line 2: 0 0 0 0"},
        {"title\n0 0 0\n",
         "ERROR: Could not read the number of cells in telescoping file: @\n"
         "  the end of the file was reached on line 2 of @"},
        {"", "ERROR: Telescoping file is empty: @"},
    };
    for (const auto& r : rows) {
        std::string want = r.expect;
        // Some messages name the file twice, so this runs until no mark is left; the path itself
        // must not contain "@".
        for (std::size_t p; (p = want.find('@')) != std::string::npos;) want.replace(p, 1, file_);
        EXPECT_EQ(error_of(r.text), want) << r.text;
    }
}

TEST_F(TelescopingReader, MissingFileIsReportedByName) {
    grid_geom g;
    g.tel_file = (dir_ / "absent.tel").string();
    EXPECT_EQ(fatal_text([&] { read_grid_tel(g); }), "ERROR: Could not open telescoping file: " + g.tel_file);
}

}  // namespace
}  // namespace qel
