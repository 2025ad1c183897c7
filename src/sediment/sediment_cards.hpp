#pragma once
// Sediment settings: whether sediment transport is computed and how many
// size classes it carries, with the module's defaults, cards,
// initialisation and summary. The sediment transport work fills in the rest
// of this module; until then no card is claimed and transport stays off.
#include <string_view>

#include "control/run_control.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

class line_reader;

struct sed_params {
    bool sed_on = false;      // sediment transport computed (CALC_SEDIMENT_TRANSPORT)
    int btk_method = 0;       // above 0 the total-load correction factor has previous levels
    bool single_size = true;  // one grain size without bed composition
    int nsed = 1;             // number of size classes
};

// Start values: sediment transport off, one size class.
void sed_defaults(sed_params& sp);

// Offered each card name of the card file; true when it is a sediment card.
bool sed_cards(std::string_view name, line_reader& cards, sed_params& sp);

// Initialises the sediment state; called only when sediment transport is
// on. May set run_mode 5 (constant waves).
void sed_init(const sed_params& sp, sed_state& ss, run_control& rc);

// Writes the sediment block of the settings summary.
void sed_summary(const sed_params& sp);

}  // namespace qel
