// Gradient evaluation details: the lagged reconstruction, the joint-cell
// re-evaluation, single-cell derivatives, second derivatives and the
// normal derivative at a face.
#include "numerics/der_eval.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "der_test_grids.hpp"
#include "numerics/der_cell.hpp"

namespace qel::dertest {
namespace {

bool is_joint(const grid_geom& g, int i) {
    for (int m = 1; m <= g.ncells_joint; ++m)
        if (g.cells_joint(m) == i) return true;
    return false;
}

// With CBGGCR on a telescoping grid only joint cells depend on the gradient
// held on entry; der_grad_eval_recon re-evaluates exactly those and leaves
// every other cell as passed in.
TEST(der_grad_eval, ReconstructionDependsOnEntryGradientAtJointCellsOnly) {
    der_case dc(tel_grid(6, 6, 8.0f, 3, 4, 2, 4));
    dc.build(der_cbggcr);
    const grid_geom& g = dc.g;
    ASSERT_GT(g.ncells_joint, 0);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    vec1<float> phi = dc.zeros();
    for (int i = 1; i <= g.ncells_total; ++i) phi(i) = u(rng);
    vec1<float> ax = dc.zeros(), ay = dc.zeros(), bx = dc.zeros(), by = dc.zeros();
    for (int i = 1; i <= g.ncells_total; ++i) bx(i) = u(rng), by(i) = u(rng);
    const vec1<float> bx0 = bx, by0 = by;
    der_grad_eval(dc.ds, dc.ds.grad_op_all, g, 0, phi, ax, ay);
    der_grad_eval(dc.ds, dc.ds.grad_op_all, g, 0, phi, bx, by);
    int differ = 0;
    for (int i = 1; i <= g.ncells; ++i) {
        if (is_joint(g, i)) {
            differ += ax(i) != bx(i) || ay(i) != by(i);
        } else {
            EXPECT_EQ(ax(i), bx(i));
            EXPECT_EQ(ay(i), by(i));
        }
    }
    EXPECT_GT(differ, 0);
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) EXPECT_EQ(bx(i), bx0(i));  // ghosts untouched

    vec1<float> rx = bx0, ry = by0;
    der_grad_eval_recon(dc.ds, dc.ds.grad_op_all, g, limiter_minmod, phi, rx, ry);
    vec1<float> fx = bx0, fy = by0;
    der_grad_eval(dc.ds, dc.ds.grad_op_all, g, 0, phi, fx, fy);
    for (int i = 1; i <= g.ncells; ++i) {
        EXPECT_EQ(rx(i), is_joint(g, i) ? fx(i) : bx0(i));
        EXPECT_EQ(ry(i), is_joint(g, i) ? fy(i) : by0(i));
    }

    // The vector form corrects each component from its own entry gradient.
    vec1<float> ux = bx0, uy = by0, vx = dc.zeros(), vy = dc.zeros();
    der_gradvec_eval(dc.ds, dc.ds.grad_op_all, g, 0, phi, phi, ux, uy, vx, vy);
    for (int i = 1; i <= g.ncells; ++i) {
        EXPECT_EQ(ux(i), fx(i));
        EXPECT_EQ(vy(i), ay(i));
    }
}

// On a mesh with CBGGCR each evaluation corrects from the gradient the output
// arrays hold, whatever other fields were evaluated in between with the same
// work arrays: a field's sequence of gradients is the same with and without
// other evaluations interleaved, the vector form gives the scalar form's
// values per component, ghost entries keep what they held, and the lagged
// correction brings the gradient of a linear field at the interior cells
// far closer to the exact one than the plain Green-Gauss sum.
TEST(der_grad_eval, MeshCorrectionReadsEachFieldsOwnGradient) {
    der_case dc(tri_mesh(8, 7, 5.0f, 0.3f));
    dc.build(der_cbggcr);
    const grid_geom& g = dc.g;
    ASSERT_EQ(g.ncells_poly, g.ncells);
    der_case alone(tri_mesh(8, 7, 5.0f, 0.3f));
    alone.build(der_cbggcr);

    const vec1<float> phi = dc.field([](float x, float y) { return 2.0f * x - 3.0f * y; });
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    vec1<float> psi = dc.zeros();
    for (int i = 1; i <= g.ncells_total; ++i) psi(i) = u(rng);

    vec1<float> gx = dc.zeros(), gy = dc.zeros(), hx = dc.zeros(), hy = dc.zeros();
    vec1<float> ox = dc.zeros(), oy = dc.zeros();
    vec1<float> ux = dc.zeros(), uy = dc.zeros(), vx = dc.zeros(), vy = dc.zeros();
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) gx(i) = 100.0f + i, gy(i) = -100.0f - i;
    for (int it = 0; it < 40; ++it) {
        der_grad_eval(dc.ds, dc.ds.grad_op_all, g, 0, phi, gx, gy);
        der_grad_eval(dc.ds, dc.ds.grad_op_all, g, 0, psi, hx, hy);
        der_gradvec_eval(dc.ds, dc.ds.grad_op_all, g, 0, phi, psi, ux, uy, vx, vy);
        der_grad_eval(alone.ds, alone.ds.grad_op_all, alone.g, 0, phi, ox, oy);
        for (int i = 1; i <= g.ncells; ++i) {
            ASSERT_EQ(gx(i), ox(i)) << "cell " << i << ", evaluation " << it;
            ASSERT_EQ(gy(i), oy(i)) << "cell " << i << ", evaluation " << it;
            ASSERT_EQ(ux(i), gx(i));
            ASSERT_EQ(uy(i), gy(i));
            ASSERT_EQ(vx(i), hx(i));
            ASSERT_EQ(vy(i), hy(i));
        }
    }
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) {
        EXPECT_EQ(gx(i), 100.0f + i);
        EXPECT_EQ(gy(i), -100.0f - i);
    }
    // The plain Green-Gauss gradient of the same field on the same mesh.
    der_case plain(tri_mesh(8, 7, 5.0f, 0.3f));
    plain.build(der_cbgg);
    vec1<float> px = plain.zeros(), py = plain.zeros();
    der_grad_eval(plain.ds, plain.ds.grad_op_all, plain.g, 0, phi, px, py);
    float err = 0.0f, err_plain = 0.0f;
    int checked = 0;
    for (int i = 1; i <= g.ncells; ++i) {
        if (!interior(g, i)) continue;
        err = std::max(err, std::hypot(gx(i) - 2.0f, gy(i) + 3.0f));
        err_plain = std::max(err_plain, std::hypot(px(i) - 2.0f, py(i) + 3.0f));
        ++checked;
    }
    EXPECT_GT(checked, 20);
    EXPECT_LT(err, 0.1f * err_plain);
}

// A field with no earlier gradient of its own (a correction new at every
// call): after der_grad_prime the evaluation gives the same values whatever
// the arrays held (another field's gradient, noise), namely those of two
// evaluations from zero (the plain sum, then its reconstruction), on a mesh
// and at the joint cells of a telescoping grid, whose cross terms read the
// neighbours' gradients; on a mesh, for a linear field, closer to the exact
// gradient than the plain sum. On a Cartesian grid without joints priming
// writes nothing.
TEST(der_grad_prime, EvaluationThenIgnoresWhatTheArraysHeld) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    const struct {
        const char* name;
        grid_geom grid;
    } grids[] = {{"mesh", tri_mesh(8, 7, 5.0f, 0.2f)}, {"telescoping", tel_grid(6, 6, 8.0f, 3, 4, 2, 4)}};
    for (const auto& k : grids) {
        SCOPED_TRACE(k.name);
        der_case dc(k.grid);
        dc.build(der_cbggcr);
        const grid_geom& g = dc.g;
        const vec1<float> phi =
            dc.field([](float x, float y) { return 2.0f * x - 3.0f * y + 0.05f * x * y; });
        vec1<float> ax = dc.zeros(), ay = dc.zeros(), bx = dc.zeros(), by = dc.zeros();
        for (int i = 1; i <= g.ncells_total; ++i) bx(i) = u(rng), by(i) = u(rng);
        vec1<float> zx = dc.zeros(), zy = dc.zeros();
        der_grad_eval(dc.ds, dc.ds.grad_op_wet, g, 0, phi, zx, zy);
        der_grad_eval(dc.ds, dc.ds.grad_op_wet, g, 0, phi, zx, zy);
        for (vec1<float>* a : {&ax, &bx}) {
            vec1<float>& gx = *a;
            vec1<float>& gy = a == &ax ? ay : by;
            der_grad_prime(dc.ds.grad_op_wet, g, phi, gx, gy);
            der_grad_eval(dc.ds, dc.ds.grad_op_wet, g, 0, phi, gx, gy);
            for (int i = 1; i <= g.ncells; ++i) {
                ASSERT_EQ(gx(i), zx(i)) << "cell " << i;
                ASSERT_EQ(gy(i), zy(i)) << "cell " << i;
            }
        }
    }

    // The plain Green-Gauss gradient of a linear field on the same mesh.
    der_case dc(tri_mesh(8, 7, 5.0f, 0.2f));
    dc.build(der_cbggcr);
    const grid_geom& g = dc.g;
    const vec1<float> phi = dc.field([](float x, float y) { return 2.0f * x - 3.0f * y; });
    vec1<float> zx = dc.zeros(), zy = dc.zeros();
    der_grad_prime(dc.ds.grad_op_wet, g, phi, zx, zy);
    der_grad_eval(dc.ds, dc.ds.grad_op_wet, g, 0, phi, zx, zy);
    der_case plain(tri_mesh(8, 7, 5.0f, 0.2f));
    plain.build(der_cbgg);
    vec1<float> px = plain.zeros(), py = plain.zeros();
    der_grad_eval(plain.ds, plain.ds.grad_op_wet, plain.g, 0, phi, px, py);
    float err = 0.0f, err_plain = 0.0f;
    for (int i = 1; i <= g.ncells; ++i) {
        if (!interior(g, i)) continue;
        err = std::max(err, std::hypot(zx(i) - 2.0f, zy(i) + 3.0f));
        err_plain = std::max(err_plain, std::hypot(px(i) - 2.0f, py(i) + 3.0f));
    }
    EXPECT_LT(err, 0.5f * err_plain);

    der_case cart(
        testgrid::cart_grid({.widths = {3, 4, 6, 5, 2}, .heights = {2, 5, 3, 4}, .defaults = true}));
    cart.build(der_cbggcr);
    vec1<float> cx = cart.zeros(), cy = cart.zeros();
    for (int i = 1; i <= cart.g.ncells_total; ++i) cx(i) = u(rng), cy(i) = u(rng);
    const vec1<float> cx0 = cx, cy0 = cy;
    der_grad_prime(cart.ds.grad_op_wet, cart.g, cart.field([](float x, float) { return x; }), cx, cy);
    for (int i = 1; i <= cart.g.ncells_total; ++i) {
        EXPECT_EQ(cx(i), cx0(i));
        EXPECT_EQ(cy(i), cy0(i));
    }
}

// Second derivatives of a quadratic: three-point differences on uneven
// spacing are exact for quadratics, so applying the operator twice gives
// the constant curvature at cells two away from the boundary.
TEST(curvxy, CurvatureOfAQuadratic) {
    der_case dc(testgrid::cart_grid(
        {.widths = {3, 4, 6, 5, 2, 7, 4, 3}, .heights = {2, 5, 3, 4, 6, 3, 2}, .defaults = true}));
    dc.build(der_cbfd);
    const grid_geom& g = dc.g;
    const vec1<float> phi = dc.field([](float x, float y) { return 0.5f * x * x + 1.5f * y * y - x * y; });
    vec1<float> gx = dc.zeros(), gy = dc.zeros(), cx = dc.zeros(), cy = dc.zeros();
    der_grad_eval(dc.ds, dc.ds.grad_op_wet, g, 0, phi, gx, gy);
    curvxy(dc.ds.grad_op_wet, g, gx, gy, cx, cy);
    int checked = 0;
    for (int i = 1; i <= g.ncells; ++i) {
        bool deep = interior(g, i);
        for (int k = 1; k <= 4 && deep; ++k) deep = interior(g, g.cell2cell(k, i));
        if (!deep) continue;
        ++checked;
        EXPECT_NEAR(cx(i), 1.0f, 2e-3f) << i;
        EXPECT_NEAR(cy(i), 3.0f, 2e-3f) << i;
        float a, b;
        grad_mag_stats(dc.ds.grad_op_wet, i, gx, gy, a, b);
        EXPECT_EQ(a, cx(i));
        EXPECT_EQ(b, cy(i));
    }
    EXPECT_GT(checked, 5);
    // A dry cell has empty stencils: zero derivatives.
    dc.fs.iwet(20) = 0;
    der_coef_update(dc.s, g, wet_flags{dc.fs.iwet, dc.fs.iwet1}, dc.is, dc.ds);
    EXPECT_EQ(der_gradx_cell(dc.ds.grad_op_wet, 20, phi), 0.0f);
    EXPECT_EQ(der_grady_cell(dc.ds.grad_op_wet, 20, phi), 0.0f);
}

// The normal derivative at a face of a linear field is grad . n: on a mesh
// both corrected values sit on the face normal through the face point, dn
// apart.
TEST(der_dnface, NormalDerivativeOfALinearField) {
    der_case dc(tri_mesh(5, 4, 3.0f, 0.25f));
    const grid_geom& g = dc.g;
    const vec1<float> phi = dc.field([](float x, float y) { return 0.3f * x + 0.7f * y; });
    vec1<float> gx = dc.zeros(), gy = dc.zeros();
    gx.fill(0.3f);
    gy.fill(0.7f);
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) {
            if (g.cell2cell(k, i) > g.ncells) continue;
            EXPECT_NEAR(der_dnface(g, i, k, phi, gx, gy), 0.3f * g.fnx(k, i) + 0.7f * g.fny(k, i), 1e-4f);
        }
}

}  // namespace
}  // namespace qel::dertest
