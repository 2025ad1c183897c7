/*
 * Runs flow_crossdiff on small Cartesian grids whose viscosity and velocity gradients are filled
 * in the ghost cells too, then compares su and sv with what a uniform or a linear stress should
 * have added.
 */
#include "flow/cross_diffusion.hpp"

#include <gtest/gtest.h>

#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;
using test::setup_case;

TEST(CrossDiffusion, UniformStressAddsNothingUpToTheWalls) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 5, .ny = 4}), 0.0f, 10.0f, false);
    crossdiff_work work;
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.fs.vis(i) = 0.4f;
        c.fs.dux(i) = 0.01f, c.fs.duy(i) = -0.02f, c.fs.dvx(i) = 0.03f, c.fs.dvy(i) = 0.005f;
        // Two different non-zero starting values show that the call adds to su and sv and does not
        // overwrite them.
        c.fs.su(i) = 1.0f, c.fs.sv(i) = 2.0f;
    }
    c.fs.iwet(7) = 0;  // a dry neighbour stands in with the cell's own values
    flow_crossdiff(c.g, c.ds, work, c.fs);
    for (int i = 1; i <= c.g.ncells; ++i) {
        EXPECT_NEAR(c.fs.su(i), 1.0f, 1.0e-6f) << i;
        EXPECT_NEAR(c.fs.sv(i), 2.0f, 1.0e-6f) << i;
    }
}

TEST(CrossDiffusion, LinearStressGivesItsDivergence) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 5, .ny = 5}), 0.0f, 10.0f, false);
    crossdiff_work work;
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.fs.vis(i) = 1.0f;
        c.fs.h(i) = 1.0f;
        c.fs.dux(i) = 0.001f * c.g.x(i);  // d/dx (nu h du/dx) = 0.001
        c.fs.dvx(i) = 0.002f * c.g.y(i);  // d/dy (nu h dv/dx) = 0.002
        c.fs.duy(i) = 0.0f, c.fs.dvy(i) = 0.0f;
        c.fs.su(i) = 0.0f, c.fs.sv(i) = 0.0f;
    }
    flow_crossdiff(c.g, c.ds, work, c.fs);
    const int centre = test::cell_index(c.g, 3, 3);
    // The dux part gives 0.001 and the dvx part 0.002, so su gains 100 * 0.003 = 0.3, while sv
    // stays at zero because duy and dvy are zero.
    EXPECT_NEAR(c.fs.su(centre), 100.0f * 0.003f, 1.0e-5f);
    EXPECT_NEAR(c.fs.sv(centre), 0.0f, 1.0e-6f);
}

}  // namespace
}  // namespace qel
