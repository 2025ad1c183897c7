#include "control/stopwatch.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/time_calendar.hpp"
#include "support/test_files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Keeps the processor busy for about the given time.
void spin(std::chrono::milliseconds d) {
    const auto end = std::chrono::steady_clock::now() + d;
    volatile double x = 0.0;
    while (std::chrono::steady_clock::now() < end) x = x + 1.0;
}

using qel::testfiles::split_lines;

// A fresh watch table, the log in a temporary folder, no key wait.
class Stopwatch : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qel_watch_" + std::to_string(::getpid()) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
        qel::diag_set_file((dir_ / "QEL_DIAG.txt").string());
        qel::diag_set_console_input(&no_keys_, false);
        qel::watch_defaults();
        qel::watch_init();
    }
    void TearDown() override {
        qel::watch_free();
        qel::diag_set_console_input(nullptr, false);
        qel::diag_set_file("QEL_DIAG.txt");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static std::vector<std::string> console_of(const std::function<void()>& call) {
        ::testing::internal::CaptureStdout();
        call();
        return split_lines(::testing::internal::GetCapturedStdout());
    }
    static std::vector<std::string> fatal_lines(const std::function<void()>& call) {
        ::testing::internal::CaptureStdout();
        EXPECT_THROW(call(), qel::fatal);
        return split_lines(::testing::internal::GetCapturedStdout());
    }

    fs::path dir_;
    std::istringstream no_keys_;
};

TEST_F(Stopwatch, TwoStartStopPairsSumBothIntervals) {
    EXPECT_EQ(qel::watch_start("solver"), 1);
    spin(30ms);
    const double first = qel::watch_stop("solver");
    EXPECT_GE(first, 0.028);
    std::this_thread::sleep_for(400ms);  // not timed
    // The second interval lies within [before, after] of the watch's own
    // clock, however long a loaded machine keeps the test waiting between
    // the calls: had the untimed sleep been counted, it would exceed that
    // span by 0.4 s.
    const double before = qel::wall_seconds();
    EXPECT_EQ(qel::watch_start("solver"), 1);
    spin(30ms);
    const double total = qel::watch_stop(std::nullopt, 1);
    const double after = qel::wall_seconds();
    EXPECT_GE(total - first, 0.028);
    EXPECT_LE(total - first, after - before + 1e-4);  // the untimed sleep is not counted

    const auto lines = console_of([] { qel::watch_print(); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " Watch Name                    Clock Time (sec)   CPU Time (sec)");
    const std::string& row = lines[2];
    ASSERT_EQ(row.size(), 57u);
    EXPECT_EQ(row.substr(0, 31), " solver                        ");
    EXPECT_EQ(row.substr(31, 10), qel::format_f(total, 10, 4));
    EXPECT_EQ(row.substr(41, 6), "      ");
    // The spins used the processor (how much depends on the machine's load).
    EXPECT_GT(std::stod(row.substr(47)), 0.0);
}

TEST_F(Stopwatch, StoppingAStoppedWatchWarnsAndAddsNothing) {
    qel::watch_start("io");
    spin(10ms);
    const double first = qel::watch_stop("io");
    std::this_thread::sleep_for(60ms);
    double again = -1.0;
    const auto lines = console_of([&] { again = qel::watch_stop("io"); });
    EXPECT_EQ(lines, (std::vector<std::string>{"", "WARNING: Trying to stop stopped watch:", "io", ""}));
    EXPECT_EQ(again, first);
    // The gap since the last start is not counted later either: what the
    // next start and stop add lies within the span of the watch's clock
    // around them, which the 60 ms gap before it is not part of.
    const double before = qel::wall_seconds();
    qel::watch_start("io");
    const double after = qel::watch_stop("io");
    const double span = qel::wall_seconds() - before;
    EXPECT_GE(after, first);
    EXPECT_LE(after - first, span + 1e-4);
}

TEST_F(Stopwatch, StartingARunningWatchWarnsAndKeepsItsStartTime) {
    qel::watch_start("grid");
    std::this_thread::sleep_for(30ms);
    const auto lines = console_of([] { qel::watch_start("grid"); });
    EXPECT_EQ(lines, (std::vector<std::string>{"", "WARNING: Trying to starts running watch:", "grid", ""}));
    EXPECT_GE(qel::watch_stop("grid"), 0.028);
}

TEST_F(Stopwatch, NamesCompareOverThirtyCharactersWithCase) {
    const std::string long_name = "a_rather_long_watch_name_for_a_routine";
    const int i = qel::watch_index(long_name);
    EXPECT_EQ(qel::watch_index(long_name.substr(0, 30) + "   "), i);
    EXPECT_EQ(qel::watch_index(long_name.substr(0, 30) + "xyz"), i);
    EXPECT_NE(qel::watch_index("Solver"), qel::watch_index("solver"));
    EXPECT_EQ(qel::watch_index("solver  "), qel::watch_index("solver"));
}

TEST_F(Stopwatch, FiftyWatchesAreAcceptedAndTheFiftyFirstStopsTheRun) {
    for (int k = 1; k <= qel::max_watches; ++k) EXPECT_EQ(qel::watch_index("w" + std::to_string(k)), k);
    EXPECT_EQ(qel::watch_index("w17"), 17);
    EXPECT_EQ(fatal_lines([] { qel::watch_start("w51"); }),
              (std::vector<std::string>{"", "ERROR:  Maximum size of watches 50 exceeded"}));
}

TEST_F(Stopwatch, BadStopRequestsStopTheRun) {
    EXPECT_EQ(fatal_lines([] { qel::watch_stop(std::nullopt); }),
              (std::vector<std::string>{"", "ERROR: Call to watch_stop requires a watch name or index"}));
    EXPECT_EQ(fatal_lines([] { qel::watch_stop(std::nullopt, 51); }),
              (std::vector<std::string>{"", "ERROR:  Invalid watch index: 51 > 50"}));
    EXPECT_EQ(fatal_lines([] { qel::watch_stop(std::nullopt, 0); }),
              (std::vector<std::string>{"", "ERROR:  Invalid watch index: 0 < 1"}));
    // A name never started is created, then found inactive.
    EXPECT_EQ(fatal_lines([] { qel::watch_stop("never"); }),
              (std::vector<std::string>{"", "ERROR:  Trying to stop inactive watch: 1"}));
    EXPECT_EQ(qel::watch_index("never"), 1);
    EXPECT_EQ(fatal_lines([] { qel::watch_stop(std::nullopt, 7); }),
              (std::vector<std::string>{"", "ERROR:  Trying to stop inactive watch: 7"}));
}

TEST_F(Stopwatch, SummaryLine) {
    EXPECT_EQ(console_of([] { qel::watch_summary(); }),
              (std::vector<std::string>{"Watches                         ON"}));
}

}  // namespace
