// What the log says about the time a run took, through the program: the
// computational speed of a run continued from a hot start counts the hours
// that run simulated, not those since hour 0; a coupled run gives each wave
// run's clock time and, at its end, the wave model's share and the flow
// steps' assembly and solve; a warning of the wave march names the wave run
// and the spectrum record it took, which part when the file is taken again.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

// The seconds of a "Clock time" text ("1 min,  2.345 s", " 0.123 s").
double clock_secs(const std::string& text) {
    double s = 0.0;
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"((\d+) hrs)"))) s += 3600.0 * std::stod(m[1]);
    if (std::regex_search(text, m, std::regex(R"((\d+) min)"))) s += 60.0 * std::stod(m[1]);
    if (std::regex_search(text, m, std::regex(R"(([0-9.]+) s$)"))) s += std::stod(m[1]);
    return s;
}

// The number after `label` on the first line of `l` that starts with it, -1
// when there is none.
double after(const std::vector<std::string>& l, const std::string& label) {
    for (const std::string& x : l)
        if (x.starts_with(label)) return std::stod(x.substr(label.size()));
    return -1.0;
}

class RunTimingProgram : public qel::runtest::program_fixture {
protected:
    RunTimingProgram() : program_fixture("qel_run_timing_") {}
};

// A chain of two runs, 0 to 12 h and 12 to 24 h from the first one's hot
// start: each run's speed times its clock time is the 12 h it simulated.
TEST_F(RunTimingProgram, ContinuedRunCountsItsSpeedFromItsOwnStart) {
    write("basin.cart", qel::runtest::basin_cart());
    const std::string common = "GRID_FILE basin.cart\nHYDRO_TIMESTEP 10 sec\nRAIN_VALUE 0.001 m/hr\n";
    write("first.qecards", common + "DURATION_RUN 12 hrs\nHOT_START_TIME 12\nHOT_START_FILE h12.h5\n");
    write("second.qecards", common + "DURATION_RUN 24 hrs\nINITIAL_CONDITION_FILE h12.h5\n");
    for (const char* cards : {"first.qecards", "second.qecards"}) {
        SCOPED_TRACE(cards);
        ASSERT_EQ(run(cards, 120), 0) << "see " << (dir_ / "stdout.txt");
        const auto out = lines("stdout.txt");
        const long end = find(out, "  END OF SIMULATION");
        ASSERT_GE(end, 0);
        const std::vector<std::string> block(out.begin() + end, out.end());
        double clock = -1.0;
        for (const std::string& x : block)
            if (x.starts_with("  - Clock time: ")) clock = clock_secs(x);
        ASSERT_GT(clock, 0.05) << "the run is too quick to time";
        const double speed = after(block, "  - Computational Speed: ");
        EXPECT_NEAR(speed * clock, 12.0 * 3600.0, 0.1 * 12.0 * 3600.0) << speed << " x " << clock;
        // the flow steps' time and its assembly and solve parts
        const double steps = after(block, "  - Flow steps:  ");
        ASSERT_GT(steps, 0.0);
        EXPECT_LE(steps, clock + 0.01);
        std::smatch m;
        bool split = false;
        for (const std::string& x : block)
            if (std::regex_match(
                    x, m,
                    std::regex(
                        R"(      assembly ([0-9.]+) s, solve ([0-9.]+) s, the rest of the steps ([0-9.]+) s)"))) {
                split = true;
                EXPECT_NEAR(std::stod(m[1]) + std::stod(m[2]) + std::stod(m[3]), steps, 0.005) << x;
                EXPECT_GT(std::stod(m[2]), 0.0) << x;
            }
        EXPECT_TRUE(split);
        // a flow run makes no wave runs
        EXPECT_LT(after(block, "  - Wave model:  "), 0.0);
    }
}

// A coupled run of four wave runs (0, 1, 2 and 3 h) on a spectrum file of
// two records of a strong wind over 20 km of 50 m deep water: each wave run gives its clock time; the end
// of the run gives the sum of those made after its start (the first is part
// of the set-up) and their share of the run's clock time; the
// third run takes the file's first record again, and the warning of the
// wind sea's growth says so.
TEST_F(RunTimingProgram, CoupledRunGivesEachWaveRunsTimeAndTheWaveModelsShare) {
    write("deep.cart", qel::runtest::channel_cart(10, 4, 2000.0f, 50.0f));
    write("waves/w.sim", "QEL       0.0 0.0 0.0\nOPTS  w.opt\nDEP   w.dep\nSPEC  w.spc\nKOLF  w.h5\n");
    write("waves/w.opt", "0 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n0\n");
    std::ostringstream dep, spc;
    dep << "20 8 1000.0\n" << qel::runtest::value_rows(8, 20, "50.0");
    // no incident sea, a wind of 20 m/s along i, 0.04 to 0.40 Hz
    spc << "37 35\n";
    for (int f = 0; f < 37; ++f) spc << 0.04 + 0.01 * f << (f < 36 ? " " : "\n");
    for (int r = 1; r <= 2; ++r) {
        spc << r << " 20 0 0 0\n";
        for (int f = 1; f <= 37; ++f) spc << qel::runtest::value_rows(1, 35, "0.0");
    }
    write("waves/w.dep", dep.str());
    write("waves/w.spc", spc.str());
    write("c.qecards",
          "GRID_FILE deep.cart\nHYDRO_TIMESTEP 600 sec\nDURATION_RUN 3 hrs\n"
          "WAVE_SIM_FILE waves/w.sim\nSTEERING_INTERVAL 1\n");
    ASSERT_EQ(run("c.qecards", 120), 0) << "see " << (dir_ / "stdout.txt");
    const auto out = lines("stdout.txt");

    std::vector<double> runs;
    std::smatch m;
    const std::regex run_line(R"(  Wave run (\d+) for ([0-9.]+) h: ([0-9.]+) s of clock time)");
    for (const std::string& x : out)
        if (std::regex_match(x, m, run_line)) {
            EXPECT_EQ(std::stoi(m[1]), static_cast<int>(runs.size()) + 1) << x;
            EXPECT_DOUBLE_EQ(std::stod(m[2]), static_cast<double>(runs.size())) << x;
            runs.push_back(std::stod(m[3]));
        }
    ASSERT_EQ(runs.size(), 4u);
    // the first run belongs to the set-up, before the run's clock starts
    const double sum = runs[1] + runs[2] + runs[3];

    const long end = find(out, "  END OF SIMULATION");
    ASSERT_GE(end, 0);
    const std::vector<std::string> block(out.begin() + end, out.end());
    double clock = -1.0;
    for (const std::string& x : block)
        if (x.starts_with("  - Clock time: ")) clock = clock_secs(x);
    ASSERT_GT(clock, 0.0);
    const std::regex share(
        R"(  - Wave model:  ([0-9.]+) s in 3 runs after the first, ([0-9.]+) % of the clock time)");
    bool found = false;
    for (const std::string& x : block)
        if (std::regex_match(x, m, share)) {
            found = true;
            EXPECT_NEAR(std::stod(m[1]), sum, 0.003) << x;
            EXPECT_NEAR(std::stod(m[2]), 100.0 * std::stod(m[1]) / clock, 2.0) << x << " of " << clock;
            EXPECT_LE(std::stod(m[1]), clock + 0.002) << x;
        }
    EXPECT_TRUE(found);
    EXPECT_GT(after(block, "  - Flow steps:  "), 0.0);

    // the growth warnings name the wave run and the record of the file it took
    std::vector<std::string> named;
    const std::string tail = ": the growth of the wind sea was held at the model's limits";
    for (const std::string& x : out)
        if (x.starts_with("WARNING: ") && x.ends_with(tail)) named.push_back(x);
    const std::vector<std::string> want = {"WARNING: Wave run 1, spectrum record 1 (id 1)" + tail,
                                           "WARNING: Wave run 2, spectrum record 2 (id 2)" + tail,
                                           "WARNING: Wave run 3, spectrum record 1 (id 1)" + tail,
                                           "WARNING: Wave run 4, spectrum record 2 (id 2)" + tail};
    EXPECT_EQ(named, want);
}

}  // namespace
