#pragma once
// The structures module's defaults, cards, initialisation and summary. The
// structure cards (tide gates, weirs, culverts, rubble mounds) fill in this
// module; until then no card is claimed and no structure exists.
#include <string_view>

#include "grid/grid_geom.hpp"
#include "structures/struct_state.hpp"

namespace qel {

class line_reader;

// Start values: no structures.
void struct_default(struct_state& ss);

// Offered each card name of the card file; true when it is a structure card.
bool struct_cards(std::string_view name, line_reader& cards, struct_state& ss);

// Sets up the structures once the grid is read.
void struct_init(const grid_geom& g, struct_state& ss);

// Writes the structures block of the settings summary.
void struct_print(const struct_state& ss);

}  // namespace qel
