#include "flow/pressure_correction.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "flow/conv_functions.hpp"
#include "flow/face_fluxes.hpp"
#include "flow/imp_state.hpp"
#include "flow/momentum_assembly.hpp"
#include "flow/pv_correction.hpp"
#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;
using test::setup_case;

void assemble_momentum(imp_case& c) {
    c.fs.visk.fill(0.2f);
    flow_srcsnk_static(c.g, c.fc, c.rc, c.met, {}, {}, c.fs);
    coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_upwind);
}

TEST(PressureCorrection, DryCellFollowsOnlyItsStorageChange) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 3}), 0.5f, 10.0f, false);
    for (int i = 1; i <= c.g.ncells; ++i) c.fs.u(i) = 0.3f;
    c.fs.iwet(5) = 0;
    c.fs.p(5) = c.fs.p1(5) - 0.5f;
    assemble_momentum(c);
    coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
    const float c1 = 1.0f / (9.81f * 10.0f);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(c.fs.acoef(k, 5), 0.0f);
        EXPECT_EQ(c.fs.acoef(c.g.cell2cell_back(k, 5), c.g.cell2cell(k, 5)), 0.0f);
    }
    EXPECT_FLOAT_EQ(c.fs.sp(5), -c1 * 100.0f);
    EXPECT_FLOAT_EQ(c.fs.su(5), -c1 * 100.0f * c.fs.p(5) + c1 * 100.0f * c.fs.p1(5));
    // Closed edges carry no coefficient either.
    EXPECT_EQ(c.fs.acoef(4, 1), 0.0f);
    EXPECT_GT(c.fs.acoef(2, 1), 0.0f);
    EXPECT_EQ(c.fs.acoef(2, 1), c.fs.acoef(4, 2));
}

// The storage of the new level is t0 A p / (g dt): a correction stores t0
// times its own water, and the diagonal takes that weight as the source
// does (without it each correction overshot the storage by half).
TEST(PressureCorrection, ThreeLevelWeightEntersSourceAndDiagonal) {
    imp_case c;
    c.fc.weighting = 0.5f;
    c.fc.time_levels = 2;
    setup_case(c, testgrid::cart_grid({.nx = 2, .ny = 2}), 0.5f, 10.0f, false);
    c.fc.tcoef_new = 1.25f, c.fc.tcoef_old = 1.5f, c.fc.tcoef_older = 0.25f;
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.fs.p2(i) = c.fs.p1(i);
        c.fs.h2(i) = c.fs.h1(i);
    }
    assemble_momentum(c);
    coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
    const float c1 = 1.0f / (9.81f * 10.0f);
    for (int i = 1; i <= c.g.ncells; ++i) {
        EXPECT_FLOAT_EQ(c.fs.sp(i), -1.25f * c1 * 100.0f);
        // p = p1 = p2 and no flow: -1.25 c1 A p + 1.25 c1 A p1 = 0.
        EXPECT_NEAR(c.fs.su(i), 0.0f, 1.0e-5f);
    }
}

TEST(PressureCorrection, NeighbourRatioOfOneGivesFiniteCoefficient) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 2, .ny = 1}), 0.5f, 10.0f, false);
    c.fc.relax(2) = 1.0f;
    assemble_momentum(c);
    c.fs.sp.fill(0.0f);  // no storage, no friction: anb_ratio = 1
    coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
    EXPECT_FLOAT_EQ(anb_ratio(c.fs)(1), 1.0f);
    EXPECT_TRUE(std::isfinite(c.fs.acoef(2, 1)));
    EXPECT_GT(c.fs.acoef(2, 1), 0.0f);
}

TEST(PressureCorrection, VelocityRelaxationOutsideUnitIntervalIsRejected) {
    struct relax_case {
        float relax;
        const char* shown;  // as the message writes it; nullptr: accepted
    };
    const relax_case cases[] = {{0.0f, "0.0"},   {-0.5f, "-0.5"}, {1.5f, "1.5"},     {std::nanf(""), "NaN"},
                                {1.0f, nullptr}, {0.8f, nullptr}, {1.0e-3f, nullptr}};
    for (const auto& rc : cases) {
        flow_ctrl fc;
        fc.relax(2) = rc.relax;
        const std::string expected =
            rc.shown == nullptr ? "no error"
                                : std::string("ERROR: Velocity relaxation factor out of range: ") + rc.shown +
                                      "\n  The velocity relaxation must be greater than 0 and at most 1";
        EXPECT_EQ(test::fatal_text([&] { imp_check_settings(fc); }), expected) << rc.relax;
    }
}

TEST(PressureCorrection, NoDeferredSkewSourceWithoutPreviousCorrection) {
    // Telescoping grid with joint cells, first iteration: dppx = dppy = 0.
    imp_case on, off;
    setup_case(on, test::tel_geom(4, 4, 20.0f, 2, 3, 2, 3, -2.0f), 0.3f, 10.0f, true);
    setup_case(off, test::tel_geom(4, 4, 20.0f, 2, 3, 2, 3, -2.0f), 0.3f, 10.0f, true);
    for (imp_case* c : {&on, &off}) {
        for (int i = 1; i <= c->g.ncells; ++i) c->fs.u(i) = 0.2f;
        assemble_momentum(*c);
        c->fs.dppx.fill(0.0f);
        c->fs.dppy.fill(0.0f);
    }
    off.fc.skewcor = false;
    coefsourcesink_pp(on.g, on.fc, on.is, on.ds, on.dset, on.bs, on.ss, on.st, on.fs);
    coefsourcesink_pp(off.g, off.fc, off.is, off.ds, off.dset, off.bs, off.ss, off.st, off.fs);
    for (int i = 1; i <= on.g.ncells; ++i) EXPECT_NEAR(on.fs.su(i), off.fs.su(i), 1.0e-6f) << i;
    // With a correction gradient the joint cells get a source.
    on.fs.dppy.fill(0.5f);
    on.fs.dppx.fill(0.5f);
    coefsourcesink_pp(on.g, on.fc, on.is, on.ds, on.dset, on.bs, on.ss, on.st, on.fs);
    float diff = 0.0f;
    for (int m = 1; m <= on.g.ncells_joint; ++m) {
        const int p = on.g.cells_joint(m);
        diff += std::fabs(on.fs.su(p) - off.fs.su(p));
    }
    EXPECT_GT(diff, 0.0f);
}

TEST(PressureVelocityCorrection, DefaultsMovePressureAndScaleCorrection) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2}), 0.5f, 10.0f, false);
    assemble_momentum(c);
    coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
    c.fs.iwet(2) = 0;  // a dry active cell
    c.fs.u(2) = 0.7f;
    c.fs.p(3) = 9.81f * (-1.2f);  // below the bed: the depth stays at hmin
    vec1<float> p0 = c.fs.p;
    c.fs.pp.fill(1.0f);
    const mat1<float> flux0 = c.fs.flux;
    pvfc(c.g, c.hp, c.fc, c.bs, c.ds, c.dset, c.fs);
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        if (i <= c.g.ncells) {  // ghosts: copied from inside
            EXPECT_FLOAT_EQ(c.fs.p(i), p0(i) + 1.0f) << i;
        }
        EXPECT_FLOAT_EQ(c.fs.pp(i), 0.2f) << i;
    }
    EXPECT_EQ(c.fs.u(2), 0.7f);  // the dry cell keeps its velocity
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(c.fs.flux(k, 2), flux0(k, 2));
    EXPECT_EQ(c.fs.h(3), c.hp.hmin);
    EXPECT_FLOAT_EQ(c.fs.h(1), (p0(1) + 1.0f) * 0.101936795f + 1.0f);
}

TEST(PressureVelocityCorrection, FluxCorrectionIsAntisymmetricAndFollowsCoefficient) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 1}), 0.5f, 10.0f, false);
    assemble_momentum(c);
    coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
    c.fs.pp(1) = 0.0f, c.fs.pp(2) = 1.0f, c.fs.pp(3) = 3.0f;
    const mat1<float> flux0 = c.fs.flux;
    const float a = c.fs.acoef(2, 1);
    pvfc(c.g, c.hp, c.fc, c.bs, c.ds, c.dset, c.fs);
    EXPECT_FLOAT_EQ(c.fs.flux(2, 1), flux0(2, 1) - 1.0f * a);
    EXPECT_EQ(c.fs.flux(4, 2), -c.fs.flux(2, 1));
    // The closed-edge ghosts take the interior level.
    for (int j = 1; j <= c.bs.nwallfaces; ++j) {
        const int cell = c.bs.wallcells(j);
        EXPECT_EQ(c.fs.p(c.g.cell2cell(c.bs.wallfaces(j), cell)), c.fs.p(cell));
    }
    // Velocities move down the correction gradient.
    EXPECT_LT(c.fs.u(2), 0.0f);
}

TEST(PressureVelocityCorrection, BoundaryGhostsFollowInteriorExceptAtCrossShoreOutflow) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2}), 0.5f, 10.0f, false);
    assemble_momentum(c);
    coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
    // West edge: a flux boundary on cell 1, a cross-shore boundary on cell 4.
    bnd_flux q;
    q.nbcells = 1, q.bcells = {1}, q.bfaces = {4};
    bnd_xshore x;
    x.nbcells = 1, x.bcells = {4}, x.bfaces = {4};
    c.bs.qstr = {q};
    c.bs.xshstr = {x};
    // The two faces are no longer closed edges.
    int m = 0;
    for (int j = 1; j <= c.bs.nwallfaces; ++j) {
        const int cell = c.bs.wallcells(j), face = c.bs.wallfaces(j);
        if (face == 4 && (cell == 1 || cell == 4)) continue;
        ++m;
        c.bs.wallcells(m) = cell, c.bs.wallfaces(m) = face;
    }
    c.bs.nwallfaces = m;
    const int gq = c.g.cell2cell(4, 1), gx = c.g.cell2cell(4, 4);
    c.g.zb(gq) = -3.0f;
    for (const float outflow : {-1.0f, 1.0f}) {
        c.fs.flux(4, 4) = outflow;
        c.fs.pp.fill(0.0f);
        c.fs.pp(1) = 0.4f, c.fs.pp(4) = 0.6f;
        c.fs.p(gx) = 2.0f;
        pvfc(c.g, c.hp, c.fc, c.bs, c.ds, c.dset, c.fs);
        EXPECT_EQ(c.fs.p(gq), c.fs.p(1));
        EXPECT_FLOAT_EQ(c.fs.h(gq), c.fs.p(1) * 0.101936795f + 3.0f);
        EXPECT_FLOAT_EQ(c.fs.pp(gq), 0.2f * 0.4f);  // zero-gradient correction, then scaled
        if (outflow <= 0.0f) {
            EXPECT_EQ(c.fs.p(gx), c.fs.p(4)) << outflow;
        } else {
            EXPECT_FLOAT_EQ(c.fs.p(gx), 2.0f + 0.6f) << outflow;  // own value plus its correction
        }
    }
    // A face the flow beside it barely enters while the string's balance
    // sends the current out through it (west, u < 0) is an outflow face: its
    // ghost keeps the string's level; with the balance bringing water in it
    // follows the interior.
    for (const float u : {-0.5f, 0.5f}) {
        c.bs.xshstr(1).xsu = {u};
        c.bs.xshstr(1).xsv = {0.0f};
        c.fs.flux(4, 4) = -1.0e-3f;
        c.fs.pp.fill(0.0f);
        c.fs.pp(1) = 0.4f, c.fs.pp(4) = 0.6f;
        c.fs.p(gx) = 2.0f;
        pvfc(c.g, c.hp, c.fc, c.bs, c.ds, c.dset, c.fs);
        if (u < 0.0f)
            EXPECT_FLOAT_EQ(c.fs.p(gx), 2.0f + 0.6f);
        else
            EXPECT_EQ(c.fs.p(gx), c.fs.p(4));
    }
}

}  // namespace
}  // namespace qel
