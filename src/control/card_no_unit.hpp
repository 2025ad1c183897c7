#pragma once
// Cards that take no unit word. Their values are plain numbers (factors,
// coefficients, counts, or values in the one unit the card reference names,
// such as m^2/s), so a unit word written after them would be passed over
// and the value taken in another unit than the one meant:
//
//   WALL_FRICTION_FACTOR 3 m          ERROR: the card takes no unit word
//
// A word after the values that is not a unit word is left to the reader of
// the values and the card loop.
#include <string_view>

namespace qel {

class line_reader;

// Ends the run when the item after the first `values` values of the current
// card line is a unit word:
//   "Invalid Card Specification: " + the card line
//   "  <card> takes no unit word: <word>"
//   the card's place in the file.
void card_refuse_unit_word(const line_reader& cards, int values = 1);

}  // namespace qel
