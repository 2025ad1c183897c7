// Deferred corrections with gradient extrapolation (HLPA and the bounded
// schemes): agreement with the far-upwind forms where both apply, the
// offset terms at joint faces, and the polygon rule on a mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deferred_fixture.hpp"
#include "flow/conv_functions.hpp"
#include "flow/deferred_correction.hpp"

namespace qel::test {

namespace {

// Linear fields with their exact gradients, ghost cells included.
void linear_fields(dc_case& c) {
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.fs.u(i) = 0.3f * c.g.x(i) - 0.2f * c.g.y(i) + 1.0f;
        c.fs.v(i) = 0.1f * c.g.x(i) + 0.4f * c.g.y(i);
        c.fs.dux(i) = 0.3f, c.fs.duy(i) = -0.2f;
        c.fs.dvx(i) = 0.1f, c.fs.dvy(i) = 0.4f;
    }
}

// Far-upwind cell of owned face k of cell i for flux f (Cartesian numbering).
int far_upwind(const grid_geom& g, int i, int k, float f) {
    return f >= 0.0f ? g.cell2cell(grid_geom::face_opp(k), i) : g.cell2cell(k, g.cell2cell(k, i));
}

}  // namespace

TEST(DeferredExtrap, ExactGradientsReproduceTheFarUpwindFormsOnARegularGrid) {
    // For a linear field the extrapolated far-upwind value phi_D - 2 w is the
    // value of the cell beyond the upwind cell, so both forms agree on every
    // face whose far-upwind cell is an active wet cell.
    dc_case base;
    dc_setup(base, testgrid::cart_grid({.nx = 7, .ny = 6, .dy = 8.0f, .depth = 2.0f}));
    dc_random(base, 11);
    for (int i = 1; i <= base.g.ncells_total; ++i) base.fs.iwet(i) = i <= base.g.ncells ? 1 : 0;
    linear_fields(base);
    for (const char* scheme : {"HLPA", "CUBISTA"}) {
        SCOPED_TRACE(scheme);
        const bool hlpa = std::string(scheme) == "HLPA";
        dc_case far = base, ext = base;
        if (hlpa) {
            defcorhlpavec(far.g, far.fs, far.st, far.fs.u, far.fs.v, far.fs.su, far.fs.sv);
            defcorhlpagradvec(ext.g, ext.fs, ext.st, ext.fs.u, ext.fs.v, ext.fs.dux, ext.fs.duy, ext.fs.dvx,
                              ext.fs.dvy, ext.fs.su, ext.fs.sv);
        } else {
            defcorgammavec(far.g, far.is, far.fs, far.st, nvd_cubista, far.fs.u, far.fs.v, far.fs.su,
                           far.fs.sv);
            defcorgammagradvec(ext.g, ext.is, ext.fs, ext.st, nvd_cubista, ext.fs.u, ext.fs.v, ext.fs.dux,
                               ext.fs.duy, ext.fs.dvx, ext.fs.dvy, ext.fs.su, ext.fs.sv);
        }
        const grid_geom& g = base.g;
        int compared = 0;
        for (int i = 1; i <= g.ncells; ++i)
            for (int j = 1; j <= g.nface_own(i); ++j) {
                const int k = g.face_own(j, i);
                if (g.cell2cell(k, i) > g.ncells) continue;
                const float f = base.fs.flux(k, i);
                if (far_upwind(g, i, k, f) > g.ncells) continue;
                const float scale = std::fabs(f) * 3.0f + 1e-6f;
                EXPECT_NEAR(ext.st.face_cor(k, i), far.st.face_cor(k, i), 2e-5f * scale) << "cell " << i;
                EXPECT_NEAR(ext.st.face_cor_v(k, i), far.st.face_cor_v(k, i), 2e-5f * scale) << "cell " << i;
                ++compared;
            }
        EXPECT_GT(compared, 40);
        EXPECT_GT(dc_abs_sum(g, far.st.face_cor), 1.0);
    }
}

TEST(DeferredExtrap, JointFaceShiftsTheOwnersValueAlongTheFace) {
    // Telescoping grid: a block of split cells in coarse ones. The field has
    // no gradient across the faces (gx = 0 on x faces), so no higher-order
    // term is formed and each x face of a joint owner carries only its
    // offset term (acoef + F) gy(g) rpy: the owner's value is shifted,
    // whichever of the two cells is the larger.
    dc_case c;
    dc_setup(c, tel_geom(5, 4, 4.0f, 2, 3, 2, 3, -2.0f));
    dc_random(c, 5);
    const grid_geom& g = c.g;
    for (int i = 1; i <= g.ncells_total; ++i) {
        c.fs.iwet(i) = i <= g.ncells ? 1 : 0;
        c.fs.u(i) = 1.0f;
        c.fs.dux(i) = 0.0f;
        c.fs.duy(i) = 0.01f * static_cast<float>(i);
    }
    for (const bool nvd : {false, true}) {
        SCOPED_TRACE(nvd ? "GAMMA" : "HLPA");
        dc_case d = c;
        if (nvd) {
            defcorgammagrad(d.g, d.is, d.fs, d.st, nvd_gamma, d.fs.u, d.fs.dux, d.fs.duy, d.fs.su);
        } else {
            defcorhlpagrad(d.g, d.fs, d.st, d.fs.u, d.fs.dux, d.fs.duy, d.fs.su);
        }
        int big_owner = 0, small_owner = 0;
        for (int m = 1; m <= g.ncells_joint; ++m) {
            const int gc = g.cells_joint(m);
            for (int j = 1; j <= g.nface_own_x(gc); ++j) {
                const int h = g.face_own_x(j, gc);
                const int nb = g.cell2cell(h, gc);
                if (nb > g.ncells) continue;
                const float s = g.rpy(h, gc);
                const float want =
                    std::fabs(s) > 1e-6f ? (c.fs.acoef(h, gc) + c.fs.flux(h, gc)) * (c.fs.duy(gc) * s) : 0.0f;
                EXPECT_FLOAT_EQ(d.st.face_cor(h, gc), want) << "cell " << gc << " face " << h;
                EXPECT_FLOAT_EQ(d.st.face_cor(g.cell2cell_back(h, gc), nb), -want);
                if (std::fabs(s) > 1e-6f) (g.cell_dy(gc) > g.cell_dy(nb) ? big_owner : small_owner) += 1;
            }
        }
        EXPECT_GT(big_owner, 0);
        EXPECT_GT(small_owner, 0);
    }
}

TEST(DeferredExtrap, JointFaceWithoutOwnerOffsetShiftsTheNeighbour) {
    dc_case c;
    dc_setup(c, tel_geom(5, 4, 4.0f, 2, 3, 2, 3, -2.0f));
    dc_random(c, 9);
    const grid_geom& g0 = c.g;
    for (int i = 1; i <= g0.ncells_total; ++i) {
        c.fs.iwet(i) = i <= g0.ncells ? 1 : 0;
        c.fs.dux(i) = 0.0f;
        c.fs.duy(i) = 0.01f * static_cast<float>(i);
    }
    // An offset x face of a joint owner, with the owner's offset taken away.
    int gc = 0, h = 0;
    for (int m = 1; m <= g0.ncells_joint && h == 0; ++m)
        for (int j = 1; j <= g0.nface_own_x(g0.cells_joint(m)); ++j) {
            const int cc = g0.cells_joint(m), hh = g0.face_own_x(j, cc);
            if (g0.cell2cell(hh, cc) <= g0.ncells && std::fabs(g0.rpy(hh, cc)) > 1e-6f) {
                gc = cc, h = hh;
                break;
            }
        }
    ASSERT_GT(h, 0);
    c.g.rpy(h, gc) = 0.0f;
    const int nb = c.g.cell2cell(h, gc), b = c.g.cell2cell_back(h, gc);
    defcorhlpagrad(c.g, c.fs, c.st, c.fs.u, c.fs.dux, c.fs.duy, c.fs.su);
    const float want = -c.fs.acoef(h, gc) * (c.fs.duy(nb) * c.g.rpy(b, nb));
    EXPECT_FLOAT_EQ(c.st.face_cor(h, gc), want);
    EXPECT_FLOAT_EQ(c.st.face_cor(b, nb), -want);
}

TEST(DeferredExtrap, PolygonRuleGivesTheCentralValueOfALinearField) {
    // On a skewed triangular mesh the two values of a face, shifted along
    // the face onto its normal, differ by the gradient times the normal
    // distance; the extrapolated normalised value of a linear field is then
    // 1/2 and HLPA returns the mean of the two shifted values: the
    // correction is the offset term plus F (phi_D' - phi_C') / 2.
    dc_case c;
    dc_setup(c, mesh_geom(6, 5, 10.0f, -2.0f));
    dc_random(c, 3);
    const grid_geom& g = c.g;
    for (int i = 1; i <= g.ncells_total; ++i) c.fs.iwet(i) = i <= g.ncells ? 1 : 0;
    linear_fields(c);
    defcorhlpagrad(c.g, c.fs, c.st, c.fs.u, c.fs.dux, c.fs.duy, c.fs.su);
    int checked = 0;
    for (int i = 1; i <= g.ncells; ++i)
        for (int j = 1; j <= g.nface_own(i); ++j) {
            const int h = g.face_own(j, i);
            const int nb = g.cell2cell(h, i), b = g.cell2cell_back(h, i);
            if (nb > g.ncells) continue;
            const float a = c.fs.acoef(h, i), f = c.fs.flux(h, i);
            const float dg = 0.3f * g.rpx(h, i) - 0.2f * g.rpy(h, i);
            const float dl = 0.3f * g.rpx(b, nb) - 0.2f * g.rpy(b, nb);
            const float pg = c.fs.u(i) + dg, pl = c.fs.u(nb) + dl;
            // Downwind minus upwind value, by the direction of the flow.
            const float rise = f > 0.0f ? pl - pg : pg - pl;
            const float want = (a + f) * dg - a * dl + f * rise * 0.5f;
            EXPECT_NEAR(c.st.face_cor(h, i), want, 1e-4f * (1.0f + std::fabs(want))) << "cell " << i;
            ++checked;
        }
    EXPECT_GT(checked, 50);
}

}  // namespace qel::test
