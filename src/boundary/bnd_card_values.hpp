#pragma once
// Reading the values of boundary cards and the lines of boundary blocks.
// Every card line is the card name followed by its values (blanks or commas
// between them); a value missing from the card line or one that cannot be
// read ends the run naming the line and the card file.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel {

class line_reader;

namespace bnd_detail {

// First token of a line (at most 37 characters); empty for a blank line.
std::string first_token(std::string_view line);

// True for a token that begins a comment ("!" or "#").
bool is_comment(std::string_view token);

// True when the token equals one of the names (exact, case-sensitive).
bool is_one_of(std::string_view token, std::initializer_list<std::string_view> names);

// Values after the name on the current card line.
int card_int(line_reader& cards);
float card_float(line_reader& cards);
// A text value cut to max_len characters (trailing blanks removed).
std::string card_text(line_reader& cards, std::size_t max_len);
// An integer count n followed by n names (cut to six characters); the names
// may run on over the following lines.
std::vector<std::string> card_name_list(line_reader& cards);

// A name cut to six characters without trailing blanks.
std::string const_name(std::string_view token);

// The constituent table's names in table order: "M2, S2, N2, ...".
std::string tide_table_names();

// The table place 1..37 of a constituent named on the current card line;
// a name that is not in the table ends the run:
//   "Tidal constituent not in the constituent table: <name>"
//   "  The table holds: M2, S2, ..."
//   "  Line <n> of <card file>"
int constituent_index(const line_reader& cards, std::string_view name);

// The lines of the constituents a block has given, so that one given twice
// ends the run naming both lines:
//   "Tidal constituent given twice: <name>"
//   "  Line <n> of <card file>" / "  Line <m> of <card file>"
//   "  Each constituent is given once: both lines would add to the tide"
// A harmonic is known by its speed: the same speed twice is refused the same
// way ("Harmonic speed given twice: 28.984104").
struct constituent_lines {
    std::vector<std::pair<std::string, long>> seen;  // name (or speed text) and line
    // `shown` names it in the message (the key when empty).
    void add(const line_reader& cards, std::string_view key, std::string_view title,
             std::string_view shown = {});
};

// Values a data line of a block holds after those its card takes: a comment
// ("!" or "#") is passed over; anything else ends the run, since the values
// before it were most likely misread (a comma decimal "0,5" reads as two
// values):
//   "Invalid Card Specification: " + the line
//   "  Text left over after <what>: <text>"
//   "  Line <n> of <card file>"
void refuse_left_over(const line_reader& cards, std::string_view line, std::string_view rest,
                      std::string_view what);

// Warning for a block that reached its line limit before its end card:
// the lines after it are read by the enclosing reader.
void block_cut_warning(const line_reader& cards, std::string_view block, int max_lines);

// Ends the run for a block begun inside a sub-block, where only a projection
// block may stand: "Block <inner> begins inside block <outer>" /
// "  A sub-block ends with its end card before another begins" / the line.
[[noreturn]] void nested_block_error(const line_reader& cards, std::string_view outer,
                                     std::string_view inner);

}  // namespace bnd_detail

}  // namespace qel
