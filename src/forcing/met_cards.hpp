#pragma once
// The meteorological module's defaults, cards, initialisation and summary.
// The wind, pressure and precipitation cards fill in this module; until then
// no card is claimed and every source stays off.
#include <string_view>

#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

class line_reader;

// Start values: no wind, pressure or precipitation.
void wind_default(met_state& ms);

// Offered each card name of the card file; true when it is a
// meteorological card.
bool wind_cards(std::string_view name, line_reader& cards, met_state& ms);

// Initialises the meteorological forcing once the grid is read.
void wind_init(const grid_geom& g, met_state& ms);

// Writes the meteorological block of the settings summary.
void wind_summary(const met_state& ms);

}  // namespace qel
