// Rain on a closed basin with drying flats, run by the flow step: the rain
// that falls on a dry cell is kept in the water it holds, so the water the
// cells hold grows by exactly the rain of the run, on every grid kind, and
// the flats that the rising water reaches wet with the rain they held.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "flow/water_balance.hpp"
#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"

namespace qel::runtest {
namespace {

struct rain_case {
    const char* name;
    std::function<grid_geom()> grid;  // about 120 m x 60 m from the origin
};

class RainOnFlats : public ::testing::TestWithParam<rain_case> {};

// A basin whose bed rises from 2 m deep at its east end to 0.5 m above the
// still water at its west end (a third of it dry at the start) takes 0.2 m/h
// of rain for an hour: the water held grows by the rain to 1e-5 of it, and
// the cells dry at the start hold most of the rain that fell on them.
TEST_P(RainOnFlats, TheWaterHeldGrowsByTheRain) {
    quiet_run q("rain_on_flats");
    const rain_case& c = GetParam();
    flow_model_opts o;
    o.dt = 30.0f;
    o.tune = [](model& m) {
        m.met.precip_on = true;
        m.met.rain_rate = 0.2f;
    };
    auto mp = make_flow_model(
        c.grid(), [](float x, float) { return 0.5f - 2.5f * x / 120.0f; }, [](float, float) { return 0.0f; },
        o);
    model& m = *mp;
    const double v0 = water_volume(m);
    std::vector<int> dry0;
    for (int i = 1; i <= m.grid.ncells; ++i)
        if (m.flow.iwet(i) == 0) dry0.push_back(i);
    ASSERT_GT(dry0.size(), 3u);
    ASSERT_LT(dry0.size(), static_cast<std::size_t>(m.grid.ncells));
    double rain = 0.0;
    for (int step = 0; step < 120; ++step)
        flow_model_step(
            m, [&](model& mm) { rain += wb_step_sums(mm.grid, mm.ctrl, mm.flow, mm.bnd, mm.met).precip; });
    EXPECT_GT(rain, 0.19 * 120.0 * 60.0);
    EXPECT_NEAR(water_volume(m) - v0, rain, 1.0e-5 * rain + 1.0e-3);
    // the cells dry at the start hold, above the floor, more than half the
    // rain that fell on them
    double held = 0.0, area = 0.0;
    for (const int i : dry0) {
        held += (m.flow.h(i) - m.hydro.hmin) * m.grid.areap(i);
        area += m.grid.areap(i);
    }
    EXPECT_GT(held, 0.5 * 0.2 * area);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, RainOnFlats,
    ::testing::Values(rain_case{"Cartesian",
                                [] {
                                    return testgrid::cart_grid(
                                        {.nx = 12, .ny = 6, .dx = 10.0f, .dy = 10.0f, .defaults = true});
                                }},
                      rain_case{"Telescoping", [] { return dertest::tel_grid(12, 6, 10.0f, 1, 4, 2, 5); }},
                      rain_case{"Mesh", [] { return dertest::tri_mesh(12, 6, 10.0f, 0.2f); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::runtest
