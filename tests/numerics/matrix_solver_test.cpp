// Properties of the individual matrix solvers called directly: sweep counts,
// exactness of a sweep on a triangular system, determinism of the parallel
// sweeps, untouched ghost values, no iterations, and an already-solved system.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>

#include "numerics/solver.hpp"
#include "solver_test_grids.hpp"

namespace qel {
namespace {

using test::diffusion_case;

// Relaxed diagonal as solve forms it (relaxation 1, no implicit source).
vec1<float> diagonal(const diffusion_case& c) {
    // Sized for the active cells only, since ghost cells have no equation of their own, and zeroed
    // because the loop adds into it.
    vec1<float> ap(static_cast<std::size_t>(c.n()), 0.0f);
    for (int i = 1; i <= c.n(); ++i)
        for (int k = 1; k <= c.g().ncface(i); ++k) ap(i) += c.acoef(k, i);
    return ap;
}

using solver_fn = std::function<void(diffusion_case&, const vec1<float>&, int)>;

// Gives every solver one call shape, so a test can loop over them; run changes c.phi in place, and
// the name labels failure messages.
struct named_solver {
    const char* name;
    solver_fn run;
};

// The over-relaxed variants get a fixed factor of 1.5 here, so ns is the one setting a test
// varies.
const named_solver direct_solvers[] = {
    {"gauss_seidel", [](diffusion_case& c, const vec1<float>& ap,
                        int ns) { gauss_seidel(c.g(), c.sm, ns, c.acoef, ap, c.su, c.phi); }},
    {"gauss_seidel_sor", [](diffusion_case& c, const vec1<float>& ap,
                            int ns) { gauss_seidel_sor(c.g(), c.sm, ns, 1.5f, c.acoef, ap, c.su, c.phi); }},
    {"solv_sgs", [](diffusion_case& c, const vec1<float>& ap,
                    int ns) { solv_sgs(c.g(), c.sm, ns, c.acoef, ap, c.su, c.phi); }},
    {"solv_ssor", [](diffusion_case& c, const vec1<float>& ap,
                     int ns) { solv_ssor(c.g(), c.sm, ns, 1.5f, c.acoef, ap, c.su, c.phi); }},
    {"sip5", [](diffusion_case& c, const vec1<float>& ap,
                int ns) { sip5(c.g(), c.sm, ns, c.acoef, ap, c.su, c.phi); }},
    {"iccg5", [](diffusion_case& c, const vec1<float>& ap,
                 int ns) { iccg5(c.g(), c.sm, ns, c.acoef, ap, c.su, c.phi); }},
    {"iccgstab5", [](diffusion_case& c, const vec1<float>& ap,
                     int ns) { iccgstab5(c.g(), c.sm, ns, c.acoef, ap, c.su, c.phi); }},
    {"pgmres",
     [](diffusion_case& c, const vec1<float>& ap, int ns) {
         // The direct call bypasses solve, so the Krylov storage has to be made here first.
         // solver_alloc goes by the solver chosen in c.ctrl, which is why the tests looping over
         // this table set up with solver_gmres whichever entry they run.
         solver_alloc(c.g(), c.ctrl, c.sm);
         pgmres(c.g(), c.sm, ns, c.acoef, ap, c.su, c.phi);
     }},
    {"pbicgstab",
     [](diffusion_case& c, const vec1<float>& ap, int ns) {
         // c.ctrl still names GMRES at this point, so BiCGSTAB runs on storage made for that
         // choice.
         solver_alloc(c.g(), c.ctrl, c.sm);
         pbicgstab(c.g(), c.sm, ns, c.acoef, ap, c.su, c.phi);
     }},
};

TEST(matrix_solvers, no_iterations_leave_phi_and_every_solver_keeps_ghost_values) {
    for (const named_solver& s : direct_solvers) {
        diffusion_case c;
        test::setup_case(
            c, test::cartesian_grid(7, 5), [](double x, double y) { return x * y; }, 0.0, solver_gmres, 0);
        const vec1<float> ap = diagonal(c);
        const vec1<float> phi0 = c.phi;
        s.run(c, ap, 0);
        // The loop covers ghosts too: with zero iterations even a solver's preparation must leave
        // the whole array bit for bit.
        for (int i = 1; i <= c.g().ncells_total; ++i) EXPECT_EQ(c.phi(i), phi0(i)) << s.name;
        // phi still equals phi0 after the first run, so the same copy serves as the baseline for
        // this one.
        s.run(c, ap, 12);
        // Without this flag a solver that did nothing at all would pass the ghost check below.
        bool changed = false;
        for (int i = 1; i <= c.n(); ++i) changed |= c.phi(i) != phi0(i);
        EXPECT_TRUE(changed) << s.name;
        for (int i = c.n() + 1; i <= c.g().ncells_total; ++i) EXPECT_EQ(c.phi(i), phi0(i)) << s.name;
    }
}

// With a zero residual the scalar products a Krylov method divides by are zero as well, so an
// unguarded division would give 0/0 and spread NaN through phi.
TEST(matrix_solvers, a_solved_system_stays_put_without_nan) {
    for (const named_solver& s : direct_solvers) {
        diffusion_case c;  // zero source, zero ghosts, zero iterate
        test::setup_case(
            c, test::cartesian_grid(6, 6), [](double, double) { return 0.0; }, 0.0, solver_gmres, 0);
        const vec1<float> ap = diagonal(c);
        s.run(c, ap, 10);
        for (int i = 1; i <= c.n(); ++i) {
            EXPECT_TRUE(std::isfinite(c.phi(i))) << s.name;
            EXPECT_NEAR(c.phi(i), 0.0f, 1e-6) << s.name;
        }
    }
}

// A forward sweep in cell order is plain substitution when each cell depends on lower cells only:
// cell 1 sees just ghosts, cell 2 may then use the finished cell 1, and so on. Several threads
// would break that order, hence the single one.
TEST(gauss_seidel, one_sweep_solves_a_lower_triangular_system_on_one_thread) {
    omp_set_num_threads(1);
    diffusion_case c;
    test::setup_case(
        c, test::cartesian_grid(6, 5), [](double x, double y) { return x - 2.0 * y; }, 0.0,
        solver_gauss_seidel, 1);
    omp_set_num_threads(1);
    // Taken before coefficients are cleared, so it keeps their share. That does no harm, because
    // the sweep and the check below use the same ap.
    const vec1<float> ap = diagonal(c);
    for (int i = 1; i <= c.n(); ++i) {  // couple only to lower cells and ghosts
        // Faces 1 and 2 lead to higher-numbered cells. Those that lead to a ghost keep their
        // coefficient, as ghost values are fixed during the sweep.
        for (int k = 1; k <= 2; ++k)
            if (c.g().cell2cell(k, i) <= c.n()) c.acoef(k, i) = 0.0f;
    }
    gauss_seidel(c.g(), c.sm, 1, c.acoef, ap, c.su, c.phi);
    for (int i = 1; i <= c.n(); ++i) {
        double s = c.su(i);
        for (int k = 1; k <= 4; ++k) s += c.acoef(k, i) * c.phi(c.g().cell2cell(k, i));
        EXPECT_NEAR(ap(i) * c.phi(i), s, 1e-4) << i;
    }
    // The thread count outlives the test, so it is set to two for whatever runs next.
    omp_set_num_threads(2);
}

TEST(gauss_seidel, sweep_counts_and_unit_omega) {
    diffusion_case a, b;
    auto f = [](double x, double y) { return 0.5 * x + y; };
    test::setup_case(a, test::cartesian_grid(9, 7), f, 0.0, solver_gauss_seidel, 0);
    test::setup_case(b, test::cartesian_grid(9, 7), f, 0.0, solver_gauss_seidel, 0);
    const vec1<float> ap = diagonal(a);
    // solv_sgs with 15 sweeps does 7 passes: the same as 14.
    solv_sgs(a.g(), a.sm, 15, a.acoef, ap, a.su, a.phi);
    solv_sgs(b.g(), b.sm, 14, b.acoef, ap, b.su, b.phi);
    // Exact equality is fair here, because both sides should perform the same operations.
    for (int i = 1; i <= a.n(); ++i) EXPECT_EQ(a.phi(i), b.phi(i));
    // omega = 1 agrees with the plain sweeps.
    solv_ssor(a.g(), a.sm, 6, 1.0f, a.acoef, ap, a.su, a.phi);
    solv_sgs(b.g(), b.sm, 6, b.acoef, ap, b.su, b.phi);
    gauss_seidel_sor(a.g(), a.sm, 5, 1.0f, a.acoef, ap, a.su, a.phi);
    gauss_seidel(b.g(), b.sm, 5, b.acoef, ap, b.su, b.phi);
    // One check covers both relaxed solvers, since the second pair of calls continues from the
    // iterates of the first. A tolerance is needed because the relaxed update may round
    // differently even at omega 1.
    for (int i = 1; i <= a.n(); ++i) EXPECT_NEAR(a.phi(i), b.phi(i), 1e-5);
}

// Each comparison is between two runs on the same number of threads, not between two and three. A
// sweep that read a neighbour while another thread updated it could differ from run to run.
TEST(gauss_seidel, parallel_sweeps_repeat_exactly) {
    for (int threads : {2, 3}) {
        diffusion_case a, b;
        auto f = [](double x, double y) { return std::sin(0.3 * x) + y; };
        test::setup_case(a, test::cartesian_grid(20, 15), f, 0.0, solver_gauss_seidel, 0);
        test::setup_case(b, test::cartesian_grid(20, 15), f, 0.0, solver_gauss_seidel, 0);
        omp_set_num_threads(threads);
        const vec1<float> ap = diagonal(a);
        gauss_seidel(a.g(), a.sm, 40, a.acoef, ap, a.su, a.phi);
        gauss_seidel(b.g(), b.sm, 40, b.acoef, ap, b.su, b.phi);
        solv_sgs(a.g(), a.sm, 40, a.acoef, ap, a.su, a.phi);
        solv_sgs(b.g(), b.sm, 40, b.acoef, ap, b.su, b.phi);
        for (int i = 1; i <= a.n(); ++i) EXPECT_EQ(a.phi(i), b.phi(i)) << threads;
    }
    omp_set_num_threads(2);
}

TEST(sip5, isolated_cell_gets_one_jacobi_step) {
    diffusion_case c;
    test::setup_case(
        c, test::cartesian_grid(1, 1), [](double x, double y) { return 3.0 + x + y; }, 0.0, solver_sip, 1);
    const vec1<float> ap = diagonal(c);
    sip5(c.g(), c.sm, 1, c.acoef, ap, c.su, c.phi);
    // All four neighbours of the single cell are ghosts, so the expected value is their
    // coefficient-weighted mean, whatever phi started from. The source is left out, as a field
    // linear in x and y has none.
    float s = 0.0f;
    for (int k = 1; k <= 4; ++k) s += c.acoef(k, 1) * c.phi(c.g().cell2cell(k, 1));
    EXPECT_FLOAT_EQ(c.phi(1), s / ap(1));
}

}  // namespace
}  // namespace qel
