// Output time lists given by ranges (TIME_LIST_k).
#include "io/output_time_lists.hpp"

#include <cmath>

#include "output_fixture.hpp"

namespace qel::outtest {
namespace {

using TimeLists = OutputTest;

struct list_case {
    const char* card;
    std::vector<double> times;
};

TEST_F(TimeLists, RangesAreExpandedMergedAndConverted) {
    const list_case table[] = {
        {"TIME_LIST_1 1 0.0 24.0 6.0", {0, 6, 12, 18, 24}},
        {"TIME_LIST_2 2 0.0 12.0 6.0 6.0 18.0 3.0", {0, 6, 9, 12, 15, 18}},
        {"TIME_LIST_1 1 0.0 10.0 3.0", {0, 3, 6, 9}},
        {"TIME_LIST_4 2 5.0 5.0 0.0 5.0 5.0 0.0", {5}},
        {"TIME_LIST_1 2 0.0 6.0 3.0 10.0 5.0 1.0", {0, 3, 6}},
        {"TIME_LIST_1 2 0.0 6.0 3.0 10.0 6.0 5.0", {0, 3, 6, 10}},  // end less than one increment back
        {"TIME_LIST_1 1 -1.0 2.0 1.0", {0, 1, 2}},                  // -1 equals the start of `last`
        {"TIME_LIST_2 2 0 1 0.5 0.004 0.004 0.0", {0, 0.004, 0.5, 1}},
        {"TIME_LIST_2 2 0 1 0.5 0.5004 0.5004 0.4", {0, 0.5, 1}},  // within 0.01 increment: dropped
        {"TIME_LIST_3 0", {}},
        {"TIME_LIST_3 1 -1.5 300 150", {148.5, 298.5}},  // -1.5 lies within 1.5 of -1: dropped
        {"TIME_LIST_3 1 -1.5 0.5 1", {-1.5, -0.5, 0.5}},
    };
    for (const list_case& c : table) {
        const int k = c.card[10] - '0';
        cards(std::string(c.card) + "\n");
        const out_time_list& l = oc_.time_lists[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(l.ntimes, static_cast<int>(c.times.size())) << c.card;
        ASSERT_EQ(l.times.size(), c.times.size()) << c.card;
        for (std::size_t i = 0; i < c.times.size(); ++i) EXPECT_DOUBLE_EQ(l.times[i], c.times[i]) << c.card;
    }
}

TEST_F(TimeLists, UnitWordsConvertToHours) {
    const std::pair<const char*, std::vector<double>> table[] = {
        {"TIME_LIST_3 1 0 120 30 min", {0, 0.5, 1.0, 1.5, 2.0}},
        {"TIME_LIST_3 1 0 7200 3600 sec", {0, 1, 2}},
        {"TIME_LIST_3 1 0 2 1 days", {0, 24, 48}},
        {"TIME_LIST_3 1 0 2 1, hrs", {0, 1, 2}},
    };
    for (const auto& [card, times] : table) {
        cards(std::string(card) + "\n");
        const out_time_list& l = oc_.time_lists[2];
        ASSERT_EQ(l.times.size(), times.size()) << card;
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(l.times[i], times[i], 1e-6 * (1 + times[i]));
    }
}

// The first time of a list is compared with the start value -1 of the last
// kept time; a list in seconds (increment of 100 or more) must still keep 0.
TEST_F(TimeLists, ListInSecondsKeepsTimeZero) {
    cards("TIME_LIST_1 1 0 10800 3600 sec\n");
    const std::vector<double>& t = oc_.time_lists[0].times;
    ASSERT_EQ(t.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(t[i], static_cast<double>(i), 1e-6);
}

TEST_F(TimeLists, LaterCardsReplaceTheList) {
    cards("TIME_LIST_2 1 0 4 2\nTIME_SERIES_2 1 9.5\n");
    EXPECT_EQ(oc_.time_lists[1].times, std::vector<double>{9.5});
    cards("TIME_LIST_2 0\n");
    EXPECT_EQ(oc_.time_lists[1].ntimes, 0);
}

TEST_F(TimeLists, BadCardsStopTheRun) {
    for (const char* card : {"TIME_LIST_1 x 0 1 1\n",             // count unreadable
                             "TIME_LIST_1\n",                     // no count
                             "TIME_LIST_1 2 0 1 1 5 6\n",         // second range incomplete
                             "TIME_LIST_1 1 0 1 1 m\n",           // not a time unit
                             "TIME_LIST_1 1 0 1 1 fortnights\n",  // unknown unit
                             "TIME_LIST_1 1 0 1e9 0.001\n",       // far too many times
                             "TIME_LIST_1 999999999 0 1 1\n",     // count far beyond the line
                             "TIME_SERIES_1 9999999999 1\n",      // count far beyond any list
                             "TIME_SERIES_1 3 1 2\n"}) {          // file ends before the times
        SCOPED_TRACE(card);
        EXPECT_THROW(cards(card), fatal);
    }
}

TEST(TimeRangeMerge, ManyRangesMergeAscendingWithoutNearDuplicates) {
    std::vector<time_range> r;
    for (int i = 0; i < 20; ++i) r.push_back({0.25 * i, 48.0, 0.5 + 0.25 * (i % 3)});
    const std::vector<double> m = merge_time_ranges(r, "TIME_LIST_1");
    ASSERT_FALSE(m.empty());
    EXPECT_TRUE(std::is_sorted(m.begin(), m.end()));
    for (std::size_t i = 1; i < m.size(); ++i) EXPECT_GT(m[i] - m[i - 1], 0.004);
    EXPECT_DOUBLE_EQ(m.front(), 0.0);
    EXPECT_LE(m.back(), 48.0);
}

}  // namespace
}  // namespace qel::outtest
