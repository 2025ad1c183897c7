#pragma once
// What the sediment cards leave for the end of the card file, and the checks
// made there, when every card is read and a card's effect no longer depends
// on its place among the others:
// - the size classes are numbered finest first; when the cards gave them in
//   another order a warning names the order used (every value given per
//   class stays with its class: the records move whole and the fractions
//   of the layers move with them);
// - every list of one value per class (SEDIMENT_SIZE_CLASS_NUMBER,
//   SEDIMENT_FALL_VELOCITIES, SEDIMENT_SIZE_CLASS_FRACTIONS, FRACTIONS of a
//   bed-layer block) has as many values as the run has classes, or the run
//   ends naming it;
// - SEDIMENT_FALL_VELOCITY_FORMULA gives its formula to every class whose
//   fall velocity is not given otherwise, whatever the order of the cards;
// - with sediment transport on: grain sizes outside the range the capacity
//   formula is made for, a morphology start after the end of the run, an
//   inflow rate given with another inflow rule, a capacity ceiling above the
//   bed's own density and cards read and not used are named in warnings, as
//   are the words that stand for another setting (the transport models
//   EXNER, WATANABE and LUND_VARL run NET; the concentration profiles
//   LUND-VARL and VAN_RIJN take EXPONENTIAL's and ROUSE's correction) and the
//   bed-load and suspended-load adaptation methods under a total-load
//   method that does not combine them.
#include <string>
#include <string_view>

#include "sediment/sed_params.hpp"

namespace qel {

class line_reader;
struct flow_ctrl;

namespace sedcard {

// The current card line as a mark: its first word, the line and its place.
sed_card_mark mark_of(const line_reader& cards);
// "SEDIMENT_SIZE_CLASS_DIAMETERS, line 7".
std::string place_of(const sed_card_mark& m);

// Keeps the current card line as the last line of `key` (the card's first
// name), for the messages given at the end of the cards.
void note_card(sed_params& sp, const line_reader& cards, std::string_view key);

// A card (`key`, its first name) sets `setting` to `used`. When another card
// set it before, a warning names both lines and the value the run uses,
// the later card's:
//   "<card> and <other card> both set <setting>"
//   "  <other card line>, line <a>"
//   "  <card line>, line <b>"
//   "  Using <used>, of the later card"
//   "  Line <b> of <card file>"
// The same card given twice is left to the card loop.
void claim_setting(sed_params& sp, const line_reader& cards, std::string_view setting, std::string_view key,
                   std::string_view used);

// The grain sizes (mm) a capacity formula is made for, from its published
// sources; {0, 0} for a code outside the table.
struct grain_range {
    float lo = 0.0f, hi = 0.0f;
    const char* what = "";
};
grain_range capacity_grain_range(int sed_formula);

}  // namespace sedcard

// The checks of the end of the cards (above). Called by sed_cards_end.
void sed_cards_check(sed_params& sp, const flow_ctrl& ctrl);

}  // namespace qel
