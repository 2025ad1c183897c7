#pragma once
// Statistics settings: the flow, sediment and salinity statistics groups,
// with the module's defaults, cards, initialisation and summary. The
// statistics themselves fill in the rest of this module; until then no card
// is claimed and every group stays off.
#include <string_view>

namespace qel {

class line_reader;

struct stat_ctl {
    bool flow_stat_on = false;  // flow statistics group
    bool sed_stat_on = false;   // sediment statistics group
    bool sal_stat_on = false;   // salinity statistics group
};

// Start values: every statistics group off.
void statistics_defaults(stat_ctl& sc);

// Offered each card name of the card file; true when it is a statistics card.
bool statistics_cards(std::string_view name, line_reader& cards, stat_ctl& sc);

// Sets up the statistics once the grid and the flow state exist.
void statistics_init(stat_ctl& sc);

// Writes the statistics block of the settings summary.
void statistics_summary(const stat_ctl& sc);

}  // namespace qel
