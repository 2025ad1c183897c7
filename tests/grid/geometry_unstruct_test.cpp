/*
 * Checks geometry_unstruct, which computes areas, centres, face vectors, ghost-cell positions and
 * face ownership for a mesh of triangles and quadrilaterals. The tests build 2dm text with
 * mesh_text, have the fixture's mesh write and read it, and then run geometry_unstruct on the grid
 * that comes back, so the connectivity is the real mesh reader's. Expected values are worked out
 * afresh from node coordinates or known by hand for simple shapes. Cells, faces and nodes count
 * from 1, and ghost cells follow the active ones.
 */
#include "grid/geometry_unstruct.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "grid/mesh_reader.hpp"
#include "grid_test_support.hpp"

namespace qel {
namespace {

using test::fatal_text;

struct node_def {
    double x, y, depth;
};

// A 2dm text: nodes numbered from 1 in the order given, elements numbered
// from 1, then the extra lines (node strings).
std::string mesh_text(const std::vector<node_def>& nodes, const std::vector<std::vector<int>>& elements,
                      const std::string& extra = {}) {
    std::ostringstream t;
    t.precision(10);
    t << "MESH2D\n";
    int e = 0;
    for (const auto& el : elements) {
        // Three nodes make a triangle card and any other count a quadrilateral card, so elements
        // must have three or four nodes.
        t << (el.size() == 3 ? "E3T " : "E4Q ") << ++e;
        for (int n : el) t << ' ' << n;
        t << " 1\n";
    }
    int n = 0;
    for (const auto& nd : nodes) t << "ND " << ++n << ' ' << nd.x << ' ' << nd.y << ' ' << nd.depth << '\n';
    t << extra;
    return t.str();
}

class GeometryUnstruct : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::fresh_temp_dir("geo"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    grid_geom mesh(const std::string& text) {
        grid_geom g;
        g.grid_file = (dir_ / "case.2dm").string();
        std::ofstream(g.grid_file) << text;
        std::vector<node_str> strings;
        read_grid_2dm(g, strings);
        return g;
    }

    std::filesystem::path dir_;
};

// Node coordinates of cell i's face k: from node k to the next node.
struct edge {
    float ax, ay, bx, by;
};
edge face_edge(const grid_geom& g, int i, int k) {
    // A ghost cell has one face but two nodes, so its count is set to 2: face 1 then runs from
    // node 1 to node 2 instead of wrapping onto itself. For a quadrilateral, face 4 runs from node
    // 4 back to node 1.
    const int n = i <= g.ncells ? g.ncface(i) : 2;
    const int a = g.cell2node(k, i), b = g.cell2node(k < n ? k + 1 : 1, i);
    return {g.node_x(a), g.node_y(a), g.node_x(b), g.node_y(b)};
}

// A 3 x 2 rectangle of triangles and quadrilaterals with two interior nodes
// pulled off the grid, one quadrilateral given clockwise, and a node string
// along the west side.
std::string mixed_mesh() {
    std::vector<node_def> nodes;
    for (int j = 0; j <= 2; ++j) {
        // The node at column i of row j has the number 4j + i + 1 and a depth of 1 plus a tenth of
        // that number: for i = 1 and j = 1, node 6 with depth 1.6.
        for (int i = 0; i <= 3; ++i) nodes.push_back({double(i), double(j), 1.0 + 0.1 * (j * 4 + i + 1)});
    }
    // Only inner nodes move, so the outline stays 3 by 2 and the areas still have to add up to 6.
    nodes[5] = {1.1, 0.9, 1.6};  // node 6
    nodes[6] = {1.8, 1.2, 1.7};  // node 7
    const std::vector<std::vector<int>> elements = {
        {1, 2, 6, 5}, {5, 9, 10, 6},                            // west column (the second clockwise)
        {2, 3, 7},    {2, 7, 6},     {6, 7, 11},  {6, 11, 10},  // middle column
        {3, 4, 8, 7}, {7, 8, 12},    {7, 12, 11},               // east column
    };
    // The minus sign on 9 ends the node string, which runs over nodes 1, 5 and 9 and so has two
    // segments.
    return mesh_text(nodes, elements, "NS 1 5 -9\n");
}

TEST_F(GeometryUnstruct, MixedMeshCellsTileTheDomainWithClosedOutwardFaces) {
    grid_geom g = mesh(mixed_mesh());
    geometry_unstruct(g);
    ASSERT_EQ(g.ncells, 9);
    EXPECT_EQ(g.ncells_poly, 9);
    EXPECT_TRUE(g.hproj_text.empty());
    EXPECT_TRUE(g.vproj_text.empty());

    double total = 0.0;
    for (int i = 1; i <= g.ncells; ++i) total += g.areap(i);
    EXPECT_NEAR(total, 6.0, 1e-5);
    EXPECT_NEAR(g.area_avg, 6.0 / 9.0, 1e-6);
    EXPECT_LE(g.area_min, g.area_max);

    for (int i = 1; i <= g.ncells; ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        const int n = g.ncface(i);
        float zsum = 0.0f;
        for (int k = 1; k <= n; ++k) zsum += g.node_zb(g.cell2node(k, i));
        EXPECT_NEAR(g.zb(i), zsum / n, 1e-6f);
        float sx = 0.0f, sy = 0.0f, flux_x = 0.0f;
        for (int k = 1; k <= n; ++k) {
            const edge e = face_edge(g, i, k);
            const float mx = 0.5f * (e.ax + e.bx), my = 0.5f * (e.ay + e.by);
            EXPECT_NEAR(std::hypot(g.fnx(k, i), g.fny(k, i)), 1.0f, 1e-6f);
            EXPECT_NEAR(g.ds(k, i), std::hypot(e.bx - e.ax, e.by - e.ay), 1e-6f);
            // The product is positive when the normal points from the centre towards the face. The
            // clockwise element is the hard case here: normals taken from its node order as given
            // would point inward.
            EXPECT_GT(g.fnx(k, i) * (mx - g.x(i)) + g.fny(k, i) * (my - g.y(i)), 0.0f);  // outward
            EXPECT_NEAR(g.x(i) + g.rx(k, i), mx, 1e-6f);
            EXPECT_NEAR(g.y(i) + g.ry(k, i), my, 1e-6f);
            sx += g.dsx(k, i);
            sy += g.dsy(k, i);
            flux_x += g.dsx(k, i) * mx;  // the divergence of (x, 0) is 1
        }
        EXPECT_NEAR(sx, 0.0f, 1e-6f);
        EXPECT_NEAR(sy, 0.0f, 1e-6f);
        // By the divergence theorem the sum over the faces is the area. Taking x at the midpoint
        // is exact because x varies linearly along a straight edge.
        EXPECT_NEAR(flux_x, g.areap(i), 1e-5f);
    }

    // Both sides of every face see the same face from opposite sides.
    for (int i = 1; i <= g.ncells_total; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            SCOPED_TRACE("cell " + std::to_string(i) + " face " + std::to_string(k));
            const int j = g.cell2cell(k, i), kb = g.cell2cell_back(k, i);
            ASSERT_EQ(g.cell2cell(kb, j), i);
            EXPECT_NEAR(g.fnx(kb, j), -g.fnx(k, i), 1e-6f);
            EXPECT_NEAR(g.fny(kb, j), -g.fny(k, i), 1e-6f);
            EXPECT_NEAR(g.ds(kb, j), g.ds(k, i), 1e-6f);
            EXPECT_NEAR(g.x(j) + g.rx(kb, j), g.x(i) + g.rx(k, i), 1e-6f);  // the same midpoint
            EXPECT_NEAR(g.y(j) + g.ry(kb, j), g.y(i) + g.ry(k, i), 1e-6f);
            EXPECT_NEAR(g.dn(k, i), g.dn(kb, j), 1e-6f);
            EXPECT_NEAR(g.dpn(k, i), std::hypot(g.x(i) - g.x(j), g.y(i) - g.y(j)), 1e-6f);
            EXPECT_NEAR(g.dsxy(k, i), g.ds(k, i) / g.dn(k, i), 1e-6f);
            EXPECT_NEAR(g.dnx(k, i), g.fnx(k, i) * g.dn(k, i), 1e-6f);
        }
    }
}

TEST_F(GeometryUnstruct, GhostCellsMirrorTheirCellAcrossTheOpenFace) {
    grid_geom g = mesh(mixed_mesh());
    geometry_unstruct(g);
    // The outline of the 3 by 2 mesh has 3 + 2 + 3 + 2 = 10 edges of unit length, and each open
    // edge gets one ghost.
    ASSERT_EQ(g.ncells_total, 9 + 10);  // 2 node-string segments, 8 other open faces
    for (int gh = g.ncells + 1; gh <= g.ncells_total; ++gh) {
        SCOPED_TRACE("ghost " + std::to_string(gh));
        ASSERT_EQ(g.ncface(gh), 1);
        const int v = g.cell2cell(1, gh), u = g.cell2cell_back(1, gh);
        ASSERT_EQ(g.cell2cell(u, v), gh);
        // Reflection of v's centroid in the line of the open edge.
        const edge e = face_edge(g, gh, 1);
        // The centre is projected onto the edge: s is the share of the way from the first node to
        // the second at which the perpendicular lands. Twice that foot minus the centre is the
        // mirror point. For a centre at (0, 0) and an edge from (1, -1) to (1, 1), s is 2 / 4 =
        // 0.5, the foot (1, 0) and the ghost centre (2, 0).
        const float tx = e.bx - e.ax, ty = e.by - e.ay, len2 = tx * tx + ty * ty;
        const float s = ((g.x(v) - e.ax) * tx + (g.y(v) - e.ay) * ty) / len2;
        const float fx = e.ax + s * tx, fy = e.ay + s * ty;  // foot of the perpendicular
        EXPECT_NEAR(g.x(gh), 2.0f * fx - g.x(v), 1e-5f);
        EXPECT_NEAR(g.y(gh), 2.0f * fy - g.y(v), 1e-5f);
        EXPECT_FLOAT_EQ(g.areap(gh), g.areap(v));
        EXPECT_FLOAT_EQ(g.zb(gh), g.zb(v));
        EXPECT_FLOAT_EQ(g.ds(1, gh), g.ds(u, v));
        EXPECT_FLOAT_EQ(g.fnx(1, gh), -g.fnx(u, v));
        EXPECT_FLOAT_EQ(g.fny(1, gh), -g.fny(u, v));
        EXPECT_FLOAT_EQ(g.rpx(1, gh), -g.rpx(u, v));
        EXPECT_FLOAT_EQ(g.dsy(1, gh), -g.dsy(u, v));
        // From the ghost centre to the midpoint of the same edge.
        EXPECT_NEAR(g.x(gh) + g.rx(1, gh), 0.5f * (e.ax + e.bx), 1e-5f);
        EXPECT_NEAR(g.y(gh) + g.ry(1, gh), 0.5f * (e.ay + e.by), 1e-5f);
        // Both centres are as far from the face: dn is twice the distance.
        EXPECT_NEAR(g.dn(u, v), 2.0f * std::hypot(g.x(v) - fx, g.y(v) - fy), 1e-5f);
    }
}

TEST_F(GeometryUnstruct, EveryFaceIsOwnedByExactlyOneActiveCell) {
    grid_geom g = mesh(mixed_mesh());
    geometry_unstruct(g);
    // A multiset keeps duplicates, so a face owned by two cells shows up as a count of 2. The ids
    // are sorted because the two cells beside a face name its nodes in opposite order.
    std::multiset<std::pair<int, int>> owned;  // faces by their two node ids, ascending
    int faces_seen = 0;
    std::set<std::pair<int, int>> all;
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int a = g.cell2node(k, i), b = g.cell2node(k < g.ncface(i) ? k + 1 : 1, i);
            all.insert({std::min(a, b), std::max(a, b)});
            ++faces_seen;
        }
        for (int m = 1; m <= g.nfaces_own(i); ++m) {
            const int k = g.faces_own(m, i);
            const int a = g.cell2node(k, i), b = g.cell2node(k < g.ncface(i) ? k + 1 : 1, i);
            owned.insert({std::min(a, b), std::max(a, b)});
            // Between two active cells the face goes to the lower number.
            const int j = g.cell2cell(k, i);
            // A face on the outline has a ghost on its other side, and ghosts own nothing, so the
            // rule is checked only between active cells.
            if (j <= g.ncells) {
                EXPECT_LT(i, j);
            }
        }
    }
    for (int gh = g.ncells + 1; gh <= g.ncells_total; ++gh) EXPECT_EQ(g.nfaces_own(gh), 0);
    EXPECT_EQ(owned.size(), all.size());
    for (const auto& f : all) EXPECT_EQ(owned.count(f), 1u);
    // Two active cells see an inner face and one sees an outline face. The mesh has 3
    // quadrilaterals and 6 triangles, so 12 + 18 = 30 sightings, which fits 20 faces of which 10
    // lie on the outline: 2 * 20 - 10.
    EXPECT_EQ(faces_seen, 2 * static_cast<int>(all.size()) - (g.ncells_total - g.ncells));
}

TEST_F(GeometryUnstruct, SquareWithOpenEastEdgeHasItsGhostOneCellWidthEast) {
    grid_geom g = mesh(mesh_text({{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {{1, 2, 3, 4}}));
    geometry_unstruct(g);
    // Ghosts in face order: south 2, east 3, north 4, west 5.
    const int gh = g.cell2cell(2, 1);
    ASSERT_EQ(gh, 3);
    EXPECT_FLOAT_EQ(g.x(gh), 2.0f);
    EXPECT_FLOAT_EQ(g.y(gh), 0.0f);
    EXPECT_FLOAT_EQ(g.areap(gh), 4.0f);
    EXPECT_FLOAT_EQ(g.fnx(1, gh), -1.0f);
    EXPECT_FLOAT_EQ(g.fny(1, gh), 0.0f);
    EXPECT_FLOAT_EQ(g.ds(1, gh), 2.0f);
    EXPECT_FLOAT_EQ(g.rx(1, gh), -1.0f);
    EXPECT_FLOAT_EQ(g.ry(1, gh), 0.0f);
    EXPECT_FLOAT_EQ(g.rnx(1, gh), -1.0f);
    EXPECT_FLOAT_EQ(g.rny(1, gh), 0.0f);
    EXPECT_FLOAT_EQ(g.rpx(1, gh), 0.0f);
    EXPECT_FLOAT_EQ(g.rpy(1, gh), 0.0f);
    // Each centre is 1 from the edge, which gives 1 + 1 = 2, and the edge length over that
    // distance is 2 / 2 = 1.
    EXPECT_FLOAT_EQ(g.dn(2, 1), 2.0f);
    EXPECT_FLOAT_EQ(g.dsxy(2, 1), 1.0f);
    EXPECT_FLOAT_EQ(g.dpn(2, 1), 2.0f);
}

TEST_F(GeometryUnstruct, EquilateralTrianglesHaveTheirCentresOnTheCommonNormal) {
    // h is the height of a triangle with side 1. Its centre lies a third of the height from each
    // side, so the two centres are 2h / 3, about 0.577, apart.
    const double h = std::sqrt(3.0) / 2.0;
    grid_geom g = mesh(mesh_text({{0, 0, 1}, {1, 0, 1}, {0.5, h, 1}, {1.5, h, 1}}, {{1, 2, 3}, {2, 4, 3}}));
    geometry_unstruct(g);
    const int k = 2, kb = g.cell2cell_back(2, 1);  // cell 1's face 2 runs from node 2 to node 3
    ASSERT_EQ(g.cell2cell(k, 1), 2);
    EXPECT_NEAR(g.dn(k, 1), g.dpn(k, 1), 1e-6f);
    EXPECT_NEAR(g.dn(k, 1), 2.0f * static_cast<float>(h) / 3.0f, 1e-6f);
    for (auto [kk, c] : {std::pair{k, 1}, std::pair{kb, 2}}) {
        EXPECT_NEAR(g.rpx(kk, c), 0.0f, 1e-6f);
        EXPECT_NEAR(g.rpy(kk, c), 0.0f, 1e-6f);
    }
}

TEST_F(GeometryUnstruct, InteriorQuadHasItsFourDiagonalNeighboursInNodeOrder) {
    std::vector<node_def> nodes;
    for (int j = 0; j <= 3; ++j) {
        for (int i = 0; i <= 3; ++i) nodes.push_back({double(i), double(j), 1.0});
    }
    std::vector<std::vector<int>> quads;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // a is the lower left node of the quadrilateral, with four nodes to a row. For i = j =
            // 1 that is node 6, the first node of cell 5.
            const int a = j * 4 + i + 1;
            quads.push_back({a, a + 1, a + 5, a + 4});
        }
    }
    grid_geom g = mesh(mesh_text(nodes, quads));
    geometry_unstruct(g);
    EXPECT_EQ(g.nmaxcells_ext, 12);
    // Cells 2, 4, 6 and 8 share a whole side with cell 5 and are left out; only the corner cells
    // 1, 3, 9 and 7 remain.
    ASSERT_EQ(g.ncell_ext(5), 4);
    // Nodes of cell 5: 6 (south-west), 7, 11, 10.
    EXPECT_EQ(g.cell2cell_ext(1, 5), 1);
    EXPECT_EQ(g.cell2cell_ext(2, 5), 3);
    EXPECT_EQ(g.cell2cell_ext(3, 5), 9);
    EXPECT_EQ(g.cell2cell_ext(4, 5), 7);
}

TEST_F(GeometryUnstruct, FullExtendedStencilKeepsTwelveCellsAndWarnsOnce) {
    // Triangle 1 (A, B, C) with 8 cells around A and 7 around B and C: 5 + 4 + 4
    // candidates. Ring nodes on a circle of radius 3 around it.
    const double pi = 3.14159265358979;
    std::vector<node_def> nodes;
    auto at = [&](double deg, double r) {
        nodes.push_back({r * std::cos(deg * pi / 180), r * std::sin(deg * pi / 180), 1.0});
        return static_cast<int>(nodes.size());
    };
    // These calls come first so that A, B and C become nodes 1, 2 and 3, the numbers the expected
    // warning names.
    const int a = at(90, 1), b = at(210, 1), c = at(330, 1);
    const int pab = at(150, 3), pbc = at(270, 3), pca = at(30, 3);
    std::vector<std::vector<int>> tri = {{a, b, c}, {a, pab, b}, {b, pbc, c}, {c, pca, a}};
    // Fills the gap around a centre between two ring nodes: n angles give n + 1 triangles. Around
    // A the four angles make five triangles, and triangle 1 with its two neighbours there brings
    // the count to 8.
    auto fan = [&](int centre, int from, int to, std::vector<double> angles) {
        int prev = from;
        for (double ang : angles) {
            const int r = at(ang, 3);
            tri.push_back({centre, prev, r});
            prev = r;
        }
        tri.push_back({centre, prev, to});
    };
    fan(a, pca, pab, {54, 78, 102, 126});
    fan(b, pab, pbc, {180, 210, 240});
    fan(c, pbc, pca, {300, 330, 360});
    grid_geom g = mesh(mesh_text(nodes, tri));
    ASSERT_EQ(g.nncell(a), 8);
    ASSERT_EQ(g.nncell(b), 7);
    ASSERT_EQ(g.nncell(c), 7);
    g.grid_type = 2;  // as the mesh reader sets it: cells are named as elements
    testing::internal::CaptureStdout();
    geometry_unstruct(g);
    const std::string out = testing::internal::GetCapturedStdout();
    std::size_t warnings = 0;
    for (auto p = out.find("WARNING: Reached limit for extended stencil\n"); p != std::string::npos;
         p = out.find("WARNING: Reached limit for extended stencil\n", p + 1)) {
        ++warnings;
    }
    // Only triangle 1 runs over the limit: a neighbour such as triangle 2 has 5 + 4 = 9
    // candidates.
    EXPECT_EQ(warnings, 1u);
    // It names the cell and the node at which its stencil filled up (C, at
    // 330 deg on the unit circle), so that the mesh can be mended there.
    EXPECT_NE(
        out.find("WARNING: Reached limit for extended stencil\n"
                 "  Cell: element 1 (nodes 1 2 3)\n"
                 "  Node 3 at (0.87, -0.50) is shared by 7 elements\n"
                 "  The cell's gradients are fitted over the first 12 cells that share only a node with "
                 "it; remesh around that node\n"),
        std::string::npos)
        << out;
    ASSERT_EQ(g.ncell_ext(1), 12);
    // The first twelve candidates in node order: all five around A, all four
    // around B, then three of the four around C.
    const std::vector<int> faces_nb = {g.cell2cell(1, 1), g.cell2cell(2, 1), g.cell2cell(3, 1)};
    // No cell can be listed twice: a cell sharing two nodes with cell 1 shares a side and is
    // already left out.
    std::vector<int> expected;
    for (int node : {a, b, c}) {
        for (int l = 1; l <= g.nncell(node); ++l) {
            const int cell = g.node2cell(l, node);
            if (cell != 1 && std::find(faces_nb.begin(), faces_nb.end(), cell) == faces_nb.end()) {
                expected.push_back(cell);
            }
        }
    }
    ASSERT_EQ(expected.size(), 13u);
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(g.cell2cell_ext(m, 1), expected[static_cast<std::size_t>(m - 1)]);
}

TEST_F(GeometryUnstruct, DegenerateCellEndsTheRunNamingTheCell) {
    struct bad {
        std::string name;
        std::vector<node_def> nodes;
        std::string error;
    };
    // Element 1 is sound in both cases, so the message must name cell 2. The first case has sides
    // of proper length but no area; in the second, nodes 4 and 5 coincide, which also takes the
    // area to zero.
    const std::vector<bad> cases = {
        {"three nodes on a line",
         {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}},
         "ERROR: Degenerate mesh cell: zero area or a face of zero length\n  Cell: 2\n  Nodes: 4 5 6\n"
         "  Area: 0.0"},
        {"two nodes at one point",
         {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {2, 0, 1}, {2, 0, 1}, {3, 1, 1}},
         "ERROR: Degenerate mesh cell: zero area or a face of zero length\n  Cell: 2\n  Nodes: 4 5 6\n"
         "  Area: 0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid_geom g = mesh(mesh_text(c.nodes, {{1, 2, 3}, {4, 5, 6}}));
        EXPECT_EQ(fatal_text([&] { geometry_unstruct(g); }), c.error);
    }
}

TEST_F(GeometryUnstruct, GeometryListingHoldsEveryCellAndFace) {
    grid_geom g = mesh(mesh_text({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}}, {{1, 2, 3, 4}}));
    const std::string prefix = (dir_ / "case").string();
    // Without the flag no listing may appear; the second call works through the same grid again
    // and writes it.
    geometry_unstruct(g, false, prefix);
    EXPECT_FALSE(std::filesystem::exists(prefix + "_geo.txt"));
    geometry_unstruct(g, true, prefix);
    std::ifstream f(prefix + "_geo.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    // 1 + 3 lines per cell (1 active, 4 ghosts) + one per face (4 + 4).
    ASSERT_EQ(lines.size(), 1u + 3u * 5u + 8u);
    // After this count line, cell 1 takes indices 1 to 7: two headers, its own values and four
    // faces. Each ghost takes four lines more, so ghost 3 has its values at index 13 and its face
    // at 15.
    EXPECT_EQ(lines[0], " 5 4");
    EXPECT_EQ(lines[1], "     i,       x,          y,        areap,   ncface");
    EXPECT_EQ(lines[2], "     1  1.0000E+00  1.0000E+00  4.0000E+00   4");
    EXPECT_EQ(lines[3],
              "         k, cell2cell,   fnx,      fny,        ds,        dsx,       dsy,      "
              "   rx,         ry,        rnx,        rny,        rpx,        rpy,         dsxy,       dn");
    // Face 2 of cell 1, the east side, towards ghost 3.
    EXPECT_EQ(lines[5],
              "         2       3     1.00000   0.00000  2.0000E+00  2.0000E+00  0.0000E+00  1.0000E+00"
              "  0.0000E+00  1.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  1.0000E+00  2.0000E+00");
    // Ghost 3 lies one cell width east.
    EXPECT_EQ(lines[13], "     3  3.0000E+00  1.0000E+00  4.0000E+00   1");
    EXPECT_EQ(lines[15],
              "         1       1    -1.00000   0.00000  2.0000E+00 -2.0000E+00  0.0000E+00 -1.0000E+00"
              "  0.0000E+00 -1.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  1.0000E+00  2.0000E+00");
}

}  // namespace
}  // namespace qel
