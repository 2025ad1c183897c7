// The column solvers on small hand-built systems: start values, the
// residual threshold, malformed systems, the sweep limits, the link-sum
// rules, the copy-out and the console lines; the line solver's sweep limit,
// one-cell runs, negative diagonals and reflection partners.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "wave/column_system.hpp"
#include "wave/wave_console.hpp"

namespace {

using namespace qel;

// A system of n cells x nb bins (rows n nb), links set by hand.
struct small_system {
    col_system sys;
    wave_array<float> act;
    col_solve_cfg cfg;
    small_system(int ncells, int nb, float dx = 1.0f) {
        sys.reserve(ncells * nb);
        sys.nunk = ncells * nb;
        for (int r = 1; r <= sys.nunk; ++r) {
            sys.c(1, r) = 1.0f;
            sys.l(1, r) = r;
        }
        act.allocate(ncells + 2, nb + 2, -7.0f);  // -7 marks untouched
        cfg.dx = dx;
        cfg.dir_first = 1;
        cfg.dir_last = nb;
    }
    void link(int r, int q, int c, float a) {
        sys.c(q, r) = a;
        sys.l(q, r) = c;
    }
};

using point_solver = void (*)(col_system&, wave_array<float>&, const col_solve_cfg&, int, int, int, int,
                              int&);

struct solve_result {
    int status = 0;
    std::string out;
};
solve_result run_point(point_solver f, small_system& t, int ncells, int column = 1) {
    solve_result r;
    ::testing::internal::CaptureStdout();
    f(t.sys, t.act, t.cfg, column, 1, ncells, t.sys.nunk, r.status);
    r.out = ::testing::internal::GetCapturedStdout();
    return r;
}

// x1 = b1 + x2; x2 = b2 + x1 - a x3; x3 = 1: every sweep raises x1 and x2
// by D = b1 + b2 - a, and x1's relative change on sweep n is
// 1 / (n - 2 + (b1 + b2) / D). With (b1 + b2) / D = 2.5 it first meets the
// coarse tolerance 1e-3 on sweep 1000; with 1.5 on sweep 1001.
small_system creeping(float rho, float dx = 1.0f) {
    small_system t(3, 1, dx);
    const float b1 = 0.1f, b2 = 1.9f;
    const float D = (b1 + b2) / rho;
    t.sys.b(1) = b1;
    t.link(1, 3, 2, -1.0f);
    t.sys.b(2) = b2;
    t.link(2, 2, 3, b1 + b2 - D);  // the constant first, so the partial sum stays small
    t.link(2, 3, 1, -1.0f);
    t.sys.b(3) = 1.0f;
    return t;
}

struct named_solver {
    const char* name;
    point_solver f;
    const char* tag;  // "GSR" or "GSM"
};
const named_solver point_solvers[] = {{"gsr", &gsr, "GSR"}, {"gsm_solve", &gsm_solve, "GSM"}};

TEST(PointSolvers, NoUnknownsWriteNothing) {
    for (const auto& ps : point_solvers) {
        small_system t(1, 2);
        t.sys.nunk = 0;
        const auto r = run_point(ps.f, t, 0);
        EXPECT_EQ(r.status, 0) << ps.name;
        EXPECT_EQ(r.out, "") << ps.name;
        EXPECT_EQ(t.act(1, 1), -7.0f) << ps.name;
    }
}

TEST(PointSolvers, NoPositiveStartValueCopiesTheStartValues) {
    for (const auto& ps : point_solvers) {
        small_system t(2, 1);
        t.sys.b(1) = -0.5f;
        t.sys.b(2) = 1.0e-21f;
        t.link(1, 3, 2, -1.0f);  // would change row 1 if a sweep ran
        t.sys.c(1, 2) = 1.0f;
        const auto r = run_point(ps.f, t, 2);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(t.act(1, 1), -0.5f) << ps.name;
        EXPECT_EQ(t.act(2, 1), 1.0e-21f) << ps.name;
    }
}

// Rows 2 and 3 feed each other (x = b + 0.9 x') from start values far below
// a thousandth of row 1's: they never enter the residual, so one sweep ends
// the solve. Without row 1 they are measured and iterate towards b / 0.1.
TEST(PointSolvers, SmallRowsStayOutOfTheResidual) {
    for (const auto& ps : point_solvers) {
        for (const bool big : {true, false}) {
            small_system t(3, 1);
            t.sys.b(1) = big ? 1.0f : 0.0f;
            t.sys.b(2) = 1.0e-6f;
            t.sys.b(3) = 1.0e-6f;
            t.link(2, 3, 3, -0.9f);
            t.link(3, 2, 2, -0.9f);
            const auto r = run_point(ps.f, t, 3);
            ASSERT_EQ(r.status, 0);
            if (big) {
                const float x2 = 1.0e-6f + 0.9f * 1.0e-6f;
                EXPECT_EQ(t.act(3, 1), 1.0e-6f + 0.9f * x2) << ps.name;
            } else {
                EXPECT_NEAR(t.act(3, 1), 1.0e-5f, 1.0e-7f) << ps.name;
            }
        }
    }
}

TEST(PointSolvers, BadDiagonalLink) {
    // row 2's slot 1 names row 1: gsr finishes the sweep, gsm_solve stops at row 2
    for (const auto& ps : point_solvers) {
        small_system t(3, 1);
        for (int r = 1; r <= 3; ++r) t.sys.b(r) = 1.0f;
        t.link(1, 3, 2, -0.5f);
        t.link(3, 2, 2, -0.5f);
        t.sys.l(1, 2) = 1;
        const auto r = run_point(ps.f, t, 3, 7);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, std::string(ps.tag) + " TYPE 1: 7\n");
        EXPECT_EQ(t.act(1, 1), -7.0f);
        EXPECT_EQ(t.sys.x(1), 1.5f) << ps.name;
        EXPECT_EQ(t.sys.x(3), ps.f == &gsr ? 1.5f : 1.0f) << ps.name;
    }
}

// Splits a console line into its items.
std::vector<std::string> items(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> v;
    for (std::string w; in >> w;) v.push_back(w);
    return v;
}

TEST(PointSolvers, SweepLimits) {
    struct row {
        float rho, dx;
        const char* solver;
        int status, sweeps;  // sweeps of the TYPE 2 line
    };
    const row cases[] = {
        {2.5f, 1.0f, "gsr", 2, 1000},         // met only on the last allowed sweep
        {2.5f, 1.0f, "gsm_solve", 0, 0},      // met on sweep 1000: success
        {1.5f, 1.0f, "gsm_solve", 2, 1001},   // not met by sweep 1000
        {2.5f, 0.5f, "gsr", 2, 10000},        // fine tolerance at dx 0.5
        {2.5f, 0.5001f, "gsr", 2, 1000},      // coarse at 0.5001
        {2.5f, 0.5f, "gsm_solve", 2, 10001},  //
    };
    for (const auto& c : cases) {
        small_system t = creeping(c.rho, c.dx);
        const bool is_gsr = std::string(c.solver) == "gsr";
        const auto r = run_point(is_gsr ? &gsr : &gsm_solve, t, 3, 4);
        EXPECT_EQ(r.status, c.status) << c.solver << " " << c.rho << " " << c.dx;
        if (c.status == 0) {
            EXPECT_EQ(r.out, "");
            EXPECT_GT(t.act(1, 1), 500.0f);
            continue;
        }
        EXPECT_EQ(t.act(1, 1), -7.0f);
        const auto v = items(r.out);
        ASSERT_EQ(v.size(), 6u) << r.out;
        const float resid = std::stof(v[5]);
        EXPECT_EQ(r.out, wave_line(is_gsr ? "GSR TYPE 2:" : "GSM TYPE 2:", 4, c.sweeps, resid) + "\n");
        if (c.dx > 0.5f) {
            // met on gsr's last allowed sweep and on gsm_solve's sweep 1001:
            // the limit, not the tolerance, failed them
            EXPECT_LE(resid, 1.0e-3f);
        } else {
            EXPECT_GT(resid, c.dx <= 0.5f ? 1.0e-6f : 1.0e-3f);
        }
    }
}

TEST(PointSolvers, LinkSumsAndCopyOut) {
    for (const auto& ps : point_solvers) {
        // a negative linked value adds nothing
        small_system t(2, 1);
        t.sys.b(1) = 1.0f;
        t.sys.b(2) = -3.0f;
        t.link(1, 3, 2, 0.5f);
        ASSERT_EQ(run_point(ps.f, t, 2).status, 0);
        EXPECT_EQ(t.act(1, 1), 1.0f) << ps.name;
        EXPECT_EQ(t.act(2, 1), -3.0f) << ps.name;

        // a partial sum of -200 is dropped before slot 3's 0.5 x 1 is added
        small_system u(3, 1);
        u.sys.b(1) = 10.0f;
        u.sys.b(2) = 1.0f;
        u.sys.b(3) = 1.0f;
        u.link(1, 2, 2, -200.0f);
        u.link(1, 3, 3, 0.5f);
        ASSERT_EQ(run_point(ps.f, u, 3).status, 0);
        EXPECT_EQ(u.act(1, 1), 9.5f) << ps.name;

        // above 5000 is written as 0 to the iterate and the action; below -5000 passes
        small_system w(2, 1);
        w.sys.b(1) = 6000.0f;
        w.sys.b(2) = -6000.0f;
        ASSERT_EQ(run_point(ps.f, w, 2).status, 0);
        EXPECT_EQ(w.act(1, 1), 0.0f) << ps.name;
        EXPECT_EQ(w.sys.x(1), 0.0f) << ps.name;
        EXPECT_EQ(w.act(2, 1), -6000.0f) << ps.name;
    }
}

// ---- line relaxation -------------------------------------------------------------

solve_result run_adi(small_system& t, int jstart, int jend, int column = 1) {
    static adi_work w;
    solve_result r;
    ::testing::internal::CaptureStdout();
    adi_solve(t.sys, w, t.act, t.cfg, column, jstart, jend, t.sys.nunk, r.status);
    r.out = ::testing::internal::GetCapturedStdout();
    return r;
}

// A diffusive system over cells x bins: diag 4, -1 to each neighbour.
small_system lattice(int n, int nb, int dir_first = 1) {
    small_system t(n, nb);
    t.cfg.dir_first = dir_first;
    t.cfg.dir_last = dir_first + nb - 1;
    t.act.allocate(n + 8, dir_first + nb + 2, -7.0f);
    for (int p = 0; p < n; ++p)
        for (int m = 1; m <= nb; ++m) {
            const int r = p * nb + m;
            t.sys.c(1, r) = 4.0f;
            t.sys.b(r) = 1.0f;
            t.link(r, 2, r - nb, -1.0f);
            t.link(r, 3, r + nb, -1.0f);
            if (m > 1) t.link(r, 4, r - 1, -1.0f);
            if (m < nb) t.link(r, 5, r + 1, -1.0f);
        }
    return t;
}

TEST(LineSolver, AgreesWithThePointSolverOnALattice) {
    small_system a = lattice(5, 4), b = lattice(5, 4);
    a.cfg.dx = b.cfg.dx = 0.5f;
    ASSERT_EQ(run_adi(a, 1, 5).status, 0);
    ASSERT_EQ(run_point(&gsm_solve, b, 5).status, 0);
    for (int j = 1; j <= 5; ++j)
        for (int k = 1; k <= 4; ++k) EXPECT_NEAR(a.act(j, k), b.act(j, k), 1.0e-5f);
}

TEST(LineSolver, OneCellRunNegativeDiagonalAndReset) {
    // one cell of three bins; bin 2 with a negative diagonal starts at 0 and is solved
    small_system t(1, 3);
    for (int m = 1; m <= 3; ++m) t.sys.b(m) = 1.0f;
    t.sys.c(1, 2) = -2.0f;
    t.cfg.dx = 0.5f;
    ASSERT_EQ(run_adi(t, 1, 1).status, 0);
    EXPECT_EQ(t.act(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(t.act(1, 2), -0.5f);
    // a value beyond 5000 in magnitude is reset within the cell pass (the
    // copy-out would let -6667 pass)
    small_system u(1, 2);
    u.sys.b(1) = 1.0f;
    u.sys.b(2) = 1.0f;
    u.sys.c(1, 2) = -1.5e-4f;
    ASSERT_EQ(run_adi(u, 1, 1).status, 0);
    EXPECT_EQ(u.act(1, 1), 1.0f);
    EXPECT_EQ(u.act(1, 2), 0.0f);
}

TEST(LineSolver, SweepLimitMessage) {
    // one cell whose slot 2 names the cell itself: x = 1 + x each half
    // sweep, a change of 2 / (2n - 1) on sweep n, above 1e-3 at sweep 500
    small_system t(1, 1);
    t.sys.b(1) = 1.0f;
    t.link(1, 2, 1, -1.0f);
    const auto r = run_adi(t, 1, 1, 3);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, wave_line("ADI TYPE 2", 3, 500, 2.0f / 999.0f) + "\n");
    EXPECT_EQ(t.act(1, 1), -7.0f);
}

TEST(LineSolver, ConvergenceOnlyOnTheLastAllowedSweepFails) {
    // one cell of two bins: bin 2 holds B; bin 1 reads itself through its
    // slot 2 and -B through slot 5, so every half sweep raises it by
    // b - B = 1/1024 and sweep n changes it by 2 / (b 1024 + 2n - 2)
    // relative, all values exact in single precision. b = 1003/1024 first
    // meets the coarse tolerance 1e-3 on sweep 500, the last allowed one;
    // b = 1005/1024 on sweep 499.
    struct row {
        int b1024;
        int status;
    };
    for (const row c : {row{1003, 2}, row{1005, 0}}) {
        small_system t(1, 2);
        const float b = static_cast<float>(c.b1024) / 1024.0f;
        t.sys.b(1) = b;
        t.link(1, 2, 1, -1.0f);
        t.link(1, 5, 2, 1.0f);
        t.sys.b(2) = b - 1.0f / 1024.0f;
        const auto r = run_adi(t, 1, 1, 7);
        EXPECT_EQ(r.status, c.status) << c.b1024;
        if (c.status == 2) {
            EXPECT_EQ(r.out, wave_line("ADI TYPE 2", 7, 500, 2.0f / 2001.0f) + "\n");
            EXPECT_LT(2.0f / 2001.0f, 1.0e-3f);
            EXPECT_EQ(t.act(1, 1), -7.0f);
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(t.act(1, 1), static_cast<float>(c.b1024 + 998) / 1024.0f);
        }
    }
}

TEST(LineSolver, ReflectionPartnersAwayFromTheFirstCellAndBin) {
    // a run of cells 4..5 with the bins 3..4 active; the first cell's slot 2
    // of bin 3 names the unknown (cell 5, bin 4) = row 4, the last cell's
    // slot 3 of bin 4 names row 1 (cell 4, bin 3)
    small_system a = lattice(2, 2, 3);
    a.link(1, 2, 4, -0.5f);
    a.link(4, 3, 1, -0.5f);
    small_system b = a;
    a.cfg.dx = b.cfg.dx = 0.5f;
    ASSERT_EQ(run_adi(a, 4, 5).status, 0);
    ASSERT_EQ(run_point(&gsm_solve, b, 2).status, 0);
    // the point solver writes cells 1..2; the line solver cells 4..5
    for (int p = 0; p < 2; ++p)
        for (int m = 0; m < 2; ++m) EXPECT_NEAR(a.act(4 + p, 3 + m), b.act(1 + p, 3 + m), 1.0e-5f);
}

}  // namespace
