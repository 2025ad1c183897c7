// Tidal water-level boundaries in the flow step: a basin filled and emptied
// through a narrow inlet keeps its water balance; a long channel carries the
// tide at the long-wave celerity sqrt(g h), and a closed end shows the
// standing-wave amplification of linear theory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "flow/water_balance.hpp"
#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"
#include "open_boundary_fixture.hpp"

namespace qel::runtest {
namespace {

int cell_near(const grid_geom& g, float x, float y) {
    int best = 0;
    float d = 1e30f;
    for (int i = 1; i <= g.ncells; ++i) {
        const float e = std::hypot(g.x(i) - x, g.y(i) - y);
        if (e < d) d = e, best = i;
    }
    return best;
}

// Times (s) at which a sampled series crosses zero upward, by linear
// interpolation between the samples.
std::vector<double> upward_crossings(const std::vector<double>& t, const std::vector<double>& v) {
    std::vector<double> c;
    for (std::size_t k = 1; k < v.size(); ++k)
        if (v[k - 1] < 0.0 && v[k] >= 0.0)
            c.push_back(t[k - 1] + (t[k] - t[k - 1]) * -v[k - 1] / (v[k] - v[k - 1]));
    return c;
}

// A sea 1 km wide in front of a wall with a 200 m inlet, and a basin of 2 km
// x 1 km behind it, 1.5 m to 0.7 m deep; a 0.8 m tide of 2 h fills and
// empties it. Storage change plus outflow through the open
// boundary closes to the rounding of the single-precision depths.
TEST(TidalBasin, FillsAndEmptiesThroughTheInletWithTheVolumeBalanceClosed) {
    quiet_run q("tidal_basin");
    flow_model_opts o;
    o.dt = 60.0f;
    o.frictionless = false;
    o.cd = 0.003f;
    o.tune = [](model& m) {
        m.ctrl.ramp_duration = 0.5f;
        m.hydro.water_balance = true;
    };
    o.boundaries = [](model& m) { add_harmonic(m.bnd, grid_edge(m.grid, -1.0f, 0.0f), 0.8f, 2.0f); };
    const auto bed = [](float x, float y) {
        if (x > 1000.0f && x < 1100.0f) return y > 400.0f && y < 600.0f ? -2.0f : 3.0f;  // wall and inlet
        if (x < 1000.0f) return -3.0f;
        return -1.5f + 0.8f * (x - 1100.0f) / 1900.0f;  // basin: -1.5 m to -0.7 m;
    };
    auto mp = make_flow_model(
        testgrid::cart_grid({.nx = 30, .ny = 10, .dx = 100.0f, .dy = 100.0f, .defaults = true}), bed,
        [](float, float) { return 0.0f; }, o);
    model& m = *mp;
    const int inner = cell_near(m.grid, 2050.0f, 500.0f);
    double basin_min = 1e9, basin_max = -1e9;
    for (int step = 0; step < 240; ++step) {
        flow_model_step(m);
        const double eta = m.flow.p(inner) / 9.81;
        basin_min = std::min(basin_min, eta);
        basin_max = std::max(basin_max, eta);
    }
    // The basin fills and empties.
    EXPECT_GT(basin_max, 0.4);
    EXPECT_LT(basin_min, -0.4);
    const auto& t = m.flow.wb_totals;
    const double residual = t[wb_storage] + t[wb_outflow_bnd];
    EXPECT_LT(std::fabs(residual), 1e-4 * m.flow.wb_storage_max);
    EXPECT_NE(q.log().find(" Cumulative Water Percent Mass Error:  "), std::string::npos);
}

// A channel 5 m deep and 100 km long, three rows of 500 m cells, driven at its
// west end by a 5 cm level of period 1 h: before the reflection from the
// closed east end returns, the tide passes x = 10 km and x = 20 km with the
// lag 10 km / sqrt(g h).
TEST(TidalChannel, CarriesTheTideAtTheLongWaveCelerity) {
    quiet_run q("tidal_channel");
    flow_model_opts o;
    o.dt = 60.0f;
    o.tune = [](model& m) { m.ctrl.ramp_duration = 1.0f; };
    o.boundaries = [](model& m) { add_harmonic(m.bnd, grid_edge(m.grid, -1.0f, 0.0f), 0.05f, 1.0f); };
    auto mp = make_flow_model(
        testgrid::cart_grid({.nx = 200, .ny = 3, .dx = 500.0f, .dy = 500.0f, .defaults = true}),
        [](float, float) { return -5.0f; }, [](float, float) { return 0.0f; }, o);
    model& m = *mp;
    const int c1 = cell_near(m.grid, 10250.0f, 750.0f), c2 = cell_near(m.grid, 20250.0f, 750.0f);
    std::vector<double> t, e1, e2;
    // The reflection reaches x = 20 km after (100 + 80) km / 7 m/s = 7.1 h.
    for (int step = 0; step < 6 * 60; ++step) {
        flow_model_step(m);
        t.push_back(m.ctrl.timesecs_dbl);
        e1.push_back(m.flow.p(c1) / 9.81);
        e2.push_back(m.flow.p(c2) / 9.81);
    }
    const std::vector<double> z1 = upward_crossings(t, e1), z2 = upward_crossings(t, e2);
    const double lag = 10000.0 / std::sqrt(9.81 * 5.0);
    int compared = 0;
    for (double a : z1) {
        if (a < 2.0 * 3600.0) continue;  // after the ramp
        for (double b : z2)
            if (b > a && b < a + 1800.0 && b < 6.0 * 3600.0) {
                EXPECT_NEAR(b - a, lag, 0.02 * lag) << "crossing at " << a << " s";
                ++compared;
            }
    }
    EXPECT_GE(compared, 3);
}

// The same channel 3 km long and closed at its east end: the standing wave
//     eta(x) = eta0 cos(k (L - x)) / cos(k L)
// from the forcing at the ghost centre (L to the wall) amplifies the tide
// toward the wall; the last cell's amplitude follows it within 5 %.
TEST(TidalChannel, ClosedEndShowsTheStandingWaveAmplification) {
    quiet_run q("standing_wave");
    constexpr float dx = 250.0f, depth = 5.0f, amp = 0.05f;
    flow_model_opts o;
    o.dt = 30.0f;
    o.tune = [](model& m) { m.ctrl.ramp_duration = 3.0f; };
    o.boundaries = [=](model& m) { add_harmonic(m.bnd, grid_edge(m.grid, -1.0f, 0.0f), amp, 1.0f); };
    auto mp = make_flow_model(
        testgrid::cart_grid({.nx = 12, .ny = 3, .dx = dx, .dy = dx, .defaults = true}),
        [=](float, float) { return -depth; }, [](float, float) { return 0.0f; }, o);
    model& m = *mp;
    const int last = cell_near(m.grid, 11.5f * dx, 1.5f * dx);
    double lo = 1e9, hi = -1e9;
    for (int step = 0; step < 7 * 120; ++step) {
        flow_model_step(m);
        if (m.ctrl.timesecs_dbl < 5.0 * 3600.0) continue;
        const double e = m.flow.p(last) / 9.81;
        lo = std::min(lo, e), hi = std::max(hi, e);
    }
    const double k = 2.0 * 3.14159265358979 / (3600.0 * std::sqrt(9.81 * depth));
    const double len = 12.0 * dx + 0.5 * dx;  // ghost centre to the wall
    const double expect = amp * std::cos(k * 0.5 * dx) / std::cos(k * len);
    EXPECT_NEAR(0.5 * (hi - lo), expect, 0.05 * expect);
    EXPECT_GT(expect, 1.3 * amp);
}

// A uniform pressure 10 hPa below the ambient pressure lifts the level of a
// water-level boundary, and with it the basin behind it, by the inverse
// barometer 1000 Pa / (g rho_w) = 0.0994 m.
TEST(InverseBarometer, PressureDropRaisesTheBasinBehindALevelBoundary) {
    quiet_run q("inverse_barometer");
    flow_model_opts o;
    o.dt = 120.0f;
    o.frictionless = false;
    o.cd = 0.003f;
    o.tune = [](model& m) {
        m.ctrl.ramp_duration = 1.0f;
        m.met.pres_curve_on = true;
        m.met.nprescrv = 2;
        m.met.prescrv_t = {0.0f, 100.0f};
        m.met.prescrv_p = {m.met.patm_amb - 1000.0f, m.met.patm_amb - 1000.0f};
    };
    o.boundaries = [](model& m) { add_level(m.bnd, grid_edge(m.grid, -1.0f, 0.0f), 0.0f); };
    auto mp = make_flow_model(
        testgrid::cart_grid({.nx = 10, .ny = 4, .dx = 200.0f, .dy = 200.0f, .defaults = true}),
        [](float, float) { return -3.0f; }, [](float, float) { return 0.0f; }, o);
    model& m = *mp;
    for (int step = 0; step < 180; ++step) flow_model_step(m);
    const float rise = 1000.0f / (9.81f * m.hydro.rhow);
    EXPECT_NEAR(rise, 0.0994f, 2e-4f);
    EXPECT_NEAR(m.bnd.hstr(1).wsebnd(1), rise, 1e-5f);
    for (int i = 1; i <= m.grid.ncells; ++i) EXPECT_NEAR(m.flow.p(i) / 9.81f, rise, 0.01f * rise) << i;
}

}  // namespace
}  // namespace qel::runtest
