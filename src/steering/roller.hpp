#pragma once
// Surface-roller settings with the module's defaults, cards and summary.
// The roller model fills in the rest of this module; until then no card is
// claimed and the roller stays off.
#include <string_view>

namespace qel {

class line_reader;

struct roller_ctrl {
    bool roller_on = false;    // surface roller computed
    bool roller_flux = false;  // roller mass flux in the flow equations (hydrodynamic card)
};

// Start values: roller off.
void roller_default(roller_ctrl& rc);

// Offered each card name of the card file; true when it is a roller card.
bool roller_cards(std::string_view name, line_reader& cards, roller_ctrl& rc);

// Writes the roller block of the settings summary.
void roller_print(const roller_ctrl& rc);

}  // namespace qel
