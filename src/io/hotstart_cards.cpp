#include "io/hotstart_cards.hpp"

namespace qel {

void hotstart_defaults(hotstart_ctl& hs) { hs = hotstart_ctl{}; }

// No hot-start card is recognised yet.
bool hotstart_cards(std::string_view /*name*/, line_reader& /*cards*/, hotstart_ctl& /*hs*/) { return false; }

// Nothing to report while hot starts are not available.
void hotstart_summary(const hotstart_ctl& /*hs*/) {}

}  // namespace qel
