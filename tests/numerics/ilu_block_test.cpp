// The incomplete-LU factors of large systems in fixed row blocks with
// overlaps, factored and applied in parallel.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "numerics/csr_matrix.hpp"
#include "numerics/ilu.hpp"
#include "solver_test_grids.hpp"

namespace qel {
namespace {

using test::diffusion_case;

// Systems of this many rows and more are factored in blocks here (instead
// of ilu_block_min_rows), so that small grids show the block form.
constexpr int block_rows = 1000;

// A 60 x 40 (2,400-cell) diffusion system.
diffusion_case& large_case() {
    static diffusion_case c = [] {
        diffusion_case d;
        test::setup_case(
            d, test::cartesian_grid(60, 40), [](double x, double y) { return 0.1 * x * y; }, 0.0,
            solver_gmres, 20);
        return d;
    }();
    return c;
}

void factor(const diffusion_case& c, csr_mat& csr, int rows = block_rows) {
    const grid_geom& g = c.g();
    csr_init(g, csr);
    csr.ilu_block_rows = rows;
    vec1<float> ap(static_cast<std::size_t>(g.ncells), 0.0f);
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) ap(i) += c.acoef(k, i);
    for (int i = 1; i <= g.ncells; ++i) ap(i) += 0.01f;
    coef2csr(c.acoef, ap, csr);
    int ierr = 0;
    ilutp(g.ncells, 0.001f, 0.5f, 8, csr, ierr);
    EXPECT_EQ(ierr, 0);
}

TEST(ilu_blocks, fixed_blocks_cover_the_rows_with_overlaps_of_two_grid_rows) {
    const diffusion_case& c = large_case();
    const int n = c.n();
    csr_mat csr;
    factor(c, csr);
    ASSERT_EQ(csr.ilu_blocks.size(), static_cast<std::size_t>(ilu_block_count));
    EXPECT_EQ(csr.ilu_own.front(), 1);
    EXPECT_EQ(csr.ilu_own.back(), n + 1);
    for (int b = 0; b < ilu_block_count; ++b) {
        const auto bb = static_cast<std::size_t>(b);
        EXPECT_LT(csr.ilu_own[bb], csr.ilu_own[bb + 1]);
        // Two grid rows of 60 cells on either side, within the system.
        EXPECT_EQ(csr.ilu_lo[bb], std::max(1, csr.ilu_own[bb] - 120));
        EXPECT_EQ(csr.ilu_hi[bb], std::min(n, csr.ilu_own[bb + 1] - 1 + 120));
        EXPECT_EQ(csr.ilu_blocks[bb].n, csr.ilu_hi[bb] - csr.ilu_lo[bb] + 1);
    }
    // Below the threshold the system is factored as a whole; so is one
    // whose overlap would pass half a block (here 60 x 40 in 8 blocks of
    // 300 rows needs at least 480 rows a block).
    for (int rows : {ilu_block_min_rows, 2401}) {
        csr_mat whole;
        factor(c, whole, rows);
        EXPECT_TRUE(whole.ilu_blocks.empty()) << rows;
    }
    diffusion_case narrow;
    test::setup_case(
        narrow, test::cartesian_grid(200, 15), [](double x, double) { return x; }, 0.0, solver_gmres, 5);
    csr_mat wide_band;
    factor(narrow, wide_band);
    EXPECT_TRUE(wide_band.ilu_blocks.empty());
}

TEST(ilu_blocks, factors_and_solves_do_not_depend_on_the_thread_count) {
    const diffusion_case& c = large_case();
    const int n = c.n();
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = std::sin(0.37f * static_cast<float>(i));
    std::vector<std::vector<float>> out;
    for (int threads : {1, 3}) {
        omp_set_num_threads(threads);
        csr_mat csr;
        factor(c, csr);
        std::vector<float> x(static_cast<std::size_t>(n), 0.0f);
        lusol_csr(n, csr, y.data(), x.data());
        // In place as well (the solve reads all of y before writing x).
        std::vector<float> z = y;
        lusol_csr(n, csr, z.data(), z.data());
        EXPECT_EQ(x, z);
        out.push_back(x);
    }
    omp_set_num_threads(2);
    EXPECT_EQ(out[0], out[1]);
}

// The solve inside a running team (as GMRES calls it) of scale * y, with
// the factors in blocks and whole, into another array and in place: the
// serial solve of the scaled right-hand side, bit for bit.
TEST(ilu_blocks, a_team_solves_the_scaled_right_hand_side_as_one_thread_does) {
    const diffusion_case& c = large_case();
    const int n = c.n();
    const float scale = 0.37f;
    std::vector<float> y(static_cast<std::size_t>(n)), ys(y.size());
    for (int i = 0; i < n; ++i) {
        y[static_cast<std::size_t>(i)] = std::cos(0.21f * static_cast<float>(i)) + 0.5f;
        ys[static_cast<std::size_t>(i)] = scale * y[static_cast<std::size_t>(i)];
    }
    for (int rows : {block_rows, ilu_block_min_rows}) {
        csr_mat csr;
        factor(c, csr, rows);
        EXPECT_EQ(csr.ilu_blocks.empty(), rows == ilu_block_min_rows);
        std::vector<float> expect(y.size(), 0.0f);
        lusol_csr(n, csr, ys.data(), expect.data());
        for (int threads : {1, 3}) {
            for (bool in_place : {false, true}) {
                std::vector<float> x(y.size(), -1.0f);
                if (in_place) x = y;
                const float* rhs = in_place ? x.data() : y.data();
#pragma omp parallel num_threads(threads)
                lusol_csr_team(n, csr, rhs, x.data(), scale);
                EXPECT_EQ(x, expect) << rows << " rows, " << threads << " threads, in place " << in_place;
            }
        }
    }
    omp_set_num_threads(2);
}

TEST(ilu_blocks, gmres_and_bicgstab_reach_the_solution_with_block_factors) {
    for (int s : {solver_gmres, solver_bicgstab}) {
        diffusion_case c;
        test::setup_case(
            c, test::cartesian_grid(60, 40), [](double x, double y) { return 0.1 * x * y; }, 0.0, s, 20);
        solver_alloc(c.g(), c.ctrl, c.sm);
        c.sm.csr.ilu_block_rows = block_rows;
        test::solve_until(c, 1, 1e-6f, 80);
        EXPECT_LT(test::max_error(c), 2e-3) << solver_name_table[static_cast<std::size_t>(s)];
        EXPECT_EQ(c.sm.ilu_keep[0].blocks.size(), static_cast<std::size_t>(ilu_block_count));
    }
}

}  // namespace
}  // namespace qel
