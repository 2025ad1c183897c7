#include "run/banner.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "control/time_calendar.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

TEST(Banner, VersionLineShowsVersionRevisionAndBuildKind) {
    struct {
        float version;
        int revision;
        bool release;
        const char* line;
    } cases[] = {
        {4.1f, 46, true, "           QEL2D, Version  4.10.46 RELEASE"},
        {4.1f, 5, false, "           QEL2D, Version  4.10.05 BETA"},
        {12.25f, 7, true, "           QEL2D, Version 12.25.07 RELEASE"},
    };
    for (const auto& c : cases) {
        run_control rc;
        rc.version = c.version;
        rc.revision = c.revision;
        rc.release_flag = c.release;
        const auto lines = banner_lines(rc);
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[5], c.line);
        const bool test_line =
            std::find(lines.begin(), lines.end(),
                      "          This version is for testing purposes only!    ") != lines.end();
        EXPECT_EQ(test_line, !c.release) << c.line;
        EXPECT_EQ(lines.front(), "");
        EXPECT_EQ(lines.back(), "");
        EXPECT_EQ(lines[1], " " + std::string(58, '*'));
        EXPECT_EQ(lines[lines.size() - 2], lines[1]);
        for (std::size_t i = 2; i <= 4; ++i) EXPECT_EQ(lines[i].size(), 56u);  // centred title lines
    }
}

class RunLog : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qel_runlog_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::vector<std::string> log() const {
        std::ifstream f(dir_ / "QEL_DIAG.txt");
        std::vector<std::string> out;
        for (std::string l; std::getline(f, l);) out.push_back(l);
        return out;
    }
    fs::path dir_;
};

TEST_F(RunLog, StartRecordsTheClocksAndWritesTheStartBlock) {
    run_control rc;
    const double before = wall_seconds();
    log_run_start(rc);
    EXPECT_GE(rc.clock_start, before - 0.001);
    EXPECT_LE(rc.clock_start, wall_seconds() + 0.001);
    EXPECT_EQ(rc.clock_last, rc.clock_start);
    const auto lines = log();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], std::string(25, '*'));
    EXPECT_EQ(lines[2], "  START OF SIMULATION");
    // "  " + "  yyyy-mm-dd hh:mm:ss"
    ASSERT_EQ(lines[3].size(), 23u);
    EXPECT_EQ(lines[3].substr(0, 4), "    ");
    EXPECT_EQ(lines[3][8], '-');
    EXPECT_EQ(lines[3][17], ':');
    EXPECT_EQ(lines[4], std::string(25, '*'));
}

TEST_F(RunLog, EndBlockGivesSpeedOnlyForFlowRuns) {
    diag_restart_file();
    run_control rc;
    rc.flow_present = true;
    rc.cpu_start = cpu_seconds();
    rc.clock_start = wall_seconds() - 3600.0;  // started an hour ago
    const double before_end = wall_seconds();
    log_run_end(rc, 3600.0f * 1000.0f);  // 1000 simulated hours
    const double after_end = wall_seconds();
    auto lines = log();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[1], std::string(33, '*'));
    EXPECT_EQ(lines[2], "  END OF SIMULATION");
    EXPECT_TRUE(lines[4].starts_with("  - Clock time:  1 hrs,  0 min, ")) << lines[4];
    const std::string speed_label = "  - Computational Speed: ";
    ASSERT_TRUE(lines[5].starts_with(speed_label)) << lines[5];
    EXPECT_EQ(lines[5].size(), speed_label.size() + 8);
    // the simulated time over the clock time the end block read, somewhere
    // between the clock readings around it (however long a loaded machine
    // took), to the field's two decimals
    const double speed = std::stod(lines[5].substr(speed_label.size()));
    EXPECT_GE(speed, 3.6e6 / (after_end - rc.clock_start) - 0.01) << lines[5];
    EXPECT_LE(speed, 3.6e6 / (before_end - rc.clock_start) + 0.01) << lines[5];
    EXPECT_TRUE(lines[6].starts_with("  - CPU time:   ")) << lines[6];
    EXPECT_EQ(lines[7], std::string(33, '*'));
    // then the count of the run's warnings and the log that holds them
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], " Warnings: none. Diagnostic log: " + (dir_ / "QEL_DIAG.txt").string());

    fs::remove(dir_ / "QEL_DIAG.txt");
    rc.flow_present = false;
    log_run_end(rc, 0.0f);
    lines = log();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_TRUE(lines[5].starts_with("  - CPU time:   "));
}

// A speed too large for its field of 8 is written in full, not as asterisks;
// the warnings of the run are counted and recalled, each kind once, a
// warning that announces a list with the first entry of its list and a mark
// that more follow.
TEST_F(RunLog, EndBlockShowsAFastSpeedInFullAndRecallsTheWarnings) {
    diag_restart_file();
    diag_warning("Cards not recognised:", "  CALC_SEDIMENT_TRANSPORTT   line 21",
                 "  WSE_OUT_TIME_LIST   line 30");
    for (int k = 0; k < 2; ++k)
        diag_warning("SED_OUT_TIMES_LIST 1: the run has no sediment transport",
                     "  Turn it on with CALC_SEDIMENT_TRANSPORT ON; this output is not written");
    const std::size_t before = log().size();
    run_control rc;
    rc.flow_present = true;
    rc.cpu_start = cpu_seconds();
    rc.clock_start = wall_seconds() - 1000.0;
    const double before_end = wall_seconds();
    log_run_end(rc, 3600.0f * 60.0f * 1000.0f);  // 60,000 simulated hours: 216000 s per s
    const double after_end = wall_seconds();
    const auto all = log();
    const std::vector<std::string> lines(all.begin() + static_cast<long>(before), all.end());
    ASSERT_EQ(lines.size(), 12u);
    const std::string speed = lines[5].substr(std::string("  - Computational Speed: ").size());
    EXPECT_EQ(speed.find('*'), std::string::npos) << lines[5];
    // between the speeds of the clock readings around the end block, however
    // long a loaded machine took over it
    EXPECT_GE(std::stod(speed), 2.16e8 / (after_end - rc.clock_start) - 0.01) << lines[5];
    EXPECT_LE(std::stod(speed), 2.16e8 / (before_end - rc.clock_start) + 0.01) << lines[5];
    EXPECT_EQ(speed.size() - speed.find('.'), 3u) << lines[5];  // two decimals
    const std::vector<std::string> end(lines.begin() + 8, lines.end());
    const std::vector<std::string> want = {
        "",
        " Warnings: 3, each with its lines in the diagnostic log " + (dir_ / "QEL_DIAG.txt").string() + ":",
        "   Cards not recognised: CALC_SEDIMENT_TRANSPORTT line 21 ...",
        "   SED_OUT_TIMES_LIST 1: the run has no sediment transport (2 times)",
    };
    EXPECT_EQ(end, want);
    EXPECT_EQ(diag_warning_count(), 3);
    // a new run's log starts the count afresh
    diag_restart_file();
    EXPECT_EQ(diag_warning_count(), 0);
    EXPECT_TRUE(diag_warning_titles().empty());
}

// A warning that comes again from wave run to wave run is one kind at the
// end, with its count and its first and last record, so that the other
// kinds stay in the list; one that came once is recalled as it was written.
TEST_F(RunLog, RecordWarningsOfOneKindAreRecalledOnceWithTheirFirstAndLastRecord) {
    const std::string held = "the growth of the wind sea was held at the model's limits";
    const std::string blocked = "the current blocks the waves (Cg + U <= 0); their energy stops there";
    diag_restart_file();
    for (int run = 1; run <= 73; ++run) {
        const std::string record = "Wave run " + std::to_string(run) + ", spectrum record 1 (id 1)";
        diag_record_warning(record, held, held, "  The action of a cell ...: 3 cells");
        if (run == 40)
            diag_record_warning(record, blocked,
                                "the current blocks the waves (Cg + U <= 0) in 25 cells; "
                                "their energy stops there",
                                "  Frequencies (Hz): 0.3", "  Cells (I, J): (4, 5)");
    }
    for (int k = 0; k < 12; ++k) diag_warning("Kind " + std::to_string(k) + " of the set-up");
    // each written as it stands, the record first
    const std::vector<std::string> written = log();
    EXPECT_EQ(
        std::count(written.begin(), written.end(), "WARNING: Wave run 73, spectrum record 1 (id 1): " + held),
        1);
    const std::vector<std::string> end = diag_warning_summary(4);
    const std::vector<std::string> want = {
        " Warnings: 86, each with its lines in the diagnostic log " + (dir_ / "QEL_DIAG.txt").string() + ":",
        "   The growth of the wind sea was held at the model's limits (73 times; first Wave run 1, spectrum "
        "record "
        "1 (id 1); last Wave run 73, spectrum record 1 (id 1))",
        "   Wave run 40, spectrum record 1 (id 1): the current blocks the waves (Cg + U <= 0) in 25 cells; "
        "their "
        "energy stops there",
        "   Kind 0 of the set-up",
        "   Kind 1 of the set-up",
        "   and 10 more"};
    EXPECT_EQ(end, want);
}

}  // namespace
}  // namespace qel
