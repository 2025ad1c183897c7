// The lines of a block (a "..._BEGIN" card to its end card) that the block
// does not take: one message form for every block reader.
#include <string>

#include "control/card_readers.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

bool begins_a_block(std::string_view word) {
    return text_trimmed(word).ends_with("_BEGIN");
}

}  // namespace

std::string block_card_unknown_line(std::string_view word, std::string_view block) {
    return "Card " + std::string(text_trimmed(word)) + " not recognised in block " +
           std::string(text_trimmed(block));
}

void block_card_unknown(const line_reader& cards, std::string_view word, std::string_view block) {
    if (begins_a_block(word))
        block_card_refused(cards, word, block,
                           "  No block can begin inside it: its lines would be read as lines of " +
                               std::string(text_trimmed(block)));
    diag_warning(block_card_unknown_line(word, block) + "; the line is ignored", card_location(cards));
}

void block_card_refused(const line_reader& cards, std::string_view word, std::string_view block,
                        std::string_view why) {
    diag_error(block_card_unknown_line(word, block), why, card_location(cards));
}

std::string block_begin_word(const line_reader& cards, std::string_view fallback) {
    free_reader r(cards.line());
    std::string word;
    r.read(word);
    return begins_a_block(word) ? std::string(text_trimmed(word)) : std::string(fallback);
}

}  // namespace qel
