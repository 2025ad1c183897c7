#include "boundary/tdb_gridded.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "boundary_test_support.hpp"

namespace qel {
namespace {

using bndtest::fatal_text;

std::string first_line(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

std::filesystem::path folder(const bndtest::temp_dir& d) {
    return std::filesystem::path(d.file(""));
}

// A grid file of nlon x nlat points at lonmin + (i-1) dlon, latmin + (j-1) with
// amplitude a(i, j) and phase p(i, j), written in blocks of 30 columns.
std::string grid_text(float lonmin, float latmin, int nlon, int nlat, float undef,
                      const std::function<float(int, int)>& a, const std::function<float(int, int)>& p,
                      bool fes2004 = false, float dlon = 1.0f) {
    std::ostringstream s;
    s << lonmin << ' ' << lonmin + (nlon - 1) * dlon << '\n'
      << latmin << ", " << latmin + nlat - 1 << '\n'
      << dlon << " 1.0\n"
      << nlon << ' ' << nlat << '\n'
      << undef << ' ' << undef << '\n';
    for (int j = 1; j <= nlat; ++j) {
        for (int k = 1; k <= nlon; k += 30) {
            const int e = std::min(k + 29, nlon);
            for (int i = k; i <= e; ++i) s << a(i, j) << (i % 7 == 0 ? "\n" : " ");
            s << '\n';
            for (int i = k; i <= e; ++i) s << p(i, j) << ' ';
            s << '\n';
        }
        if (fes2004) s << "row end\nrow end\n";
    }
    return s.str();
}

std::vector<std::string> file_lines(const std::filesystem::path& f) {
    std::ifstream in(f);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// One constituent on a grid of 4 x 3 points, 100 cm everywhere, with the
// corner (4, 3) on land and phases 350 in column 1, 20 in column 2; its
// columns dlon apart (90 degrees: round the globe).
struct one_constituent_db {
    bndtest::temp_dir dir;
    explicit one_constituent_db(float dlon = 1.0f) {
        dir.write("M2.legi", grid_text(
                                 0.0f, 0.0f, 4, 3, 999.0f,
                                 [](int i, int j) { return i == 4 && j == 3 ? 999.0f : 100.0f; },
                                 [](int i, int j) {
                                     return i == 4 && j == 3 ? 999.0f : i == 1 ? 350.0f : 20.0f;
                                 },
                                 false, dlon));
    }
};

TEST(TidalDatabaseGridded, VectorMeansLandCornersAndWrapInLongitudeRoundTheGlobe) {
    one_constituent_db db(90.0f);
    vec1<float> x{45.0f, 0.0f, 315.0f, 315.0f, 90.0f, 135.0f}, y{0.5f, 1.0f, 1.5f, 0.5f, 5.0f, 2.0f};
    tdb_harmonics h;
    tdb_by_name("LEPROVOST", db.dir.file(""), folder(db.dir), 6, x, y, {"M2"}, h);
    ASSERT_EQ(h.nconst, 1);
    EXPECT_EQ(h.speed(1), -1.0f);
    // 100 cm at four corners, phases 350 and 20 with equal weights: 1 m at 5 degrees
    EXPECT_NEAR(h.amp(1, 1), std::cos(15.0f * 0.017453292f), 1e-5f);
    EXPECT_NEAR(h.pha(1, 1), 5.0f, 1e-3f);
    // on a grid point: its own values
    EXPECT_NEAR(h.amp(2, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(h.pha(2, 1), 350.0f, 1e-3f);
    // last column: between column 4 and column 1; corner (4, 3) is land and
    // the other three carry the weight
    const double d = 0.017453292519943295;
    const double sc = (std::cos(20 * d) + 2 * std::cos(10 * d)) / 3,
                 ss = (std::sin(20 * d) - 2 * std::sin(10 * d)) / 3;
    EXPECT_NEAR(h.pha(3, 1), 360.0 + std::atan2(ss, sc) / d, 1e-3);
    EXPECT_NEAR(h.amp(3, 1), std::hypot(sc, ss), 1e-6);
    EXPECT_NEAR(h.pha(4, 1), 5.0f, 1e-3f);
    // outside the grid: the no-data marker
    EXPECT_EQ(h.amp(5, 1), tdb_no_data);
    // the point files of the window, in the output folder
    const auto amp = file_lines(folder(db.dir) / "LEPROVOST_M2_Amp.xyz");
    ASSERT_EQ(amp.size(), 11u);  // twelve points, one on land
    EXPECT_EQ(amp[0], "    0.000    0.000  100.000");
    EXPECT_EQ(file_lines(folder(db.dir) / "LEPROVOST_M2_Pha.xyz")[1], "   90.000    0.000   20.000");
}

// A regional grid (four columns a degree apart) ends at its last column:
// a point on it takes that column's values, a point beyond it is not
// covered, however near the first column would be if the grid went round.
TEST(TidalDatabaseGridded, RegionalGridEndsAtItsLastColumn) {
    one_constituent_db db;
    vec1<float> x{3.0f, 3.0f, 3.5f, 3.99f, -0.01f}, y{0.5f, 1.0f, 0.5f, 1.0f, 1.0f};
    tdb_harmonics h;
    tdb_by_name("LEPROVOST", db.dir.file(""), folder(db.dir), 5, x, y, {"M2"}, h);
    EXPECT_NEAR(h.amp(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(h.pha(1, 1), 20.0f, 1e-3f);
    EXPECT_NEAR(h.amp(2, 1), 1.0f, 1e-6f);
    for (int i = 3; i <= 5; ++i) EXPECT_EQ(h.amp(i, 1), tdb_no_data) << "point " << i;
    tdb_grid g;
    tdb_read_grid(db.dir.file("M2.legi"), tdb_grid_kind::leprovost, g);
    EXPECT_FALSE(tdb_grid_global(g));
    g.dlon = 90.0f;
    EXPECT_TRUE(tdb_grid_global(g));
}

TEST(TidalDatabaseGridded, AllLandCornersGiveNoDataNotZero) {
    bndtest::temp_dir dir;
    dir.write("M2.legi",
              grid_text(
                  0.0f, 0.0f, 3, 3, -1.0f, [](int i, int j) { return i >= 2 && j >= 2 ? -1.0f : 50.0f; },
                  [](int, int) { return 10.0f; }));
    vec1<float> x{1.5f, 0.5f}, y{1.5f, 0.5f};
    tdb_harmonics h;
    tdb_by_name("LEPROVOST", dir.file(""), folder(dir), 2, x, y, {"M2"}, h);
    EXPECT_EQ(h.amp(1, 1), tdb_no_data);
    EXPECT_NEAR(h.amp(2, 1), 0.5f, 1e-6f);
    EXPECT_NEAR(h.pha(2, 1), 10.0f, 1e-3f);
}

TEST(TidalDatabaseGridded, RowsWiderThanOneBlockAndNotAMultipleOf30) {
    bndtest::temp_dir dir;
    const auto f = dir.write("M2.fes95.2", grid_text(
                                               10.0f, 0.0f, 35, 2, 9999.0f,
                                               [](int i, int j) { return static_cast<float>(i + 100 * j); },
                                               [](int i, int) { return static_cast<float>(i); }));
    tdb_grid g;
    tdb_read_grid(f, tdb_grid_kind::fes952, g);
    EXPECT_EQ(g.amp(30, 1), 130.0f);
    EXPECT_EQ(g.amp(31, 1), 131.0f);
    EXPECT_EQ(g.amp(35, 2), 235.0f);
    EXPECT_EQ(g.pha(35, 2), 35.0f);
    float a = 0, p = 0;
    ASSERT_TRUE(tdb_grid_interp(g, 42.0f, 1.0f, a, p));  // column 33, row 2
    EXPECT_NEAR(a, 2.33f, 1e-5f);
    EXPECT_NEAR(p, 33.0f, 1e-3f);
    // one column: a row is one block of one value
    const auto f1 = dir.write("one.legi", grid_text(
                                              0.0f, 0.0f, 1, 2, 999.0f, [](int, int j) { return 10.0f * j; },
                                              [](int, int) { return 0.0f; }));
    tdb_read_grid(f1, tdb_grid_kind::leprovost, g);
    EXPECT_EQ(g.amp(1, 2), 20.0f);
}

TEST(TidalDatabaseGridded, Fes2004StartsWestOf360AndSkipsTwoLinesPerRow) {
    bndtest::temp_dir dir;
    // 360 columns of one degree: column i at i - 1 - 360 degrees
    dir.write("M2_fes2004.asc",
              grid_text(
                  0.0f, 40.0f, 360, 2, 999.0f, [](int i, int) { return static_cast<float>(i); },
                  [](int, int) { return 0.0f; }, true));
    vec1<float> x{-75.0f}, y{40.0f};
    tdb_harmonics h;
    tdb_by_name("FES2004", dir.file(""), folder(dir), 1, x, y, {"M2"}, h);
    EXPECT_NEAR(h.amp(1, 1), 2.86f, 1e-5f);  // column int(285 + 1) = 286
}

TEST(TidalDatabaseGridded, ConstituentListsAndFileNames) {
    EXPECT_EQ(tdb_grid_file(tdb_grid_kind::leprovost, "db/ ", "LDA2"), "db/LDA.legi");
    EXPECT_EQ(tdb_grid_file(tdb_grid_kind::fes2004, "", "M2"), "M2_fes2004.asc");
    EXPECT_EQ(tdb_grid_file(tdb_grid_kind::fes952, "", "2N2"), "2N2.fes95.2");
    bndtest::temp_dir dir;
    const std::vector<std::string> fes = {"M2", "S2", "N2", "K1", "O1", "2N2", "Q1", "K2"};
    for (const auto& c : fes)
        dir.write(c + ".fes95.2", grid_text(
                                      0.0f, 0.0f, 2, 2, 999.0f, [](int, int) { return 1.0f; },
                                      [](int, int) { return 0.0f; }));
    vec1<float> x{0.5f}, y{0.5f};
    tdb_harmonics h;
    tdb_by_name("FES952", dir.file(""), folder(dir), 1, x, y, {}, h);
    EXPECT_EQ(h.name, fes);
    EXPECT_TRUE(std::filesystem::exists(folder(dir) / "FES952_2N2_Amp.xyz"));
    // a name that is no gridded database is refused, constituents or not
    EXPECT_EQ(
        first_line(fatal_text([&] { tdb_by_name("TPXO7", dir.file(""), folder(dir), 1, x, y, {"M2"}, h); })),
        "ERROR: Invalid Tidal Database Name");
    EXPECT_EQ(fatal_text([&] { tdb_by_name("FES952", dir.file(""), folder(dir), 1, x, y, {"M4"}, h); }),
              "ERROR: Could not find tidal database file:\n" + dir.file("M4.fes95.2"));
    // database names become safe file names in the output folder
    tdb_by_name("FES95/../", dir.file(""), folder(dir), 1, x, y, {"M2"}, h);
    EXPECT_TRUE(std::filesystem::exists(folder(dir) / "FES95_..__M2_Amp.xyz"));
}

TEST(TidalDatabaseGridded, FaultyGridFilesEndTheRun) {
    bndtest::temp_dir dir;
    struct row {
        const char* text;
        const char* first;
    } rows[] = {
        {"0 1\n0 1\n1 1\n2 2\n999 998\n", "ERROR:  FATAL ERROR: UNDEFa <> UNDEFp"},
        {"0 1\n0 1\n1 1\n2 2\n999 999\n1 2\n0 0\n1 x\n", "ERROR: Problem reading tidal database file:"},
        {"0 1\n0 1\n1 1\n2 2\n999 999\n1 2\n0 0\n", "ERROR: Problem reading tidal database file:"},
        {"0 1\n0 1\n0 1\n2 2\n999 999\n", "ERROR: Invalid grid in tidal database file:"},
        {"0 1\n0 1\n1 1\n100000 100000\n999 999\n", "ERROR: Tidal database file too short for its grid:"},
    };
    for (const auto& c : rows) {
        const auto f = dir.write("bad.legi", c.text);
        tdb_grid g;
        EXPECT_EQ(first_line(fatal_text([&] { tdb_read_grid(f, tdb_grid_kind::leprovost, g); })), c.first)
            << c.text;
    }
}

}  // namespace
}  // namespace qel
