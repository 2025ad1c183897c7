#include "boundary/tdb_adcirc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "boundary_test_support.hpp"

namespace qel {
namespace {

using bndtest::fatal_text;

std::string first_line(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

// A unit square of two triangles with M2 and S2 at its four nodes: water-level
// amplitudes 1 m (M2) and 0.5 m (S2), M2 phases 350, 355, 5, 20 degrees
// (node 2 written as -5, that is 355), and velocities.
struct square_db {
    bndtest::temp_dir dir;
    std::string path;
    square_db() {
        dir.write("ec2001.grd",
                  "square\n2 4\n1 0 0 10\n2 1 0 10\n3 1 1 10\n4 0 1 10\n1 3 1 2 3\n2 3 1 3 4\n");
        dir.write("ec2001.tdb",
                  "2\n0.0001405189 1.0 0.0 M2\n0.0001454441 1.0 0.0 S2\n4\n"
                  "1 1.0 350.0 0.5 10.0\n0.1 0 0.1 0\n0.2 90 0.2 90\n"
                  "2 1.0 -5.0 0.5 10.0\n0.1 0 0.1 0\n0.2 90 0.2 90\n"
                  "3 1.0 5.0 0.5 10.0\n0.1 0 0.1 0\n0.2 90 0.2 90\n"
                  "4 1.0 20.0 0.5 30.0\n0.3 0 0.3 0\n0.2 90 0.2 90\n");
        path = dir.file("");
    }
};

TEST(TidalDatabaseAdcirc, NodeCentroidAndOutsidePoints) {
    square_db db;
    vec1<float> x{1.0f, 2.0f / 3.0f, 2.0f, 0.9f}, y{0.0f, 1.0f / 3.0f, 2.0f, 0.1f};
    tdb_harmonics h;
    tdb_adcirc_read("EC2001", db.path, 4, x, y, true, h);
    ASSERT_EQ(h.nconst, 2);
    EXPECT_EQ(h.name[0], "M2");
    EXPECT_EQ(h.name[1], "S2");
    EXPECT_NEAR(h.speed(1), 28.984104f, 2e-4f);
    EXPECT_NEAR(h.speed(2), 30.0f, 2e-4f);
    // on node 2: the node's values, the phase in 0..360
    EXPECT_NEAR(h.amp(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(h.pha(1, 1), 355.0f, 1e-3f);
    EXPECT_NEAR(h.amp(1, 2), 0.5f, 1e-6f);
    EXPECT_NEAR(h.pha(1, 2), 10.0f, 1e-3f);
    // centroid of nodes 1, 2, 3: phases 350, 355, 5 average as vectors
    EXPECT_NEAR(h.pha(2, 1), 356.67f, 0.02f);
    EXPECT_NEAR(h.amp(2, 1), 0.99409f, 1e-4f);  // mean of cos(-6.67), cos(-1.67), cos(8.33)
    EXPECT_NEAR(h.uamp(2, 1), 0.1f, 1e-6f);
    EXPECT_NEAR(h.vpha(2, 1), 90.0f, 1e-3f);
    // outside the mesh: the no-data marker, never a zero tide
    EXPECT_EQ(h.amp(3, 1), tdb_no_data);
    EXPECT_EQ(h.amp(3, 2), tdb_no_data);
    EXPECT_EQ(h.uamp(3, 1), tdb_no_data);
    // a lone point in an element none of whose nodes lies in the points' box
    EXPECT_GT(h.amp(4, 1), 0.9f);
    // without velocities none are read
    tdb_harmonics w;
    tdb_adcirc_read("EC2001xyz", db.path, 2, x, y, false, w);
    EXPECT_FALSE(w.vel);
    EXPECT_EQ(w.uamp.size(), 0u);
    EXPECT_NEAR(w.pha(2, 1), 356.67f, 0.02f);
}

TEST(TidalDatabaseAdcirc, FileNamesByDatabase) {
    std::string grd, tdb;
    ASSERT_TRUE(tdb_adcirc_files("ENPAC2003 ", "db/  ", grd, tdb));
    EXPECT_EQ(grd, "db/enpac2003.grd");
    EXPECT_EQ(tdb, "db/enpac2003.tdb");
    ASSERT_TRUE(tdb_adcirc_files("EC2001", "", grd, tdb));
    EXPECT_EQ(grd, "ec2001.grd");
    EXPECT_EQ(tdb, "ec2001.tdb");
    EXPECT_FALSE(tdb_adcirc_files("enpac2003", "", grd, tdb));
    EXPECT_FALSE(tdb_adcirc_files("TPXO7", "", grd, tdb));
    vec1<float> x{0.5f}, y{0.5f};
    tdb_harmonics h;
    EXPECT_EQ(first_line(fatal_text([&] { tdb_adcirc_read("TPXO7", "", 1, x, y, false, h); })),
              "ERROR: Invalid Tidal Database Name");
}

std::string constituent_lines(int n) {
    std::string s = std::to_string(n) + "\n";
    for (int k = 1; k <= n; ++k) s += "0.0001 0 0 C" + std::to_string(k) + "\n";
    return s;
}

TEST(TidalDatabaseAdcirc, ConstituentLimitAndMissingNodes) {
    bndtest::temp_dir dir;
    const vec1<int> none;
    tdb_harmonics h;
    const auto f38 = dir.write("a.tdb", constituent_lines(38) + "0\n");
    EXPECT_EQ(fatal_text([&] { tdb_read_tdb(f38, 0, none, false, h); }), "no error");
    EXPECT_EQ(h.nconst, 38);
    const auto f39 = dir.write("b.tdb", constituent_lines(39) + "0\n");
    EXPECT_EQ(fatal_text([&] { tdb_read_tdb(f39, 0, none, false, h); }),
              "ERROR: Maximum number of constituents exceeded in\nTidal Database File: " + f39);
    // node 2 wanted, the file jumps from 1 to 3
    const auto gap = dir.write("c.tdb", "1\n0.0001 0 0 M2\n2\n1 1 0\n0 0\n0 0\n3 1 0\n0 0\n0 0\n");
    const vec1<int> want{2};
    EXPECT_EQ(first_line(fatal_text([&] { tdb_read_tdb(gap, 1, want, false, h); })),
              "ERROR: Tidal database node not found in");
    // a record that ends early
    const auto cut = dir.write("d.tdb", "1\n0.0001 0 0 M2\n2\n1 1 0\n0 0\n");
    const vec1<int> want1{1};
    EXPECT_EQ(first_line(fatal_text([&] { tdb_read_tdb(cut, 1, want1, true, h); })),
              "ERROR: Problem reading Tidal Database File:");
    const auto bad = dir.write("e.tdb", "1\n0.0001 0 0 M2\n1\n1 1.0 x\n0 0\n0 0\n");
    EXPECT_EQ(first_line(fatal_text([&] { tdb_read_tdb(bad, 1, want1, false, h); })),
              "ERROR: Problem reading Tidal Database File:");
}

}  // namespace
}  // namespace qel
