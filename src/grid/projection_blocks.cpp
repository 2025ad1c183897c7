#include "grid/projection_blocks.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

constexpr std::size_t keyword_width = 37;
constexpr std::size_t value_width = 200;

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> keywords) {
    for (std::string_view k : keywords)
        if (name == k) return true;
    return false;
}

// Reads the keyword line again from its start as the keyword and one value;
// a line holding only the keyword takes the first token of the next line.
// A value that is missing or not of the target's type ends the run.
template <class T>
T keyword_value(line_reader& cards) {
    const std::string line = cards.line();
    cards.backspace();
    free_reader r(cards);
    std::string keyword;
    T value{};
    r.read(keyword, value);
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\"");
    if (r.status() != read_status::ok || r.values_read() < 2)
        card_value_error(cards, line, "  Missing Card Value");
    if constexpr (std::is_same_v<T, std::string>) {
        if (value.size() > value_width) value.resize(value_width);
    }
    return value;
}

// The words of the entries first..last of a name table, with their codes.
template <std::size_t N>
std::vector<card_word> table_words(const proj_name_table<N>& table, int first, int last) {
    std::vector<card_word> words;
    for (int code = first; code <= last; ++code) words.push_back({proj_name(table, code), code});
    return words;
}

template <std::size_t N>
std::vector<card_word> table_words(const proj_name_table<N>& table) {
    return table_words(table, table.base, table.base + static_cast<int>(N) - 1);
}

// The value of the keyword line as a code of `words`, comparing the first
// `width` characters of each, padded with blanks (0: the whole value; the
// system and units names are compared whole); a value that matches none
// ends the run naming the keyword line (after the block's own message lines,
// when it has them).
int keyword_code(line_reader& cards, std::string_view key, const std::vector<card_word>& words,
                 std::size_t width, const char* head = nullptr) {
    const std::string value = keyword_value<std::string>(cards);
    return card_word_code(cards, key, value, words, {.first_chars = width},
                          head ? std::vector<std::string>{head, value} : std::vector<std::string>{});
}

// What a keyword line of a block is.
enum class block_line { keyword, end, foreign };

// Reads the lines of a block, at most proj_block_max_lines of them, and
// hands each keyword (not the comments) to `on_keyword`, which tells a
// keyword of the block, its end card and a card that is not the block's.
// The block ends at its end card or after the line limit, leaving what
// follows to the caller's card loop. A card that is not the block's, or the
// end of the file, before the end card means the end card is missing: the
// block would take the cards after it, so the run ends naming the line
// (`at_end_of_file` runs the block's own closing test first).
template <class F, class G>
void read_block(line_reader& cards, const char* end_card, F on_keyword, G at_end_of_file) {
    for (int n = 0; n < proj_block_max_lines; ++n) {
        free_reader r(cards);
        std::string keyword;
        const read_status st = r.read(keyword);
        if (st == read_status::end_of_file) {
            at_end_of_file();
            diag_error("Projection block not ended: " + std::string(end_card) + " is missing",
                       "  The file ends within the block: " + cards.name());
        }
        if (st != read_status::ok) return;
        if (keyword.size() > keyword_width) keyword.resize(keyword_width);
        if (!keyword.empty() && (keyword[0] == '!' || keyword[0] == '#')) continue;
        const block_line kind = on_keyword(keyword);
        if (kind == block_line::end) return;
        if (kind == block_line::foreign) {
            diag_error("Projection block not ended: " + std::string(end_card) + " is missing",
                       "  Card found within the block: " + std::string(text_trimmed(cards.line())),
                       card_location(cards));
        }
    }
}

}  // namespace

namespace {

void check_state_plane_zone(const proj_record& rec) {
    if (rec.hsystem == 2 && rec.hzone == 0)
        diag_error("Invalid horizontal projection specified",
                   "  Zone must be specified for State Plane Coordinate System");
}

}  // namespace

void horiz_proj_block(line_reader& cards, proj_record& rec) {
    read_block(
        cards, "HORIZONTAL_PROJECTION_END",
        [&](const std::string& key) {
            if (is_one_of(key, {"COORDINATE_DATUM", "HORIZONTAL_DATUM", "DATUM"})) {
                // Five characters decide: NAD83_HARN is NAD83.
                rec.hdatum = keyword_code(cards, key, table_words(hdatum_names), 5);
            } else if (is_one_of(key, {"COORDINATE_SYSTEM", "COORD_SYSTEM", "SYSTEM",
                                       "HORIZONTAL_COORDINATE_SYSTEM"})) {
                rec.hsystem = keyword_code(cards, key, table_words(hsystem_names), 0);
            } else if (is_one_of(key, {"COORDINATE_ZONE", "ZONE"})) {
                rec.hzone = keyword_value<int>(cards);
            } else if (is_one_of(key, {"COORDINATE_UNITS", "HORIZONTAL_UNITS", "UNITS"})) {
                // Only the unit codes of the coordinate package (0..4) can be chosen.
                rec.hunits = keyword_code(cards, key, table_words(hunits_names, 0, 4), 0);
            } else if (is_one_of(key, {"HORIZONTAL_PROJECTION_END", "HORIZ_PROJ_END", "END"})) {
                return block_line::end;
            } else if (is_one_of(key, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
                diag_error("Found a horizontal projection block within another ",
                           "  horizontal projection block");
            } else {
                return block_line::foreign;
            }
            return block_line::keyword;
        },
        [&] { check_state_plane_zone(rec); });
    check_state_plane_zone(rec);
}

void vert_proj_block(line_reader& cards, proj_record& rec) {
    read_block(
        cards, "VERTICAL_PROJECTION_END",
        [&](const std::string& key) {
            if (is_one_of(key, {"DATUM", "VERTICAL_DATUM"})) {
                rec.vdatum = keyword_code(cards, key, table_words(vdatum_names), 6,
                                          "Invalid Input Vertical Coordinate Datum: ");
            } else if (is_one_of(key, {"UNITS", "VERTICAL_UNITS"})) {
                // US_FEET and INTL_FEET match their table entries cut to six.
                static const std::vector<card_word> vunits = {
                    {"FEET", 1}, {"METERS", 2}, {"US_FEET", 3}, {"INTL_FEET", 4}};
                rec.vunits = keyword_code(cards, key, vunits, 6, "Invalid Input Vertical Coordinate Units: ");
            } else if (is_one_of(key, {"OFFSET", "VERTICAL_OFFSET"})) {
                rec.voffset = keyword_value<float>(cards);
            } else if (is_one_of(key, {"VERTICAL_PROJECTION_END", "VERT_PROJ_END", "END"})) {
                return block_line::end;
            } else if (is_one_of(key, {"VERTICAL_PROJECTION_BEGIN", "VERT_PROJ_BEGIN"})) {
                diag_error("Found a vertical projection block within another ",
                           "  vertical projection block");
            } else {
                return block_line::foreign;
            }
            return block_line::keyword;
        },
        [] {});
}

}  // namespace qel
