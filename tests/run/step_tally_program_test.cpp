// What a run says of the steps it took, and why a step stopped it.
// The end of a run gives the steps it accepted (how many, their mean and
// shortest length against the base step) and the attempts it threw away,
// by what failed them; a continued run counts its own steps, from its hot
// start on. Without the automatic time step a step the residual test does
// not accept stops the run, naming the residual, its value and target, the
// step and its time before the fatal lines. The figures are checked
// against the step lines of the run itself and the duration of its cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

// The steps of a run as its step lines show them: each attempt prints
// "ntime=   n,  dt= ..., time= ..."; the last attempt of each n is the one
// accepted.
struct steps_seen {
    std::map<long, double> accepted;  // step number -> length (s) of its last attempt
    std::map<long, double> end;       // step number -> its end time (s)
    long attempts = 0;
};

steps_seen steps_of(const std::vector<std::string>& log) {
    steps_seen s;
    for (const std::string& l : log) {
        if (l.rfind("ntime=", 0) != 0) continue;
        const long n = std::stol(l.substr(6, 8));
        const double dt = std::stod(l.substr(l.find("dt=") + 3, 8));
        const double t = std::stod(l.substr(l.find(", time=") + 7));
        s.accepted[n] = dt;
        s.end[n] = t;
        ++s.attempts;
    }
    return s;
}

// The number after `label` on the first line holding it, or NaN.
double number_after(const std::string& line, const std::string& label) {
    const std::size_t at = line.find(label);
    return at == std::string::npos ? std::nan("") : std::stod(line.substr(at + label.size()));
}

class StepTally : public program_fixture {
protected:
    StepTally() : program_fixture("qel_step_tally_") {}

    // A closed lagoon of 15 x 11 squares of 40 m, 2 m deep, fed by a river
    // of 20 m^3/s on three cells of its west side, at `step` seconds for
    // `hours`, with `cards`. At hour steps some of its steps cannot hold
    // the water their faces carried and are repeated at a shorter step.
    void write_lagoon(const std::string& name, int step, double hours, const std::string& cards) {
        write("lag.cart", channel_cart(15, 11, 40.0f, 2.0f));
        write("lag.bid", "1\n3\n61 76 91\n");
        std::ostringstream c;
        c << "GRID_FILE lag.cart\nHYDRO_TIMESTEP " << step << " sec\nDURATION_RUN " << hours << " hrs\n"
          << cards
          << "BOUNDARY_BEGIN\nCELLSTRING lag.bid 1\nFLUX_BEGIN\nFLUX_UNITS "
             "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
             "FLUX_CONSTANT 20\nFLUX_END\nBOUNDARY_END\nEND_PARAMETERS\n";
        write(name, c.str());
    }

    // The end lines of the run against its step lines: the accepted steps
    // (count, mean, shortest, the flow time `flow_secs` they cover) and the
    // attempts thrown away (as many as the repeats the console announced,
    // the causes adding up to them). Returns the number repeated.
    long check_tally(const std::string& log_name, double flow_secs, double base,
                     const std::string& span = "") {
        const std::vector<std::string> log = lines(log_name);
        const steps_seen seen = steps_of(log);
        const long accepted = static_cast<long>(seen.accepted.size());
        double shortest = 1e30;
        for (const auto& [n, dt] : seen.accepted) shortest = std::min(shortest, dt);
        const long repeated = seen.attempts - accepted;
        EXPECT_EQ(repeated, count("stdout.txt", " Time Step Reduced. Recalculating ..."));

        const std::string head = " " + std::to_string(accepted) + " flow steps were accepted over ";
        long said = 0;
        for (std::size_t k = 0; k < log.size(); ++k) {
            const std::string& l = log[k];
            if (l.rfind(head, 0) == 0) {
                ++said;
                EXPECT_NEAR(number_after(l, head), flow_secs, 1e-3) << l;
                EXPECT_NE(l.find(" s" + span + ": "), std::string::npos) << l;
                const double mean = number_after(l, ": ");
                // accepted x mean = the flow time of the run
                EXPECT_NEAR(mean * static_cast<double>(accepted), flow_secs, 1e-6 * flow_secs) << l;
                // the step lines give the lengths to 1 ms
                EXPECT_NEAR(number_after(l, "the shortest "), shortest, 1e-3) << l;
                EXPECT_NEAR(number_after(l, "against HYDRO_TIMESTEP "), base, 1e-9) << l;
            }
            const std::string thrown =
                " of " + std::to_string(accepted + repeated) +
                " attempts at a flow step were thrown away and repeated at a shorter step:";
            if (l.find(thrown) != std::string::npos) {
                ++said;
                EXPECT_EQ(l, " " + std::to_string(repeated) + thrown);
                // the causes, one a line, add up to the attempts thrown away
                long causes = 0;
                std::size_t j = k + 1;
                for (; j < log.size() && log[j].rfind("  Each was computed again", 0) != 0; ++j) {
                    std::istringstream words(log[j]);
                    long n = 0;
                    EXPECT_TRUE(words >> n) << log[j];
                    EXPECT_GT(n, 0) << log[j];
                    causes += n;
                }
                EXPECT_LT(j, log.size());
                EXPECT_EQ(causes, repeated);
            }
        }
        EXPECT_EQ(said, repeated > 0 ? 2 : 1);
        return repeated;
    }
};

// Every step length of a river-fed lagoon: the steps the end gives are those
// the step lines show, and they cover the 12 hours of the cards. At an hour
// some attempts are thrown away (their levels would not hold the water), at
// 300 s none.
TEST_F(StepTally, EndOfRunGivesTheStepsTakenAndTheAttemptsRepeatedByCause) {
    long thrown_at_hour = 0;
    for (const int step : {300, 1800, 3600}) {
        SCOPED_TRACE(std::to_string(step) + " s");
        clear();
        write_lagoon("lag.qecards", step, 12.0, "");
        ASSERT_EQ(run("lag.qecards"), 0) << fs::path(dir_ / "stdout.txt");
        const long thrown = check_tally("QEL_DIAG.txt", 12.0 * 3600.0, step);
        if (step == 300) {
            EXPECT_EQ(thrown, 0);
        }
        if (step == 3600) thrown_at_hour = thrown;
    }
    EXPECT_GT(thrown_at_hour, 0);
}

// The inlet example on the small inlet mesh at hour steps over its day:
// most of its attempts are thrown away, for more than one cause (the
// residuals, the water of the close), and the causes add up to them.
TEST_F(StepTally, InletAtHourStepsCountsTheAttemptsOfEveryCause) {
    copy_example("inlet", "inlet.qecards", {{"HYDRO_TIMESTEP 180 sec", "HYDRO_TIMESTEP 3600 sec"}});
    int code = 0;
    const std::string made = testfiles::run_command(
        "python3 '" +
            (fs::path(QEL_FIXTURES) / "../../scripts/make_inlet_2dm.py").lexically_normal().string() + "' '" +
            (dir_ / "inlet.2dm").string() + "' 2>&1",
        code);
    ASSERT_EQ(code, 0) << made;
    ASSERT_EQ(run("inlet.qecards", 300), 0) << fs::path(dir_ / "stdout.txt");
    EXPECT_GT(check_tally("QEL_DIAG.txt", 24.0 * 3600.0, 3600.0), 0);
    long causes = 0;
    for (const std::string& l : lines("QEL_DIAG.txt"))
        causes += l.rfind("  ", 0) == 0 && l.find(" whose ") != std::string::npos ? 1 : 0;
    EXPECT_GE(causes, 2);
}

// A run continued from a hot start counts its own steps, from the hot start
// on: they are the steps the whole run took after the hot start's time.
TEST_F(StepTally, ContinuedRunCountsItsOwnStepsFromItsHotStart) {
    write_lagoon("whole.qecards", 3600, 12.0, "");
    ASSERT_EQ(run("whole.qecards"), 0) << fs::path(dir_ / "stdout.txt");
    const steps_seen whole = steps_of(lines("QEL_DIAG.txt"));
    long after = 0;
    for (const auto& [n, t] : whole.end) after += t > 6.0 * 3600.0 + 1e-3 ? 1 : 0;
    ASSERT_GT(after, 0);

    clear();
    write_lagoon("first.qecards", 3600, 6.0, "HOT_START_TIME 6\nHOT_START_FILE half.h5\n");
    ASSERT_EQ(run("first.qecards"), 0) << fs::path(dir_ / "stdout.txt");
    write_lagoon("second.qecards", 3600, 12.0, "INITIAL_CONDITION_FILE half.h5\n");
    ASSERT_EQ(run("second.qecards"), 0) << fs::path(dir_ / "stdout.txt");
    check_tally("QEL_DIAG.txt", 6.0 * 3600.0, 3600.0, " from its hot start at 6 h");
    EXPECT_EQ(static_cast<long>(steps_of(lines("QEL_DIAG.txt")).accepted.size()), after);
}

// Without the automatic time step, a step whose last outer iteration leaves
// its residuals above their targets (out of reach here) but below their
// limits stops the run at its first step, and so does one whose residuals
// end above their limits (limits out of reach); the stop names the
// residual, its value as the last residual line shows it, the target or
// limit of the card, the step and its time (300 s = 0.0833333 h), and the
// cards that let the run go on, before the fatal lines.
TEST_F(StepTally, StepTheResidualTestDoesNotAcceptStopsTheRunSayingWhy) {
    struct stop_case {
        const char* name;
        const char* cards;
        const char* head;
        const char* bound;  // what the pressure-correction residual is said to break
        const char* then;   // what the automatic time step does with such a step
    };
    const stop_case cases[] = {
        {"above the targets",
         "PRESSURE_TARGET_RESIDUAL 1e-12\nVELOCITY_TARGET_RESIDUAL 1e-12\n"
         "PRESSURE_MIN_RESIDUAL 1e-14\nVELOCITY_MIN_RESIDUAL 1e-14\n",
         " The step's outer iterations ended with residuals above their targets: ",
         " is above PRESSURE_TARGET_RESIDUAL 1.000E-12 (below PRESSURE_MAX_RESIDUAL 1.000E-03)",
         "accepted and the next one halved"},
        {"above the limits",
         "PRESSURE_MAX_RESIDUAL 1e-14\nVELOCITY_MAX_RESIDUAL 1e-14\n"
         "PRESSURE_MIN_RESIDUAL 1e-16\nVELOCITY_MIN_RESIDUAL 1e-16\n",
         " The step's outer iterations ended with residuals above their limits: ",
         " is above PRESSURE_MAX_RESIDUAL 1.000E-14 (its target PRESSURE_TARGET_RESIDUAL 1.000E-04)",
         "computed again at half its length"},
    };
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        const std::string bnd = write_fed_channel();
        write("chan.qecards",
              "GRID_FILE chan.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 1 hrs\nHYDRO_MAX_ITERATIONS 6\n"
              "VARIABLE_TIMESTEP OFF\n" +
                  std::string(c.cards) + bnd + "END_PARAMETERS\n");
        EXPECT_EQ(run("chan.qecards"), 1);
        const std::vector<std::string> log = lines("QEL_DIAG.txt");
        ASSERT_GE(log.size(), 6u);
        EXPECT_EQ(log[log.size() - 2], "ERROR: Model is divergent");
        EXPECT_EQ(log.back(), "  Please check model setup and restart run");
        // the residuals of the last iteration, as its line shows them
        float rp = 0.0f, ru = 0.0f, rv = 0.0f;
        for (const std::string& l : log) {
            std::istringstream in(l);
            int iter = 0;
            if (in >> iter >> rp >> ru >> rv && iter == 6) break;
        }
        ASSERT_GT(rp, 1e-12f);
        const long at = find(log,
                             "  Step 1 of 300 s, ending at 0.0833333 h, at outer iteration 6 of 6 "
                             "(HYDRO_MAX_ITERATIONS)");
        ASSERT_GE(at, 1) << "no step line";
        const std::string& said = log[static_cast<std::size_t>(at - 1)];
        ASSERT_EQ(said.rfind(c.head, 0), 0u) << said;
        const double named = number_after(said, "the pressure-correction residual ");
        EXPECT_NEAR(named, rp, 1e-3 * rp) << said;
        EXPECT_NE(said.find(c.bound), std::string::npos) << said;
        EXPECT_EQ(
            log[static_cast<std::size_t>(at + 1)],
            "  Without VARIABLE_TIMESTEP such a step stops the run: turn VARIABLE_TIMESTEP on (such a step "
            "is then " +
                std::string(c.then) + ") or take a shorter step (HYDRO_TIMESTEP)");
        // the cause comes before the fatal lines, and only once
        EXPECT_LT(at + 1, static_cast<long>(log.size()) - 2);
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::string& l) { return l.rfind(c.head, 0) == 0; }),
                  1);
    }
}

}  // namespace
}  // namespace qel::runtest
