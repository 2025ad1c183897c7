// Outer iterations that only repeat their predecessor are not computed
// again: a step whose iteration ends in exactly the state it started from
// runs only the residual lines and convergence tests of its later
// iterations. Runs with and without the repetition must agree bit for bit
// in every field and in every console and log line; in still water the
// repetition must happen, in moving water it must not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"

namespace {

using qel::model;
using qel::runtest::field_fn;
using qel::runtest::flow_model_opts;
using qel::runtest::flow_model_step;
using qel::runtest::make_flow_model;

struct repeat_case {
    const char* name;
    qel::grid_geom (*grid)();
    field_fn bed;
    field_fn level;
    int iprint;    // residual line on the console every iprint-th iteration
    bool at_rest;  // still water: the repetition must set in
};

float uneven(float x, float y) {
    return -3.0f + 0.8f * std::sin(0.11f * x) * std::cos(0.09f * y);
}
// The same bed with a shoal above the water level in one corner.
float with_shoal(float x, float y) {
    return x < 12.0f && y < 12.0f ? 0.5f : uneven(x, y);
}
float still(float, float) {
    return 0.25f;
}
float tilted(float x, float) {
    return 0.25f + 0.02f * (x - 30.0f) / 30.0f;
}

const repeat_case cases[] = {
    {"cartesian at rest",
     [] { return qel::testgrid::cart_grid({.nx = 12, .ny = 10, .dx = 5.0f, .dy = 5.0f, .defaults = true}); },
     uneven, still, 0, true},
    {"cartesian at rest, every residual printed",
     [] { return qel::testgrid::cart_grid({.nx = 12, .ny = 10, .dx = 5.0f, .dy = 5.0f, .defaults = true}); },
     uneven, still, 1, true},
    {"cartesian at rest with a dry shoal",
     [] { return qel::testgrid::cart_grid({.nx = 12, .ny = 10, .dx = 5.0f, .dy = 5.0f, .defaults = true}); },
     with_shoal, still, 0, true},
    {"telescoping at rest", [] { return qel::dertest::tel_grid(6, 5, 10.0f, 2, 4, 2, 3); }, uneven, still, 0,
     true},
    {"mesh at rest", [] { return qel::dertest::tri_mesh(6, 5, 10.0f, 0.2f); }, uneven, still, 0, true},
    {"cartesian moving",
     [] { return qel::testgrid::cart_grid({.nx = 12, .ny = 10, .dx = 5.0f, .dy = 5.0f, .defaults = true}); },
     uneven, tilted, 1, false},
    {"mesh moving", [] { return qel::dertest::tri_mesh(6, 5, 10.0f, 0.2f); }, uneven, tilted, 0, false},
};

struct run_result {
    std::unique_ptr<model> m;
    std::string console;
    std::string log;
};

run_result run(const repeat_case& c, bool repeat_on) {
    flow_model_opts o;
    o.dt = 30.0f;
    o.frictionless = false;
    o.cd = 0.003f;
    o.constant_viscosity = false;
    const int iprint = c.iprint;
    o.tune = [iprint](model& m) { m.ctrl.iprint = iprint; };
    qel::runtest::quiet_run q(std::string("iteration_repeat_") + (repeat_on ? "on" : "off"));
    run_result r;
    r.m = make_flow_model(c.grid(), c.bed, c.level, o);
    r.m->imp.start.repeat_on = repeat_on;
    // Nine steps: the tenth would add the progress report with its clock times.
    for (int s = 0; s < 9; ++s) flow_model_step(*r.m);
    r.console = q.console();
    r.log = q.log();
    return r;
}

template <class A>
bool same_bits(const A& a, const A& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a.data()[0])) == 0;
}

TEST(IterationRepeat, RepeatedIterationsLeaveEveryFieldAndLineAsComputedOnes) {
    for (const repeat_case& c : cases) {
        const run_result on = run(c, true);
        const run_result off = run(c, false);
        const qel::flow_state& a = on.m->flow;
        const qel::flow_state& b = off.m->flow;
        EXPECT_EQ(off.m->imp.start.repeated, 0) << c.name;
        if (c.at_rest) {
            EXPECT_GT(on.m->imp.start.repeated, 0) << c.name;
        } else {
            EXPECT_EQ(on.m->imp.start.repeated, 0) << c.name;
        }
        EXPECT_EQ(on.m->imp_time.iterations, off.m->imp_time.iterations) << c.name;
        EXPECT_EQ(on.console, off.console) << c.name;
        EXPECT_EQ(on.log, off.log) << c.name;
        EXPECT_FALSE(on.log.empty()) << c.name;
        for (qel::vec1<float> qel::flow_state::*f :
             {&qel::flow_state::u, &qel::flow_state::v, &qel::flow_state::p, &qel::flow_state::h,
              &qel::flow_state::eta, &qel::flow_state::uv, &qel::flow_state::pp, &qel::flow_state::dux,
              &qel::flow_state::dvy, &qel::flow_state::vis, &qel::flow_state::p1, &qel::flow_state::u1})
            EXPECT_TRUE(same_bits(a.*f, b.*f)) << c.name;
        for (qel::mat1<float> qel::flow_state::*f :
             {&qel::flow_state::flux, &qel::flow_state::hk, &qel::flow_state::visk, &qel::flow_state::acoef})
            EXPECT_TRUE(same_bits(a.*f, b.*f)) << c.name;
        EXPECT_TRUE(same_bits(on.m->fricst.taub, off.m->fricst.taub)) << c.name;
        EXPECT_TRUE(same_bits(on.m->fricst.cfrict, off.m->fricst.cfrict)) << c.name;
        EXPECT_EQ(on.m->solver.solver_status, off.m->solver.solver_status) << c.name;
        for (std::size_t s = 0; s < 2; ++s) {
            EXPECT_EQ(on.m->solver.ilu_keep[s].rebuild, off.m->solver.ilu_keep[s].rebuild) << c.name;
            EXPECT_EQ(on.m->solver.ilu_keep[s].fresh_iters, off.m->solver.ilu_keep[s].fresh_iters) << c.name;
        }
    }
}

}  // namespace
