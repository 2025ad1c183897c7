// Neighbour smoothing of cell vector fields.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>

#include "numerics/der_test_grids.hpp"
#include "numerics/smooth_flowgrid.hpp"

namespace {

using qel::vec1;

TEST(SmoothFlowgrid, UniformAndInteriorLinearFieldsStayAsTheyAre) {
    const qel::grid_geom g =
        qel::testgrid::cart_grid({.nx = 12, .ny = 10, .dx = 50.0f, .dy = 50.0f, .defaults = true});
    const int nt = g.ncells_total;
    vec1<float> x(nt, 2.5f), y(nt, -0.1f);
    const vec1<int> wet(nt, 1);
    qel::smooth_work w;
    qel::smooth_flowgrid_vec(g, wet, x, y, 5, w);
    for (int c = 1; c <= g.ncells; ++c) {
        EXPECT_FLOAT_EQ(x(c), 2.5f);
        EXPECT_FLOAT_EQ(y(c), -0.1f);
    }
    // phi = x: unchanged one pass deep inside the grid (4 neighbours each side)
    for (int c = 1; c <= nt; ++c) {
        x(c) = g.x(c);
        y(c) = 3.0f * g.y(c);
    }
    qel::smooth_flowgrid_vec(g, wet, x, y, 2, w);
    for (int c = 1; c <= g.ncells; ++c) {
        const bool inner = g.x(c) > 100.0f && g.x(c) < 500.0f && g.y(c) > 100.0f && g.y(c) < 400.0f;
        if (!inner) continue;
        EXPECT_NEAR(x(c), g.x(c), 1e-3f);
        EXPECT_NEAR(y(c), 3.0f * g.y(c), 1e-3f);
    }
}

TEST(SmoothFlowgrid, PassesAverageWithTheNeighboursAndZeroPassesDoNothing) {
    const qel::grid_geom g =
        qel::testgrid::cart_grid({.nx = 5, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    vec1<float> x(g.ncells_total, 0.0f), y(g.ncells_total, 0.0f);
    int mid = 0;
    for (int c = 1; c <= g.ncells; ++c)
        if (std::fabs(g.x(c) - 25.0f) < 1.0f) mid = c;
    ASSERT_GT(mid, 0);
    x(mid) = 3.0f;
    const vec1<int> wet(g.ncells_total, 1);
    qel::smooth_work w;
    qel::smooth_flowgrid_vec(g, wet, x, y, 0, w);
    EXPECT_EQ(x(mid), 3.0f);
    qel::smooth_flowgrid_vec(g, wet, x, y, -2, w);
    EXPECT_EQ(x(mid), 3.0f);
    qel::smooth_flowgrid_vec(g, wet, x, y, 1, w);
    double sum = 0.0;
    for (int c = 1; c <= g.ncells; ++c) sum += x(c);
    // the middle cell and its two neighbours share the peak
    EXPECT_FLOAT_EQ(x(mid), 1.0f);
    EXPECT_NEAR(sum, 3.0, 1e-6);
}

// Only wet active cells are written, and only wet active neighbours count:
// a dry cell keeps its value among wet neighbours, a wet cell among dry ones
// keeps its own, and a ghost cell is never averaged in nor changed.
TEST(SmoothFlowgrid, WetMeanLeavesDryAndGhostCellsAlone) {
    const qel::grid_geom g =
        qel::testgrid::cart_grid({.nx = 5, .ny = 5, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    const int n = g.ncells, nt = g.ncells_total;
    ASSERT_GT(nt, n);
    const auto at = [&](float x, float y) {
        for (int c = 1; c <= n; ++c)
            if (std::fabs(g.x(c) - x) < 1.0f && std::fabs(g.y(c) - y) < 1.0f) return c;
        return 0;
    };
    const int centre = at(25.0f, 25.0f), corner = at(5.0f, 5.0f);
    ASSERT_GT(centre, 0);
    ASSERT_GT(corner, 0);
    vec1<int> wet(nt, 1);
    vec1<float> a(nt, 0.0f);
    for (int c = 1; c <= n; ++c) a(c) = static_cast<float>(c);
    for (int c = n + 1; c <= nt; ++c) a(c) = 1000.0f;  // ghosts, wet by flag: must not count
    // the centre cell dry; the corner cell wet but with dry neighbours
    wet(centre) = 0;
    for (int k = 1; k <= g.ncface(corner); ++k) {
        const int nb = g.cell2cell(k, corner);
        if (nb >= 1 && nb <= n) wet(nb) = 0;
    }
    vec1<float> before = a;
    qel::smooth_work w;
    qel::smooth_flowgrid_scal(g, wet, a, 3, w);
    EXPECT_EQ(a(centre), before(centre));
    EXPECT_EQ(a(corner), before(corner));
    for (int c = n + 1; c <= nt; ++c) EXPECT_EQ(a(c), 1000.0f) << "ghost " << c;
    for (int c = 1; c <= n; ++c) {
        if (wet(c) == 0) {
            EXPECT_EQ(a(c), before(c)) << c;
        }
        EXPECT_LT(a(c), 100.0f) << "a ghost value reached cell " << c;
    }
    // one pass on a wet cell: the mean of itself and its wet active neighbours
    a = before;
    qel::smooth_flowgrid_scal(g, wet, a, 1, w);
    for (int c = 1; c <= n; ++c) {
        if (wet(c) == 0) continue;
        float s = before(c);
        int cnt = 1;
        for (int k = 1; k <= g.ncface(c); ++k) {
            const int nb = g.cell2cell(k, c);
            if (nb >= 1 && nb <= n && wet(nb) == 1) s += before(nb), ++cnt;
        }
        EXPECT_FLOAT_EQ(a(c), s / static_cast<float>(cnt)) << c;
    }
}

// The two phases of a pass make the result independent of the thread count.
TEST(SmoothFlowgrid, SameResultOnOneAndEightThreads) {
    const qel::grid_geom g =
        qel::testgrid::cart_grid({.nx = 80, .ny = 70, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    const int nt = g.ncells_total;
    vec1<int> wet(nt, 1);
    vec1<float> x(nt), y(nt);
    for (int c = 1; c <= nt; ++c) {
        x(c) = std::sin(0.37f * static_cast<float>(c));
        y(c) = std::cos(0.11f * static_cast<float>(c));
        if (c % 7 == 0) wet(c) = 0;
    }
    vec1<float> x1 = x, y1 = y, x8 = x, y8 = y;
    qel::smooth_work w;
    const int t0 = omp_get_max_threads();
    omp_set_num_threads(1);
    qel::smooth_flowgrid_vec(g, wet, x1, y1, 4, w);
    omp_set_num_threads(8);
    qel::smooth_flowgrid_vec(g, wet, x8, y8, 4, w);
    omp_set_num_threads(t0);
    for (int c = 1; c <= nt; ++c) {
        ASSERT_EQ(x1(c), x8(c)) << c;
        ASSERT_EQ(y1(c), y8(c)) << c;
    }
}

}  // namespace
