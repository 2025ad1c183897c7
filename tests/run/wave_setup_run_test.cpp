// End-to-end runs of the wave model's set-up: a wave-only run on a
// simulation file, its messages on the console and in the log, and the exit
// status of the runs that bad input ends.
#include <gtest/gtest.h>

#include <string>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// Each test writes a tiny wave-only case into the fixture's folder, runs the program on its
// simulation file, then checks the exit status and whole lines of the console and the log. Tests
// that need a valid case call write_case first and then overwrite, add or remove one file, so a
// changed result comes from that file alone.
class WaveSetupRun : public qel::runtest::program_fixture {
protected:
    WaveSetupRun() : program_fixture("qel_wave_setup_") {}

    // A 4 x 3 wave case in folder `f` (with its trailing "/").
    void write_case(const std::string& f = "") {
        write(f + "case.sim",
              "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nSTRUC case.str\n");
        // The fifth option counts the observation cells, here 1, so one cell line, 2 2, follows.
        write(f + "case.opt", "1 0 0 0 1 /\n2 2\n0\n");
        write(f + "case.dep", "4 3 10.0\n1 2 3 4\n1 2 3 4\n1 2 3 4\n");
        write(f + "case.spc", "1 1\n0.1\n1 0 0 0.1 0\n0\n");  // one calm record
        write(f + "case.str", "1\n1 1 1 -2.0\n");
    }
};

TEST_F(WaveSetupRun, WaveOnlySetUpRunsToANormalEnd) {
    write_case();
    EXPECT_EQ(run("case.sim"), 0);
    EXPECT_TRUE(has_line("stdout.txt", "QEL-Wave V-3.2, last update 20 May 2013"));
    EXPECT_TRUE(has_line("stdout.txt", "Total Struc 1 Cell(s)= 1"));
    EXPECT_TRUE(lines("stderr.txt").empty());
}

TEST_F(WaveSetupRun, BadInputEndsWithStatusOne) {
    const struct {
        const char* name;
        const char* file;
        const char* text;
        const char* line;
    } cases[] = {
        {"structure_cell_outside", "case.str", "1\n9 1 1\n",
         "ERROR: Structure file case.str, line 2: cell (9, 1) lies outside the grid of 4 x 3 cells"},
        {"structure_line_undecodable", "case.str", "1\n1 1 one\n",
         "ERROR: Structure file case.str, line 2: expected i j type [value], found \"one\""},
        {"depth_file_truncated", "case.dep", "4 3 10.0\n1 2 3 4\n1 2\n",
         "ERROR: Depth file case.dep, line 3: expected 4 depths of row j = 2, read 2; the file ends"},
        {"grid_too_large", "case.dep", "2501 3 10.0\n", "This version of QEL-Wave is statically dimensioned"},
        {"reflection_header", "forward.dat", "4 3 10.01\n", "Wrong forward reflection field file"},
        {"options_not_a_number", "case.opt", "x !iprp\n",
         "ERROR: Options file case.opt, line 1: expected an integer before !iprp, found \"x\""},
    };
    for (const auto& c : cases) {
        write_case();
        // Must come before the row's own file is written: the last row replaces case.opt itself
        // and would otherwise be overwritten.
        write("case.opt", "1 0 0 0 1 0 0 0 2 /\n2 2\n0\n");
        write(c.file, c.text);
        EXPECT_EQ(run("case.sim"), 1) << c.name;
        EXPECT_TRUE(has_line("stdout.txt", c.line)) << c.name;
        EXPECT_TRUE(has_line("QEL_DIAG.txt", c.line)) << c.name;
        EXPECT_FALSE(has_line("stdout.txt", "   Press any key to continue.")) << c.name;
        // write_case does not rewrite forward.dat, so it would carry over into the following rows;
        // removing it where it was never written does no harm.
        fs::remove(dir_ / "forward.dat");
    }
}

TEST_F(WaveSetupRun, TooManyRunupCellsEndWithStatusOne) {
    write_case();
    std::string text = "80001\n";
    // One line over the limit of 80000. All repeat cell (2, 2), so the limit has to count lines,
    // not distinct cells.
    for (int k = 0; k < 80001; ++k) text += "2 2 2 1.0\n";
    write("case.str", text);
    EXPECT_EQ(run("case.sim"), 1);
    for (const char* line : {"It has a limit of total wave run-up cells  = 80000.",
                             "Please revise the data in *.struct file and re-run."}) {
        EXPECT_TRUE(has_line("stdout.txt", line)) << line;
        EXPECT_TRUE(has_line("QEL_DIAG.txt", line)) << line;
    }
}

TEST_F(WaveSetupRun, MissingSimulationFileEndsWithStatusOne) {
    EXPECT_EQ(run("nope.sim"), 1);
    EXPECT_TRUE(has_line("stdout.txt", " ERROR: nope.sim does not exist"));
}

TEST_F(WaveSetupRun, MissingStructureFileStaysMissing) {
    write_case();
    fs::remove(dir_ / "case.str");
    EXPECT_EQ(run("case.sim"), 0);
    // Opening the absent file for reading must not create an empty one.
    EXPECT_FALSE(fs::exists(dir_ / "case.str"));
}

TEST_F(WaveSetupRun, LongPathIsUsedWhole) {
    // Each pass adds 51 characters: five give 255, the sixth 306, which ends the loop.
    std::string folder;
    while (folder.size() < 290) folder += std::string(50, 'p') + "/";
    write_case(folder);
    ASSERT_GT((dir_ / folder / "case.sim").string().size(), 300u);
    EXPECT_EQ(run("'" + folder + "case.sim'"), 0);
    EXPECT_TRUE(has_line("stdout.txt", "Total Struc 1 Cell(s)= 1"));
    // The log belongs beside the simulation file, not in the working folder.
    EXPECT_TRUE(fs::exists(dir_ / folder / "QEL_DIAG.txt"));
}

TEST_F(WaveSetupRun, StdDatOverrideIsLogged) {
    write_case();
    // Only the seventh value is not zero, and the message names only that one, iwet.
    write("std.dat", "0 0 0 0 0 0 1\n");
    EXPECT_EQ(run("case.sim"), 0);
    const std::string line = "*** std.dat in the working folder replaces options: iwet=1 ***";
    EXPECT_TRUE(has_line("stdout.txt", line));
    EXPECT_TRUE(has_line("QEL_DIAG.txt", line));
}

}  // namespace
