/*
 * Compares the coefficients and sources of the momentum equations with values worked out by hand
 * on small Cartesian grids. A test fills a case, lets flow_srcsnk_static store the time terms and
 * the fixed forcing, and then lets coeffsourcesink_uv combine them with face coefficients,
 * friction and the terms of the current state into acoef, su, sv and sp. The second call builds on
 * the stored terms of the first, so the order matters.
 */
#include "flow/momentum_assembly.hpp"

#include <gtest/gtest.h>

#include "flow/imp_state.hpp"
#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;
using test::setup_case;

// Six cells of 10 by 20 with depth 2.4, a step of 30 s and old velocities equal to the current
// ones. time_levels is set first because setup_case allocates the flow state with it.
void moving_case(imp_case& c, int time_levels) {
    c.fc.time_levels = time_levels;
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .dy = 20.0f, .depth = 2.0f}), 0.4f, 30.0f, false);
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.fs.u(i) = c.fs.u1(i) = 0.2f + 0.01f * static_cast<float>(i);
        c.fs.v(i) = c.fs.v1(i) = -0.1f;
    }
    c.fs.visk.fill(0.5f);
    c.fs.flux.fill(0.0f);
    // The flux is prescribed, not computed from u: 0.3 leaves through the +x face, 0.3 enters
    // through the -x face and none crosses the y faces, so every cell is in balance.
    for (int i = 1; i <= c.g.ncells; ++i)
        for (int k = 1; k <= c.g.ncface(i); ++k) c.fs.flux(k, i) = 0.3f * c.g.fnx(k, i);
}

TEST(MomentumAssembly, NoConvectionSchemeLeavesCellsUncoupled) {
    imp_case c;
    moving_case(c, 1);
    flow_srcsnk_static(c.g, c.fc, c.rc, c.met, {}, {}, c.fs);
    // Although visk is 0.5 everywhere, this scheme has to drop diffusion along with convection.
    coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_none);
    for (int i = 1; i <= c.g.ncells; ++i)
        for (int k = 1; k <= c.g.ncface(i); ++k) EXPECT_EQ(c.fs.acoef(k, i), 0.0f);
    coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_upwind);
    // Upwind: diffusion visk hk ds/dn plus the inflow.
    const float d = 0.5f * c.fs.hk(2, 1) * c.g.dsxy(2, 1);
    // Both checks look at the same face, from cell 1 and from cell 2. With hk = 2.4 and ds/dn =
    // 20/10, d is 2.4; only the cell downstream adds the flux, giving 2.7.
    EXPECT_FLOAT_EQ(c.fs.acoef(2, 1), d);         // outflow face (+x)
    EXPECT_FLOAT_EQ(c.fs.acoef(4, 2), d + 0.3f);  // inflow face (-x)
}

TEST(MomentumAssembly, StillWaterWithoutForcingHasOnlyTimeTerms) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 4, .ny = 3}), 0.2f, 20.0f, false);
    c.met.metsta_on = true;  // station winds reach the boundaries and output, not the equations
    flow_srcsnk_static(c.g, c.fc, c.rc, c.met, {}, {}, c.fs);
    coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_upwind);
    for (int i = 1; i <= c.g.ncells; ++i) {
        EXPECT_EQ(c.fs.su(i), 0.0f);
        EXPECT_EQ(c.fs.sv(i), 0.0f);
        EXPECT_FLOAT_EQ(c.fs.sp(i), -100.0f * c.fs.h1(i) / 20.0f);
        // The two pressure terms cancel at p = p1: level 0.2 gives p1 = 1.962, so su0p is 100 *
        // 1.962 / 196.2 = 1, and sp0p * p1 is -1.
        EXPECT_FLOAT_EQ(sp0p(c.fs)(i), -100.0f / (9.81f * 20.0f));
        EXPECT_FLOAT_EQ(su0p(c.fs)(i), 100.0f * c.fs.p1(i) / (9.81f * 20.0f));
        EXPECT_EQ(c.fr.fric_term(i), 0.0f);  // uelwc = 0: no friction
    }
}

TEST(MomentumAssembly, ThreeLevelSchemeWithEqualLevelsScalesTwoLevelTerms) {
    imp_case two, three;
    moving_case(two, 1);
    three.fc.weighting = 0.5f;
    moving_case(three, 2);
    // With weighting w = 0.5 these are 1 + w/2, 1 + w and w/2. When the two old levels are equal,
    // their parts combine to 1.5 - 0.25 = 1.25, the same factor as for the new level.
    three.fc.tcoef_new = 1.25f, three.fc.tcoef_old = 1.5f, three.fc.tcoef_older = 0.25f;
    for (int i = 1; i <= three.g.ncells_total; ++i) {
        three.fs.u2(i) = three.fs.u1(i);
        three.fs.v2(i) = three.fs.v1(i);
        three.fs.h2(i) = three.fs.h1(i);
        three.fs.p2(i) = three.fs.p1(i);
    }
    flow_srcsnk_static(two.g, two.fc, two.rc, two.met, {}, {}, two.fs);
    flow_srcsnk_static(three.g, three.fc, three.rc, three.met, {}, {}, three.fs);
    for (int i = 1; i <= two.g.ncells; ++i) {
        EXPECT_FLOAT_EQ(sp0(three.fs)(i), 1.25f * sp0(two.fs)(i));
        EXPECT_FLOAT_EQ(su0(three.fs)(i), 1.25f * su0(two.fs)(i));
        EXPECT_FLOAT_EQ(sv0(three.fs)(i), 1.25f * sv0(two.fs)(i));
        EXPECT_FLOAT_EQ(su0p(three.fs)(i), 1.25f * su0p(two.fs)(i));
        EXPECT_FLOAT_EQ(sp0p(three.fs)(i), sp0p(two.fs)(i));  // tcoef0 applied by the pressure correction
    }
}

TEST(MomentumAssembly, ExplicitTermsFrictionAndForcing) {
    imp_case c;
    moving_case(c, 1);
    const int n = c.g.ncells;
    const float area = 200.0f;
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.hp.fcor(i) = 1.0e-4f;
        c.fs.dpx(i) = 0.01f;
        c.fs.dpy(i) = -0.02f;
        c.fs.us(i) = 0.05f;
        c.fs.vs(i) = 0.02f;
    }
    c.fr.cfrict.fill(0.003f);
    c.fr.uelwc.fill(0.4f);
    c.fr.bedslope_fac.fill(2.0f);
    // These stresses cover the active cells only, without ghosts, and enter the expected sources
    // multiplied by the cell area.
    vec1<float> wx(static_cast<std::size_t>(n), 0.01f), wy(static_cast<std::size_t>(n), -0.01f);
    c.rc.run_mode = 3;
    c.hp.wave_flux = true;
    c.met.wnd_curve_on = true;
    c.met.tauwx = 1.0e-3f;
    c.met.tauwy = 2.0e-3f;
    c.met.presfld_on = true;
    c.met.dpatmx.assign(static_cast<std::size_t>(c.g.ncells_total), 0.1f);
    c.met.dpatmy.assign(static_cast<std::size_t>(c.g.ncells_total), 0.2f);
    flow_srcsnk_static(c.g, c.fc, c.rc, c.met, wx, wy, c.fs);
    coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_upwind);
    for (int i = 1; i <= n; ++i) {
        const float h = c.fs.h(i);
        // The bed slope factor of 2 doubles the friction: 2 * 0.003 * 0.4 * 200 = 0.48.
        const float fr = 2.0f * 0.003f * 0.4f * area;
        // The curve wind adds to the stress passed in: (0.01 + 0.001) * 200 = 2.2 here, and (-0.01
        // + 0.002) * 200 = -1.6 in y.
        const float su0e = area * h * c.fs.u1(i) / 30.0f + (0.01f + 1.0e-3f) * area;
        const float sv0e = area * h * c.fs.v1(i) / 30.0f + (-0.01f + 2.0e-3f) * area;
        EXPECT_FLOAT_EQ(c.fr.fric_term(i), fr);
        EXPECT_FLOAT_EQ(c.fs.sp(i), -area * h / 30.0f - fr);
        // Friction acts on the velocity less the wave flux velocity, so its implicit part sits in
        // sp and fr * us returns here as a source. The Coriolis term changes sign between x and y,
        // and only the atmospheric gradient is divided by rhow.
        EXPECT_NEAR(
            c.fs.su(i),
            (1.0e-4f * c.fs.v(i) - 0.01f) * h * area + su0e + fr * 0.05f - 0.1f * h * area / c.hp.rhow,
            1.0e-4f);
        EXPECT_NEAR(
            c.fs.sv(i),
            (-1.0e-4f * c.fs.u(i) + 0.02f) * h * area + sv0e + fr * 0.02f - 0.2f * h * area / c.hp.rhow,
            1.0e-4f);
    }
}

TEST(MomentumAssembly, LagrangianWindStressIsImplicitInTheCurrent) {
    imp_case c;
    moving_case(c, 1);
    const std::size_t nt = static_cast<std::size_t>(c.g.ncells_total);
    c.met.wndframe = 1;
    c.met.wndfld_on = true;
    c.met.wndcoef.assign(nt, 3.0f);
    c.met.wndvelx.assign(nt, 5.0f);
    c.met.wndvely.assign(nt, -4.0f);
    c.met.tauwindx.assign(nt, 1.0f);  // Eulerian stress: must not enter in this frame
    c.met.tauwindy.assign(nt, 1.0f);
    flow_srcsnk_static(c.g, c.fc, c.rc, c.met, {}, {}, c.fs);
    // The reference is the same case without wind, so the differences below are due to the wind
    // alone.
    imp_case ref;
    moving_case(ref, 1);
    flow_srcsnk_static(ref.g, ref.fc, ref.rc, ref.met, {}, {}, ref.fs);
    coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_upwind);
    coeffsourcesink_uv(ref.g, ref.hp, ref.rc, ref.met, ref.fr, ref.fs, conv_upwind);
    for (int i = 1; i <= c.g.ncells; ++i) {
        // The stress is wndcoef * (wind - current). Its wind part goes to the sources, 3 * 5 = 15
        // and 3 * -4 = -12, and its current part lowers sp by 3. No cell area appears in these
        // numbers.
        EXPECT_FLOAT_EQ(c.fs.su(i), ref.fs.su(i) + 15.0f);
        EXPECT_FLOAT_EQ(c.fs.sv(i), ref.fs.sv(i) - 12.0f);
        EXPECT_FLOAT_EQ(c.fs.sp(i), ref.fs.sp(i) - 3.0f);
    }
}

}  // namespace
}  // namespace qel
