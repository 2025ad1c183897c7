// Spatial derivatives on every kind of grid: exact gradients and curvature
// of simple fields, the finite-difference weights on uneven spacing, the
// least-squares fall-back on large cells, zero-sum stencils, face values
// that agree on both sides, the limiter functions' values and the limiters'
// promises, and the local rebuild of the wet-only operator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "der_test_grids.hpp"
#include "numerics/der_cell.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/interp_face.hpp"
#include "numerics/slope_limiters.hpp"

namespace qel::dertest {
namespace {

enum class fixture { cart, tel, mesh };

const char* name_of(fixture f) {
    return f == fixture::cart ? "Cartesian" : f == fixture::tel ? "telescoping" : "mesh";
}

grid_geom make(fixture f) {
    switch (f) {
        case fixture::cart:
            return testgrid::cart_grid({.nx = 8, .ny = 7, .dx = 5.0f, .dy = 5.0f, .defaults = true});
        case fixture::tel:
            return tel_grid(6, 6, 8.0f, 3, 4, 3, 4);
        default:
            return tri_mesh(7, 6, 4.0f, 0.2f);
    }
}

bool is_joint(const grid_geom& g, int i) {
    if (g.grid_type == 2) return false;
    for (int m = 1; m <= g.ncells_joint; ++m)
        if (g.cells_joint(m) == i) return true;
    return false;
}

// Active cells whose neighbours, and their neighbours, are all active.
bool deep_interior(const grid_geom& g, int i) {
    if (!interior(g, i)) return false;
    for (int k = 1; k <= g.ncface(i); ++k)
        if (!interior(g, g.cell2cell(k, i))) return false;
    return true;
}

vec1<float> random_field(const der_case& dc, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    vec1<float> phi = dc.zeros();
    for (int i = 1; i <= dc.g.ncells_total; ++i) phi(i) = u(rng);
    return phi;
}

// Reads the diagnostic log that the calls of f write.
std::vector<std::string> logged_lines(const std::function<void()>& f) {
    const std::string saved = diag_file();
    const auto dir = fresh_dir("der_done_log");
    diag_set_file((dir / "diag.txt").string());
    testing::internal::CaptureStdout();
    f();
    testing::internal::GetCapturedStdout();
    diag_set_file(saved);
    std::vector<std::string> lines;
    {
        std::ifstream in(dir / "diag.txt");
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    std::filesystem::remove_all(dir);
    return lines;
}

// ---- exact gradients --------------------------------------------------------

struct scheme_on_grid {
    fixture f;
    int scheme;
    bool exact_at_joint;  // Green-Gauss face values are off the face centre at joint cells
};

// phi = 2x + 3y: every scheme returns (2, 3) at interior cells of every
// fixture it runs on, in the wet-only and the all-cells operator alike.
// Plain Green-Gauss takes each face value where the line of the two centres
// crosses the face, which is off the face centre at joint cells and on
// meshes; there the cell-reconstruction scheme is the exact one: its lagged
// correction, given the exact gradient as the previous one, keeps it.
TEST(der_done, LinearFieldGradientIsExactAtInteriorCells) {
    const scheme_on_grid cases[] = {
        {fixture::cart, der_cbgg, true},   {fixture::cart, der_cbwlsfs, true},
        {fixture::cart, der_cbfd, true},   {fixture::tel, der_cbgg, false},
        {fixture::tel, der_cbggcr, false}, {fixture::tel, der_cbwlsfs, true},
        {fixture::mesh, der_cbggcr, true}, {fixture::mesh, der_cbwlsfs, true},
    };
    for (const scheme_on_grid& c : cases) {
        der_case dc(make(c.f));
        dc.build(c.scheme);
        const grid_geom& g = dc.g;
        const vec1<float> phi = dc.field([](float x, float y) { return 2.0f * x + 3.0f * y; });
        for (der_op* op : {&dc.ds.grad_op_all, &dc.ds.grad_op_wet}) {
            vec1<float> gx = dc.zeros(), gy = dc.zeros();
            if (op->scheme == der_cbggcr) {
                gx.fill(2.0f);
                gy.fill(3.0f);
            }
            der_grad_eval(dc.ds, *op, g, 0, phi, gx, gy);
            int checked = 0;
            for (int i = 1; i <= g.ncells; ++i) {
                if (!interior(g, i) || (is_joint(g, i) && !c.exact_at_joint)) continue;
                ++checked;
                EXPECT_NEAR(gx(i), 2.0f, 2e-3f) << name_of(c.f) << " scheme " << c.scheme << " cell " << i;
                EXPECT_NEAR(gy(i), 3.0f, 2e-3f) << name_of(c.f) << " scheme " << c.scheme << " cell " << i;
            }
            EXPECT_GT(checked, 5);
        }
    }
}

// phi = x^2: the gradient applied twice gives d2phi/dx2 = 2 and d2phi/dy2 = 0
// at cells two away from the boundary of a uniform Cartesian grid, with each
// scheme, and at such regular cells of a telescoping grid far from the
// refinement with the schemes that run there.
TEST(der_done, CurvatureOfXSquaredIsTwoInTheInterior) {
    struct curv_case {
        fixture f;
        int scheme;
    };
    for (const curv_case c : {curv_case{fixture::cart, der_cbgg}, curv_case{fixture::cart, der_cbwlsfs},
                              curv_case{fixture::cart, der_cbfd}, curv_case{fixture::tel, der_cbgg},
                              curv_case{fixture::tel, der_cbwlsfs}}) {
        der_case dc(c.f == fixture::tel ? tel_grid(10, 10, 8.0f, 6, 7, 6, 7) : make(c.f));
        dc.build(c.scheme);
        const grid_geom& g = dc.g;
        const vec1<float> phi = dc.field([](float x, float) { return x * x; });
        vec1<float> gx = dc.zeros(), gy = dc.zeros(), cx = dc.zeros(), cy = dc.zeros();
        der_grad_eval(dc.ds, dc.ds.grad_op_wet, g, 0, phi, gx, gy);
        curvxy(dc.ds.grad_op_wet, g, gx, gy, cx, cy);
        int checked = 0;
        for (int i = 1; i <= g.ncells; ++i) {
            if (!deep_interior(g, i)) continue;
            bool near_joint = is_joint(g, i);
            for (int k = 1; k <= g.ncface(i); ++k) {
                const int nb = g.cell2cell(k, i);
                near_joint = near_joint || is_joint(g, nb);
                for (int kk = 1; kk <= g.ncface(nb); ++kk)
                    near_joint = near_joint || is_joint(g, g.cell2cell(kk, nb));
            }
            if (near_joint) continue;
            ++checked;
            EXPECT_NEAR(cx(i), 2.0f, 2e-3f) << name_of(c.f) << " scheme " << c.scheme << " cell " << i;
            EXPECT_NEAR(cy(i), 0.0f, 2e-3f) << name_of(c.f) << " scheme " << c.scheme << " cell " << i;
        }
        EXPECT_GT(checked, 3) << name_of(c.f);
    }
}

// Centres 1 apart on the west and 2 apart on the east: the three-point
// weights are east 1/6, west -2/3 and own 1/2.
TEST(der_done, FiniteDifferenceWeightsOnUnequalSpacing) {
    der_case dc(testgrid::cart_grid(
        {.widths = {1, 1, 3}, .heights = {1, 1, 1}, .defaults = true}));  // centres x = 0.5, 1.5, 3.5
    dc.build(der_cbfd);
    const grid_geom& g = dc.g;
    const int i = 5;  // middle column, middle row
    ASSERT_FLOAT_EQ(g.x(g.cell2cell(side_east, i)) - g.x(i), 2.0f);
    ASSERT_FLOAT_EQ(g.x(i) - g.x(g.cell2cell(side_west, i)), 1.0f);
    const der_op& op = dc.ds.grad_op_all;
    ASSERT_EQ(op.nstenx(i), 3);
    float own = 0, east = 0, west = 0;
    for (int j = 1; j <= 3; ++j) {
        const int c = op.istenx(j, i);
        if (c == i) own = op.wgx(j, i);
        if (c == g.cell2cell(side_east, i)) east = op.wgx(j, i);
        if (c == g.cell2cell(side_west, i)) west = op.wgx(j, i);
    }
    EXPECT_NEAR(east, 1.0f / 6.0f, 1e-6f);
    EXPECT_NEAR(west, -2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(own, 0.5f, 1e-6f);
    const vec1<float> phi = dc.field([](float x, float y) { return 2.0f * x + 3.0f * y; });
    EXPECT_NEAR(der_gradx_cell(op, i, phi), 2.0f, 1e-5f);
}

// Inverse-distance power 2 on 500 m squares: the normal equations'
// determinant 4/D^4 falls below 1e-10, so every cell warns and takes the
// Green-Gauss stencils. At 400 m (and with power 1 at any size) it does not.
TEST(der_done, LeastSquaresOnLargeCellsFallsBackToGreenGauss) {
    der_case ls(testgrid::cart_grid({.nx = 3, .ny = 3, .dx = 500.0f, .dy = 500.0f, .defaults = true}));
    const std::vector<std::string> lines = logged_lines([&] { ls.build(der_cbwlsfs, true, 0, 2); });
    const std::vector<std::string> first = {"",
                                            "WARNING: Problem in Cell-based weighted least-squares method",
                                            "  Ill conditioned matrix",
                                            "  Cell: " + std::to_string(ls.g.cell_id(1)),
                                            "  Calculating using CBGG",
                                            ""};
    ASSERT_GE(lines.size(), first.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), first);
    EXPECT_EQ(lines.size(), 6u * 2u * static_cast<std::size_t>(ls.g.ncells));  // both operators, every cell

    der_case gg(testgrid::cart_grid({.nx = 3, .ny = 3, .dx = 500.0f, .dy = 500.0f, .defaults = true}));
    gg.build(der_cbgg);
    for (int i = 1; i <= ls.g.ncells; ++i) {
        ASSERT_EQ(ls.ds.grad_op_all.nstenx(i), gg.ds.grad_op_all.nstenx(i));
        for (int j = 1; j <= ls.ds.grad_op_all.nstenx(i); ++j) {
            EXPECT_EQ(ls.ds.grad_op_all.istenx(j, i), gg.ds.grad_op_all.istenx(j, i));
            EXPECT_EQ(ls.ds.grad_op_all.wgx(j, i), gg.ds.grad_op_all.wgx(j, i));
        }
    }
    for (const auto& [side, power] : {std::pair{400.0f, 2}, std::pair{500.0f, 1}, std::pair{5000.0f, 1}}) {
        der_case ok(testgrid::cart_grid({.nx = 3, .ny = 3, .dx = side, .dy = side, .defaults = true}));
        EXPECT_TRUE(logged_lines([&] { ok.build(der_cbwlsfs, true, 0, power); }).empty())
            << side << " m, power " << power;
    }
}

// ---- stencils and face values ----------------------------------------------

// Every stencil's weights add up to zero (a constant has no gradient), for
// every scheme on every fixture, also after a cell dried.
TEST(der_done, StencilWeightsSumToZero) {
    for (fixture f : {fixture::cart, fixture::tel, fixture::mesh}) {
        for (int scheme : {der_cbgg, der_cbggcr, der_cbwlsfs, der_cbfd}) {
            if (scheme == der_cbfd && f != fixture::cart) continue;
            der_case dc(make(f));
            dc.build(scheme);
            dc.fs.iwet(dc.g.ncells / 2) = 0;
            der_coef_update(dc.s, dc.g, wet_flags{dc.fs.iwet, dc.fs.iwet1}, dc.is, dc.ds);
            for (const der_op* op : {&dc.ds.grad_op_all, &dc.ds.grad_op_wet}) {
                for (int i = 1; i <= dc.g.ncells; ++i) {
                    double sx = 0, sy = 0, mx = 0, my = 0;
                    for (int j = 1; j <= op->nstenx(i); ++j) {
                        sx += op->wgx(j, i);
                        mx = std::max(mx, std::fabs(static_cast<double>(op->wgx(j, i))));
                    }
                    for (int j = 1; j <= op->nsteny(i); ++j) {
                        sy += op->wgy(j, i);
                        my = std::max(my, std::fabs(static_cast<double>(op->wgy(j, i))));
                    }
                    EXPECT_LE(std::fabs(sx), 1e-6 * mx + 1e-12)
                        << name_of(f) << " scheme " << scheme << " cell " << i;
                    EXPECT_LE(std::fabs(sy), 1e-6 * my + 1e-12)
                        << name_of(f) << " scheme " << scheme << " cell " << i;
                }
            }
        }
    }
}

// Every face between two cells carries one value, whichever side it is read
// from, in every mode, with and without the skewness correction.
TEST(der_done, FaceValuesAgreeOnBothSidesOfEveryFace) {
    for (fixture f : {fixture::cart, fixture::tel, fixture::mesh}) {
        der_case dc(make(f));
        const grid_geom& g = dc.g;
        const vec1<float> phi = random_field(dc, 4);
        vec1<float> gx = random_field(dc, 5), gy = random_field(dc, 6);
        for (int i = 1; i <= g.ncells_total; i += 7) dc.fs.iwet(i) = 0;
        for (int mode : {face_interp_recon, face_interp_linear, face_interp_wetdry, face_interp_ghost,
                         face_interp_bothwet}) {
            for (bool skewcor : {false, true}) {
                mat1<float> phik(static_cast<std::size_t>(g.nmaxfaces),
                                 static_cast<std::size_t>(g.ncells_total), -99.0f);
                interp_scal_cell2face(g, dc.is, dc.fs.iwet, skewcor, phi, mode, phik, &gx, &gy);
                for (int p = 1; p <= g.ncells; ++p)
                    for (int k = 1; k <= g.ncface(p); ++k) {
                        const int n = g.cell2cell(k, p);
                        EXPECT_NE(phik(k, p), -99.0f) << name_of(f) << " mode " << mode;
                        if (n > g.ncells) continue;
                        EXPECT_EQ(phik(k, p), phik(g.cell2cell_back(k, p), n))
                            << name_of(f) << " mode " << mode << " skewcor " << skewcor << " cell " << p
                            << " face " << k;
                    }
            }
        }
    }
}

// ---- limiters -------------------------------------------------------------

TEST(der_done, LimiterFunctionValuesAtHalfOneAndThree) {
    const struct {
        const char* name;
        psi_fn psi;
        float at_half, at_one, at_three;
    } table[] = {
        {"minmod", psi_minmod, 2.0f / 3.0f, 1.0f, 0.5f},
        {"van Leer", psi_vanleer, 8.0f / 9.0f, 1.0f, 0.75f},
        {"van Albada", psi_vanalbada, 0.8f, 1.0f, 0.6f},
        {"MUSCL", psi_muscl, 1.0f, 1.0f, 1.0f},
        {"Barth-Jespersen", psi_bj, 0.5f, 1.0f, 1.0f},
        {"Venkatakrishnan", psi_venkat, 1.251f / 2.751f, 3.001f / 4.001f, 15.001f / 14.001f},
    };
    for (const auto& t : table) {
        EXPECT_NEAR(t.psi(0.5f), t.at_half, 1e-6f) << t.name;
        EXPECT_NEAR(t.psi(1.0f), t.at_one, 1e-6f) << t.name;
        EXPECT_NEAR(t.psi(3.0f), t.at_three, 1e-6f) << t.name;
    }
    // The rounded values the table of the limiter functions quotes.
    EXPECT_NEAR(psi_venkat(0.5f), 0.455f, 5e-4f);
    EXPECT_NEAR(psi_venkat(1.0f), 0.750f, 5e-4f);
    EXPECT_NEAR(psi_venkat(3.0f), 1.071f, 5e-4f);
}

// A cell holding the largest value of its row (in x) gets dx = 0 from the
// ratio limiters and the psi_bj limiters; Venkatakrishnan's function leaves
// at most 0.001/2.001 of it. The same with a cell above all its neighbours
// on a telescoping grid and a mesh, for the extremum and face limiters.
TEST(der_done, LocalExtremumGetsZeroLimitedGradient) {
    {
        der_case dc(
            testgrid::cart_grid({.widths = {2, 3, 2, 4, 3, 2, 2}, .heights = {3, 3, 3}, .defaults = true}));
        dc.build(der_cbgg, true, limiter_minmod);
        const grid_geom& g = dc.g;
        vec1<float> phi = dc.field([](float x, float y) { return 0.1f * x + 0.05f * y; });
        const int peak = 11;  // row 2, column 4
        phi(peak) += 5.0f;
        for (int limiter = 1; limiter <= 8; ++limiter) {
            vec1<float> gx = dc.zeros(), gy = dc.zeros();
            for (int i = 1; i <= g.ncells; ++i) gx(i) = 0.7f, gy(i) = -0.4f;  // any gradient
            der_limit_dispatch(g, dc.ds, phi, limiter, gx, gy);
            if (limiter == limiter_bjv || limiter == limiter_lcdv) {
                EXPECT_LE(std::fabs(gx(peak)), 0.7f * 0.001f / 2.001f * 1.0001f) << limiter;
            } else {
                EXPECT_EQ(gx(peak), 0.0f) << limiter;
            }
        }
    }
    for (fixture f : {fixture::tel, fixture::mesh}) {
        der_case dc(make(f));
        dc.build(der_cbgg);
        const grid_geom& g = dc.g;
        vec1<float> phi = dc.field([](float x, float y) { return 0.1f * x + 0.05f * y; });
        int peak = 1;
        while (!interior(g, peak) || !(is_joint(g, peak) || f == fixture::mesh)) ++peak;
        phi(peak) += 5.0f;
        for (int limiter : {limiter_bj, limiter_lcd}) {
            vec1<float> gx = dc.zeros(), gy = dc.zeros();
            for (int i = 1; i <= g.ncells; ++i) gx(i) = 0.7f, gy(i) = -0.4f;
            der_limit_dispatch(g, dc.ds, phi, limiter, gx, gy);
            EXPECT_EQ(gx(peak), 0.0f) << name_of(f) << " limiter " << limiter;
            EXPECT_EQ(gy(peak), 0.0f) << name_of(f) << " limiter " << limiter;
        }
    }
}

// No limiter, scalar or vector, writes a ghost entry of a gradient array or
// makes a derivative larger in magnitude, on any fixture.
TEST(der_done, LimitersOnlyReduceAndNeverWriteGhosts) {
    for (fixture f : {fixture::cart, fixture::tel, fixture::mesh}) {
        der_case dc(make(f));
        dc.build(der_cbgg, true, limiter_minmod);
        const grid_geom& g = dc.g;
        const vec1<float> phi = random_field(dc, 21), psi = random_field(dc, 22);
        vec1<float> gx0 = dc.zeros(), gy0 = dc.zeros(), hx0 = dc.zeros(), hy0 = dc.zeros();
        der_grad_eval(dc.ds, dc.ds.grad_op_all, g, 0, phi, gx0, gy0);
        der_grad_eval(dc.ds, dc.ds.grad_op_all, g, 0, psi, hx0, hy0);
        for (int i = g.ncells + 1; i <= g.ncells_total; ++i) gx0(i) = gy0(i) = hx0(i) = hy0(i) = 42.0f;
        for (int limiter = 1; limiter <= 8; ++limiter) {
            vec1<float> gx = gx0, gy = gy0, ux = gx0, uy = gy0, vx = hx0, vy = hy0;
            der_limit_dispatch(g, dc.ds, phi, limiter, gx, gy);
            der_limitvec_dispatch(g, dc.ds, phi, psi, limiter, ux, uy, vx, vy);
            for (int i = 1; i <= g.ncells_total; ++i) {
                if (i > g.ncells) {
                    for (float v : {gx(i), gy(i), ux(i), uy(i), vx(i), vy(i)}) EXPECT_EQ(v, 42.0f);
                    continue;
                }
                EXPECT_LE(std::fabs(gx(i)), std::fabs(gx0(i)))
                    << name_of(f) << " limiter " << limiter << " cell " << i;
                EXPECT_LE(std::fabs(gy(i)), std::fabs(gy0(i)))
                    << name_of(f) << " limiter " << limiter << " cell " << i;
                EXPECT_LE(std::fabs(ux(i)), std::fabs(gx0(i))) << name_of(f) << " limiter " << limiter;
                EXPECT_LE(std::fabs(vy(i)), std::fabs(hy0(i))) << name_of(f) << " limiter " << limiter;
                EXPECT_TRUE(gx(i) * gx0(i) >= 0.0f && gy(i) * gy0(i) >= 0.0f);  // only scaled, never turned
            }
        }
    }
}

// ---- upkeep of the wet-only operator ---------------------------------------

// One cell dries: the update rebuilds that cell and its active neighbours
// (with the least squares on a mesh also the cells sharing a node with it,
// which that scheme fits) and nothing else, and the rebuilt wet-only
// operator is the one a fresh set-up with the same wet state gives: no
// stencil goes on using the dry cell.
TEST(der_done, DryingOneCellRebuildsOnlyItAndItsNeighbours) {
    for (fixture f : {fixture::cart, fixture::tel, fixture::mesh}) {
        for (int scheme : {der_cbgg, der_cbggcr, der_cbwlsfs}) {
            der_case dc(make(f));
            dc.build(scheme);
            const grid_geom& g = dc.g;
            const der_op before = dc.ds.grad_op_wet;
            int dry = g.ncells / 2;
            while (!interior(g, dry)) ++dry;
            dc.fs.iwet(dry) = 0;
            der_coef_update(dc.s, g, wet_flags{dc.fs.iwet, dc.fs.iwet1}, dc.is, dc.ds);

            std::vector<int> expect = {dry};
            for (int k = 1; k <= g.ncface(dry); ++k) expect.push_back(g.cell2cell(k, dry));
            if (f == fixture::mesh && scheme == der_cbwlsfs)
                for (int k = 1; k <= g.ncell_ext(dry); ++k)
                    if (g.cell2cell_ext(k, dry) <= g.ncells) expect.push_back(g.cell2cell_ext(k, dry));
            std::sort(expect.begin(), expect.end());
            expect.erase(std::unique(expect.begin(), expect.end()), expect.end());
            std::vector<int> got;
            for (int m = 1; m <= dc.ds.der_nlist; ++m) got.push_back(dc.ds.der_list(m));
            EXPECT_EQ(got, expect) << name_of(f) << " scheme " << scheme;

            der_case fresh(make(f));
            fresh.fs.iwet(dry) = 0;
            fresh.fs.iwet1(dry) = 0;
            fresh.build(scheme);
            const der_op& now = dc.ds.grad_op_wet;
            const der_op& ref = fresh.ds.grad_op_wet;
            for (int i = 1; i <= g.ncells; ++i) {
                const bool rebuilt = std::binary_search(expect.begin(), expect.end(), i);
                for (const der_op* want : {&ref, rebuilt ? &ref : &before}) {
                    ASSERT_EQ(now.nstenx(i), want->nstenx(i))
                        << name_of(f) << " scheme " << scheme << " cell " << i;
                    ASSERT_EQ(now.nsteny(i), want->nsteny(i))
                        << name_of(f) << " scheme " << scheme << " cell " << i;
                    for (int j = 1; j <= now.nstenx(i); ++j) {
                        EXPECT_EQ(now.istenx(j, i), want->istenx(j, i));
                        EXPECT_EQ(now.wgx(j, i), want->wgx(j, i));
                    }
                    for (int j = 1; j <= now.nsteny(i); ++j) {
                        EXPECT_EQ(now.isteny(j, i), want->isteny(j, i));
                        EXPECT_EQ(now.wgy(j, i), want->wgy(j, i));
                    }
                }
            }
            EXPECT_EQ(now.nstenx(dry), 0);
        }
    }
}

}  // namespace
}  // namespace qel::dertest
