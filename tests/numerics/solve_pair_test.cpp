// The rule of the factor set shared by the u and v solves of a pair
// (solve_uv): the set is prepared once before both solves, from the matrix
// of u (of v when u has nothing to solve); a rebuild called for by either
// solve, on fresh or on kept factors, is made at the next pair.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "numerics/ilu.hpp"
#include "numerics/solver.hpp"
#include "solver_test_grids.hpp"

namespace qel {
namespace {

// u and v of one grid: the same acoef, their own sources, sinks and
// unknowns (v with a sink, so its diagonal and factors differ from u's).
struct pair_case {
    test::diffusion_case c;
    vec1<float> su_u, su_v, sp_u, sp_v, res_u, res_v, u, v;

    pair_case() {
        test::setup_case(
            c, test::cartesian_grid(16, 12), [](double x, double y) { return 0.1 * x - 0.05 * y; }, 0.0,
            solver_gmres, 40);
        const auto nt = static_cast<std::size_t>(c.g().ncells_total);
        sp_u.assign(nt, 0.0f);
        sp_v.assign(nt, 0.0f);
        for (int i = 1; i <= c.n(); ++i) sp_v(i) = -0.3f;
        res_u.assign(nt, 0.0f);
        res_v.assign(nt, 0.0f);
        restart();
    }

    // Fresh unknowns and sources: u and v start from zero inside, the ghost
    // values of the field at the boundary.
    void restart() {
        u = c.phi;
        v = c.phi;
        for (int i = 1; i <= c.n(); ++i) u(i) = v(i) = 0.0f;
        su_u = c.su;
        su_v = c.su;
        for (int i = 1; i <= c.n(); ++i) su_v(i) = 0.5f;
    }

    void pair() {
        solve_uv(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, {su_u, sp_u, res_u, u}, {su_v, sp_v, res_v, v});
        ASSERT_EQ(c.sm.solver_status, 1);
    }

    const ilu_kept& set() const { return c.sm.ilu_keep[1]; }

    // The factor entries held by the shared set.
    std::vector<float> kept_factors() const {
        const ilu_kept& k = set();
        const int n = c.n();
        return {k.val.begin(), k.val.begin() + (k.idx(n + 1) - 1)};
    }

    // Fresh factors of the matrix (acoef, ap) that the set would hold.
    std::vector<float> fresh_factors(const vec1<float>& ap) const {
        csr_mat m;
        csr_init(c.g(), m);
        coef2csr(c.acoef, ap, m);
        int ierr = 0;
        ilutp(c.n(), c.sm.ilut_droptol, c.sm.ilut_permtol, c.sm.ilut_lfil, m, ierr);
        return {m.ilu_val.begin(), m.ilu_val.begin() + (m.ilu_idx(c.n() + 1) - 1)};
    }

    // Relaxed diagonals (relaxation 1): sum of acoef less the sink.
    vec1<float> diagonal(const vec1<float>& sp) const {
        vec1<float> ap(static_cast<std::size_t>(c.n()), 0.0f);
        for (int i = 1; i <= c.n(); ++i) {
            float s = 0.0f;
            for (int k = 1; k <= c.g().ncface(i); ++k) s += c.acoef(k, i);
            ap(i) = s - sp(i);
        }
        return ap;
    }

    // A much changed matrix: strong coupling in x.
    void stiffen() {
        for (int i = 1; i <= c.n(); ++i) {
            c.acoef(2, i) *= 400.0f;
            c.acoef(4, i) *= 400.0f;
        }
    }
};

TEST(solve_pair, a_rebuild_called_by_either_solve_is_made_at_the_next_pair) {
    // v at its limit on the fresh factors of the first pair.
    {
        SCOPED_TRACE("v at its limit on fresh factors");
        pair_case p;
        p.c.ctrl.nsweep(3) = 1;
        p.pair();
        ASSERT_TRUE(p.set().valid);
        EXPECT_EQ(p.kept_factors(), p.fresh_factors(p.diagonal(p.sp_u)));
        EXPECT_GE(p.set().fresh_iters, 1);
        EXPECT_TRUE(p.set().rebuild);

        // The next pair factors u's new matrix afresh, and v converges.
        p.c.ctrl.nsweep(3) = 40;
        p.stiffen();
        p.restart();
        p.pair();
        EXPECT_EQ(p.kept_factors(), p.fresh_factors(p.diagonal(p.sp_u)));
        EXPECT_FALSE(p.set().rebuild);
    }
    // u at its limit on kept factors: v of the same pair still runs on them.
    {
        SCOPED_TRACE("u at its limit on kept factors");
        pair_case p;
        p.pair();
        EXPECT_FALSE(p.set().rebuild);
        const std::vector<float> first = p.kept_factors();

        p.stiffen();
        p.restart();
        p.c.ctrl.nsweep(2) = 1;
        p.pair();
        EXPECT_EQ(p.kept_factors(), first);
        EXPECT_TRUE(p.set().rebuild);

        p.c.ctrl.nsweep(2) = 40;
        p.restart();
        p.pair();
        const std::vector<float> rebuilt = p.kept_factors();
        EXPECT_NE(rebuilt, first);
        EXPECT_EQ(rebuilt, p.fresh_factors(p.diagonal(p.sp_u)));
    }
    // u with nothing to solve: the set comes from v's matrix.
    {
        SCOPED_TRACE("u at rest");
        pair_case p;
        for (int i = 1; i <= p.c.g().ncells_total; ++i) p.u(i) = 0.0f;
        for (int i = 1; i <= p.c.n(); ++i) p.su_u(i) = 0.0f;
        p.pair();
        EXPECT_EQ(p.c.ctrl.resnorm(2), 0.0f);
        for (int i = 1; i <= p.c.n(); ++i) ASSERT_EQ(p.u(i), 0.0f);
        EXPECT_GT(p.c.ctrl.resnorm(3), 0.0f);
        EXPECT_EQ(p.kept_factors(), p.fresh_factors(p.diagonal(p.sp_v)));
        EXPECT_NE(p.kept_factors(), p.fresh_factors(p.diagonal(p.sp_u)));
    }
}

// Debug mode: a NaN in u's solution fails the pair with u's report and
// dump, whatever v gave; a NaN in v's alone with v's. Solved one after the
// other or at the same time alike.
TEST(solve_pair, debug_mode_reports_the_nan_of_u_before_that_of_v) {
    struct nan_case {
        bool in_u, in_v;
        int dumped_ivar;  // 0: nothing reported
    };
    for (int threads : {1, 2}) {
        for (const nan_case nc : {nan_case{false, false, 0}, nan_case{true, false, 2}, nan_case{false, true, 3},
                                  nan_case{true, true, 2}}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, NaN in u " << nc.in_u << ", in v " << nc.in_v);
            pair_case p;
            omp_set_num_threads(threads);
            p.c.rc.debug_mode = true;
            std::vector<std::pair<int, int>> dumped;
            p.c.sm.fail_dump = [&](int cell, int ivar) { dumped.emplace_back(cell, ivar); };
            if (nc.in_u) p.u(7) = std::numeric_limits<float>::quiet_NaN();
            if (nc.in_v) p.v(7) = std::numeric_limits<float>::quiet_NaN();
            testing::internal::CaptureStdout();
            solve_uv(p.c.g(), p.c.ctrl, p.c.fs.iwet, p.c.rc, p.c.sm, p.c.acoef, {p.su_u, p.sp_u, p.res_u, p.u},
                     {p.su_v, p.sp_v, p.res_v, p.v});
            const std::string out = testing::internal::GetCapturedStdout();
            if (nc.dumped_ivar == 0) {
                EXPECT_EQ(out, "");
                EXPECT_TRUE(dumped.empty());
                EXPECT_EQ(p.c.sm.solver_status, 1);
            } else {
                EXPECT_EQ(out, "isnan(phi(i))\n");
                ASSERT_EQ(dumped.size(), 1u);
                EXPECT_EQ(dumped[0].second, nc.dumped_ivar);
                EXPECT_TRUE(std::isnan((nc.dumped_ivar == 2 ? p.u : p.v)(dumped[0].first)));
                EXPECT_EQ(p.c.sm.solver_status, 0);
            }
        }
    }
}

}  // namespace
}  // namespace qel
