#pragma once
// The line loop shared by the sub-blocks of a boundary block: at most
// max_lines lines are read (comments, passed-over lines and the end card
// count); each line that is not a comment is offered, as its first token, to
// the sub-block's card handler until an end card or the end of the card file.
// The handler returns false for a card the sub-block does not take, which is
// named in a warning with the sub-block and the line (block_card_unknown).
// A sub-block that reaches its limit before its end card ends with a warning,
// and the following lines go back to the block reader. A block begun inside
// a sub-block (other than a projection block) ends the run, and so do the end
// of the card file, the boundary block's end card and END_PARAMETERS before
// the sub-block's end card: the sub-block would take them and the cards after
// them as lines of its own.
#include <initializer_list>
#include <string>
#include <string_view>

#include "boundary/bnd_card_values.hpp"
#include "control/card_readers.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"

namespace qel::bnd_detail {

// The first line a sub-block did not take, for a sub-block that cannot be
// used without what it probably meant: the word, the sub-block as its begin
// card wrote it, and where the line stands. Empty word: none.
struct sub_block_unknown {
    std::string word, block, where;
};

template <class F>
sub_block_unknown read_sub_block(line_reader& cards, std::string_view begin, int max_lines,
                                 std::initializer_list<std::string_view> ends, F&& card) {
    // The sub-block as its begin card wrote it (an alias), for the messages.
    sub_block_unknown unknown{{}, block_begin_word(cards, begin), {}};
    const std::string& shown = unknown.block;
    for (int n = 1; n <= max_lines; ++n) {
        if (!cards.next()) block_not_ended(cards, shown, true);
        const std::string t = first_token(cards.line());
        if (t.empty() || is_comment(t)) continue;
        for (std::string_view e : ends)
            if (t == e) return unknown;
        if (t == "BOUNDARY_END" || t == "END_PARAMETERS") block_not_ended(cards, shown);
        // A block begun here would be read as lines of this one and lost.
        if (t.ends_with("_BEGIN") && t != "HORIZONTAL_PROJECTION_BEGIN" && t != "HORIZ_PROJ_BEGIN")
            nested_block_error(cards, begin, t);
        if (!card(t)) {
            block_card_unknown(cards, t, shown, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"});
            if (unknown.word.empty()) {
                unknown.word = t;
                unknown.where = card_location(cards);
            }
        }
    }
    block_cut_warning(cards, begin, max_lines);
    return unknown;
}

// Ends the run for a constituent sub-block that gives no constituent: the
// boundary would hold still water. The first line it did not take is named
// when there is one (a constituent card misspelt); otherwise the block's
// begin line (`begin_where`).
inline void require_constituents(const sub_block_unknown& u, std::size_t count, const std::string& begin_where) {
    if (count > 0) return;
    if (!u.word.empty())
        diag_error(block_card_unknown_line(u.word, u.block),
                   "  The block gives no constituent without it: the boundary would hold still water", u.where);
    diag_error("Block " + u.block + " gives no constituent",
               "  The boundary would hold still water: give a constituent line in the block", begin_where);
}

}  // namespace qel::bnd_detail
