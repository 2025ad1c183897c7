// Slope limiters: the limiter functions lie in the TVD region, the ratio
// limiters give the classical limited slopes, and limited reconstructions
// make no new extrema at the faces.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "der_test_grids.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/slope_limiters.hpp"

namespace qel::dertest {
namespace {

vec1<float> random_field(const der_case& dc, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    vec1<float> phi = dc.zeros();
    for (int i = 1; i <= dc.g.ncells_total; ++i) phi(i) = u(rng);
    return phi;
}

// The ratio functions scale the central slope (gL + gR)/2, r = gR/gL. TVD
// region in that form: psi = 0 for r <= 0 and the limited slope within
// twice the smaller one-sided slope, psi(r) (1 + r)/2 <= 2 min(1, r);
// psi(1) = 1, and a limited slope symmetric in gL, gR means psi(r) = psi(1/r).
TEST(limiter_functions, LieInTheTvdRegion) {
    for (psi_fn psi : {psi_minmod, psi_vanleer, psi_vanalbada, psi_muscl}) {
        EXPECT_FLOAT_EQ(psi(1.0f), 1.0f);
        for (float r : {-3.0f, -0.5f, 0.0f}) EXPECT_EQ(psi(r), 0.0f);
        for (float r = 0.05f; r < 8.0f; r += 0.05f) {
            EXPECT_GE(psi(r), 0.0f);
            EXPECT_LE(psi(r) * (1.0f + r) / 2.0f, 2.0f * std::fmin(1.0f, r) + 1e-6f);
            EXPECT_NEAR(psi(r), psi(1.0f / r), 1e-5f) << r;
        }
    }
    for (float r = -3.0f; r < 4.0f; r += 0.1f) {
        EXPECT_FLOAT_EQ(psi_bj(r), std::fmax(0.0f, std::fmin(r, 1.0f)));
        EXPECT_GE(psi_venkat(r), 0.0f);
    }
    EXPECT_GT(psi_venkat(0.0f), 0.0f);  // its constants keep it off zero at r = 0
    EXPECT_GT(psi_venkat(3.0f), 1.0f);
}

// On a uniform grid the central gradient times psi(r) is the limited slope
// of the backward and forward differences gL, gR.
TEST(ratio_limiters, GiveTheClassicalLimitedSlopes) {
    der_case dc(testgrid::cart_grid({.nx = 9, .ny = 1, .dx = 2.0f, .dy = 2.0f, .defaults = true}));
    dc.build(der_cbgg, true, limiter_minmod);
    const grid_geom& g = dc.g;
    const vec1<float> phi = random_field(dc, 11);
    const struct {
        int limiter;
        float (*slope)(float, float);
    } cases[] = {
        {limiter_minmod,
         [](float a, float b) { return a * b > 0 ? (std::fabs(a) < std::fabs(b) ? a : b) : 0.0f; }},
        {limiter_vanleer, [](float a, float b) { return a * b > 0 ? 2 * a * b / (a + b) : 0.0f; }},
        {limiter_vanalbada,
         [](float a, float b) { return a * b > 0 ? a * b * (a + b) / (a * a + b * b) : 0.0f; }},
        {limiter_muscl,
         [](float a, float b) {
             if (a * b <= 0) return 0.0f;
             const float c = 0.5f * (a + b), m = std::fabs(a) < std::fabs(b) ? 2 * a : 2 * b;
             return std::fabs(c) < std::fabs(m) ? c : m;
         }},
    };
    for (const auto& c : cases) {
        vec1<float> gx = dc.zeros(), gy = dc.zeros();
        der_grad_eval(dc.ds, dc.ds.grad_op_all, g, c.limiter, phi, gx, gy);
        for (int i = 2; i <= 8; ++i) {
            const float gl = (phi(i) - phi(i - 1)) / 2.0f, gr = (phi(i + 1) - phi(i)) / 2.0f;
            EXPECT_NEAR(gx(i), c.slope(gl, gr), 1e-5f) << "limiter " << c.limiter << " cell " << i;
            // No new extremum at the east and west faces.
            for (float face : {phi(i) + gx(i), phi(i) - gx(i)}) {
                EXPECT_LE(face, std::fmax(phi(i), std::fmax(phi(i - 1), phi(i + 1))) + 1e-5f);
                EXPECT_GE(face, std::fmin(phi(i), std::fmin(phi(i - 1), phi(i + 1))) - 1e-5f);
            }
        }
    }
}

// The extremum limiter with psi_bj keeps the reconstruction at every face
// within the minimum and maximum of the cell and its neighbours, the
// face-difference limiter within the cell and that face's neighbour; on
// every kind of grid. Ghost-cell gradient entries are never touched.
TEST(extremum_limiters, MakeNoNewExtremaAtFaces) {
    for (grid_geom grid :
         {testgrid::cart_grid({.widths = {3, 4, 6, 9, 5, 2}, .heights = {2, 5, 3, 8, 4}, .defaults = true}),
          tel_grid(5, 5, 8.0f, 2, 4, 2, 3), tri_mesh(6, 5, 3.0f, 0.2f)}) {
        der_case dc(std::move(grid));
        dc.build(der_cbgg);
        const grid_geom& g = dc.g;
        const vec1<float> phi = random_field(dc, 5);
        for (int limiter : {limiter_bj, limiter_lcd}) {
            vec1<float> gx = dc.zeros(), gy = dc.zeros();
            for (int i = g.ncells + 1; i <= g.ncells_total; ++i) gx(i) = gy(i) = 99.0f;
            der_grad_eval(dc.ds, dc.ds.grad_op_all, g, limiter, phi, gx, gy);
            for (int i = g.ncells + 1; i <= g.ncells_total; ++i) EXPECT_EQ(gx(i), 99.0f);
            for (int i = 1; i <= g.ncells; ++i) {
                float lo = phi(i), hi = phi(i);
                for (int k = 1; k <= g.ncface(i); ++k) {
                    lo = std::fmin(lo, phi(g.cell2cell(k, i)));
                    hi = std::fmax(hi, phi(g.cell2cell(k, i)));
                }
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const float pn = phi(g.cell2cell(k, i));
                    const float face = phi(i) + gx(i) * g.rx(k, i) + gy(i) * g.ry(k, i);
                    if (limiter == limiter_bj) {
                        EXPECT_LE(face, hi + 1e-5f);
                        EXPECT_GE(face, lo - 1e-5f);
                    } else {
                        EXPECT_LE(face, std::fmax(phi(i), pn) + 1e-5f);
                        EXPECT_GE(face, std::fmin(phi(i), pn) - 1e-5f);
                    }
                }
            }
        }
    }
}

// A limiter only ever scales a gradient down: Venkatakrishnan's function
// exceeds 1 for large r, but never increases a gradient; polygon cells keep
// their gradients under the ratio limiters; vector gradients under 7 and 8
// are left alone.
TEST(extremum_limiters, NeverIncreaseGradientsAndLeaveWhatTheyDoNotLimit) {
    der_case dc(tri_mesh(5, 5, 3.0f, 0.2f));
    dc.build(der_cbgg, true, limiter_bjv);
    const grid_geom& g = dc.g;
    const vec1<float> phi = random_field(dc, 8);
    vec1<float> gx0 = dc.zeros(), gy0 = dc.zeros();
    der_grad_eval(dc.ds, dc.ds.grad_op_all, g, 0, phi, gx0, gy0);
    for (int limiter : {limiter_bjv, limiter_lcdv, limiter_minmod}) {
        vec1<float> gx = gx0, gy = gy0;
        der_limit_dispatch(g, dc.ds, phi, limiter, gx, gy);
        for (int i = 1; i <= g.ncells; ++i) {
            EXPECT_LE(std::fabs(gx(i)), std::fabs(gx0(i)) + 1e-7f);
            EXPECT_LE(std::fabs(gy(i)), std::fabs(gy0(i)) + 1e-7f);
            if (limiter == limiter_minmod) {
                EXPECT_EQ(gx(i), gx0(i));
            }
        }
    }
    vec1<float> ux = dc.zeros(), uy = dc.zeros(), vx = dc.zeros(), vy = dc.zeros();
    der_gradvec_eval(dc.ds, dc.ds.grad_op_all, g, limiter_lcd, phi, phi, ux, uy, vx, vy);
    for (int i = 1; i <= g.ncells; ++i) {
        EXPECT_EQ(ux(i), gx0(i));
        EXPECT_EQ(vy(i), gy0(i));
    }
    der_gradvec_eval(dc.ds, dc.ds.grad_op_all, g, limiter_bj, phi, phi, ux, uy, vx, vy);
    vec1<float> gx = gx0, gy = gy0;
    der_limit_dispatch(g, dc.ds, phi, limiter_bj, gx, gy);
    for (int i = 1; i <= g.ncells; ++i) {
        EXPECT_EQ(ux(i), gx(i));
        EXPECT_EQ(vy(i), gy(i));
    }
}

}  // namespace
}  // namespace qel::dertest
