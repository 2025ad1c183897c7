// Hot-start cards, defaults and summary.
#include "io/hotstart_cards.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/time_calendar.hpp"
#include "io_test_support.hpp"

namespace qel {
namespace {

using Lines = std::vector<std::string>;

// Each test gets its own control block, set to the defaults with /runs/bay/ as the directory, so
// cards read in one test cannot show in the next.
struct HotstartCards : testing::Test {
    void SetUp() override { hotstart_defaults(hs, "/runs/bay/"); }

    // Offers each card line to the module as the card loop does; returns the
    // names it did not claim.
    Lines cards(const std::string& text, double start_day = 0.0) {
        line_reader in = line_reader::from_text(text, "bay.qecards");
        Lines unclaimed;
        while (in.next()) {
            // Only the card name is taken through this reader; the module is handed the line
            // reader itself and takes the value from the current line.
            free_reader r(in.line());
            std::string name;
            // A line without a name is skipped, so it is neither offered to the module nor
            // reported as unclaimed.
            if (r.read(name) != read_status::ok || name.empty()) continue;
            if (!hotstart_cards(name, in, hs, start_day)) unclaimed.push_back(name);
        }
        return unclaimed;
    }

    hotstart_ctl hs;
};

TEST_F(HotstartCards, DefaultsAreAColdStartWithoutOutputAndSummaryShowsIt) {
    EXPECT_TRUE(hs.cold_start);
    EXPECT_FALSE(hs.hs_on);
    EXPECT_EQ(hs.hs_file, "/runs/bay/Hot_Start.h5");
    EXPECT_EQ(hs.ic_file, "Initial_Cond_File.h5");
    EXPECT_EQ(hs.ic_path, "Datasets/");
    EXPECT_EQ(hs.hs_path, "Datasets/");
    // Both markers for a time that is not known lie below zero, because 0 is itself a time a run
    // can restart from.
    EXPECT_FLOAT_EQ(hs.ic_time, -999.0f);
    EXPECT_FLOAT_EQ(hs.last_out_time, -1.0f);
    EXPECT_EQ(hotstart_summary_lines(hs), (Lines{"", "Cold Start"}));
    EXPECT_EQ(cards("MANNINGS_N 0.02\n"), Lines{"MANNINGS_N"});
}

TEST_F(HotstartCards, InitialConditionFileCards) {
    struct c {
        const char* card;
        bool cold;
        const char* file;
    };
    // NoNe.h5 and Default_ic.h5 are taken as none is: the start stays cold and ic_file becomes
    // NONE. A bare name gets the directory in front, so run1.h5 becomes /runs/bay/run1.h5, while
    // ../prev/run1.h5 has a path of its own and stays as written.
    for (const c& k :
         {c{"INITIAL_CONDITION_FILE none", true, "NONE"}, c{"INITIAL_CONDITION_FILE NoNe.h5", true, "NONE"},
          c{"INITIAL_STARTUP_FILE Default_ic.h5", true, "NONE"},
          c{"INITIAL_CONDITION_FILE run1.h5", false, "/runs/bay/run1.h5"},
          c{"INITIAL_STARTUP_FILE ../prev/run1.h5", false, "../prev/run1.h5"},
          c{"INITIAL_CONDITION_FILE \"my run.h5\"", false, "/runs/bay/my run.h5"}}) {
        // The defaults are restored for each row; otherwise a row could pass on the values left by
        // the one before it.
        hotstart_defaults(hs, "/runs/bay/");
        EXPECT_TRUE(cards(std::string(k.card) + "\n").empty());
        EXPECT_EQ(hs.cold_start, k.cold) << k.card;
        EXPECT_EQ(hs.ic_file, k.file) << k.card;
    }
    // The summary then names a hot start.
    cards("INITIAL_CONDITION_FILE run1.h5\n");
    // Entry 0 is the blank line, so the heading is entry 1.
    EXPECT_EQ(hotstart_summary_lines(hs)[1], "Hot Start");
}

TEST_F(HotstartCards, OutputTimeAndIntervalTogetherInTheSummary) {
    EXPECT_TRUE(cards("HOT_START_TIME 12\nHOT_START_INTERVAL 6\n").empty());
    EXPECT_TRUE(hs.hs_on && hs.hs_single && hs.hs_recurring);
    EXPECT_EQ(hotstart_summary_lines(hs), (Lines{"", "Cold Start", "  Hot Start Output Time:       12.00 hrs",
                                                 "  Hot Start Recurring Interval:   6.00 hrs"}));
}

TEST_F(HotstartCards, UnitWordsOnTheTimesAndOnTheInterval) {
    // Times are held in hours: 30 min gives 30 / 60 = 0.5, 2 days give 48 and 3 min give 3 / 60 =
    // 0.05.
    cards("HOT_START_TIME 30 min\nINITIAL_CONDITION_TIME 2 days\nAUTO_HOT_START_INTERVAL 3 min\n");
    EXPECT_FLOAT_EQ(hs.hs_time, 0.5f);
    EXPECT_FLOAT_EQ(hs.ic_time, 48.0f);
    EXPECT_FLOAT_EQ(hs.hs_interval, 0.05f);
    cards("HOT_START_INTERVAL 3 days\n");
    EXPECT_EQ(hotstart_summary_lines(hs).back(), "  Hot Start Recurring Interval:  72.00 hrs");
    cards("HOT_START_OUTPUT_INTERVAL 1.5\n");
    EXPECT_FLOAT_EQ(hs.hs_interval, 1.5f);  // the last card wins
}

TEST_F(HotstartCards, DateCardCountsFromTheStartDay) {
    const double start = julian_date(2014, 7, 25, 6, 30, 0);
    // The date on the card lies exactly one day after the start, which is held as 24 hours.
    cards("INITIAL_CONDITION_DATE_TIME 2014-07-26 06:30:00\n", start);
    EXPECT_FLOAT_EQ(hs.ic_time, 24.0f);
}

// The start date may come after the date of the initial condition: once all
// cards are read the time is counted from the start day of the run; a time
// card after the date card takes its place.
TEST_F(HotstartCards, DateCardBeforeTheStartDateCountsFromTheRunsStartDay) {
    const double start = julian_date(2014, 7, 25, 6, 30, 0);
    cards("INITIAL_CONDITION_DATE_TIME 2014-07-26 06:30:00\n", 0.0);  // no start date yet
    hotstart_settle(hs, start, 60.0);
    EXPECT_FLOAT_EQ(hs.ic_time, 24.0f);
    // The second settle must not bring the earlier date back: ic_time has to stay at 6 and not
    // return to 24.
    cards("INITIAL_CONDITION_TIME 6\n", start);
    hotstart_settle(hs, start, 60.0);
    EXPECT_FLOAT_EQ(hs.ic_time, 6.0f);
}

TEST_F(HotstartCards, IntervalOfZeroOrBelowEndsTheRun) {
    for (const char* line : {"HOT_START_INTERVAL 0", "HOT_START_INTERVAL -6 hrs"}) {
        const std::string text = iotest::fatal_text([&] { cards(std::string(line) + "\n"); });
        EXPECT_NE(text.find("  HOT_START_INTERVAL must be greater than 0: "), std::string::npos) << text;
    }
}

TEST_F(HotstartCards, FileCardAloneWritesNothing) {
    cards("HOT_START_FILE restart.h5\n");
    EXPECT_EQ(hs.hs_file, "/runs/bay/restart.h5");
    EXPECT_FALSE(hs.hs_on);
    // This name has a directory part and is kept as it is, unlike restart.h5 above, which gets
    // /runs/bay/ in front.
    cards("HOT_START_OUTPUT_FILE out/r.h5\n");
    EXPECT_EQ(hs.hs_file, "out/r.h5");
}

TEST_F(HotstartCards, MissingOrBadValuesEndTheRunNamingTheCard) {
    for (const char* line : {"HOT_START_TIME", "HOT_START_INTERVAL", "HOT_START_INTERVAL six",
                             "HOT_START_FILE", "INITIAL_CONDITION_FILE", "INITIAL_CONDITION_TIME"}) {
        // The message must repeat the card line itself, so a bad value such as six is shown beside
        // the name of its card.
        const std::string text = iotest::fatal_text([&] { cards(std::string(line) + "\n"); });
        EXPECT_NE(text.find("Invalid Card Specification: " + std::string(line)), std::string::npos)
            << line << ": " << text;
    }
}

}  // namespace
}  // namespace qel
