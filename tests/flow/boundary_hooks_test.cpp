// The closed-basin boundary conditions the implicit step relies on.
#include "boundary/boundary_hooks.hpp"

#include <gtest/gtest.h>

#include "imp_fixture.hpp"

namespace qel {
namespace {

// A 3 by 2 grid has 3 faces on each of two sides and 2 on each of the others, so 10 wall faces;
// with no strings defined, none may be claimed by an open boundary.
TEST(ClosedBasinBoundaries, EveryGhostFaceIsAClosedEdge) {
    const grid_geom g = testgrid::cart_grid({.nx = 3, .ny = 2});
    bnd_state bs;
    bnd_init_closed(g, bs);
    EXPECT_EQ(bs.nwallfaces, 2 * 3 + 2 * 2);
    EXPECT_EQ(bnd_count(bs.qstr), 0);
    EXPECT_EQ(bnd_count(bs.xshstr), 0);
    // Indices above ncells are ghosts, so each listed cell and face pair must look out of the
    // grid.
    for (int j = 1; j <= bs.nwallfaces; ++j)
        EXPECT_GT(g.cell2cell(bs.wallfaces(j), bs.wallcells(j)), g.ncells);
}

TEST(ClosedBasinBoundaries, MomentumConditionsStopDryCellsAndCutDryFaces) {
    test::imp_case c;
    test::setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 1}), 0.5f, 10.0f, false);
    c.fs.acoef.fill(1.0f);
    // The sp of -5 differs from the -1 expected in a dry cell, so the checks can tell a
    // carried-over value from a reset one.
    for (int i = 1; i <= 3; ++i) c.fs.u(i) = c.fs.v(i) = c.fs.su(i) = c.fs.sv(i) = 1.0f, c.fs.sp(i) = -5.0f;
    c.fs.iwet(3) = 0;
    bound_uv(c.g, test::bnd_env(c), c.bs, c.fs);
    EXPECT_EQ(c.fs.u(3), 0.0f);
    EXPECT_EQ(c.fs.su(3), 0.0f);
    EXPECT_EQ(c.fs.spu(3), -1.0f);
    EXPECT_EQ(c.fs.spv(3), -1.0f);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(c.fs.acoef(k, 3), 0.0f);
    EXPECT_EQ(c.fs.spu(2), -5.0f);
    EXPECT_EQ(c.fs.acoef(2, 2), 0.0f);  // toward the dry cell
    EXPECT_EQ(c.fs.acoef(1, 2), 0.0f);  // toward a closed edge
    EXPECT_EQ(c.fs.acoef(4, 2), 1.0f);  // toward a wet cell
}

}  // namespace
}  // namespace qel
