// Gradient operators: every scheme reproduces the gradient of a linear
// field; stencils have the shapes the schemes imply; the wet-only operator
// leaves dry cells out and follows wetting and drying.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "der_test_grids.hpp"
#include "numerics/der_cell.hpp"
#include "numerics/der_eval.hpp"

namespace qel::dertest {
namespace {

constexpr float ax = 0.37f, by = -0.21f, c0 = 5.0f;
float linear(float x, float y) {
    return ax * x + by * y + c0;
}

enum class kind { cart_uniform, cart_stretched, tel, mesh };

grid_geom make_grid(kind k) {
    switch (k) {
        case kind::cart_uniform:
            return testgrid::cart_grid({.nx = 7, .ny = 6, .dx = 10.0f, .dy = 4.0f, .defaults = true});
        case kind::cart_stretched:
            return testgrid::cart_grid(
                {.widths = {3, 4, 6, 9, 5, 2, 7}, .heights = {2, 5, 3, 8, 4, 6}, .defaults = true});
        case kind::tel:
            return tel_grid(6, 6, 8.0f, 3, 4, 3, 4);
        default:
            return tri_mesh(8, 7, 5.0f, 0.15f);
    }
}

struct linear_case {
    kind grid;
    int scheme;
    bool joint_cells_exact;  // the scheme is exact at joint cells too
};

class linear_field : public ::testing::TestWithParam<linear_case> {};

// Interior cells (every neighbour active) get the exact gradient of a
// linear field, and a constant field a zero gradient. On telescoping grids
// the Green-Gauss face values at the fine side of a joint face are not taken
// at the face centre, so there only regular cells (and, for the least
// squares, every cell) are exact.
TEST_P(linear_field, ReproducesExactGradientAtInteriorCells) {
    const linear_case p = GetParam();
    der_case dc(make_grid(p.grid));
    dc.build(p.scheme);
    const vec1<float> phi = dc.field(linear);
    const grid_geom& g = dc.g;
    vec1<char> check(static_cast<std::size_t>(g.ncells_total), 0);
    int nchecked = 0;
    for (int i = 1; i <= g.ncells; ++i) {
        if (!interior(g, i)) continue;
        bool joint = false;
        for (int m = 1; m <= g.ncells_joint && g.grid_type != 2; ++m) joint = joint || g.cells_joint(m) == i;
        if (joint && !p.joint_cells_exact) continue;
        check(i) = 1;
        ++nchecked;
    }
    ASSERT_GT(nchecked, 5);
    for (der_op* op : {&dc.ds.grad_op_all, &dc.ds.grad_op_wet}) {
        // The reconstruction correction is lagged: it works on the gradient
        // the arrays hold on entry. Given the exact gradient, the corrected
        // evaluation must return it (the exact gradient is its fixed point).
        vec1<float> gx = dc.zeros(), gy = dc.zeros();
        if (op->scheme == der_cbggcr) {
            gx.fill(ax);
            gy.fill(by);
        }
        der_grad_eval(dc.ds, *op, g, 0, phi, gx, gy);
        const float tol = 2e-4f * (std::fabs(ax) + std::fabs(by));
        for (int i = 1; i <= g.ncells; ++i) {
            if (!check(i)) continue;
            EXPECT_NEAR(gx(i), ax, tol) << "cell " << i;
            EXPECT_NEAR(gy(i), by, tol) << "cell " << i;
        }
        // A fresh field starts from zero gradient arrays: the correction
        // would otherwise carry the linear field's gradient over.
        const vec1<float> flat = dc.field([](float, float) { return 3.0f; });
        gx.fill(0.0f);
        gy.fill(0.0f);
        der_grad_eval(dc.ds, *op, g, 0, flat, gx, gy);
        for (int i = 1; i <= g.ncells; ++i) {
            EXPECT_NEAR(gx(i), 0.0f, 1e-5f);
            EXPECT_NEAR(gy(i), 0.0f, 1e-5f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(schemes, linear_field,
                         ::testing::Values(linear_case{kind::cart_uniform, der_cbgg, true},
                                           linear_case{kind::cart_uniform, der_cbwlsfs, true},
                                           linear_case{kind::cart_uniform, der_cbfd, true},
                                           linear_case{kind::cart_stretched, der_cbgg, true},
                                           linear_case{kind::cart_stretched, der_cbwlsfs, true},
                                           linear_case{kind::cart_stretched, der_cbfd, true},
                                           linear_case{kind::tel, der_cbgg, false},
                                           linear_case{kind::tel, der_cbggcr, false},
                                           linear_case{kind::tel, der_cbwlsfs, true},
                                           linear_case{kind::mesh, der_cbggcr, true},
                                           linear_case{kind::mesh, der_cbwlsfs, true}));

// Uniform Cartesian cells: Green-Gauss, least squares and finite differences
// all give the central difference {east: 1/(2dx), west: -1/(2dx)} and the
// same in y; the own weight vanishes and is dropped.
TEST(gradient_stencils, UniformCartesianSchemesGiveCentralDifferences) {
    for (int scheme : {der_cbgg, der_cbwlsfs, der_cbfd}) {
        der_case dc(testgrid::cart_grid({.nx = 4, .ny = 4, .dx = 10.0f, .dy = 4.0f, .defaults = true}));
        dc.build(scheme);
        const der_op& op = dc.ds.grad_op_all;
        const int i = 6;  // column 2, row 2: interior
        ASSERT_EQ(op.nstenx(i), 2) << scheme;
        ASSERT_EQ(op.nsteny(i), 2) << scheme;
        EXPECT_EQ(op.istenx(1, i), dc.g.cell2cell(side_east, i));
        EXPECT_NEAR(op.wgx(1, i), 1.0f / 20.0f, 1e-7f);
        EXPECT_EQ(op.istenx(2, i), dc.g.cell2cell(side_west, i));
        EXPECT_NEAR(op.wgx(2, i), -1.0f / 20.0f, 1e-7f);
        EXPECT_EQ(op.isteny(1, i), dc.g.cell2cell(side_north, i));
        EXPECT_NEAR(op.wgy(1, i), 1.0f / 8.0f, 1e-7f);
        EXPECT_EQ(op.isteny(2, i), dc.g.cell2cell(side_south, i));
    }
}

// Ghost cells never get a stencil, with any scheme.
TEST(gradient_stencils, GhostCellsHaveNoStencil) {
    der_case dc(tel_grid(4, 4, 8.0f, 2, 3, 2, 3));
    dc.build(der_cbggcr);
    for (int i = dc.g.ncells + 1; i <= dc.g.ncells_total; ++i) {
        EXPECT_EQ(dc.ds.grad_op_all.nstenx(i), 0);
        EXPECT_EQ(dc.ds.grad_op_wet.nsteny(i), 0);
    }
}

// A dry cell has empty stencils in the wet-only operator and a dry
// neighbour appears in no stencil there; grad_op_all keeps using it. When
// the cell wets again the update pass restores its full stencils.
TEST(gradient_stencils, WetOnlyOperatorFollowsWettingAndDrying) {
    for (int scheme : {der_cbgg, der_cbwlsfs, der_cbfd}) {
        der_case dc(testgrid::cart_grid({.nx = 5, .ny = 5, .dx = 10.0f, .dy = 10.0f, .defaults = true}));
        dc.build(scheme);
        const grid_geom& g = dc.g;
        const int dry = 13;  // the centre cell
        const der_op& wet = dc.ds.grad_op_wet;
        const int before_x = wet.nstenx(dry);

        dc.fs.iwet(dry) = 0;  // the cell dries
        der_coef_update(dc.s, g, wet_flags{dc.fs.iwet, dc.fs.iwet1}, dc.is, dc.ds);
        ASSERT_EQ(dc.ds.der_nlist, 5);  // the cell and its four active neighbours
        EXPECT_EQ(wet.nstenx(dry), 0);
        EXPECT_EQ(wet.nsteny(dry), 0);
        for (int k = 1; k <= 4; ++k) {
            const int nb = g.cell2cell(k, dry);
            for (int j = 1; j <= wet.nstenx(nb); ++j) EXPECT_NE(wet.istenx(j, nb), dry) << scheme;
            for (int j = 1; j <= wet.nsteny(nb); ++j) EXPECT_NE(wet.isteny(j, nb), dry) << scheme;
        }
        EXPECT_EQ(dc.ds.grad_op_all.nstenx(dry), before_x);

        // Next step: nothing changes, nothing is rebuilt.
        dc.fs.iwet1 = dc.fs.iwet;
        der_coef_update(dc.s, g, wet_flags{dc.fs.iwet, dc.fs.iwet1}, dc.is, dc.ds);
        EXPECT_EQ(dc.ds.der_nlist, 0);

        dc.fs.iwet(dry) = 1;  // and wets again
        der_coef_update(dc.s, g, wet_flags{dc.fs.iwet, dc.fs.iwet1}, dc.is, dc.ds);
        EXPECT_EQ(wet.nstenx(dry), before_x);
    }
}

// Wet-only finite differences turn one-sided next to a dry neighbour and
// still give the slope of a linear field.
TEST(gradient_stencils, FiniteDifferencesTurnOneSidedBesideDryCells) {
    der_case dc(
        testgrid::cart_grid({.widths = {3, 5, 4, 6, 2}, .heights = {4, 2, 5, 3, 4}, .defaults = true}));
    dc.fs.iwet(dc.g.cell2cell(side_east, 13)) = 0;
    dc.fs.iwet(dc.g.cell2cell(side_north, 13)) = 0;
    dc.build(der_cbfd);
    const der_op& wet = dc.ds.grad_op_wet;
    EXPECT_EQ(wet.nstenx(13), 2);
    EXPECT_EQ(wet.nsteny(13), 2);
    const vec1<float> phi = dc.field(linear);
    EXPECT_NEAR(der_gradx_cell(wet, 13, phi), ax, 1e-5f);
    EXPECT_NEAR(der_grady_cell(wet, 13, phi), by, 1e-5f);
}

}  // namespace
}  // namespace qel::dertest
