#include "grid/geometry_cart.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "grid/telescoping_reader.hpp"
#include "grid_test_support.hpp"

namespace qel {
namespace {

using test::fatal_text;

tel_cell make_cell(double x, double y, double dx, double dy, std::array<int, 8> nbr) {
    tel_cell t;
    t.x = x, t.y = y, t.dx = dx, t.dy = dy, t.nbr = nbr, t.depth = 3.0;
    return t;
}

grid_geom tel_grid(const vec1<tel_cell>& cells) {
    grid_geom g;
    tel_connectivity(g, cells, "t.tel");
    geometry_cart(g);
    return g;
}

// Geometry that every Cartesian or telescoping grid must satisfy.
void expect_consistent_geometry(const grid_geom& g, double domain_area) {
    double area = 0.0;
    for (int i = 1; i <= g.ncells; ++i) area += g.areap(i);
    EXPECT_NEAR(area, domain_area, 1e-6 * domain_area);

    mat1<int> owners(g.nmaxfaces, g.ncells_total, 0);
    for (int i = 1; i <= g.ncells; ++i) {
        double sx = 0.0, sy = 0.0;
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            const int kb = g.cell2cell_back(k, i);
            ASSERT_GE(kb, 1);
            EXPECT_EQ(g.cell2cell(kb, j), i) << i << ' ' << k;
            EXPECT_FLOAT_EQ(g.fnx(k, i) * g.fnx(k, i) + g.fny(k, i) * g.fny(k, i), 1.0f);
            sx += g.dsx(k, i);
            sy += g.dsy(k, i);
            if (j <= g.ncells) {
                // The same face seen from the other side: opposite normal,
                // same length, distances and opposite along-face offset.
                EXPECT_FLOAT_EQ(g.fnx(kb, j), -g.fnx(k, i));
                EXPECT_FLOAT_EQ(g.fny(kb, j), -g.fny(k, i));
                EXPECT_FLOAT_EQ(g.ds(kb, j), g.ds(k, i));
                EXPECT_FLOAT_EQ(g.dn(kb, j), g.dn(k, i));
                EXPECT_FLOAT_EQ(g.dpn(kb, j), g.dpn(k, i));
                EXPECT_FLOAT_EQ(g.rpx(kb, j), -g.rpx(k, i));
                EXPECT_FLOAT_EQ(g.rpy(kb, j), -g.rpy(k, i));
            }
            // The face point R lies across from the neighbour: cell centre +
            // r + the neighbour's half step along the normal is its centre.
            EXPECT_NEAR(
                g.x(i) + g.rx(k, i) + g.fnx(k, i) * (g.dn(k, i) - std::fabs(g.rnx(k, i) + g.rny(k, i))),
                g.x(j), 1e-4);
            EXPECT_NEAR(
                g.y(i) + g.ry(k, i) + g.fny(k, i) * (g.dn(k, i) - std::fabs(g.rnx(k, i) + g.rny(k, i))),
                g.y(j), 1e-4);
        }
        // A closed cell: the outward face vectors add up to nothing.
        EXPECT_NEAR(sx, 0.0, 1e-4) << i;
        EXPECT_NEAR(sy, 0.0, 1e-4) << i;
        for (int m = 1; m <= g.nfaces_own(i); ++m) {
            const int k = g.faces_own(m, i);
            ++owners(k, i);
            ++owners(g.cell2cell_back(k, i), g.cell2cell(k, i));
        }
        EXPECT_EQ(g.nfaces_own_x(i) + g.nfaces_own_y(i), g.nfaces_own(i));
    }
    // Every face of every active cell is owned exactly once.
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) EXPECT_EQ(owners(k, i), 1) << i << ' ' << k;
    }
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) EXPECT_EQ(g.nfaces_own(i), 0);
    EXPECT_EQ(g.ncells_regular + g.ncells_joint, g.ncells);
}

TEST(GeometryCart, UniformGridFaceValues) {
    grid_geom g = testgrid::cart_grid(
        {.widths = {10, 10, 10}, .heights = {20, 20}, .depth_of = test::input_depth, .geometry = false});
    geometry_cart(g);
    for (int i = 1; i <= g.ncells_total; ++i) EXPECT_FLOAT_EQ(g.areap(i), 200.0f);
    EXPECT_FLOAT_EQ(g.area_avg, 200.0f);
    // North face of cell 1 (neighbour 4) and east face (neighbour 2).
    EXPECT_FLOAT_EQ(g.ds(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(g.dn(1, 1), 20.0f);
    EXPECT_FLOAT_EQ(g.dsxy(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(g.dpn(1, 1), 20.0f);
    EXPECT_FLOAT_EQ(g.rx(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(g.ry(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(g.rny(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(g.rpx(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(g.rpy(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(g.ds(2, 1), 20.0f);
    EXPECT_FLOAT_EQ(g.dn(2, 1), 10.0f);
    EXPECT_FLOAT_EQ(g.dsxy(2, 1), 2.0f);
    EXPECT_FLOAT_EQ(g.rx(2, 1), 5.0f);
    EXPECT_FLOAT_EQ(g.ry(2, 1), 0.0f);
    EXPECT_EQ(g.ncells_joint, 0);
    ASSERT_EQ(g.ncells_regular, 6);
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(g.cells_regular(n), n);
    // Cell 1's south neighbour is a ghost: the ghost's north face is the twin,
    // and the ghost's own faces keep nothing.
    EXPECT_EQ(g.cell2cell_back(3, 1), 1);
    const int gc = g.cell2cell(3, 1);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(g.ds(k, gc), 0.0f);
        EXPECT_EQ(g.fnx(k, gc) + g.fny(k, gc), 0.0f);
    }
    expect_consistent_geometry(g, 30.0 * 40.0);
}

TEST(GeometryCart, RectilinearGridWithInactiveCellsIsConsistent) {
    grid_geom g = testgrid::cart_grid({.widths = {5, 10, 20, 10, 5},
                                       .heights = {8, 8, 16, 4},
                                       .depth_of = test::input_depth,
                                       .inactive = {7, 13, 20},
                                       .geometry = false});
    geometry_cart(g);
    const float w[5] = {5, 10, 20, 10, 5}, h[4] = {8, 8, 16, 4};
    double area = 0.0;
    for (int k = 1; k <= 20; ++k) {
        if (k == 7 || k == 13 || k == 20) continue;
        area += w[(k - 1) % 5] * h[(k - 1) / 5];
    }
    expect_consistent_geometry(g, area);
    EXPECT_EQ(g.ncells_joint, 0);
}

TEST(GeometryCart, TelescopingJointFaceVectors) {
    // A 20 m cell at (10, 10) below two 10 m cells at (5, 25) and (15, 25).
    grid_geom g = tel_grid({make_cell(10, 10, 20, 20, {2, 3, 0, 0, 0, 0, 0, 0}),
                            make_cell(5, 25, 10, 10, {0, 0, 3, 0, 0, 1, 0, 0}),
                            make_cell(15, 25, 10, 10, {0, 0, 0, 0, 1, 0, 2, 0})});
    // The large cell's face towards (5, 25).
    EXPECT_FLOAT_EQ(g.ds(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(g.dn(1, 1), 15.0f);
    EXPECT_FLOAT_EQ(g.dsxy(1, 1), 10.0f / 15.0f);
    EXPECT_FLOAT_EQ(g.rx(1, 1), -5.0f);
    EXPECT_FLOAT_EQ(g.ry(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(g.rnx(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(g.rny(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(g.rpx(1, 1), -5.0f);
    EXPECT_FLOAT_EQ(g.rpy(1, 1), 0.0f);
    // The small cell's south face (face 3 of cell 2).
    ASSERT_EQ(g.cell2cell(3, 2), 1);
    EXPECT_EQ(g.cell2cell_back(3, 2), 1);
    EXPECT_EQ(g.cell2cell_back(3, 3), 2);
    EXPECT_FLOAT_EQ(g.ds(3, 2), 10.0f);
    EXPECT_FLOAT_EQ(g.dn(3, 2), 15.0f);
    EXPECT_FLOAT_EQ(g.rx(3, 2), 5.0f);
    EXPECT_FLOAT_EQ(g.ry(3, 2), -5.0f);
    EXPECT_FLOAT_EQ(g.rnx(3, 2), 0.0f);
    EXPECT_FLOAT_EQ(g.rny(3, 2), -5.0f);
    EXPECT_FLOAT_EQ(g.rpx(3, 2), 5.0f);
    EXPECT_FLOAT_EQ(g.rpy(3, 2), 0.0f);
    EXPECT_EQ(g.ncells_joint, 3);
    EXPECT_EQ(g.ncells_regular, 0);
    expect_consistent_geometry(g, 400.0 + 2 * 100.0);
}

TEST(GeometryCart, RefinedTelescopingGridIsConsistent) {
    grid_geom g = tel_grid(test::tel_layout(6, 5, 16, 2, 4, 2, 3, {{6, 5}, {1, 5}}));
    expect_consistent_geometry(g, 16.0 * 16.0 * (30 - 2));
    // The refined cells next to coarse ones, and those coarse cells, are joint;
    // cells far from the block are regular.
    EXPECT_GT(g.ncells_joint, 0);
    EXPECT_GT(g.ncells_regular, 0);
    for (int m = 1; m <= g.ncells_joint; ++m) {
        const int i = g.cells_joint(m);
        bool meets_other_size = false;
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            meets_other_size = meets_other_size || (j <= g.ncells && g.cell_dx(j) != g.cell_dx(i));
        }
        EXPECT_TRUE(meets_other_size) << i;
    }
}

TEST(GeometryCart, SizeRatioOfExactlyOnePointTwoStaysRegular) {
    // Cell 1 (10 m wide, h high) west of cell 2 (10 m x 10 m): the ratio of
    // their heights decides; both cells are joint or neither is.
    struct row {
        double h;
        int joint;
    } rows[] = {{12.0, 0}, {12.5, 2}, {10.0, 0}, {11.9, 0}, {8.0, 2}};
    for (const auto& r : rows) {
        grid_geom g = tel_grid({make_cell(0, 0, 10, r.h, {0, 0, 2, 0, 0, 0, 0, 0}),
                                make_cell(10, 0, 10, 10, {0, 0, 0, 0, 0, 0, 1, 0})});
        EXPECT_EQ(g.ncells_joint, r.joint) << r.h;
        EXPECT_EQ(g.ncells_regular, 2 - r.joint) << r.h;
    }
}

TEST(GeometryCart, RowOfTwoCellsOwnership) {
    grid_geom g = testgrid::cart_grid(
        {.widths = {10, 10}, .heights = {10}, .depth_of = test::input_depth, .geometry = false});
    geometry_cart(g);
    EXPECT_EQ(g.nfaces_own(1), 4);
    EXPECT_EQ(g.nfaces_own(2), 3);
    EXPECT_EQ(g.nfaces_own_x(1), 2);
    EXPECT_EQ(g.nfaces_own_x(2), 1);
    EXPECT_EQ(g.nfaces_own_y(1), 2);
    EXPECT_EQ(g.nfaces_own_y(2), 2);
    for (int m = 1; m <= 3; ++m) EXPECT_NE(g.faces_own(m, 2), 4);  // its west face is cell 1's
}

TEST(GeometryCart, MapCoordinatesFollowOriginAndAngle) {
    grid_geom g = testgrid::cart_grid({.widths = {20, 20},
                                       .heights = {10},
                                       .depth_of = test::input_depth,
                                       .geometry = false});  // centres (10, 5), (30, 5)
    g.grid_origin = {1000.0, 2000.0};
    g.grid_angle = 360.0f - 0.0f;  // card angle 0
    geometry_cart(g);
    EXPECT_NEAR(g.xglobal(1), 1010.0f, 1e-3);
    EXPECT_NEAR(g.yglobal(1), 2005.0f, 1e-3);
    g.grid_angle = 360.0f - 90.0f;  // card angle 90: grid x to map south
    geometry_cart(g);
    EXPECT_NEAR(g.xglobal(1), 1005.0f, 1e-3);
    EXPECT_NEAR(g.yglobal(1), 1990.0f, 1e-3);
    EXPECT_NEAR(g.xglobal(2), 1005.0f, 1e-3);
    EXPECT_NEAR(g.yglobal(2), 1970.0f, 1e-3);
    EXPECT_EQ(g.hproj_text, " LOCAL LOCAL 0 METERS");
    EXPECT_EQ(g.vproj_text, " LOCAL METERS");
}

TEST(GeometryCart, FatalConditions) {
    {
        grid_geom g = testgrid::cart_grid(
            {.widths = {10, 10}, .heights = {10}, .depth_of = test::input_depth, .geometry = false});
        g.grid_proj.hunits = 1;  // FEET
        EXPECT_EQ(fatal_text([&] { geometry_cart(g); }), "ERROR: Input horizontal units must be meters");
        EXPECT_TRUE(g.areap.empty());
    }
    {
        // Cell 2 names cell 1 on its west side but cell 1 does not name it back.
        vec1<tel_cell> cells{make_cell(0, 0, 10, 10, {0, 0, 2, 0, 0, 0, 0, 0}),
                             make_cell(10, 0, 10, 10, {0, 0, 3, 0, 0, 0, 0, 0}),
                             make_cell(20, 0, 10, 10, {0, 0, 0, 0, 0, 0, 2, 0})};
        grid_geom g;
        tel_connectivity(g, cells, "t.tel");
        g.grid_type = 1;
        g.tel_file = "t.tel";
        EXPECT_EQ(
            fatal_text([&] { geometry_cart(g); }),
            "ERROR: Problem is calculating backwards cell to cell connectivity\n"
            "  In t.tel: cell 1 of the telescoping file has cell 2 of the telescoping file as a neighbor, "
            "which does not have it back");
    }
    {
        // A column of zero width: the north face of input cell 1 has no length.
        grid_geom g = testgrid::cart_grid(
            {.widths = {0, 10}, .heights = {10, 10}, .depth_of = test::input_depth, .geometry = false});
        g.grid_file = "g.cart";
        EXPECT_EQ(
            fatal_text([&] { geometry_cart(g); }),
            "ERROR: Problem in calculating cell face length at:\n  Cell: 1\n  Face: 1\n  Neighbor: 3\n"
            "  In g.cart: cell 1 (column 1, row 1) and cell 3 (column 1, row 2) share a face of zero or "
            "negative length (a column width or row height is not above 0)");
    }
    {
        grid_geom g = testgrid::cart_grid(
            {.widths = {10, 0, 10}, .heights = {10}, .depth_of = test::input_depth, .geometry = false});
        g.grid_file = "g.cart";
        EXPECT_EQ(
            fatal_text([&] { geometry_cart(g); }),
            "ERROR: Problem in calculating cell face length at:\n  Cell: 2\n  Face: 1\n"
            "  Neighbor: ghost cell\n"
            "  In g.cart: cell 2 (column 2, row 1) and the ghost cell outside cell 2 (column 2, row 1) share "
            "a face of zero or negative length (a column width or row height is not above 0)");
    }
}

}  // namespace
}  // namespace qel
