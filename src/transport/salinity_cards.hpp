#pragma once
// Salinity settings with the module's defaults, cards, initialisation and
// summary. The salinity transport work fills in the rest of this module;
// until then no card is claimed and salinity stays off.
#include <string_view>

#include "transport/sal_state.hpp"

namespace qel {

class line_reader;

struct sal_params {
    bool sal_on = false;  // salinity computed (CALC_SALINITY)
};

// Start values: salinity off.
void sal_default(sal_params& sp);

// Offered each card name of the card file; true when it is a salinity card.
bool sal_cards(std::string_view name, line_reader& cards, sal_params& sp);

// Initialises the salinity state; called only when salinity is on.
void sal_init(const sal_params& sp, sal_state& ss);

// Writes the salinity block of the settings summary.
void sal_print(const sal_params& sp);

}  // namespace qel
