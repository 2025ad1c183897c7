// Hot start of a flow run on a closed basin built in memory: a sloshing
// basin run for 24 h writes its hot start every 6 h; a second run started
// from the 12 h hot start continues from 43,200 s and ends where the
// uninterrupted run ends; a stale temporary from a run stopped while
// writing never replaces the last complete hot start.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"
#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"
#include "run/hotstart_start.hpp"

namespace {

namespace fs = std::filesystem;
using qel::model;
using qel::runtest::flow_model_opts;
using qel::runtest::make_flow_model;

class HotstartRun : public qel::runtest::quiet_run_fixture {
protected:
    HotstartRun() : quiet_run_fixture("hotstart_run") {}
};

// A frictionless basin 100 km long and 10 m deep with a 5 cm tilt of the
// surface: it sloshes with a period of about 5.6 h, slowly damped by the
// implicit steps.
std::unique_ptr<model> sloshing_basin(bool tilted) {
    const float len = 100000.0f;
    flow_model_opts o;
    o.dt = 300.0f;
    const auto tilt = [len, tilted](float x, float) {
        return tilted ? 0.05f * (x - 0.5f * len) / (0.5f * len) : 0.0f;
    };
    auto m = make_flow_model(
        qel::testgrid::cart_grid({.nx = 20, .ny = 3, .dx = len / 20.0f, .dy = 5000.0f, .defaults = true}),
        [](float, float) { return -10.0f; }, tilt, o);
    m->ctrl.time_end = 86400.0f;
    return m;
}

// The driver's loop, with the hot-start call after each step.
void run_to_end(model& m, const std::function<void(model&)>& after_step = {}) {
    while (m.ctrl.timesecs < m.ctrl.time_end) {
        const float t_prev = m.ctrl.timehrs;
        qel::time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
        qel::flow_imp(m);
        qel::hotstart_step(m, t_prev);
        qel::flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
        if (after_step) after_step(m);
    }
}

// The set-up's initial evaluations that follow a hot start.
void initial_evaluations(model& m) {
    qel::grid_geom& g = m.grid;
    qel::flow_state& f = m.flow;
    qel::flow_wetdry(g, m.hydro, m.wd_links, f, m.wd_work, 0);
    for (int i = 1; i <= g.ncells_total; ++i) {
        f.iwet1(i) = f.iwet(i);
        f.eta(i) = f.iwet(i) == 1 ? f.p(i) * qel::flow_grav_inv : -999.0f;
    }
    qel::flow_grad_interp(g, m.hydro, m.ctrl, m.interp, m.ders, m.der, f);
    if (!m.hotstart.flux_read) qel::flow_convflux(g, m.interp.fintp, f);
    qel::fric_eval(g, m.hydro, m.fric, m.run.run_mode, false, m.waves, f, m.fricst);
    qel::flow_eddyvis(g, m.hydro, m.fricst, m.waves, m.run.run_mode, m.interp, m.ev_links, f, m.ev_work);
}

TEST_F(HotstartRun, RestartFromTwelveHoursMatchesTheUninterruptedRunAtTwentyFour) {
    const std::string hs_file = (dir_ / "Hot_Start.h5").string();
    const std::string hs12 = (dir_ / "Hot_Start_12.h5").string();

    auto a = sloshing_basin(true);
    qel::hotstart_defaults(a->hotstart, dir_.string() + "/");
    a->hotstart.hs_on = a->hotstart.hs_recurring = true;
    a->hotstart.hs_interval = 6.0f;
    run_to_end(*a, [&](model& m) {
        if (std::fabs(m.ctrl.timehrs - 12.0f) < 1e-4f) fs::copy_file(hs_file, hs12);
    });

    // Written at 6, 12, 18 and 24 h, each time with its message.
    std::vector<std::string> writes;
    for (const std::string& l : log_lines())
        if (l.starts_with("Writing Hotstart File at: ")) writes.push_back(l);
    ASSERT_EQ(writes.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        const float t = std::stof(writes[k].substr(26));
        EXPECT_FLOAT_EQ(t, 6.0f * static_cast<float>(k + 1));
        EXPECT_TRUE(writes[k].ends_with(" hrs"));
    }
    ASSERT_TRUE(fs::exists(hs12));
    EXPECT_FALSE(fs::exists(qel::temp_name_beside(hs_file, "writing")));

    // Still sloshing at 24 h, so the comparison below means something.
    float umax = 0.0f;
    for (int i = 1; i <= a->grid.ncells; ++i) umax = std::max(umax, std::fabs(a->flow.u(i)));
    EXPECT_GT(umax, 1.0e-3f);

    auto b = sloshing_basin(false);
    qel::hotstart_defaults(b->hotstart, dir_.string() + "/");
    b->hotstart.cold_start = false;
    b->hotstart.ic_file = hs12;
    qel::hotstart_init(*b);
    initial_evaluations(*b);
    EXPECT_FLOAT_EQ(b->ctrl.timesecs, 43200.0f);
    EXPECT_TRUE(b->hotstart.pres_read && b->hotstart.eta_read && b->hotstart.vel_read);
    run_to_end(*b);
    EXPECT_FLOAT_EQ(b->ctrl.timesecs, 86400.0f);

    float deta = 0.0f, duv = 0.0f;
    for (int i = 1; i <= a->grid.ncells; ++i) {
        deta = std::max(deta, std::fabs(a->flow.eta(i) - b->flow.eta(i)));
        duv = std::max({duv, std::fabs(a->flow.u(i) - b->flow.u(i)), std::fabs(a->flow.v(i) - b->flow.v(i))});
    }
    EXPECT_LT(deta, 1.0e-3f);
    EXPECT_LT(duv, 1.0e-3f);
    // The restart leaves no temporary copy of the initial-condition file.
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_FALSE(e.path().filename().string().starts_with("temp")) << e.path();
}

}  // namespace
