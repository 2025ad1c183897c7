/*
 * Exercises a reader that hands out a text line by line and can step back over lines already read.
 * The tests write exact bytes to a file, or pass text in memory, then drive next, backspace and
 * rewind and compare the lines and line numbers that come back. The reader carries its position
 * between calls, so each expectation depends on the calls before it. Reaching the end is a state
 * that can be left again by stepping back or rewinding.
 */
#include "control/line_reader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/io_error.hpp"

namespace fs = std::filesystem;
using qel::io_error;
using qel::line_reader;

namespace {

class LineReaderFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and clock reading together keep the folders of parallel and successive runs
        // apart.
        dir_ = fs::temp_directory_path() /
               ("qel_line_reader_" + std::to_string(::getpid()) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = dir_ / name;
        // Binary mode keeps "\r\n" and the byte order mark as given on every platform; the
        // temporary stream closes at the end of the statement, before a reader opens the file.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path dir_;
};

// Leaves the reader at its end, which several tests use as their starting state.
std::vector<std::string> all_lines(line_reader& in) {
    std::vector<std::string> v;
    std::string s;
    while (in.next(s)) v.push_back(s);
    return v;
}

}  // namespace

TEST_F(LineReaderFile, ReadsLfCrlfAndAFinalLineWithoutNewlineAlike) {
    line_reader in(write("mixed.txt", "\xEF\xBB\xBFQEL_VERSION 4.1\r\nGRID_FILE a.cart\n\r\n  last line"));
    EXPECT_EQ(all_lines(in),
              (std::vector<std::string>{"QEL_VERSION 4.1", "GRID_FILE a.cart", "", "  last line"}));
    // The empty third line counts, and so does the last one without a newline. The byte order mark
    // and the carriage returns are not part of the lines.
    EXPECT_EQ(in.line_number(), 4);
    EXPECT_FALSE(in.next());
    EXPECT_FALSE(in.next());
    // Failed reads leave the last line in place, however often they are repeated.
    EXPECT_EQ(in.line(), "  last line");
}

TEST_F(LineReaderFile, BackspaceReturnsTheSameLineAgain) {
    line_reader in(write("cards.txt", "A 1\nB 2\nC 3\n"));
    std::string s;
    in.next(s);
    in.next(s);
    in.backspace();
    ASSERT_TRUE(in.next(s));
    EXPECT_EQ(s, "B 2");
    EXPECT_EQ(in.line_number(), 2);
    in.backspace();
    // Two steps back from after "B 2" pass over B and then A, so reading resumes at "A 1".
    in.backspace();
    ASSERT_TRUE(in.next(s));
    EXPECT_EQ(s, "A 1");
    ASSERT_TRUE(in.next(s));
    EXPECT_EQ(s, "B 2");
    ASSERT_TRUE(in.next(s));
    EXPECT_EQ(s, "C 3");
    EXPECT_FALSE(in.next(s));
}

TEST_F(LineReaderFile, BackspaceAfterEndOfFileRereadsTheLastLine) {
    line_reader in(write("one.txt", "ONLY_CARD\n"));
    std::string s;
    ASSERT_TRUE(in.next(s));
    EXPECT_FALSE(in.next(s));
    // The failed read does not count as a line: a single step back returns the last card, not the
    // end.
    in.backspace();
    ASSERT_TRUE(in.next(s));
    EXPECT_EQ(s, "ONLY_CARD");
    EXPECT_FALSE(in.next(s));
}

TEST_F(LineReaderFile, BackspaceAtTheStartDoesNothing) {
    line_reader in(write("two.txt", "first\nsecond\n"));
    in.backspace();
    std::string s;
    ASSERT_TRUE(in.next(s));
    EXPECT_EQ(s, "first");
    in.backspace();
    // The first step goes back before "first"; the second finds nothing to step over and is
    // ignored.
    in.backspace();
    ASSERT_TRUE(in.next(s));
    EXPECT_EQ(s, "first");
}

TEST_F(LineReaderFile, StepsBackThroughTheWholeHistoryAfterEndOfFile) {
    std::string text;
    // One line more than can be stepped back over, so the limit is met before the start of the
    // file is.
    const int n = line_reader::history_depth + 1;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
    line_reader in(write("history.txt", text));
    all_lines(in);
    for (int i = 0; i < line_reader::history_depth; ++i) in.backspace();
    EXPECT_THROW(in.backspace(), std::logic_error);
    std::string s;
    for (int i = 2; i <= n; ++i) {
        ASSERT_TRUE(in.next(s));
        EXPECT_EQ(s, "line " + std::to_string(i));
        EXPECT_EQ(in.line_number(), i);
    }
    EXPECT_FALSE(in.next(s));
}

TEST_F(LineReaderFile, RewindStartsAgainFromTheFirstLine) {
    line_reader in(write("rw.txt", "\xEF\xBB\xBFone\ntwo\n"));
    all_lines(in);
    in.rewind();
    EXPECT_EQ(in.line_number(), 0);
    // The byte order mark is dropped on the second pass as well.
    EXPECT_EQ(all_lines(in), (std::vector<std::string>{"one", "two"}));
}

TEST_F(LineReaderFile, ReadsLongFilesAndLongLinesWithoutLimit) {
    const int n = 200000;
    std::string text;
    // Each number takes at most 7 bytes with its newline, so 8 per line also leaves room for the
    // long line.
    text.reserve(n * 8);
    for (int i = 1; i <= n; ++i) text += std::to_string(i) + "\n";
    const std::string long_line(100000, 'x');
    text += long_line + "\n";
    line_reader in(write("long.txt", text));
    std::string s;
    long count = 0;
    while (in.next(s)) ++count;
    EXPECT_EQ(count, n + 1);
    EXPECT_EQ(in.line(), long_line);
}

TEST_F(LineReaderFile, MissingFileIsAnOpenErrorNamingTheFile) {
    const fs::path p = dir_ / "absent.qecards";
    try {
        line_reader in(p);
        // Reached only if the constructor does not throw; FAIL then ends the test.
        FAIL() << "no exception";
    } catch (const io_error& e) {
        EXPECT_EQ(e.what_kind(), io_error::kind::cannot_open);
        EXPECT_EQ(e.file(), p.string());
    }
}

TEST(LineReaderText, ReadsTextHeldInMemory) {
    auto in = line_reader::from_text("a\r\nb", "answer");
    EXPECT_EQ(all_lines(in), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(in.name(), "answer");
    in.rewind();
    // Text in memory can be rewound just like a file.
    EXPECT_EQ(all_lines(in), (std::vector<std::string>{"a", "b"}));
}
