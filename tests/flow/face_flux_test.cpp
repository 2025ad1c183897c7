/*
 * Checks the volume fluxes through cell faces that follow from the assembled momentum equations,
 * with and without the skewness correction, and the face depths and pressure gradients they build
 * on. The usual path is setup_case, then uniform_flow to assemble the equations, then a flux
 * routine whose result is compared with width times depth times normal velocity. The coefficients
 * from imp_flux_prepare are stored in the shared flow state, so a test that alters wetness or the
 * diagonal afterwards has to call it again before reading them or computing fluxes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "flow/conv_functions.hpp"
#include "flow/face_fluxes.hpp"
#include "flow/face_values.hpp"
#include "flow/imp_state.hpp"
#include "flow/momentum_assembly.hpp"
#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;
using test::setup_case;

// Uniform velocity and level; the momentum equations assembled with upwind
// coefficients and a uniform eddy viscosity, so that every cell has the same
// pressure coefficient.
void uniform_flow(imp_case& c, float u, float v) {
    // Ghost cells are filled too, so the field has no jump at the grid edge.
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.fs.u(i) = c.fs.u1(i) = u;
        c.fs.v(i) = c.fs.v1(i) = v;
    }
    c.fs.visk.fill(0.1f);
    flow_srcsnk_static(c.g, c.fc, c.rc, c.met, {}, {}, c.fs);
    coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_upwind);
    // This must come last, because it derives the pressure coefficients from the acoef and sp of
    // the assembled equations.
    imp_flux_prepare(c.g, c.fc, c.fs);
}

TEST(FaceFluxes, UniformCartesianFlowGivesExactOppositeFaceFluxes) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 5, .ny = 4, .dy = 8.0f}), 0.5f, 10.0f, false);
    uniform_flow(c, 0.3f, -0.2f);
    flow_imp_flux_noskew(c.g, c.is, c.fs);
    const grid_geom& g = c.g;
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            if (nb > g.ncells) {
                EXPECT_EQ(c.fs.flux(k, i), 0.0f) << "closed edge of cell " << i;
                continue;
            }
            // Even directions are x faces and odd ones y faces, so a single velocity component
            // counts. An east face 8 wide and 2 deep would carry 8 * 2 * 0.3 = 4.8, and the same
            // face seen from its other cell -4.8.
            const float expected = g.face_dir(k, i) % 2 == 0
                                       ? g.ds(k, i) * c.fs.hk(k, i) * 0.3f * g.fnx(k, i)
                                       : g.ds(k, i) * c.fs.hk(k, i) * -0.2f * g.fny(k, i);
            EXPECT_EQ(c.fs.flux(k, i), expected) << "cell " << i << " face " << k;
            EXPECT_EQ(c.fs.flux(g.cell2cell_back(k, i), nb), -c.fs.flux(k, i));
        }
}

TEST(FaceFluxes, FaceTouchingDryCellCarriesNothing) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 3}), 0.5f, 10.0f, false);
    uniform_flow(c, 0.4f, 0.1f);
    // Cell 5 is the centre of the 3 by 3 grid, so all four of its faces have a real neighbour
    // whose side can be checked.
    c.fs.iwet(5) = 0;
    imp_flux_prepare(c.g, c.fc, c.fs);
    // The nonzero fill exposes a face that the routine skips instead of setting to zero.
    c.fs.flux.fill(7.0f);
    flow_imp_flux_noskew(c.g, c.is, c.fs);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(c.fs.flux(k, 5), 0.0f);
        EXPECT_EQ(c.fs.flux(c.g.cell2cell_back(k, 5), c.g.cell2cell(k, 5)), 0.0f);
    }
    EXPECT_EQ(dcoef(c.fs)(5), 0.0f);
    EXPECT_EQ(uhat(c.fs)(5), 0.0f);
}

TEST(FaceFluxes, VanishingMomentumDiagonalGivesFloorNotInfinity) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 2, .ny = 2}), 0.5f, 10.0f, false);
    c.fs.acoef.fill(0.0f);
    c.fs.sp.fill(0.0f);
    // The source coefficient is subtracted from the sum of the face coefficients, giving a
    // diagonal of 0 - 5 = -5 here and 0 in the other cells.
    c.fs.sp(2) = 5.0f;  // negative diagonal
    imp_flux_prepare(c.g, c.fc, c.fs);
    // The floor of 1e-6 replaces both the zero and the negative diagonal, and 100 is the area of a
    // 10 by 10 cell. A relaxation factor of 0.8 would give 100 * 0.8 / 1e-6 = 8e7, large but
    // finite.
    const float expected = 100.0f * (c.fc.relax(2) / 1.0e-6f);
    EXPECT_FLOAT_EQ(dcoef(c.fs)(1), expected);
    EXPECT_FLOAT_EQ(dcoef(c.fs)(2), expected);
    EXPECT_EQ(anb_ratio(c.fs)(1), 0.0f);
}

// Uniform velocity, level and pressure coefficient: with the skewness
// correction every face between wet cells still carries ds hk (U . n).
void expect_uniform_skew_fluxes(imp_case& c, float u, float v, float tol) {
    uniform_flow(c, u, v);
    flow_imp_flux_skew(c.g, c.is, c.ds, c.dset, c.fs);
    const grid_geom& g = c.g;
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            const float expected =
                nb > g.ncells ? 0.0f : g.ds(k, i) * c.fs.hk(k, i) * (u * g.fnx(k, i) + v * g.fny(k, i));
            EXPECT_NEAR(c.fs.flux(k, i), expected, tol) << "cell " << i << " face " << k;
            // The two sides must match exactly even where the value itself has a tolerance,
            // otherwise water would be gained or lost at the face.
            EXPECT_EQ(c.fs.flux(g.cell2cell_back(k, i), nb), -c.fs.flux(k, i));
        }
}

TEST(FaceFluxes, SkewCorrectedFluxesKeepUniformFlowOnTelescopingGrid) {
    imp_case c;
    setup_case(c, test::tel_geom(4, 4, 20.0f, 2, 3, 2, 3, -2.0f), 0.3f, 10.0f, true);
    // Without joint cells the grid would not exercise the skewness correction that this test is
    // about.
    ASSERT_GT(c.g.ncells_joint, 0);
    expect_uniform_skew_fluxes(c, 0.25f, 0.15f, 1.0e-5f);
}

TEST(FaceFluxes, SkewCorrectedFluxesKeepUniformFlowOnMesh) {
    imp_case c;
    setup_case(c, test::mesh_geom(4, 3, 10.0f, -2.0f), 0.3f, 10.0f, true);
    ASSERT_EQ(c.g.ncells_poly, c.g.ncells);
    expect_uniform_skew_fluxes(c, 0.25f, -0.1f, 1.0e-4f);
}

TEST(FaceFluxes, MeshBoundaryFaceUsesCellDepthInPressureTerm) {
    imp_case c;
    setup_case(c, test::mesh_geom(2, 2, 10.0f, -2.0f), 0.3f, 10.0f, true);
    uniform_flow(c, 0.0f, 0.0f);
    const grid_geom& g = c.g;
    // Open one ghost with a higher level.
    int cell = 0, face = 0;
    // The search stops at the first face that borders a ghost; the outer condition ends the cell
    // loop once one is found.
    for (int i = 1; i <= g.ncells && cell == 0; ++i)
        for (int k = 1; k <= g.ncface(i); ++k)
            if (g.cell2cell(k, i) > g.ncells) {
                cell = i, face = k;
                break;
            }
    const int gh = g.cell2cell(face, cell);
    c.fs.iwet(gh) = 1;
    c.fs.p(gh) = c.fs.p(cell) + 1.0f;
    // Making the two depths differ shows which one enters the pressure term: using the face depth
    // there would halve the flux.
    c.fs.hk(face, cell) = 0.5f * c.fs.h(cell);  // differs from the cell depth
    imp_flux_prepare(c.g, c.fc, c.fs);
    flow_imp_flux_skew(c.g, c.is, c.ds, c.dset, c.fs);
    // The face depth sets the flow area and the cell depth scales the pressure term. The minus
    // sign makes the higher ghost pressure drive water into the cell. With width 10, face depth
    // 1.15, coefficient 0.1, cell depth 2.3 and distance 5, the flux is 11.5 * -0.046 = -0.529.
    const float expected = g.ds(face, cell) * c.fs.hk(face, cell) *
                           (-dcoef(c.fs)(cell) * c.fs.h(cell) * 1.0f / g.dn(face, cell));
    EXPECT_FLOAT_EQ(c.fs.flux(face, cell), expected);
}

TEST(FaceValues, UniformLevelGivesNoPressureGradientOnEveryGridKind) {
    struct grid_case {
        const char* name;
        grid_geom g;
        bool skew;
    };
    grid_case cases[] = {
        {"Cartesian", testgrid::cart_grid({.nx = 6, .ny = 5, .dx = 12.0f, .dy = 7.0f, .depth = 1.5f}), false},
        {"telescoping", test::tel_geom(4, 4, 20.0f, 2, 3, 1, 2, -1.5f), true},
        {"mesh", test::mesh_geom(5, 4, 10.0f, -1.5f), true},
    };
    for (auto& gc : cases) {
        imp_case c;
        setup_case(c, std::move(gc.g), 0.75f, 10.0f, gc.skew);
        // setup_case ran flow_grad_interp on the uniform level.
        const float scale = 9.81f * 0.75f / 5.0f;  // p over a cell size
        // The scale is about 1.47, so gradients up to roughly 1.5e-5 pass as rounding.
        for (int i = 1; i <= c.g.ncells; ++i) {
            EXPECT_NEAR(c.fs.dpx(i), 0.0f, 1.0e-5f * scale) << gc.name << " cell " << i;
            EXPECT_NEAR(c.fs.dpy(i), 0.0f, 1.0e-5f * scale) << gc.name << " cell " << i;
            for (int k = 1; k <= c.g.ncface(i); ++k)
                EXPECT_FLOAT_EQ(c.fs.hk(k, i), 0.75f + 1.5f) << gc.name << " cell " << i;
        }
    }
}

TEST(FaceValues, FaceAboveWaterLevelGetsMinimumDepth) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 1}), 0.0f, 10.0f, false);
    c.g.zbk(2, 1) = 0.5f;  // face bed above the water level
    // The depths from setup_case predate the raised bed, so they are computed again. Level 0 minus
    // bed 0.5 would give -0.5, and the minimum depth takes its place.
    flow_face_depth_pgrad(c.g, c.hp, c.fs);
    EXPECT_EQ(c.fs.hk(2, 1), c.hp.hmin);
}

}  // namespace
}  // namespace qel
