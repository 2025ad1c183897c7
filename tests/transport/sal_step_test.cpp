// The salinity step: coefficients by advection scheme, the iteration and
// its report lines, the open-boundary and dry-cell rules, the statistics
// line, and identical systems on any number of threads.
#include "transport/sal_step.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sal_test_support.hpp"
#include "transport/sal_boundary.hpp"

namespace qel {
namespace {

using saltest::console_capture;
using saltest::diag_scope;
using saltest::sal_case;

struct step_lines {
    std::vector<std::string> console, log;
};

// One step of case c with the console and the log captured.
step_lines run_step(sal_case& c) {
    diag_scope log;
    step_lines out;
    {
        console_capture con;
        c.step();
        out.console = con.lines();
    }
    out.log = log.lines();
    return out;
}

// A 6 x 4 basin at rest, 2 m deep, with a salinity gradient, a current and
// a face viscosity, so that every iteration has work to do.
sal_case busy_basin() {
    sal_case c(testgrid::cart_grid({.nx = 6, .ny = 4, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
               60.0f);
    for (int i = 1; i <= c.g.ncells_total; ++i) c.ss.sal(i) = c.ss.sal1(i) = 20.0f + 0.1f * c.g.x(i);
    c.uniform_current(0.3f, 0.1f);
    c.visk.fill(0.5f);
    return c;
}

TEST(SalinityStep, AdvectionSchemesGiveTheirFaceCoefficients) {
    // D = visk / Sc * hk * dsxy = 0.5 / 2 * 2 * 1 = 0.5; F from the current.
    for (int scheme = 0; scheme <= 18; ++scheme) {
        sal_case c = busy_basin();
        c.sp.sal_schmidt = 2.0f;
        c.sp.sal_maxit = 0;
        c.ctrl.advection_scheme = scheme;
        run_step(c);
        const int p = 8;  // an interior cell
        for (int k = 1; k <= 4; ++k) {
            const float d = 0.5f, f = c.fs.flux(k, p);
            float expect = d + std::max(0.0f, -f);  // upwind
            if (scheme == 2) expect = conv_hybrid(d, f);
            if (scheme == 3) expect = conv_powerlaw(d, f);
            if (scheme == 4) expect = conv_exponential(d, f);
            EXPECT_FLOAT_EQ(c.fs.acoef(k, p), expect) << "scheme " << scheme << " face " << k;
        }
    }
}

TEST(SalinityStep, IterationsAndTheirReportLines) {
    const auto iter = [](int n, float r) { return sal_iter_line(n, r); };
    // Convergence at iteration 1: still six iterations.
    {
        sal_case c(testgrid::cart_grid({.nx = 4, .ny = 3, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
                   60.0f);
        c.fill(35.0f);
        const step_lines l = run_step(c);
        EXPECT_EQ(c.ss.last_iter, 6);
        EXPECT_EQ(l.console[0], "Salinity: itersal  ResidueSal");
        EXPECT_EQ(l.console[1], iter(1, 0.0f));
        EXPECT_EQ(l.console[2], iter(6, 0.0f));
        EXPECT_EQ(l.log[0], "Salinity: itersal  ResidueSal");
        EXPECT_EQ(l.log[1], "              6     0.0000E+00");
        EXPECT_EQ(l.log[2], "   salavg=35.000, salmax(     1)=35.000, salmin(     1)=35.000");
        EXPECT_EQ(l.log.size(), 3u);
    }
    // No solve at all: the count 1 and the starting residual 100.
    {
        sal_case c = busy_basin();
        c.sp.sal_maxit = 0;
        const step_lines l = run_step(c);
        ASSERT_EQ(l.console.size(), 3u);
        EXPECT_EQ(l.console[1], "              1     0.1000E+03 ");
        EXPECT_EQ(l.log[1], "              1     0.1000E+03");
    }
    // The limit runs out: 1, 10, 20, 30 and the closing 31.
    {
        sal_case c = busy_basin();
        c.sp.sal_tol = -1.0f;
        const step_lines l = run_step(c);
        ASSERT_EQ(l.console.size(), 7u);
        const int counts[] = {1, 10, 20, 30, 31};
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(l.console[static_cast<std::size_t>(j) + 1].substr(0, 15),
                      iter(counts[j], 0.0f).substr(0, 15));
        EXPECT_EQ(l.log[1].substr(0, 15), "             31");
        EXPECT_EQ(c.ss.last_iter, 31);
    }
    // Convergence at iteration 10: no closing console line, the log gets 10.
    {
        std::vector<float> res;  // residual after 9 and after 10 iterations
        for (int m : {9, 10}) {
            sal_case c = busy_basin();
            c.sp.sal_tol = -1.0f;
            c.sp.sal_maxit = m;
            run_step(c);
            res.push_back(c.ctrl.resnorm(var_sal));
        }
        ASSERT_LT(res[1], res[0]);
        sal_case c = busy_basin();
        c.sp.sal_tol = 0.5f * (res[0] + res[1]);
        const step_lines l = run_step(c);
        EXPECT_EQ(c.ss.last_iter, 10);
        ASSERT_EQ(l.console.size(), 4u);  // header, 1, 10, statistics
        EXPECT_EQ(l.console[2], iter(10, res[1]));
        EXPECT_EQ(l.log[1], iter(10, res[1]).substr(0, 30));
    }
}

TEST(SalinityStep, OpenBoundaryFacesByTheDirectionOfTheirFlux) {
    struct face_case {
        const char* name;
        float flux;  // at the west boundary face of cell 1
        int ghost_wet;
        float ghost;   // salinity of the ghost cell after bound_sal
        float inflow;  // what the face adds to susal(1)
    };
    // Start salinity 35 at the boundary cell, series value 30: 65 flows in.
    const std::vector<face_case> cases = {
        {"inflow", -2.0f, 1, 65.0f, 65.0f * (1.0f + 2.0f)},
        {"inflow from a dry ghost", -2.0f, 0, 65.0f, 0.0f},
        {"no flow", 0.0f, 1, 20.0f, 0.0f},
        {"outflow", 2.0f, 1, 20.0f, 0.0f},
    };
    for (const face_case& k : cases) {
        sal_case c(testgrid::cart_grid({.nx = 3, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
                   60.0f);
        c.fill(20.0f);
        c.side_boundary(4, 30.0f, 35.0f);
        const int west = 4, ghost = c.g.cell2cell(west, 1);
        c.fs.iwet(ghost) = k.ghost_wet;
        c.visk.fill(0.5f);  // D = 0.5 * 2 * 1 = 1
        c.fs.flux(west, 1) = k.flux;
        coeffsourcesink_sal(c.g, c.ctrl, c.fs, c.visk, conv_upwind, 1.0f, c.ss, c.fs.acoef, c.fs.sp,
                            c.ss.susal);
        const float susal0 = c.ss.susal(1), sp0 = c.fs.sp(1);
        const float a = c.fs.acoef(west, 1) * static_cast<float>(k.ghost_wet);
        bound_sal(c.g, c.fs.iwet, c.fs.flux, c.sp, c.ss, c.fs.acoef, c.fs.sp);
        EXPECT_FLOAT_EQ(c.ss.sal(ghost), k.ghost) << k.name;
        EXPECT_FLOAT_EQ(c.ss.susal(1) - susal0, k.inflow) << k.name;
        EXPECT_FLOAT_EQ(sp0 - c.fs.sp(1), k.flux < 0.0f ? a : 0.0f) << k.name;
        EXPECT_EQ(c.fs.acoef(west, 1), 0.0f) << k.name;
    }
}

TEST(SalinityStep, DryCellsKeepTheSaltOfTheWaterTheyHold) {
    // Cells 30 | dry 20 | 34 in a channel without flow: the dry cell holds
    // the water it had when it dried, and its salt with it.
    sal_case c(testgrid::cart_grid({.nx = 3, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
               60.0f);
    c.fill(0.0f);
    c.ss.sal(1) = c.ss.sal1(1) = 30.0f;
    c.ss.sal(2) = c.ss.sal1(2) = 20.0f;
    c.ss.sal(3) = c.ss.sal1(3) = 34.0f;
    c.fs.iwet(2) = 0;
    c.visk.fill(1.0f);
    for (int n = 0; n < 3; ++n) run_step(c);
    EXPECT_FLOAT_EQ(c.ss.sal(2), 20.0f);
    // The wet cells took nothing from the dry one.
    EXPECT_FLOAT_EQ(c.ss.sal(1), 30.0f);
    EXPECT_FLOAT_EQ(c.ss.sal(3), 34.0f);

    // A dry cell among dry cells keeps its own value too.
    sal_case d(
        testgrid::cart_grid({.widths = {10.0f, 10.0f, 10.0f}, .heights = {5.0f, 5.0f}, .defaults = true}),
        2.0f, 60.0f);
    d.fill(0.0f);
    for (int i = 1; i <= 6; ++i) d.fs.iwet(i) = 0;
    d.ss.sal(1) = 10.0f, d.ss.sal(2) = 15.0f, d.ss.sal(3) = 20.0f, d.ss.sal(5) = 40.0f;
    coeffsourcesink_sal(d.g, d.ctrl, d.fs, d.visk, conv_upwind, 1.0f, d.ss, d.fs.acoef, d.fs.sp, d.ss.susal);
    bound_sal(d.g, d.fs.iwet, d.fs.flux, d.sp, d.ss, d.fs.acoef, d.fs.sp);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(d.fs.acoef(k, 2), 0.0f);
    EXPECT_FLOAT_EQ(d.ss.susal(2) / -d.fs.sp(2), 15.0f);
}

TEST(SalinityStep, StatisticsLineOfTheWetCells) {
    sal_case c(testgrid::cart_grid({.nx = 3, .ny = 2, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
               60.0f);
    c.fill(35.0f);
    EXPECT_EQ(sal_minmax_line(c.g, c.fs.iwet, c.ss.sal),
              "   salavg=35.000, salmax(     1)=35.000, salmin(     1)=35.000");
    c.ss.sal(2) = 36.0f;  // first of two equal maxima wins
    c.ss.sal(5) = 36.0f;
    c.ss.sal(4) = 3.0f;
    c.fs.iwet(6) = 0;
    c.ss.sal(6) = 0.0f;  // dry: not counted
    EXPECT_EQ(sal_minmax_line(c.g, c.fs.iwet, c.ss.sal),
              "   salavg=29.000, salmax(     2)=36.000, salmin(     4)= 3.000");
    for (int i = 1; i <= 6; ++i) c.fs.iwet(i) = 0;
    EXPECT_EQ(sal_minmax_line(c.g, c.fs.iwet, c.ss.sal),
              "   salavg= 0.000, salmax(     1)=******, salmin(     1)=******");

    // A grid of several thousand cells, scanned by a team: equal extremes
    // in different parts of it still name the first cell holding them, and
    // the mean is that of every wet cell, on 1 and 8 threads.
    const int saved = omp_get_max_threads();
    sal_case big(testgrid::cart_grid({.nx = 100, .ny = 50, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
                 60.0f);
    big.fill(20.0f);
    for (int i : {1999, 4801}) big.ss.sal(i) = 31.0f;
    for (int i : {3072, 3073, 4500}) big.ss.sal(i) = 9.0f;
    big.ss.sal(2222) = 50.0f;  // dry: neither extreme nor in the mean
    big.fs.iwet(2222) = 0;
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        EXPECT_EQ(sal_minmax_line(big.g, big.fs.iwet, big.ss.sal),
                  "   salavg=19.998, salmax(  1999)=31.000, salmin(  3072)= 9.000")
            << threads << " threads";
    }
    omp_set_num_threads(saved);
}

TEST(SalinityStep, SystemsAreTheSameOnOneAndEightThreads) {
    const auto make = [] {
        sal_case c(testgrid::cart_grid({.nx = 80, .ny = 60, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                   2.0f, 30.0f);
        for (int i = 1; i <= c.g.ncells_total; ++i)
            c.ss.sal(i) = c.ss.sal1(i) =
                20.0f + 10.0f * std::sin(0.01f * c.g.x(i)) * std::cos(0.013f * c.g.y(i));
        for (int i = 1; i <= c.g.ncells; ++i)
            for (int k = 1; k <= 4; ++k) {
                c.fs.flux(k, i) = 0.5f * std::sin(0.7f * static_cast<float>(i) + static_cast<float>(k));
                c.visk(k, i) = 0.1f + 0.05f * static_cast<float>(k);
            }
        for (int i = 7; i <= c.g.ncells; i += 97) c.fs.iwet(i) = 0;
        c.side_boundary(4, 2.0f, 30.0f);
        c.side_boundary(2, -1.0f, 25.0f);
        return c;
    };
    const int saved = omp_get_max_threads();
    std::vector<sal_case> runs;
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        sal_case c = make();
        coeffsourcesink_sal(c.g, c.ctrl, c.fs, c.visk, conv_upwind, 1.0f, c.ss, c.fs.acoef, c.fs.sp,
                            c.ss.susal);
        bound_sal(c.g, c.fs.iwet, c.fs.flux, c.sp, c.ss, c.fs.acoef, c.fs.sp);
        runs.push_back(std::move(c));
    }
    omp_set_num_threads(saved);
    const sal_case &a = runs[0], &b = runs[1];
    for (int i = 1; i <= a.g.ncells; ++i) {
        ASSERT_EQ(a.fs.sp(i), b.fs.sp(i)) << i;
        ASSERT_EQ(a.ss.susal(i), b.ss.susal(i)) << i;
        for (int k = 1; k <= 4; ++k) ASSERT_EQ(a.fs.acoef(k, i), b.fs.acoef(k, i)) << i << " " << k;
    }
    for (int i = 1; i <= a.g.ncells_total; ++i) ASSERT_EQ(a.ss.sal(i), b.ss.sal(i)) << i;

    // The solved fields agree to the solver's tolerance.
    std::vector<vec1<float>> solved;
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        sal_case c = make();
        run_step(c);
        solved.push_back(c.ss.sal);
    }
    omp_set_num_threads(saved);
    for (int i = 1; i <= a.g.ncells; ++i) EXPECT_NEAR(solved[0](i), solved[1](i), 1.0e-3f) << i;
}

// With HLPA on regular cells the step forms its sources in one pass: every
// cell gets the very bits of susal corrected by the deferred correction's
// own face pass, with dry cells, open boundaries and both flux signs, on 1
// and 8 threads.
TEST(SalinityStep, HlpaSourcesInOnePassAreThoseOfTheCorrection) {
    const int saved = omp_get_max_threads();
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        sal_case c(testgrid::cart_grid({.nx = 80, .ny = 60, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
                   2.0f, 30.0f);
        for (int i = 1; i <= c.g.ncells_total; ++i)
            c.ss.sal(i) = 20.0f + 10.0f * std::sin(0.01f * c.g.x(i)) * std::cos(0.013f * c.g.y(i));
        for (int i = 1; i <= c.g.ncells; ++i) {
            c.ss.susal(i) = 3.0f * std::cos(0.3f * static_cast<float>(i));
            for (int k = 1; k <= 4; ++k)
                c.fs.flux(k, i) = 0.5f * std::sin(0.7f * static_cast<float>(i) + static_cast<float>(k));
        }
        for (int i = 7; i <= c.g.ncells; i += 97) c.fs.iwet(i) = 0;
        c.side_boundary(4, 2.0f, 30.0f);
        vec1<float> want(c.ss.susal), got(c.ss.susal.size(), -1.0f);
        defcorhlpa(c.g, c.fs, c.defcor, c.ss.sal, want);
        deferred_state own;
        deferred_alloc(c.g, own);
        sal_sources_hlpa(c.g, c.fs, c.ss, own.face_cor, got);
        int corrected = 0;
        for (int i = 1; i <= c.g.ncells_total; ++i) {
            ASSERT_EQ(got(i), want(i)) << "cell " << i << ", " << threads << " threads";
            if (got(i) != c.ss.susal(i)) ++corrected;
        }
        EXPECT_GT(corrected, c.g.ncells / 2);
    }
    omp_set_num_threads(saved);
}

// A hot start records the start salinity of the boundary cells again from
// the restored field: from then on the inflow is the series value plus the
// salinity at the restart, and the restarted run leaves the uninterrupted one.
TEST(SalinityStep, RestartedRunTakesItsInflowFromTheSalinityAtTheRestart) {
    const auto make = [] {
        sal_case c(testgrid::cart_grid({.nx = 10, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2.0f,
                   10.0f);
        c.fill(20.0f);
        c.uniform_current(0.2f, 0.0f);
        c.side_boundary(4, 5.0f, 20.0f);  // 25 ppt flows in
        c.side_boundary(2, 0.0f, 20.0f);
        return c;
    };
    sal_case whole = make(), restarted = make();
    for (int n = 0; n < 10; ++n) {
        if (n == 5) sal_bnd_start(restarted.ss.sal, restarted.sp);  // what the hot start does
        run_step(whole);
        run_step(restarted);
    }
    const int ghost = whole.g.cell2cell(4, 1);
    EXPECT_FLOAT_EQ(whole.ss.sal(ghost), 25.0f);
    EXPECT_FLOAT_EQ(restarted.ss.sal(ghost), 5.0f + restarted.sp.salbnd(1).sal0(1));
    EXPECT_GT(restarted.sp.salbnd(1).sal0(1), 20.5f);
    EXPECT_GT(restarted.ss.sal(1), whole.ss.sal(1));
}

// A closed 30 x 20 basin with a salinity front and a rotating current whose
// face fluxes come from a stream function (every cell's fluxes sum to zero,
// the walls carry none): steps on the field's kept incomplete-LU factors
// and steps that factor afresh for every solve both keep the salt, agree to
// the solver's tolerance, and the kept set is made far less often than it
// is used, again after the pattern changes.
TEST(SalinityStep, StepsOnKeptFactorsKeepTheSaltAndTheAnswer) {
    constexpr int nx = 30, ny = 20;
    constexpr float dx = 10.0f, depth = 2.0f;
    const auto make = [&] {
        sal_case c(testgrid::cart_grid({.nx = nx, .ny = ny, .dx = dx, .dy = dx, .defaults = true}), depth,
                   20.0f);
        const float lx = nx * dx, ly = ny * dx, amp = 0.4f * depth * lx / 3.14159265f;
        const auto psi = [&](float x, float y) {
            return amp * std::sin(3.14159265f * x / lx) * std::sin(3.14159265f * y / ly);
        };
        const float x0g = c.g.x(1) - 0.5f * dx, y0g = c.g.y(1) - 0.5f * dx;
        for (int i = 1; i <= c.g.ncells; ++i) {
            const float xa = c.g.x(i) - 0.5f * dx - x0g, xb = xa + dx;
            const float ya = c.g.y(i) - 0.5f * dx - y0g, yb = ya + dx;
            for (int k = 1; k <= c.g.ncface(i); ++k) {
                float q = 0.0f;
                switch (c.g.face_dir(k, i)) {
                    case side_north:
                        q = psi(xa, yb) - psi(xb, yb);
                        break;
                    case side_east:
                        q = psi(xb, yb) - psi(xb, ya);
                        break;
                    case side_south:
                        q = psi(xb, ya) - psi(xa, ya);
                        break;
                    case side_west:
                        q = psi(xa, ya) - psi(xa, yb);
                        break;
                    default:
                        break;
                }
                c.fs.flux(k, i) = -q;
            }
        }
        for (int i = 1; i <= c.g.ncells_total; ++i)
            c.ss.sal(i) = c.ss.sal1(i) = c.g.x(i) - x0g < 0.5f * lx ? 30.0f : 10.0f;
        c.visk.fill(0.5f);
        c.ctrl.advection_scheme = 5;  // HLPA: deferred corrections change the source every iteration
        return c;
    };
    const auto salt = [](const sal_case& c) {
        double m = 0.0;
        for (int i = 1; i <= c.g.ncells; ++i)
            m += static_cast<double>(c.ss.sal(i)) * c.g.areap(i) * c.fs.h1(i);
        return m;
    };
    diag_scope log;
    console_capture con;
    // One thread: the answer does not depend on the count (tested above),
    // and a team spinning on a system this small only slows a busy machine.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    std::vector<vec1<float>> fields;
    for (bool reuse : {true, false}) {
        sal_case c = make();
        c.sm.ilu_reuse = reuse;
        const double m0 = salt(c);
        for (int n = 0; n < 8; ++n) c.step();
        EXPECT_NEAR(salt(c) / m0, 1.0, 1.0e-5) << "reuse " << reuse;
        fields.push_back(c.ss.sal);
        if (reuse) {
            EXPECT_GE(c.ss.ilu.solves, 8 * 6);
            EXPECT_LE(c.ss.ilu.builds, 4);
            // A new pattern (solver_alloc for a new grid) makes the set anew.
            const long before = c.ss.ilu.builds;
            solver_alloc(c.g, c.ctrl, c.sm);
            c.step();
            EXPECT_EQ(c.ss.ilu.builds, before + 1);
        } else {
            EXPECT_EQ(c.ss.ilu.solves, 0);
        }
    }
    omp_set_num_threads(saved);
    float worst = 0.0f;
    for (int i = 1; i <= nx * ny; ++i) worst = std::max(worst, std::fabs(fields[0](i) - fields[1](i)));
    EXPECT_LT(worst, 2.0e-3f);
}

}  // namespace
}  // namespace qel
