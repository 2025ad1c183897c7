// The lines of a block (a "..._BEGIN" card to its end card) that the block
// does not take: one message form for every block reader.
#include <algorithm>
#include <string>
#include <vector>

#include "control/card_readers.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

// The case of the letters counts: "walls_begin" does not pass.
bool begins_a_block(std::string_view word) {
    return text_trimmed(word).ends_with("_BEGIN");
}

// Edits (a letter put in, left out or changed) that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    // One row of the distance table is enough. After pass i, row[j] is the number of edits from
    // the first i characters of a to the first j of b; diag keeps what row[j - 1] held before this
    // pass overwrote it. "WALS_BEGIN" to "WALLS_BEGIN" gives 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string block_card_unknown_line(std::string_view word, std::string_view block) {
    return "Card " + std::string(text_trimmed(word)) + " not recognised in block " +
           std::string(text_trimmed(block));
}

// The near misses are tried first because their message can name the likely card. Both refusals
// end the run, so the warning is reached only by a word that seems to open no block, and only then
// does the caller go on to the next line.
void block_card_unknown(const line_reader& cards, std::string_view word, std::string_view block,
                        std::initializer_list<std::string_view> begin_words) {
    const std::string_view w = text_trimmed(word);
    for (std::string_view b : begin_words)
        if (edit_distance(w, b) <= 2)
            block_card_refused(cards, word, block,
                               "  Is it " + std::string(b) +
                                   " misspelt? The lines of its block would be read as lines of " +
                                   std::string(text_trimmed(block)));
    // Catches a begin card that is more than two edits from each of begin_words, or one for which
    // the caller gave no such list.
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

void block_not_ended(const line_reader& cards, std::string_view block, bool at_end_of_file) {
    std::string end_card(text_trimmed(block));
    // The 6 is the length of "_BEGIN": "WALLS_BEGIN" becomes "WALLS_END", while a name without
    // that ending just gets "_END" added.
    if (end_card.ends_with("_BEGIN")) end_card.resize(end_card.size() - 6);
    end_card += "_END";
    const std::string title = "Block " + std::string(text_trimmed(block)) + " not ended: " + end_card + " is missing";
    // diag_error does not return, so the message below is only for a block cut short by another
    // card, whose line can then be shown.
    if (at_end_of_file) diag_error(title, "  The file ends within the block: " + cards.name());
    diag_error(title, "  Card found within the block: " + std::string(text_trimmed(cards.line())),
               card_location(cards));
}

std::string block_begin_word(const line_reader& cards, std::string_view fallback) {
    free_reader r(cards.line());
    std::string word;
    r.read(word);
    // A line without a word leaves it empty, which lacks the ending, so the fallback is returned.
    return begins_a_block(word) ? std::string(text_trimmed(word)) : std::string(fallback);
}

}  // namespace qel
