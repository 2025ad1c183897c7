#pragma once
// The boundary module's defaults, cards, initialisation and summary. The
// boundary cards (water-level, flux, nested and cross-shore boundaries) fill
// in this module; until then no card is claimed and every grid edge is a
// closed edge.
#include <string_view>

#include "boundary/bnd_state.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

class line_reader;

// Start values: no boundary strings.
void bnd_default(bnd_state& bs);

// Offered each card name of the card file; true when it is a boundary card.
bool bnd_cards(std::string_view name, line_reader& cards, bnd_state& bs);

// Sets up the boundary records and their cells once the grid is read.
void bnd_init(const grid_geom& g, bnd_state& bs);

// Writes the boundary block of the settings summary.
void bnd_summary(const bnd_state& bs);

}  // namespace qel
