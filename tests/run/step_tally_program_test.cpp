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
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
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

// Every attempt at a step as the log shows it: its step line, then the
// residuals of the iteration it ended at.
struct attempt_seen {
    long n = 0;
    double dt = 0.0, t = 0.0;  // length and end time (s)
    int iter = 0;
    float rp = 0.0f, ruv = 0.0f;  // pressure-correction and larger velocity residual
};

std::vector<attempt_seen> attempts_of(const std::vector<std::string>& log) {
    std::vector<attempt_seen> out;
    bool open = false;
    for (const std::string& l : log) {
        if (l.rfind("ntime=", 0) == 0) {
            attempt_seen a;
            a.n = std::stol(l.substr(6, 8));
            a.dt = std::stod(l.substr(l.find("dt=") + 3, 8));
            a.t = std::stod(l.substr(l.find(", time=") + 7));
            out.push_back(a);
            open = true;
            continue;
        }
        std::istringstream in(l);
        int iter = 0;
        float rp = 0.0f, ru = 0.0f, rv = 0.0f;
        std::string more;
        if (open && in >> iter >> rp >> ru >> rv && !(in >> more)) {
            out.back().iter = iter;
            out.back().rp = rp;
            out.back().ruv = std::max(ru, rv);
            open = false;
        }
    }
    return out;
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
    const std::string made = testfiles::make_inlet_mesh(dir_ / "inlet.2dm", code);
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

// However few the outer iterations, the last one is tested: a closed
// channel of 20 x 3 cells of 100 m, 2 m deep, under a 20 m/s wind from the
// west, at steps of 600 s, with HYDRO_MAX_ITERATIONS 1 to 6. With its
// pressure target out of reach (1e-9) no step meets it: without
// VARIABLE_TIMESTEP the run stops at its first step, naming the residual,
// what it broke and the iteration; with it, every step is accepted above
// its target (or repeated), each halves the step after it down to a
// sixteenth of the base step, and the end of the run says so in figures
// that the step lines bear out. The same with salinity on (its solve must
// not undo the halving), and with the default targets. No step is ever
// accepted with a residual above its limit, and the channel keeps its
// water.
TEST_F(StepTally, LastOuterIterationIsTestedWhateverTheLimit) {
    enum class mode { off, on, on_salt, on_default };
    const char* const names[] = {"VARIABLE_TIMESTEP OFF", "VARIABLE_TIMESTEP ON", "ON, with salinity",
                                 "ON, default targets"};
    constexpr double base = 600.0, hours = 6.0;
    constexpr float p_max = 1.0e-3f, v_max = 1.0e-2f, v_target = 1.0e-3f;
    const std::regex named(
        "the (pressure-correction|u-momentum|v-momentum) residual ([-+.0-9E]+) is above ([A-Z_]+) "
        "([-+.0-9E]+) \\((below|its target) ([A-Z_]+) ([-+.0-9E]+)\\)");
    for (int maxit = 1; maxit <= 6; ++maxit)
        for (const mode md : {mode::off, mode::on, mode::on_salt, mode::on_default}) {
            const float p_target = md == mode::on_default ? 1.0e-4f : 1.0e-9f;
            SCOPED_TRACE("HYDRO_MAX_ITERATIONS " + std::to_string(maxit) + ", " +
                         names[static_cast<int>(md)]);
            clear();
            write("chan.cart", channel_cart(20, 3, 100.0f, 2.0f));
            write("speed.xys", "XYS 1 2\n0 20\n100 20\n");
            write("dir.xys", "XYS 1 2\n0 270\n100 270\n");
            std::ostringstream c;
            c << "GRID_FILE chan.cart\nHYDRO_TIMESTEP 600 sec\nDURATION_RUN " << hours
              << " hrs\nWIND_INPUT_CURVE speed.xys dir.xys\nHYDRO_MAX_ITERATIONS " << maxit
              << "\nVARIABLE_TIMESTEP " << (md == mode::off ? "OFF" : "ON") << "\n"
              << (md == mode::on_default ? "" : "PRESSURE_TARGET_RESIDUAL 1e-9\n")
              << (md == mode::on_salt ? "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n" : "")
              << "HOT_START_TIME " << hours << "\nEND_PARAMETERS\n";
            write("chan.qecards", c.str());
            const int code = run("chan.qecards", 120);
            const std::vector<std::string> log = lines("QEL_DIAG.txt");
            const std::vector<attempt_seen> tried = attempts_of(log);
            ASSERT_FALSE(tried.empty());
            for (const attempt_seen& a : tried)
                ASSERT_GE(a.iter, 1) << "step " << a.n << ": no residual line";

            if (md == mode::off) {
                // The first step stops the run, naming what its last
                // iteration's residual broke, as the residual line shows it.
                EXPECT_EQ(code, 1);
                ASSERT_GE(log.size(), 3u);
                EXPECT_EQ(log[log.size() - 2], "ERROR: Model is divergent");
                ASSERT_EQ(tried.size(), 1u);
                const attempt_seen& a = tried.front();
                EXPECT_EQ(a.iter, maxit);
                const long at = find(log, "  Step 1 of 600 s, ending at 0.166667 h, at outer iteration " +
                                              std::to_string(maxit) + " of " + std::to_string(maxit) +
                                              " (HYDRO_MAX_ITERATIONS)");
                ASSERT_GE(at, 1) << fs::path(dir_ / "QEL_DIAG.txt");
                const std::string& said = log[static_cast<std::size_t>(at - 1)];
                EXPECT_EQ(said.rfind(" The step's outer iterations ended with residuals above their ", 0), 0u)
                    << said;
                std::smatch m;
                ASSERT_TRUE(std::regex_search(said, m, named)) << said;
                const double value = std::stod(m[2]), bound = std::stod(m[4]), other = std::stod(m[7]);
                EXPECT_NEAR(value, m[1] == "pressure-correction" ? a.rp : a.ruv, 1e-3 * value) << said;
                EXPECT_GT(value, bound) << said;
                if (m[5] == "below") {
                    EXPECT_LE(value, other) << said;
                }
                continue;
            }

            // The accepted attempt of each step is its last; none has a
            // residual above its limit (the lines give four digits).
            std::map<long, attempt_seen> accepted, first;
            for (const attempt_seen& a : tried) {
                accepted[a.n] = a;
                first.try_emplace(a.n, a);
            }
            if (maxit == 1) {
                // One iteration leaves the pressure-correction residual of
                // the wind's set-up above its limit at every length: the
                // step is halved down to 600 / 128 s, and the run stops
                // naming the step, the lengths it was tried at (the steps
                // before had halved it already) and what failed it.
                EXPECT_EQ(code, 1);
                const attempt_seen last = tried.back(), from = first.at(last.n);
                accepted.erase(last.n);
                EXPECT_NEAR(last.dt, base / 128.0, 1e-3);
                std::ostringstream lengths;
                if (std::fabs(from.dt - last.dt) < 1e-3)
                    lengths << "failed at 4.6875 s";
                else
                    lengths << "failed at every length from " << from.dt << " s down to 4.6875 s";
                const std::string head = " Step " + std::to_string(last.n) + " " + lengths.str() +
                                         ", HYDRO_TIMESTEP 600 s halved 7 times, from ";
                const auto stop = std::find_if(log.begin(), log.end(),
                                               [&](const std::string& l) { return l.rfind(head, 0) == 0; });
                ASSERT_NE(stop, log.end()) << head << fs::path(dir_ / "QEL_DIAG.txt");
                // from the start of the step, its end less its length
                EXPECT_NEAR(number_after(*stop, head), (last.t - last.dt) / 3600.0, 1e-6) << *stop;
                ASSERT_NE(stop + 1, log.end());
                const std::string& why = *(stop + 1);
                std::smatch m;
                ASSERT_TRUE(std::regex_search(why, m, named)) << why;
                EXPECT_EQ(why.rfind("  Its last attempt: the ", 0), 0u) << why;
                EXPECT_EQ(m[3], "PRESSURE_MAX_RESIDUAL") << why;
                EXPECT_NEAR(std::stod(m[2]), last.rp, 1e-3 * last.rp) << why;
                EXPECT_GT(std::stod(m[2]), std::stod(m[4])) << why;
                for (const auto& [n, a] : accepted) {
                    EXPECT_LE(a.rp, p_max * 1.0001f) << "step " << n;
                    EXPECT_LE(a.ruv, v_max * 1.0001f) << "step " << n;
                }
                continue;
            }
            ASSERT_EQ(code, 0) << fs::path(dir_ / "stdout.txt");
            check_tally("QEL_DIAG.txt", hours * 3600.0, base);
            long above = 0, halved = 0, shortest_above = 0;
            double shortest = base;
            for (const auto& [n, a] : accepted) {
                EXPECT_LE(a.rp, p_max * 1.0001f) << "step " << n;
                EXPECT_LE(a.ruv, v_max * 1.0001f) << "step " << n;
                shortest = std::min(shortest, a.dt);
                const bool over = a.rp > p_target * 1.0001f || a.ruv > v_target * 1.0001f;
                if (!over) continue;
                ++above;
                const auto next = first.find(n + 1);
                if (next == first.end()) continue;
                // the step control halves the step after it down to base / 16
                if (a.dt >= base / 8.0 - 1e-6) {
                    EXPECT_NEAR(next->second.dt, a.dt / 2.0, 1e-3) << "step " << n + 1;
                } else {
                    EXPECT_NEAR(next->second.dt, a.dt, 1e-3) << "step " << n + 1;
                    ++shortest_above;
                }
                halved += std::fabs(next->second.dt - a.dt / 2.0) < 1e-3 ? 1 : 0;
            }
            // The end says how many were above their targets and how many
            // of them halved the next step.
            const std::string head = " " + std::to_string(above) + " of " + std::to_string(accepted.size()) +
                                     " flow steps were accepted with residuals above their targets";
            const long said = find(log, head);
            if (above == 0) {
                EXPECT_LT(said, 0);
            } else {
                ASSERT_GE(said, 0) << head;
                const std::string& why = log[static_cast<std::size_t>(said + 1)];
                const long told = why.find(", and each halved the step after it") != std::string::npos
                                      ? above
                                      : static_cast<long>(number_after(why, "they keep their water; "));
                EXPECT_EQ(told, halved) << why;
                if (shortest_above > 0) {
                    EXPECT_NE(
                        why.find(", " + std::to_string(shortest_above) +
                                 " came at HYDRO_TIMESTEP / 16 or shorter, which such a step does not halve"),
                        std::string::npos)
                        << why;
                }
            }
            if (md != mode::on_default) {
                // out of reach: every step is above its target, and the
                // steps come down to a sixteenth of the base step
                EXPECT_EQ(above, static_cast<long>(accepted.size()));
                EXPECT_LE(shortest, base / 16.0 + 1e-6);
            }
            // The closed channel keeps its water: 60 cells of 100 m x 100 m
            // holding 2 m at the start hold it at the end.
            ASSERT_EQ(count("stdout.txt", "Writing Hotstart File at: 6.0 hrs"), 1);
            const std::vector<float> h = restart_array(dir_ / "Hot_Start.h5", "h");
            ASSERT_GE(h.size(), 60u);  // the active cells, then the ghosts
            double volume = 0.0;
            for (std::size_t k = 0; k < 60; ++k) volume += 1.0e4 * h[k];
            std::printf("[figure] HYDRO_MAX_ITERATIONS %d, %s: %zu steps, water kept to %.2e of the volume\n",
                        maxit, names[static_cast<int>(md)], accepted.size(), std::fabs(volume / 1.2e6 - 1.0));
            EXPECT_NEAR(volume, 1.2e6, 1.0e-6 * 1.2e6);
        }
    // what the docs say of the lengths a step takes
    const std::string messages = doc_text("docs/messages.md"), numerics = doc_text("docs/numerics.md"),
                      cards = doc_text("docs/CARDS.md");
    EXPECT_NE(
        messages.find("one that still fails at 1/128 of `HYDRO_TIMESTEP` (halved seven times; a step is never "
                    "tried at 1/256) stops the run"),
        std::string::npos);
    EXPECT_NE(numerics.find("halves the next, down to 1/16 of `HYDRO_TIMESTEP`"), std::string::npos);
    EXPECT_NE(
        cards.find("the last iteration is tested however few they are: with 1 to 5 it decides the step"),
        std::string::npos);
}

}  // namespace
}  // namespace qel::runtest
