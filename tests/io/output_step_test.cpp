// The output-time test, the progress line and the Tecplot part of the output step.
#include "io/output_step.hpp"

#include <cmath>
#include <vector>

#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "output_fixture.hpp"

namespace qel::outtest {
namespace {

// A flow clock at `hrs` hours with the given step (s) and scheme.
flow_ctrl clock_at(float hrs, float dtime, int scheme = 0) {
    flow_ctrl fc;
    fc.timehrs = hrs;
    fc.timesecs = hrs * 3600.0f;
    fc.timesecs_dbl = static_cast<double>(hrs) * 3600.0;
    fc.dtime = dtime;
    fc.solution_scheme = scheme;
    return fc;
}

void set_group(output_ctl& oc, int g, std::vector<double> times) {
    out_group& grp = oc.group(g);
    grp.active = !times.empty();
    grp.ntimes = static_cast<int>(times.size());
    grp.times = std::move(times);
    grp.next_time = 1;
}

// Runs the test at each step time, in as many rounds as the step has due
// times; returns the step times at which it was due and the stamped times.
struct due_case {
    const char* what;
    std::vector<double> times;
    int scheme;
    float dtime;
    std::vector<float> steps;
    std::vector<float> due_at;   // step times at which the group is due
    std::vector<float> stamped;  // the time fields then
};

class OutputTime : public OutputTest, public testing::WithParamInterface<due_case> {};

TEST_P(OutputTime, DueStepsAndStampedTimes) {
    const due_case& c = GetParam();
    set_group(oc_, og_wse, c.times);
    std::vector<float> due_at, stamped;
    for (float t : c.steps) {
        flow_ctrl fc = clock_at(t, c.dtime, c.scheme);
        output_pass pass = output_pass_of(fc);
        bool any = false;
        do {
            if (is_output_time(oc_, og_wse, fc, pass)) {
                any = true;
                due_at.push_back(t);
                stamped.push_back(fc.timehrs);
                EXPECT_EQ(fc.timesecs, 3600.0f * fc.timehrs);
            }
        } while (++pass.round < output_rounds(pass));
        if (!any) {
            EXPECT_EQ(fc.timehrs, t) << "a test that is not due leaves the time alone";
        }
        EXPECT_GE(oc_.group(og_wse).next_time, 1);
        EXPECT_LE(oc_.group(og_wse).next_time, oc_.group(og_wse).ntimes + 1);
    }
    EXPECT_EQ(due_at, c.due_at) << c.what;
    EXPECT_EQ(stamped, c.stamped) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputTime,
    testing::Values(
        due_case{"0.5 h half-way between hourly implicit steps: at the later step",
                 {0.5, 2.0},
                 0,
                 3600.0f,
                 {0.0f, 1.0f, 2.0f},
                 {1.0f, 2.0f},
                 {0.5f, 2.0f}},
        due_case{"half-way time with the explicit scheme: at the later step, as with the implicit one",
                 {0.5, 1.5},
                 1,
                 3600.0f,
                 {0.0f, 1.0f, 2.0f},
                 {1.0f, 2.0f},
                 {0.5f, 1.5f}},
        due_case{
            "1.9999 h is stamped 2.0 h", {2.0}, 0, 360.0f, {1.8999f, 1.9999f, 2.0999f}, {1.9999f}, {2.0f}},
        due_case{"three listed times in one step: a record for each",
                 {1.0, 1.05, 1.1},
                 0,
                 3600.0f,
                 {0.0f, 1.0f, 2.0f},
                 {1.0f, 1.0f, 1.0f},
                 {1.0f, 1.05f, 1.1f}},
        due_case{"listed times the steps have passed are written at the next step",
                 {0.1, 0.2},
                 0,
                 60.0f,
                 {5.0f, 6.0f, 7.0f},
                 {5.0f, 5.0f},
                 {0.1f, 0.2f}},
        due_case{
            "semi-implicit: a half step of tolerance", {1.2}, 2, 1800.0f, {0.5f, 1.0f, 1.5f}, {1.0f}, {1.2f}},
        due_case{"420 s steps and half-hourly times: each time once, at the step nearest to it",
                 {0.0, 0.5, 1.0},
                 0,
                 420.0f,
                 {0.0f, 420.0f / 3600, 840.0f / 3600, 1260.0f / 3600, 1680.0f / 3600, 2100.0f / 3600,
                  2520.0f / 3600, 2940.0f / 3600, 3360.0f / 3600, 3780.0f / 3600},
                 {0.0f, 1680.0f / 3600, 3780.0f / 3600},
                 {0.0f, 0.5f, 1.0f}},
        due_case{"420 s steps: 2.5 h from the step of 8820 s, 180 s before it, not 240 s after it",
                 {2.5},
                 0,
                 420.0f,
                 {8400.0f / 3600, 8820.0f / 3600, 9240.0f / 3600},
                 {8820.0f / 3600},
                 {2.5f}}));

// 180 s steps and 10-minute times over three days, the step times from the
// master clock in seconds: each listed time is written once, at the step
// within a third of a step of it; one a third of a step after a step (600 s
// after 540 s, ...) at that step, at any hour of the run.
TEST_F(OutputTest, TenMinuteTimesWithStepsOf180SecondsAreEachWrittenWithinAThirdOfAStep) {
    std::vector<double> times;
    for (int k = 0; k <= 72 * 6; ++k) times.push_back(static_cast<double>(k) / 6.0);
    set_group(oc_, og_wse, times);
    std::vector<double> written_at;
    for (int step = 0; step <= 72 * 20; ++step) {
        const double t = 180.0 * step;
        flow_ctrl fc = clock_at(static_cast<float>(t / 3600.0), 180.0f);
        fc.timesecs_dbl = t;
        output_pass pass = output_pass_of(fc);
        do {
            if (is_output_time(oc_, og_wse, fc, pass)) written_at.push_back(t);
        } while (++pass.round < output_rounds(pass));
    }
    ASSERT_EQ(written_at.size(), times.size());
    int third_after = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const double listed = 600.0 * static_cast<double>(k);
        EXPECT_LE(std::abs(written_at[k] - listed), 60.0) << "listed at " << listed << " s";
        if (std::fmod(listed, 180.0) == 60.0) {
            ++third_after;
            EXPECT_EQ(written_at[k], listed - 60.0) << "listed at " << listed << " s";
        }
    }
    EXPECT_EQ(third_after, 144);
}

TEST_F(OutputTest, InactiveGroupIsNeverDueAndKeepsItsState) {
    set_group(oc_, og_vel, {1.0});
    oc_.group(og_vel).active = false;
    flow_ctrl fc = clock_at(1.0f, 60.0f);
    output_pass pass = output_pass_of(fc);
    EXPECT_FALSE(is_output_time(oc_, og_vel, fc, pass));
    EXPECT_EQ(oc_.group(og_vel).next_time, 1);
}

// Implicit scheme, hourly steps, model time 1.25 h: the water level listed at
// 1.0 h and the velocity listed at 1.5 h are both within a third of the step.
// Each group is tested against the step's time, so both are written, each
// stamped with its own listed time; a second test of a group in the same
// step (the ASCII output) gives the same answer.
TEST_F(OutputTest, GroupsOfOneStepAreTestedAgainstTheStepTime) {
    set_group(oc_, og_wse, {1.0, 3.0});
    set_group(oc_, og_vel, {1.5, 3.0});
    flow_ctrl fc = clock_at(1.25f, 3600.0f);
    output_pass pass = output_pass_of(fc);
    ASSERT_TRUE(is_output_time(oc_, og_wse, fc, pass));
    EXPECT_EQ(fc.timehrs, 1.0f);
    ASSERT_TRUE(is_output_time(oc_, og_vel, fc, pass));
    EXPECT_EQ(fc.timehrs, 1.5f);
    EXPECT_EQ(fc.timesecs, 5400.0f);
    ASSERT_TRUE(is_output_time(oc_, og_wse, fc, pass));
    EXPECT_EQ(fc.timehrs, 1.0f);
    // the next output time of each group is past the one taken
    EXPECT_EQ(oc_.group(og_wse).next_time, 2);
    EXPECT_EQ(oc_.group(og_vel).next_time, 2);
    // the next step starts from its own time again
    fc = clock_at(2.25f, 3600.0f);
    pass = output_pass_of(fc);
    EXPECT_FALSE(is_output_time(oc_, og_wse, fc, pass));
    EXPECT_EQ(oc_.group(og_wse).next_time, 2);
}

TEST_F(OutputTest, ProgressLineIsWrittenOncePerStepWithTheMasterTime) {
    EXPECT_EQ(output_time_line(5400.0), " WRITING GLOBAL OUTPUT -  1 hrs, 30 min,   0.000 s");
    output_pass pass;
    pass.step_secs = 5400.0;
    print_output_time(pass);
    print_output_time(pass);
    EXPECT_TRUE(pass.announced);
    const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
    EXPECT_EQ(std::count(log.begin(), log.end(), " WRITING GLOBAL OUTPUT -  1 hrs, 30 min,   0.000 s"), 1);
}

// Tecplot output: snapshot at even steps, a history zone at multiples of 12;
// a hot-started run appends to the history it finds.
class TecplotStep : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        g_.ncells = g_.ncells_total = 2;
        g_.x = vec1<float>{0.5f, 1.5f};
        g_.y = vec1<float>{0.5f, 0.5f};
        g_.zb = vec1<float>{-1.0f, -2.0f};
        for (vec1<float>* a : {&fs_.u, &fs_.v, &fs_.uv, &fs_.h, &fs_.p, &fs_.vis}) a->assign(2, 0.0f);
        fs_.iwet = vec1<int>{1, 1};
        src_.grid = &g_;
        src_.flow = &fs_;
        oc_.tecplot_on = true;
        oc_.tecplot_snap_file = path("r_tecplot.dat");
        oc_.tecplot_hist_file = path("r_tecplot.his");
    }
    int zones() const {
        const Lines l = file_lines(oc_.tecplot_hist_file);
        return static_cast<int>(std::count_if(
            l.begin(), l.end(), [](const std::string& s) { return s.find("zone") != std::string::npos; }));
    }
    void step(int nstep) {
        flow_ctrl fc = clock_at(0.0f, 60.0f);
        fc.nstep = nstep;
        output_step(oc_, fc, src_);
    }
    grid_geom g_;
    flow_state fs_;
    output_sources src_;
};

TEST_F(TecplotStep, SnapshotAtEvenStepsZonesEveryTwelfth) {
    step(0);
    EXPECT_TRUE(std::filesystem::exists(oc_.tecplot_snap_file));
    EXPECT_EQ(zones(), 1);
    std::filesystem::remove(oc_.tecplot_snap_file);
    step(1);
    EXPECT_FALSE(std::filesystem::exists(oc_.tecplot_snap_file));
    step(2);
    EXPECT_TRUE(std::filesystem::exists(oc_.tecplot_snap_file));
    EXPECT_EQ(zones(), 1);
    step(12);
    EXPECT_EQ(zones(), 2);
}

TEST_F(TecplotStep, HotStartAppendsToTheHistoryItFinds) {
    step(0);
    oc_.tecplot_hist.reset();  // a new run
    src_.cold_start = false;
    step(24);
    EXPECT_EQ(zones(), 2);
    oc_.tecplot_hist.reset();
    src_.cold_start = true;
    step(0);
    EXPECT_EQ(zones(), 1);
}

}  // namespace
}  // namespace qel::outtest
