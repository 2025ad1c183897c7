// Boundary-ID files and curve files are read as written, or refused: every
// count agrees with what follows it, every line holds the values it should,
// and a cell stands once in its string. Each row names the file, the string
// or count, the line and what was found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/bid_files.hpp"
#include "boundary/bnd_state.hpp"
#include "boundary_test_support.hpp"
#include "io/series_files.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

using bndtest::fatal_text;
using bndtest::temp_dir;

// The file holds the number of strings, then for each string a count on its own line and the ids
// on the lines after it. A count that is off would shift all that follows, ids being taken for
// counts, so the reader stops at the disagreement and quotes the line.
TEST(BoundaryIdFile, CountsThatDisagreeWithTheFileEndTheRun) {
    struct row {
        const char* what;
        const char* text;
        int id;
        std::string found;  // the lines after the file name (%f: the file)
    };
    const row rows[] = {
        {"a count smaller than the ids listed", "1\n2\n1 5 9\n", 1,
         "  String 1 counts 2 ids on line 2; line 3 takes it to 3\n  Line 3: 1 5 9"},
        {"ids running past the count over two lines", "1\n3\n1 5\n9 13\n", 1,
         "  String 1 counts 3 ids on line 2; line 4 takes it to 4\n  Line 4: 9 13"},
        {"a count larger than the ids listed", "1\n4\n1 5 9\n", 1,
         "  String 1 counts 4 ids on line 2; the file ends after 3"},
        {"a header of fewer strings than the file holds", "2\n2\n1 5\n2\n2 6\n2\n3 7\n", 1,
         "  Line 1 counts 2 strings; the file holds 3"},
        {"a header of more strings than the file holds", "4\n2\n1 5\n2\n2 6\n2\n3 7\n", 1,
         "  Line 1 counts 4 strings; the file holds 3"},
        {"a count line with a value left over", "1\n10 5\n1 2 3 4 5 6 7 8 9 10\n", 1,
         "  Line 2 holds more than the count of string 1: 10 5\n"
         "  A count stands alone on its line; the ids follow on the next lines"},
        {"a header line with a value left over", "1 3\n2\n1 5\n", 1,
         "  Line 1 holds more than the number of strings: 1 3"},
        {"an id that is not an integer", "1\n2\n1 5.5\n", 1,
         "  could not read \"5.5\" as an integer on line 3 of %f"},
        {"words after the ids", "1\n2\n1 5 these\n", 1,
         "  could not read \"these\" as an integer on line 3 of %f"},
        {"a count below zero", "1\n-2\n", 1, "  String 1 counts -2 ids on line 2"},
        {"ids after a count of zero", "1\n0\n1 5\n", 1,
         "  String 1 counts 0 ids on line 2; line 3 lists ids\n  Line 3: 1 5"},
    };
    for (const row& r : rows) {
        temp_dir d;
        const std::string f = d.write("w.bid", r.text);
        std::string found = r.found;
        // The folder is made anew for each row, so the path is put in at run time. One replacement
        // is enough, as no row uses the mark more than once.
        if (const auto at = found.find("%f"); at != std::string::npos) found.replace(at, 2, f);
        int n = 0;
        vec1<int> e;
        // The whole message is compared, so a change to its wording, line order or indentation
        // fails the row.
        EXPECT_EQ(fatal_text([&] { bid_read_ascii(f, r.id, n, e); }),
                  "ERROR: Could not read Boundary ID File:\n" + f + "\n" + found)
            << r.what;
    }
}

TEST(BoundaryIdFile, FileWhoseCountsAgreeIsReadWhole) {
    temp_dir d;
    // Ids over several lines, blank lines between, three strings as counted.
    const std::string f = d.write("w.bid", "3\n\n2\n1 5\n4\n2 6\n\n3 7\n1\n9\n");
    // String 2 counts 4 ids and takes 2 6 and 3 7 from two lines; the blank line between them
    // neither ends the string nor counts as an id.
    int n = 0;
    vec1<int> e;
    bid_read_ascii(f, 2, n, e);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::vector<int>(e.begin(), e.end()), (std::vector<int>{2, 6, 3, 7}));
    // The same variables are used again: the second read must replace the four ids, not add to
    // them.
    bid_read_ascii(f, 3, n, e);
    EXPECT_EQ(std::vector<int>(e.begin(), e.end()), (std::vector<int>{9}));
}

// A cell listed twice would be counted twice: two of its faces, two shares
// of the discharge.
TEST(BoundaryIdFile, CellListedTwiceInAStringEndsTheRun) {
    // The grid is built without its geometry, as the repeated cell is found from the ids alone.
    const grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 5, .geometry = false});
    temp_dir d;
    const std::string f = d.write("w.bid", "1\n4\n1\n5\n9\n5\n");
    int idcs = 1, nb = 0;
    vec1<int> cells, faces;
    EXPECT_EQ(fatal_text([&] { bid_read(g, {}, f, "1", bnd_cellstring, idcs, nb, cells, faces); }),
              "ERROR: A boundary cell string lists a cell twice\n   Cell: 5\n  Boundary ID file: " + f +
                  ", string 1\n   Places in the string: 2 and 4");
}

// The header's last number counts points, and each data line must hold whole x y pairs. The line
// check comes on top of the count check because either alone lets some broken files through.
TEST(XysCurveFile, PointsAndLinesThatDisagreeWithTheHeaderEndTheRun) {
    struct row {
        const char* what;
        const char* text;
        std::string found;
    };
    // A comma separates values, so 0 0,1 reads as the three values 0, 0 and 1 and fails as an odd
    // number. With commas in both values, 0,5 1,5 reads as two whole pairs; only the count shows
    // the mistake, with 4 points found against 2 in the header.
    const row rows[] = {
        {"three data lines under a count of two", "XYS 1 2\n0 0.1\n1 0.2\n2 0.3\n",
         "  The header (line 1) counts 2 points; the file holds 3"},
        {"one data line under a count of two", "XYS 1 2\n0 0.1\n\n",
         "  The header (line 1) counts 2 points; the file holds 1"},
        {"a comma decimal", "XYS 1 2\n0 0,1\n1 0,2\n",
         "  Line 2 holds 3 values, not whole x y pairs: 0 0,1\n"
         "  A comma separates two values: decimals are written with a point"},
        {"comma decimals on both values", "XYS 1 2\n0,5 1,5\n1,5 2,5\n",
         "  The header (line 1) counts 2 points; the file holds 4"},
        {"a value that is not a number", "XYS 1 2\n0 0.1\n1 high\n",
         "  could not read \"high\" as a real number on line 3"},
        {"points under a count of zero", "XYS 1 0\n0 0.1\n",
         "  The header (line 1) counts 0 points; the file holds 1"},
    };
    for (const row& r : rows) {
        temp_dir d;
        const std::string f = d.write("c.xys", r.text);
        int n = 0;
        vec1<float> x, y;
        EXPECT_EQ(fatal_text([&] { read_xys_file(f, n, x, y); }),
                  "ERROR: Problem reading data in XYS file:\n" + f + "\n" + r.found)
            << r.what;
    }
}

TEST(XysCurveFile, WholePairsOnAnyNumberOfLinesAreRead) {
    temp_dir d;
    int n = 0;
    vec1<float> x, y;
    read_xys_file(d.write("c.xys", "XYS 1 3 \"level\"\n0 0.1 1 0.2\n\n2 0.3\n"), n, x, y);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::vector<float>(x.begin(), x.end()), (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(std::vector<float>(y.begin(), y.end()), (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

}  // namespace
}  // namespace qel
