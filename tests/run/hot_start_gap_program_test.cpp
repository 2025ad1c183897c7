// A run continued from a hot start that its output files do not reach.
//
// A rerun of a case with other settings, killed before its first hot start,
// leaves the hot start of the run before it beside its own files; continued
// from that hot start as docs/restarts.md says (INITIAL_CONDITION_FILE), it would go on
// in files whose last records lie before the records the time list asks for
// up to the hot start: a gap, and the records of two runs on either side of
// it. The run says so for each such model-data file, naming the gap; a run
// continued from its own hot start says nothing of the kind and writes the
// files of the run that was not stopped. The kills fall at chosen lines of
// the log (the probe tests/tools/kill_at_write.c), never after a delay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {

namespace {

namespace fs = std::filesystem;

class HotStartGap : public program_fixture {
protected:
    HotStartGap() : program_fixture("qel_hot_start_gap_") {}

    // The basin example, 3 h, levels and velocities every 0.25 h, a hot
    // start every 0.5 h into hs.h5, rain of `rain` m/hr.
    void cards(const std::string& rain, bool continued) {
        copy_example("basin", "basin.qecards",
                     {{"DURATION_RUN 6.0 hrs", "DURATION_RUN 3.0 hrs"},
                      {"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 3.0 0.25"},
                      {"RAIN_VALUE 0.1", "RAIN_VALUE " + rain},
                      {"END_PARAMETERS", std::string(continued ? "INITIAL_CONDITION_FILE ic.h5\n" : "") +
                                             "HOT_START_FILE hs.h5\nHOT_START_INTERVAL 0.5 hrs\nEND_PARAMETERS"}});
    }

    // qel on basin.qecards in `sub`, killed (SIGKILL) as it says it writes
    // the hot start of `hrs`; 137 when killed so.
    int run_killed(const std::string& hrs) {
        const std::string cmd = "cd '" + dir_.string() + "' && env LD_PRELOAD='" + std::string(QEL_KILL_PROBE) +
                                "' QEL_KILL_FILE=QEL_DIAG.txt QEL_KILL_TEXT='Writing Hotstart File at: " + hrs +
                                "' QEL_KILL_AT=1 timeout 120 '" + QEL_EXE +
                                "' basin.qecards </dev/null >stdout.txt 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    std::string said() const { return testfiles::file_text(dir_ / "stdout.txt"); }
};

}  // namespace

// The first run of the case (rain 0.1 m/hr) is killed as it writes its hot
// start of 1.5 h, leaving hs.h5 of 1.0 h; the rerun with rain 0.05 m/hr is
// killed as it writes its first hot start (0.5 h: hs.h5 is still the first
// run's) or its second (1.0 h: hs.h5 is its own of 0.5 h). Each is then
// continued from hs.h5. Continued from the other run's hot start, the
// levels' and velocities' files, whose last records are of 0.5 h, miss the
// record of 0.75 h: each is named with the gap. Continued from its own,
// nothing is said of a gap and the files are those of the rerun not stopped.
TEST_F(HotStartGap, AContinuationWhoseFilesStopShortOfTheHotStartNamesTheGap) {
    struct kill_case {
        const char* name;
        const char* rerun_killed_at;
        bool gap;
    };
    const std::vector<kill_case> rows{
        {"the hot start of the run before", "0.5", true},
        {"the rerun's own hot start", "1.0", false},
    };
    // the rerun alone, in alone/
    cards("0.05", false);
    ASSERT_EQ(run_alone({"basin.qecards", "basin.cart"}, "basin.qecards"), 0);
    for (const kill_case& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* f : {"hs.h5", "ic.h5", "basin_wse.h5", "basin_vel.h5"}) fs::remove(dir_ / f);
        cards("0.1", false);
        ASSERT_EQ(run_killed("1.5"), 137);
        cards("0.05", false);
        ASSERT_EQ(run_killed(r.rerun_killed_at), 137);
        fs::copy_file(dir_ / "hs.h5", dir_ / "ic.h5");
        cards("0.05", true);
        ASSERT_EQ(run("basin.qecards"), 0) << said();
        const std::string out = said();
        for (const char* f : {"basin_wse.h5", "basin_vel.h5"}) {
            const std::string warned = "WARNING: The output file holds no records of the run up to its hot start: " +
                                       std::string(f) +
                                       "\n  Its last record before the hot-start time of 1.0 hrs is of 0.5 hrs; its "
                                       "time list asks for 1 record between them (0.75 hrs)\n";
            EXPECT_EQ(out.find(warned) != std::string::npos, r.gap) << out.substr(0, 3000);
        }
        if (r.gap) continue;
        EXPECT_EQ(out.find("holds no records of the run up to its hot start"), std::string::npos);
        for (const char* f : {"basin_wse.h5", "basin_vel.h5"}) {
            int code = 0;
            const std::string d = testfiles::run_command(
                "h5diff '" + (dir_ / "alone" / f).string() + "' '" + (dir_ / f).string() + "' 2>&1 | head -5",
                code);
            EXPECT_EQ(d, "") << f;
            EXPECT_EQ(code, 0) << f;
        }
    }
}

}  // namespace qel::runtest
