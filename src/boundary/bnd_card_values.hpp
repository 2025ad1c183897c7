#pragma once
// Reading the values of boundary cards and the lines of boundary blocks.
// Every card line is the card name followed by its values (blanks or commas
// between them); a value missing from the card line or one that cannot be
// read ends the run naming the line and the card file.
#include <string>
#include <string_view>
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

// Clips v into [lo, hi].
inline int clip(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float clip(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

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
