// Open boundaries in the flow step: channels fed by a discharge at one end
// and held at a level at the other reach their steady states (the discharge
// through every cross-section, the Manning normal depth).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "control/messages.hpp"
#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"
#include "open_boundary_fixture.hpp"
#include "support/test_grids.hpp"

namespace qel::runtest {
namespace {

// Discharge (m^3/s) through the faces of the active cells whose centres lie
// in x0 < x < x0 + dx, toward +x.
double section_discharge(const model& m, float x0, float dx) {
    const grid_geom& g = m.grid;
    double q = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
        if (!(g.x(i) > x0 && g.x(i) < x0 + dx)) continue;
        for (int k = 1; k <= g.ncface(i); ++k)
            if (g.fnx(k, i) > 0.99f) q += m.flow.flux(k, i);
    }
    return q;
}

void manning(model& m, float n) {
    m.fric.fric_method = fric_manning;
    m.fric.fric_is_const = true;
    m.fric.fric_value = n;
}

// 10 km of a 100 m wide channel, 3 m deep, in cells of 250 m x 25 m: 100
// m^3/s enter through the west end, the east end is held at level 0. In the
// steady state every cross-section carries the 100 m^3/s.
TEST(OpenChannel, DischargeBoundaryFeedsEveryCrossSectionInTheSteadyState) {
    quiet_run q("open_channel");
    flow_model_opts o;
    o.dt = 120.0f;
    o.frictionless = false;
    o.tune = [](model& m) {
        manning(m, 0.025f);
        m.fric.wall_fric = false;
        m.ctrl.ramp_duration = 1.0f;
    };
    o.boundaries = [](model& m) {
        add_flux(m.bnd, grid_edge(m.grid, -1.0f, 0.0f), 100.0f);
        add_level(m.bnd, grid_edge(m.grid, 1.0f, 0.0f), 0.0f);
    };
    auto mp = make_flow_model(
        testgrid::cart_grid({.nx = 40, .ny = 4, .dx = 250.0f, .dy = 25.0f, .defaults = true}),
        [](float, float) { return -3.0f; }, [](float, float) { return 0.0f; }, o);
    model& m = *mp;
    ASSERT_EQ(bnd_count(m.bnd.qstr), 1);
    ASSERT_EQ(m.bnd.qstr(1).nbcells, 4);
    ASSERT_EQ(m.bnd.hstr(1).nbcells, 4);
    for (int step = 0; step < 300; ++step) flow_model_step(m);
    for (int col = 0; col < 40; ++col) {
        const double qs = section_discharge(m, 250.0f * static_cast<float>(col), 250.0f);
        EXPECT_NEAR(qs, 100.0, 0.5) << "column " << col + 1;
    }
    // The inflow through the boundary faces is the discharge itself.
    double qin = 0.0;
    const bnd_flux& b = m.bnd.qstr(1);
    for (int j = 1; j <= b.nbcells; ++j) qin -= m.flow.flux(b.bfaces(j), b.bcells(j));
    EXPECT_NEAR(qin, 100.0, 1e-3);
    EXPECT_EQ(q.console().find("Problem distributing flow"), std::string::npos);
    // The level falls toward the held end.
    EXPECT_GT(m.flow.p(1), m.flow.p(40));
    EXPECT_NEAR(m.flow.p(40) / 9.81f, 0.0f, 0.01f);
}

// A uniform channel of bed slope S = 1e-4, Manning n = 0.025, 100 m wide,
// carrying 100 m^3/s: the wide-channel normal depth
//     q = h^(5/3) S^(1/2) / n   ->   h_n = (q n / S^(1/2))^(3/5) = 1.733 m.
// The discharge enters upstream, the downstream end is held at the normal
// depth; away from the ends the depth stays at h_n. Without wall friction
// the model's balance is that of the wide channel.
struct sloping_case {
    const char* name;
    bool mesh;
};

class SlopingChannel : public ::testing::TestWithParam<sloping_case> {};

TEST_P(SlopingChannel, HoldsTheManningNormalDepth) {
    quiet_run q("sloping_channel");
    constexpr float slope = 1.0e-4f, length = 10000.0f;
    const float hn = std::pow(1.0f * 0.025f / std::sqrt(slope), 0.6f);
    const auto bed = [=](float x, float) { return -slope * x; };
    flow_model_opts o;
    o.dt = 240.0f;
    o.frictionless = false;
    o.tune = [](model& m) {
        manning(m, 0.025f);
        m.fric.wall_fric = false;
        m.ctrl.ramp_duration = 1.0f;
    };
    o.boundaries = [=](model& m) {
        add_flux(m.bnd, grid_edge(m.grid, -1.0f, 0.0f), 100.0f);
        add_level(m.bnd, grid_edge(m.grid, 1.0f, 0.0f), -slope * length + hn);
    };
    testgrid::tri_mesh_spec spec;
    spec.jitter = 0.1f;
    grid_geom g = GetParam().mesh
                      ? testgrid::tri_mesh_grid(200, 2, 50.0f, spec)
                      : testgrid::cart_grid({.nx = 40, .ny = 4, .dx = 250.0f, .dy = 25.0f, .defaults = true});
    auto mp = make_flow_model(
        std::move(g), bed, [=](float x, float y) { return bed(x, y) + hn; }, o);
    model& m = *mp;
    ASSERT_GE(m.bnd.qstr(1).nbcells, 2);
    ASSERT_GE(m.bnd.hstr(1).nbcells, 2);
    EXPECT_EQ(m.grid.ncells_poly > 0, GetParam().mesh);
    for (int step = 0; step < 180; ++step) flow_model_step(m);
    EXPECT_EQ(q.console().find("Problem distributing flow"), std::string::npos);
    int checked = 0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
        const float x = m.grid.x(i);
        if (x < 2000.0f || x > length - 2000.0f) continue;
        ++checked;
        EXPECT_NEAR(m.flow.h(i), hn, 0.01f * hn) << "cell " << i << " at x = " << x;
    }
    EXPECT_GT(checked, 10);
    EXPECT_NEAR(section_discharge(m, 5000.0f, GetParam().mesh ? 50.0f : 250.0f), 100.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Grids, SlopingChannel,
                         ::testing::Values(sloping_case{"cartesian", false}, sloping_case{"mesh", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::runtest
