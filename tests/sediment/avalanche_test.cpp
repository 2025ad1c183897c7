// Avalanching: over-steep faces relax to the angle of repose, volume is
// kept, and the hard bottom is respected.
#include "sediment/avalanche.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bed_fixtures.hpp"
#include "control/fixed_format.hpp"
#include "sediment/bed_change.hpp"

namespace qel {
namespace {

using bedtest::bed_case;

struct Avalanche : bedtest::log_test {};

std::string step_line(int it, int n) {
    return std::string(12, ' ') + format_i(it, 8) + "   " + format_i(n, 9);
}
const std::string header = " Avalanching:  Iteration    Number";

// Two 10 m cells side by side with beds b1 and b2.
bed_case two_cells(float b1, float b2, bool along_j = false) {
    bed_case c(along_j ? testgrid::cart_grid({.nx = 1, .ny = 2, .dx = 10.0f, .dy = 10.0f, .defaults = true})
                       : testgrid::cart_grid({.nx = 2, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
               1);
    c.g.zb(1) = b1;
    c.g.zb(2) = b2;
    c.ss.zb1 = c.g.zb;
    return c;
}

// Beds 10 m and 0 m, 10 m apart: slope 1.0 against tan 32 deg = 0.62487;
// X = -0.37513, and the first iteration moves 0.1 * 0.5 * 10 X = 0.18757 m
// from the upper cell to the lower, whichever side and axis the upper cell
// lies on. Beds 2 m and 0 m (slope 0.2) move nothing and write nothing.
TEST_F(Avalanche, TwoCellsFirstIteration) {
    struct row {
        float b1, b2;
        bool along_j;
    };
    for (const row& r : {row{10.0f, 0.0f, false}, row{0.0f, 10.0f, false}, row{10.0f, 0.0f, true}}) {
        fresh_log();
        bed_case c = two_cells(r.b1, r.b2, r.along_j);
        c.sp.aval_maxiter = 1;
        avalanche(c.g, c.sp, c.ss);
        const int up = r.b1 > r.b2 ? 1 : 2, low = 3 - up;
        EXPECT_NEAR(c.g.zb(up), 10.0f - 0.18757f, 1e-5f);
        EXPECT_NEAR(c.g.zb(low), 0.18757f, 1e-5f);
        EXPECT_NEAR(c.ss.dzb(up), -0.18757f, 1e-5f);
        EXPECT_NEAR(c.g.zb(up) - 10.0f + c.g.zb(low), 0.0f, 1e-6f);  // zero net volume (equal areas)
        // the changes of the bed as kept (zb with its low part): of equal
        // size, the first cell's is written
        const float d1 = static_cast<float>(bed_kept(c.g, c.ss, 1) - r.b1);
        const float d2 = static_cast<float>(bed_kept(c.g, c.ss, 2) - r.b2);
        const int big = std::fabs(d2) > std::fabs(d1) ? 2 : 1;
        const std::vector<std::string> want = {
            header, step_line(1, 1),
            "   dzbav(" + format_i(big, 6) + ") = " + format_f(big == 1 ? d1 : d2, 9, 5)};
        EXPECT_EQ(log_lines(), want);
        EXPECT_NE(want[2].find("0.18757"), std::string::npos) << want[2];
    }
    fresh_log();
    bed_case c = two_cells(2.0f, 0.0f);
    avalanche(c.g, c.sp, c.ss);
    EXPECT_EQ(c.g.zb(1), 2.0f);
    EXPECT_EQ(c.g.zb(2), 0.0f);
    EXPECT_EQ(c.ss.dzb(1), 0.0f);
    EXPECT_TRUE(log_lines().empty());
}

// Progress lines: convergence at iteration 37 writes the lines of 1 and 37
// (with 0), and the bed of iteration 36; 200 iterations without convergence
// write 1, 50, 100, 150 and 200; a limit of 0 changes and writes nothing.
TEST_F(Avalanche, ProgressLines) {
    const float t = std::tan(32.0f * 0.017453292f);
    {
        // Each iteration removes a tenth of the excess slope: 0.0042 0.9^35
        // is still above 1e-4, 0.0042 0.9^36 is not.
        bed_case c = two_cells(10.0f * (t + 0.0042f), 0.0f);
        avalanche(c.g, c.sp, c.ss);
        const std::vector<std::string> lines = log_lines();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], header);
        EXPECT_EQ(lines[1], step_line(1, 1));
        EXPECT_EQ(lines[2], step_line(37, 0));
        EXPECT_EQ(lines[3].substr(0, 10), "   dzbav( ");
        const float s = (c.g.zb(1) - c.g.zb(2)) / 10.0f;
        EXPECT_LE(s, t + 1e-4f);
        EXPECT_GT(s, t + 0.9f * 1e-4f);  // the bed of iteration 36: one relaxation short of 0.9e-4
    }
    {
        fresh_log();
        bed_case c = two_cells(10.0f * (t + 0.05f), 0.0f);
        c.sp.aval_relax = 0.01f;
        avalanche(c.g, c.sp, c.ss);
        const std::vector<std::string> lines = log_lines();
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0], header);
        const int its[] = {1, 50, 100, 150, 200};
        for (int m = 0; m < 5; ++m) EXPECT_EQ(lines[static_cast<std::size_t>(m + 1)], step_line(its[m], 1));
        const double excess = 0.05 * std::pow(0.99, 200);
        EXPECT_NEAR((c.g.zb(1) - c.g.zb(2)) / 10.0f, t + excess, 1e-5);
    }
    {
        fresh_log();
        bed_case c = two_cells(10.0f, 0.0f);
        c.sp.aval_maxiter = 0;
        avalanche(c.g, c.sp, c.ss);
        EXPECT_EQ(c.g.zb(1), 10.0f);
        EXPECT_EQ(c.ss.dzb(1), 0.0f);
        EXPECT_TRUE(log_lines().empty());
    }
}

// An upper cell at its hard bottom gives nothing, however steep its face; one
// 0.05 m above it gives only those 0.05 m, the neighbour taking them.
TEST_F(Avalanche, HardBottomOfTheUpperCell) {
    bed_case c = two_cells(10.0f, 0.0f);
    c.ss.hb_zb(1) = 10.0f;
    avalanche(c.g, c.sp, c.ss);
    EXPECT_EQ(c.g.zb(1), 10.0f);
    EXPECT_EQ(c.g.zb(2), 0.0f);
    EXPECT_TRUE(log_lines().empty());

    bed_case d = two_cells(10.0f, 0.0f);
    d.ss.hb_zb(1) = 9.95f;
    avalanche(d.g, d.sp, d.ss);
    EXPECT_GE(d.g.zb(1), 9.95f - 1e-6f);
    EXPECT_NEAR(d.g.zb(1), 9.95f, 1e-6f);
    EXPECT_NEAR(d.g.zb(2), 0.05f, 1e-6f);
    EXPECT_NEAR(d.ss.dzb(1) + d.ss.dzb(2), 0.0f, 1e-6f);
}

// ---- random beds on every grid kind --------------------------------------

grid_geom cart_varied() {
    std::vector<float> w, h;
    for (int i = 0; i < 18; ++i) w.push_back(8.0f + 4.0f * static_cast<float>(i % 3) / 2.0f);
    for (int j = 0; j < 15; ++j) h.push_back(j % 2 == 0 ? 10.0f : 9.0f);
    return testgrid::cart_grid({.widths = w, .heights = h, .defaults = true});
}

// The faces between two active cells whose slope passes tan phi + 1e-4
// with their upper cell above its hard bottom, each counted once.
int oversteep_faces(const bed_case& c) {
    const float sc = c.sp.repose_angle + 1.0e-4f;
    int n = 0;
    for (int P = 1; P <= c.g.ncells; ++P)
        for (int k = 1; k <= c.g.ncface(P); ++k) {
            const int N = c.g.cell2cell(k, P);
            if (N > c.g.ncells || N < P) continue;
            const float S = (c.g.zb(N) - c.g.zb(P)) / c.g.dpn(k, P);
            if ((S < -sc && c.g.zb(P) > c.ss.hb_zb(P)) || (S > sc && c.g.zb(N) > c.ss.hb_zb(N))) ++n;
        }
    return n;
}

// A random bed with slopes up to 1.5 between neighbours, a fifth of the cells
// with a hard bottom a little below their bed, three classes with random
// mixing-layer fractions, and a bed change so far that the bed follows.
void random_bed(bed_case& c, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int i = 1; i <= c.g.ncells; ++i) {
        const float size = std::sqrt(c.g.areap(i));
        c.g.zb(i) = 1.5f * size * (u(rng) - 0.5f);
        if (u(rng) < 0.2f) c.ss.hb_zb(i) = c.g.zb(i) - 0.3f * size * u(rng);
        c.ss.dzb(i) = 0.2f * (u(rng) - 0.5f);
        c.ss.zb1(i) = c.g.zb(i) - c.ss.dzb(i);
        float s = 0.0f;
        for (int k = 1; k <= c.sp.nsed; ++k) s += c.P(1)(i, k) = 0.1f + u(rng);
        for (int k = 1; k <= c.sp.nsed; ++k) {
            c.P(1)(i, k) /= s;
            c.ss.dzbk(i, k) = c.P(1)(i, k) * c.ss.dzb(i);
        }
    }
}

// After the call no face between active cells is steeper than tan phi +
// 1e-4 unless its upper cell sits on its hard bottom; no cell went below its
// hard bottom; volume is unchanged to rounding; zb = zb1 + dzb and the
// classes' changes add up to dzb. The first iteration judged every face
// between active cells once: its count is the test's own.
TEST_F(Avalanche, RandomBedOnEveryGridKind) {
    struct kind {
        const char* name;
        grid_geom g;
    };
    std::vector<kind> kinds;
    kinds.push_back({"cartesian", cart_varied()});
    kinds.push_back({"telescoping", dertest::tel_grid(8, 8, 20.0f, 3, 5, 3, 6)});
    kinds.push_back({"mesh", dertest::tri_mesh(12, 10, 10.0f, 0.25f)});
    for (kind& kd : kinds) {
        SCOPED_TRACE(kd.name);
        fresh_log();
        bed_case c(kd.g, 3);
        if (std::string(kd.name) == "telescoping") {
            ASSERT_GT(c.g.ncells_joint, 0);
        }
        random_bed(c, 11);
        c.sp.aval_maxiter = 100000;
        const vec1<float> zb0 = c.g.zb;
        const int n1 = oversteep_faces(c);
        ASSERT_GT(n1, 0);
        avalanche(c.g, c.sp, c.ss);

        const std::vector<std::string> lines = log_lines();
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[1], step_line(1, n1));
        EXPECT_EQ(lines[lines.size() - 2].substr(23), format_i(0, 9));  // converged

        EXPECT_EQ(oversteep_faces(c), 0);
        double vol = 0.0, gross = 0.0;
        for (int i = 1; i <= c.g.ncells; ++i) {
            const double d = static_cast<double>(c.g.zb(i)) - zb0(i);
            vol += c.g.areap(i) * d;
            gross += c.g.areap(i) * std::fabs(d);
            if (zb0(i) >= c.ss.hb_zb(i)) {
                EXPECT_GE(c.g.zb(i), c.ss.hb_zb(i) - 1e-5f) << i;
            }
            EXPECT_NEAR(c.g.zb(i), c.ss.zb1(i) + c.ss.dzb(i), 1e-5f) << i;
            float sk = 0.0f;
            for (int k = 1; k <= 3; ++k) sk += c.ss.dzbk(i, k);
            EXPECT_NEAR(sk, c.ss.dzb(i), 1e-5f) << i;
        }
        EXPECT_GT(gross, 0.0);
        EXPECT_LT(std::fabs(vol), 1e-6 * gross);
    }
}

// A sand cone of slope 1 relaxes to its angle of repose: the steepest face
// ends between 0.98 tan phi and tan phi + 1e-4, and the volume stays.
TEST_F(Avalanche, ConicalPileRelaxesToRepose) {
    bed_case c(testgrid::cart_grid({.nx = 41, .ny = 41, .dx = 1.0f, .dy = 1.0f, .defaults = true}), 1);
    double v0 = 0.0;
    for (int i = 1; i <= c.g.ncells; ++i) {
        const float r = std::hypot(c.g.x(i) - 20.5f, c.g.y(i) - 20.5f);
        c.g.zb(i) = std::fmax(10.0f - r, 0.0f);
        v0 += c.g.areap(i) * static_cast<double>(c.g.zb(i));
    }
    c.ss.zb1 = c.g.zb;
    c.sp.aval_maxiter = 100000;
    avalanche(c.g, c.sp, c.ss);
    const float t = c.sp.repose_angle;
    float smax = 0.0f;
    double v1 = 0.0;
    for (int P = 1; P <= c.g.ncells; ++P) {
        v1 += c.g.areap(P) * static_cast<double>(c.g.zb(P));
        for (int k = 1; k <= c.g.ncface(P); ++k) {
            const int N = c.g.cell2cell(k, P);
            if (N <= c.g.ncells) smax = std::fmax(smax, std::fabs(c.g.zb(N) - c.g.zb(P)) / c.g.dpn(k, P));
        }
    }
    EXPECT_GE(smax, 0.98f * t);
    EXPECT_LE(smax, t + 1e-4f);
    EXPECT_NEAR(v1, v0, 1e-6 * v0);
}

// A pile of slope 1 (45 degrees) on a bed 5.3 m below the datum relaxes
// to its angle of repose of 32 degrees: what one cell gives, its neighbours
// receive. The volume of the bed as the model keeps it (zb with its low
// part) changes by less than 1e-7 of the volume the avalanching moves;
// worked on single-precision beds, 3e-6 of it went nowhere.
TEST_F(Avalanche, PileMovesNoVolumeIntoNowhere) {
    struct kind {
        const char* name;
        grid_geom g;
        float cx, cy;
    };
    std::vector<kind> kinds;
    kinds.push_back({"cartesian",
                     testgrid::cart_grid({.nx = 41, .ny = 41, .dx = 1.0f, .dy = 1.0f, .defaults = true}),
                     20.5f, 20.5f});
    kinds.push_back({"mesh", dertest::tri_mesh(30, 30, 1.0f, 0.2f), 15.0f, 15.0f});
    for (kind& kd : kinds) {
        SCOPED_TRACE(kd.name);
        fresh_log();
        bed_case c(kd.g, 1);
        for (int i = 1; i <= c.g.ncells; ++i) {
            const float r = std::hypot(c.g.x(i) - kd.cx, c.g.y(i) - kd.cy);
            c.g.zb(i) = -5.3f + std::fmax(8.0f - r, 0.0f);
        }
        c.ss.zb1 = c.g.zb;
        c.sp.aval_maxiter = 100000;
        const vec1<float> before = c.g.zb;
        avalanche(c.g, c.sp, c.ss);
        double vol = 0.0, moved = 0.0, smax = 0.0;
        for (int i = 1; i <= c.g.ncells; ++i) {
            const double d = bed_kept(c.g, c.ss, i) - before(i);
            vol += c.g.areap(i) * d;
            moved += 0.5 * c.g.areap(i) * std::fabs(d);
            for (int k = 1; k <= c.g.ncface(i); ++k) {
                const int N = c.g.cell2cell(k, i);
                if (N <= c.g.ncells)
                    smax = std::fmax(
                        smax, std::fabs(bed_kept(c.g, c.ss, N) - bed_kept(c.g, c.ss, i)) / c.g.dpn(k, i));
            }
        }
        EXPECT_GT(moved, 1.0);
        EXPECT_LT(std::fabs(vol), 1.0e-7 * moved) << "volume " << vol << " m^3, moved " << moved << " m^3";
        EXPECT_LE(smax, c.sp.repose_angle + 1.0e-4);
        EXPECT_GE(smax, 0.98 * c.sp.repose_angle);
    }
}

// The limit holds across each face between two cell centres, not along the
// bed's steepest slope. A plane of 50 degrees relaxes, in its middle, to
// the repose angle of 32 degrees along the x axis of a Cartesian grid, to
// atan(sqrt(2) tan 32) = 41.5 degrees along its diagonal (each face holds
// 32, the bed falls along both axes at once), and on a triangle mesh to an
// angle between the two (35.4 degrees on this regular mesh).
TEST_F(Avalanche, PlaneStopsAtTheFaceLimitNotTheSteepestSlope) {
    struct kind {
        const char* name;
        grid_geom g;
        float ux, uy;  // direction the bed falls
        float lo, hi;  // angle it ends at, degrees
    };
    const float r2 = std::sqrt(0.5f);
    std::vector<kind> kinds;
    kinds.push_back({"cartesian along x",
                     testgrid::cart_grid({.nx = 20, .ny = 20, .dx = 1.0f, .dy = 1.0f, .defaults = true}),
                     1.0f, 0.0f, 31.9f, 32.1f});
    kinds.push_back({"cartesian diagonal",
                     testgrid::cart_grid({.nx = 20, .ny = 20, .dx = 1.0f, .dy = 1.0f, .defaults = true}), r2,
                     r2, 41.3f, 41.6f});
    kinds.push_back({"mesh along x", dertest::tri_mesh(20, 20, 1.0f, 0.0f), 1.0f, 0.0f, 33.0f, 37.0f});
    for (kind& kd : kinds) {
        SCOPED_TRACE(kd.name);
        fresh_log();
        bed_case c(kd.g, 1);
        // the bed falls at 50 degrees from the middle of the grid
        float cx = 0.0f, cy = 0.0f;
        for (int i = 1; i <= c.g.ncells; ++i) cx += c.g.x(i) / c.g.ncells, cy += c.g.y(i) / c.g.ncells;
        const auto along = [&](int i) { return (c.g.x(i) - cx) * kd.ux + (c.g.y(i) - cy) * kd.uy; };
        for (int i = 1; i <= c.g.ncells; ++i) c.g.zb(i) = -std::tan(50.0f * 0.017453292f) * along(i);
        c.ss.zb1 = c.g.zb;
        c.sp.aval_maxiter = 100000;
        c.sp.aval_relax = 0.5f;  // the end state, reached sooner
        avalanche(c.g, c.sp, c.ss);
        // slope of the least-squares plane through the cells near the middle
        double sxx = 0, sxy = 0, syy = 0, sxz = 0, syz = 0, mx = 0, my = 0, mz = 0;
        int n = 0;
        std::vector<int> mid;
        for (int i = 1; i <= c.g.ncells; ++i)
            if (std::fabs(along(i)) < 4.0f && std::hypot(c.g.x(i) - cx, c.g.y(i) - cy) < 8.0f)
                mid.push_back(i);
        for (int i : mid) mx += c.g.x(i), my += c.g.y(i), mz += c.g.zb(i), ++n;
        mx /= n, my /= n, mz /= n;
        for (int i : mid) {
            const double dx = c.g.x(i) - mx, dy = c.g.y(i) - my, dz = c.g.zb(i) - mz;
            sxx += dx * dx, sxy += dx * dy, syy += dy * dy, sxz += dx * dz, syz += dy * dz;
        }
        const double det = sxx * syy - sxy * sxy;
        const double gx = (sxz * syy - syz * sxy) / det, gy = (syz * sxx - sxz * sxy) / det;
        const double angle = std::atan(std::hypot(gx, gy)) / 0.017453292;
        EXPECT_GE(angle, kd.lo);
        EXPECT_LE(angle, kd.hi);
    }
}

}  // namespace
}  // namespace qel
