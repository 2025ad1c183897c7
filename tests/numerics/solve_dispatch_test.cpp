// The solve dispatcher: relaxation, the normalised residual and its norm,
// the HYBRID iteration counts, storage of the Krylov solvers whatever the
// order of set-up, and the debug-mode NaN check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "numerics/solver.hpp"
#include "solver_test_grids.hpp"

namespace qel {
namespace {

using test::diffusion_case;

TEST(solver_default, sets_names_gmres_and_incomplete_lu_settings) {
    flow_ctrl ctrl;
    ctrl.isolver = 7;
    solver_mod sm;
    sm.solver_status = 0;
    solver_default(ctrl, sm);
    const std::array<std::string, 9> names = {
        "ADI", "GAUSS-SEIDEL", "GAUSS-SEIDEL-SOR", "BICGSTAB", "GMRES", "HYBRID", "SIP", "ICCG", "ICCGSTAB"};
    EXPECT_EQ(sm.solver_names, names);
    EXPECT_EQ(ctrl.isolver, 4);
    EXPECT_FLOAT_EQ(sm.ilut_droptol, 0.001f);
    EXPECT_FLOAT_EQ(sm.ilut_permtol, 0.5f);
    EXPECT_EQ(sm.ilut_lfil, 8);
    EXPECT_EQ(sm.solver_status, 1);
}

// A 4 x 3 system with unequal coefficients, a dry cell and an iterate that
// is not the solution; Gauss-Seidel with no sweeps leaves phi alone.
void residual_case(diffusion_case& c, float relax) {
    test::setup_case(
        c, test::cartesian_grid(4, 3), [](double x, double y) { return x - y; }, 0.0, solver_gauss_seidel, 0);
    const grid_geom& g = c.g();
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= 4; ++k) c.acoef(k, i) = 0.5f + 0.1f * static_cast<float>((i * k) % 7);
        c.sp(i) = -0.2f * static_cast<float>(i % 3);
        c.su(i) = 0.3f * static_cast<float>(i % 5) - 0.4f;
        c.phi(i) = 0.25f * static_cast<float>(i % 4);
    }
    c.fs.iwet(6) = 0;
    c.ctrl.relax(2) = relax;
}

TEST(solve, relaxation_residual_and_norm_follow_their_definitions) {
    for (float relax : {1.0f, 0.8f, 0.5f}) {
        diffusion_case c;
        residual_case(c, relax);
        const grid_geom& g = c.g();
        vec1<float> su = c.su;
        const vec1<float> phi0 = c.phi;
        solve(g, c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, 2);
        double sumsq = 0.0;
        for (int i = 1; i <= g.ncells; ++i) {
            double sa = 0.0, s = 0.0;
            for (int k = 1; k <= 4; ++k) {
                sa += c.acoef(k, i);
                s += c.acoef(k, i) * phi0(g.cell2cell(k, i));
            }
            const double ap = (sa - c.sp(i)) / relax;
            const double su_new = c.su(i) + (1.0 - relax) * phi0(i) * ap;
            if (relax == 1.0f) {
                EXPECT_EQ(su(i), c.su(i));
            } else {
                EXPECT_NEAR(su(i), su_new, 1e-5);
            }
            const double res = c.fs.iwet(i) * (s + su_new - ap * phi0(i)) / ap;
            EXPECT_NEAR(c.res(i), res, 1e-5) << "cell " << i;
            sumsq += res * res;
        }
        EXPECT_EQ(c.res(6), 0.0f);  // dry cell
        EXPECT_NEAR(c.ctrl.resnorm(2), std::sqrt(sumsq / g.ncells), 1e-5);
        EXPECT_EQ(c.ctrl.resnorm(1), 0.0f);  // other equations untouched
        for (int i = 1; i <= g.ncells_total; ++i) EXPECT_EQ(c.phi(i), phi0(i));
        EXPECT_EQ(c.sm.solver_status, 1);
    }
}

TEST(solve, hybrid_raises_sweeps_and_restores_the_first_three_baselines) {
    diffusion_case c;
    test::setup_case(
        c, test::cartesian_grid(8, 6), [](double x, double) { return x; }, 0.0, solver_hybrid, 0);
    const int base[] = {20, 5, 5, 3, 3};
    for (int k = 1; k <= 5; ++k) c.ctrl.nsweep(k) = c.ctrl.nsweep0(k) = base[k - 1];
    vec1<float> su = c.su;
    solve(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, 2);
    const int after[] = {20, 5, 5, 15, 15};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(c.ctrl.nsweep(k), after[k - 1]) << k;

    // A pressure correction far from converged goes to BiCGSTAB and leaves
    // the iteration counts as they are.
    for (int k = 1; k <= 5; ++k) c.ctrl.nsweep(k) = 7;
    c.phi.fill(0.0f);
    for (int i = c.g().ncells + 1; i <= c.g().ncells_total; ++i) c.phi(i) = static_cast<float>(c.exact(i));
    su = c.su;
    solve(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, 1);
    EXPECT_GT(c.ctrl.resnorm(1), 1e-4f);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(c.ctrl.nsweep(k), 7);
}

TEST(solve, krylov_storage_follows_the_final_solver_choice) {
    auto f = [](double x, double y) { return x + 2.0 * y; };
    {
        // Set up for SIP, then switched to GMRES afterwards (as the
        // hydrodynamic initialisation does on grids with joint cells).
        diffusion_case c;
        test::setup_case(c, test::cartesian_grid(10, 8), f, 0.0, solver_sip, 20);
        solver_alloc(c.g(), c.ctrl, c.sm);
        EXPECT_EQ(c.sm.csr.n, 0);
        c.ctrl.isolver = solver_gmres;
        test::solve_until(c, 1, 1e-6f, 50);
        EXPECT_EQ(c.sm.csr.n, c.g().ncells);
        EXPECT_EQ(c.sm.ilut_lfil, 8);
        EXPECT_LT(test::max_error(c), 1e-3);
    }
    for (int s : {solver_bicgstab, solver_hybrid}) {
        // Never set up at all.
        diffusion_case c;
        test::setup_case(c, test::cartesian_grid(10, 8), f, 0.0, s, 20);
        test::solve_until(c, 1, 1e-6f, 50);
        EXPECT_EQ(c.sm.csr.n, c.g().ncells);
        EXPECT_EQ(c.sm.ilut_lfil, 35);
        EXPECT_LT(test::max_error(c), 1e-3);
    }
    {
        diffusion_case c;
        test::setup_case(c, test::cartesian_grid(10, 8), f, 0.0, solver_bicgstab, 20);
        solver_alloc(c.g(), c.ctrl, c.sm);
        EXPECT_EQ(c.sm.ilut_lfil, 35);
        EXPECT_EQ(c.sm.csr.n, c.g().ncells);
    }
}

TEST(solve, debug_mode_reports_the_first_nan_and_fails_the_solve) {
    for (bool debug : {false, true}) {
        diffusion_case c;
        test::setup_case(
            c, test::cartesian_grid(4, 4), [](double, double) { return 1.0; }, 0.0, solver_gauss_seidel, 0);
        c.rc.debug_mode = debug;
        std::vector<std::pair<int, int>> dumped;
        c.sm.fail_dump = [&](int cell, int ivar) { dumped.emplace_back(cell, ivar); };
        c.phi(9) = std::numeric_limits<float>::quiet_NaN();
        c.phi(5) = std::numeric_limits<float>::quiet_NaN();
        vec1<float> su = c.su;
        testing::internal::CaptureStdout();
        solve(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, 3);
        const std::string out = testing::internal::GetCapturedStdout();
        if (debug) {
            EXPECT_EQ(out, "isnan(phi(i))\n");
            ASSERT_EQ(dumped.size(), 1u);
            EXPECT_EQ(dumped[0], std::make_pair(5, 3));
            EXPECT_EQ(c.sm.solver_status, 0);
        } else {
            EXPECT_EQ(out, "");
            EXPECT_TRUE(dumped.empty());
            EXPECT_EQ(c.sm.solver_status, 1);
        }
    }
}

TEST(solve, sip_and_iccg_report_divergence_gmres_does_not) {
    // Systems whose diagonal is far below the neighbour sum (indefinite) or
    // negative: the residual of SIP and of ICCG grows, or turns to NaN, and
    // they give up with status 0; GMRES reports nothing.
    struct divergence_case {
        int solver;
        float sp;
        int status;
    };
    for (const divergence_case d :
         {divergence_case{solver_sip, 3.5f, 0}, divergence_case{solver_iccg, 8.0f, 0},
          divergence_case{solver_gmres, 3.5f, 1}}) {
        diffusion_case c;
        test::setup_case(
            c, test::cartesian_grid(12, 10), [](double x, double) { return x; }, 0.0, d.solver, 30);
        for (int i = 1; i <= c.g().ncells; ++i) c.sp(i) = d.sp;  // ap = sum acoef - sp
        vec1<float> su = c.su;
        solve(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, 1);
        EXPECT_EQ(c.sm.solver_status, d.status) << solver_name_table[d.solver] << " sp " << d.sp;
    }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// Still water: a system whose iterate already solves it exactly (phi, su and
// the relaxation term all 0; phi = 1 with no source on a closed system gives
// the same). Every solver leaves phi bit for bit, the residual norm is 0, and
// the Krylov solvers return before building their factors.
TEST(solve, an_exactly_solved_system_returns_at_once_from_every_solver) {
    for (int s : {solver_gauss_seidel, solver_gs_sor, solver_bicgstab, solver_gmres, solver_hybrid,
                  solver_sip, solver_iccg, solver_iccgstab}) {
        for (float level : {0.0f, 1.0f}) {
            diffusion_case c;
            test::setup_case(
                c, test::cartesian_grid(12, 10), [level](double, double) { return level; }, 0.0, s, 20);
            c.ctrl.relax(1) = 0.7f;
            for (int i = 1; i <= c.g().ncells; ++i) c.phi(i) = level;
            const vec1<float> phi0 = c.phi;
            vec1<float> su = c.su;
            solve(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, 1);
            SCOPED_TRACE(solver_name_table[static_cast<std::size_t>(s)]);
            EXPECT_EQ(c.sm.solver_status, 1);
            EXPECT_EQ(c.ctrl.resnorm(1), 0.0f);
            for (int i = 1; i <= c.g().ncells_total; ++i) ASSERT_EQ(c.phi(i), phi0(i)) << "cell " << i;
            EXPECT_TRUE(c.sm.csr.ilu_val.empty());
        }
    }
    // Called directly, GMRES and BiCGSTAB make the same test themselves.
    for (int s : {solver_gmres, solver_bicgstab}) {
        diffusion_case c;
        test::setup_case(
            c, test::cartesian_grid(6, 5), [](double, double) { return 0.0; }, 0.0, s, 20);
        solver_alloc(c.g(), c.ctrl, c.sm);
        vec1<float> ap(static_cast<std::size_t>(c.n()), 0.0f);
        for (int i = 1; i <= c.n(); ++i)
            for (int k = 1; k <= c.g().ncface(i); ++k) ap(i) += c.acoef(k, i);
        if (s == solver_gmres) {
            pgmres(c.g(), c.sm, 20, c.acoef, ap, c.su, c.phi);
        } else {
            pbicgstab(c.g(), c.sm, 20, c.acoef, ap, c.su, c.phi);
        }
        for (int i = 1; i <= c.g().ncells_total; ++i) ASSERT_EQ(c.phi(i), 0.0f);
        EXPECT_TRUE(c.sm.csr.ilu_val.empty());
    }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// The incomplete-LU factors of the pressure correction and of u and v are
// kept between solves: reused while they serve, rebuilt once a solve on
// them needs more than twice the iterations of the solve just after their
// factorisation (or reaches its limit); other equations factor afresh.
TEST(solve, kept_factors_are_reused_until_the_rebuild_rule_calls) {
    for (int s : {solver_gmres, solver_bicgstab}) {
        SCOPED_TRACE(solver_name_table[static_cast<std::size_t>(s)]);
        diffusion_case c;
        test::setup_case(
            c, test::cartesian_grid(16, 12), [](double x, double y) { return x * y; }, 0.0, s, 40);
        auto run = [&c](int ivar) {
            vec1<float> su = c.su;
            solve(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, ivar);
        };
        run(1);
        const ilu_kept& pp = c.sm.ilu_keep[0];
        ASSERT_TRUE(pp.valid);
        EXPECT_FALSE(pp.rebuild);
        EXPECT_GE(pp.fresh_iters, 1);
        EXPECT_FALSE(c.sm.ilu_keep[1].valid);
        EXPECT_EQ(c.sm.ilu_set, -1);
        const std::vector<float> factors(pp.val.begin(), pp.val.end());
        auto same = [&pp, &factors] {
            return std::equal(factors.begin(), factors.end(), pp.val.begin(), pp.val.end());
        };

        // The same matrix again: the kept factors serve.
        for (int i = 1; i <= c.n(); ++i) c.phi(i) = 0.0f;
        run(1);
        EXPECT_FALSE(pp.rebuild);
        EXPECT_TRUE(same());

        // u and v share the second set; a transport equation keeps none.
        run(2);
        run(3);
        EXPECT_TRUE(c.sm.ilu_keep[1].valid);
        run(4);
        EXPECT_TRUE(same());

        // A much changed matrix (strong coupling in x): the old factors no
        // longer serve, the rule calls a rebuild and the next solve makes it.
        for (int i = 1; i <= c.n(); ++i) {
            c.acoef(2, i) *= 400.0f;
            c.acoef(4, i) *= 400.0f;
            c.su(i) = 1.0f;
            c.phi(i) = 0.0f;
        }
        c.ctrl.nsweep(1) = 2 * pp.fresh_iters;
        run(1);
        EXPECT_TRUE(pp.rebuild);
        run(1);
        EXPECT_FALSE(pp.rebuild);
        EXPECT_FALSE(same());

        // Reused factors reach the same solution as fresh ones.
        diffusion_case k, f;
        for (diffusion_case* d : {&k, &f}) {
            test::setup_case(
                *d, test::cartesian_grid(16, 12), [](double x, double y) { return x * y; }, 0.0, s, 5);
        }
        f.sm.ilu_reuse = false;
        test::solve_until(k, 1, 1e-6f, 60);
        test::solve_until(f, 1, 1e-6f, 60);
        EXPECT_LT(test::max_error(k), 1e-3);
        EXPECT_LT(test::max_error(f), 1e-3);
    }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// solve hands GMRES the residual it has just formed; a GMRES call of its
// own afterwards (another system, another source) must start from its own
// residual, and the hand-over must not change what solve reaches.
TEST(solve, the_residual_handed_to_gmres_serves_its_own_solve_only) {
    const auto field = [](double x, double y) { return x * y - 0.5 * x; };
    diffusion_case c, d;
    for (diffusion_case* e : {&c, &d})
        test::setup_case(*e, test::cartesian_grid(16, 12), field, 0.0, solver_gmres, 20);
    // Through solve: the handed residuals lead to the solution.
    test::solve_until(c, 1, 1e-6f, 60);
    EXPECT_LT(test::max_error(c), 1e-3);

    // A direct call on another system after a solve (with one cycle, so a
    // stale residual would show) gives what it gives after no solve at all.
    for (int sweeps : {0, 20}) {
        c.ctrl.nsweep(2) = sweeps;
        vec1<float> su = c.su;
        solve(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, 2);
        vec1<float> ap(static_cast<std::size_t>(c.n()), 0.0f);
        vec1<float> src(static_cast<std::size_t>(c.g().ncells_total), 0.0f), x = src, y = src;
        for (int i = 1; i <= c.n(); ++i) {
            for (int k = 1; k <= c.g().ncface(i); ++k) ap(i) += 2.0f * c.acoef(k, i);
            src(i) = 1.0f + 0.01f * static_cast<float>(i % 7);
        }
        solver_alloc(d.g(), d.ctrl, d.sm);
        pgmres(c.g(), c.sm, 1, c.acoef, ap, src, x);
        pgmres(d.g(), d.sm, 1, d.acoef, ap, src, y);
        for (int i = 1; i <= c.n(); ++i) ASSERT_EQ(x(i), y(i)) << "cell " << i << ", " << sweeps << " sweeps";
    }
}

// A Krylov solve takes its sums over fixed chunks of rows: on a system large
// enough for a team, any number of threads gives the same answer to the last
// bit (the incomplete-LU blocks are fixed by the system as well). With GMRES
// the team's solve is one region from the residual pass to the last cycle,
// the factors made in it when due: the solution, the residual and its norm,
// the factors and their count agree over successive solves on kept factors,
// on a transported field's own set, factored whole or in blocks.
TEST(solve, krylov_solves_give_the_same_bits_on_any_team) {
    const int saved = omp_get_max_threads();
    const auto field = [](double x, double y) {
        return std::sin(0.05 * x) * std::cos(0.07 * y) + 1e-4 * x * x;
    };
    struct outcome {
        vec1<float> phi, res, factors;
        float norm = 0.0f;
        long builds = 0;
    };
    // GMRES through both entry points and both factor layouts; BiCGSTAB,
    // which keeps its own regions, on the pressure correction's set.
    struct kind {
        int solver, ivar;
        bool blocks;
    };
    for (const kind& kd :
         {kind{solver_gmres, 1, false}, kind{solver_gmres, 1, true}, kind{solver_gmres, 5, false},
          kind{solver_gmres, 5, true}, kind{solver_bicgstab, 1, false}}) {
        const int solver = kd.solver, ivar = kd.ivar;
        const bool blocks = kd.blocks;
        SCOPED_TRACE("solver " + std::to_string(solver) + ", equation " + std::to_string(ivar) +
                     (blocks ? ", blocks" : ", whole"));
        diffusion_case base;
        // 10,800 cells: a solve takes a team.
        test::setup_case(base, test::cartesian_grid(120, 90), field, 0.0, solver, 3);
        if (blocks) base.sm.csr.ilu_block_rows = 4000;
        outcome first;
        for (int threads : {1, 3, 8}) {
            omp_set_num_threads(threads);
            diffusion_case c = base;
            ilu_kept keep;
            // Three solves: fresh factors, then the kept ones.
            for (int k = 0; k < 3; ++k) {
                vec1<float> su = c.su;
                if (ivar == 5) {
                    solve_field(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, ivar,
                                keep);
                } else {
                    solve(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, ivar);
                }
            }
            const ilu_kept& kept = ivar == 5 ? keep : c.sm.ilu_keep[0];
            outcome o{c.phi, c.res, {}, c.ctrl.resnorm(ivar), kept.builds};
            o.factors = blocks ? kept.blocks.at(3).ilu_val : kept.val;
            ASSERT_EQ(kept.blocks.empty(), !blocks);
            if (threads == 1) {
                first = o;
                continue;
            }
            EXPECT_EQ(o.norm, first.norm) << threads << " threads";
            EXPECT_EQ(o.builds, first.builds) << threads << " threads";
            ASSERT_EQ(o.factors.size(), first.factors.size());
            for (std::size_t i = 0; i < o.factors.size(); ++i)
                ASSERT_EQ(o.factors.data()[i], first.factors.data()[i])
                    << threads << " threads, factor entry " << i;
            for (int i = 1; i <= c.n(); ++i) {
                ASSERT_EQ(c.phi(i), first.phi(i)) << threads << " threads, cell " << i;
                ASSERT_EQ(c.res(i), first.res(i)) << threads << " threads, cell " << i;
            }
        }
    }
    omp_set_num_threads(saved);
}

// A transported field's own kept set asked for the two-part order is made
// in it, and its solves below the size worth a team, which then take two
// threads of the caller's team, give the same bits on any team; a set that
// does not ask keeps the cell order.
TEST(solve_field, own_set_in_the_two_part_order_gives_the_same_bits_on_any_team) {
    const int saved = omp_get_max_threads();
    const auto field = [](double x, double y) {
        return std::sin(0.05 * x) * std::cos(0.07 * y) + 1e-4 * x * x;
    };
    diffusion_case base;
    // 3,000 cells: below the size worth a team.
    test::setup_case(base, test::cartesian_grid(60, 50), field, 0.0, solver_gmres, 3);
    for (bool two_part : {true, false}) {
        SCOPED_TRACE(two_part ? "two-part order" : "cell order");
        vec1<float> first_phi, first_res;
        long first_builds = 0;
        for (int threads : {1, 2, 4}) {
            omp_set_num_threads(threads);
            diffusion_case c = base;
            ilu_kept keep;
            keep.two_part = two_part;
            // Three solves: fresh factors, then the kept ones.
            for (int k = 0; k < 3; ++k) {
                vec1<float> su = c.su;
                solve_field(c.g(), c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, 5, keep);
                ASSERT_EQ(c.sm.solver_status, 1);
            }
            EXPECT_EQ(keep.nd, two_part) << threads << " threads";
            if (threads == 1) {
                first_phi = c.phi;
                first_res = c.res;
                first_builds = keep.builds;
                continue;
            }
            EXPECT_EQ(keep.builds, first_builds) << threads << " threads";
            for (int i = 1; i <= c.n(); ++i) {
                ASSERT_EQ(c.phi(i), first_phi(i)) << threads << " threads, cell " << i;
                ASSERT_EQ(c.res(i), first_res(i)) << threads << " threads, cell " << i;
            }
        }
    }
    omp_set_num_threads(saved);
}

}  // namespace
}  // namespace qel
