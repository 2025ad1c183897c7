// Output a run is asked for and will not write is named before the first
// step, in the log and on the console: a list choice without times, times
// after the end of the run, a list cut at the end, a hot start after the
// end, and cards no module knows. The settings summary lists only the files
// the run writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

struct warning_case {
    const char* name;
    const char* cards;                 // after the grid and time cards
    std::vector<std::string> warning;  // the warning's lines, as they stand in the log
    bool wse_file;                     // the summary lists the water-level file
};

class OutputWarnings : public qel::runtest::program_fixture,
                       public ::testing::WithParamInterface<warning_case> {
protected:
    OutputWarnings() : program_fixture("qel_outwarn_") {}
};

TEST_P(OutputWarnings, EachSilentCaseGivesItsWarningBeforeTheFirstStep) {
    const warning_case& c = GetParam();
    write("basin.cart", qel::runtest::basin_cart());
    write("m.qecards", std::string("QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\n"
                                   "DURATION_RUN 1 hrs\n") +
                           c.cards + "END_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 0) << c.name;
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    const std::vector<std::string> console = lines("stdout.txt");
    long first_step = -1;
    for (std::size_t k = 0; k < log.size() && first_step < 0; ++k)
        if (log[k].starts_with("ntime=")) first_step = static_cast<long>(k);
    ASSERT_GT(first_step, 0) << c.name;

    long warnings = 0;
    for (const std::string& l : log) warnings += l.starts_with("WARNING:") ? 1 : 0;
    if (c.warning.empty()) {
        EXPECT_EQ(warnings, 0) << c.name;
    } else {
        EXPECT_EQ(warnings, 1) << c.name;
        for (const auto* where : {&log, &console}) {
            const long at = find(*where, c.warning.front());
            ASSERT_GE(at, 0) << c.name << ": " << c.warning.front();
            ASSERT_LE(static_cast<std::size_t>(at) + c.warning.size(), where->size()) << c.name;
            EXPECT_EQ(std::vector<std::string>(where->begin() + at,
                                               where->begin() + at + static_cast<long>(c.warning.size())),
                      c.warning)
                << c.name;
        }
        EXPECT_LT(find(log, c.warning.front()), first_step) << c.name;
    }
    EXPECT_EQ(has_line("QEL_DIAG.txt", "  Water Level File:             m_wse.h5"), c.wse_file) << c.name;
    EXPECT_EQ(std::filesystem::exists(dir_ / "m_wse.h5"), c.wse_file) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputWarnings,
    ::testing::Values(
        warning_case{"ListWithTimes", "TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\n", {}, true},
        warning_case{"ListWithoutTimes",
                     "WSE_OUT_TIMES_LIST 2\n",
                     {"WARNING: WSE_OUT_TIMES_LIST 2: time list 2 has no times",
                      "  Give TIME_LIST_2 or TIME_SERIES_2; this output is not written"},
                     false},
        warning_case{"MisspeltCard",
                     "TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIME_LIST 1\n",
                     {"WARNING: Cards not recognised:", "  WSE_OUT_TIME_LIST   line 6"},
                     false},
        warning_case{"ListCutAtTheEnd",
                     "TIME_LIST_1 1 0 2 0.5\nWSE_OUT_TIMES_LIST 1\n",
                     {"WARNING: WSE_OUT_TIMES_LIST 1: time list 1 is cut at the end of the run",
                      "  Last time: 2.0 hrs, end of the run: 1.0 hrs; later times are not written"},
                     true},
        warning_case{"EveryTimeAfterTheEnd",
                     "TIME_SERIES_3 2 5 6\nWSE_OUT_TIMES_LIST 3\n",
                     {"WARNING: WSE_OUT_TIMES_LIST 3: every time of time list 3 is after the end of the run",
                      "  First time: 5.0 hrs, end of the run: 1.0 hrs; this output is not written"},
                     false},
        warning_case{"HotStartAfterTheEnd",
                     "HOT_START_TIME 48\n",
                     {"WARNING: HOT_START_TIME 48.0 hrs is after the end of the run",
                      "  Hot start time: 48.0 hrs, end of the run: 1.0 hrs; no hot start is written"},
                     false},
        warning_case{"HotStartIntervalLongerThanTheRun",
                     "HOT_START_INTERVAL 2\n",
                     {"WARNING: HOT_START_INTERVAL 2.0 hrs is longer than the run",
                      "  Interval: 2.0 hrs, end of the run: 1.0 hrs; no hot start is written"},
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
