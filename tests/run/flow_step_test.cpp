// The implicit flow step driven by the time loop on closed basins built in
// memory: still water stays still over an uneven bed, a seiche keeps its
// analytic period and its volume, rain raises the level by the rain depth
// with a balanced water-balance report, and a step that keeps failing is
// repeated with halved steps until the run stops as divergent.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "flow/volume_residual.hpp"
#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"
#include "run/step_recalc.hpp"

namespace {

namespace fs = std::filesystem;
using qel::model;
using qel::runtest::flow_model_opts;
using qel::runtest::flow_model_step;
using qel::runtest::make_flow_model;

class FlowStep : public qel::runtest::quiet_run_fixture {
protected:
    FlowStep() : quiet_run_fixture("flow_step") {}
};

// The three kinds of grid, each a closed basin of about 60 m x 50 m.
struct grid_kind {
    const char* name;
    qel::grid_geom (*make)();
};
const grid_kind grid_kinds[] = {
    {"cartesian",
     [] { return qel::testgrid::cart_grid({.nx = 12, .ny = 10, .dx = 5.0f, .dy = 5.0f, .defaults = true}); }},
    {"telescoping", [] { return qel::dertest::tel_grid(6, 5, 10.0f, 2, 4, 2, 3); }},
    {"mesh", [] { return qel::dertest::tri_mesh(6, 5, 10.0f, 0.2f); }},
};

TEST_F(FlowStep, BasinAtRestOverAnUnevenBedStaysAtRest) {
    const auto bed = [](float x, float y) {
        return -3.0f + 0.8f * std::sin(0.11f * x) * std::cos(0.09f * y);
    };
    for (const grid_kind& k : grid_kinds) {
        flow_model_opts o;
        o.dt = 30.0f;
        o.frictionless = false;
        o.cd = 0.003f;
        o.constant_viscosity = false;
        auto m = make_flow_model(
            k.make(), bed, [](float, float) { return 0.25f; }, o);
        for (int s = 0; s < 100; ++s) flow_model_step(*m);
        float umax = 0.0f, dmax = 0.0f;
        for (int i = 1; i <= m->grid.ncells; ++i) {
            umax = std::max({umax, std::fabs(m->flow.u(i)), std::fabs(m->flow.v(i))});
            dmax = std::max(dmax, std::fabs(m->flow.eta(i) - 0.25f));
        }
        EXPECT_LT(umax, 1.0e-6f) << k.name;
        EXPECT_LT(dmax, 1.0e-6f) << k.name;
        EXPECT_EQ(m->ctrl.nstep, 100) << k.name;
        EXPECT_EQ(m->solver.solver_status, 2) << k.name;
    }
}

// A basin 10 km long and 10 m deep, 50 x 3 cells (a one-cell-wide channel
// would be dried as a narrow channel), started from a linear
// tilt of 1 cm at the ends: its end level swings with the period 2L/sqrt(gh).
TEST_F(FlowStep, SeicheKeepsItsPeriodAndItsVolume) {
    const float len = 10000.0f, depth = 10.0f;
    const auto tilt = [len](float x, float) { return 0.01f * (x - 0.5f * len) / (0.5f * len); };
    flow_model_opts o;
    o.dt = 20.0f;
    auto m = make_flow_model(
        qel::testgrid::cart_grid({.nx = 50, .ny = 3, .dx = len / 50.0f, .dy = 200.0f, .defaults = true}),
        [depth](float, float) { return -depth; }, tilt, o);
    const double v0 = qel::runtest::water_volume(*m);
    const double period = 2.0 * len / std::sqrt(9.81 * depth);

    std::vector<double> crossings;  // upward zero crossings of the level at the west end
    float prev = m->flow.eta(1);
    double max_dv = 0.0;
    for (int s = 0; s < 330; ++s) {
        flow_model_step(*m);
        const float now = m->flow.eta(1);
        if (prev < 0.0f && now >= 0.0f) {
            const double t = m->ctrl.timesecs_dbl;
            crossings.push_back(t - m->ctrl.dtime_dbl * now / (now - prev));
        }
        prev = now;
        max_dv = std::max(max_dv, std::fabs(qel::runtest::water_volume(*m) - v0));
    }
    ASSERT_GE(crossings.size(), 3u);
    const double measured =
        (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    EXPECT_NEAR(measured, period, 0.02 * period);
    // Single-precision rounding of a volume of 1e8 m^3 held as 50 depths.
    EXPECT_LT(max_dv / v0, 2.0e-6);
}

TEST_F(FlowStep, UniformRainRaisesTheLevelByTheRainDepthWithABalancedReport) {
    for (const grid_kind& k : grid_kinds) {
        flow_model_opts o;
        o.dt = 100.0f;
        o.tune = [](model& m) {
            m.met.precip_on = true;
            m.met.rain_rate = 0.036f;  // m/h: 1 mm per step
            m.hydro.water_balance = true;
        };
        auto m = make_flow_model(
            k.make(), [](float x, float) { return -2.0f - 0.01f * x; }, [](float, float) { return 0.0f; }, o);
        qel::vec1<float> res(static_cast<std::size_t>(m->grid.ncells_total), 0.0f);
        float worst_res = 0.0f;
        for (int s = 0; s < 10; ++s)
            flow_model_step(*m, [&](model& mm) {
                qel::flow_volres(mm.grid, mm.ctrl, mm.flow, res);
                for (int i = 1; i <= mm.grid.ncells; ++i)
                    worst_res = std::max(worst_res, std::fabs(res(i)) / mm.grid.areap(i));
            });
        for (int i = 1; i <= m->grid.ncells; ++i) {
            EXPECT_NEAR(m->flow.eta(i), 0.01f, 2.0e-6f) << k.name << " cell " << i;
            EXPECT_LT(std::fabs(m->flow.u(i)), 1.0e-6f) << k.name;
        }
        // Residual of every cell's continuity equation, as a depth.
        EXPECT_LT(worst_res, 1.0e-6f) << k.name;

        // The cumulative storage equals the rain volume, the balance is
        // near zero and nothing leaves a closed basin.
        const auto& t = m->flow.wb_totals;
        float area = 0.0f;
        for (int i = 1; i <= m->grid.ncells; ++i) area += m->grid.areap(i);
        EXPECT_NEAR(t[3], 0.01f * area, 1.0e-4f * area) << k.name;
        EXPECT_NEAR(t[0], t[3], 1.0e-4f * t[3]) << k.name;
        EXPECT_EQ(t[1], 0.0f) << k.name;
        EXPECT_EQ(t[4], 0.0f) << k.name;
    }
    // The report of every step: a blank line, then six lines.
    const auto log = log_lines();
    int reports = 0;
    for (std::size_t k = 0; k + 6 < log.size(); ++k) {
        if (!log[k].empty() || log[k + 1].rfind(" Current   ", 0) != 0) continue;
        ++reports;
        EXPECT_EQ(log[k + 2].rfind(" Current   ", 0), 0u);
        EXPECT_EQ(log[k + 3].rfind(" Cumulative ", 0), 0u);
        EXPECT_EQ(log[k + 4].rfind(" Cumulative ", 0), 0u);
        ASSERT_EQ(log[k + 5].rfind(" Current Water Percent Mass Error:  ", 0), 0u);
        const float pct = std::stof(log[k + 5].substr(36));
        EXPECT_LT(std::fabs(pct), 0.01f) << log[k + 5];
    }
    EXPECT_EQ(reports, 30);
}

// The step and residual lines go to the log once per step, in their exact
// form; at rest the residuals are 0 and the step converges at iteration 6,
// after the five iterations that always run.
TEST_F(FlowStep, LogHoldsTheStepLineAndOneResidualLinePerStep) {
    flow_model_opts o;
    o.dt = 7.5f;
    auto m = make_flow_model(
        qel::testgrid::cart_grid({.nx = 4, .ny = 3, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
        [](float, float) { return -2.0f; }, [](float, float) { return 0.0f; }, o);
    for (int s = 0; s < 2; ++s) flow_model_step(*m);
    const auto log = log_lines();
    const std::vector<std::string> want = {
        "",
        "ntime=       1,  dt=   7.500, time= 7.50000E+00",
        "     iter   p-corr. res.    u-mom. res.    v-mom. res.",
        "        6     0.0000E+00     0.0000E+00     0.0000E+00",
        "  WSE(     1)=   0.0000, U(     1)=  0.000, V(     1)=  0.000",
        "",
        "ntime=       2,  dt=   7.500, time= 1.50000E+01",
        "        6     0.0000E+00     0.0000E+00     0.0000E+00",
        "  WSE(     1)=   0.0000, U(     1)=  0.000, V(     1)=  0.000",
    };
    EXPECT_EQ(log, want);
}

// A step that fails every time is repeated from its start with the step
// halved each time, down to the limit dtime_base/256, where the run stops.
TEST_F(FlowStep, FailingStepIsHalvedUntilTheModelIsDivergent) {
    flow_model_opts o;
    o.dt = 10.0f;
    o.tune = [](model& m) {
        m.run.debug_mode = true;
        m.ctrl.vel_limit = 0.0f;  // any current fails the debug guard
    };
    const auto tilt = [](float x, float) { return 0.01f * (x - 100.0f) / 100.0f; };
    auto m = make_flow_model(
        qel::testgrid::cart_grid({.nx = 10, .ny = 3, .dx = 20.0f, .dy = 20.0f, .defaults = true}),
        [](float, float) { return -5.0f; }, tilt, o);
    const std::string msg = qel::dertest::fatal_first_line([&] { flow_model_step(*m); });
    EXPECT_EQ(msg.find("Model is divergent") != std::string::npos, true) << msg;

    std::vector<std::string> steps;
    for (const auto& l : log_lines())
        if (l.rfind("ntime=", 0) == 0) steps.push_back(l);
    const std::vector<std::string> want = {
        "ntime=       1,  dt=  10.000, time= 1.00000E+01", "ntime=       1,  dt=   5.000, time= 5.00000E+00",
        "ntime=       1,  dt=   2.500, time= 2.50000E+00", "ntime=       1,  dt=   1.250, time= 1.25000E+00",
        "ntime=       1,  dt=   0.625, time= 6.25000E-01", "ntime=       1,  dt=   0.312, time= 3.12500E-01",
        "ntime=       1,  dt=   0.156, time= 1.56250E-01", "ntime=       1,  dt=   0.078, time= 7.81250E-02",
    };
    EXPECT_EQ(steps, want);
    const auto log = log_lines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "ERROR: Model is divergent");
    EXPECT_EQ(log.back(), "  Please check model setup and restart run");
}

// The recalculation puts back the solution of the previous level and the
// time of the failed step's start plus the halved step.
TEST_F(FlowStep, RecalculationRestoresThePreviousLevelAndMovesTheTimeBack) {
    flow_model_opts o;
    o.dt = 10.0f;
    const auto tilt = [](float x, float) { return 0.02f * (x - 100.0f) / 100.0f; };
    auto m = make_flow_model(
        qel::testgrid::cart_grid({.nx = 10, .ny = 2, .dx = 20.0f, .dy = 20.0f, .defaults = true}),
        [](float, float) { return -5.0f; }, tilt, o);
    for (int s = 0; s < 3; ++s) flow_model_step(*m);
    flow_model_step(*m, [](model& mm) {
        const qel::flow_state before = mm.flow;
        qel::flow_recalculate(mm, {});
        EXPECT_NEAR(mm.ctrl.timesecs_dbl, 35.0, 1e-9);
        EXPECT_EQ(mm.ctrl.dtime, 5.0f);
        EXPECT_EQ(mm.ctrl.ndt_halvings, 1);
        EXPECT_EQ(mm.ctrl.time_levels, 1);
        for (int i = 1; i <= mm.grid.ncells_total; ++i) {
            EXPECT_EQ(mm.flow.p(i), before.p1(i));
            EXPECT_EQ(mm.flow.u(i), before.u1(i));
            EXPECT_EQ(mm.flow.v(i), before.v1(i));
            EXPECT_EQ(mm.flow.pp(i), 0.0f);
            for (int k = 1; k <= mm.grid.ncface(i); ++k) EXPECT_EQ(mm.flow.flux(k, i), before.flux1(k, i));
        }
        // The repeated step then completes from the restored state.
        qel::flow_imp(mm);
        EXPECT_NE(mm.solver.solver_status, 0);
    });
}

}  // namespace
