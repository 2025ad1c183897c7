#include "io/statistics_cards.hpp"

namespace qel {

void statistics_defaults(stat_ctl& sc) { sc = stat_ctl{}; }

// No statistics card is recognised yet.
bool statistics_cards(std::string_view /*name*/, line_reader& /*cards*/, stat_ctl& /*sc*/) { return false; }

void statistics_init(stat_ctl& /*sc*/) {}

void statistics_summary(const stat_ctl& /*sc*/) {}

}  // namespace qel
