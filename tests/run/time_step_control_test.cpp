/*
 * Exercises the choice of time step, the advance of model time and the progress report on a bare
 * flow_ctrl, with no grid or solver behind it. A step first passes the solver status (3
 * unconverged, 2 converged) to step_size_control, which may halve or double the step, and then
 * calls advance_time, which moves the clock, the ramp and the number of time levels. The caller
 * keeps nstep and dtime_prev up to date around these calls. The progress functions work from plain
 * numbers and need no such state.
 */
#include "run/time_step_control.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"

namespace qel {
namespace {

// The double and single precision copies of the step must agree, and dtime_prev equals dtime so
// that advance_time does not take the first step for a change of size.
flow_ctrl ctrl_with_step(double base) {
    flow_ctrl fc;
    fc.dtime_base = base;
    fc.dtime_dbl = base;
    fc.dtime = static_cast<float>(base);
    fc.dtime_prev = fc.dtime;
    return fc;
}

TEST(TimeStepControl, ProgressReportsAtStepElevenAndEveryMultipleOfTheInterval) {
    const auto due = [](int nprint) {
        std::vector<int> steps;
        for (int n = 1; n <= 66; ++n)
            if (progress_due(n, nprint)) steps.push_back(n);
        return steps;
    };
    // Step 11 is reported although it is no multiple of 20; with an interval of 11 it meets both
    // conditions and still appears once.
    EXPECT_EQ(due(20), (std::vector<int>{11, 20, 40, 60}));
    EXPECT_EQ(due(11), (std::vector<int>{11, 22, 33, 44, 55, 66}));
}

TEST(TimeStepControl, UnconvergedStepsHalveTheStepDownToASixteenthAndNoFurther) {
    flow_ctrl fc = ctrl_with_step(60.0);
    std::vector<double> steps;
    for (int k = 0; k < 6; ++k) {
        step_size_control(fc, 3);
        steps.push_back(fc.dtime_dbl);
        EXPECT_FLOAT_EQ(fc.dtime, static_cast<float>(fc.dtime_dbl));
    }
    // 60 / 16 = 3.75 s is reached at the fourth call; the last two calls change neither the step
    // nor the halving count. Halves of 60 are exact in binary, so the doubles can be compared for
    // equality.
    EXPECT_EQ(steps, (std::vector<double>{30.0, 15.0, 7.5, 3.75, 3.75, 3.75}));
    EXPECT_EQ(fc.ndt_halvings, 4);
}

TEST(TimeStepControl, ConvergedStepsKeepTheStepSize) {
    flow_ctrl fc = ctrl_with_step(60.0);
    // A zero residual and ten steps at one size would be enough to grow a reduced step; with no
    // halving to undo, the step stays at its base.
    fc.resnorm(1) = 0.0f;
    fc.nstep_same_dt = 10;
    step_size_control(fc, 2);
    EXPECT_EQ(fc.dtime_dbl, 60.0);
    EXPECT_EQ(fc.ndt_halvings, 0);
}

TEST(TimeStepControl, StepDoublesOnlyWhenWellConvergedAtAMultipleOfTheDoubledStep) {
    // dtime 15 s after two halvings of 60 s; the pressure target residual is 1e-4.
    struct {
        double time;
        int same_steps;
        float residual;
        // 30 means the step doubled, 15 that it was kept.
        double expected;
    } cases[] = {
        {30.0, 2, 1e-7f, 30.0},    // a multiple of 30 s, residual below target/100
        {45.0, 2, 1e-7f, 15.0},    // 45 + 30 is no multiple of 30 s
        {30.0, 1, 1e-7f, 15.0},    // only one step at the current size
        {30.0, 2, 5e-6f, 15.0},    // below target/10 needs four steps at the size
        {30.0, 4, 5e-6f, 30.0},
        {30.0, 4, 5e-5f, 15.0},    // not converged well enough
        {30.005, 2, 1e-7f, 30.0},  // within 0.01 s past a multiple
        {29.995, 2, 1e-7f, 15.0},  // short of a multiple
    };
    for (const auto& c : cases) {
        flow_ctrl fc = ctrl_with_step(60.0);
        // The count has to match the step: 60 s halved twice is 15 s.
        fc.ndt_halvings = 2;
        fc.dtime_dbl = 15.0;
        fc.dtime = 15.0f;
        fc.timesecs_dbl = c.time;
        fc.nstep_same_dt = c.same_steps;
        fc.resnorm(1) = c.residual;
        step_size_control(fc, 2);
        EXPECT_EQ(fc.dtime_dbl, c.expected) << "time " << c.time << ", steps " << c.same_steps;
        // A doubling takes back one halving and restarts the count of equal steps, so the next
        // doubling has to wait for new steps at the larger size.
        if (c.expected == 30.0) {
            EXPECT_EQ(fc.ndt_halvings, 1);
            EXPECT_EQ(fc.nstep_same_dt, 0);
        }
    }
}

TEST(TimeStepControl, AfterHalvingTheStepReturnsToTheBaseStepOnBaseStepTimes) {
    // Two unconverged steps, then good convergence: the step grows back one
    // doubling at a time, and every doubling happens at a multiple of the
    // new step.
    flow_ctrl fc = ctrl_with_step(60.0);
    int nstep = 0;
    const auto step = [&](int status) {
        ++nstep;
        fc.nstep = nstep;
        const double before = fc.dtime_dbl;
        step_size_control(fc, status);
        if (fc.dtime_dbl > before) {
            // Checked before advance_time, while the clock still stands at the start of the
            // enlarged step. A time just short of a multiple would leave a remainder near the full
            // step and fail.
            EXPECT_LT(std::fmod(fc.timesecs_dbl + fc.dtime_dbl, fc.dtime_dbl), 0.01) << "at " << fc.timesecs_dbl;
        }
        advance_time(fc);
        // Only after advance_time, which compares dtime with dtime_prev to detect a changed step.
        fc.dtime_prev = fc.dtime;
    };
    step(2);
    step(3);  // 30 s
    step(3);  // 15 s
    fc.resnorm(1) = 0.0f;
    // The clock stands at 60 + 30 + 15 = 105 s here, so 30 s steps can begin at 120 s at the
    // earliest and 60 s steps at 180 s; twenty steps leave ample room for both.
    for (int k = 0; k < 20; ++k) step(2);
    EXPECT_EQ(fc.dtime_dbl, 60.0);
    EXPECT_EQ(fc.ndt_halvings, 0);
    EXPECT_DOUBLE_EQ(std::fmod(fc.timesecs_dbl, 60.0), 0.0);
}

TEST(TimeStepControl, RampFollowsTheCosineOverTheRampDuration) {
    flow_ctrl fc = ctrl_with_step(300.0);
    fc.ramp_duration = 1.0f;  // hours
    const double pi = std::acos(-1.0);
    // Twelve steps of 300 s make up the one-hour ramp, with 0.5 at step 6; the last four steps
    // check that it stays at 1.
    for (int k = 1; k <= 16; ++k) {
        ++fc.nstep;
        advance_time(fc);
        const double t = 300.0 * k / 3600.0;
        const double expected = t >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(pi * t);
        EXPECT_NEAR(fc.ramp, expected, 1e-6) << "t = " << t << " h";
        EXPECT_DOUBLE_EQ(fc.timesecs_dbl, 300.0 * k);
        EXPECT_FLOAT_EQ(fc.timehrs, static_cast<float>(t));
    }
}

TEST(TimeStepControl, ThreeLevelSchemeOnlyAfterTheFirstStepAndWithoutAStepChange) {
    flow_ctrl fc = ctrl_with_step(60.0);
    fc.weighting = 0.5f;
    fc.nstep = 1;
    advance_time(fc);
    EXPECT_EQ(fc.time_levels, 1);
    fc.nstep = 2;
    advance_time(fc);
    EXPECT_EQ(fc.time_levels, 2);
    fc.dtime = 30.0f;  // the step was just changed
    advance_time(fc);
    EXPECT_EQ(fc.time_levels, 1);
    // With the sizes equal again, only the negative weighting can bring the level count down to 1.
    fc.dtime_prev = 30.0f;
    fc.weighting = -1.0f;  // two-level scheme
    advance_time(fc);
    EXPECT_EQ(fc.time_levels, 1);
}

TEST(TimeStepControl, ProgressSpeedIsFiniteWhenNoClockTimeHasPassed) {
    const progress_figures f = progress_figures_at(100.0, 90.0, 100.0, 600.0f, 0.0f, 3600.0f);
    EXPECT_TRUE(std::isfinite(f.speed));
    EXPECT_TRUE(std::isfinite(f.remaining));
    EXPECT_GT(f.speed, 0.0);
    EXPECT_DOUBLE_EQ(f.elapsed, 10.0);

    const progress_figures g = progress_figures_at(110.0, 90.0, 100.0, 1200.0f, 600.0f, 3600.0f);
    // 600 s simulated in the 10 s since the last report gives 60; the 2400 s left then take 40 s.
    EXPECT_DOUBLE_EQ(g.speed, 60.0);
    EXPECT_DOUBLE_EQ(g.remaining, 40.0);
    EXPECT_DOUBLE_EQ(g.elapsed, 20.0);

    // Nothing simulated since the last report: no speed, no estimate.
    const progress_figures h = progress_figures_at(110.0, 90.0, 100.0, 600.0f, 600.0f, 3600.0f);
    EXPECT_EQ(h.speed, 0.0);
    EXPECT_EQ(h.remaining, 0.0);
}

TEST(TimeStepControl, ProgressLinesCarryTheirLabelsAndFields) {
    progress_figures f;
    f.elapsed = 20.0;
    f.speed = 60.0;
    f.remaining = 40.0;
    const auto lines = progress_lines(1200.0, f);
    ASSERT_EQ(lines.size(), 4u);
    // The expected durations come from the same formatter, so this test fixes labels, order and
    // the speed's layout, not how a duration is written.
    const auto dur = [](double s) { return std::string(text_trimmed(time_sec2str(s, 100))); };
    EXPECT_EQ(lines[0], "Elapsed Simulation Time:  " + dur(1200.0));
    EXPECT_EQ(lines[1], "Elapsed Clock Time:       " + dur(20.0));
    EXPECT_EQ(lines[2], "Computational Speed:          60.000");
    EXPECT_EQ(lines[3], "Remaining Clock Time:     " + dur(40.0));
}

}  // namespace
}  // namespace qel
