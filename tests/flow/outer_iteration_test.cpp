// One outer iteration of the implicit step, in the order the time step runs
// it, on closed basins: still water stays still, the continuity equation of
// every cell holds after the correction, the volume is kept, and the result
// does not depend on the number of threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

#include "boundary/boundary_hooks.hpp"
#include "flow/conv_functions.hpp"
#include "flow/face_values.hpp"
#include "flow/imp_state.hpp"
#include "flow/momentum_assembly.hpp"
#include "flow/pressure_correction.hpp"
#include "flow/pv_correction.hpp"
#include "imp_fixture.hpp"
#include "numerics/solver.hpp"
#include "support/test_arrays.hpp"

namespace qel {
namespace {

using test::imp_case;
using test::setup_case;

void solve_setup(imp_case& c) {
    c.fc.isolver = solver_gmres;
    for (int q = 1; q <= 3; ++q) c.fc.nsweep(q) = 50;
    c.fc.relax(2) = c.fc.relax(3) = 1.0f;
    solver_alloc(c.g, c.fc, c.sm);
}

void outer_iteration(imp_case& c) {
    coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_upwind);
    bound_uv(c.g, test::bnd_env(c), c.bs, c.fs);
    solve(c.g, c.fc, c.fs.iwet, c.rc, c.sm, c.fs.acoef, c.fs.su, c.fs.spu, c.fs.rsu, c.fs.u, 2);
    solve(c.g, c.fc, c.fs.iwet, c.rc, c.sm, c.fs.acoef, c.fs.sv, c.fs.spv, c.fs.rsv, c.fs.v, 3);
    coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
    bound_pp(c.g, test::bnd_env(c), c.bs, c.fs);
    solve(c.g, c.fc, c.fs.iwet, c.rc, c.sm, c.fs.acoef, c.fs.su, c.fs.sp, c.fs.rsp, c.fs.pp, 1);
    pvfc(c.g, c.hp, c.fc, c.bs, c.ds, c.dset, c.fs);
    flow_grad_interp(c.g, c.hp, c.fc, c.is, c.ds, c.dset, c.fs);
}

// Volume error of cell i: storage change plus net outflow (m^3/s).
float continuity_residual(const imp_case& c, int i) {
    float out = 0.0f;
    for (int k = 1; k <= c.g.ncface(i); ++k) out += c.fs.flux(k, i);
    return c.g.areap(i) * (c.fs.p(i) - c.fs.p1(i)) / (9.81f * c.fc.dtime) + out;
}

float hump(float x, float y) {
    const float r2 = ((x - 50.0f) * (x - 50.0f) + (y - 40.0f) * (y - 40.0f)) / 400.0f;
    return 0.1f * std::exp(-r2);
}

TEST(OuterIteration, StillWaterStaysStill) {
    imp_case c;
    setup_case(c, testgrid::cart_grid({.nx = 8, .ny = 6, .depth = 2.0f}), 0.3f, 5.0f, false);
    solve_setup(c);
    flow_srcsnk_static(c.g, c.fc, c.rc, c.met, {}, {}, c.fs);
    const vec1<float> p0 = c.fs.p;
    for (int it = 0; it < 2; ++it) outer_iteration(c);
    for (int i = 1; i <= c.g.ncells; ++i) {
        EXPECT_EQ(c.fs.u(i), 0.0f);
        EXPECT_EQ(c.fs.v(i), 0.0f);
        EXPECT_EQ(c.fs.p(i), p0(i));
        for (int k = 1; k <= c.g.ncface(i); ++k) EXPECT_EQ(c.fs.flux(k, i), 0.0f);
    }
}

TEST(OuterIteration, CorrectionRestoresContinuityAndKeepsVolume) {
    imp_case c;
    c.fc.pres_corr_fac = 0.0f;
    setup_case(c, testgrid::cart_grid({.nx = 10, .ny = 8, .depth = 2.0f}), 0.0f, 5.0f, false);
    solve_setup(c);
    // The previous level holds a hump at rest; the iterate starts from it.
    test::set_levels(c, hump);
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.fs.p1(i) = c.fs.p(i);
        c.fs.h1(i) = c.fs.h(i);
    }
    flow_srcsnk_static(c.g, c.fc, c.rc, c.met, {}, {}, c.fs);
    double vol0 = 0.0;
    for (int i = 1; i <= c.g.ncells; ++i) vol0 += c.g.areap(i) * c.fs.p1(i);
    for (int it = 1; it <= 3; ++it) {
        outer_iteration(c);
        double vol = 0.0, dvmax = 0.0;
        float resmax = 0.0f;
        for (int i = 1; i <= c.g.ncells; ++i) {
            vol += c.g.areap(i) * c.fs.p(i);
            dvmax =
                std::fmax(dvmax, std::fabs(c.g.areap(i) * (c.fs.p(i) - c.fs.p1(i)) / (9.81 * c.fc.dtime)));
            resmax = std::fmax(resmax, std::fabs(continuity_residual(c, i)));
        }
        // The single-precision solve leaves about 1e-4 of the source in the
        // first iteration (fluxes of the fresh momentum solution), less later.
        EXPECT_NEAR(vol, vol0, 1.0e-3 * std::fabs(vol0)) << "iteration " << it;
        EXPECT_GT(dvmax, 0.0);  // the water did move
        EXPECT_LT(resmax, 1.0e-3 * dvmax) << "iteration " << it;
    }
    // The hump spreads: the centre falls.
    EXPECT_LT(c.fs.p(test::cell_index(c.g, 5, 4)), c.fs.p1(test::cell_index(c.g, 5, 4)));
}

// One iteration without the linear solves (their inner products may round
// differently with the thread count): assembly, fluxes, pressure
// correction, velocity correction and face values.
void iteration_without_solves(imp_case& c) {
    flow_srcsnk_static(c.g, c.fc, c.rc, c.met, {}, {}, c.fs);
    coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_upwind);
    bound_uv(c.g, test::bnd_env(c), c.bs, c.fs);
    for (int i = 1; i <= c.g.ncells; ++i) c.fs.u(i) += 0.01f * std::sin(0.3f * static_cast<float>(i));
    coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
    for (int i = 1; i <= c.g.ncells; ++i) c.fs.pp(i) = 0.05f * std::cos(0.2f * static_cast<float>(i));
    pvfc(c.g, c.hp, c.fc, c.bs, c.ds, c.dset, c.fs);
    flow_grad_interp(c.g, c.hp, c.fc, c.is, c.ds, c.dset, c.fs);
    coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
}

void run_threads(imp_case& c, grid_geom g, bool skew, int threads) {
    setup_case(c, std::move(g), 0.0f, 5.0f, skew);
    test::set_levels(c, hump);
    for (int i = 1; i <= c.g.ncells; ++i) {
        c.fs.u(i) = 0.1f * std::cos(0.1f * static_cast<float>(i));
        c.fs.v(i) = 0.05f;
        c.fs.p1(i) = c.fs.p(i) - 0.01f;
        c.fs.h1(i) = c.fs.h(i);
    }
    c.fs.visk.fill(0.3f);
    c.fs.dppx.fill(0.01f);
    c.fs.dppy.fill(-0.02f);
    const int keep = omp_get_max_threads();
    omp_set_num_threads(threads);
    iteration_without_solves(c);
    omp_set_num_threads(keep);
}

using testarrays::expect_same;

TEST(OuterIteration, OneAndEightThreadsGiveTheSameIterate) {
    struct grid_case {
        const char* name;
        grid_geom (*make)();
        bool skew;
    };
    const grid_case cases[] = {
        {"Cartesian", [] { return testgrid::cart_grid({.nx = 12, .ny = 9, .depth = 2.0f}); }, false},
        {"telescoping", [] { return test::tel_geom(6, 5, 20.0f, 2, 4, 2, 3, -2.0f); }, true},
        {"mesh", [] { return test::mesh_geom(8, 6, 12.0f, -2.0f); }, true},
    };
    for (const auto& gc : cases) {
        SCOPED_TRACE(gc.name);
        imp_case one, eight;
        run_threads(one, gc.make(), gc.skew, 1);
        run_threads(eight, gc.make(), gc.skew, 8);
        expect_same(one.fs.u, eight.fs.u, "u");
        expect_same(one.fs.v, eight.fs.v, "v");
        expect_same(one.fs.p, eight.fs.p, "p");
        expect_same(one.fs.flux, eight.fs.flux, "flux");
        expect_same(one.fs.acoef, eight.fs.acoef, "acoef");
        expect_same(one.fs.su, eight.fs.su, "su");
        expect_same(one.fs.hk, eight.fs.hk, "hk");
    }
}

}  // namespace
}  // namespace qel
