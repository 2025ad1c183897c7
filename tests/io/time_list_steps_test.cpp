// A range of TIME_LIST_k without a positive step would be its start alone,
// the later times lost: the card stops the run, naming the range. A range
// whose end is its start is one time, whatever its step.
#include "control/fatal.hpp"
#include "io/output_time_lists.hpp"
#include "output_fixture.hpp"

namespace qel::outtest {
namespace {

using TimeListSteps = OutputTest;

TEST_F(TimeListSteps, ARangeWithoutAPositiveStepStopsTheRunNamingIt) {
    const std::pair<const char*, const char*> table[] = {
        {"TIME_LIST_1 1 0.0 6.0 0.0", "  The increment of range 1 (0 to 6) must be above 0: 0"},
        {"TIME_LIST_1 2 4.0 1.0 -1.0 0.0 4.0 2.0", "  The increment of range 1 (4 to 1) must be above 0: -1"},
        {"TIME_LIST_2 2 0 6 1 6 12 0", "  The increment of range 2 (6 to 12) must be above 0: 0"},
    };
    for (const auto& [card, why] : table) {
        SCOPED_TRACE(card);
        EXPECT_THROW(cards(std::string(card) + "\n"), fatal);
        const Lines log = file_lines(dir_ / "QEL_DIAG.txt");
        const auto at =
            std::find(log.begin(), log.end(), std::string("ERROR: Invalid Card Specification: ") + card);
        ASSERT_NE(at, log.end());
        ASSERT_NE(at + 1, log.end());
        EXPECT_EQ(*(at + 1), why);
    }
    // one time, whatever its step
    cards("TIME_LIST_3 2 5.0 5.0 0.0 7.0 7.0 -1.0\n");
    EXPECT_EQ(oc_.time_lists[2].times, (std::vector<double>{5.0, 7.0}));
}

}  // namespace
}  // namespace qel::outtest
