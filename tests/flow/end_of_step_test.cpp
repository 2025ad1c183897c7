/*
 * Checks the closing stage of a time step, in which velface_eta turns the solved state into final
 * levels, velocities and face viscosities and compares the flow through flux boundaries with the
 * specified one. Each case builds a small grid with setup_case, overwrites just the wetness,
 * velocities or face fluxes that matter, and then reads back what velface_eta left in the shared
 * state. The rule that decides on the flux warning is also tested by itself.
 */
#include "flow/end_of_step.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;
using test::setup_case;

TEST(EndOfStep, DryCellEndsWithNoDataLevelAndNoMotion) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2}), 0.5f, 10.0f, false);
    // Motion starts nonzero everywhere, so the zeros found in the dry cells must come from the
    // routine.
    for (int i = 1; i <= c.g.ncells; ++i) {
        c.fs.u(i) = 0.1f, c.fs.v(i) = 0.1f, c.fs.us(i) = 0.02f, c.fs.vs(i) = 0.01f, c.fs.uv(i) = 0.3f;
    }
    c.fs.iwet(2) = 0;       // dry by flag
    c.fs.h(3) = c.hp.hmin;  // exactly the minimum depth: dry here whatever the flag
    // With a uniform viscosity the face value is 0.7 whatever interpolation weights are used.
    c.fs.visk.fill(0.7f);
    velface_eta(c.g, c.hp, c.bs, c.ss, c.rc, c.st, c.fs);
    for (int i : {2, 3}) {
        EXPECT_EQ(c.fs.eta(i), -999.0f) << i;
        EXPECT_EQ(c.fs.u(i), 0.0f);
        EXPECT_EQ(c.fs.v(i), 0.0f);
        EXPECT_EQ(c.fs.us(i), 0.0f);
        EXPECT_EQ(c.fs.vs(i), 0.0f);
        EXPECT_EQ(c.fs.uv(i), 0.0f);
        EXPECT_GE(c.fs.h(i), c.hp.hmin);
    }
    EXPECT_FLOAT_EQ(c.fs.eta(1), 0.5f);
    EXPECT_EQ(c.st.visk_face(3, 4), 0.7f);
}

TEST(EndOfStep, CartesianVelocityBoundedByFaceNormalVelocities) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 1}), 0.0f, 10.0f, false);
    const float hk = c.fs.hk(2, 2);
    // Middle cell: 0.2 m/s in through the west face, 0.4 m/s out through the
    // east face; the y faces add 0 to the range of x components: [0, 0.4].
    c.fs.flux(4, 2) = -0.2f * hk * 10.0f;
    // Fluxes count as positive out of the cell. The west normal points toward -x, so its negative
    // flux stands for a velocity of +0.2 along x.
    c.fs.flux(2, 2) = 0.4f * hk * 10.0f;
    struct vel_case {
        float u, expected;
    };
    for (const vel_case vc : {vel_case{0.9f, 0.4f}, vel_case{-0.1f, 0.0f}, vel_case{0.3f, 0.3f}}) {
        // Both components are set again on each pass because the previous call has overwritten
        // them with bounded values.
        c.fs.u(2) = vc.u;
        c.fs.v(2) = 0.05f;  // y faces carry no flux: v is bounded to 0
        velface_eta(c.g, c.hp, c.bs, c.ss, c.rc, c.st, c.fs);
        EXPECT_FLOAT_EQ(c.fs.u(2), vc.expected) << vc.u;
        EXPECT_EQ(c.fs.v(2), 0.0f);
        EXPECT_FLOAT_EQ(c.fs.uv(2), std::fabs(vc.expected));
    }
}

TEST(EndOfStep, MeshCellsKeepTheirVelocities) {
    imp_case c;
    setup_case(c, test::mesh_geom(2, 2, 10.0f, -1.0f), 0.0f, 10.0f, true);
    // Zero fluxes would bound every velocity to 0 if the Cartesian rule were applied to these
    // cells. The uv of 0.25 is below abs(u) = 0.3, so recomputing the speed would show as well.
    c.fs.flux.fill(0.0f);
    for (int i = 1; i <= c.g.ncells; ++i) c.fs.u(i) = 0.3f, c.fs.uv(i) = 0.25f;
    velface_eta(c.g, c.hp, c.bs, c.ss, c.rc, c.st, c.fs);
    for (int i = 1; i <= c.g.ncells; ++i) {
        EXPECT_EQ(c.fs.u(i), 0.3f);
        EXPECT_EQ(c.fs.uv(i), 0.25f);
        EXPECT_NEAR(c.fs.eta(i), 0.0f, 1.0e-7f);
    }
}

TEST(EndOfStep, FluxBoundaryWithinTolerancePassesSilently) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2}), 0.0f, 10.0f, false);
    bnd_flux q;
    q.idcs = 3;
    q.nbcells = 2;
    // These are the two cells of the western column, with their west faces. The inflows of 60 and
    // 40 add up to the calculated 100.
    q.bcells = {1, 4};
    q.bfaces = {4, 4};
    c.bs.qstr = {q};
    c.fs.flux(4, 1) = -60.0f;
    c.fs.flux(4, 4) = -40.0f;
    struct q_case {
        float qs;
        std::string out;
    };
    const q_case cases[] = {
        {100.05f, ""},
        {100.0f, ""},
        {100.2f,
         "\nWARNING: Problem distributing flow at flux boundary\n"
         "   Flux Boundary:    3\n"
         "   Specified Flux:   100.2  m^3/s\n"
         "   Calculated Flux:  100.0  m^3/s\n\n"},
    };
    for (const auto& qc : cases) {
        c.bs.qstr(1).qtotal = qc.qs;
        EXPECT_EQ(test::console_of([&] { velface_eta(c.g, c.hp, c.bs, c.ss, c.rc, c.st, c.fs); }), qc.out)
            << qc.qs;
    }
    // This relies on the case that warns being the last one in the table.
    EXPECT_EQ(c.rc.msg_lines[1], "   Flux Boundary:    3");
}

// The difference is judged relative to the flux and regardless of sign: 0.05 in 100 passes, 0.2 in
// 100 does not. Zero against zero must not count as a mismatch, while NaN must.
TEST(EndOfStep, FluxMismatchRule) {
    EXPECT_FALSE(flux_bnd_mismatch(0.0f, 0.0f));
    EXPECT_TRUE(flux_bnd_mismatch(1.0e-3f, 0.0f));
    EXPECT_FALSE(flux_bnd_mismatch(-100.05f, -100.0f));
    EXPECT_TRUE(flux_bnd_mismatch(-100.2f, -100.0f));
    EXPECT_TRUE(flux_bnd_mismatch(std::nanf(""), 100.0f));
}

}  // namespace
}  // namespace qel
