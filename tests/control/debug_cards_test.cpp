/*
 * Checks how the debug and diagnostic cards change a run_control and the process-wide diagnostic
 * output. Each test builds a card text in memory, offers its cards one at a time to debug_cards,
 * then compares the stored settings, the captured console text and the log on disk. The log name
 * and console input belong to the process and not to the run_control, so the fixture sets them
 * before each test and puts them back afterwards.
 */
#include "control/debug_cards.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A file that can't be opened gives an empty list, the same as an empty file, so tests that expect
// no log check fs::exists instead.
Lines file_lines(const fs::path& p) {
    std::ifstream f(p);
    Lines lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
}

using qel::testfiles::split_lines;

// Runs in a fresh folder that is also the working directory, with the log
// there and no key wait after a fatal error.
class DebugCards : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id keeps test programs running at the same time apart, and the counter does
        // so for tests within one process. A folder left by an earlier process with the same id is
        // removed first.
        dir_ = fs::temp_directory_path() /
               ("qel_debug_cards_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        log_ = dir_ / "QEL_DIAG.txt";
        diag_set_file(log_.string());
        diag_set_console_input(&no_keys_, false);
        debug_defaults(rc_);
    }
    void TearDown() override {
        diag_set_console_input(nullptr, false);
        diag_set_file("QEL_DIAG.txt");
        // The working directory has to move out of dir_ before the folder is deleted, or later
        // tests would start in a directory that no longer exists.
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }

    // Offers the first card of `text` (a card file kept in another folder) as
    // the card loop does; returns whether it was claimed.
    bool offer(line_reader& cards) {
        // Each call moves on by one card, so a second call on the same reader offers the second
        // line.
        EXPECT_TRUE(cards.next());
        free_reader r(cards.line());
        std::string name;
        r.read(name);
        return debug_cards(name, cards, rc_);
    }
    // The path serves as the name shown in messages, and it lies outside dir_ so that a file name
    // resolved against the card's folder would be noticed.
    static line_reader card_file(const std::string& text) {
        return line_reader::from_text(text, "/elsewhere/runs/case.qecards");
    }

    fs::path dir_, old_cwd_, log_;
    std::istringstream no_keys_;
    run_control rc_;
};

TEST_F(DebugCards, DefaultsSwitchDebugOffAndBlankTheMessageLines) {
    rc_.debug_mode = true;
    rc_.msg_lines[3] = "left over";
    debug_defaults(rc_);
    EXPECT_FALSE(rc_.debug_mode);
    for (const std::string& l : rc_.msg_lines) EXPECT_TRUE(l.empty());
}

TEST_F(DebugCards, DebugModeCardsSetTheSwitch) {
    struct Case {
        std::string line;
        bool on;
    };
    const Case cases[] = {{"DEBUG_MODE On", true}, {"DIAGNOSTIC_MODE ON", true}, {"DEBUG_MODE off", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Starting from the opposite value means a card that is claimed but ignored fails the
        // check: for "DEBUG_MODE off" the switch is true beforehand.
        rc_.debug_mode = !c.on;
        line_reader cards = card_file(c.line + "\n");
        EXPECT_TRUE(offer(cards));
        EXPECT_EQ(rc_.debug_mode, c.on);
    }
}

TEST_F(DebugCards, DebugModeYesWarnsAndLeavesItOff) {
    line_reader cards = card_file("DEBUG_MODE yes\n");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(offer(cards));
    const Lines expected = {"",
                            "WARNING: Invalid value for card: DEBUG_MODE",
                            "  Value must be either ON or OFF",
                            "  Unknown word for DEBUG_MODE: yes",
                            "  It takes: ON, OFF (in any letter case)",
                            "  Using OFF",
                            "  Line 1 of /elsewhere/runs/case.qecards",
                            ""};
    EXPECT_EQ(split_lines(testing::internal::GetCapturedStdout()), expected);
    EXPECT_FALSE(rc_.debug_mode);
}

TEST_F(DebugCards, DiagnosticFileIsTakenAsWrittenAndLaterMessagesGoThere) {
    line_reader cards = card_file("DIAGNOSTIC_FILE run_log.txt\n");
    EXPECT_TRUE(offer(cards));
    EXPECT_EQ(rc_.diag_file, "run_log.txt");
    EXPECT_EQ(diag_file(), "run_log.txt");

    testing::internal::CaptureStdout();
    diag_message("after the card");
    // Ends the capture and drops the console copy; only the file matters here.
    testing::internal::GetCapturedStdout();
    // Relative to the working directory, not to the card file's folder.
    EXPECT_EQ(file_lines(dir_ / "run_log.txt"), (Lines{"after the card"}));
    // Nothing was written before the card switched files, so the log named in SetUp was never
    // created.
    EXPECT_FALSE(fs::exists(log_));
}

TEST_F(DebugCards, DiagnosticFileNameMayHoldBlanksWhenQuoted) {
    line_reader cards = card_file("DIAGNOSTIC_FILE 'my log.txt'\n");
    EXPECT_TRUE(offer(cards));
    EXPECT_EQ(rc_.diag_file, "my log.txt");
    EXPECT_EQ(diag_file(), "my log.txt");
}

TEST_F(DebugCards, CardsWithoutValueChangeNothingAndLeaveTheNextCard) {
    // A value other than zero, so that a card without a value resetting the level would show.
    rc_.diag_level = 2;
    const std::string before = rc_.diag_file;
    for (const std::string line : {"DIAGNOSTIC_FILE", "DIAGNOSTIC_LEVEL"}) {
        SCOPED_TRACE(line);
        line_reader cards = card_file(line + "\nHYDRO_TIMESTEP 60\n");
        EXPECT_TRUE(offer(cards));
        // The search for a missing value must stop at the end of its own line; if it ran on,
        // HYDRO_TIMESTEP would be swallowed and this call would find no card.
        ASSERT_TRUE(cards.next());
        EXPECT_EQ(cards.line(), "HYDRO_TIMESTEP 60");
    }
    EXPECT_EQ(rc_.diag_file, before);
    EXPECT_EQ(diag_file(), log_.string());
    EXPECT_EQ(rc_.diag_level, 2);
}

TEST_F(DebugCards, DiagnosticLevelIsStoredAndANonIntegerEndsTheRun) {
    line_reader cards = card_file("DIAGNOSTIC_LEVEL 3\nDIAGNOSTIC_LEVEL high\n");
    EXPECT_TRUE(offer(cards));
    EXPECT_EQ(rc_.diag_level, 3);

    testing::internal::CaptureStdout();
    EXPECT_THROW(offer(cards), fatal);
    const Lines expected = {"", "ERROR: Invalid Card Specification: DIAGNOSTIC_LEVEL high",
                            "  Could not read \"high\" as an integer",
                            "  Line 2 of /elsewhere/runs/case.qecards"};
    EXPECT_EQ(split_lines(testing::internal::GetCapturedStdout()), expected);
    EXPECT_EQ(rc_.diag_level, 3);
}

TEST_F(DebugCards, OtherCardsAreNotClaimedAndNotRead) {
    line_reader cards = card_file("HYDRO_TIMESTEP 60\nNEXT 1\n");
    EXPECT_FALSE(offer(cards));
    // Refusing a card must leave the reader on it, so that another handler can still read its
    // values.
    EXPECT_EQ(cards.line_number(), 1);
    ASSERT_TRUE(cards.next());
    EXPECT_EQ(cards.line(), "NEXT 1");
}

TEST_F(DebugCards, SummaryWritesOnlyWhenDebugModeIsOn) {
    testing::internal::CaptureStdout();
    debug_summary(rc_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(fs::exists(log_));

    rc_.debug_mode = true;
    testing::internal::CaptureStdout();
    debug_summary(rc_);
    const Lines expected = {"", "Debug Mode:                     ON"};
    EXPECT_EQ(split_lines(testing::internal::GetCapturedStdout()), expected);
    // Console and log must hold the same lines, including the leading blank one.
    EXPECT_EQ(file_lines(log_), expected);
}

}  // namespace
}  // namespace qel
