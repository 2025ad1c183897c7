#include "forcing/met_cards.hpp"

namespace qel {

void wind_default(met_state& ms) { ms = met_state{}; }

// No meteorological card is recognised yet.
bool wind_cards(std::string_view /*name*/, line_reader& /*cards*/, met_state& /*ms*/) { return false; }

void wind_init(const grid_geom& /*g*/, met_state& /*ms*/) {}

void wind_summary(const met_state& /*ms*/) {}

}  // namespace qel
