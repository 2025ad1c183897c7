#include "steering/roller.hpp"

namespace qel {

void roller_default(roller_ctrl& rc) { rc = roller_ctrl{}; }

// No roller card is recognised yet.
bool roller_cards(std::string_view /*name*/, line_reader& /*cards*/, roller_ctrl& /*rc*/) { return false; }

void roller_print(const roller_ctrl& /*rc*/) {}

}  // namespace qel
