// Wind input and the steering-cycle counter files "wind1.dat", "wave1.dat"
// and "nest1.dat", with the name rules of a steering series.
#include "wave/cycle_counters.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "control/temp_names.hpp"
#include "wave_fixture.hpp"

namespace {

using qel::wavetest::flat_depth;
namespace fs = std::filesystem;

const std::vector<std::string> cycle_block(int n, const std::string& file) {
    return {"",
            " *** Please check Cycle Number ***",
            "     You are in Cycle " + std::to_string(n),
            "     Check Cycle Number is correct not!!",
            " *** Modify " + file + " for correct cycle?",
            ""};
}

// A second spectrum file of `nspec` spectra per record and `n` spectra in
// all, ids 1..n, 2 frequencies and 3 bins.
std::string spec2_file(int nspec, int n) {
    std::ostringstream t;
    t << "2 3 " << nspec << "\n0.1 0.2\n";
    for (int k = 1; k <= n; ++k) t << k << " 3 10 0.1 0 0 0 0\n1 1 1\n1 1 1\n";
    return t.str();
}

class WaveCycles : public qel::wavetest::wave_fixture {
protected:
    // A case in folder `folder` named `name`, with optional extra sim lines.
    void make(const std::string& name, const std::string& opts, const std::string& extra = "") {
        const std::string folder = name.substr(0, name.find_last_of("/\\") + 1);
        write(name, "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n" + extra);
        write(folder + "case.opt", opts);
        write(folder + "case.dep", flat_depth(3, 3, 10.0f, 2.0f));
        write(folder + "case.spc", "2 3\n0.1 0.2\n1 0 0 0.1 0\n1 1 1\n1 1 1\n");
        rc_.sim_file = name;
    }
};

TEST(SteeringNames, CycleRulesOfTheSimulationFileName) {
    struct name_case {
        std::string name;
        bool first, second, steering;
        int cycle;
    };
    const std::vector<name_case> cases = {
        {"case.sim", false, false, false, 0},
        {"c:\\run\\1swsteer.sim", true, false, true, 1},
        {"run/2swsteer.sim", false, true, true, 2},
        {"run\\17swsteer.sim", false, false, true, 17},
        {"x1swsteer.sim", false, false, true, 0},  // no separator before the number
        {"run/1swsteer.sim  trailing", true, false, true, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qel::sim_first_cycle(c.name), c.first) << c.name;
        EXPECT_EQ(qel::sim_second_cycle(c.name), c.second) << c.name;
        EXPECT_EQ(qel::sim_steering(c.name), c.steering) << c.name;
        EXPECT_EQ(qel::sim_steering_cycle(c.name), c.cycle) << c.name;
    }
}

TEST_F(WaveCycles, NoCounterAndNoWindFileWriteNothing) {
    make("case.sim", "0 0 0 0 0 /\n0\n");
    const auto out = setup();
    EXPECT_FALSE(fs::exists("wind1.dat"));
    EXPECT_EQ(starting(out, " *** Please check Cycle Number ***"), "");
    EXPECT_FALSE(wm_.cycles.wind_on);
}

TEST_F(WaveCycles, NamedWindFileStartsTheWindCount) {
    make("case.sim", "0 0 0 0 0 /\n0\n", "WIND  case.wnd\n");
    write("case.wnd", "1 2\n1\n0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0\n");
    const auto out = setup();
    EXPECT_EQ(block(out, " *** wind FILE FOUND ***", 2),
              (std::vector<std::string>{" *** wind FILE FOUND ***", "     Read wind file"}));
    EXPECT_EQ(file_lines("wind1.dat"), (std::vector<std::string>{" 1"}));
    const auto want = cycle_block(1, "wind1.dat");
    EXPECT_EQ(block(out, " *** Please check Cycle Number ***", 5),
              (std::vector<std::string>(want.begin() + 1, want.end())));
    EXPECT_TRUE(wm_.cycles.wind_on);
    EXPECT_FALSE(fs::exists(qel::temp_name_beside(std::string("wind1.dat"))));

    // A first line without two integers stops the run, naming the line,
    // before the count moves on.
    wm_ = qel::wave_model{};
    write("case.wnd", "wind\n");
    EXPECT_TRUE(
        has(setup_fatal(), "ERROR: Wind file case.wnd, line 1: expected the header ni nj (two integers)"));
    EXPECT_EQ(file_lines("wind1.dat"), (std::vector<std::string>{" 1"}));

    // With the wind off (iprp 1) the file is not read: the count goes on
    // (read 1, written 1 + 1 twice).
    wm_ = qel::wave_model{};
    write("case.opt", "1 0 0 0 0 /\n0\n");
    setup();
    EXPECT_FALSE(wm_.cycles.wind_on);
    EXPECT_EQ(file_lines("wind1.dat"), (std::vector<std::string>{" 2"}));
}

TEST_F(WaveCycles, FirstCycleNameResetsTheWindCount) {
    struct reset_case {
        std::string name;
        std::string held;
        bool reset;
    };
    for (const auto& c :
         {reset_case{"run/1swsteer.sim", " 1", true}, reset_case{"run/3swsteer.sim", " 5", false}}) {
        wm_ = qel::wave_model{};
        make(c.name, "0 0 0 0 0 /\n0\n");
        write("wind1.dat", "4\n");
        const auto out = setup();
        EXPECT_EQ(has(out, "*** Wind Steering No.1 Cycle ***"), c.reset) << c.name;
        EXPECT_EQ(file_lines("wind1.dat"), (std::vector<std::string>{c.held})) << c.name;
    }
}

TEST_F(WaveCycles, SecondSpectrumFilePassesOverTheBlocksOfEarlierCycles) {
    struct block_case {
        std::string name;
        std::string wave1;
        int spectra;   // in the second file, three per record
        int pass2_id;  // id of the second pass's first spectrum
        std::string held;
    };
    const std::vector<block_case> cases = {
        {"run/5swsteer.sim", "2", 9, 7, " 3"},  // six spectra passed over
        {"run/5swsteer.sim", "2", 6, 1, " 1"},  // the file ends there: it starts again
        {"run/2swsteer.sim", "5", 9, 4, " 2"},  // the second cycle passes over one block
        {"run/5swsteer.sim", "9", 6, 1, " 1"},  // the file ends while blocks are passed over
        {"run/case.sim", "2", 9, 1, " 2"},      // not a steering name: nothing passed over
    };
    for (const auto& c : cases) {
        wm_ = qel::wave_model{};
        make(c.name, "0 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 2 0\n0\n", "SPEC2 second.spc\n");
        write("run/second.spc", spec2_file(3, c.spectra));
        write("wave1.dat", c.wave1 + "\n");
        const auto out = setup();
        EXPECT_TRUE(has(out, "2nd Wave File header = 2 3 3")) << c.name;
        EXPECT_TRUE(has(out, "Wave Spc Input Index = " + std::to_string(c.pass2_id) + ".0"))
            << c.name << " " << c.spectra;
        // A name outside a series keeps the count but does not write it back.
        EXPECT_EQ(file_lines("wave1.dat"),
                  (std::vector<std::string>{c.name == "run/case.sim" ? "2" : c.held}))
            << c.name << " " << c.spectra;
        EXPECT_EQ(wm_.calls.write_step, 2);
    }
}

TEST_F(WaveCycles, NestCountsOnlyWithNestedInput) {
    make("case.sim", "0 0 0 0 0 0 /\n0\n");
    write("nest.dat", "garbage\n");
    write("nest1.dat", "7\n");
    const auto out = setup();
    EXPECT_FALSE(has(out, " *** nest.dat FILE FOUND ***"));
    EXPECT_EQ(file_lines("nest1.dat"), (std::vector<std::string>{"7"}));
}

TEST_F(WaveCycles, UnreadableCounterEndsTheRunNamingIt) {
    make("case.sim", "0 0 0 0 0 /\n0\n");
    write("wind1.dat", "four\n");
    const auto out = setup_fatal();
    EXPECT_TRUE(has(out,
                    "ERROR: The steering-cycle counter file wind1.dat holds no cycle number: could not read "
                    "\"four\" as an integer on line 1 of wind1.dat"));
}

}  // namespace
