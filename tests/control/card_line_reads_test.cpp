// How far the readers read a card line, and what of it they leave: the
// notes the card loop names text left from, the text a card does not take,
// and a card whose value is the rest of its line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/card_readers.hpp"
#include "control/fatal.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

// A scratch folder for the log of a test, removed at its end.
struct log_folder {
    fs::path dir = fs::temp_directory_path() / ("qel_card_line_reads_" + std::to_string(::getpid()));
    log_folder() {
        fs::create_directories(dir);
        diag_set_file((dir / "QEL_DIAG.txt").string());
    }
    ~log_folder() {
        diag_set_file("QEL_DIAG.txt");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The lines of the fatal message `f` ends the run with.
template <class F>
std::string fatal_text(F f) {
    try {
        f();
    } catch (const fatal& e) {
        return e.what();
    }
    return "no error";
}

// A card file standing on its first line, as the card loop offers it, with
// the notes of its lines started there.
line_reader card_at_first(const std::string& text) {
    line_reader cards = line_reader::from_text(text, "case.qecards");
    EXPECT_TRUE(cards.next());
    card_line_reads_start(cards);
    return cards;
}

std::string rest_of(long line) {
    for (const card_line_note& n : card_line_reads())
        if (n.line == line) return n.rest;
    return "<no note>";
}

TEST(CardLineReads, TheTextACardDoesNotTakeEndsAtAComment) {
    const struct {
        std::string rest, ignored;
    } cases[] = {
        {"", ""},
        {"0.05", "0.05"},
        {"  3.0   ", "3.0"},
        {"! a comment", ""},
        {"# a comment", ""},
        {"3.0 ! a comment", "3.0"},
        {"3.0, 4.0 #x", "3.0, 4.0"},
        {"/", ""},  // a lone "/" ends the values
        {"/ 7", "7"},
        {"'a b' c", "'a b' c"},
        {"EST", "EST"},
    };
    for (const auto& c : cases) EXPECT_EQ(card_text_ignored(c.rest), c.ignored) << "[" << c.rest << "]";
}

TEST(CardLineReads, TheReadThatReachedFurthestCountsAndAListRunningOnReadsItsFirstLinesWhole) {
    line_reader cards = card_at_first("HYDRO_TIMESTEP 60 sec 3.0\n");
    float dt = 0.0f;
    card_read_real(cards, "sec", "sec", dt);
    EXPECT_EQ(rest_of(1), "3.0");
    card_line_read(cards, std::string_view("sec 3.0"));  // a shorter read does not count
    EXPECT_EQ(rest_of(1), "3.0");

    // A comment in the unit word's place: the line is read up to it.
    line_reader commented = card_at_first("HYDRO_TIMESTEP 60 ! one minute\n");
    card_read_real(commented, "sec", "sec", dt);
    EXPECT_EQ(rest_of(1), "! one minute");
    EXPECT_EQ(card_text_ignored(rest_of(1)), "");

    // A list read from the card file over three lines.
    line_reader list = card_at_first("TIME_SERIES_1 4 0.0\n1.0 2.0\n3.0 extra\nNEXT\n");
    list.backspace();
    free_reader r(list);
    std::string name;
    std::vector<double> t(5);
    r.read(name);
    r.read(std::span<double>(t));
    card_line_read(list, r);
    EXPECT_EQ(rest_of(1), "");
    EXPECT_EQ(rest_of(2), "");
    EXPECT_EQ(rest_of(3), "extra");

    // Notes of another card file, or of lines before the card, are not kept.
    line_reader other = line_reader::from_text("X 1 2\n", "other.qecards");
    ASSERT_TRUE(other.next());
    card_line_read(other, std::string_view("2"));
    for (const card_line_note& n : card_line_reads()) EXPECT_NE(n.rest, "2");
}

TEST(CardLineReads, TheLeftTextIsNamedWithTheCardAndItsLine) {
    log_folder log;
    testing::internal::CaptureStdout();
    card_line_rest_warning("case.qecards", 12, "MANNINGS_N_CONSTANT 0.02 0.05 ! n", "MANNINGS_N_CONSTANT",
                           "0.05 ! n");
    card_line_rest_warning("case.qecards", 13, "MANNINGS_N_CONSTANT 0.02 ! n", "MANNINGS_N_CONSTANT", "! n");
    const std::vector<std::string> lines = testfiles::split_lines(testing::internal::GetCapturedStdout());
    const std::vector<std::string> expected = {
        "", "WARNING: Text at the end of MANNINGS_N_CONSTANT is ignored: 0.05",
        "  Card: MANNINGS_N_CONSTANT 0.02 0.05 ! n", "  Line 12 of case.qecards", ""};
    EXPECT_EQ(lines, expected);
}

TEST(CardLineReads, ATextValueIsTheRestOfItsLine) {
    const struct {
        std::string line, value;
    } cases[] = {
        {"SIMULATION_LABEL Basin Run 2", "Basin Run 2"},
        {"SIMULATION_LABEL   'Big Bay'  ", "Big Bay"},
        {"SIMULATION_LABEL Basin ! the label", "Basin"},
        {"SIMULATION_LABEL 'Big' Bay", "'Big' Bay"},
    };
    for (const auto& c : cases) {
        line_reader cards = card_at_first(c.line + "\nNEXT 1\n");
        EXPECT_EQ(card_read_text(cards), c.value) << c.line;
        EXPECT_EQ(rest_of(1), "");  // the whole line is the card's
    }
    log_folder log;
    line_reader bare = card_at_first("SIMULATION_LABEL ! none\n");
    testing::internal::CaptureStdout();
    const std::string text = fatal_text([&] { card_read_text(bare); });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(text,
              "ERROR: Invalid Card Specification: SIMULATION_LABEL ! none\n  Missing Card Value\n"
              "  Line 1 of case.qecards");
}

}  // namespace
}  // namespace qel
