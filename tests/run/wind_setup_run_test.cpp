// Wind set-up in a closed basin driven through the implicit flow step: a
// uniform wind along a 10 km basin 5 m deep tilts the water surface until
// the pressure gradient balances the wind stress,
//   d(eta)/dx = rho_a Cd U^2 / (rho_w g h),
// whether the wind comes from a curve (Eulerian or Lagrangian frame) or
// from a station, and on a grid turned against the wind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "control/messages.hpp"
#include "flow_model_fixture.hpp"
#include "forcing/met_init.hpp"
#include "forcing/wind_drag.hpp"
#include "numerics/der_test_grids.hpp"

namespace {

namespace fs = std::filesystem;
using qel::model;

constexpr float basin_length = 10000.0f, depth = 5.0f, dx = 500.0f, speed = 10.0f;
constexpr int nx = 20, ny = 2;

class WindSetup : public qel::runtest::quiet_run_fixture {
protected:
    WindSetup() : quiet_run_fixture("wind_setup") {}


    // Runs the basin under the wind the met record is set to, the wind
    // ramped in over an hour, and returns the mean difference of the level
    // between the downwind and the upwind column over the last seiche
    // periods (the oscillation the start leaves averages out).
    double setup(const std::function<void(qel::met_state&)>& met, float grid_angle = 0.0f) {
        qel::runtest::flow_model_opts o;
        o.dt = 60.0f;
        o.frictionless = false;
        o.cd = 0.0025f;
        o.tune = [](model& m) { m.ctrl.ramp_duration = 1.0f; };
        qel::grid_geom g =
            qel::testgrid::cart_grid({.nx = nx, .ny = ny, .dx = dx, .dy = dx, .defaults = true});
        g.grid_angle = grid_angle;
        auto mp = qel::runtest::make_flow_model(
            std::move(g), [](float, float) { return -depth; }, [](float, float) { return 0.0f; }, o);
        model& m = *mp;
        met(m.met);
        qel::wind_init(m.grid, m.ctrl, m.run, m.hydro.rhow, m.met);
        // Seiche period 2L / sqrt(g h) is about 2860 s.
        const int steps = 480, average_from = 240;
        double sum = 0.0;
        int count = 0;
        for (int s = 1; s <= steps; ++s) {
            qel::runtest::flow_model_step(m);
            if (s <= average_from) continue;
            double east = 0.0, west = 0.0;
            for (int i = 1; i <= m.grid.ncells; ++i) {
                if (m.grid.x(i) > basin_length - dx) east += m.flow.eta(i);
                if (m.grid.x(i) < dx) west += m.flow.eta(i);
            }
            sum += (east - west) / ny;
            ++count;
        }
        return sum / count;
    }

    void curve_from(qel::met_state& ms, float from_deg) {
        ms.wnd_curve_on = true;
        ms.wnd_file = write("speed.xys", "XYS 1 1\n0 " + std::to_string(speed) + "\n");
        ms.wnd_path = write("dir.xys", "XYS 1 1\n0 " + std::to_string(from_deg) + "\n");
    }
};

// The analytic difference between the centres of the end columns.
double analytic(double along) {
    const double cd = qel::wind_drag_coef(speed);
    return 0.0012 * cd * speed * along * (basin_length - dx) / (9.81 * depth);
}

TEST_F(WindSetup, CurveWindInBothFramesAndStationWind) {
    const double expect = analytic(speed);
    EXPECT_NEAR(analytic(speed) * basin_length / (basin_length - dx), 0.0395, 0.0005);
    const double euler = setup([&](qel::met_state& ms) { curve_from(ms, 270.0f); });
    EXPECT_NEAR(euler, expect, 0.02 * expect);
    const double lagr = setup([&](qel::met_state& ms) {
        curve_from(ms, 270.0f);
        ms.wndframe = 1;
    });
    EXPECT_NEAR(lagr, expect, 0.02 * expect);
    const double station = setup([&](qel::met_state& ms) {
        ms.metsta_on = true;
        qel::met_station st;
        st.sta_name = "centre";
        st.sta_x = 5000.0f;
        st.sta_y = 500.0f;
        st.sta_file = write("s.xys", "XYS 1 1\n0 " + std::to_string(speed) + "\n");
        st.sta_path = write("d.xys", "XYS 1 1\n0 270\n");
        ms.metsta.push_back(st);
        ms.nmetsta = 1;
    });
    EXPECT_NEAR(station, euler, 0.01 * std::fabs(euler));
}

TEST_F(WindSetup, TurnedGridTakesTheAlongBasinStress) {
    const double turned = setup([&](qel::met_state& ms) { curve_from(ms, 270.0f); }, 30.0f);
    // |W| W_x with W_x = U cos 30 along the basin axis.
    const double expect = analytic(speed * std::cos(30.0 * 3.14159265358979 / 180.0));
    EXPECT_NEAR(turned, expect, 0.02 * expect);
}

TEST_F(WindSetup, RainRaisesTheLevelByTheRampWeightedRainDepth) {
    qel::runtest::flow_model_opts o;
    o.dt = 60.0f;
    o.tune = [](model& m) {
        m.ctrl.ramp_duration = 0.5f;
        m.met.precip_on = true;
        m.met.rain_rate = 0.01f;  // m/hr
    };
    auto mp = qel::runtest::make_flow_model(
        qel::testgrid::cart_grid({.nx = 4, .ny = 3, .dx = 100.0f, .dy = 100.0f, .defaults = true}),
        [](float, float) { return -depth; }, [](float, float) { return 0.0f; }, o);
    model& m = *mp;
    qel::wind_init(m.grid, m.ctrl, m.run, m.hydro.rhow, m.met);
    double depth_rained = 0.0;  // sum of ramp r dt
    for (int s = 0; s < 90; ++s)
        qel::runtest::flow_model_step(
            m, [&](model& mm) { depth_rained += mm.ctrl.ramp * 0.01 * mm.ctrl.dtime / 3600.0; });
    EXPECT_GT(depth_rained, 0.01);
    for (int i = 1; i <= m.grid.ncells; ++i) EXPECT_NEAR(m.flow.eta(i), depth_rained, 1e-5);
}

}  // namespace
