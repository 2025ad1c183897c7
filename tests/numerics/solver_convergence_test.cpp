// Every matrix solver brings diffusion systems with known solutions to
// those solutions: a linear field under Dirichlet ghost values (Laplace) and
// a quadratic field with a uniform source (Poisson) on a Cartesian grid, and
// a linear field on a grid with cells of three, four and five faces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "control/messages.hpp"
#include "numerics/solver.hpp"
#include "solver_test_grids.hpp"

namespace qel {
namespace {

using test::diffusion_case;

struct solver_case {
    const char* label;
    int isolver;
    int ivar;
    int nsweep;
};

const solver_case all_solvers[] = {
    {"ADI", solver_adi, 1, 100},
    {"GaussSeidel", solver_gauss_seidel, 1, 100},
    {"GaussSeidelSorPressure", solver_gs_sor, 1, 100},
    {"GaussSeidelSorMomentum", solver_gs_sor, 2, 100},
    {"BiCGSTAB", solver_bicgstab, 1, 15},
    {"GMRES", solver_gmres, 1, 20},
    {"HybridPressure", solver_hybrid, 1, 20},
    {"HybridMomentum", solver_hybrid, 2, 20},
    {"SIP", solver_sip, 1, 30},
    {"ICCGPressure", solver_iccg, 1, 30},
    {"ICCGMomentum", solver_iccg, 2, 30},
    {"ICCGSTABMomentum", solver_iccgstab, 2, 30},
};

class each_solver : public ::testing::TestWithParam<solver_case> {};

double linear_field(double x, double y) {
    return 2.0 + 0.3 * x - 0.2 * y;
}

TEST_P(each_solver, reproduces_linear_field_with_dirichlet_ghosts) {
    const solver_case sc = GetParam();
    diffusion_case c;
    test::setup_case(c, test::cartesian_grid(24, 20), linear_field, 0.0, sc.isolver, sc.nsweep);
    test::solve_until(c, sc.ivar, 1e-6f, 300);
    EXPECT_LT(test::max_error(c), 1e-3) << sc.label;
    EXPECT_EQ(c.sm.solver_status, 1);
    EXPECT_EQ(c.ctrl.isolver, sc.isolver);  // a Cartesian grid keeps its solver
}

TEST_P(each_solver, reproduces_quadratic_field_with_uniform_source) {
    const solver_case sc = GetParam();
    diffusion_case c;
    test::grid_options opt;
    opt.mirror_ghosts = true;  // uniform five-point stencil up to the ghosts
    auto f = [](double x, double y) { return 0.05 * (x * x + 2.0 * y * y); };
    test::setup_case(c, test::cartesian_grid(16, 12, 1.0, 1.0, opt), f, 0.3, sc.isolver, sc.nsweep);
    test::solve_until(c, sc.ivar, 1e-6f, 300);
    EXPECT_LT(test::max_error(c), 2e-3) << sc.label;
}

// The pressure correction of a grid with dry cells: the wet rows take
// nothing from the dry cells, and a dry cell's row follows its neighbours
// (the mean of its wet ones, or of its dry ones where it has no wet one),
// which no row follows back. The matrix is not symmetric, but its wet block
// is: the five-point solvers reach the solution GMRES gives, the
// conjugate gradients of ICCG and ICCGSTAB included.
TEST(dry_rows, every_pressure_solver_reaches_the_solution_of_wet_and_dry_cells) {
    const int nx = 24, ny = 10, wet_columns = 15;
    const auto make = [&](int isolver, int nsweep) {
        auto c = std::make_unique<diffusion_case>();
        test::setup_case(*c, test::cartesian_grid(nx, ny), linear_field, 0.0, isolver, nsweep);
        const grid_geom& g = c->g();
        for (int i = 1; i <= g.ncells; ++i) c->fs.iwet(i) = (i - 1) % nx < wet_columns ? 1 : 0;
        const auto wet = [&](int j) { return j > g.ncells || c->fs.iwet(j) != 0; };
        for (int i = 1; i <= g.ncells; ++i) {
            int nwet = 0;
            for (int k = 1; k <= g.ncface(i); ++k) {
                const int nb = g.cell2cell(k, i);
                if (nb <= g.ncells) nwet += c->fs.iwet(nb);
            }
            for (int k = 1; k <= g.ncface(i); ++k) {
                const int nb = g.cell2cell(k, i);
                if (wet(i)) {
                    // wet couplings two hundred times a dry row's weights, as
                    // g h dt^2 ds/dxy makes them; none to a dry cell
                    c->acoef(k, i) = wet(nb) ? 200.0f * c->acoef(k, i) : 0.0f;
                } else if (nb > g.ncells) {
                    c->acoef(k, i) = 0.0f;
                } else {
                    // ds/dxy of cells 5 m long across the shore, 25 m along it
                    c->acoef(k, i) =
                        nwet > 0 ? static_cast<float>(c->fs.iwet(nb)) : (k % 2 == 0 ? 5.0f : 0.2f);
                }
            }
            // A dry cell's source: its neighbours' pressure less its own,
            // g (eta_nb - zb) of a bed rising 0.1 m a cell above the water.
            if (!wet(i)) {
                float wsum = 0.0f;
                for (int k = 1; k <= g.ncface(i); ++k) wsum += c->acoef(k, i);
                c->su(i) = -9.81f * 0.1f * static_cast<float>((i - 1) % nx - wet_columns + 1) * wsum;
            }
        }
        return c;
    };
    const auto reference = make(solver_gmres, 20);
    test::solve_until(*reference, 1, 1e-7f, 300);
    // The reference solves the dry rows too.
    for (int i = 1; i <= reference->n(); ++i) {
        if (reference->fs.iwet(i) != 0) continue;
        double sa = 0.0, s = 0.0;
        for (int k = 1; k <= reference->g().ncface(i); ++k) {
            sa += reference->acoef(k, i);
            s += reference->acoef(k, i) * reference->phi(reference->g().cell2cell(k, i));
        }
        ASSERT_NEAR(reference->phi(i), (s + reference->su(i)) / sa, 1e-3) << "dry cell " << i;
    }
    for (const solver_case sc :
         {solver_case{"ICCG", solver_iccg, 1, 30}, solver_case{"ICCGSTAB", solver_iccgstab, 1, 30},
          solver_case{"SIP", solver_sip, 1, 30}}) {
        // One solve at a time, as the outer iterations of a flow step call
        // it: none may report a failed solve.
        const auto c = make(sc.isolver, sc.nsweep);
        int failed = 0;
        for (int call = 1; call <= 300; ++call) {
            vec1<float> su = c->su;
            solve(c->g(), c->ctrl, c->fs.iwet, c->rc, c->sm, c->acoef, su, c->sp, c->res, c->phi, 1);
            failed += c->sm.solver_status == 0;
            if (c->ctrl.resnorm(1) < 1e-7f) break;
        }
        EXPECT_EQ(failed, 0) << sc.label;
        double wet_error = 0.0, dry_error = 0.0;
        for (int i = 1; i <= c->n(); ++i) {
            double& worst = c->fs.iwet(i) != 0 ? wet_error : dry_error;
            worst = std::max(worst, static_cast<double>(std::fabs(c->phi(i) - reference->phi(i))));
        }
        EXPECT_LT(wet_error, 1e-3) << sc.label;
        EXPECT_LT(dry_error, 0.02) << sc.label;
    }
}

INSTANTIATE_TEST_SUITE_P(solvers, each_solver, ::testing::ValuesIn(all_solvers),
                         [](const auto& info) { return std::string(info.param.label); });

// Reads the diagnostic log written during a test.
class log_capture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("qel_solver_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        saved_ = diag_file();
        diag_set_file((dir_ / "diag.txt").string());
    }
    void TearDown() override {
        diag_set_file(saved_);
        std::filesystem::remove_all(dir_);
    }
    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        std::ifstream f(dir_ / "diag.txt");
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }
    std::filesystem::path dir_;
    std::string saved_;
};

class irregular_grid : public log_capture {};

TEST_F(irregular_grid, has_cells_with_three_and_five_faces) {
    const test::test_grid t = test::irregular_grid();
    int n3 = 0, n5 = 0;
    for (int i = 1; i <= t.g.ncells; ++i) {
        n3 += t.g.ncface(i) == 3;
        n5 += t.g.ncface(i) == 5;
    }
    EXPECT_GT(n3, 0);
    EXPECT_GT(n5, 0);
    EXPECT_FALSE(five_point_layout(t.g));
    EXPECT_TRUE(five_point_layout(test::cartesian_grid(5, 4).g));
}

TEST_F(irregular_grid, krylov_and_sweep_solvers_reproduce_linear_field) {
    auto f = [](double x, double) { return 1.0 + 0.5 * x; };
    for (const solver_case sc :
         {solver_case{"GMRES", solver_gmres, 1, 20}, solver_case{"BiCGSTAB", solver_bicgstab, 1, 15},
          solver_case{"HYBRID", solver_hybrid, 2, 20},
          solver_case{"GaussSeidel", solver_gauss_seidel, 1, 100}}) {
        diffusion_case c;
        test::setup_case(c, test::irregular_grid(), f, 0.0, sc.isolver, sc.nsweep);
        solver_alloc(c.t.g, c.ctrl, c.sm);
        test::solve_until(c, sc.ivar, 1e-6f, 300);
        EXPECT_LT(test::max_error(c), 1e-3) << sc.label;
        EXPECT_EQ(c.ctrl.isolver, sc.isolver) << sc.label;
    }
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(irregular_grid, five_point_solvers_fall_back_to_gmres_with_a_warning) {
    auto f = [](double x, double) { return 1.0 + 0.5 * x; };
    for (const solver_case sc :
         {solver_case{"SIP", solver_sip, 1, 30}, solver_case{"ICCG", solver_iccg, 1, 30},
          solver_case{"ICCGSTAB", solver_iccgstab, 2, 30}}) {
        std::filesystem::remove(dir_ / "diag.txt");
        diffusion_case c;
        test::setup_case(c, test::irregular_grid(), f, 0.0, sc.isolver, sc.nsweep);
        solver_alloc(c.t.g, c.ctrl, c.sm);
        EXPECT_EQ(c.ctrl.isolver, solver_gmres) << sc.label;
        test::solve_until(c, sc.ivar, 1e-6f, 300);
        EXPECT_LT(test::max_error(c), 1e-3) << sc.label;
        const std::vector<std::string> expected = {
            "",
            std::string("WARNING: Matrix solver ") + sc.label +
                " needs four faces per cell, one on each side,",
            "  on every active cell of the grid. Matrix solver GMRES is used instead.", ""};
        EXPECT_EQ(log_lines(), expected) << sc.label;
    }
}

TEST_F(irregular_grid, five_point_solver_chosen_without_set_up_falls_back_at_first_solve) {
    auto f = [](double x, double) { return 1.0 + 0.5 * x; };
    diffusion_case c;
    test::setup_case(c, test::irregular_grid(), f, 0.0, solver_sip, 30);
    test::solve_until(c, 1, 1e-6f, 300);
    EXPECT_EQ(c.ctrl.isolver, solver_gmres);
    EXPECT_LT(test::max_error(c), 1e-3);
    EXPECT_EQ(log_lines().size(), 4u);  // one warning, not one per solve
}

}  // namespace
}  // namespace qel
