/*
 * Turns the text of boundary card lines into integers, floats, texts and lists of names, and ends
 * the run with a message that quotes the line or its place when a value cannot be used. The value
 * readers work on the current card line of the shared reader; the name list also steps that reader
 * back and may carry it on over later lines. Constituent names go through one cutting rule before
 * they are compared with the table, so a card and the table are matched on the same six
 * characters. The only state kept between calls is the list of names and lines held by the
 * caller's record of constituents.
 */
#include "boundary/bnd_card_values.hpp"

#include "boundary/tide_table.hpp"
#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel::bnd_detail {

std::string first_token(std::string_view line) {
    free_reader r(line);
    std::string name;
    r.read(name);
    // The cut comes after the read, so a longer token is shortened and not refused.
    if (name.size() > 37) name.resize(37);
    return name;
}

bool is_comment(std::string_view token) {
    return !token.empty() && (token[0] == '!' || token[0] == '#');
}

bool is_one_of(std::string_view token, std::initializer_list<std::string_view> names) {
    const std::string_view t = text_trimmed(token);
    for (std::string_view n : names)
        if (t == n) return true;
    return false;
}

int card_int(line_reader& cards) {
    return card_line_value<int>(cards);
}
float card_float(line_reader& cards) {
    return card_line_value<float>(cards);
}

std::string card_text(line_reader& cards, std::size_t max_len) {
    std::string v = card_line_value<std::string>(cards);
    // Cutting before trimming matters: a blank left at the end by the cut is removed as well.
    if (v.size() > max_len) v.resize(max_len);
    return std::string(text_trimmed(v));
}

std::vector<std::string> card_name_list(line_reader& cards) {
    // The line is kept as text before anything is read from it, because the messages below quote
    // it after the reader has moved on.
    const std::string line = reread_card_line(cards);
    const int n = card_line_value<int>(cards);
    if (n < 0) card_value_error(cards, line, "  The number of constituents cannot be negative");
    // Read again from the card line on, so that the names may continue on
    // the following lines.
    cards.backspace();
    free_reader r(cards);
    std::string name;
    int count = 0;
    // Name and count are read a second time just to move past them; the loop below runs on the
    // checked value n. A count of 0 gives an empty list.
    r.read(name, count);
    // Names are taken one by one: a count larger than the names given ends
    // the run without reserving room for it first.
    std::vector<std::string> names;
    for (int k = 1; k <= n; ++k) {
        std::string s;
        // A slash ends list input early, so it counts as a missing name, just like a failed read.
        if (r.read(s) != read_status::ok || r.ended_by_slash()) {
            diag_error("Invalid Card Specification: " + line,
                       "  Expected " + std::to_string(n) + " constituent names", card_location(cards));
        }
        names.push_back(s);
    }
    card_line_read(cards, r);
    for (std::string& s : names) s = const_name(s);
    return names;
}

std::string const_name(std::string_view token) {
    // A token shorter than six characters is taken whole: "M2" stays "M2", while "ABCDEFGH"
    // becomes "ABCDEF".
    return std::string(text_trimmed(token.substr(0, 6)));
}

std::string tide_table_names() {
    // Year 0 will do here, since just the names of the table are used.
    const tide_table t = tide_const_table(0);
    std::string names;
    for (const std::string& n : t.name) {
        if (!names.empty()) names += ", ";
        names += std::string(text_trimmed(n));
    }
    return names;
}

int constituent_index(const line_reader& cards, std::string_view name) {
    const int k = tide_const_index(const_name(name));
    // The table search gives 0 for an unknown name, which is why places count from 1.
    if (k == 0)
        diag_error("Tidal constituent not in the constituent table: " + std::string(text_trimmed(name)),
                   "  The table holds: " + tide_table_names(), card_location(cards));
    return k;
}

void constituent_lines::add(const line_reader& cards, std::string_view key, std::string_view title,
                            std::string_view shown) {
    const long line = cards.line_number();
    for (const auto& [k, first] : seen)
        if (k == key)
            diag_error(std::string(title) + " given twice: " + std::string(shown.empty() ? key : shown),
                       "  Line " + std::to_string(first) + " of " + cards.name(),
                       "  Line " + std::to_string(line) + " of " + cards.name(),
                       "  Each constituent is given once: both lines would add to the tide");
    seen.emplace_back(std::string(key), line);
}

void refuse_left_over(const line_reader& cards, std::string_view line, std::string_view rest,
                      std::string_view what) {
    const std::string_view r = text_trimmed(rest);
    // Blanks or a comment after the values are accepted; the trimmed text is tested, so a comment
    // may stand after several blanks.
    if (r.empty() || is_comment(r)) return;
    card_value_error(cards, line, "  Text left over after " + std::string(what) + ": " + std::string(r));
}

void block_cut_warning(const line_reader& cards, std::string_view block, int max_lines) {
    diag_warning(
        "Block " + std::string(block) + " has no end card within " + std::to_string(max_lines) + " lines",
        "  The lines after line " + std::to_string(cards.line_number()) + " of " + cards.name(),
        "  are read outside the block");
}

void nested_block_error(const line_reader& cards, std::string_view outer, std::string_view inner) {
    diag_error("Block " + std::string(inner) + " begins inside block " + std::string(outer),
               "  A sub-block ends with its end card before another begins", card_location(cards));
}

}  // namespace qel::bnd_detail
