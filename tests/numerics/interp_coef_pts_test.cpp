// Point-set coefficients from a Cartesian grid and from a triangle mesh.
#include "numerics/interp_coef_pts.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "der_test_grids.hpp"
#include "numerics/interp_areas.hpp"

namespace qel {
namespace {

// Returns 0 when no cell has the position, which cannot be mistaken for a cell because numbering
// starts at 1.
int cell_at(const grid_geom& g, int i, int j) {
    for (int c = 1; c <= g.ncells; ++c)
        if (g.cell_i(c) == i && g.cell_j(c) == j) return c;
    return 0;
}

// 5 x 4 cells of 10 m, origin (100, 200), turned by 90 degrees: the grid
// point (x, y) lies on the map at (100 - y, 200 + x).
grid_geom source_grid() {
    // The quarter turn exchanges the axes and flips one sign, so a swapped coordinate or an angle
    // taken the wrong way round sends the points to other cells.
    grid_geom g = testgrid::cart_grid({.nx = 5, .ny = 4, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    g.grid_origin = {100.0, 200.0};
    g.grid_angle = 90.0f;
    return g;
}

// Takes points in grid coordinates and turns them into map coordinates by hand, using the relation
// given above source_grid, so the builder's own conversion is checked against an independent one.
// Targets are numbered in the order of the list, from 1.
intp_coef grid_points(const grid_geom& g, std::initializer_list<std::pair<float, float>> local, float D = 40.0f) {
    vec1<float> xp(local.size()), yp(local.size());
    int t = 1;
    for (auto [x, y] : local) {
        xp(t) = static_cast<float>(100.0 - y);
        yp(t) = static_cast<float>(200.0 + x);
        ++t;
    }
    intp_coef s;
    interp_coef_grid2pts(g, static_cast<int>(local.size()), xp, yp, D, s);
    return s;
}

TEST(interp_coef_grid2pts, MatchBlockEdgeAndExtrapolation) {
    const grid_geom g = source_grid();
    const intp_coef s = grid_points(g, {{25.0004f, 15.0f}, {25.0f, 18.0f}, {15.0f, -25.0f}});
    EXPECT_EQ(s.width, 4);
    // Each point has one index more than it has weights, because slot 0 holds the code: 5 by 3
    // indices against 4 by 3 weights.
    EXPECT_EQ(s.idx.size(), 5u * 3);
    EXPECT_EQ(s.wt.size(), 4u * 3);
    // within 1 mm of the centre of (3, 2)
    EXPECT_EQ(s.intp_idx(0, 1), 1);
    EXPECT_EQ(s.intp_idx(1, 1), cell_at(g, 3, 2));
    EXPECT_EQ(s.intp_wt(1, 1), 1.0f);
    // on the east edge of the block of (2, 2): s = 1, so P and N weigh nothing
    ASSERT_EQ(s.intp_idx(0, 2), 4);
    EXPECT_EQ(s.intp_idx(1, 2), cell_at(g, 2, 2));
    EXPECT_NEAR(s.intp_wt(1, 2), 0.0f, 1e-5f);
    // The centres of the block's rows are at y = 15 and 25, so t = (18 - 15) / 10 = 0.3, which
    // leaves 0.7 to E and 0.3 to NE. The point is also on the west edge of the block of (3, 2);
    // the test fixes which of the two is used.
    EXPECT_NEAR(s.intp_wt(2, 2), 0.7f, 1e-5f);
    EXPECT_NEAR(s.intp_wt(3, 2), 0.3f, 1e-5f);
    EXPECT_NEAR(s.intp_wt(4, 2), 0.0f, 1e-5f);
    // 30 m south of (2, 1): code 0 with the taper (0.5 at half of D = 60 m)
    const intp_coef e = grid_points(g, {{15.0f, -25.0f}}, 60.0f);
    EXPECT_EQ(e.intp_idx(0, 1), 0);
    EXPECT_EQ(e.intp_idx(1, 1), cell_at(g, 2, 1));
    EXPECT_NEAR(e.intp_wt(1, 1), 0.5f, 1e-4f);
}

TEST(interp_coef_pts_a, ListedPointsOfARotatedFrameAsTheGridBuilderOnTheMap) {
    const grid_geom g = source_grid();
    // frame: origin (100, 200), 90 degrees, i.e. the grid's own frame
    const point_frame f{100.0, 200.0, 90.0f};
    vec1<float> xt{1.0f, 25.0004f, 25.0f, 15.0f}, yt{1.0f, 15.0f, 18.0f, -25.0f};
    // Point 1 is left out, so target t stands for point list(t) and not for point t: target 1 is
    // point 2. A builder that ignored the list would fail at the first target.
    vec1<int> list{2, 3, 4};
    intp_coef a;
    interp_coef_pts_a(g, f, xt, yt, 40.0f, 3, list, a);
    const intp_coef b = grid_points(g, {{25.0004f, 15.0f}, {25.0f, 18.0f}, {15.0f, -25.0f}});
    for (int t = 1; t <= 3; ++t) {
        // The codes and cells must agree exactly, but the weights only closely, because the two
        // builders receive the points in different coordinates.
        for (int k = 0; k <= 4; ++k) EXPECT_EQ(a.intp_idx(k, t), b.intp_idx(k, t)) << t;
        for (int k = 1; k <= 4; ++k) EXPECT_NEAR(a.intp_wt(k, t), b.intp_wt(k, t), 1e-5f) << t;
    }
    // There are four points, so 9 is out of range; the valid entry before it must not keep the
    // call from being refused.
    vec1<int> bad{2, 9};
    EXPECT_EQ(dertest::fatal_first_line([&] { interp_coef_pts_a(g, f, xt, yt, 40.0f, 2, bad, a); }),
              "ERROR: Point number outside the point arrays");
}

// Two triangles sharing the edge (10,0)-(0,10): triangle 1 below it, 2 above.
struct two_tri {
    // Nodes 1 to 4 are (0, 0), (10, 0), (0, 10) and (10, 10). Both triangles list their nodes
    // counterclockwise.
    vec1<float> xn{0, 10, 0, 10}, yn{0, 0, 10, 10};
    mat1<int> tri{3, 2};
    two_tri() {
        tri(1, 1) = 1, tri(2, 1) = 2, tri(3, 1) = 3;
        tri(1, 2) = 2, tri(2, 2) = 4, tri(3, 2) = 3;
    }
};

TEST(interp_coef_tri2pts, NodeSharedEdgeAndBeyondTheMesh) {
    const two_tri m;
    vec1<float> xp{10.0f, 5.0f, 7.0f, 10.0f + 20.0f}, yp{10.0f, 5.0f, 7.0f, 10.0f};
    intp_coef s;
    interp_coef_tri2pts(2, 4, m.xn, m.yn, m.tri, 4, xp, yp, 40.0f, s);
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.idx.size(), 4u * 4);
    // on node 4: triangle 2 with weight 1 on that node
    EXPECT_EQ(s.intp_idx(0, 1), 3);
    // Node 4 is the second node of triangle 2, so its weight is found in slot 2.
    EXPECT_EQ(s.intp_idx(2, 1), 4);
    EXPECT_NEAR(s.intp_wt(2, 1), 1.0f, 1e-6f);
    // on the shared edge: the lower triangle
    EXPECT_EQ(s.intp_idx(0, 2), 3);
    EXPECT_EQ(s.intp_idx(1, 2), 1);
    // The first slot is node 1, the corner opposite the shared edge, so it has no weight there,
    // and nodes 2 and 3 share the whole.
    EXPECT_NEAR(s.intp_wt(1, 2), 0.0f, 1e-6f);
    EXPECT_NEAR(s.intp_wt(2, 2) + s.intp_wt(3, 2), 1.0f, 1e-6f);
    // inside triangle 2 only
    EXPECT_EQ(s.intp_idx(0, 3), 3);
    EXPECT_EQ(s.intp_idx(1, 3), 2);
    // 20 m east of node 4, half of D: code 0, weight 0.5
    EXPECT_EQ(s.intp_idx(0, 4), 0);
    // Under code 0 the first slot names the nearest node, here number 4, and not a triangle's
    // corner; the remaining weights stay zero.
    EXPECT_EQ(s.intp_idx(1, 4), 4);
    EXPECT_NEAR(s.intp_wt(1, 4), 0.5f, 1e-5f);
    EXPECT_EQ(s.intp_wt(2, 4), 0.0f);
}

TEST(interp_coef_pts_b, SameEntriesAsTheMeshBuilderWithAFourthZeroWeight) {
    const two_tri m;
    // The points cover the shared edge, the inside of each triangle, and a place about 30.4 m from
    // node 2, which is beyond the 25 m of the taper.
    vec1<float> xt{5.0f, 2.0f, 9.0f, 40.0f}, yt{5.0f, 3.0f, 8.0f, -5.0f};
    vec1<int> list{1, 2, 3, 4};
    intp_coef a, b;
    interp_coef_pts_b(2, 4, m.xn, m.yn, m.tri, point_frame{}, xt, yt, 25.0f, 4, list, a);
    interp_coef_tri2pts(2, 4, m.xn, m.yn, m.tri, 4, xt, yt, 25.0f, b);
    EXPECT_EQ(a.width, 4);
    for (int t = 1; t <= 4; ++t) {
        for (int k = 0; k <= 3; ++k) EXPECT_EQ(a.intp_idx(k, t), b.intp_idx(k, t));
        // Exact equality holds only if the default frame leaves the coordinates as they are.
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(a.intp_wt(k, t), b.intp_wt(k, t));
        EXPECT_EQ(a.intp_wt(4, t), 0.0f);
    }
}

TEST(interp_coef_tri2pts, NodeNumberBeyondTheMeshIsRefused) {
    two_tri m;
    // The mesh has four nodes. The point asked for is in triangle 1, whose nodes are valid, so the
    // refusal must come from checking the table and not from using the bad triangle.
    m.tri(3, 2) = 5;
    vec1<float> xp{1.0f}, yp{1.0f};
    intp_coef s;
    EXPECT_EQ(dertest::fatal_first_line([&] { interp_coef_tri2pts(2, 4, m.xn, m.yn, m.tri, 1, xp, yp, 10.0f, s); }),
              "ERROR: Triangle node number outside the mesh");
}

TEST(interp_coef_tri2pts, LinearFieldIsReproducedInsideAJitteredMesh) {
    // nodes of a jittered 6 x 5 block of squares, two triangles each
    const int nx = 6, ny = 5;
    vec1<float> xn((nx + 1) * (ny + 1)), yn((nx + 1) * (ny + 1));
    // Numbers the nodes from 1, row by row with 7 to a row: node(0, 1) is 8 and the last, node(6,
    // 5), is 42.
    auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            // Border nodes stay in place, so the mesh fills the 60 m by 50 m rectangle exactly.
            // Inner nodes move by at most 2 m along each axis, too little to turn over a triangle
            // in 10 m squares.
            const bool inner = i > 0 && j > 0 && i < nx && j < ny;
            xn(node(i, j)) = 10.0f * i + (inner ? 2.0f * std::sin(1.7f * i * j) : 0.0f);
            yn(node(i, j)) = 10.0f * j + (inner ? 2.0f * std::cos(1.3f * i + j) : 0.0f);
        }
    mat1<int> tri(3, 2 * nx * ny);
    int e = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Both triangles contain the diagonal from (i, j) to (i + 1, j + 1) and are listed
            // counterclockwise; e ends at 60 and is passed on as the triangle count.
            ++e, tri(1, e) = node(i, j), tri(2, e) = node(i + 1, j), tri(3, e) = node(i + 1, j + 1);
            ++e, tri(1, e) = node(i, j), tri(2, e) = node(i + 1, j + 1), tri(3, e) = node(i, j + 1);
        }
    const int npts = 200;
    vec1<float> xp(npts), yp(npts);
    for (int t = 1; t <= npts; ++t) {
        // The fractional parts of these multiples spread the points over the mesh and are the same
        // in each run. They stay at least 1 m inside the border, so no point should be
        // extrapolated.
        xp(t) = 1.0f + 58.0f * std::fmod(0.618034f * t, 1.0f);
        yp(t) = 1.0f + 48.0f * std::fmod(0.7548777f * t, 1.0f);
    }
    intp_coef s;
    interp_coef_tri2pts(e, (nx + 1) * (ny + 1), xn, yn, tri, npts, xp, yp, 10.0f, s);
    // Linear weights on a triangle reproduce a linear function exactly, whichever triangle holds
    // the point, so only rounding is left for the tolerance. A weight given to the wrong node
    // would change the result by far more.
    auto phi = [](float x, float y) { return 0.3f * x - 0.7f * y + 4.0f; };
    for (int t = 1; t <= npts; ++t) {
        ASSERT_EQ(s.intp_idx(0, t), 3) << t;
        float v = 0.0f, w = 0.0f;
        for (int k = 1; k <= 3; ++k) {
            v += s.intp_wt(k, t) * phi(xn(s.intp_idx(k, t)), yn(s.intp_idx(k, t)));
            w += s.intp_wt(k, t);
        }
        EXPECT_NEAR(w, 1.0f, 1e-5f);
        EXPECT_NEAR(v, phi(xp(t), yp(t)), 2e-3f) << t;
    }
}

}  // namespace
}  // namespace qel
