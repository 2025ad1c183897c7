#pragma once
// Where a card was read: its line as written and its place in the card file.
// A card routine keeps it for a message its module's set-up gives later,
// once the other cards are known whatever their order (a value the set-up
// replaces, a setting the run cannot act on):
//
//   hp.min_depth_card = card_place_of(cards, name);    // when MIN_DEPTH is read
//   ...
//   if (hp.min_depth_card.given()) diag_warning(..., hp.min_depth_card.where);
#include <string>
#include <string_view>

#include "control/card_readers.hpp"
#include "control/line_reader.hpp"
#include "control/text_utils.hpp"

namespace qel {

struct card_place {
    std::string card;   // the card's name as written
    std::string line;   // the card line, without its outer blanks
    long number = 0;    // its line number
    std::string where;  // "  Line <n> of <card file>"; empty when the card was not given
    bool given() const { return !where.empty(); }
    // "USE_MIXING_TERMS OFF, line 3": the card line and its number, for a
    // message about another card.
    std::string cited() const { return line + ", line " + std::to_string(number); }
};

// The card `card` whose line was the last one read from `cards`.
inline card_place card_place_of(const line_reader& cards, std::string_view card) {
    return {std::string(text_trimmed(card)), std::string(text_trimmed(cards.line())), cards.line_number(),
            card_location(cards)};
}

}  // namespace qel
