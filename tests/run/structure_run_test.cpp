// Hydraulic structures run by the flow step on small grids built in memory:
// a weir in a flume between a discharge and a level boundary, tide gates on
// a tidal basin, a rubble mound in a channel, salt through a culvert, and
// the structure outputs of a run that is cut off.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "control/messages.hpp"
#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"
#include "open_boundary_fixture.hpp"
#include "structure_run_fixture.hpp"

namespace qel::runtest {
namespace {

namespace fs = std::filesystem;

constexpr double sqrt_g = 3.1320919526731650;

// The console and the diagnostic log of a test, in a fresh folder.
class StructureRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = dertest::fresh_dir("structure_run");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        saved_ = std::cout.rdbuf(console_.rdbuf());
    }
    void TearDown() override {
        std::cout.rdbuf(saved_);
        diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }
    std::string prefix() const { return (dir_ / "run").string(); }
    fs::path dir_;
    std::ostringstream console_;
    std::streambuf* saved_ = nullptr;
};

// ---------------------------------------------------------------------------
// Weir in a flume: 21 x 2 cells of 10 m, bed -2 m, a METH-1 weir of crest
// -1 m across the middle column facing +x. 4 m^3/s (q = 0.2 m^2/s) enter
// at the west end, the east end is held at a level. In the steady state the
// upstream head H over the crest and the drop D = eta_u - eta_d satisfy
//     q = (1 - exp(-8.5 D / H)) mu sqrt(g) H^1.5,
// the free-weir law mu sqrt(g) H^1.5 when the tail water is low, and the
// weir passes the inflow.
struct weir_case {
    const char* name;
    float tail;  // level held at the east end (m)
    bool free;   // exp(-8.5 D/H) negligible
};

class WeirFlume : public StructureRun, public ::testing::WithParamInterface<weir_case> {};

TEST_P(WeirFlume, SteadyHeadFollowsTheWeirLawAndTheWeirPassesTheInflow) {
    constexpr float mu = 0.55f, crest = -1.0f, inflow = 4.0f, width = 20.0f;
    const float tail = GetParam().tail;
    const double q = inflow / width;
    const float h_free = static_cast<float>(std::pow(q / (mu * sqrt_g), 2.0 / 3.0));
    flow_model_opts o;
    o.dt = 5.0f;
    o.tune = [](model& m) { m.ctrl.ramp_duration = 0.02f; };
    o.boundaries = [=](model& m) {
        add_flux(m.bnd, grid_edge(m.grid, -1.0f, 0.0f), inflow);
        add_level(m.bnd, grid_edge(m.grid, 1.0f, 0.0f), tail);
    };
    o.structures = [&](model& m) {
        const std::string ids = std::to_string(input_id_at(m.grid, 105.0f, 5.0f)) + " " +
                                std::to_string(input_id_at(m.grid, 105.0f, 15.0f));
        add_structures(
            m,
            "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 2\nCELLS " + ids +
                "\nDISTRIBUTION_COEFFICIENT 1 1\nORIENTATION 2\nTYPE 1\nFLOW_COEFFICIENT 0.55 0.55\n"
                "CREST_ELEVATION -1\nMETH 1\nWEIR_END\n",
            prefix());
    };
    const float up0 = std::max(crest + h_free, tail + 0.05f);
    auto mp = make_flow_model(
        testgrid::cart_grid({.nx = 21, .ny = 2, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
        [](float, float) { return -2.0f; }, [=](float x, float) { return x < 100.0f ? up0 : tail; }, o);
    model& m = *mp;
    ASSERT_EQ(m.structs.wr.nweir, 1);
    const int w1 = cell_at(m.grid, 105.0f, 5.0f);
    ASSERT_EQ(m.structs.wr.wr_cell(1), w1);
    ASSERT_EQ(m.grid.zb(w1), crest);
    for (int step = 0; step < 800; ++step) flow_model_step(m);

    // levels on the two sides of the weir (the neighbours' mean)
    const float eta_u =
        (m.flow.p(cell_at(m.grid, 95.0f, 5.0f)) + m.flow.p(cell_at(m.grid, 95.0f, 15.0f))) / 2.0f / 9.81f;
    const float eta_d =
        (m.flow.p(cell_at(m.grid, 115.0f, 5.0f)) + m.flow.p(cell_at(m.grid, 115.0f, 15.0f))) / 2.0f / 9.81f;
    const double h = eta_u - crest, d = eta_u - eta_d;
    const double e = std::exp(-8.5 * d / h);
    EXPECT_NEAR((1.0 - e) * mu * sqrt_g * std::pow(h, 1.5), q, 0.02 * q) << "H " << h << " D " << d;
    if (GetParam().free) {
        EXPECT_LT(e, 1.0e-3);
        EXPECT_NEAR(mu * sqrt_g * std::pow(h, 1.5), q, 0.02 * q);
        EXPECT_NEAR(h, h_free, 0.02 * h_free);
    } else {
        EXPECT_GT(e, 0.05);  // the tail water holds the head up
        EXPECT_GT(h, 1.05 * h_free);
    }
    EXPECT_NEAR(m.structs.wr.wr_qtotal(1), inflow, 0.01 * inflow);
    // every cross-section upstream and downstream carries the inflow
    for (const float x : {45.0f, 155.0f}) {
        double qs = 0.0;
        for (const float y : {5.0f, 15.0f}) {
            const int c = cell_at(m.grid, x, y);
            for (int k = 1; k <= m.grid.ncface(c); ++k)
                if (m.grid.fnx(k, c) > 0.99f) qs += m.flow.flux(k, c);
        }
        EXPECT_NEAR(qs, inflow, 0.01 * inflow) << "x " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Tails, WeirFlume,
                         ::testing::Values(weir_case{"free", -1.5f, true},
                                           weir_case{"submerged", -0.8f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Tide gates: a basin of 5 x 2 cells of 10 m (x < 50 m) behind a METH-1 gate
// column at x = 55 m facing +x, the sea beyond it driven by a tide of 0.5 m
// amplitude and 2 h period at the east end (high water at t = 0).
constexpr float tide_amp = 0.5f, tide_period = 2.0f, gate_dt = 30.0f;

std::unique_ptr<model> gated_basin(float basin_level, const std::string& schedule,
                                   const std::string& prefix) {
    flow_model_opts o;
    o.dt = gate_dt;
    o.boundaries = [](model& m) {
        add_harmonic(m.bnd, grid_edge(m.grid, 1.0f, 0.0f), tide_amp, tide_period);
    };
    o.structures = [&](model& m) {
        const std::string ids = std::to_string(input_id_at(m.grid, 55.0f, 5.0f)) + " " +
                                std::to_string(input_id_at(m.grid, 55.0f, 15.0f));
        add_structures(m,
                       "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 2\nCELLS " + ids +
                           "\nDISTRIBUTION_COEFFICIENT 1 1\nORIENTATION 2\nFLOW_COEFFICIENT 1 1\n"
                           "OPEN_HEIGHT 0.05\nBOTTOM_ELEVATION -2\nMETH 1\n" +
                           schedule + "TIDE_GATE_END\n",
                       prefix);
    };
    return make_flow_model(
        testgrid::cart_grid({.nx = 11, .ny = 2, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
        [](float, float) { return -2.0f; },
        [=](float x, float) { return x < 50.0f ? basin_level : tide_amp; }, o);
}

// Water volume of the basin cells (m^3).
double basin_volume(const model& m) {
    double v = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i)
        if (m.grid.x(i) < 50.0f) v += static_cast<double>(m.flow.h(i)) * m.grid.areap(i);
    return v;
}

// A regular schedule: open for 0.25 h of every hour from 0.25 h. Outside
// the windows (a step of margin on each side) the basin volume does not
// change; inside them it follows the sea.
TEST_F(StructureRun, RegularGateScheduleChangesTheBasinOnlyInItsOpenWindows) {
    constexpr double start = 0.25, every = 1.0, open_for = 0.25;
    auto mp = gated_basin(0.0f,
                          "SCHEDULE_BEGIN\nOPERATION_TYPE REGULAR\nNUM_CONTROL_ELEMENT 3\n"
                          "REG_START_TIME 0.25\nREG_OPEN_FREQUENCY 1\nREG_OPEN_DURATION 0.25\nSCHEDULE_END\n",
                          prefix());
    model& m = *mp;
    ASSERT_EQ(m.structs.tg.tg_optype(1), 1);
    const double v0 = basin_volume(m);
    const double margin = gate_dt / 3600.0;
    double closed_worst = 0.0, open_change = 0.0;
    int closed_steps = 0, open_steps = 0;
    for (int step = 0; step < 360; ++step) {
        const double before = basin_volume(m);
        flow_model_step(m);
        const double t = m.ctrl.timehrs;
        const double change = std::abs(basin_volume(m) - before);
        const double x = (t - start) / every;
        const double phase = (x - std::floor(x)) * every;
        if (phase > open_for + margin && phase < every - margin) {
            ++closed_steps;
            closed_worst = std::max(closed_worst, change);
        } else if (phase > margin && phase < open_for - margin) {
            ++open_steps;
            open_change += change;
        }
    }
    EXPECT_GT(closed_steps, 150);
    EXPECT_GT(open_steps, 50);
    EXPECT_LT(closed_worst, 1.0e-6 * v0);
    EXPECT_GT(open_change, 0.1 * v0);  // the windows do pass water
}

// A gate opened by the levels (EBB): open while the basin side stands
// higher than the sea. Started below high water, the basin drains on the
// ebb and never fills: its level never rises above the start.
TEST_F(StructureRun, LevelControlledGateDrainsOnTheEbbAndNeverFills) {
    constexpr float start_level = 0.3f;
    auto mp = gated_basin(
        start_level, "SCHEDULE_BEGIN\nOPERATION_TYPE EBB\nNUM_CONTROL_ELEMENT 0\nSCHEDULE_END\n", prefix());
    model& m = *mp;
    ASSERT_EQ(m.structs.tg.tg_optype(1), 3);
    const int b = cell_at(m.grid, 25.0f, 5.0f);
    float highest = -1.0f, lowest = 1.0f;
    int open_steps = 0;
    for (int step = 0; step < 360; ++step) {  // three hours: ebb, flood, ebb
        flow_model_step(m);
        const float eta = m.flow.p(b) / 9.81f;
        highest = std::max(highest, eta);
        lowest = std::min(lowest, eta);
        if (m.structs.tg.tg_open(1) == 1) ++open_steps;
    }
    EXPECT_LE(highest, start_level + 1.0e-4f);
    EXPECT_LT(lowest, start_level - 0.3f);  // the basin drained
    EXPECT_GT(open_steps, 20);
    EXPECT_LT(open_steps, 340);
}

// ---------------------------------------------------------------------------
// Rubble mound in a channel: 30 x 2 cells of 10 m, bed -2 m, a mound of
// rock 1 m across and porosity 0.4 filling columns 11 to 20 (100 m to 200
// m); 2 m^3/s enter at the west end, the east end is held at level 0. In
// the steady state the momentum balance inside the mound is the Forchheimer
// law of the depth-mean velocity U:
//     -d eta / dx = a U + b U^2.
TEST_F(StructureRun, RubbleMoundLevelGradientIsTheForchheimerLaw) {
    flow_model_opts o;
    o.dt = 5.0f;
    o.tune = [](model& m) { m.ctrl.ramp_duration = 0.02f; };
    o.boundaries = [](model& m) {
        add_flux(m.bnd, grid_edge(m.grid, -1.0f, 0.0f), 2.0f);
        add_level(m.bnd, grid_edge(m.grid, 1.0f, 0.0f), 0.0f);
    };
    o.structures = [&](model& m) {
        std::string ids;
        for (int col = 10; col < 20; ++col)
            for (const float y : {5.0f, 15.0f})
                ids += " " + std::to_string(input_id_at(m.grid, 10.0f * static_cast<float>(col) + 5.0f, y));
        add_structures(m, "RUBBLE_MOUND 1 20" + ids + " 1.0 0.4 1\n", prefix());
    };
    auto mp = make_flow_model(
        testgrid::cart_grid({.nx = 30, .ny = 2, .dx = 10.0f, .dy = 10.0f, .defaults = true}),
        [](float, float) { return -2.0f; }, [](float, float) { return 0.0f; }, o);
    model& m = *mp;
    ASSERT_EQ(m.structs.rm.nrubble, 1);
    const double a = m.structs.rm.rm_acoef(1), b = m.structs.rm.rm_bcoef(1);
    ASSERT_GT(a, 0.0);
    ASSERT_GT(b, 0.0);
    for (int step = 0; step < 600; ++step) flow_model_step(m);

    // mean level and velocity of a column of the mound's interior
    const auto level = [&](float x) {
        return 0.5 * (m.flow.p(cell_at(m.grid, x, 5.0f)) + m.flow.p(cell_at(m.grid, x, 15.0f))) / 9.81;
    };
    const auto speed = [&](float x) {
        return 0.5 * (m.flow.u(cell_at(m.grid, x, 5.0f)) + m.flow.u(cell_at(m.grid, x, 15.0f)));
    };
    const double grad = -(level(175.0f) - level(125.0f)) / 50.0;
    const double u = (speed(125.0f) + speed(175.0f) + speed(145.0f) + speed(155.0f)) / 4.0;
    EXPECT_NEAR(u, 2.0 / (20.0 * 2.0), 0.05 * 0.05);  // q / h
    const double law = a * u + b * u * u;
    EXPECT_NEAR(grad, law, 0.05 * law) << "a " << a << " b " << b << " U " << u;
    // outside the frictionless channel is level
    EXPECT_NEAR(level(35.0f), level(85.0f), 0.02 * law * 50.0);
}

}  // namespace
}  // namespace qel::runtest
