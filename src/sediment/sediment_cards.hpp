#pragma once
// The sediment module's card routine with its defaults, initialisation and
// summary. The card routine reads the sediment cards of the flow card file
// into sed_params (sed_params.hpp), the size-class and bed-layer records
// and the sediment string lists, and reads the blocks
//   SEDIMENT_SIZE_CLASS_BEGIN ... SEDIMENT_SIZE_CLASS_END   (at most 10 lines)
//   BED_LAYER_BEGIN ... BED_LAYER_END                        (at most 30 lines)
// Card names are matched exactly; option words as each card states (on their
// first two or three letters, as a whole word, or by leading letters); a word
// that matches nothing leaves the setting unchanged.
//
// Fatal, naming the card line and the file: a value missing or unreadable,
// a list shorter than its count, a count below 1 (below 2 for class limits)
// or above the 99 classes (100 limits) and 99 layers a run may have, a
// diameter, limit or fall velocity of 0 or less or above the largest grain's
// (sed_card_read.hpp), limits that do not increase, a percentile dataset card
// whose number is not a percentile of pct_table, negative fractions or
// fractions that sum to 0, a layer number outside 1 to 99, and a value the
// physics does not allow (the ranges in sediment_cards.cpp: porosity,
// density, factors, capacities, thicknesses, ...). A file a card names is
// registered with the input guard as it is read. Iteration cards are held at
// card_iterations_limit with a warning.
#include <string>
#include <string_view>

#include "control/run_control.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

class line_reader;
struct flow_ctrl;

// What the sediment cards read or set outside sed_params.
struct sed_card_env {
    flow_ctrl& ctrl;               // nsweep/nsweep0 of the sediment equation; ramp_duration
    const std::string& mp_file;    // default file of the dataset cards
    const std::string& flow_path;  // folder where files not found as named are looked for
};

// Offered each card name of the card file; true when it is a sediment card.
bool sed_cards(std::string_view name, line_reader& cards, const sed_card_env& env, sed_params& sp);

// After the last card: CALC_MORPH_DURING_RAMP OFF starts the morphology at
// the ramp duration in force now, whatever the order of the ramp and
// morphology cards (a later MORPH_START_TIME still wins).
void sed_cards_end(sed_params& sp, const flow_ctrl& ctrl);

}  // namespace qel
