// The wave model's input files are used or refused, through the program: a
// wind file whose first line is not its header ni nj stops the run naming
// it; a counter file that makes a run pass over wind records is said, and
// deleting it starts the series again; a file the simulation file names and
// the options leave unread is named in a warning; and a first run with
// iwet -3 does not claim to have found the files of an earlier one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

class WaveInputsUsed : public program_fixture {
protected:
    WaveInputsUsed() : program_fixture("qel_wave_inputs_used_") {}

    // A 20 x 3 grid of 50 m cells 5 m deep, one record of a low swell along
    // i, `options` the positional first line of the options file.
    void write_case(const std::string& options, const std::string& more_sim = "") {
        write("case.sim", "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n" + more_sim);
        write("case.opt", options + "\n0\n");
        write("case.dep", "20 3 50.0\n" + value_rows(3, 20, "5"));
        write("case.spc", "1 3\n0.1\n1 0 0 0.1 0\n0 0.2 0\n");
    }
    // The rows of a wind record of the 20 x 3 grid: `u` m/s along i in every cell.
    static std::string pair_rows(const std::string& u) {
        std::string row;
        for (int i = 0; i < 20; ++i) row += (i ? " " : "") + u + " 0";
        return row + "\n" + row + "\n" + row + "\n";
    }
    bool said(const std::string& start) const {
        for (const std::string& l : lines("stdout.txt"))
            if (l.starts_with(start)) return true;
        return false;
    }
    // The heights, periods and directions the run wrote ("wavfld").
    std::string fields() const {
        std::string t;
        for (const std::string& l : lines("wavfld")) t += l + "\n";
        return t;
    }
};

const std::string wind_options = "0 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0";

// The wind file as the reference shows it: its header line ni nj, then
// records. Written without the header (records from line 1) the file
// stops the run naming its first line, where it used to be passed over
// without a word, and leaves no counter file behind.
TEST_F(WaveInputsUsed, AWindFileIsReadFromItsHeaderOrStopsTheRun) {
    write_case(wind_options);
    ASSERT_EQ(run("case.sim"), 0);
    const std::string calm = fields();
    ASSERT_FALSE(calm.empty());
    clear();
    write_case(wind_options, "WIND  case.wnd\n");
    write("case.wnd", "20 3\n1\n" + pair_rows("10"));
    ASSERT_EQ(run("case.sim"), 0);
    EXPECT_NE(fields(), calm);

    clear();
    write_case(wind_options, "WIND  case.wnd\n");
    write("case.wnd", "1\n" + pair_rows("10"));
    EXPECT_EQ(run("case.sim"), 1);
    EXPECT_FALSE(fs::exists(dir_ / "wind1.dat"));  // a run refused does not move the series on
    for (const char* l :
         {"ERROR: Wind file case.wnd, line 1: expected the header ni nj (two integers)", "  Line 1: 1",
          "  A wind file holds the line ni nj, then per record an index line and nj rows of "
          "ni pairs U V"}) {
        EXPECT_TRUE(has_line("stdout.txt", l)) << l;
        EXPECT_TRUE(has_line("QEL_DIAG.txt", l)) << l;
    }
}

// A strong wind in the wind file's first record and calm in its second.
// The first run writes wind1.dat; the same run again in that folder passes
// over the first wind record, takes the calm one and says so; a third run
// passes over both, reads the file again from its start and gives the
// first run's waves. Without wind1.dat the series starts again.
TEST_F(WaveInputsUsed, ACounterFileThatPassesOverWindRecordsIsSaid) {
    write_case(wind_options, "WIND  case.wnd\n");
    write("case.wnd", "20 3\n1\n" + pair_rows("15") + "2\n" + pair_rows("0"));
    const std::string title = "WARNING: The steering-cycle counter file wind1.dat held ";
    ASSERT_EQ(run("case.sim"), 0);
    EXPECT_FALSE(said(title));
    const std::string first = fields();
    ASSERT_FALSE(first.empty());

    ASSERT_EQ(run("case.sim"), 0);
    EXPECT_TRUE(has_line("stdout.txt", title + "1: each record of this run passes over 1 record(s) of the "
                                               "wind file case.wnd before its own"));
    EXPECT_TRUE(has_line(
        "stdout.txt", "  A run continues the series of the run before it in this folder; delete wind1.dat"));
    EXPECT_NE(fields(), first);

    ASSERT_EQ(run("case.sim"), 0);
    EXPECT_TRUE(said(title + "2:"));
    EXPECT_EQ(fields(), first);

    fs::remove(dir_ / "wind1.dat");
    ASSERT_EQ(run("case.sim"), 0);
    EXPECT_FALSE(said(title));
    EXPECT_EQ(fields(), first);
}

// Each file the simulation file names while its option leaves it unread is
// named, with the option and the line that sets it; so is a roller that
// ibre 1 does not feed.
TEST_F(WaveInputsUsed, FilesTheOptionsLeaveUnreadAreNamed) {
    struct unread_case {
        const char* sim_line;
        std::string options;
        std::string file;
        std::vector<std::string> lines;
    };
    const std::string field = "20 3 50.0\n" + value_rows(3, 20, "0.5");
    const unread_case cases[] = {
        {"CURR  f.txt",
         "0 0 0 0 0 /",
         "20 3\n1\n" + value_rows(3, 40, "0"),
         {"WARNING: Wave option icur 0: the current file f.txt is not read",
          "  Using no current (icur 1 or 2 reads the file)"}},
        {"FRIC  f.txt",
         "0 0 0 0 0 /",
         "20 3\n" + value_rows(3, 20, "0.01"),
         {"WARNING: Wave option ibf 0: the friction field file f.txt is not read",
          "  Using the least friction coefficient, 0.001, in every cell (ibf 1 to 3 reads the file)"}},
        {"FREF  f.txt",
         "0 0 0 0 0 /",
         field,
         {"WARNING: Wave option iark 0: the forward-reflection field file f.txt is not read",
          "  Using no forward reflection (iark 2 reads the file)"}},
        {"BREF  f.txt",
         "0 0 0 0 0 0 0 0 0 1 /",
         field,
         {"WARNING: Wave option iarkr 1: the backward-reflection field file f.txt is not read",
          "  Using the constant coefficient arkr (iarkr 2 reads the file)", "  Line 1 of case.opt"}},
        {"SPEC2 f.txt",
         "0 0 0 0 0 /",
         "1 3 1\n0.1\n1 0 0 0.1 0 0 0 0\n0 0.2 0\n",
         {"WARNING: Wave option iview 0: the second spectrum file f.txt is not read",
          "  Using one pass (iview 2 reads the file)"}},
        {"WIND  f.txt",
         "1 0 0 0 0 /",
         "20 3\n1\n" + pair_rows("5"),
         {"WARNING: Wave option iprp 1: the wind file f.txt is not read",
          "  Using the incident spectra alone (iprp 0 or 2, with iwnd 0, read the file)",
          "  Line 1 of case.opt"}},
        {"",
         "0 0 1 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 1",
         "",
         {"WARNING: Wave option iroll 1 has no effect with ibre 1",
          "  Using no roller (the roller is fed by the breaking dissipation of ibre 2)"}},
    };
    for (const unread_case& c : cases) {
        clear();
        write_case(c.options, std::string(c.sim_line) + "\n");
        if (!c.file.empty()) write("f.txt", c.file);
        EXPECT_EQ(run("case.sim"), 0) << c.sim_line;
        for (const std::string& l : c.lines)
            EXPECT_TRUE(has_line("stdout.txt", l)) << c.sim_line << ": " << l;
    }
}

// iwet -3 writes the swell and sea files; a fresh folder has none from an
// earlier run to report, a second run there finds them.
TEST_F(WaveInputsUsed, OnlyAnEarlierRunsPartitionFilesAreReportedFound) {
    write_case("0 0 0 0 0 0 -3 /");
    const std::string line = "Output file of an earlier run found: iwet =";
    ASSERT_EQ(run("case.sim"), 0);
    EXPECT_FALSE(said(line));
    ASSERT_TRUE(fs::exists(dir_ / "swell.wav"));
    ASSERT_EQ(run("case.sim"), 0);
    EXPECT_TRUE(said(line));
}

}  // namespace
}  // namespace qel::runtest
