// Every matrix solver on the systems the flow model gives it: a symmetric
// Poisson problem on a 40 x 30 Cartesian grid with Dirichlet ghost values
// and a non-symmetric convection-diffusion problem on Cartesian,
// telescoping and mesh grids, on one and on four threads; the exact cases
// of the dispatcher's thresholds and of the HYBRID sweep counts; SIP on one
// row; and the rules of the incomplete-LU factorisation.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "der_test_grids.hpp"
#include "numerics/csr_matrix.hpp"
#include "numerics/ilu.hpp"
#include "numerics/solver.hpp"
#include "solver_test_grids.hpp"

namespace qel {
namespace {

// A linear cell equation with everything solve needs.
struct system_case {
    grid_geom g;
    mat1<float> acoef;
    vec1<float> su, sp, res, phi;
    flow_state fs;
    flow_ctrl ctrl;
    run_control rc;
    solver_mod sm;

    void settings(int isolver, int nsweep) {
        ctrl = flow_ctrl{};
        solver_default(ctrl, sm);
        sm.five_point = -1;
        sm.csr = csr_mat{};
        ctrl.isolver = isolver;
        for (int k = 1; k <= 10; ++k) ctrl.relax(k) = 1.0f;
        for (int k = 1; k <= 5; ++k) ctrl.nsweep(k) = ctrl.nsweep0(k) = nsweep;
    }
    // Sum of |r| and root-mean-square of r, r = su + sum acoef phi_nb - ap phi.
    std::pair<double, double> residual() const {
        double l1 = 0, l2 = 0;
        for (int i = 1; i <= g.ncells; ++i) {
            double ap = 0, r = su(i);
            for (int k = 1; k <= g.ncface(i); ++k) {
                ap += acoef(k, i);
                r += static_cast<double>(acoef(k, i)) * phi(g.cell2cell(k, i));
            }
            r -= ap * phi(i);
            l1 += std::fabs(r);
            l2 += r * r;
        }
        return {l1, std::sqrt(l2 / g.ncells)};
    }
};

void size_arrays(system_case& c) {
    const auto nt = static_cast<std::size_t>(c.g.ncells_total);
    c.su.assign(nt, 0.0f);
    c.sp.assign(nt, 0.0f);
    c.res.assign(nt, 0.0f);
    c.phi.assign(nt, 0.0f);
    c.fs.iwet.assign(nt, 1);
}

// -div(grad phi) = 0.3 with phi = 0.05 (x^2 + 2 y^2) held at ghost centres
// on the boundary faces.
system_case poisson_40x30() {
    system_case c;
    test::test_grid t = test::cartesian_grid(40, 30);
    c.g = t.g;
    size_arrays(c);
    c.acoef = t.coef;
    for (int i = 1; i <= c.g.ncells; ++i) c.su(i) = static_cast<float>(0.3 * t.area(i));
    for (int i = c.g.ncells + 1; i <= c.g.ncells_total; ++i)
        c.phi(i) = static_cast<float>(0.05 * (t.xc(i) * t.xc(i) + 2.0 * t.yc(i) * t.yc(i)));
    return c;
}

// Upwind convection by the uniform current (0.6, 0.3) m/s with unit
// diffusivity and a unit source per area; ghost values linear in x and y.
system_case convection_diffusion(grid_geom g) {
    system_case c;
    c.g = std::move(g);
    size_arrays(c);
    c.acoef.resize(static_cast<std::size_t>(c.g.nmaxfaces), static_cast<std::size_t>(c.g.ncells_total), 0.0f);
    for (int i = 1; i <= c.g.ncells; ++i) {
        for (int k = 1; k <= c.g.ncface(i); ++k) {
            const float flux = (0.6f * c.g.fnx(k, i) + 0.3f * c.g.fny(k, i)) * c.g.ds(k, i);
            c.acoef(k, i) = c.g.dsxy(k, i) + std::fmax(-flux, 0.0f);
        }
        c.su(i) = c.g.areap(i);
    }
    for (int i = c.g.ncells + 1; i <= c.g.ncells_total; ++i) c.phi(i) = 0.01f * (c.g.x(i) + 2.0f * c.g.y(i));
    return c;
}

enum class fixture { poisson, cart, tel, mesh, large };

const char* name_of(fixture f) {
    switch (f) {
        case fixture::poisson:
            return "Poisson 40x30";
        case fixture::cart:
            return "convection Cartesian";
        case fixture::tel:
            return "convection telescoping";
        case fixture::large:
            return "convection Cartesian 100x90";
        default:
            return "convection mesh";
    }
}

system_case make(fixture f) {
    switch (f) {
        case fixture::poisson:
            return poisson_40x30();
        case fixture::cart:
            return convection_diffusion(
                testgrid::cart_grid({.nx = 24, .ny = 20, .dx = 5.0f, .dy = 5.0f, .defaults = true}));
        case fixture::tel:
            return convection_diffusion(dertest::tel_grid(8, 8, 8.0f, 3, 5, 3, 5));
        case fixture::large:
            return convection_diffusion(
                testgrid::cart_grid({.nx = 100, .ny = 90, .dx = 5.0f, .dy = 5.0f, .defaults = true}));
        default:
            return convection_diffusion(dertest::tri_mesh(12, 10, 4.0f, 0.2f));
    }
}

// What one call from phi = 0 must achieve.
enum class goal {
    decrease,  // fixed sweeps: the residual goes down
    l1_1e3,    // stops once the sum of |r| fell below 0.001 of its entry value
    l2_1e3,    // stops once the 2-norm fell below 0.001 of its entry value
};

struct solver_row {
    const char* label;
    int isolver, ivar, nsweep;
    goal want;
    bool five_point;  // needs the Cartesian layout; GMRES elsewhere
    bool symmetric_only;
};

const solver_row rows[] = {
    {"ADI", solver_adi, 2, 60, goal::decrease, false, false},
    {"GAUSS-SEIDEL", solver_gauss_seidel, 2, 60, goal::decrease, false, false},
    {"GAUSS-SEIDEL-SOR", solver_gs_sor, 1, 60, goal::decrease, false, false},
    {"BICGSTAB", solver_bicgstab, 2, 30, goal::l1_1e3, false, false},
    {"GMRES", solver_gmres, 2, 30, goal::l2_1e3, false, false},
    {"HYBRID pressure", solver_hybrid, 1, 30, goal::l1_1e3, false, false},
    {"HYBRID momentum", solver_hybrid, 2, 15, goal::decrease, false, false},
    {"SIP", solver_sip, 2, 60, goal::l2_1e3, true, false},
    {"ICCG pressure", solver_iccg, 1, 60, goal::l1_1e3, true, true},
    {"ICCG momentum", solver_iccg, 2, 60, goal::l2_1e3, true, false},
    {"ICCGSTAB", solver_iccgstab, 2, 30, goal::l1_1e3, true, false},
};

// Each solver, one call, on one and on four threads: the residual falls as
// the solver's stopping rule says (the L1 sums of BiCGSTAB and ICCG are
// updated by recurrence and drift a little from the true sums, hence the
// factor 2). The five-point solvers run GMRES on the telescoping and mesh
// grids, and then GMRES's tolerance holds. The 9,000-cell grid is large
// enough for a solve to run on a team of threads: there the four-thread
// answer of every solver with a stopping rule stays within rounding of the
// one-thread answer (the Gauss-Seidel sweeps depend on the thread count by
// design).
TEST(solver_done, EverySolverReducesTheResidualAsItsStoppingRuleSays) {
    for (fixture f : {fixture::poisson, fixture::cart, fixture::tel, fixture::mesh, fixture::large}) {
        const system_case base = make(f);
        for (const solver_row& r : rows) {
            if (r.symmetric_only && f != fixture::poisson) continue;
            vec1<float> one_thread;
            for (int threads : {1, 4}) {
                system_case c = base;
                c.settings(r.isolver, r.nsweep);
                omp_set_num_threads(threads);
                const auto [l1_before, l2_before] = c.residual();
                vec1<float> su = c.su;
                testing::internal::CaptureStdout();  // the fall-back warning
                solve(c.g, c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, r.ivar);
                testing::internal::GetCapturedStdout();
                const auto [l1, l2] = c.residual();
                const std::string where =
                    std::string(name_of(f)) + ", " + r.label + ", " + std::to_string(threads) + " threads";
                const bool cartesian = f == fixture::poisson || f == fixture::cart || f == fixture::large;
                goal want = r.want;
                if (r.five_point && !cartesian) {
                    EXPECT_EQ(c.ctrl.isolver, solver_gmres) << where;
                    want = goal::l2_1e3;
                } else {
                    EXPECT_EQ(c.ctrl.isolver, r.isolver) << where;
                }
                EXPECT_EQ(c.sm.solver_status, 1) << where;
                for (int i = 1; i <= c.g.ncells; ++i) ASSERT_TRUE(std::isfinite(c.phi(i))) << where;
                for (int i = c.g.ncells + 1; i <= c.g.ncells_total; ++i)
                    ASSERT_EQ(c.phi(i), base.phi(i)) << where;
                switch (want) {
                    case goal::decrease:
                        EXPECT_LT(l2, 0.9 * l2_before) << where;
                        break;
                    case goal::l1_1e3:
                        EXPECT_LT(l1, 2e-3 * l1_before) << where;
                        break;
                    case goal::l2_1e3:
                        EXPECT_LT(l2, 1.5e-3 * l2_before) << where;
                        break;
                }
                if (threads == 1) {
                    one_thread = c.phi;
                } else if (f == fixture::large && r.want != goal::decrease) {
                    float scale = 0.0f, diff = 0.0f;
                    for (int i = 1; i <= c.g.ncells; ++i) {
                        scale = std::fmax(scale, std::fabs(one_thread(i)));
                        diff = std::fmax(diff, std::fabs(c.phi(i) - one_thread(i)));
                    }
                    EXPECT_LE(diff, 1.0e-3f * scale) << where;
                }
            }
        }
    }
    omp_set_num_threads(2);
}

// Zero source and zero boundary values with phi = 0: every solver leaves
// phi at 0 (BiCGSTAB's guard term moves it by no more than rounding of
// 1e-15) and makes no NaN, on every grid.
TEST(solver_done, ZeroRightHandSideLeavesTheSolutionAtZero) {
    for (fixture f : {fixture::poisson, fixture::cart, fixture::tel, fixture::mesh}) {
        system_case base = make(f);
        base.su.fill(0.0f);
        base.phi.fill(0.0f);
        for (const solver_row& r : rows) {
            system_case c = base;
            c.settings(r.isolver, r.nsweep);
            vec1<float> su = c.su;
            testing::internal::CaptureStdout();
            solve(c.g, c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, r.ivar);
            testing::internal::GetCapturedStdout();
            for (int i = 1; i <= c.g.ncells_total; ++i) {
                ASSERT_TRUE(std::isfinite(c.phi(i))) << name_of(f) << ", " << r.label;
                EXPECT_LE(std::fabs(c.phi(i)), 1e-10f) << name_of(f) << ", " << r.label << " cell " << i;
            }
            EXPECT_EQ(c.ctrl.resnorm(r.ivar), 0.0f);
        }
    }
}

// The grid library's Cartesian grids have the five-point layout; its
// telescoping grids with split cells and its meshes do not.
TEST(solver_done, FivePointLayoutOnlyOnCartesianGrids) {
    EXPECT_TRUE(
        five_point_layout(testgrid::cart_grid({.nx = 6, .ny = 5, .dx = 2.0f, .dy = 3.0f, .defaults = true})));
    EXPECT_TRUE(
        five_point_layout(testgrid::cart_grid({.widths = {1, 2, 3}, .heights = {2, 1}, .defaults = true})));
    EXPECT_FALSE(five_point_layout(dertest::tel_grid(6, 6, 8.0f, 3, 4, 3, 4)));
    EXPECT_FALSE(five_point_layout(dertest::tri_mesh(4, 3, 2.0f, 0.1f)));
}

// ---- exact cases of the dispatcher --------------------------------------------

// One cell with four ghost faces of coefficient 0.25 (ap = 1), ghosts and
// phi at 0: the entering norm is exactly |su|.
system_case one_cell(float su, int isolver, int nsweep) {
    system_case c;
    c.g = test::cartesian_grid(1, 1).g;
    size_arrays(c);
    c.acoef.resize(4, static_cast<std::size_t>(c.g.ncells_total), 0.25f);
    c.su(1) = su;
    c.settings(isolver, nsweep);
    c.ctrl.sor_const = 1.5f;
    return c;
}

float solve_one_cell(float su, int isolver, int ivar, int nsweep, float expect_norm) {
    system_case c = one_cell(su, isolver, nsweep);
    vec1<float> s = c.su;
    solve(c.g, c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, s, c.sp, c.res, c.phi, ivar);
    EXPECT_EQ(c.ctrl.resnorm(ivar), expect_norm);
    return c.phi(1) / su;
}

// With omega 1.5 on one cell a forward and backward SSOR pass lands at 0.75
// of the solution and a plain pass on it; four over-relaxed forward sweeps
// at 1 - 1/16 of it; BiCGSTAB and plain sweeps on the solution.
TEST(solver_done, ThresholdsOfTheSweepChoicesAreStrict) {
    const float thousandth = 0.001f, below = std::nextafter(0.001f, 0.0f);
    // GAUSS-SEIDEL-SOR, pressure correction: SSOR only below 0.001.
    EXPECT_FLOAT_EQ(solve_one_cell(thousandth, solver_gs_sor, 1, 2, thousandth), 1.0f);
    EXPECT_FLOAT_EQ(solve_one_cell(below, solver_gs_sor, 1, 2, below), 0.75f);
    EXPECT_FLOAT_EQ(solve_one_cell(below, solver_gs_sor, 2, 2, below), 1.0f);  // other equations: SGS
    // HYBRID, pressure correction (baseline 1, so 4 sweeps): BiCGSTAB only
    // above 1e-4; sweeps over-relaxed only below 0.001.
    const float tenthousandth = 1.0e-4f, above = std::nextafter(1.0e-4f, 1.0f);
    EXPECT_FLOAT_EQ(solve_one_cell(tenthousandth, solver_hybrid, 1, 1, tenthousandth), 1.0f - 1.0f / 16.0f);
    EXPECT_NEAR(solve_one_cell(above, solver_hybrid, 1, 1, above), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(solve_one_cell(thousandth, solver_hybrid, 1, 1, thousandth), 1.0f);
}

// HYBRID runs exactly 4x the baseline sweeps for the pressure correction
// (over-relaxed, at a small norm), u and v, and 3x the baselines of u and v
// for sediment and salinity: the same result as the sweeps called directly.
TEST(solver_done, HybridRunsTheRaisedSweepCounts) {
    omp_set_num_threads(1);
    system_case base;
    test::test_grid t = test::cartesian_grid(12, 9);
    base.g = t.g;
    size_arrays(base);
    base.acoef = t.coef;
    for (int i = 1; i <= base.g.ncells_total; ++i)
        base.phi(i) = static_cast<float>(1.0 + 0.2 * t.xc(i) - 0.1 * t.yc(i));
    for (int i = 1; i <= base.g.ncells; i += 5) base.phi(i) += 2e-5f;  // near the solution
    const int baseline[5] = {2, 3, 4, 5, 6};
    const struct {
        int ivar;
        int sweeps;
        bool sor;
    } expect[] = {{1, 8, true}, {2, 12, false}, {3, 16, false}, {4, 9, false}, {5, 12, false}};
    for (const auto& e : expect) {
        system_case c = base;
        c.settings(solver_hybrid, 0);
        for (int k = 1; k <= 5; ++k) c.ctrl.nsweep(k) = c.ctrl.nsweep0(k) = baseline[k - 1];
        vec1<float> su = c.su;
        solve(c.g, c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, e.ivar);
        if (e.ivar == 1) {
            ASSERT_LT(c.ctrl.resnorm(1), 1e-4f);
        }
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(c.ctrl.nsweep(k), baseline[k - 1]);

        system_case d = base;
        vec1<float> ap(static_cast<std::size_t>(d.g.ncells), 0.0f);
        for (int i = 1; i <= d.g.ncells; ++i)
            for (int k = 1; k <= d.g.ncface(i); ++k) ap(i) += d.acoef(k, i);
        if (e.sor) {
            gauss_seidel_sor(d.g, d.sm, e.sweeps, c.ctrl.sor_const, d.acoef, ap, d.su, d.phi);
        } else {
            gauss_seidel(d.g, d.sm, e.sweeps, d.acoef, ap, d.su, d.phi);
        }
        for (int i = 1; i <= d.g.ncells; ++i)
            ASSERT_EQ(c.phi(i), d.phi(i)) << "equation " << e.ivar << " cell " << i;
    }
    omp_set_num_threads(2);
}

// One row of cells, north and south couplings 0: the factors are the exact
// LU factors of the tridiagonal system, and the first iteration solves it.
TEST(solver_done, SipSolvesOneTridiagonalRowInOneIteration) {
    system_case c;
    c.g = test::cartesian_grid(9, 1).g;
    size_arrays(c);
    c.acoef.resize(4, static_cast<std::size_t>(c.g.ncells_total), 0.0f);
    vec1<float> ap(static_cast<std::size_t>(c.g.ncells), 0.0f);
    for (int i = 1; i <= c.g.ncells; ++i) {
        c.acoef(side_east, i) = 1.0f + 0.3f * static_cast<float>(i % 4);  // not symmetric
        c.acoef(side_west, i) = 0.5f + 0.2f * static_cast<float>(i % 3);
        ap(i) = c.acoef(side_east, i) + c.acoef(side_west, i) + 0.1f;
        c.su(i) = std::sin(static_cast<float>(i));
    }
    c.phi(c.g.cell2cell(side_west, 1)) = 2.0f;  // Dirichlet ends
    c.phi(c.g.cell2cell(side_east, c.g.ncells)) = -1.0f;
    c.settings(solver_sip, 1);
    sip5(c.g, c.sm, 1, c.acoef, ap, c.su, c.phi);
    for (int i = 1; i <= c.g.ncells; ++i) {
        const float s = c.acoef(side_east, i) * c.phi(c.g.cell2cell(side_east, i)) +
                        c.acoef(side_west, i) * c.phi(c.g.cell2cell(side_west, i)) + c.su(i);
        EXPECT_NEAR(ap(i) * c.phi(i), s, 2e-5f) << i;
    }
    EXPECT_EQ(c.sm.solver_status, 1);
}

// ---- incomplete LU ------------------------------------------------------------

// A matrix given row by row as (column, value) pairs.
csr_mat matrix(const std::vector<std::vector<std::pair<int, float>>>& rows) {
    csr_mat m;
    m.n = static_cast<int>(rows.size());
    std::size_t nnz = 0;
    for (const auto& r : rows) nnz += r.size();
    m.nnz = static_cast<int>(nnz);
    m.csr_rowptr.assign(rows.size() + 1, 0);
    m.csr_cols.assign(nnz, 0);
    m.csr_vals.assign(nnz, 0.0f);
    int p = 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m.csr_rowptr(static_cast<std::ptrdiff_t>(i) + 1) = p;
        for (const auto& [col, val] : rows[i]) {
            m.csr_cols(p) = col;
            m.csr_vals(p) = val;
            ++p;
        }
    }
    m.csr_rowptr(m.n + 1) = p;
    return m;
}

int l_entries(const csr_mat& m, int i) {
    return m.ilu_ustart(i) - m.ilu_idx(i);
}
int u_entries(const csr_mat& m, int i) {
    return m.ilu_idx(i + 1) - m.ilu_ustart(i);
}

TEST(solver_done, IncompleteLuDropsAtTheToleranceItself) {
    int ierr = -1;
    // Multiplier 0.001 / 1: dropped (the test is |fact| <= 0.001); 0.002 is kept.
    for (const auto& [a21, kept] : {std::pair{0.001f, 0}, std::pair{0.002f, 1}}) {
        csr_mat m = matrix({{{1, 1.0f}, {2, 0.5f}}, {{1, a21}, {2, 1.0f}}});
        ilutp(2, 0.001f, 0.5f, 8, m, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(l_entries(m, 2), kept) << a21;
        EXPECT_FLOAT_EQ(m.ilu_val(2), 1.0f / (1.0f - (kept ? a21 * 0.5f : 0.0f))) << a21;
    }
    // U entry 1 in a row of mean magnitude 1000: dropped, since 0.001 * 1000
    // rounds to exactly 1; the next float above 1 is kept.
    for (const auto& [u, kept] : {std::pair{1.0f, 0}, std::pair{std::nextafter(1.0f, 2.0f), 1}}) {
        csr_mat m = matrix({{{1, 1999.0f}, {2, u}}, {{2, 1.0f}}});
        ilutp(2, 0.001f, 0.5f, 8, m, ierr);
        EXPECT_EQ(u_entries(m, 1), kept) << u;
    }
}

TEST(solver_done, IncompleteLuPivotsOnlyBeyondTwiceTheDiagonal) {
    int ierr = -1;
    // A U entry of exactly twice the diagonal: no exchange; above: exchange,
    // and the solve still returns the unknowns in cell order.
    for (const auto& [u, swaps] : {std::pair{2.0f, false}, std::pair{2.5f, true}}) {
        csr_mat m = matrix({{{1, 1.0f}, {2, u}}, {{1, 0.5f}, {2, 3.0f}}});
        ilutp(2, 0.0f, 0.5f, 8, m, ierr);
        EXPECT_EQ(m.ilu_permuted, swaps) << u;
        const std::vector<float> x = {0.7f, -1.3f};
        const std::vector<float> y = {1.0f * x[0] + u * x[1], 0.5f * x[0] + 3.0f * x[1]};
        std::vector<float> out(2);
        lusol_csr(2, m, y.data(), out.data());
        EXPECT_NEAR(out[0], x[0], 1e-5f) << u;
        EXPECT_NEAR(out[1], x[1], 1e-5f) << u;
    }
}

TEST(solver_done, IncompleteLuReplacesAZeroPivot) {
    // Row 2 minus row 1 cancels its diagonal exactly: the pivot becomes
    // (0.001 + 0.0001) times the row's mean magnitude 1.
    csr_mat m = matrix({{{1, 1.0f}, {2, 1.0f}}, {{1, 1.0f}, {2, 1.0f}}});
    int ierr = -1;
    ilutp(2, 0.001f, 0.5f, 8, m, ierr);
    EXPECT_FALSE(m.ilu_permuted);
    EXPECT_EQ(m.ilu_val(2), 1.0f / (0.001f + 1.0e-4f));
    EXPECT_TRUE(std::isfinite(m.ilu_val(1)));
}

TEST(solver_done, IncompleteLuKeepsTheLargestMultipliersUpToTheFillLimit) {
    // Rows 1..12 diagonal; row 13 couples to all of them with multipliers
    // 0.1 .. 1.2: the GMRES limit keeps the 8 largest, the BiCGSTAB limit all.
    std::vector<std::vector<std::pair<int, float>>> rows;
    for (int i = 1; i <= 12; ++i) rows.push_back({{i, 1.0f}});
    std::vector<std::pair<int, float>> last;
    for (int j = 1; j <= 12; ++j) last.push_back({j, 0.1f * static_cast<float>(j)});
    last.push_back({13, 10.0f});
    rows.push_back(last);
    for (const auto& [lfil, keep] : {std::pair{8, 8}, std::pair{35, 12}}) {
        csr_mat m = matrix(rows);
        int ierr = -1;
        ilutp(13, 0.001f, 0.5f, lfil, m, ierr);
        ASSERT_EQ(l_entries(m, 13), keep) << lfil;
        float smallest = 1e9f;
        for (int k = m.ilu_idx(13); k < m.ilu_ustart(13); ++k) smallest = std::fmin(smallest, m.ilu_val(k));
        EXPECT_NEAR(smallest, 0.1f * static_cast<float>(12 - keep + 1), 1e-6f) << lfil;
    }
}

}  // namespace
}  // namespace qel
