// End-to-end runs of the qel executable in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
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

    // A calm sea of `records` spectrum records (no energy in any bin) on a
    // wave grid of 8 x 6 cells of 50 m, 2 m deep, over the 4 x 3 basin.
    void write_calm_waves(const std::string& folder, int records) {
        write(folder + "/m.sim", "QEL       0.0 0.0 0.0\nOPTS  m.opt\nDEP   m.dep\nSPEC  m.spc\n");
        write(folder + "/m.opt", "0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n0\n");
        std::ostringstream dep, spc;
        dep << "8 6 50.0\n";
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 8; ++i) dep << "2.0" << (i < 8 ? ' ' : '\n');
        write(folder + "/m.dep", dep.str());
        spc << "3 35\n0.08 0.1 0.12\n";
        for (int r = 1; r <= records; ++r) {
            spc << r << " 0 0 0.1 0\n";
            for (int f = 1; f <= 3; ++f)
                for (int k = 1; k <= 35; ++k) spc << "0.0" << (k < 35 ? ' ' : '\n');
        }
        write(folder + "/m.spc", spc.str());
    }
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
    write("waves/m.opt", "1 0 0 0 0 /\n0\n");
    write("waves/m.dep", "3 3 10.0\n1 1 1\n2 2 2\n3 3 3\n");
    write("waves/m.spc", "1 1\n0.1\n1 0 0 0.1 0\n0\n");  // one calm record
    EXPECT_EQ(run("waves/m.sim"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "QEL_DIAG.txt"));
    const auto log = lines("waves/QEL_DIAG.txt");
    const auto out = lines("stdout.txt");
    // The log holds the console's lines in their order (empty lines aside),
    // and the lines of the records (the option table, the column lines) that
    // go to the log only; the wave model's own console
    // lines (its banner) stay on the console.
    auto at = out.begin();
    std::size_t shown = 0;
    for (const auto& l : log) {
        if (l.empty()) continue;
        const auto k = std::find(at, out.end(), l);
        if (k != out.end()) {
            at = k + 1;
            ++shown;
        } else {
            // a log-only line: none the console shows
            EXPECT_EQ(std::find(out.begin(), out.end(), l), out.end()) << l;
        }
    }
    EXPECT_GT(shown, 20u);
    const std::string options =
        "iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr";
    EXPECT_TRUE(has_line("waves/QEL_DIAG.txt", options));
    EXPECT_FALSE(has_line("stdout.txt", options));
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

// A calm sea of `records` spectrum records (no energy in any bin) for a
// wave grid of 8 x 6 cells of 50 m, 2 m deep, over the 4 x 3 basin.

// A coupled run from the command line (interval 3 h, methods 3 1 1) and one
// whose card file names the wave simulation file both run to the end: the
// wave model runs at the start and at the first step, with the messages of
// the steering between the two models. The card file is named without a
// folder, the wave files lie in waves/: the log is beside the card file.
TEST_F(ProgramRun, CoupledRunsFromCommandLineAndCardEndNormally) {
    write("basin.cart", qel::runtest::basin_cart());
    const std::string cards = "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05\n";
    write("m.qecards", cards + "END_PARAMETERS\n");
    write("w.qecards", cards + "WAVE_SIM_FILE waves/m.sim\nSTEERING_INTERVAL 1.0\nEND_PARAMETERS\n");
    write_calm_waves("waves", 3);
    for (const char* args : {"m.qecards waves/m.sim 3 3 1 1", "w.qecards"}) {
        fs::remove(dir_ / "QEL_DIAG.txt");
        EXPECT_EQ(run(args), 0) << args;
        for (const char* line : {"*** Finished QEL-Wave Run ***", "*** Starting QEL-Flow Run ***",
                                 "*** QEL-Flow run succesful ***", "*** Starting QEL-Wave run ***",
                                 "*** QEL-Wave run succesful ***", "  END OF SIMULATION"})
            EXPECT_TRUE(has_line("QEL_DIAG.txt", line)) << args << ": " << line;
        EXPECT_FALSE(fs::exists(dir_ / "waves/QEL_DIAG.txt")) << args;
        EXPECT_FALSE(has_line("QEL_DIAG.txt",
                              "ERROR: A coupled flow-wave run was asked for, but the wave model is not "
                              "available in this build"));
        EXPECT_TRUE(fs::exists(dir_ / "Intpcoef_flwav.bin")) << args;
        EXPECT_TRUE(fs::exists(dir_ / "waves/Intpcoef_wavfl.bin")) << args;
    }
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
        {"m.QECARDS",
         " ERROR: The input file is neither a QEL-Flow Card File nor a QEL-Wave Sim File: m.QECARDS"},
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

// Asked how it is started, the program prints the usage line it gives when
// started without a file, and ends as having done what was asked: status 0,
// nothing else said, nothing written, whatever else the command line holds.
TEST_F(ProgramRun, HelpPrintsTheUsageLineAndEndsWithStatusZero) {
    const std::string usage =
        " Usage: qel case.qecards | case.sim | case.qecards case.sim [hours [wl vel bed]]";
    EXPECT_EQ(run(""), 1);
    ASSERT_EQ(lines("stdout.txt").size(), 2u);
    EXPECT_EQ(lines("stdout.txt")[1], usage);  // the line a run without a file prints
    write("basin.cart", qel::runtest::basin_cart());
    write("m.qecards", "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05\nEND_PARAMETERS\n");
    auto before = qel::runtest::files_in(dir_, false);
    before.erase("stdout.txt");
    before.erase("stderr.txt");
    for (const char* args : {"--help", "-h", "m.qecards --help", "-h m.qecards", "--help a b c d e f g"}) {
        EXPECT_EQ(run(args), 0) << args;
        EXPECT_EQ(lines("stdout.txt"), std::vector<std::string>{usage}) << args;
        EXPECT_TRUE(lines("stderr.txt").empty()) << args;
        // nothing but the console's files (no log, no claim file)
        auto after = qel::runtest::files_in(dir_, false);
        EXPECT_EQ(after.erase("stdout.txt") + after.erase("stderr.txt"), 2u);
        EXPECT_TRUE(after == before) << args << ": a file was written";
        EXPECT_FALSE(fs::exists(dir_ / ".qel_runs.lock")) << args;
    }
}

// A usage that could not be written is no answer: `qel --help` into a full
// disk ends with status 1 and says why on its error stream.
TEST_F(ProgramRun, HelpThatCannotBeWrittenEndsWithStatusOne) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const char* args : {"--help", "-h m.qecards"}) {
        const std::string cmd =
            "cd '" + dir_.string() + "' && '" + QEL_EXE + "' " + args + " </dev/null >/dev/full 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << args;
        EXPECT_EQ(lines("stderr.txt"),
                  std::vector<std::string>{
                      "ERROR: Could not write the usage to the console: No space left on device"})
            << args;
    }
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
