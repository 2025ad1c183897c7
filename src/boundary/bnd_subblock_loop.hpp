#pragma once
// The line loop shared by the sub-blocks of a boundary block: at most
// max_lines lines are read (comments, passed-over lines and the end card
// count); each line that is not a comment is offered, as its first token, to
// the sub-block's card handler until an end card or the end of the card file.
// The handler returns false for a card the sub-block does not take, which is
// named in a warning with the sub-block and the line (block_card_unknown).
// A sub-block that reaches its limit before its end card ends with a warning,
// and the following lines go back to the block reader. A block begun inside
// a sub-block (other than a projection block) ends the run.
#include <initializer_list>
#include <string>
#include <string_view>

#include "boundary/bnd_card_values.hpp"
#include "control/card_readers.hpp"
#include "control/line_reader.hpp"

namespace qel::bnd_detail {

template <class F>
void read_sub_block(line_reader& cards, std::string_view begin, int max_lines,
                    std::initializer_list<std::string_view> ends, F&& card) {
    // The sub-block as its begin card wrote it (an alias), for the messages.
    const std::string shown = block_begin_word(cards, begin);
    for (int n = 1; n <= max_lines; ++n) {
        if (!cards.next()) return;
        const std::string t = first_token(cards.line());
        if (t.empty() || is_comment(t)) continue;
        for (std::string_view e : ends)
            if (t == e) return;
        // A block begun here would be read as lines of this one and lost.
        if (t.ends_with("_BEGIN") && t != "HORIZONTAL_PROJECTION_BEGIN" && t != "HORIZ_PROJ_BEGIN")
            nested_block_error(cards, begin, t);
        if (!card(t))
            block_card_unknown(cards, t, shown, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"});
    }
    block_cut_warning(cards, begin, max_lines);
}

}  // namespace qel::bnd_detail
