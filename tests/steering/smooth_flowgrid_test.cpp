// Neighbour smoothing of cell vector fields.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/der_test_grids.hpp"
#include "steering/smooth_flowgrid.hpp"

namespace {

using qel::vec1;

// A cell whose neighbours lie evenly on both sides averages a linear field back to its own value,
// so x and 3y hold inside the grid, while a cell at the edge has neighbours on one side and
// drifts.
TEST(SmoothFlowgrid, UniformAndInteriorLinearFieldsStayAsTheyAre) {
    const qel::grid_geom g = qel::dertest::uniform_cart(12, 10, 50.0f, 50.0f);
    const int nt = g.ncells_total;
    vec1<float> x(nt, 2.5f), y(nt, -0.1f);
    qel::smooth_work w;
    qel::smooth_flowgrid_vec(g, x, y, 5, w);
    for (int c = 1; c <= g.ncells; ++c) {
        EXPECT_FLOAT_EQ(x(c), 2.5f);
        EXPECT_FLOAT_EQ(y(c), -0.1f);
    }
    // phi = x: unchanged one pass deep inside the grid (4 neighbours each side)
    for (int c = 1; c <= nt; ++c) {
        x(c) = g.x(c);
        y(c) = 3.0f * g.y(c);
    }
    qel::smooth_flowgrid_vec(g, x, y, 2, w);
    for (int c = 1; c <= g.ncells; ++c) {
        // These bounds leave out two 50 m cells on each side, one for each pass, because the
        // second pass carries the edge cells' change one cell further in.
        const bool inner = g.x(c) > 100.0f && g.x(c) < 500.0f && g.y(c) > 100.0f && g.y(c) < 400.0f;
        if (!inner) continue;
        EXPECT_NEAR(x(c), g.x(c), 1e-3f);
        EXPECT_NEAR(y(c), 3.0f * g.y(c), 1e-3f);
    }
}

TEST(SmoothFlowgrid, PassesAverageWithTheNeighboursAndZeroPassesDoNothing) {
    const qel::grid_geom g = qel::dertest::uniform_cart(5, 1, 10.0f, 10.0f);
    vec1<float> x(g.ncells_total, 0.0f), y(g.ncells_total, 0.0f);
    int mid = 0;
    for (int c = 1; c <= g.ncells; ++c)
        if (std::fabs(g.x(c) - 25.0f) < 1.0f) mid = c;
    ASSERT_GT(mid, 0);
    x(mid) = 3.0f;
    qel::smooth_work w;
    qel::smooth_flowgrid_vec(g, x, y, 0, w);
    EXPECT_EQ(x(mid), 3.0f);
    qel::smooth_flowgrid_vec(g, x, y, 1, w);
    double sum = 0.0;
    for (int c = 1; c <= g.ncells; ++c) sum += x(c);
    // the middle cell and its two neighbours share the peak
    EXPECT_FLOAT_EQ(x(mid), 1.0f);
    EXPECT_NEAR(sum, 3.0, 1e-6);
}

}  // namespace
