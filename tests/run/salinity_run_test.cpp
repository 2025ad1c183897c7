// Salinity carried by the flow step on closed basins built in memory: a
// seiche over a salinity gradient keeps the salt mass, a uniform salinity
// stays uniform while the water moves, and a hot start records the start
// salinity of the boundary cells from the restored field.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "control/messages.hpp"
#include "flow_model_fixture.hpp"
#include "io/hotstart_cards.hpp"
#include "numerics/der_test_grids.hpp"
#include "run/hotstart_start.hpp"
#include "run/salinity_step.hpp"
#include "transport/sal_init.hpp"

namespace {

namespace fs = std::filesystem;
using qel::model;

class SalinityRun : public qel::runtest::quiet_run_fixture {
protected:
    SalinityRun() : quiet_run_fixture("salinity_run") {}
};

// A frictionless basin 10 km long and 10 m deep, 20 x 3 cells, started
// from a 20 cm tilt of the surface (it sloshes with a period of about 34
// min, never drying), with salinity s(x) in every cell.
std::unique_ptr<model> seiche_basin(const std::function<float(float)>& s) {
    const float len = 10000.0f;
    qel::runtest::flow_model_opts o;
    o.dt = 120.0f;
    o.tune = [](model& m) { m.hydro.visc_coefs[qel::visc_constant] = 1.0f; };
    auto m = qel::runtest::make_flow_model(
        qel::testgrid::cart_grid({.nx = 20, .ny = 3, .dx = len / 20.0f, .dy = 500.0f, .defaults = true}),
        [](float, float) { return -10.0f; },
        [len](float x, float) { return 0.2f * (x - 0.5f * len) / (0.5f * len); }, o);
    qel::sal_default(m->sal);
    m->sal.calc_sal = true;
    qel::sal_init(m->grid, m->bnd, m->ctrl, m->flow, m->run, m->solver, m->sal, m->salst);
    for (int i = 1; i <= m->grid.ncells_total; ++i) m->salst.sal(i) = m->salst.sal1(i) = s(m->grid.x(i));
    return m;
}

void salinity_step_after_flow(model& m) {
    qel::salinity_step(m);
}

// Salt mass sum h A S of the active cells (m^3 ppt), in double precision.
double salt_mass(const model& m) {
    double s = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i)
        s += static_cast<double>(m.flow.h(i)) * m.grid.areap(i) * m.salst.sal(i);
    return s;
}

TEST_F(SalinityRun, SeicheOverASalinityGradientKeepsTheSaltMassForADay) {
    auto m = seiche_basin([](float x) { return 20.0f + 10.0f * x / 10000.0f; });
    const double m0 = salt_mass(*m);
    double worst = 0.0;
    float umax = 0.0f;
    for (int n = 0; n < 720; ++n) {
        qel::runtest::flow_model_step(*m, salinity_step_after_flow);
        worst = std::max(worst, std::fabs(salt_mass(*m) - m0) / m0);
        for (int i = 1; i <= m->grid.ncells; ++i) umax = std::max(umax, std::fabs(m->flow.u(i)));
    }
    EXPECT_GT(umax, 0.01f);  // the water did move
    EXPECT_LT(worst, 1.0e-5);
    for (int i = 1; i <= m->grid.ncells; ++i) {
        EXPECT_GE(m->salst.sal(i), 20.0f - 1.0e-3f) << i;
        EXPECT_LE(m->salst.sal(i), 30.0f + 1.0e-3f) << i;
    }
}

TEST_F(SalinityRun, UniformSalinityStaysUniformWhileTheWaterMoves) {
    auto m = seiche_basin([](float) { return 35.0f; });
    float worst = 0.0f, umax = 0.0f;
    for (int n = 0; n < 200; ++n) {
        qel::runtest::flow_model_step(*m, salinity_step_after_flow);
        for (int i = 1; i <= m->grid.ncells; ++i) {
            worst = std::max(worst, std::fabs(m->salst.sal(i) - 35.0f));
            umax = std::max(umax, std::fabs(m->flow.u(i)));
        }
    }
    EXPECT_GT(umax, 0.01f);
    EXPECT_LT(worst, 1.0e-5f);
    // The statistics line of the last step.
    EXPECT_NE(console_.str().find("   salavg=35.000, salmax(     1)=35.000, salmin(     1)=35.000"),
              std::string::npos);
}

// The hot start takes the start salinity of the boundary cells from the
// restored field, not from the initial condition of the run: a restarted
// run's inflow values are the series plus the salinity at the restart.
TEST_F(SalinityRun, HotStartRecordsTheStartSalinityFromTheRestoredField) {
    auto a = seiche_basin([](float x) { return 20.0f + 10.0f * x / 10000.0f; });
    qel::hotstart_defaults(a->hotstart, dir_.string() + "/");
    a->hotstart.hs_on = a->hotstart.hs_single = true;
    a->hotstart.hs_time = 0.5f;
    a->ctrl.time_end = 1800.0f;
    while (a->ctrl.timesecs < a->ctrl.time_end) {
        const float t_prev = a->ctrl.timehrs;
        qel::time_step_control(a->ctrl, a->run, a->progress, a->solver.solver_status);
        qel::flow_imp(*a);
        qel::salinity_step(*a);
        qel::hotstart_step(*a, t_prev);
        qel::flow_update(a->grid, a->ctrl, a->flow, a->sed, a->sedst, a->sal, a->salst);
    }
    const std::string hs = (dir_ / "Hot_Start.h5").string();
    ASSERT_TRUE(fs::exists(hs));

    auto b = seiche_basin([](float) { return 35.0f; });
    // One salinity boundary on the west cells, started at 35 ppt.
    qel::sal_bnd_grow(b->sal);
    qel::sal_bnd& r = b->sal.salbnd(1);
    r.nbcells = 3;
    r.bcells = qel::vec1<int>{1, 21, 41};
    r.bfaces = qel::vec1<int>{4, 4, 4};
    r.sal0.assign(3, 35.0f);
    qel::hotstart_defaults(b->hotstart, dir_.string() + "/");
    b->hotstart.cold_start = false;
    b->hotstart.ic_file = hs;
    qel::hotstart_init(*b);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(r.sal0(j), a->salst.sal(r.bcells(j))) << j;
        EXPECT_LT(r.sal0(j), 25.0f) << j;  // the west end's salinity, not the 35 of the cold start
    }
}

}  // namespace
