// End-to-end runs of the qel executable in a scratch folder.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

const std::string version_line = "           QEL2D, Version  4.10.46 RELEASE";

class ProgramRun : public qel::runtest::program_fixture {
protected:
    ProgramRun() : program_fixture("qel_main_") {}
    int run(const std::string& args) { return program_fixture::run(args, 20); }
};

TEST_F(ProgramRun, CardFileRunEndsNormallyAfterTheBanner) {
    write("QEL_DIAG.txt", "left over from an earlier run\n");
    write("basin.cart", qel::runtest::basin_cart());
    write("m.qecards",
          "! closed basin\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05\nEND_PARAMETERS\n");
    EXPECT_EQ(run("m.qecards"), 0);
    const auto out = lines("stdout.txt");
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], "");
    EXPECT_EQ(out[1], " " + std::string(58, '*'));
    EXPECT_TRUE(has_line("stdout.txt", version_line));
    EXPECT_TRUE(has_line("stdout.txt", "               Last updated - 07/25/2014"));
    // The banner starts the log afresh beside the card file.
    const auto log = lines("QEL_DIAG.txt");
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              std::vector<std::string>(out.begin(), out.begin() + 4));
    EXPECT_FALSE(has_line("QEL_DIAG.txt", "left over from an earlier run"));
    EXPECT_TRUE(lines("stderr.txt").empty());
}

TEST_F(ProgramRun, WaveOnlyRunWritesTheRunLogBesideTheSimFile) {
    // A wave case of 3 x 3 cells whose files lie beside the simulation file.
    write("waves/m.sim", "QEL       0 0 0\nOPTS  m.opt\nDEP   m.dep\nSPEC  m.spc\n");
    write("waves/m.opt", "1 0 0 0 0\n0\n");
    write("waves/m.dep", "3 3 10.0\n1 1 1\n2 2 2\n3 3 3\n");
    write("waves/m.spc", "1 1\n0.1\n");  // a spectrum file without records
    EXPECT_EQ(run("waves/m.sim"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "QEL_DIAG.txt"));
    const auto log = lines("waves/QEL_DIAG.txt");
    const auto out = lines("stdout.txt");
    // The log holds the console's lines in their order; the wave model's
    // own console lines (its banner) stay on the console.
    std::size_t in_order = 0;
    for (const auto& l : out)
        if (in_order < log.size() && l == log[in_order]) ++in_order;
    EXPECT_EQ(in_order, log.size());
    EXPECT_TRUE(has_line("stdout.txt", "QEL-Wave V-3.2, last update 20 May 2013"));
    EXPECT_FALSE(has_line("waves/QEL_DIAG.txt", "QEL-Wave V-3.2, last update 20 May 2013"));
    EXPECT_TRUE(has_line("waves/QEL_DIAG.txt", version_line));
    for (const char* line : {"  START OF SIMULATION", "  END OF SIMULATION", "*************************",
                             "*********************************"})
        EXPECT_TRUE(has_line("waves/QEL_DIAG.txt", line)) << line;
    bool clock = false, cpu = false, speed = false;
    for (const auto& l : log) {
        clock |= l.starts_with("  - Clock time: ");
        cpu |= l.starts_with("  - CPU time:   ");
        speed |= l.starts_with("  - Computational Speed: ");
    }
    EXPECT_TRUE(clock);
    EXPECT_TRUE(cpu);
    EXPECT_FALSE(speed);  // no flow model in a wave-only run
}

// Until the wave model is part of the program, a coupled run says so and
// ends with status 1 instead of running the flow alone.
TEST_F(ProgramRun, CoupledArgumentsSayTheWaveModelIsMissing) {
    write("basin.cart", qel::runtest::basin_cart());
    write("m.qecards", "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05\nEND_PARAMETERS\n");
    write("m.sim", "");
    EXPECT_EQ(run("m.qecards m.sim 2 1 0 1"), 1);
    EXPECT_TRUE(has_line("QEL_DIAG.txt", version_line));
    EXPECT_TRUE(
        has_line("QEL_DIAG.txt",
                 "ERROR: A coupled flow-wave run was asked for, but the wave model is not available in "
                 "this build"));
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "  Wave simulation file: m.sim"));
    EXPECT_FALSE(has_line("QEL_DIAG.txt", "  START OF SIMULATION"));
}

TEST_F(ProgramRun, BadInputEndsWithStatusOneAndNoKeyWait) {
    write("m.QECARDS", "");
    write("m.qecards", "END_PARAMETERS\n");
    write("m.sim", "");
    write("old.flp", "");
    struct {
        const char* args;
        const char* line;
    } cases[] = {
        {"missing.qecards", " ERROR: missing.qecards does not exist"},
        {"m.QECARDS", " File not found: m.QECARDS"},
        {"m.qecards m.sim 2 x", " ERROR: Could not read the water-level method from argument 4: x"},
        {"old.flp", " ERROR: The older QEL-Flow input (.flp) is not supported: old.flp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), 1) << c.args;
        EXPECT_TRUE(has_line("stdout.txt", c.line)) << c.args;
        EXPECT_FALSE(has_line("stdout.txt", " Press any key to continue.")) << c.args;
        EXPECT_FALSE(has_line("stdout.txt", version_line)) << c.args;
    }
}

TEST_F(ProgramRun, NoArgumentsWithoutTerminalEndsAtOnce) {
    EXPECT_EQ(run(""), 1);
    const auto out = lines("stdout.txt");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(
        out[0],
        " ERROR: The name of the QEL-Flow Card File or QEL-Wave Sim File is not on the command line, and "
        "standard input is not a terminal to ask for it");
}

TEST_F(ProgramRun, FatalCardErrorIsLoggedBesideTheCardFile) {
    write("case/m.qecards", "STEERING_INTERVAL\nEND_PARAMETERS\n");
    EXPECT_EQ(run("case/m.qecards"), 1);
    EXPECT_TRUE(has_line("stdout.txt", "ERROR: Invalid Card Specification: STEERING_INTERVAL"));
    EXPECT_TRUE(has_line("case/QEL_DIAG.txt", "ERROR: Invalid Card Specification: STEERING_INTERVAL"));
    EXPECT_TRUE(has_line("case/QEL_DIAG.txt", "  Missing Card Value") &&
                has_line("case/QEL_DIAG.txt", "  Line 1 of case/m.qecards"));
}

}  // namespace
