#pragma once
// Hot-start settings: whether the run starts from an initial-condition file
// and whether hot-start files are written, with the module's defaults,
// cards and summary. The hot-start reader and writer fill in the rest of
// this module; until then no card is claimed and every run is a cold start.
#include <string>
#include <string_view>

namespace qel {

class line_reader;

struct hotstart_ctl {
    bool cold_start = true;     // no initial-condition file: the run starts from rest
    bool hs_on = false;         // hot-start output requested
    std::string hs_file;        // hot-start file written during the run
    float ic_file_time = -1.0f; // time (h) of the initial condition read from a file; -1 none
    bool ic_flux_read = false;  // the initial-condition file supplied the face fluxes
};

// Start values: cold start, no hot-start output.
void hotstart_defaults(hotstart_ctl& hs);

// Offered each card name of the card file (the card line was the last one
// read from `cards`); true when the name is a hot-start card.
bool hotstart_cards(std::string_view name, line_reader& cards, hotstart_ctl& hs);

// Writes the hot-start block of the settings summary.
void hotstart_summary(const hotstart_ctl& hs);

}  // namespace qel
