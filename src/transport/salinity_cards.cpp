#include "transport/salinity_cards.hpp"

namespace qel {

void sal_default(sal_params& sp) { sp = sal_params{}; }

// No salinity card is recognised yet, so salinity stays off.
bool sal_cards(std::string_view /*name*/, line_reader& /*cards*/, sal_params& /*sp*/) { return false; }

void sal_init(const sal_params& /*sp*/, sal_state& /*ss*/) {}

void sal_print(const sal_params& /*sp*/) {}

}  // namespace qel
