// The inverse-barometer rise of a pressure curve on the open boundaries,
// through the flow step: every step the boundary update refreshes the
// levels and the rise d_eta = r (p_amb - p) / (g rho_w) is added once, to the
// tidal and single water-level boundaries only; a boundary of one level
// series per cell keeps the levels of its series.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "boundary/boundary_hooks.hpp"
#include "control/messages.hpp"
#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"
#include "open_boundary_fixture.hpp"

namespace qel::runtest {
namespace {

// Levels of 0.1 m in every cell of the string at all times.
void add_level_series(bnd_state& bs, const edge_string& e) {
    bnd_mwse r;
    put_cells(r, e);
    r.ncurve = 2;
    r.ctimes.assign(2, 0.0f);
    r.ctimes(2) = 100.0f;
    r.cvalues.resize(2, static_cast<std::size_t>(e.n), 0.1f);
    r.torder = 1;
    zeros(r.wsebnd, e.n);
    zeros(r.wse0, e.n);
    bs.mhstr.resize(bs.mhstr.size() + 1);
    bs.mhstr(bnd_count(bs.mhstr)) = std::move(r);
}

// Without the corner cells, which the other strings take.
edge_string inner(const edge_string& e) {
    edge_string out;
    out.n = e.n - 2;
    out.cells.assign(static_cast<std::size_t>(out.n), 0);
    out.faces.assign(static_cast<std::size_t>(out.n), 0);
    for (int j = 1; j <= out.n; ++j) {
        out.cells(j) = e.cells(j + 1);
        out.faces(j) = e.faces(j + 1);
    }
    return out;
}

TEST(InverseBarometerStep, RiseAddedOnceEachStepToTidalAndSingleLevelBoundariesOnly) {
    quiet_run q("inverse_barometer_step");

    flow_model_opts o;
    o.dt = 60.0f;
    o.frictionless = false;
    o.cd = 0.003f;
    o.tune = [](model& m) {
        m.ctrl.ramp_duration = 0.5f;
        m.met.pres_curve_on = true;
        m.met.nprescrv = 2;
        m.met.prescrv_t = {0.0f, 100.0f};
        m.met.prescrv_p = {m.met.patm_amb - 1000.0f, m.met.patm_amb - 1000.0f};
    };
    o.boundaries = [](model& m) {
        add_harmonic(m.bnd, grid_edge(m.grid, -1.0f, 0.0f), 0.2f, 2.0f);
        add_level(m.bnd, grid_edge(m.grid, 1.0f, 0.0f), 0.05f);
        add_level_series(m.bnd, inner(grid_edge(m.grid, 0.0f, 1.0f)));
    };
    auto mp = make_flow_model(
        testgrid::cart_grid({.nx = 10, .ny = 4, .dx = 200.0f, .dy = 200.0f, .defaults = true}),
        [](float, float) { return -3.0f; }, [](float, float) { return 0.0f; }, o);
    model& m = *mp;
    const float rise = 1000.0f / (9.81f * m.hydro.rhow);
    EXPECT_NEAR(rise, 0.0994f, 2e-4f);

    int checked = 0;
    for (int step = 1; step <= 60; ++step) {
        flow_model_step(m, [&](model& mm) {
            // The levels the boundary update alone gives at this step.
            bnd_state plain = mm.bnd;
            bnd_update(mm.grid, mm.ctrl, plain);
            const float r = mm.ctrl.ramp;
            EXPECT_NEAR(mm.met.ib_offset, r * rise, 1e-5f) << "step " << step;
            const auto expect_shift = [&](const vec1<float>& got, const vec1<float>& bare, int n, float shift,
                                          const char* kind) {
                ASSERT_EQ(n, static_cast<int>(got.size()));
                for (int c = 1; c <= n; ++c)
                    EXPECT_NEAR(got(c) - bare(c), shift, 1e-5f) << kind << " cell " << c << " step " << step;
            };
            const bnd_tide& t = mm.bnd.tidestr(1);
            expect_shift(t.wsebnd, plain.tidestr(1).wsebnd, t.nbcells, r * rise, "tidal");
            const bnd_wse& h = mm.bnd.hstr(1);
            expect_shift(h.wsebnd, plain.hstr(1).wsebnd, h.nbcells, r * rise, "single level");
            const bnd_mwse& s = mm.bnd.mhstr(1);
            expect_shift(s.wsebnd, plain.mhstr(1).wsebnd, s.nbcells, 0.0f, "level per cell");
            ++checked;
        });
    }
    EXPECT_EQ(checked, 60);
    // After the ramp: the single level stands at its level plus the full
    // rise, not at a multiple of it.
    EXPECT_NEAR(m.bnd.hstr(1).wsebnd(1), 0.05f + rise, 1e-5f);
    EXPECT_NEAR(m.bnd.mhstr(1).wsebnd(1), 0.1f, 1e-5f);

}

}  // namespace
}  // namespace qel::runtest
