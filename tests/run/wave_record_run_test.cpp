// End-to-end runs of the wave model's record loop: a wave-only run over the
// records of its spectrum file, and the exit status of a spectrum file
// beyond the model's limits with standard input closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "program_fixture.hpp"

namespace {

class WaveRecordRun : public qel::runtest::program_fixture {
protected:
    WaveRecordRun() : program_fixture("qel_wave_records_") {}

    void write_case(const std::string& spec) {
        write("case.sim", "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n");
        write("case.opt", "0 0 0 0 0 /\n0\n");
        write("case.dep", "3 3 10.0\n2 2 2\n2 2 2\n2 2 2\n");
        write("case.spc", spec);
    }
};

TEST_F(WaveRecordRun, EveryRecordThenANormalEnd) {
    write_case("1 2\n0.1\n1 0 0 0.1 0\n1 1\n2 0 0 0.1 0\n1 1\n");
    EXPECT_EQ(run("case.sim"), 0);
    // the record lines stand in the log, not on the console
    EXPECT_EQ(count("QEL_DIAG.txt", "inside time loop, itms =  2"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "Wave Input Index =       2"), 1);
    EXPECT_EQ(count("stdout.txt", "inside time loop, itms =  2"), 0);
    EXPECT_TRUE(lines("stderr.txt").empty());
}

// The wave beach example, both of its simulation files: the console shows
// the set-up, the start and the success of the wave run; the lines of its two
// records (option table, record lines, every column) stand in the log.
TEST_F(WaveRecordRun, WaveBeachShowsItsRunAndLogsItsColumns) {
    copy_example("wave-beach", "beach.sim", {});
    for (const char* sim : {"beach.sim", "beach_h5.sim"}) {
        SCOPED_TRACE(sim);
        ASSERT_EQ(run(sim), 0);
        const auto out = lines("stdout.txt");
        for (const char* start :
             {"Column ", "Average wave height", "inside time loop", "isteer,iidate", "iprp "})
            EXPECT_EQ(std::count_if(out.begin(), out.end(),
                                    [&](const std::string& l) { return l.starts_with(start); }),
                      0)
                << start;
        EXPECT_EQ(count("stdout.txt", "*** Starting QEL-Wave run ***"), 1);
        EXPECT_EQ(count("stdout.txt", "*** QEL-Wave run succesful ***"), 1);
        EXPECT_EQ(count("stdout.txt", "  Spectrum records run: 2"), 1);
        EXPECT_EQ(count("stdout.txt", "Constant dx= 5.0"), 1);  // the set-up stays on the console
        // every column of both records in the log, not every tenth
        const auto log = lines("QEL_DIAG.txt");
        const auto columns = std::count_if(log.begin(), log.end(),
                                           [](const std::string& l) { return l.starts_with("Column "); });
        EXPECT_EQ(count("QEL_DIAG.txt", "Column  1"), 2);
        EXPECT_EQ(count("QEL_DIAG.txt", "Column  9"), 2);
        EXPECT_GT(columns, 100);
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& l) { return l.starts_with("Average wave height = "); }),
                  columns);
        EXPECT_EQ(count("QEL_DIAG.txt", "*** QEL-Wave run succesful ***"), 1);
    }
}

TEST_F(WaveRecordRun, TooManyFrequenciesEndWithStatusOneWithoutWaiting) {
    std::string freqs;
    for (int k = 1; k <= 51; ++k) freqs += std::to_string(0.01 * k) + " ";
    write_case("51 35\n" + freqs + "\n");
    EXPECT_EQ(run("case.sim", 20), 1);
    const auto out = lines("stdout.txt");
    const long at = find(out, "ERROR: Number of input frequencies  51");
    ASSERT_GE(at, 0);
    EXPECT_EQ(out[static_cast<std::size_t>(at + 1)], "  is larger than then maximum value of  50");
    EXPECT_FALSE(has_line("stdout.txt", "   Press any key to continue."));
}

}  // namespace
