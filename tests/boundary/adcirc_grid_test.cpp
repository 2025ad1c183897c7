/*
 * Checks the reading of ADCIRC meshes and the cutting of subgrids from them. The reader is given
 * small texts written to a temporary directory, and for faulty ones the message that ends the run
 * is compared. The subgrid counts run on a mesh built in memory, where nodemap leads from subgrid
 * nodes back to mesh nodes. A last test does both on a real mesh if its file is present. Mesh
 * arrays count from 1, the vectors of boundary strings from 0.
 */
#include "boundary/adcirc_grid.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "boundary_test_support.hpp"

namespace qel {
namespace {

using bndtest::fatal_text;

// Without a line break find gives npos, and substr then returns the whole text.
std::string first_line(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

TEST(AdcircGrid, ReadsNodesInLineOrderAndElementsAsWritten) {
    bndtest::temp_dir dir;
    // The node labels 10 to 40 differ from the places 1 to 4 that the elements use, so only line
    // order can give the expected connectivity. After the elements come one open boundary, a total
    // of 2 nodes, a string of 2 nodes and its nodes 2 and 3; the last line shows that reading
    // stops there.
    const auto f = dir.write("mesh.grd",
                             "a small mesh\n2 4\n10 0 0 5\n20 1 0 6\n30 1 1 7\n40 0 1 8\n"
                             "1 3 1 2 3\n2 3 1 3 4\n1 ! open boundaries\n2\n2\n2\n3\nanything\n");
    adcirc_mesh m;
    std::vector<std::vector<int>> ob;
    adcirc_grid_read(f, m, &ob);
    EXPECT_EQ(m.ne, 2);
    EXPECT_EQ(m.np, 4);
    EXPECT_EQ(m.x(2), 1.0f);
    EXPECT_EQ(m.y(3), 1.0f);
    EXPECT_EQ(m.depth(4), 8.0f);
    const int want[2][3] = {{1, 2, 3}, {1, 3, 4}};
    for (int e = 1; e <= 2; ++e)
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.nm(k, e), want[e - 1][k - 1]);
    ASSERT_EQ(ob.size(), 1u);
    EXPECT_EQ(ob[0], (std::vector<int>{2, 3}));
    // the boundary sections are not read unless asked for
    adcirc_mesh m2;
    adcirc_grid_read(f, m2);
    EXPECT_EQ(m2.ne, 2);
}

TEST(AdcircGrid, FaultyFilesEndTheRunNamingTheFault) {
    bndtest::temp_dir dir;
    // A valid header and node block for 2 elements and 4 nodes. The first four cases add an
    // element numbered 3 in place of 2, a node 5 above the count, a node 0 and a missing second
    // element; the last two bring their own text.
    const std::string nodes = "t\n2 4\n1 0 0 5\n2 1 0 6\n3 1 1 7\n4 0 1 8\n";
    struct row {
        std::string text;
        std::string msg;
    } rows[] = {
        {nodes + "1 3 1 2 3\n3 3 1 3 4\n",
         "ERROR: Problem reading ADCIRC grid connectivity at\n   Element:  2"},
        {nodes + "1 3 1 2 3\n2 3 1 3 5\n",
         "ERROR: Node number of an element outside the mesh in ADCIRC grid file:"},
        {nodes + "1 3 1 2 3\n2 3 0 3 4\n",
         "ERROR: Node number of an element outside the mesh in ADCIRC grid file:"},
        {nodes + "1 3 1 2 3\n", "ERROR: Problem reading ADCIRC grid file:"},
        {"t\n2 4\n1 0 0 5\n2 x 0 6\n", "ERROR: Problem reading ADCIRC grid file:"},
        {"t\n-2 4\n", "ERROR: Problem reading ADCIRC grid file:"},
    };
    for (const auto& c : rows) {
        const auto f = dir.write("bad.grd", c.text);
        adcirc_mesh m;
        const std::string msg = fatal_text([&] { adcirc_grid_read(f, m); });
        // An expected text of one line is compared with the first line of the message only, so
        // what follows it is left open; a text with a line break must match in full.
        const auto nl = c.msg.find('\n');
        if (nl == std::string::npos)
            EXPECT_EQ(first_line(msg), c.msg) << c.text;
        else
            EXPECT_EQ(msg, c.msg) << c.text;
    }
    // This file is never written, so the message must be the one for a missing file, with its
    // path.
    adcirc_mesh m;
    EXPECT_EQ(fatal_text([&] { adcirc_grid_read(dir.file("none.grd"), m); }),
              "ERROR: Could not find ADCIRC grid file:\n" + dir.file("none.grd"));
}

// A fan of six triangles around node 1 at the origin, with a seventh element
// away from it.
adcirc_mesh fan_mesh() {
    adcirc_mesh m;
    m.np = 9;
    m.ne = 7;
    const float xs[9] = {0, 1, 0.5f, -0.5f, -1, -0.5f, 0.5f, 5, 6};
    const float ys[9] = {0, 0, 1, 1, 0, -1, -1, 5, 5};
    m.x.assign(9, 0);
    m.y.assign(9, 0);
    m.depth.assign(9, 0);
    for (int i = 1; i <= 9; ++i) {
        m.x(i) = xs[i - 1];
        m.y(i) = ys[i - 1];
        // Depth is ten times the node number, so a depth in a subgrid tells which mesh node it
        // came from.
        m.depth(i) = static_cast<float>(10 * i);
    }
    // The stray element stands third, among the fan's, so subgrid and mesh element numbers differ
    // after it. It shares node 3 with the fan, which must not be enough to draw it in.
    const int tri[7][3] = {{1, 2, 3}, {1, 3, 4}, {8, 9, 3}, {1, 4, 5}, {1, 5, 6}, {1, 6, 7}, {1, 7, 2}};
    m.nm.resize(3, 7);
    for (int e = 1; e <= 7; ++e)
        for (int k = 1; k <= 3; ++k) m.nm(k, e) = tri[e - 1][k - 1];
    return m;
}

TEST(AdcircGrid, SubgridTakesElementsWithANodeInTheBoxAndAllTheirNodes) {
    const adcirc_mesh m = fan_mesh();
    adcirc_subgrid s;
    // the box holds node 5 only, on its xmax edge: elements 4 and 5
    adcirc_subgrid_count(m, -2.0f, -1.0f, -0.1f, 0.1f, s);
    // Elements {1, 4, 5} and {1, 5, 6} have four different nodes, numbered in the subgrid by
    // rising mesh number.
    EXPECT_EQ(s.ne, 2);
    EXPECT_EQ(s.np, 4);
    EXPECT_EQ(s.nodemap(1), 1);
    EXPECT_EQ(s.nodemap(2), 4);
    EXPECT_EQ(s.nodemap(3), 5);
    EXPECT_EQ(s.nodemap(4), 6);
    // the connectivity maps back to the mesh's elements, in order
    const int elems[2] = {4, 5};
    for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(s.nodemap(s.nm(k, j)), m.nm(k, elems[j - 1]));
    // Subgrid node 3 is mesh node 5, whose depth is 50.
    EXPECT_EQ(s.depth(3), 50.0f);
    // node 1 lies in six elements: those and their seven nodes
    adcirc_subgrid_count(m, 0.0f, 0.0f, 0.0f, 0.0f, s);
    // Element 3 stays out although its node 3 is taken, so nodes 8 and 9 are missing from the
    // count.
    EXPECT_EQ(s.ne, 6);
    EXPECT_EQ(s.np, 7);
    // an empty box
    adcirc_subgrid_count(m, 100.0f, 101.0f, 100.0f, 101.0f, s);
    // The same s is used again, so the call must also clear the earlier result.
    EXPECT_EQ(s.ne, 0);
    EXPECT_EQ(s.np, 0);
    EXPECT_EQ(s.nodemap.size(), 0u);
    EXPECT_FLOAT_EQ(adcirc_max_element_extent(m), 5.5f);  // element 3, from x = 0.5 to 6
}

// The Shinnecock Inlet mesh of the ADCIRC reference run.
TEST(AdcircGrid, ShinnecockMesh) {
    const std::filesystem::path f_in =
        std::filesystem::path(QEL_FIXTURES) /
        "../../../shared/data/adcirc-shinnecock/fort.14";  // fixtures -> tests -> project -> its folder
    // Folds the ".." parts as text, without asking the file system.
    const std::filesystem::path f = f_in.lexically_normal();
    // A missing mesh skips the test and does not fail it.
    if (!std::filesystem::exists(f)) GTEST_SKIP() << "ADCIRC reference mesh not found: " << f;
    adcirc_mesh m;
    std::vector<std::vector<int>> ob;
    adcirc_grid_read(f.string(), m, &ob);
    EXPECT_EQ(m.np, 3070);
    EXPECT_EQ(m.ne, 5780);
    EXPECT_FLOAT_EQ(m.x(1), -72.0576782709f);
    EXPECT_FLOAT_EQ(m.y(1), 40.9902316949f);
    EXPECT_FLOAT_EQ(m.depth(1), 4.2878041267f);
    // The last element shows that the connectivity was read to its end.
    EXPECT_EQ(m.nm(1, 5780), 3068);
    EXPECT_EQ(m.nm(2, 5780), 3067);
    EXPECT_EQ(m.nm(3, 5780), 3070);
    // ASSERT stops the test here, since the lines below index ob[0].
    ASSERT_EQ(ob.size(), 1u);
    ASSERT_EQ(ob[0].size(), 75u);
    EXPECT_EQ(ob[0].front(), 75);
    EXPECT_EQ(ob[0][1], 74);
    for (int n : ob[0]) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 3070);
    }
    // a box over the whole mesh keeps it whole
    adcirc_subgrid s;
    // The box encloses all longitudes and latitudes in degrees. Subgrid nodes come from the
    // elements taken, so the full node count also shows that each node belongs to an element.
    adcirc_subgrid_count(m, -1e3f, 1e3f, -1e3f, 1e3f, s);
    EXPECT_EQ(s.ne, 5780);
    EXPECT_EQ(s.np, 3070);
}

}  // namespace
}  // namespace qel
