/*
 * Exercises the functions that take the value of a single card line: reals with unit words, words
 * from a set, switches, dates, references to datasets and boundary strings, and the checks of
 * ranges and limits. A test builds a line_reader from text, steps onto the card and calls one
 * function. Errors print their lines and throw fatal, which fatal_lines catches to return the
 * printed text; warnings print and let the call return a status or a replacement value. Log file
 * and console input are shared by the whole process, so the fixture sets them before each test and
 * puts them back afterwards.
 */
#include "control/card_readers.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using qel::testfiles::split_lines;

// Each test logs into a fresh folder, which also serves as the flow folder
// for the file-reference cards; a fatal error does not wait for a key.
class CardReaders : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id keeps test programs that run side by side apart, and the counter does the
        // same for the tests within one program.
        dir_ = fs::temp_directory_path() /
               ("qel_card_readers_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // A folder of this name can remain from an earlier process with the same id. It is removed
        // first, because files left in it could make a lookup succeed that ought to fail.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        flow_path_ = dir_.string() + "/";
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        // no_keys_ is an empty stream, so no read from the console can wait for a person. It is
        // handed over by address and has to stay alive until TearDown withdraws it.
        diag_set_console_input(&no_keys_, false);
    }
    void TearDown() override {
        // Both settings go back before the folder is removed, so that neither the log path nor the
        // input pointer refers to something of a finished test.
        diag_set_console_input(nullptr, false);
        diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }

    // A card file holding `text`, positioned on its first line as the card
    // loop leaves it when it offers that card.
    static line_reader cards_at_first(const std::string& text) {
        line_reader cards = line_reader::from_text(text, "case.qecards");
        EXPECT_TRUE(cards.next());
        return cards;
    }

    // One line of text is enough whatever the extension, since the tests here need the file to
    // exist and expect nothing of its content.
    void touch(const std::string& name) const { std::ofstream(dir_ / name) << "x\n"; }

    // The console lines of the fatal error that `f` raises.
    template <class F>
    static Lines fatal_lines(F f) {
        // The capture starts before f and has to be ended on both ways out, because GoogleTest
        // allows one capture of standard output at a time. With no fatal error the text is
        // dropped, the failure recorded and an empty list returned.
        testing::internal::CaptureStdout();
        try {
            f();
        } catch (const fatal&) {
            return split_lines(testing::internal::GetCapturedStdout());
        }
        testing::internal::GetCapturedStdout();
        ADD_FAILURE() << "no fatal error";
        return {};
    }

    fs::path dir_;
    // Ends in a slash, because the expected names are formed by plain joining, as in flow_path_ +
    // "depth.h5".
    std::string flow_path_;
    std::istringstream no_keys_;
};

// ---- real values with unit words ---------------------------------------------

TEST_F(CardReaders, RealValueIsConvertedFromItsUnitWordOrTheDefault) {
    // The status is -1 where the line ends right after the value and 0 where something follows it,
    // be it a unit word, a comment or a "/". Both mean success. The default unit applies whenever
    // no unit word was found, whichever status comes back.
    struct Case {
        std::string line, default_unit, target_unit;
        float value;
        int status;
    };
    // Three hours become 3 x 3600 = 10800 seconds, whether the hours come from the card or from
    // the default. Commas separate values as blanks do, and quotes around a unit word are dropped.
    const Case cases[] = {
        {"HYDRO_TIMESTEP 60", "sec", "sec", 60.0f, -1},
        {"STEERING_INTERVAL 3 hrs", "hrs", "sec", 10800.0f, 0},
        {"STEERING_INTERVAL 3", "hrs", "sec", 10800.0f, -1},
        {"STEERING_INTERVAL 3 ! three hours", "hrs", "sec", 10800.0f, 0},
        {"STEERING_INTERVAL 3 #comment", "hrs", "sec", 10800.0f, 0},
        {"STEERING_INTERVAL 3 hrs", "sec", "sec", 10800.0f, 0},  // the card's word wins
        {"STEERING_INTERVAL,3,hrs", "sec", "sec", 10800.0f, 0},
        {"STEERING_INTERVAL 3 /", "hrs", "sec", 10800.0f, 0},
        {"CURRENT 1.5 'm/s'", "fps", "m/s", 1.5f, 0},
        {"CURRENT 1.5 m/s", "fps", "m/s", 1.5f, 0},  // a "/" inside a word belongs to it
        {"CURRENT 1.5 mps", "fps", "m/s", 1.5f, 0},
        {"ELEVATION -9999 m", "m", "m", -9999.0f, 0},  // with a unit word the value counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        line_reader cards = cards_at_first(c.line + "\n");
        float v = 0.0f;
        EXPECT_EQ(card_read_real(cards, c.default_unit, c.target_unit, v), c.status);
        EXPECT_FLOAT_EQ(v, c.value);
    }
}

TEST_F(CardReaders, RealReaderLeavesTheFileAfterTheCardLine) {
    line_reader cards = cards_at_first("HYDRO_TIMESTEP 60\nNEXT_CARD 1\n");
    float v = 0.0f;
    card_read_real(cards, "sec", "sec", v);
    // The card has no unit word, and the search for one must not run on into the next line, or the
    // loop over the cards would lose NEXT_CARD.
    ASSERT_TRUE(cards.next());
    EXPECT_EQ(cards.line(), "NEXT_CARD 1");
}

TEST_F(CardReaders, MissingRealValueEndsTheRun) {
    // A lone -9999 counts as no value, while "-9999 m" in the table above is an elevation. A "/"
    // ends the values early and ",," leaves the place empty, so neither gives a number.
    for (const std::string line :
         {"STEERING_INTERVAL", "STEERING_INTERVAL -9999", "STEERING_INTERVAL /", "STEERING_INTERVAL ,,hrs"}) {
        SCOPED_TRACE(line);
        // The 3 on the second line is there to be found by a reader that goes on looking past the
        // end of the card; the expected result is still a missing value.
        line_reader cards = cards_at_first(line + "\nNEXT 3\n");
        // The starting value shows that a failed read leaves the caller's variable as it was.
        float v = 1.0f;
        const Lines expected = {"", "ERROR: Invalid Card Specification: " + line, "  Missing Card Value",
                                "  Line 1 of case.qecards"};
        EXPECT_EQ(fatal_lines([&] { card_read_real(cards, "hrs", "sec", v); }), expected);
        EXPECT_EQ(v, 1.0f);
    }
}

TEST_F(CardReaders, NonNumericRealValueEndsTheRunInsteadOfGivingAPlaceholder) {
    line_reader cards = cards_at_first("HYDRO_TIMESTEP sixty sec\n");
    float v = 1.0f;
    const Lines expected = {"", "ERROR: Invalid Card Specification: HYDRO_TIMESTEP sixty sec",
                            "  Could not read \"sixty\" as a number", "  Line 1 of case.qecards"};
    EXPECT_EQ(fatal_lines([&] { card_read_real(cards, "sec", "sec", v); }), expected);
    EXPECT_EQ(v, 1.0f);
}

TEST_F(CardReaders, UnitWordOfAnotherFamilyUnknownOrUnreadableEndsTheRun) {
    struct Case {
        std::string line, first_error_line;
    };
    // The first two words can be read but do not convert to m/s, so the conversion reports them.
    // The third has an opening quote that is never closed, so the word itself cannot be read and
    // the message is about the card.
    const Case cases[] = {
        {"CURRENT 1.5 ft", "ERROR: Unit conversion error"},
        {"CURRENT 1.5 furlongs", "ERROR: Unit conversion error"},
        {"CURRENT 1.5 'm/s", "ERROR: Invalid Card Specification: CURRENT 1.5 'm/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        line_reader cards = cards_at_first(c.line + "\n");
        float v = 0.0f;
        const Lines lines = fatal_lines([&] { card_read_real(cards, "m/s", "m/s", v); });
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.first_error_line);
    }
}

// ---- words from a set ---------------------------------------------------------

TEST_F(CardReaders, WordsMatchByTheRuleOfTheirCard) {
    static constexpr card_word formulas[] = {{"LUND-VARL", 1}, {"VAN_RIJN", 2}, {"WU", 5}};
    // The third number is how many leading characters count for that word: DEYX matches DEY by 3
    // and BAD matches BAILARD by 2. NONE has no such number and must match as a whole, so NONESUCH
    // fails.
    static constexpr card_word leads[] = {{"DEY", 1, 3}, {"BAILARD", 2, 2}, {"NONE", 0}};
    const struct {
        const char* value;
        card_words words;
        card_word_rule rule;
        int code;  // -1: no match
    } cases[] = {
        {"VAN_RIJN", formulas, {}, 2},
        {"VAN_RIJN   ", formulas, {}, 2},  // trailing blanks do not count
        {"VAN-RIJN", formulas, {}, -1},
        {"van_rijn", formulas, {}, -1},
        {"van_rijn", formulas, {.any_case = true}, 2},
        {"VA", formulas, {.first_chars = 2}, 2},
        {"V", formulas, {.first_chars = 2}, -1},
        {"WUX", formulas, {.first_chars = 2}, 5},
        {"WUX", formulas, {.first_chars = 3}, -1},  // "WU " is not "WUX"
        {"DEYX", leads, {}, 1},
        {"DE", leads, {}, -1},
        {"BAD", leads, {}, 2},
        {"NONE", leads, {}, 0},
        {"NONESUCH", leads, {}, -1},
    };
    for (const auto& c : cases) {
        // No match is a null pointer and not a code, because 0 is a valid code, the one of NONE.
        const card_word* w = card_word_match(c.value, c.words, c.rule);
        EXPECT_EQ(w ? w->code : -1, c.code) << c.value;
    }
    EXPECT_EQ(card_word_list(formulas), "LUND-VARL, VAN_RIJN, WU");
    EXPECT_EQ(card_word_list(formulas, {.first_chars = 2, .any_case = true}),
              "LUND-VARL, VAN_RIJN, WU (the first 2 characters count; in any letter case)");
    // The same spelling given twice is listed once. A second spelling with the same code stays,
    // since a card can use either.
    static constexpr card_word aliases[] = {{"m^3/s", 1}, {"m^3/sec", 1}, {"m^3/s", 1}};
    EXPECT_EQ(card_word_list(aliases), "m^3/s, m^3/sec");
}

TEST_F(CardReaders, UnknownWordEndsTheRunOrWarnsWithTheDefault) {
    static constexpr card_word profiles[] = {{"EXPONENTIAL", 1}, {"ROUSE", 2}};
    line_reader good = cards_at_first("CONCENTRATION_PROFILE ROUSE ! the second\n");
    EXPECT_EQ(card_read_word(good, "CONCENTRATION_PROFILE", profiles), 2);

    // The message repeats the card line with its comment, but the word it calls unknown is POWER
    // alone.
    line_reader bad = cards_at_first("CONCENTRATION_PROFILE POWER ! a comment\n");
    EXPECT_EQ(fatal_lines([&] { card_read_word(bad, "CONCENTRATION_PROFILE", profiles); }),
              (Lines{"", "ERROR: Invalid Card Specification: CONCENTRATION_PROFILE POWER ! a comment",
                     "  Unknown word for CONCENTRATION_PROFILE: POWER", "  It takes: EXPONENTIAL, ROUSE",
                     "  Line 1 of case.qecards"}));

    line_reader with_default = cards_at_first("CONCENTRATION_PROFILE POWER\n");
    testing::internal::CaptureStdout();
    // The last argument is the code to fall back on, not a position. The warning shows it as the
    // word that has this code, here EXPONENTIAL for 1.
    EXPECT_EQ(card_read_word_or(with_default, "CONCENTRATION_PROFILE", profiles, {}, 1), 1);
    EXPECT_EQ(
        split_lines(testing::internal::GetCapturedStdout()),
        (Lines{"", "WARNING: Unknown word for CONCENTRATION_PROFILE: POWER", "  It takes: EXPONENTIAL, ROUSE",
               "  Using EXPONENTIAL", "  Line 1 of case.qecards", ""}));

    // ROUSE would be a valid word, but it stands on the next line and so belongs to another card.
    line_reader missing = cards_at_first("CONCENTRATION_PROFILE\nROUSE\n");
    EXPECT_EQ(fatal_lines([&] { card_read_word(missing, "CONCENTRATION_PROFILE", profiles); }),
              (Lines{"", "ERROR: Invalid Card Specification: CONCENTRATION_PROFILE", "  Missing Card Value",
                     "  Line 1 of case.qecards"}));
}

TEST_F(CardReaders, UnitWordOfAnotherFamilyEndsTheRunNamingTheCard) {
    line_reader cards = cards_at_first("GLOBAL_STATISTICS 0 24 1 m\n");
    // The unit word is passed in by the caller and not read from the line; the card line serves
    // for the message. The order of arguments is the word's unit first, then the unit it is to
    // become.
    EXPECT_EQ(fatal_lines([&] { card_check_unit(cards, "m", "sec"); }),
              (Lines{"", "ERROR: Unit conversion error", "    \"To\" and \"from\" units do not match",
                     "    \"To\" Units: sec", "    \"From\" Units: m",
                     "  Time unit words: s, sec, second, seconds, min, minute, minutes, h, hr, hrs, hour, "
                     "hours, d, dy,",
                     "    day, days, w, wk, week, weeks, y, yr, yrs, year, years",
                     "  Card: GLOBAL_STATISTICS 0 24 1 m", "  Line 1 of case.qecards"}));
    card_check_unit(cards, "days", "sec");  // a time: nothing to say
}

// A unit word the card does not take is followed by the words of the card's
// kind that a card can be given (at most 10 characters); where the whole list
// would not fit the nine lines of an error, one word of each unit.
TEST_F(CardReaders, UnitErrorsListTheUnitWordsOfTheCardsKind) {
    const struct {
        const char* line;
        const char* unit;
        const char* target;
        Lines words;
    } cases[] = {
        {"RAIN_VALUE 0.1 m/hrr",
         "m/hrr",
         "m/s",
         {"  Speed unit words: mmps, mm/s, mm/sec, cmps, cm/s, cm/sec, mps, m/s, m/sec, kph, km/hr, km/h, "
          "fps,",
          "    ftps, ft/s, ft/sec, feet/sec, knot, knots, mph, mile/hr, mi/hr, miles/hour, mile/hour, m/min,",
          "    m/hr, m/hrs, meter/hour, ft/min, fpm, feet/min, foot/min, ft/hr, ft/hour, feet/hr, "
          "feet/hour"}},
        {"STEERING_INTERVAL 30 mins",
         "mins",
         "sec",
         {"  Time unit words: s, sec, second, seconds, min, minute, minutes, h, hr, hrs, hour, hours, d, dy,",
          "    day, days, w, wk, week, weeks, y, yr, yrs, year, years"}},
        {"INFLOW 5 m",
         "m",
         "m^3/s",
         {"  Discharge unit words (one of each unit): cms, cmh, cmd, cfs, cfh, cfd, ls, lh, ld, cys, cyh, "
          "cyd"}},
    };
    for (const auto& c : cases) {
        line_reader cards = cards_at_first(std::string(c.line) + "\n");
        // The number and the position of the unit differ from line to line, which does not matter
        // here, as the word to check is handed over separately.
        const Lines lines = fatal_lines([&] { card_check_unit(cards, c.unit, c.target); });
        // At least the empty first line and the two closing lines must stand around the list, or
        // the iterators below would leave the vector.
        ASSERT_GE(lines.size(), 3 + c.words.size()) << c.line;
        EXPECT_LE(lines.size(), 10u) << c.line;  // the empty line and nine lines of the error
        // The word list stands directly before the closing Card and Line lines, so it is cut out
        // by counting from the end, whatever number of lines comes before it.
        EXPECT_EQ(Lines(lines.end() - 2 - static_cast<long>(c.words.size()), lines.end() - 2), c.words)
            << c.line;
        EXPECT_EQ(lines[lines.size() - 2], "  Card: " + std::string(c.line)) << c.line;
    }
}

// ---- ON/OFF switches --------------------------------------------------------------

TEST_F(CardReaders, OnOffValueIsMatchedByItsFirstLettersInAnyCase) {
    struct Case {
        std::string value;
        bool on;
    };
    // The beginning of the word decides, so ONLY switches on and OFFSET switches off.
    const Case cases[] = {{"ON", true},   {"on", true},   {"On", true},     {"ONLY", true},
                          {"OFF", false}, {"off", false}, {"OFFSET", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        line_reader cards = cards_at_first("CALC_SALINITY " + c.value + "\n");
        // Starts as the opposite of the expected result, so a reader that returns 0 without
        // setting the switch is noticed.
        bool on = !c.on;
        EXPECT_EQ(card_read_onoff(cards, on), 0);
        EXPECT_EQ(on, c.on);
    }
}

TEST_F(CardReaders, OnOffValueOtherThanOnOrOffWarnsAndLeavesTheSwitch) {
    line_reader cards = cards_at_first("CALC_SALINITY yes\n");
    bool on = false;
    testing::internal::CaptureStdout();
    // The statuses tell the outcomes apart: 0 for a value taken, -1 for none on the line and -2
    // for a word that is neither ON nor OFF. After -1 and -2 the switch keeps its value, which the
    // warning names.
    EXPECT_EQ(card_read_onoff(cards, on), -2);
    const Lines expected = {"",
                            "WARNING: Invalid value for card: CALC_SALINITY",
                            "  Value must be either ON or OFF",
                            "  Unknown word for CALC_SALINITY: yes",
                            "  It takes: ON, OFF (in any letter case)",
                            "  Using OFF",
                            "  Line 1 of case.qecards",
                            ""};
    EXPECT_EQ(split_lines(testing::internal::GetCapturedStdout()), expected);
    EXPECT_FALSE(on);
}

TEST_F(CardReaders, OnOffCardWithoutValueWarnsAndLeavesTheNextLineToBeReadAsACard) {
    // A comment is no value either, so both texts give the same warning. The switch starts as
    // true, hence "Using ON" where the test before has "Using OFF".
    for (const std::string text : {"DEBUG_MODE\nON\nNEXT_CARD 1\n", "DEBUG_MODE ! a comment\nON\n"}) {
        SCOPED_TRACE(text);
        line_reader cards = cards_at_first(text);
        bool on = true;
        testing::internal::CaptureStdout();
        EXPECT_EQ(card_read_onoff(cards, on), -1);
        const Lines expected = {"",
                                "WARNING: Could not read QEL-Flow Control file card: DEBUG_MODE",
                                "  Missing Card Value",
                                "  Using ON",
                                "  Line 1 of case.qecards",
                                ""};
        EXPECT_EQ(split_lines(testing::internal::GetCapturedStdout()), expected);
        EXPECT_TRUE(on);
        // The line after the card is the next card, not the card's value.
        ASSERT_TRUE(cards.next());
        EXPECT_EQ(cards.line(), "ON");
    }
}

// ---- dates --------------------------------------------------------------------------

TEST_F(CardReaders, DateAndTimeAreReadFromTheirColumns) {
    struct Case {
        std::string line;
        int y, mo, d, h, mi, s;
    };
    // Extra blanks between the parts are accepted, 2000 is a leap year because 400 divides it, and
    // a time without seconds gets 0 for them.
    const Case cases[] = {
        {"STARTING_DATE_TIME 2014-07-25 06:30:00", 2014, 7, 25, 6, 30, 0},
        {"STARTING_DATE_TIME  2000-02-29  23:59:59  ! leap day", 2000, 2, 29, 23, 59, 59},
        {"STARTING_DATE_TIME 2014-07-25 06:30", 2014, 7, 25, 6, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        line_reader cards = cards_at_first(c.line + "\n");
        // The seconds start at -1 so that the expected 0 has to be written by the reader and
        // cannot be left over.
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = -1;
        card_read_date(cards, y, mo, d, h, mi, s);
        EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s}));
    }
}

TEST_F(CardReaders, UnreadableDateEndsTheRunNamingTheLine) {
    // Each line has one defect. In all of them the date part or the absence of a time is reported
    // with the whole card line.
    for (const std::string line : {
             "STARTING_DATE_TIME 2014-7-25 06:30:00",   // one-digit month
             "STARTING_DATE_TIME 2014/07/25 06:30:00",  // no "-"
             "STARTING_DATE_TIME 2014-13-01 06:30:00",  // month out of range
             "STARTING_DATE_TIME 2014-02-29 06:30:00",  // not a leap year
             "STARTING_DATE_TIME 2014-07-25",           // no time
         }) {
        SCOPED_TRACE(line);
        line_reader cards = cards_at_first(line + "\n");
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        const Lines expected = {"", "ERROR: Could not read date: " + line, "  Line 1 of case.qecards"};
        EXPECT_EQ(fatal_lines([&] { card_read_date(cards, y, mo, d, h, mi, s); }), expected);
    }
    // The date is good and hour 25 is not, so the message quotes the time alone instead of the
    // line.
    line_reader cards = cards_at_first("STARTING_DATE_TIME 2014-07-25 25:30:00\n");
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const Lines expected = {"", "ERROR: Could not read date: 25:30:00", "  Line 1 of case.qecards"};
    EXPECT_EQ(fatal_lines([&] { card_read_date(cards, y, mo, d, h, mi, s); }), expected);

    // A year of fewer than four digits would start the run in the first
    // century: refused, blanks before it or not.
    struct short_year_case {
        std::string line, year;
    };
    // Blanks ahead of the year could make up for the missing digits when the date is cut out by
    // columns, so the cases vary their number. The message quotes the year without them.
    for (const short_year_case& c : {short_year_case{"STARTING_DATE_TIME 14-07-25 06:30:00", "14"},
                                     short_year_case{"STARTING_DATE_TIME    14-07-25 06:30:00", "14"},
                                     short_year_case{"STARTING_DATE_TIME   214-07-25 06:30:00", "214"}}) {
        SCOPED_TRACE(c.line);
        line_reader short_year = cards_at_first(c.line + "\n");
        const Lines refused = {"", "ERROR: Could not read date: " + c.line,
                               "  The year must be written with four digits: " + c.year,
                               "  Line 1 of case.qecards"};
        EXPECT_EQ(fatal_lines([&] { card_read_date(short_year, y, mo, d, h, mi, s); }), refused);
    }
}

// ---- dataset references ---------------------------------------------------------------

TEST_F(CardReaders, DatasetPathAloneRefersToTheModelParametersFile) {
    // With a path as the only word, the file is the one passed as second argument, returned as it
    // was given and without the flow folder in front.
    line_reader cards = cards_at_first("BATHYMETRY_DATASET Datasets/Depth\n");
    std::string file, path;
    card_read_dataset(cards, "/runs/case_mp.h5", flow_path_, file, path);
    EXPECT_EQ(file, "/runs/case_mp.h5");
    EXPECT_EQ(path, "Datasets/Depth");
}

TEST_F(CardReaders, DatasetFileIsFoundAsWrittenOrInTheFlowFolder) {
    // Where file names are case sensitive these are two files. Elsewhere the second call writes
    // the first file again, and both lookups still succeed.
    touch("depth.h5");
    touch("DEPTH.H5");
    touch("depth.dat");
    struct Case {
        std::string line, file, path;
    };
    const std::string abs = (dir_ / "depth.h5").string();
    // A bare name is found in the flow folder and comes back with that folder in front, while the
    // full path exists as written and is returned unchanged. Quotes are needed for a path with a
    // blank in it, such as "Datasets/Depth 2".
    const Case cases[] = {
        {"BATHYMETRY_DATASET depth.h5 Datasets/Depth", flow_path_ + "depth.h5", "Datasets/Depth"},
        {"BATHYMETRY_DATASET '" + abs + "' 'Datasets/Depth 2'", abs, "Datasets/Depth 2"},
        {"BATHYMETRY_DATASET DEPTH.H5 Datasets/Depth", flow_path_ + "DEPTH.H5", "Datasets/Depth"},
        {"BATHYMETRY_DATASET depth.dat", flow_path_ + "depth.dat", "earlier"},  // path not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        line_reader cards = cards_at_first(c.line + "\n");
        // The path starts with a value of its own to show that the .dat card, which has no dataset
        // path, leaves the caller's string alone.
        std::string file, path = "earlier";
        card_read_dataset(cards, "case_mp.h5", flow_path_, file, path);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(CardReaders, DatasetCardErrorsEndTheRun) {
    touch("depth.h5");
    std::string file, path;
    {
        // The path is missing: the next card is not taken for it.
        line_reader cards = cards_at_first("BATHYMETRY_DATASET depth.h5\nNEXT_CARD 1\n");
        // Here the message has the card's name only. The case of a file that is not found, further
        // down, quotes the complete card.
        const Lines expected = {"", "ERROR: Could not read dataset card: BATHYMETRY_DATASET",
                                "  Line 1 of case.qecards"};
        EXPECT_EQ(fatal_lines([&] { card_read_dataset(cards, "mp.h5", flow_path_, file, path); }), expected);
    }
    {
        line_reader cards = cards_at_first("BATHYMETRY_DATASET\n");
        const Lines expected = {"", "ERROR: Could not read dataset card: BATHYMETRY_DATASET",
                                "  Line 1 of case.qecards"};
        EXPECT_EQ(fatal_lines([&] { card_read_dataset(cards, "mp.h5", flow_path_, file, path); }), expected);
    }
    {
        line_reader cards = cards_at_first("BATHYMETRY_DATASET missing.h5 Datasets/Depth\n");
        // The file name is reported with the flow folder in front, so the user sees where it was
        // looked for.
        const Lines expected = {"", "ERROR: Could not find file: " + flow_path_ + "missing.h5",
                                "  Card: BATHYMETRY_DATASET missing.h5 Datasets/Depth",
                                "  Line 1 of case.qecards"};
        EXPECT_EQ(fatal_lines([&] { card_read_dataset(cards, "mp.h5", flow_path_, file, path); }), expected);
    }
}

// ---- boundary strings ------------------------------------------------------------------

void parse_reference(std::string_view reference, int& id) {
    // Callback that turns a dataset reference into a string id. It knows one reference and gives
    // -1 for others, so an id of 7 shows that the reader passed on the whole text between the
    // quotes, blanks included.
    id = reference == "Boundary Strings/String 7" ? 7 : -1;
}

TEST_F(CardReaders, CellStringIsReadByTheFileExtensionInAnyCase) {
    for (const char* f : {"a.bid", "b.BID", "c.2dm", "d.h5"}) touch(f);
    struct Case {
        std::string line, file, reference;
        int id;
    };
    // For .bid and .2dm the id is the number on the card: the callback would have given -1 for
    // "3". For .h5 it comes from the callback.
    const Case cases[] = {
        {"BOUNDARY_CELLSTRING a.bid 3", flow_path_ + "a.bid", "3", 3},
        {"BOUNDARY_CELLSTRING b.BID 4", flow_path_ + "b.BID", "4", 4},
        {"BOUNDARY_CELLSTRING c.2dm 12", flow_path_ + "c.2dm", "12", 12},
        {"BOUNDARY_CELLSTRING d.h5 'Boundary Strings/String 7'", flow_path_ + "d.h5",
         "Boundary Strings/String 7", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        line_reader cards = cards_at_first(c.line + "\n");
        std::string file, reference;
        int id = 0;
        card_read_cellstring(cards, flow_path_, file, reference, id, parse_reference);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(reference, c.reference);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(CardReaders, CellStringErrorsEndTheRunNamingTheFileOrCard) {
    touch("e.txt");
    touch("a.bid");
    struct Case {
        std::string line;
        Lines expected;
    };
    // e.txt exists, so what fails is its type. A name with a folder in it, sub/a.bid, is reported
    // as written, although a.bid lies in the flow folder; the bare none.bid is reported with that
    // folder. In the last two cases the file is found and the reference is at fault.
    const Case cases[] = {
        {"BC e.txt 1",
         {"", "ERROR: Unsupported Boundary ID File type: " + flow_path_ + "e.txt",
          "  File must be *.h5, *.2dm, or *.bid"}},
        {"BC sub/a.bid 1",
         {"", "ERROR: Could not find Boundary ID file: sub/a.bid", "  Card: BC sub/a.bid 1",
          "  Line 1 of case.qecards"}},
        {"BC none.bid 1",
         {"", "ERROR: Could not find Boundary ID file: " + flow_path_ + "none.bid", "  Card: BC none.bid 1",
          "  Line 1 of case.qecards"}},
        {"BC a.bid x",
         {"", "ERROR: Invalid Card Specification: BC a.bid x", "  Could not read \"x\" as a string id",
          "  Line 1 of case.qecards"}},
        {"BC a.bid",
         {"", "ERROR: Invalid Card Specification: BC a.bid", "  Missing Card Value",
          "  Line 1 of case.qecards"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        line_reader cards = cards_at_first(c.line + "\n");
        std::string file, reference;
        // The id is checked only where reading succeeds; here the printed lines are the whole
        // result.
        int id = 0;
        EXPECT_EQ(fatal_lines(
                      [&] { card_read_cellstring(cards, flow_path_, file, reference, id, parse_reference); }),
                  c.expected);
    }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// ---- ranges of card values ------------------------------------------------------

TEST_F(CardReaders, RangeCheckRefusesValuesOutsideTheRangeAndEveryNonFiniteValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        card_range range;
        double value;
        bool held;
        std::string shown;  // the range as the message writes it
    };
    // Bounds are exact, with no tolerance: 1e-30 is greater than 0, and -0.0 equals 0 and is
    // refused. The two flags of a range open its lower and upper end, so {0, 9e34, true, false}
    // excludes 0 and includes 9e34. A lower bound as far out as -1e300 is left out of the text,
    // which gives "at most 365".
    const Case cases[] = {
        {card_range::positive(), 1.0e-30, true, "greater than 0"},
        {card_range::positive(), 0.0, false, "greater than 0"},
        {card_range::positive(), -0.0, false, "greater than 0"},
        {card_range::positive(), inf, false, "greater than 0"},
        {card_range::at_least(0.0), 0.0, true, "at least 0"},
        {card_range::at_least(0.0), -1.0e-30, false, "at least 0"},
        {card_range::between(0, 23), 23.0, true, "from 0 to 23"},
        {card_range::between(0, 23), 23.5, false, "from 0 to 23"},
        {card_range{0.0, 9.0e34, true, false}, 9.0e34, true, "greater than 0 and at most 9e+34"},
        {card_range{-1.0e300, 365.0}, 366.0, false, "at most 365"},
        {card_range::any(), -1.0e30, true, "a finite number"},
        {card_range::any(), nan, false, "a finite number"},
        {card_range::any(), -inf, false, "a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown + " " + std::to_string(c.value));
        // NaN compares false with everything and the infinities lie beyond no stated bound of
        // any(), so a range has to refuse them as non-finite and not by its limits.
        EXPECT_EQ(c.range.holds(c.value), c.held);
        EXPECT_EQ(c.range.describe(), c.shown);
    }

    line_reader cards = cards_at_first("WATER_DENSITY -5 kg/m^3\n");
    // The value checked is the argument; the card line is there for the message. The caller can
    // therefore check a value after its unit conversion.
    EXPECT_EQ(fatal_lines([&] { card_check_range(cards, "WATER_DENSITY", -5.0, card_range::positive()); }),
              (Lines{"", "ERROR: Invalid Card Specification: WATER_DENSITY -5 kg/m^3",
                     "  WATER_DENSITY must be greater than 0: -5", "  Line 1 of case.qecards"}));
    card_check_range(cards, "WATER_DENSITY", 1025.0, card_range::positive());  // no error
}

TEST_F(CardReaders, CountOutsideItsLimitsIsClampedWithAWarning) {
    line_reader cards = cards_at_first("PRESSURE_ITERATIONS 2147483647\n");
    testing::internal::CaptureStdout();
    // The limit replaces the value and the run goes on, unlike a range check, which ends it.
    // 2147483647 is the largest 32-bit int and becomes 1000, and -3 becomes 1.
    EXPECT_EQ(card_clamp_count(cards, "PRESSURE_ITERATIONS", 2147483647LL, 1, 1000), 1000);
    EXPECT_EQ(card_clamp_count(cards, "PRESSURE_ITERATIONS", -3, 1, 1000), 1);
    EXPECT_EQ(card_clamp_count(cards, "PRESSURE_ITERATIONS", 50, 1, 1000), 50);
    // Two warnings for three calls: 50 lies within the limits and passes silently. Each warning
    // has an empty line before and after it, hence the two in a row between them.
    EXPECT_EQ(
        split_lines(testing::internal::GetCapturedStdout()),
        (Lines{"", "WARNING: PRESSURE_ITERATIONS 2147483647 is above its limit of 1000", "  Using 1000",
               "  Line 1 of case.qecards", "", "", "WARNING: PRESSURE_ITERATIONS -3 is below its limit of 1",
               "  Using 1", "  Line 1 of case.qecards", ""}));
}

TEST_F(CardReaders, RealOutsideItsLimitsIsCutWithAWarningAndAnUnusedCardIsNamed) {
    line_reader cards = cards_at_first("CONVEYANCE_COEFFICIENT 3.0\n");
    testing::internal::CaptureStdout();
    // Works as the clamp for counts does, with real limits: 3 becomes 1, -0.5 becomes 0, and 0.25
    // is returned without a warning.
    EXPECT_EQ(card_clamp_real(cards, "CONVEYANCE_COEFFICIENT", 3.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(card_clamp_real(cards, "CONVEYANCE_COEFFICIENT", -0.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(card_clamp_real(cards, "CONVEYANCE_COEFFICIENT", 0.25f, 0.0f, 1.0f), 0.25f);
    // Changes no value: it warns that the card has no effect, and the text passed last becomes the
    // second line of the warning.
    card_not_used(cards, "CONVEYANCE_COEFFICIENT", "The run uses 1");
    EXPECT_EQ(
        split_lines(testing::internal::GetCapturedStdout()),
        (Lines{"", "WARNING: CONVEYANCE_COEFFICIENT 3 is above its limit of 1", "  Using 1",
               "  Line 1 of case.qecards", "", "",
               "WARNING: CONVEYANCE_COEFFICIENT -0.5 is below its limit of 0", "  Using 0",
               "  Line 1 of case.qecards", "", "", "WARNING: CONVEYANCE_COEFFICIENT is read and not used",
               "  The run uses 1", "  Line 1 of case.qecards", ""}));
}

TEST_F(CardReaders, UnknownUnitWordNamesTheCardAndItsLine) {
    line_reader cards = cards_at_first("DRYING_DEPTH 0.05 parsecs\n");
    float v = 0.0f;
    EXPECT_EQ(
        fatal_lines([&] { card_read_real(cards, "m", "m", v); }),
        (Lines{
            "", "ERROR: Unit conversion error", "    Unknown \"from\" unit type: parsecs",
            "  Length unit words: um, micron, microns, mm, millimeter, cm, centimeter, m, meter, meters, km,",
            "    kilometer, kilometers, in, inch, inches, ft, feet, foot, yd, yds, yard, yards, sm, smi, "
            "mile,",
            "    mi, statmi, nm, nmi, nautmi", "  Card: DRYING_DEPTH 0.05 parsecs",
            "  Line 1 of case.qecards"}));
    // A second is a known unit but not a length, so the message speaks of units that do not match
    // and not of an unknown one. It still ends with the line of the card.
    line_reader other = cards_at_first("DRYING_DEPTH 0.05 sec\n");
    const Lines lines = fatal_lines([&] { card_read_real(other, "m", "m", v); });
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "    \"To\" and \"from\" units do not match");
    EXPECT_EQ(lines.back(), "  Line 1 of case.qecards");
}

}  // namespace
}  // namespace qel
