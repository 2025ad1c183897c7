/*
 * Checks what the diagnostic routines write to the console and to the log file, and how a fatal
 * error ends in an exception. The log name, the held-open state and the console input belong to
 * the diagnostic module rather than to a test object, so the fixture sets them before each test
 * and puts them back afterwards. A typical test captures standard output, issues messages, then
 * compares both outputs line by line. Captures must be ended before a new one of the same stream
 * begins, which is why some results are fetched and dropped.
 */
#include "control/messages.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_files.hpp"

namespace fs = std::filesystem;

namespace {

using qel::testfiles::split_lines;

// Opens the file anew on each call, so it sees only what has already been written out by the log's
// own stream.
std::string read_file(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Each test writes its log into a fresh folder and, for the key wait, reads a
// scripted console that is not a terminal unless the test says otherwise.
class DiagLog : public testing::Test {
protected:
    void SetUp() override {
        // Static, so the number keeps rising across the tests of one process, each of which has
        // its own fixture object.
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("qel_messages_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
        log_ = dir_ / "QEL_DIAG.txt";
        qel::diag_set_file(log_.string());
        // The false says that the input is not a terminal, which keeps an error from stopping for
        // a key.
        qel::diag_set_console_input(&keys_, false);
    }
    void TearDown() override {
        // The log is closed before its folder is removed, and the console input is detached
        // because keys_ ends with the fixture. Resetting the name keeps later tests from writing
        // to a removed folder.
        qel::diag_release_file();
        qel::diag_set_console_input(nullptr, false);
        qel::diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }
    std::vector<std::string> log_lines() const { return split_lines(read_file(log_)); }

    fs::path dir_;
    fs::path log_;
    std::istringstream keys_;
};

using Lines = std::vector<std::string>;

TEST_F(DiagLog, WarningWritesExactlyItsLinesToConsoleAndLogAlike) {
    testing::internal::CaptureStdout();
    qel::diag_warning("Could not read card: ", "  second line   ", "");
    const Lines console = split_lines(testing::internal::GetCapturedStdout());
    // An empty line opens the warning and another closes it; the empty third argument gives a line
    // of its own, hence two at the end. Trailing blanks go, leading ones stay.
    const Lines expected = {"", "WARNING: Could not read card:", "  second line", "", ""};
    EXPECT_EQ(console, expected);
    EXPECT_EQ(log_lines(), expected);
}

TEST_F(DiagLog, OneLineWarningIsFramedByEmptyLines) {
    testing::internal::CaptureStdout();
    qel::diag_warning("Trying to starts running watch: ");
    const Lines console = split_lines(testing::internal::GetCapturedStdout());
    const Lines expected = {"", "WARNING: Trying to starts running watch:", ""};
    EXPECT_EQ(console, expected);
    EXPECT_EQ(log_lines(), expected);
}

TEST_F(DiagLog, MessageWritesBlankLineAsEmptyAndTrimsTrailingBlanks) {
    testing::internal::CaptureStdout();
    qel::diag_message(" ", "Elapsed Simulation Time:      2 hrs,  0 min,   0.000 s     ");
    const Lines console = split_lines(testing::internal::GetCapturedStdout());
    // Plain messages get no prefix and no framing lines. The argument of one blank is trimmed to
    // an empty line.
    const Lines expected = {"", "Elapsed Simulation Time:      2 hrs,  0 min,   0.000 s"};
    EXPECT_EQ(console, expected);
    EXPECT_EQ(log_lines(), expected);
}

TEST_F(DiagLog, MessagesAppendAndRestartEmptiesTheLog) {
    testing::internal::CaptureStdout();
    qel::diag_message("first");
    qel::diag_message("second");
    // Read while the test is still going on: each message is in the file by the time its call
    // returns.
    EXPECT_EQ(log_lines(), (Lines{"first", "second"}));
    qel::diag_restart_file();
    EXPECT_TRUE(fs::exists(log_));
    // Restarting leaves an existing file of size 0 rather than removing it.
    EXPECT_EQ(fs::file_size(log_), 0u);
    qel::diag_message("third");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log_lines(), (Lines{"third"}));
}

TEST_F(DiagLog, LogLinesGoToTheLogOnlyAndPrintLinesToBoth) {
    testing::internal::CaptureStdout();
    qel::diag_log_lines({"  summary line  ", ""});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Trailing blanks are cut here too, but no empty lines are added around the text.
    EXPECT_EQ(log_lines(), (Lines{"  summary line", ""}));

    // A new capture can start because fetching the output above ended the first one.
    testing::internal::CaptureStdout();
    qel::diag_print_lines({" Iteration 1"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Iteration 1\n");
    EXPECT_EQ(log_lines(), (Lines{"  summary line", "", " Iteration 1"}));
}

TEST_F(DiagLog, ErrorWritesItsLinesThenThrowsWithoutPromptWhenNotATerminal) {
    testing::internal::CaptureStdout();
    try {
        qel::diag_error("Invalid Card Specification: HYDRO_TIMESTEP", "  Missing Card Value");
        FAIL() << "diag_error returned";
    } catch (const qel::fatal& e) {
        // The exception text joins the lines with a newline and leaves out the empty line that
        // opens the printed form.
        EXPECT_EQ(std::string(e.what()),
                  "ERROR: Invalid Card Specification: HYDRO_TIMESTEP\n  Missing Card Value");
    }
    // Unlike a warning, an error has no closing empty line.
    const Lines expected = {"", "ERROR: Invalid Card Specification: HYDRO_TIMESTEP", "  Missing Card Value"};
    EXPECT_EQ(split_lines(testing::internal::GetCapturedStdout()), expected);
    EXPECT_EQ(log_lines(), expected);
}

TEST_F(DiagLog, ErrorOnATerminalPromptsOnTheConsoleOnlyAndReadsOneLine) {
    // The leading newline is an empty answer to the prompt. The second line is there to show how
    // much input is taken.
    std::istringstream keys("\nnext answer\n");
    qel::diag_set_console_input(&keys, true);
    testing::internal::CaptureStdout();
    EXPECT_THROW(qel::diag_error("Unsupported Input Grid Type"), qel::fatal);
    const Lines console = split_lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(console, (Lines{"", "ERROR: Unsupported Input Grid Type", "   Press any key to continue."}));
    // The prompt is missing here: it is addressed to the person at the console and is not part of
    // the record.
    EXPECT_EQ(log_lines(), (Lines{"", "ERROR: Unsupported Input Grid Type"}));
    std::string rest;
    std::getline(keys, rest);
    // Exactly one line was consumed, so input meant for later is still in the stream.
    EXPECT_EQ(rest, "next answer");
}

TEST_F(DiagLog, MessageWhileHeldOpenLeavesTheFileOpenAndErrorClosesIt) {
    testing::internal::CaptureStdout();
    qel::diag_hold_file();
    EXPECT_TRUE(qel::diag_file_is_open());
    qel::diag_message("from the wave model");
    qel::diag_warning("a warning");
    EXPECT_TRUE(qel::diag_file_is_open());
    // The file is still held open here, so its lines must be flushed after each message for a
    // second stream to see them.
    EXPECT_EQ(log_lines(), (Lines{"from the wave model", "", "WARNING: a warning", ""}));
    EXPECT_THROW(qel::diag_error("stop"), qel::fatal);
    // An error closes even a held file before the exception leaves, so the log is complete when
    // the caller gets control.
    EXPECT_FALSE(qel::diag_file_is_open());
    testing::internal::GetCapturedStdout();
    // The two empty lines in a row are the end of the warning and the start of the error.
    EXPECT_EQ(log_lines(), (Lines{"from the wave model", "", "WARNING: a warning", "", "", "ERROR: stop"}));
}

TEST_F(DiagLog, ReleaseClosesTheHeldFile) {
    qel::diag_hold_file();
    qel::diag_release_file();
    EXPECT_FALSE(qel::diag_file_is_open());
    testing::internal::CaptureStdout();
    // After the release a message opens the log by itself again.
    qel::diag_message("after release");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log_lines(), (Lines{"after release"}));
}

TEST_F(DiagLog, RenamedLogIsCreatedOnFirstUseAndNotRestarted) {
    const fs::path other = dir_ / "other.log";
    {
        // The inner block closes this stream, so "kept" is on disk before the log is pointed at
        // the file.
        std::ofstream f(other);
        f << "kept\n";
    }
    testing::internal::CaptureStdout();
    qel::diag_message("to the default log");
    qel::diag_set_file(other.string());
    EXPECT_EQ(qel::diag_file(), other.string());
    qel::diag_message("to the renamed log");
    const fs::path fresh = dir_ / "fresh.log";
    qel::diag_set_file(fresh.string());
    qel::diag_message("to a new log");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log_lines(), (Lines{"to the default log"}));
    // Naming an existing file does not empty it; messages are added after its old content.
    EXPECT_EQ(split_lines(read_file(other)), (Lines{"kept", "to the renamed log"}));
    EXPECT_EQ(split_lines(read_file(fresh)), (Lines{"to a new log"}));
}

TEST_F(DiagLog, HeldFileDoesNotCountAsOpenOnceAnotherFileIsNamed) {
    qel::diag_hold_file();
    const fs::path other = dir_ / "other.log";
    qel::diag_set_file(other.string());
    // The question is about the file now named, not about the one that was held before.
    EXPECT_FALSE(qel::diag_file_is_open());
    testing::internal::CaptureStdout();
    qel::diag_message("to the other log");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(split_lines(read_file(other)), (Lines{"to the other log"}));
    // Nothing went to the previously held file, although it was open when the name changed.
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(DiagLog, LogThatCannotBeOpenedIsAFatalErrorNamingTheFile) {
    // The folder in the path does not exist, so the log cannot be created there.
    const std::string missing = (dir_ / "no_such_folder" / "QEL_DIAG.txt").string();
    qel::diag_set_file(missing);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int which = 0; which < 3; ++which) {
        try {
            if (which == 0) qel::diag_message("lost");
            if (which == 1) qel::diag_error("the error itself");
            if (which == 2) qel::diag_restart_file();
            // Records a failure without leaving the function, so the remaining cases still run.
            ADD_FAILURE() << "no fatal error for case " << which;
        } catch (const qel::fatal& e) {
            // The same text is expected for all three calls: when diag_error cannot write its log,
            // the log failure is reported in place of the error it was given.
            EXPECT_EQ(std::string(e.what()), "Could not open diagnostic file: " + missing) << which;
        }
    }
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // With no log to write to, the reason goes to standard error.
    EXPECT_NE(err.find("ERROR: Could not open diagnostic file: " + missing), std::string::npos);
}

}  // namespace
