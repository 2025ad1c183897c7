// Bed-slope effects: the Dey and Bailard corrections against their
// formulas and at and beyond the angle of repose, and the slope term Sb:
// it only moves bed between cells (the sum of area times Sb vanishes) on
// Cartesian, telescoping and mesh grids with open boundaries, dry and
// hard-bottom cells; it flattens a hump; hard bottoms and ghost cells.
#include "sediment/bed_slope.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "numerics/der_test_grids.hpp"
#include "numerics/interp_face.hpp"
#include "sed_kernel_fixture.hpp"

namespace qel {
namespace {

using namespace sedtest;

const double repose = std::tan(32.0 * 3.14159265358979323846 / 180.0);

// Cells: a current of 1 m/s in direction theta over a bed of gradient (gx, gy).
struct slope_case : kernel_case {
    void cells(const std::vector<std::array<float, 4>>& rows) {  // theta, gx, gy, U
        g.ncells = g.ncells_total = static_cast<int>(rows.size());
        build(g.ncells, {0.0002, 0.001});
        g.dzbx.assign(rows.size(), 0.0f);
        g.dzby.assign(rows.size(), 0.0f);
        for (int i = 1; i <= g.ncells; ++i) {
            const auto& r = rows[static_cast<std::size_t>(i - 1)];
            current(i, r[3]);
            fs.u(i) = r[3] * std::cos(r[0]);
            fs.v(i) = r[3] * std::sin(r[0]);
            g.dzbx(i) = r[1];
            g.dzby(i) = r[2];
        }
    }
};

TEST(SedBedSlope, DeyFactorAlongAndAcrossTheFlow) {
    slope_case c;
    // 1 up a slope of 0.1, 2 the same slope across the flow (flow along y,
    // bed rising to -x), 3 down the slope, 4 flat, 5 too slow, 6 steeper
    // than the angle of repose downhill, 7 across beyond it
    c.cells({{0.0f, 0.1f, 0.0f, 1.0f},
             {1.5707964f, 0.1f, 0.0f, 1.0f},
             {0.0f, -0.1f, 0.0f, 1.0f},
             {0.3f, 0.0f, 0.0f, 1.0f},
             {0.0f, 0.1f, 0.0f, 1.0e-4f},
             {0.0f, -0.9f, 0.0f, 1.0f},
             {0.0f, 0.0f, 0.8f, 1.0f}});
    c.ss.varsigma.fill(1.5f);
    bedslopecor_dey(c.env(), c.sp, c.ss);
    const double up = std::pow(1.0 + 0.1 / repose, 0.75), across = std::pow(1.0 - 0.1 / repose, 0.37);
    EXPECT_NEAR(up, 1.118, 5e-4);
    EXPECT_NEAR(across, 0.937, 6e-4);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_LT(rel_err(c.ss.varsigma(1, k), 1.5 * up), 1e-6);
        EXPECT_LT(rel_err(c.ss.varsigma(2, k), 1.5 * across), 1e-6);
        EXPECT_LT(rel_err(c.ss.varsigma(3, k), 1.5 * std::pow(1.0 - 0.1 / repose, 0.75)), 1e-6);
        EXPECT_EQ(c.ss.varsigma(4, k), 1.5f);
        EXPECT_EQ(c.ss.varsigma(5, k), 1.5f);
        // Beyond the angle of repose the base counts as 0: the factor is
        // held at its lower bound, never 0 or NaN
        EXPECT_EQ(c.ss.varsigma(6, k), c.sp.hidexp_min);
        EXPECT_EQ(c.ss.varsigma(7, k), c.sp.hidexp_min);
    }
    // The upper bound holds too
    c.ss.varsigma.fill(99.0f);
    bedslopecor_dey(c.env(), c.sp, c.ss);
    EXPECT_EQ(c.ss.varsigma(1, 1), c.sp.hidexp_max);
}

TEST(SedBedSlope, BailardCorrection) {
    slope_case c;
    // 1 up 0.1, 2 down 0.1, 3 flat, 4 too slow, 5 up a slope steeper than
    // 1/cb, 6 capacity below 1e-5
    c.cells({{0.0f, 0.1f, 0.0f, 1.0f},
             {0.0f, -0.1f, 0.0f, 1.0f},
             {0.0f, 0.0f, 0.0f, 1.0f},
             {0.0f, 0.1f, 0.0f, 0.5e-4f},
             {0.0f, 0.7f, 0.0f, 1.0f},
             {0.0f, 0.1f, 0.0f, 1.0f}});
    for (int i = 1; i <= 6; ++i) {
        c.ss.CtstarP(i, 1) = 2.0f;
        c.ss.rsk(i, 1) = 0.0f;  // all bed load
        c.ss.CtstarP(i, 2) = 2.0f;
        c.ss.rsk(i, 2) = 0.6f;
        c.fr.uelwc(i) = 0.8f;
    }
    c.ss.CtstarP(6, 1) = 0.9e-5f;
    c.ss.CtstarP(6, 2) = 0.9e-5f;
    bedslopecor_bailard(c.env(), c.sp, c.ss);
    EXPECT_NEAR(c.ss.CtstarP(1, 1), 2.0f * 0.84f, 1e-6f);  // 1 - 1.6 x 0.1
    EXPECT_EQ(c.ss.rsk(1, 1), 0.0f);
    EXPECT_NEAR(c.ss.CtstarP(2, 1), 2.0f * 1.16f, 1e-6f);
    // Mixed load: Cs = (1 - ub cs Ss/ws) rsk C, Ct = (1 - rsk)(1 - cb Ss) C + Cs
    const double ws = c.ss.wsfall(2);
    const double cs = (1.0 - 0.8 * 0.02 * 0.1 / ws) * 0.6 * 2.0, ct = 0.4 * 0.84 * 2.0 + cs;
    EXPECT_LT(rel_err(c.ss.CtstarP(1, 2), ct), 1e-5);
    EXPECT_LT(rel_err(c.ss.rsk(1, 2), cs / ct), 1e-5);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(c.ss.CtstarP(3, k), 2.0f);  // flat
        EXPECT_EQ(c.ss.CtstarP(4, k), 2.0f);  // slow
        EXPECT_EQ(c.ss.CtstarP(6, k), 0.9e-5f);
        // Steeper than 1/cb: the capacity stays at or above 0, rsk in [0, 1]
        EXPECT_GE(c.ss.CtstarP(5, k), 0.0f);
        EXPECT_GE(c.ss.rsk(5, k), 0.0f);
        EXPECT_LE(c.ss.rsk(5, k), 1.0f);
    }
    EXPECT_EQ(c.ss.CtstarP(5, 1), 0.0f);
    EXPECT_EQ(c.ss.rsk(3, 2), 0.6f);
}

// A grid with its interpolation factors and a sediment state of one class
// on it, every cell wet, a uniform bed-load transport.
struct exner_case : kernel_case {
    interp_state ip;
    mat1<float> acoef;

    explicit exner_case(grid_geom grid) {
        g = std::move(grid);
        build(g.ncells, {0.0003, 0.001});
        interp_cell2face_init(g, ip);
        acoef.resize(static_cast<std::size_t>(g.nmaxfaces), static_cast<std::size_t>(g.ncells_total), 7.0f);
        const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
        ss.zb1.assign(nt, 0.0f);
        ss.hb_zb.assign(nt, -999.0f);
        if (g.zb.size() < nt) g.zb.assign(nt, 0.0f);
        for (int i = 1; i <= g.ncells; ++i) {
            current(i, 1.0f);
            for (int k = 1; k <= 2; ++k) {
                ss.Ctk(i, k) = 0.5f;
                ss.rsk(i, k) = 0.3f;
            }
        }
    }
    void run() { bedslope(env(), ip, sp, ss, acoef); }
    // sum A Sb and sum A |Sb| of class k over the active cells, in double
    std::pair<double, double> balance(int k) const {
        double s = 0.0, a = 0.0;
        for (int i = 1; i <= g.ncells; ++i) {
            s += static_cast<double>(g.areap(i)) * ss.Sb(i, k);
            a += std::fabs(static_cast<double>(g.areap(i)) * ss.Sb(i, k));
        }
        return {s, a};
    }
};

TEST(SedBedSlope, SlopeTermOnlyMovesBedBetweenCells) {
    const std::vector<std::pair<const char*, grid_geom>> grids = {
        {"cartesian", testgrid::cart_grid({.nx = 14, .ny = 9, .dx = 10.0f, .dy = 7.0f, .defaults = true})},
        {"telescoping", dertest::tel_grid(8, 6, 20.0f, 3, 5, 2, 4)},
        {"mesh", dertest::tri_mesh(9, 7, 10.0f, 0.2f)}};
    for (const auto& [name, grid] : grids) {
        SCOPED_TRACE(name);
        exner_case c(grid);
        const int n = c.g.ncells;
        ASSERT_GT(c.g.ncells_total, n) << "the fixture needs ghost cells";
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u01(0.0f, 1.0f);
        for (int i = 1; i <= c.g.ncells_total; ++i) {
            c.ss.zb1(i) = -3.0f + 2.0f * u01(rng);
            c.g.zb(i) = c.ss.zb1(i);
        }
        for (int i = 1; i <= n; ++i) {
            c.fs.h(i) = 0.5f + 4.0f * u01(rng);
            c.current(i, 0.2f + u01(rng));
            c.fs.iwet(i) = i % 11 == 0 ? 0 : 1;
            for (int k = 1; k <= 2; ++k) {
                c.ss.Ctk(i, k) = i % 13 == 0 ? 0.0f : u01(rng);
                c.ss.rsk(i, k) = u01(rng);
            }
        }
        // Ghost cells with transport of their own, which must not count
        for (int i = n + 1; i <= c.g.ncells_total; ++i) {
            c.fs.iwet(i) = 1;
            for (int k = 1; k <= 2; ++k) c.ss.qbk(i, k) = 5.0f;
        }
        // Hard-bottom cells, some at their hard bottom
        std::vector<int> hb;
        for (int i = 3; i <= n; i += 7) hb.push_back(i);
        c.ss.hb_cells.assign(hb.size(), 0);
        for (std::size_t j = 0; j < hb.size(); ++j) {
            const int a = hb[j];
            c.ss.hb_cells(static_cast<std::ptrdiff_t>(j + 1)) = a;
            c.ss.hb_zb(a) = j % 2 == 0 ? c.g.zb(a) : c.g.zb(a) - 0.5f;
        }
        c.run();
        for (int k = 1; k <= 2; ++k) {
            const auto [s, a] = c.balance(k);
            EXPECT_GT(a, 0.0);
            EXPECT_LT(std::fabs(s), 1e-6 * a) << "class " << k;
        }
        // Dry cells and cells without bed load exchange nothing
        for (int i = 1; i <= n; ++i) {
            if (c.fs.iwet(i) == 0) {
                EXPECT_EQ(c.ss.Sb(i, 1), 0.0f) << i;
            }
        }
        // No coefficient on a face to a ghost cell
        for (int i = 1; i <= n; ++i) {
            for (int m = 1; m <= c.g.ncface(i); ++m) {
                if (c.g.cell2cell(m, i) > n) {
                    EXPECT_EQ(c.acoef(m, i), 0.0f) << i << " " << m;
                }
            }
        }
    }
}

TEST(SedBedSlope, HumpIsFlattenedAndAnExposedHardBottomGivesNothing) {
    exner_case c(testgrid::cart_grid({.nx = 21, .ny = 21, .dx = 10.0f, .dy = 10.0f, .defaults = true}));
    const int n = c.g.ncells;
    const float x0 = 105.0f, y0 = 105.0f;
    int crest = 0;
    float top = -1e9f;
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        const float r2 = (c.g.x(i) - x0) * (c.g.x(i) - x0) + (c.g.y(i) - y0) * (c.g.y(i) - y0);
        c.ss.zb1(i) = -5.0f + 2.0f * std::exp(-r2 / (2.0f * 30.0f * 30.0f));
        c.g.zb(i) = c.ss.zb1(i);
        if (i <= n && c.ss.zb1(i) > top) {
            top = c.ss.zb1(i);
            crest = i;
        }
    }
    c.run();
    // The crest loses, the foot of the hump (r = 2 sigma) gains
    EXPECT_LT(c.ss.Sb(crest, 1), 0.0f);
    int foot = 0;
    for (int i = 1; i <= n; ++i) {
        const float r = std::hypot(c.g.x(i) - x0, c.g.y(i) - y0);
        if (std::fabs(r - 60.0f) < 5.0f && dertest::interior(c.g, i)) {
            EXPECT_GT(c.ss.Sb(i, 1), 0.0f) << i;
            ++foot;
        }
    }
    EXPECT_GT(foot, 0);
    // The crest on its hard bottom: it gives nothing to its (lower) neighbours
    const std::vector<float> before(c.ss.Sb.data(), c.ss.Sb.data() + c.ss.Sb.size());
    c.ss.hb_cells.assign(1, crest);
    c.ss.hb_zb(crest) = c.g.zb(crest);
    c.run();
    EXPECT_EQ(c.ss.Sb(crest, 1), 0.0f);
    for (int m = 1; m <= c.g.ncface(crest); ++m) {
        const int nb = c.g.cell2cell(m, crest);
        EXPECT_LT(c.ss.Sb(nb, 1), before[static_cast<std::size_t>(nb - 1)]);
    }
    // Above its hard bottom it is like any other cell
    c.ss.hb_zb(crest) = c.g.zb(crest) - 0.01f;
    c.run();
    EXPECT_EQ(c.ss.Sb(crest, 1), before[static_cast<std::size_t>(crest - 1)]);
}

TEST(SedBedSlope, FlatBedGivesNoSlopeTerm) {
    exner_case c(testgrid::cart_grid({.nx = 6, .ny = 5, .dx = 10.0f, .dy = 10.0f, .defaults = true}));
    for (int i = 1; i <= c.g.ncells_total; ++i) c.ss.zb1(i) = -2.0f;
    c.run();
    for (int i = 1; i <= c.g.ncells; ++i) EXPECT_EQ(c.ss.Sb(i, 1), 0.0f);
}

TEST(SedBedSlope, ThreadsDoNotChangeResults) {
    exner_case c(testgrid::cart_grid({.nx = 80, .ny = 70, .dx = 10.0f, .dy = 10.0f, .defaults = true}));
    c.g.dzbx.assign(static_cast<std::size_t>(c.g.ncells_total), 0.0f);
    c.g.dzby = c.g.dzbx;
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.ss.zb1(i) = std::sin(0.05f * c.g.x(i)) * std::cos(0.07f * c.g.y(i));
        c.g.zb(i) = c.ss.zb1(i);
    }
    for (int i = 1; i <= c.g.ncells; ++i) {
        c.g.dzbx(i) = 0.05f * std::cos(0.05f * c.g.x(i)) * std::cos(0.07f * c.g.y(i));
        c.g.dzby(i) = -0.07f * std::sin(0.05f * c.g.x(i)) * std::sin(0.07f * c.g.y(i));
        c.fs.v(i) = 0.4f;
        c.ss.CtstarP(i, 1) = 0.5f;
        c.ss.CtstarP(i, 2) = 0.1f;
    }
    const auto all = [&] {
        bedslopecor_dey(c.env(), c.sp, c.ss);
        bedslopecor_bailard(c.env(), c.sp, c.ss);
        c.run();
    };
    const sed_state start = c.ss;
    with_threads(1, all);
    const sed_state one = c.ss;
    c.ss = start;
    with_threads(8, all);
    for (const auto& [a, b] :
         {std::pair{&one.varsigma, &c.ss.varsigma}, std::pair{&one.CtstarP, &c.ss.CtstarP},
          std::pair{&one.rsk, &c.ss.rsk}, std::pair{&one.Sb, &c.ss.Sb}})
        EXPECT_EQ(std::memcmp(a->data(), b->data(), a->size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace qel
