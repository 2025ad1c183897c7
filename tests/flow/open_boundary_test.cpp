// The open-boundary terms of the flow step on small grids: the discharge
// distribution of flux boundaries, the momentum and pressure-correction
// conditions, the water-level forcing correction and cross-shore strings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "boundary/boundary_hooks.hpp"
#include "hydro/bed_stress.hpp"
#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;

// The face of cell c toward a ghost with outward normal (nx, ny).
int ghost_face(const grid_geom& g, int c, float nx, float ny) {
    for (int k = 1; k <= g.ncface(c); ++k)
        if (g.cell2cell(k, c) > g.ncells && g.fnx(k, c) * nx + g.fny(k, c) * ny > 0.99f) return k;
    return 0;
}

// The west edge of a Cartesian grid, south to north.
void west_string(const grid_geom& g, int& n, vec1<int>& cells, vec1<int>& faces) {
    n = g.ncells_j;
    cells.assign(static_cast<std::size_t>(n), 0);
    faces.assign(static_cast<std::size_t>(n), 0);
    for (int j = 1; j <= n; ++j) {
        cells(j) = test::cell_index(g, 1, j);
        faces(j) = ghost_face(g, cells(j), -1.0f, 0.0f);
    }
}

// One water-level string along the west side of the case; returns it.
bnd_wse& west_level_string(imp_case& c) {
    c.bs.hstr.resize(1);
    bnd_wse& w = c.bs.hstr(1);
    west_string(c.g, w.nbcells, w.bcells, w.bfaces);
    return w;
}

void wet_ghosts(imp_case& c, const vec1<int>& cells, const vec1<int>& faces) {
    for (std::size_t j = 1; j <= cells.size(); ++j) c.fs.iwet(c.g.cell2cell(faces(j), cells(j))) = 1;
}

bnd_flux& flux_string(imp_case& c, float q) {
    c.bs.qstr.resize(1);
    bnd_flux& b = c.bs.qstr(1);
    west_string(c.g, b.nbcells, b.bcells, b.bfaces);
    b.idcs = 7;
    b.convcoef = 0.667f;
    b.qangle = b.qangle_card = bnd_unset;
    b.qtotal = q;
    wet_ghosts(c, b.bcells, b.bfaces);
    return b;
}

float inflow(const imp_case& c, const bnd_flux& b) {
    float s = 0.0f;
    for (int j = 1; j <= b.nbcells; ++j) s -= c.fs.flux(b.bfaces(j), b.bcells(j));
    return s;
}

std::string warnings_of(imp_case& c) {
    return test::console_of([&c] { flux_distribute(c.g, c.fr, c.bs, c.fs); });
}

// Shares of the discharge: equal faces equal shares; a deeper face more by
// (hk1/hk2)^convcoef; a rougher cell less by the ratio of the Manning
// coefficients (below 1e-5 counted as 1e-5); a dry ghost nothing.
TEST(FluxDistribute, SharesFollowDepthRoughnessAndWetness) {
    struct row {
        const char* name;
        float hk2, n1, n2;
        int ghost2_wet;
        float ratio;  // share of cell 2 over share of cell 1
    };
    const float p = 0.667f;
    for (const row& r :
         {row{"equal", 2.0f, 0.02f, 0.02f, 1, 1.0f},
          row{"deeper", 4.0f, 0.02f, 0.02f, 1, std::pow(2.0f, p) * 2.0f},
          row{"rougher", 2.0f, 0.02f, 0.04f, 1, 0.5f}, row{"no roughness", 2.0f, 2.0e-5f, 0.0f, 1, 2.0f},
          row{"dry ghost", 2.0f, 0.02f, 0.02f, 0, 0.0f}}) {
        imp_case c;
        test::setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 2.0f}), 0.0f, 10.0f, false);
        c.fr.manning_n.assign(static_cast<std::size_t>(c.g.ncells_total), 0.02f);
        bnd_flux& b = flux_string(c, 12.0f);
        c.fr.manning_n(b.bcells(1)) = r.n1;
        c.fr.manning_n(b.bcells(2)) = r.n2;
        for (int j = 1; j <= 2; ++j) c.fs.hk(b.bfaces(j), b.bcells(j)) = 2.0f;
        c.fs.hk(b.bfaces(2), b.bcells(2)) = r.hk2;
        c.fs.iwet(c.g.cell2cell(b.bfaces(2), b.bcells(2))) = r.ghost2_wet;
        const std::string out = warnings_of(c);
        const float q1 = -c.fs.flux(b.bfaces(1), b.bcells(1)), q2 = -c.fs.flux(b.bfaces(2), b.bcells(2));
        EXPECT_NEAR(q1 + q2, 12.0f, 1e-4f) << r.name;
        EXPECT_NEAR(q2 / q1, r.ratio, 1e-3f * (1.0f + r.ratio)) << r.name;
        EXPECT_EQ(out.find("Problem distributing flow"), std::string::npos) << r.name;
        for (int j = 1; j <= 2; ++j) {
            const int cc = b.bcells(j), k = b.bfaces(j), gh = c.g.cell2cell(k, cc);
            EXPECT_EQ(c.fs.flux(c.g.cell2cell_back(k, cc), gh), -c.fs.flux(k, cc)) << r.name;
            // the ghost velocity points into the domain
            EXPECT_GE(c.fs.u(gh), 0.0f) << r.name;
        }
    }
}

// Without a direction every face takes its inward normal: a corner string
// of a west face and a south face shares equally; the old single-direction
// guess (-999 degrees) would have sent it along one grid axis only.
TEST(FluxDistribute, NoDirectionUsesTheInwardNormalOfEveryFace) {
    imp_case c;
    test::setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 2.0f}), 0.0f, 10.0f, false);
    c.bs.qstr.resize(1);
    bnd_flux& b = c.bs.qstr(1);
    b.nbcells = 2;
    b.bcells = {test::cell_index(c.g, 1, 1), test::cell_index(c.g, 2, 1)};
    b.bfaces = {ghost_face(c.g, b.bcells(1), -1.0f, 0.0f), ghost_face(c.g, b.bcells(2), 0.0f, -1.0f)};
    b.convcoef = 0.667f;
    b.qangle = b.qangle_card = bnd_unset;
    b.qtotal = 10.0f;
    wet_ghosts(c, b.bcells, b.bfaces);
    const std::string out = warnings_of(c);
    EXPECT_NEAR(-c.fs.flux(b.bfaces(1), b.bcells(1)), 5.0f, 1e-4f);
    EXPECT_NEAR(-c.fs.flux(b.bfaces(2), b.bcells(2)), 5.0f, 1e-4f);
    EXPECT_EQ(out.find("Problem distributing flow"), std::string::npos);
}

// A direction out of the domain delivers -Q and warns once with the
// record's lines; no discharge is silent.
TEST(FluxDistribute, OutwardDirectionWarnsAndZeroDischargeIsSilent) {
    imp_case c;
    test::setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 2.0f}), 0.0f, 10.0f, false);
    bnd_flux& b = flux_string(c, 6.0f);
    b.qangle_card = 90.0f;
    b.qangle = 180.0f;  // toward -x: out through the west edge
    const std::string out = warnings_of(c);
    EXPECT_NEAR(inflow(c, b), -6.0f, 1e-4f);
    EXPECT_NE(out.find("WARNING: Problem distributing flow at flux boundary"), std::string::npos);
    EXPECT_NE(out.find("  Flux Boundary:   "), std::string::npos);
    c.bs.qstr(1).qtotal = 0.0f;
    const std::string quiet = warnings_of(c);
    EXPECT_EQ(quiet.find("Problem"), std::string::npos);
    EXPECT_EQ(inflow(c, c.bs.qstr(1)), 0.0f);
}

// Pressure-correction rows of dry cells: toward wet neighbours with weight
// 1 (p + pp follows them), or by dsxy over the active neighbours when none
// is wet; ghosts never count as wet active neighbours.
TEST(BoundPp, DryCellRowsFollowTheirNeighbours) {
    imp_case c;
    test::setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 3, .depth = 2.0f}), 0.0f, 10.0f, false);
    const grid_geom& g = c.g;
    for (int i = 1; i <= g.ncells; ++i) c.fs.p(i) = 0.1f * static_cast<float>(i);
    const int mid = test::cell_index(g, 2, 2), east = test::cell_index(g, 3, 2);
    for (int i = 1; i <= g.ncells; ++i) c.fs.iwet(i) = 0;
    c.fs.iwet(east) = 1;
    c.fs.acoef.fill(3.0f);
    c.fs.sp.fill(-2.0f);
    bound_pp(g, test::bnd_env(c), c.bs, c.fs);
    for (int k = 1; k <= g.ncface(mid); ++k)
        EXPECT_EQ(c.fs.acoef(k, mid), g.cell2cell(k, mid) == east ? 1.0f : 0.0f);
    EXPECT_EQ(c.fs.sp(mid), 0.0f);
    EXPECT_NEAR(c.fs.su(mid), c.fs.p(east) - c.fs.p(mid), 1e-6f);
    // A corner cell whose active neighbours are all dry: dsxy weights, 0
    // toward its ghosts.
    const int corner = test::cell_index(g, 1, 1);
    float wsum = 0.0f, psum = 0.0f;
    for (int k = 1; k <= g.ncface(corner); ++k) {
        const int nb = g.cell2cell(k, corner);
        if (nb > g.ncells) {
            EXPECT_EQ(c.fs.acoef(k, corner), 0.0f);
        } else {
            EXPECT_EQ(c.fs.acoef(k, corner), g.dsxy(k, corner));
            wsum += g.dsxy(k, corner);
            psum += g.dsxy(k, corner) * c.fs.p(nb);
        }
    }
    EXPECT_NEAR(c.fs.su(corner), psum - c.fs.p(corner) * wsum, 1e-5f);
    // A wet cell keeps its row.
    EXPECT_EQ(c.fs.sp(east), -2.0f);
}

// A water-level face holds its ghost at 9.81 times the level and keeps the
// diagonal of its cell; a flux face is only cut.
TEST(BoundPp, LevelFacesFixTheGhostAndFluxFacesAreCut) {
    imp_case c;
    test::setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 2.0f}), 0.0f, 10.0f, false);
    const grid_geom& g = c.g;
    bnd_wse& w = west_level_string(c);
    w.wsebnd = {0.2f, 0.3f};
    c.bs.qstr.resize(1);
    bnd_flux& q = c.bs.qstr(1);
    q.nbcells = 1;
    q.bcells = {test::cell_index(g, 3, 1)};
    q.bfaces = {ghost_face(g, q.bcells(1), 1.0f, 0.0f)};
    c.fs.acoef.fill(2.0f);
    c.fs.su.fill(1.0f);
    c.fs.sp.fill(-3.0f);
    const int gh = g.cell2cell(w.bfaces(2), w.bcells(2));
    c.fs.p(gh) = 9.81f * 0.1f;
    bound_pp(g, test::bnd_env(c), c.bs, c.fs);
    const int cl = w.bcells(2);
    EXPECT_NEAR(c.fs.pp(gh), 9.81f * 0.3f - 9.81f * 0.1f, 1e-5f);
    EXPECT_NEAR(c.fs.su(cl), 1.0f + 2.0f * c.fs.pp(gh), 1e-5f);
    EXPECT_EQ(c.fs.sp(cl), -5.0f);
    EXPECT_EQ(c.fs.acoef(w.bfaces(2), cl), 0.0f);
    float diag = -c.fs.sp(cl);
    for (int k = 1; k <= g.ncface(cl); ++k) diag += c.fs.acoef(k, cl);
    EXPECT_EQ(diag, 2.0f * static_cast<float>(g.ncface(cl)) + 3.0f);
    const int cf = q.bcells(1);
    EXPECT_EQ(c.fs.acoef(q.bfaces(1), cf), 0.0f);
    EXPECT_EQ(c.fs.su(cf), 1.0f);
    EXPECT_EQ(c.fs.sp(cf), -3.0f);
}

// Momentum at a water-level face normal to x: the normal ghost velocity
// from the face flux enters su only; v loses the face coefficient without
// a source. A level-and-velocity face at outflow keeps sp.
TEST(BoundUv, LevelFacesFixTheNormalGhostVelocity) {
    imp_case c;
    test::setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 2.0f}), 0.0f, 10.0f, false);
    const grid_geom& g = c.g;
    bnd_wse& w = west_level_string(c);
    wet_ghosts(c, w.bcells, w.bfaces);
    const int cl = w.bcells(1), k = w.bfaces(1), gh = g.cell2cell(k, cl);
    c.fs.flux(k, cl) = -4.0f;  // inflow
    c.fs.hk(k, cl) = 2.0f;
    c.fs.visk.fill(0.0f);
    c.fs.acoef.fill(1.0f);
    c.fs.su.fill(0.0f);
    c.fs.sv.fill(0.0f);
    c.fs.sp.fill(-1.0f);
    c.fs.u(cl) = 0.3f;
    c.fs.v(cl) = 0.1f;
    bound_uv(g, test::bnd_env(c), c.bs, c.fs);
    const float a = 4.0f;  // D = 0, upwind of the inflow
    EXPECT_NEAR(c.fs.u(gh), -4.0f * -1.0f / (10.0f * 2.0f), 1e-6f);
    EXPECT_NEAR(c.fs.su(cl), a * c.fs.u(gh), 1e-6f);
    EXPECT_EQ(c.fs.sv(cl), 0.0f);
    EXPECT_NEAR(c.fs.v(gh), 0.1f * c.fs.h(cl) / c.fs.h(gh), 1e-6f);
    EXPECT_EQ(c.fs.spu(cl), -1.0f - a);
    EXPECT_EQ(c.fs.acoef(k, cl), 0.0f);
}

// A ghost without depth, or a face without area, gives finite ghost
// velocities: the tangential component keeps the cell's value, the normal
// one is 0.
TEST(BoundUv, GhostWithoutDepthGivesFiniteVelocities) {
    imp_case c;
    test::setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 2.0f}), 0.0f, 10.0f, false);
    const grid_geom& g = c.g;
    c.bs.tidestr.resize(1);
    bnd_tide& t = c.bs.tidestr(1);
    west_string(g, t.nbcells, t.bcells, t.bfaces);
    wet_ghosts(c, t.bcells, t.bfaces);
    const int cl = t.bcells(1), k = t.bfaces(1), gh = g.cell2cell(k, cl);
    c.fs.h(gh) = 0.0f;
    c.fs.hk(k, cl) = 0.0f;
    c.fs.flux(k, cl) = -1.0f;
    c.fs.v(cl) = 0.3f;
    bound_uv(g, test::bnd_env(c), c.bs, c.fs);
    EXPECT_EQ(c.fs.u(gh), 0.0f);
    EXPECT_EQ(c.fs.v(gh), 0.3f);
    EXPECT_TRUE(std::isfinite(c.fs.su(cl)));
    EXPECT_TRUE(std::isfinite(c.fs.sv(cl)));
}

// Velocity damping at a single water level: at inflow across an axis face
// the normal ghost velocity balances the pressure gradient against the
// damping, u(g) = h (-dp/dx) / (Cd |U| + damping); at outflow it is F fn / A.
TEST(BoundUv, DampedLevelFaceBalancesThePressureGradientAtInflow) {
    for (float flux : {-1.0f, 1.0f}) {
        imp_case c;
        test::setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 2.0f}), 0.0f, 10.0f, false);
        const grid_geom& g = c.g;
        bnd_wse& w = west_level_string(c);
        wet_ghosts(c, w.bcells, w.bfaces);
        c.bs.veldamp = 2.0f;
        c.fs.vis.fill(0.0f);
        const int cl = w.bcells(1), k = w.bfaces(1), gh = g.cell2cell(k, cl);
        c.fs.flux(k, cl) = flux;
        c.fs.dpx(cl) = -0.02f;
        c.fs.u(cl) = c.fs.v(cl) = 0.0f;
        c.fs.uv(cl) = 0.0f;
        bound_uv(g, test::bnd_env(c), c.bs, c.fs);
        const float a_face = g.ds(k, cl) * c.fs.hk(k, cl);
        const float expect = flux < 0.0f ? c.fs.h(cl) * 0.02f / 2.0f : flux * -1.0f / a_face;
        EXPECT_NEAR(c.fs.u(gh), expect, 1e-6f) << flux;
    }
}

TEST(BoundUv, LevelAndVelocityFacesTakeTheVelocityAtInflowOnly) {
    for (float flux : {-3.0f, 2.0f}) {
        imp_case c;
        test::setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 2.0f}), 0.0f, 10.0f, false);
        const grid_geom& g = c.g;
        c.bs.mhvstr.resize(1);
        bnd_mwsevel& r = c.bs.mhvstr(1);
        west_string(g, r.nbcells, r.bcells, r.bfaces);
        wet_ghosts(c, r.bcells, r.bfaces);
        r.ubnd = {0.5f, 0.5f};
        r.vbnd = {0.2f, 0.2f};
        const int cl = r.bcells(1), k = r.bfaces(1), gh = g.cell2cell(k, cl);
        c.fs.flux(k, cl) = flux;
        c.fs.visk.fill(0.0f);
        c.fs.sp.fill(-1.0f);
        c.fs.su.fill(0.0f);
        c.fs.u(cl) = 0.1f;
        bound_uv(g, test::bnd_env(c), c.bs, c.fs);
        if (flux < 0.0f) {
            EXPECT_EQ(c.fs.u(gh), 0.5f);
            EXPECT_EQ(c.fs.v(gh), 0.2f);
            EXPECT_EQ(c.fs.spu(cl), -4.0f);
            EXPECT_NEAR(c.fs.su(cl), 3.0f * 0.5f, 1e-6f);
        } else {
            EXPECT_NEAR(c.fs.u(gh), 0.1f * c.fs.h(cl) / c.fs.h(gh), 1e-6f);
            EXPECT_EQ(c.fs.spu(cl), -1.0f);
        }
        EXPECT_EQ(c.fs.acoef(k, cl), 0.0f);
    }
}

// A dry cell of a flux string ends with u = v = 0 and the unit row; a wet
// cell beside a closed edge feels the log-law wall drag.
TEST(BoundUv, DryCellsLeaveAndWallsDrag) {
    imp_case c;
    test::setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2, .depth = 2.0f}), 0.0f, 10.0f, false);
    const grid_geom& g = c.g;
    bnd_flux& b = flux_string(c, 5.0f);
    c.fr.rough_len.assign(static_cast<std::size_t>(g.ncells_total), 0.001f);
    flux_distribute(g, c.fr, c.bs, c.fs);
    c.fs.iwet(b.bcells(1)) = 0;
    c.fs.sp.fill(-2.0f);
    const int wet = test::cell_index(g, 2, 1);  // south edge closed
    c.fs.u(wet) = 0.4f;
    c.fs.v(wet) = 0.0f;
    bound_uv(g, test::bnd_env(c), c.bs, c.fs);
    const int dry = b.bcells(1);
    EXPECT_EQ(c.fs.u(dry), 0.0f);
    EXPECT_EQ(c.fs.su(dry), 0.0f);
    EXPECT_EQ(c.fs.spu(dry), -1.0f);
    EXPECT_EQ(c.fs.spv(dry), -1.0f);
    const int ks = ghost_face(g, wet, 0.0f, -1.0f);
    // the wet cell also faces the dry cell (x face): no drag on u from it
    const float drag = cd_log_law(std::fabs(g.ry(ks, wet)), 0.001f) * 0.4f * g.ds(ks, wet) * c.fs.hk(ks, wet);
    EXPECT_NEAR(c.fs.spu(wet), -2.0f - drag, 1e-6f);
    EXPECT_EQ(c.fs.spv(wet), -2.0f);
}

// The set-up of a uniform along-boundary wind stress F on a straight
// boundary of constant depth grows by F/(g h) per metre from the middle
// cell; a two-cell string keeps its first cell.
TEST(BndWseSetup, UniformForcingGivesALinearSetupFromTheMiddleCell) {
    imp_case c;
    test::setup_case(c, testgrid::cart_grid({.nx = 2, .ny = 5, .dy = 20.0f, .depth = 2.0f}), 0.0f, 10.0f,
                     false);
    const grid_geom& g = c.g;
    c.met.wnd_curve_on = true;
    c.met.tauwy = 2.0e-4f;
    int n = 0;
    vec1<int> cells, faces;
    west_string(g, n, cells, faces);
    vec1<float> in(5, 0.1f), out(5, 0.0f);
    bnd_wse_setup(g, test::bnd_env(c), c.fs, n, cells, faces, in, out);
    const float slope = 2.0e-4f / (9.81f * c.fs.h(cells(1)));
    for (int j = 1; j <= n; ++j)
        EXPECT_NEAR(out(j), 0.1f + slope * (g.y(cells(j)) - g.y(cells(2))), 1e-7f) << j;
    vec1<float> out2(2, 0.0f);
    bnd_wse_setup(g, test::bnd_env(c), c.fs, 2, cells, faces, in, out2);
    EXPECT_EQ(out2(1), 0.1f);
    EXPECT_NEAR(out2(2), 0.1f + slope * 20.0f, 1e-7f);
    // Without wind there is nothing to correct.
    c.met.wnd_curve_on = false;
    bnd_wse_setup(g, test::bnd_env(c), c.fs, n, cells, faces, in, out);
    for (int j = 1; j <= n; ++j) EXPECT_EQ(out(j), 0.1f);
}

// The wave forcing along the string and the bed friction of the wave mass
// flux, fric_term vs / A, build the same linear set-up, F/(g h) per metre,
// in the run modes with waves only.
TEST(BndWseSetup, WaveForcingAndMassFluxFrictionBuildTheSetup) {
    imp_case c;
    test::setup_case(c, testgrid::cart_grid({.nx = 2, .ny = 5, .dy = 20.0f, .depth = 2.0f}), 0.0f, 10.0f,
                     false);
    const grid_geom& g = c.g;
    const auto nt = static_cast<std::size_t>(g.ncells_total);
    int n = 0;
    vec1<int> cells, faces;
    west_string(g, n, cells, faces);
    vec1<float> in(5, 0.1f), out(5, 0.0f);
    const float F = 3.0e-4f;
    struct {
        const char* what;
        int run_mode;
        bool flux;
        float along;  // the forcing along the string the case should give
    } cases[] = {
        {"radiation stress", 3, false, F},
        {"radiation stress and mass-flux friction", 3, true, F + 0.002f * 0.05f / 200.0f},
        {"no waves in run mode 2", 2, true, 0.0f},
    };
    for (const auto& k : cases) {
        c.rc.run_mode = k.run_mode;
        c.hp.wave_flux = k.flux;
        c.waves.wavestrx.assign(nt, 1.0f);  // across the string: no part in the set-up
        c.waves.wavestry.assign(nt, F);
        c.fr.fric_term.assign(nt, 0.002f);
        c.fs.us.assign(nt, 0.0f);
        c.fs.vs.assign(nt, 0.05f);
        bnd_wse_setup(g, test::bnd_env(c), c.fs, n, cells, faces, in, out);
        const float slope = k.along / (9.81f * c.fs.h(cells(1)));
        for (int j = 1; j <= n; ++j) {
            const float want = 0.1f + slope * (g.y(cells(j)) - g.y(cells(2)));
            EXPECT_NEAR(out(j), want, 0.01f * std::fabs(want - 0.1f) + 1e-7f) << k.what << " " << j;
        }
    }
}

// A cross-shore string under a uniform alongshore forcing F and friction R
// converges to V = F / R, end cells included; its level follows the first
// cell when nothing forces across it.
TEST(BndXshore, UniformForcingBalancesFriction) {
    imp_case c;
    test::setup_case(c, testgrid::cart_grid({.nx = 2, .ny = 6, .depth = 2.0f}), 0.0f, 10.0f, false);
    const grid_geom& g = c.g;
    c.bs.xshstr.resize(1);
    bnd_xshore& x = c.bs.xshstr(1);
    west_string(g, x.nbcells, x.bcells, x.bfaces);
    for (vec1<float>* a : {&x.xswse, &x.xsu, &x.xsv}) a->assign(6, 0.0f);
    c.fr.cfrict.fill(0.003f);
    c.fs.vis.fill(0.5f);
    c.met.wnd_curve_on = true;
    c.met.tauwx = 1.0e-4f;
    for (int it = 1; it <= 40; ++it) bnd_xshore_uv(g, test::bnd_env(c, it), c.fs, c.bs);
    for (int j = 1; j <= 6; ++j) {
        EXPECT_NEAR(x.xsu(j), 1.0e-4f / 0.003f, 1e-4f) << j;
        EXPECT_EQ(x.xsv(j), 0.0f);
    }
    c.met.wnd_curve_on = false;
    c.fs.p(x.bcells(1)) = 9.81f * 0.25f;
    bnd_xshore_pp(g, test::bnd_env(c), c.fs, c.bs);
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(x.xswse(j), 0.25f, 1e-6f);
}

// Without mixing every sweep halves the distance to F / R,
// V <- (V + F / R) / 2, so one call leaves V = (F / R)(1 - 2^-N) after its
// N = max(30 - iter^2, 5) sweeps.
TEST(BndXshore, SweepsDropWithTheOuterIteration) {
    struct row {
        int iter, sweeps;
    };
    for (const row& r : {row{1, 29}, row{2, 26}, row{3, 21}, row{4, 14}, row{5, 5}, row{9, 5}}) {
        imp_case c;
        test::setup_case(c, testgrid::cart_grid({.nx = 2, .ny = 4, .depth = 2.0f}), 0.0f, 10.0f, false);
        c.bs.xshstr.resize(1);
        bnd_xshore& x = c.bs.xshstr(1);
        west_string(c.g, x.nbcells, x.bcells, x.bfaces);
        for (vec1<float>* a : {&x.xswse, &x.xsu, &x.xsv}) a->assign(4, 0.0f);
        c.fr.cfrict.fill(0.01f);
        c.fs.vis.fill(0.0f);
        c.met.wnd_curve_on = true;
        c.met.tauwx = 1.0e-3f;
        bnd_xshore_uv(c.g, test::bnd_env(c, r.iter), c.fs, c.bs);
        const double expect = 0.1 * (1.0 - std::pow(0.5, r.sweeps));
        for (int j = 1; j <= 4; ++j) EXPECT_NEAR(x.xsu(j), expect, 1e-6) << "iter " << r.iter;
    }
}

}  // namespace
}  // namespace qel
