#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flow/conv_functions.hpp"
#include "flow/face_fluxes.hpp"
#include "flow/imp_state.hpp"
#include "flow/momentum_assembly.hpp"
#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;
using test::setup_case;

// Uniform velocity; momentum equations assembled with upwind coefficients
// and a uniform eddy viscosity, then the pressure coefficients.
void uniform_flow(imp_case& c, float u, float v) {
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.fs.u(i) = c.fs.u1(i) = u;
        c.fs.v(i) = c.fs.v1(i) = v;
    }
    c.fs.visk.fill(0.1f);
    flow_srcsnk_static(c.g, c.fc, c.rc, c.met, {}, {}, c.fs);
    coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_upwind);
    imp_flux_prepare(c.g, c.fc, c.fs);
}

enum class rc_routine { noskew, skew };

void run(imp_case& c, rc_routine r) {
    if (r == rc_routine::noskew)
        flow_imp_flux_noskew_rc(c.g, c.is, c.fs);
    else
        flow_imp_flux_skew_rc(c.g, c.is, c.ds, c.dset, c.fs);
}

struct grid_case {
    std::string name;
    grid_geom g;
    bool skew;
    rc_routine routine;
    float tol;  // relative to ds hk |U|
};

std::vector<grid_case> grid_cases() {
    std::vector<grid_case> v;
    v.push_back(
        {"Cartesian", testgrid::cart_grid({.nx = 5, .ny = 4, .dy = 8.0f}), false, rc_routine::noskew, 0.0f});
    v.push_back({"telescoping, no skew", test::tel_geom(4, 4, 20.0f, 2, 3, 2, 3, -2.0f), false,
                 rc_routine::noskew, 1.0e-5f});
    v.push_back({"telescoping, skew", test::tel_geom(4, 4, 20.0f, 2, 3, 2, 3, -2.0f), true, rc_routine::skew,
                 1.0e-5f});
    v.push_back({"mesh", test::mesh_geom(4, 3, 10.0f, -2.0f), true, rc_routine::skew, 1.0e-4f});
    return v;
}

// Every face between wet cells carries ds hk (U . n), the two sides of a
// face hold exactly opposite values, and closed edges carry nothing. tol is
// relative to ds hk |U|, floor an absolute tolerance (m^3/s).
void expect_face_fluxes(const imp_case& c, float u, float v, float tol, float floor,
                        const std::string& name) {
    const grid_geom& g = c.g;
    const float speed = std::hypot(u, v);
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            const float expected =
                nb > g.ncells ? 0.0f : g.ds(k, i) * c.fs.hk(k, i) * (u * g.fnx(k, i) + v * g.fny(k, i));
            if (tol == 0.0f && floor == 0.0f)
                EXPECT_EQ(c.fs.flux(k, i), expected) << name << " cell " << i << " face " << k;
            else
                EXPECT_NEAR(c.fs.flux(k, i), expected, tol * g.ds(k, i) * c.fs.hk(k, i) * speed + floor)
                    << name << " cell " << i << " face " << k;
            EXPECT_EQ(c.fs.flux(g.cell2cell_back(k, i), nb), -c.fs.flux(k, i)) << name << " cell " << i;
        }
}

TEST(FaceFluxesRhieChow, UniformFlowOverFlatLevelIsCarriedExactly) {
    for (auto& gc : grid_cases()) {
        imp_case c;
        setup_case(c, std::move(gc.g), 0.3f, 10.0f, gc.skew);
        uniform_flow(c, 0.25f, -0.15f);
        c.fs.flux.fill(9.0f);
        run(c, gc.routine);
        expect_face_fluxes(c, 0.25f, -0.15f, gc.tol, 0.0f, gc.name);
    }
}

TEST(FaceFluxesRhieChow, FlatLevelAtRestGivesNoFlux) {
    for (auto& gc : grid_cases()) {
        imp_case c;
        setup_case(c, std::move(gc.g), 0.6f, 10.0f, gc.skew);
        uniform_flow(c, 0.0f, 0.0f);
        c.fs.flux.fill(9.0f);
        run(c, gc.routine);
        // Rounding in the gradients of a flat level may leave a flux of the
        // order of 1e-7 m^3/s, far below any flow of interest.
        expect_face_fluxes(c, 0.0f, 0.0f, 0.0f, 1.0e-6f, gc.name);
    }
}

TEST(FaceFluxesRhieChow, FaceTouchingDryCellCarriesNothing) {
    for (auto& gc : grid_cases()) {
        imp_case c;
        setup_case(c, std::move(gc.g), 0.5f, 10.0f, gc.skew);
        uniform_flow(c, 0.4f, 0.1f);
        const int dry = 5;
        c.fs.iwet(dry) = 0;
        imp_flux_prepare(c.g, c.fc, c.fs);
        c.fs.flux.fill(7.0f);
        run(c, gc.routine);
        for (int k = 1; k <= c.g.ncface(dry); ++k) {
            EXPECT_EQ(c.fs.flux(k, dry), 0.0f) << gc.name;
            EXPECT_EQ(c.fs.flux(c.g.cell2cell_back(k, dry), c.g.cell2cell(k, dry)), 0.0f) << gc.name;
        }
    }
}

// An open boundary face takes the owning cell's own velocity, and a higher
// level in the ghost cell drives water into the grid.
TEST(FaceFluxesRhieChow, OpenBoundaryFaceUsesOwnVelocityAndLevelDifference) {
    for (rc_routine r : {rc_routine::noskew, rc_routine::skew}) {
        imp_case c;
        const bool skew = r == rc_routine::skew;
        setup_case(c,
                   skew ? test::mesh_geom(3, 3, 10.0f, -2.0f)
                        : testgrid::cart_grid({.nx = 4, .ny = 3, .depth = 2.0f}),
                   0.4f, 10.0f, skew);
        const grid_geom& g = c.g;
        int cell = 0, face = 0;
        for (int i = 1; i <= g.ncells && cell == 0; ++i)
            for (int k = 1; k <= g.ncface(i); ++k)
                if (g.cell2cell(k, i) > g.ncells) {
                    cell = i, face = k;
                    break;
                }
        ASSERT_GT(cell, 0);
        const int gh = g.cell2cell(face, cell);
        c.fs.iwet(gh) = 1;
        uniform_flow(c, 0.2f, 0.3f);
        run(c, r);
        const float through =
            g.ds(face, cell) * c.fs.hk(face, cell) * (0.2f * g.fnx(face, cell) + 0.3f * g.fny(face, cell));
        EXPECT_NEAR(c.fs.flux(face, cell), through, 1.0e-5f * std::fabs(through) + 1.0e-6f);
        EXPECT_EQ(c.fs.flux(g.cell2cell_back(face, cell), gh), -c.fs.flux(face, cell));

        uniform_flow(c, 0.0f, 0.0f);
        c.fs.p(gh) = c.fs.p(cell) + 0.5f;
        run(c, r);
        EXPECT_LT(c.fs.flux(face, cell), 0.0f);
    }
}

// At rest, a pressure oscillating from cell to cell (invisible to the cell
// gradients) drives a flux from high to low level across every interior
// face, which damps the oscillation.
TEST(FaceFluxesRhieChow, CheckerboardLevelDrivesFluxFromHighToLow) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 6, .ny = 6, .depth = 2.0f}), 0.0f, 10.0f, false);
    const grid_geom& g = c.g;
    test::set_levels(c, [](float x, float y) {
        const int parity = static_cast<int>(std::lround(x / 10.0f + y / 10.0f)) % 2;
        return parity == 0 ? 0.05f : -0.05f;
    });
    uniform_flow(c, 0.0f, 0.0f);
    flow_imp_flux_noskew_rc(g, c.is, c.fs);
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            if (nb > g.ncells) continue;
            const float drop = c.fs.p(i) - c.fs.p(nb);
            ASSERT_NE(drop, 0.0f);
            EXPECT_GT(c.fs.flux(k, i) * drop, 0.0f) << "cell " << i << " face " << k;
        }
}

// At rest under a uniform surface slope the interpolated and the two-point
// pressure gradients agree, so faces away from the closed edges (where the
// cell gradient is one-sided) carry no flux.
TEST(FaceFluxesRhieChow, UniformSlopeAtRestGivesNoInteriorFlux) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 6, .ny = 6, .depth = 2.0f}), 0.0f, 10.0f, false);
    const grid_geom& g = c.g;
    test::set_levels(c, [](float x, float y) { return 1.0e-3f * x - 5.0e-4f * y; });
    uniform_flow(c, 0.0f, 0.0f);
    flow_imp_flux_noskew_rc(g, c.is, c.fs);
    auto inner = [&](int cell) {
        const int i = (cell - 1) % g.ncells_i + 1, j = (cell - 1) / g.ncells_i + 1;
        return i > 1 && i < g.ncells_i && j > 1 && j < g.ncells_j;
    };
    // The scale: the flux the two-point pressure term alone gives.
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            if (nb > g.ncells || !inner(i) || !inner(nb)) continue;
            const float hk = c.fs.hk(k, i);
            const float pressure_term =
                g.ds(k, i) * hk * dcoef(c.fs)(i) * hk * std::fabs(c.fs.p(nb) - c.fs.p(i)) / g.dn(k, i);
            EXPECT_NEAR(c.fs.flux(k, i), 0.0f, 1.0e-3f * pressure_term) << "cell " << i << " face " << k;
        }
}

}  // namespace
}  // namespace qel
