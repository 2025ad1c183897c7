#include <gtest/gtest.h>

#include "grid/cartesian_reader.hpp"
#include "grid_test_support.hpp"

namespace qel {
namespace {

using test::fatal_text;

TEST(CartesianConnectivity, FullyActiveGridNumbersGhostCellsByCellThenFace) {
    // 3 x 2 input grid, all active: 6 cells and 10 ghost cells on the perimeter.
    grid_geom g = testgrid::cart_grid(
        {.widths = {10, 10, 10}, .heights = {20, 20}, .depth_of = test::input_depth, .geometry = false});
    ASSERT_EQ(g.ncells, 6);
    ASSERT_EQ(g.ncells_total, 16);
    // Expected neighbour table (faces north, east, south, west); ghosts 7..16
    // in the order of their active cell and then of the face.
    const int expect[6][4] = {{4, 2, 7, 8},   {5, 3, 9, 1},  {6, 10, 11, 2},
                              {12, 5, 1, 13}, {14, 6, 2, 4}, {15, 16, 3, 5}};
    for (int n = 1; n <= 6; ++n) {
        for (int f = 1; f <= 4; ++f) EXPECT_EQ(g.cell2cell(f, n), expect[n - 1][f - 1]) << n << ' ' << f;
    }
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(g.full2act(n), n);
        EXPECT_EQ(g.cell_id(n), n);
        for (int f = 1; f <= 4; ++f) EXPECT_EQ(g.face_dir(f, n), f);
    }
    // Each ghost points back to its cell through the opposite face only, and
    // has four faces, no side codes and no column or row.
    for (int n = 1; n <= 6; ++n) {
        for (int f = 1; f <= 4; ++f) {
            const int gc = g.cell2cell(f, n);
            if (gc <= g.ncells) continue;
            for (int m = 1; m <= 4; ++m) {
                EXPECT_EQ(g.cell2cell(m, gc), m == grid_geom::side_opposite(f) ? n : 0);
                EXPECT_EQ(g.face_dir(m, gc), 0);
            }
            EXPECT_EQ(g.ncface(gc), 4);
            EXPECT_EQ(g.cell_i(gc), 0);
            EXPECT_EQ(g.cell_j(gc), 0);
            EXPECT_EQ(g.zb(gc), g.zb(n));
            EXPECT_EQ(g.cell_dx(gc), g.cell_dx(n));
            EXPECT_EQ(g.cell_dy(gc), g.cell_dy(n));
        }
    }
    EXPECT_TRUE(g.celltype_full.empty());
    EXPECT_TRUE(g.depth_full.empty());
}

TEST(CartesianConnectivity, VaryingWidthsGiveCentresAndSizesFromTheEdges) {
    grid_geom g = testgrid::cart_grid(
        {.widths = {10, 10, 20}, .heights = {4, 6}, .depth_of = test::input_depth, .geometry = false});
    EXPECT_FLOAT_EQ(g.coords_i(3), 40.0f);
    const float xs[3] = {5, 15, 30}, dxs[3] = {10, 10, 20};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(g.x(i), xs[i - 1]);
        EXPECT_FLOAT_EQ(g.cell_dx(i), dxs[i - 1]);
        EXPECT_FLOAT_EQ(g.y(i), 2.0f);
        EXPECT_FLOAT_EQ(g.y(i + 3), 7.0f);
        EXPECT_FLOAT_EQ(g.cell_dy(i + 3), 6.0f);
    }
    // Bed elevation is minus the input depth.
    EXPECT_FLOAT_EQ(g.zb(5), -(1.0f + 0.1f * 5));
}

TEST(CartesianConnectivity, GhostBesideAnInactiveCellTakesItsPlaceWithTheActiveCellsSizeAndBed) {
    // 3 x 3, the centre cell (5) inactive: cell 4 (active 4) has a ghost east.
    grid_geom g = testgrid::cart_grid({.widths = {10, 30, 10},
                                       .heights = {10, 10, 10},
                                       .depth_of = test::input_depth,
                                       .inactive = {5},
                                       .geometry = false});
    ASSERT_EQ(g.ncells, 8);
    EXPECT_EQ(g.full2act(5), 0);
    EXPECT_EQ(g.full2act(6), 5);
    const int a = g.full2act(4);
    const int gc = g.cell2cell(2, a);
    ASSERT_GT(gc, g.ncells);
    EXPECT_FLOAT_EQ(g.x(gc), 15.0f);  // one width of cell 4 east of its centre (5)
    EXPECT_FLOAT_EQ(g.y(gc), 15.0f);
    EXPECT_FLOAT_EQ(g.cell_dx(gc), 10.0f);
    EXPECT_FLOAT_EQ(g.zb(gc), g.zb(a));
    EXPECT_EQ(g.cell2cell(4, gc), a);
    // Every active face has a neighbour.
    for (int n = 1; n <= g.ncells; ++n) {
        for (int f = 1; f <= 4; ++f) EXPECT_GE(g.cell2cell(f, n), 1);
    }
}

TEST(CartesianConnectivity, ActiveCellSurroundedByInactiveCellsIsRejectedWithColumnAndRow) {
    // 3 x 3 with only the centre cell (column 2, row 2) active, plus a
    // separate active pair so that the grid is not empty.
    std::vector<int> inactive = {1, 2, 3, 4, 6, 7, 8, 9};
    EXPECT_EQ(fatal_text([&] {
                  testgrid::cart_grid({.widths = {10, 10, 10},
                                       .heights = {10, 10, 10},
                                       .depth_of = test::input_depth,
                                       .inactive = inactive,
                                       .geometry = false});
              }),
              "ERROR: Invalid ocean cell at:\ni=     2 j=     2");
}

TEST(CartesianConnectivity, ArraysThatDoNotMatchTheCountsAreRejected) {
    grid_geom g;
    g.ncells_i = 2;
    g.ncells_j = 2;
    g.ncells_full = 4;
    g.coords_i = {1.0f, 2.0f};
    g.coords_j = {1.0f, 2.0f};
    g.celltype_full = {1, 1, 1};  // one short
    g.depth_full = {1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(fatal_text([&] { cart_connectivity(g); }),
              "ERROR: Grid structure is not understood by this code");
}

}  // namespace
}  // namespace qel
