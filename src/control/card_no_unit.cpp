/*
 * Reads the card line again from its start with its own free_reader, steps over the card's plain
 * values, and ends the run through card_value_error when the next item is a known unit word; in
 * every other case it returns without a message.
 */
#include "control/card_no_unit.hpp"

#include <string>

#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/text_utils.hpp"
#include "control/unit_conversion.hpp"

namespace qel {

void card_refuse_unit_word(const line_reader& cards, int values) {
    free_reader r(cards.line());
    std::string card;
    if (r.read(card) != read_status::ok) return;
    for (int k = 0; k < values; ++k) {
        // Taken as text, so a value that is no number raises no error here.
        std::string value;
        if (r.read(value) != read_status::ok || r.ended_by_slash()) return;
    }
    std::string word;
    if (r.read(word) != read_status::ok || r.ended_by_slash()) return;
    // The words that mean "no unit" (blank, "-", a comment) are not unit words.
    const unit_entry_id u = unit_lookup(text_trimmed(word));
    if (u.status != 0 || u.family <= 0) return;
    card_value_error(
        cards, cards.line(),
        "  " + std::string(text_trimmed(card)) + " takes no unit word: " + std::string(text_trimmed(word)));
}

}  // namespace qel
