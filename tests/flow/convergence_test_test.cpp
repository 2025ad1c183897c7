// The residual test of the outer iterations and the time arithmetic of a
// repeated step.
#include "flow/convergence_test.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "imp_fixture.hpp"
#include "run/step_recalc.hpp"

namespace qel {
namespace {

using res3 = std::array<float, 3>;  // pressure correction, u, v

// Runs the test over iterations 1..size of `history` (residuals of each
// iteration) and returns the status of every iteration. The stall test is
// off unless stall_iters is given, so that the cases of the other rules
// show those rules alone.
std::vector<int> run_history(int maxit, const std::vector<res3>& history, bool auto_dt = true,
                             bool debug = false, step_stats st = {}, int stall_iters = 0) {
    flow_ctrl fc;
    fc.maxit = maxit;
    fc.res_tol.stall_iters = stall_iters;
    conv_state cs;
    std::vector<int> out;
    for (std::size_t k = 0; k < history.size(); ++k) {
        fc.iter = static_cast<int>(k) + 1;
        for (int e = 1; e <= 3; ++e) fc.resnorm(e) = history[k][static_cast<std::size_t>(e - 1)];
        out.push_back(flow_conv_test(fc, cs, st, {debug, auto_dt}));
    }
    return out;
}

// Residuals r0 at iterations 1 and 2, then `later` from iteration 3 on.
std::vector<res3> plateau(res3 r0, res3 later, int iters) {
    std::vector<res3> h(static_cast<std::size_t>(iters), later);
    h[0] = h[1] = r0;
    return h;
}

// Residuals that meet the targets after iteration 2 and keep falling by 10 %
// an iteration, far more than the minimum residuals.
std::vector<res3> falling(int iters) {
    std::vector<res3> h(static_cast<std::size_t>(iters));
    res3 r{5e-5f, 5e-4f, 5e-4f};
    for (int k = 0; k < iters; ++k) {
        h[static_cast<std::size_t>(k)] = k < 2 ? res3{1e-2f, 0.1f, 0.1f} : r;
        if (k >= 2)
            for (float& x : r) x *= 0.9f;
    }
    return h;
}

struct conv_case {
    const char* what;
    int maxit;
    std::vector<res3> history;
    bool auto_dt;
    int want;  // status of the last iteration
};

TEST(ConvergenceTest, EachRuleReturnsItsStatus) {
    const res3 big{1.0e-2f, 0.1f, 0.1f};
    const std::vector<conv_case> cases = {
        {"residual above 5 at iteration 4 fails at once", 20, {big, big, big, {5.2f, 1e-3f, 1e-3f}}, true, 0},
        {"a velocity residual above 5 fails too", 20, {big, {1e-3f, 1e-3f, 5.5f}}, true, 0},
        {"a residual that is not a number fails", 20, {big, big, {std::nanf(""), 1e-3f, 1e-3f}}, true, 0},
        {"the first five iterations go on", 20, plateau(big, {1e-9f, 1e-9f, 1e-9f}, 5), true, 1},
        {"converged by absolute residuals at iteration 7", 20, plateau(big, {5.0e-9f, 5.0e-8f, 1.0e-8f}, 7),
         true, 2},
        {"normalised pressure residual of 5 with a residual above target diverges", 20,
         plateau({1e-4f, 1e-3f, 1e-3f}, {6e-4f, 1e-3f, 1e-3f}, 6), true, 0},
        {"normalised velocity residual of 10 diverges", 20,
         plateau({1e-4f, 1e-3f, 1e-3f}, {2e-4f, 1e-3f, 1.1e-2f}, 6), true, 0},
        {"last iteration above the targets but small normalised residuals: accepted", 20,
         plateau({1e-2f, 0.1f, 0.1f}, {5.0e-4f, 5.0e-3f, 5.0e-3f}, 20), true, 3},
        {"the same without the automatic time step fails", 20,
         plateau({1e-2f, 0.1f, 0.1f}, {5.0e-4f, 5.0e-3f, 5.0e-3f}, 20), false, 0},
        {"last iteration, normalised pressure residual 0.6 above the maximum fails", 20,
         plateau({2e-3f / 0.6f, 0.1f, 0.1f}, {2e-3f, 1e-3f, 1e-3f}, 20), true, 0},
        {"last iteration, normalised residual above a fifth and residual above target: accepted", 20,
         plateau({1e-3f, 0.1f, 0.1f}, {5e-4f, 1e-3f, 1e-3f}, 20), true, 3},
        {"last iteration, a velocity residual above its maximum fails", 20,
         plateau({1e-2f, 1.0f, 1.0f}, {5e-5f, 0.02f, 1e-3f}, 20), true, 0},
        {"last iteration meeting the targets, residuals still falling: status 1", 20, falling(20), true, 1},
        {"last iteration, a pressure residual above its maximum fails, however far it fell", 20,
         plateau({1e-2f, 0.1f, 0.1f}, {2e-3f, 1e-3f, 1e-3f}, 20), true, 0},
        // However few the iterations, the last one is tested.
        {"a limit of five iterations fails residuals grown fiftyfold", 5,
         plateau({1e-2f, 0.1f, 0.1f}, {0.5f, 0.5f, 0.5f}, 5), true, 0},
        {"a limit of three accepts residuals above the targets within the limits", 3,
         plateau({1e-3f, 0.01f, 0.01f}, {5e-4f, 5e-3f, 5e-3f}, 3), true, 3},
        {"the same without the automatic time step fails", 3,
         plateau({1e-3f, 0.01f, 0.01f}, {5e-4f, 5e-3f, 5e-3f}, 3), false, 0},
        {"a limit of two ends residuals within the targets with status 1, not as stagnated", 2,
         {{5e-5f, 5e-4f, 5e-4f}, {5e-5f, 5e-4f, 5e-4f}}, true, 1},
        {"a limit of one iteration with its residuals above the limits fails", 1, {{1e-2f, 0.1f, 0.1f}}, true,
         0},
        {"a limit of one iteration above the targets within the limits is accepted", 1,
         {{5e-4f, 5e-3f, 5e-3f}}, true, 3},
        {"a limit of one iteration meeting the minimum residuals converges", 1, {{5e-9f, 5e-8f, 5e-8f}}, true,
         2},
    };
    for (const conv_case& c : cases) {
        const std::vector<int> s = run_history(c.maxit, c.history, c.auto_dt);
        EXPECT_EQ(s.back(), c.want) << c.what;
        // No status but 0 or 1 within the first five iterations.
        for (std::size_t k = 0; k + 1 < s.size() && k < 5; ++k) EXPECT_LE(s[k], 1) << c.what;
    }
}

TEST(ConvergenceTest, StagnationInTheSecondHalfCountsAsConverged) {
    // maxit 20: residuals fall to a plateau below those of iteration 2 and
    // move by less than the minimum residuals from iteration 12 to 14.
    std::vector<res3> h = plateau({1e-2f, 0.1f, 0.1f}, {1e-5f, 1e-4f, 1e-4f}, 14);
    h[11] = {2.0e-5f, 2.0e-4f, 2.0e-4f};                  // iteration 12: stored
    h[12] = {1.5e-5f, 1.5e-4f, 1.5e-4f};                  // 13: odd, not tested
    h[13] = {2.0e-5f - 5e-9f, 2.0e-4f - 5e-8f, 2.0e-4f};  // 14: fell by < p_min, v_min
    const std::vector<int> s = run_history(20, h);
    EXPECT_EQ(s[10], 1);  // 11: first half ends at 10, 11 is odd
    EXPECT_EQ(s[11], 1);
    EXPECT_EQ(s[12], 1);
    EXPECT_EQ(s[13], 2);

    // A residual that grows keeps the stored values and goes on.
    h[13] = {2.1e-5f, 2.0e-4f, 2.0e-4f};
    EXPECT_EQ(run_history(20, h)[13], 1);
}

// The stall test (off by default; RESIDUAL_STALL_ITERATIONS 3 turns it on):
// residuals at the targets that stop falling, as they do at the level single
// precision resolves, end the step three iterations later, long before the
// second-half stagnation test or the limit; residuals still falling
// steadily, or stalled above the targets, go on.
TEST(ConvergenceTest, ResidualsStalledAtTheTargetsHaveConverged) {
    ASSERT_EQ(res_tolerances{}.stall_iters, 0);
    const int stall = 3;
    const res3 start{1e-2f, 0.1f, 0.1f};
    // Pressure residual at a noisy floor just above p_min (as single
    // precision leaves it on a tidal mesh), velocity residuals falling to
    // below v_min: converged at iteration 9, with the debug line of code 10.
    std::vector<res3> floor(20);
    for (int k = 0; k < 20; ++k) {
        const float noise = k % 2 == 0 ? 1.0f : 1.15f;
        floor[static_cast<std::size_t>(k)] =
            k < 2 ? start
                  : res3{k < 5 ? 1e-6f / static_cast<float>(k * k) : 1.3e-8f * noise,
                         std::max(1e-4f * std::pow(0.1f, static_cast<float>(k - 2)), 5e-8f), 6e-8f};
    }
    std::vector<int> s = run_history(20, floor, true, false, {}, stall);
    const auto first_converged = [](const std::vector<int>& st) {
        return static_cast<int>(std::find(st.begin(), st.end(), 2) - st.begin()) + 1;
    };
    // The floor begins at iteration 6: the least of iterations 7 to 9 is not
    // half that of 4 to 6, so the step has converged at iteration 9.
    EXPECT_EQ(first_converged(s), 9);
    const std::string console =
        test::console_of([&] { run_history(20, floor, true, true, {}, stall); });
    EXPECT_NE(console.find(" 10     9    1.30000E-08    6.00000E-08\n"), std::string::npos) << console;

    // Residuals at the targets that halve every iteration are still
    // converging: the step ends where it would without the stall test, by
    // the absolute rule once they reach the minimum residuals.
    std::vector<res3> halving(20);
    for (int k = 0; k < 20; ++k)
        halving[static_cast<std::size_t>(k)] =
            k < 2 ? start : res3{5e-5f * std::pow(0.5f, static_cast<float>(k)), 5e-4f * std::pow(0.5f, static_cast<float>(k)), 1e-8f};
    const int plain = first_converged(run_history(20, halving));
    EXPECT_LE(plain, 20);
    EXPECT_EQ(first_converged(run_history(20, halving, true, false, {}, stall)), plain);
    // Stalled above the pressure target: no earlier end than without the
    // stall test (the second-half stagnation test's, at iteration 14).
    const std::vector<res3> high = plateau(start, {5.0e-4f, 5.0e-4f, 5.0e-4f}, 20);
    EXPECT_EQ(first_converged(run_history(20, high, true, false, {}, stall)), 14);
    EXPECT_EQ(first_converged(run_history(20, high)), 14);
    // A flat velocity residual with a pressure residual still halving each
    // iteration goes on until the pressure reaches p_min (iteration 11).
    std::vector<res3> p_falls(12, res3{1e-5f, 1e-4f, 1e-4f});
    p_falls[0] = p_falls[1] = start;
    for (int k = 2; k < 12; ++k) p_falls[static_cast<std::size_t>(k)][0] = 1e-5f * std::pow(0.5f, static_cast<float>(k));
    p_falls.resize(14, p_falls.back());
    for (int k = 2; k < 14; ++k) p_falls[static_cast<std::size_t>(k)][0] = 1e-5f * std::pow(0.5f, static_cast<float>(k));
    EXPECT_EQ(first_converged(run_history(20, p_falls, true, false, {}, stall)), 11);
    // The residual of 0 at the limit of the float type (still water) meets
    // the absolute rule first.
    EXPECT_EQ(run_history(20, plateau(start, {0.0f, 0.0f, 0.0f}, 7), true, false, {}, stall).back(), 2);
}

// With the stall rule on, residuals still halving each iteration but
// already within a few rounding units of their fields (water level 0.6 m:
// p = 5.9 m^2/s^2; 2 m/s) have converged: the next solve's change would be
// lost in the rounding of the state. Without the scales (still water, or a
// caller that gives none) the same residuals go on.
TEST(ConvergenceTest, ResidualsWithinTheFieldsRoundingHaveConverged) {
    const float eps = std::numeric_limits<float>::epsilon();
    const float p_scale = 9.81f * 0.6f, uv_scale = 2.0f;
    const auto statuses = [&](float ps, float us) {
        flow_ctrl fc;
        fc.maxit = 20;
        fc.res_tol.stall_iters = 3;
        conv_state cs;
        std::vector<int> out;
        for (int it = 1; it <= 8; ++it) {
            fc.iter = it;
            const float f = std::pow(0.5f, static_cast<float>(it - 6));  // 1 at iteration 6
            fc.resnorm(var_pp) = it <= 2 ? 1e-2f : 3.0f * eps * p_scale * f;
            fc.resnorm(var_u) = fc.resnorm(var_v) = it <= 2 ? 0.1f : 3.0f * eps * uv_scale * f;
            conv_inputs in{false, true};
            in.p_scale = ps;
            in.uv_scale = us;
            out.push_back(flow_conv_test(fc, cs, {}, in));
        }
        return out;
    };
    const std::vector<int> s = statuses(p_scale, uv_scale);
    EXPECT_EQ(s[4], 1);  // iteration 5: the first five go on
    EXPECT_EQ(s[5], 2);  // iteration 6: three rounding units of the fields
    const std::vector<int> none = statuses(0.0f, 0.0f);
    EXPECT_EQ(std::count(none.begin(), none.end(), 2), 0);
}

TEST(ConvergenceTest, DebugModeGuardsTheStepExtremesAndWritesTheRuleLine) {
    const std::vector<res3> h = plateau({1e-2f, 0.1f, 0.1f}, {1e-5f, 1e-4f, 1e-4f}, 6);
    step_stats fast;
    fast.stat_u = -11.0f;  // above the default limit of 10 m/s
    EXPECT_EQ(run_history(20, h, true, false, fast).back(), 1);
    EXPECT_EQ(run_history(20, h, true, true, fast).back(), 0);
    step_stats high;
    high.stat_p = 9.81f * 21.0f;  // above the default 20 m
    EXPECT_EQ(run_history(20, h, true, true, high).back(), 0);
    EXPECT_EQ(run_history(20, plateau({1e-2f, 0.1f, 0.1f}, {0.2f, 1e-3f, 1e-3f}, 6), true, true).back(), 0);

    EXPECT_EQ(conv_debug_line(5, 7, {5.0e-9f, 5.0e-8f}), "  5     7    5.00000E-09    5.00000E-08");
    const std::string console = test::console_of([] {
        run_history(20, plateau({1e-2f, 0.1f, 0.1f}, {5.0e-9f, 5.0e-8f, 1.0e-8f}, 7), true, true);
    });
    EXPECT_NE(console.find("  5     7    5.00000E-09    5.00000E-08\n"), std::string::npos) << console;
}

struct recalc_case {
    double base;
    int halvings;  // in force when the step fails
    double t_end;  // time at the end of the failed step
    double start;  // time_start of the run
    double dt_new, t_new;
    bool goes_on;
};

TEST(StepRecalculation, RepeatsTheFailedStepFromItsStartWithTheHalvedStep) {
    const std::vector<recalc_case> cases = {
        {10.0, 1, 3600.0, 0.0, 2.5, 3597.5, true},  // from 3595 s with 2.5 s
        {10.0, 0, 10.0, 0.0, 5.0, 5.0, true},       // first step of the run
        {10.0, 0, 10.0, 4.0, 5.0, 9.0, true},       // never before the start time
        {10.0, 6, 50.0, 0.0, 10.0 / 128.0, 50.0 - 10.0 / 64.0 + 10.0 / 128.0, true},
        {10.0, 7, 50.0, 0.0, 10.0 / 256.0, 50.0 - 10.0 / 128.0 + 10.0 / 256.0, false},  // limit
    };
    for (const recalc_case& c : cases) {
        flow_ctrl fc;
        fc.dtime_base = c.base;
        fc.ndt_halvings = c.halvings;
        fc.dtime_dbl = c.base / std::ldexp(1.0, c.halvings);
        fc.dtime = static_cast<float>(fc.dtime_dbl);
        fc.timesecs_dbl = c.t_end;
        fc.timesecs = static_cast<float>(c.t_end);
        fc.time_start = static_cast<float>(c.start);
        fc.time_levels = 2;
        fc.nstep = 17;
        EXPECT_EQ(recalc_step_time(fc), c.goes_on) << c.halvings;
        EXPECT_EQ(fc.ndt_halvings, c.halvings + 1);
        EXPECT_DOUBLE_EQ(fc.dtime_dbl, c.dt_new);
        EXPECT_EQ(fc.dtime, static_cast<float>(c.dt_new));
        EXPECT_DOUBLE_EQ(fc.timesecs_dbl, c.t_new);
        EXPECT_EQ(fc.timesecs, static_cast<float>(c.t_new));
        EXPECT_EQ(fc.timehrs, fc.timesecs / 3600.0f);
        EXPECT_EQ(fc.time_levels, 1);
        EXPECT_EQ(fc.nstep_same_dt, 1);
        EXPECT_EQ(fc.nstep, 17);
    }
}

TEST(StepRecalculation, DivergenceStopNamesTheModelDivergent) {
    EXPECT_EQ(test::fatal_text([] { flow_divergent_stop(); }),
              "ERROR: Model is divergent\n  Please check model setup and restart run");
}

}  // namespace
}  // namespace qel
