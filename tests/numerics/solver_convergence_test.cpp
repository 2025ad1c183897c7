// Every matrix solver brings diffusion systems with known solutions to
// those solutions: a linear field under Dirichlet ghost values (Laplace) and
// a quadratic field with a uniform source (Poisson) on a Cartesian grid, and
// a linear field on a grid with cells of three, four and five faces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
