#pragma once
// Reading the values of one structure card, and the line loop of the
// structure blocks.
//
// The values follow the card word on its line, free-form. When the card needs
// more values than its line holds, the list goes on over the following lines
// as long as they begin with values; comment and blank lines between are
// passed over. A line that begins with a card word while values are still
// missing, or the end of the card file, ends the run naming the card, the
// number of values it needs and the line. Every value a structure card asks
// for is needed: an empty value (1,,1) or a "/" before the last value ends
// the run naming the value's place in the card's list.
//
//   card_values v(cards, "ORIENTATION", n);   // cards stands after the card line
//   for (int j = 1; j <= n; ++j) v.get(orient(j));
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "control/line_reader.hpp"

namespace qel {

class free_reader;

// The most structures, structure cells or control elements one kind of
// structure may have: the values are written out on the card lines, and
// far fewer ever are; a larger count is a damaged or hostile card.
inline constexpr long long struct_count_limit = 1000000;

// The values a structure's property can have, from its meaning: a closed
// or open lower end, a closed upper end, and 0 as well where 0 means "none"
// (a direction a gate does not pass). Not-a-number lies in no range.
struct value_range {
    float lo = 0.0f, hi = 0.0f;
    bool lo_open = false;  // lo itself lies outside
    bool or_zero = false;  // 0 lies inside as well

    bool holds(float x) const {
        if (or_zero && x == 0.0f) return true;
        return (lo_open ? x > lo : x >= lo) && x <= hi;
    }
    // "from -10000 to 10000", "above 0 and at most 100", "0 or from 0.001 to 10".
    std::string describe() const;
};

// Elevations of crests, sills, inverts and mound bases (m): no sea is deeper
// and no land higher than 10 km.
inline constexpr value_range elevation_range{-1.0e4f, 1.0e4f};
// Openings and barrels (m): a gate's OPEN_HEIGHT, a culvert's WIDTH, HEIGHT
// and twice its RADIUS.
inline constexpr value_range opening_range{0.0f, 100.0f, true};
// A culvert's LENGTH (m).
inline constexpr value_range barrel_length_range{0.0f, 1.0e4f, true};
// Discharge factors of gates and weirs: FLOW_COEFFICIENT (a discharge
// coefficient, or Manning's n of an open-channel cell) and
// DISTRIBUTION_COEFFICIENT; 0 passes nothing that way.
inline constexpr value_range discharge_factor_range{1.0e-3f, 10.0f, false, true};
// A culvert's entry and exit head-loss coefficients.
inline constexpr value_range head_loss_range{0.0f, 100.0f};
// A culvert's Darcy friction factor and Manning coefficient (s/m^(1/3)).
inline constexpr value_range barrel_friction_range{1.0e-3f, 1.0f};
// A rubble mound's rock diameter (m): from gravel to the largest armour unit.
inline constexpr value_range rock_diameter_range{1.0e-3f, 10.0f};
// Schedule times (h): starts, and the period and open time of a gate.
inline constexpr value_range schedule_start_range{-1.0e6f, 1.0e6f};
inline constexpr value_range schedule_period_range{0.0f, 1.0e6f, true};
inline constexpr value_range schedule_duration_range{0.0f, 1.0e6f};

class card_values {
public:
    // `count` is the number of values the card needs (for messages);
    // `words` are the card words of the block, by which a line of text
    // values is told from the next card.
    card_values(line_reader& cards, std::string_view card, long count,
                std::span<const std::string_view> words = {});
    ~card_values();
    card_values(const card_values&) = delete;
    card_values& operator=(const card_values&) = delete;

    // Changes the number of values the card needs (for messages).
    void expect(long count) { count_ = count; }

    void get(int& v);
    void get(float& v);
    void get(std::string& v);

    // Ends the run unless `x` lies in `range`:
    //   "  <what> must be <range>: <x>"
    void check(std::string_view what, float x, const value_range& range) const;

    // Ends the run unless 0 <= n <= struct_count_limit, before anything is
    // allocated for n: "  The number of <what> must be from 0 to <limit>: <n>".
    void check_count(long long n, std::string_view what) const;

    // The card line as read, and where it stands.
    const std::string& card_line() const { return line_; }
    // "line <n> of <card file>", the card's place for messages.
    std::string place() const;
    // Ends the run: "Invalid Card Specification: " + the card line, `why`,
    // and the card's place in the file.
    [[noreturn]] void fail(std::string_view why) const;

private:
    enum class want { number, text };
    // Makes a value ready for a target, going on to the next line of values
    // when this one has run out.
    bool ready(want w);
    // Ends the run for a value the list does not give (empty, or after "/").
    [[noreturn]] void missing() const;

    line_reader& cards_;
    std::string card_;
    std::string line_;
    long line_no_ = 0;
    long count_ = 0;
    long got_ = 0;
    std::span<const std::string_view> words_;
    std::unique_ptr<free_reader> r_;
};

// How a block line was handled.
enum class block_line { claimed, end, unknown };
// How a block ended.
enum class block_end { end_card, limit, end_of_file };

// The line loop of a block: reads at most `max_lines` lines after the block's
// card; blank lines are passed over, comment lines (first word beginning with
// "!" or "#") are skipped and count towards the limit. The first word of
// every other line, cut to `word_len` characters, goes to `handle`, with the
// card file standing after that line; a line it does not know it reports
// itself. The caller reports the end of the card file inside the block.
template <class Handle>
block_end read_block(line_reader& cards, int max_lines, std::size_t word_len, Handle&& handle);

// The first word of a line ("" when it holds none).
std::string first_word(std::string_view line);
// True for a word that opens a comment line.
bool is_comment_word(std::string_view word);
// Writes " WARNING: Card <word> not found" to the console and the log, then
// names the word again as a warning of the run with its block and the line of
// the card file (so that the end of the run counts it); with `wait`, waits for
// a line of standard input when it is a terminal.
void block_word_warning(const line_reader& cards, std::string_view shown_word, std::string_view block,
                        bool wait);
// Warns that the card file ended inside the block.
void block_eof_warning(std::string_view block);
// Reads the next line of the card file; false at its end. A read error ends
// the run naming the file.
bool next_block_line(line_reader& cards);

template <class Handle>
block_end read_block(line_reader& cards, int max_lines, std::size_t word_len, Handle&& handle) {
    int n = 0;
    while (n < max_lines) {
        if (!next_block_line(cards)) return block_end::end_of_file;
        std::string word = first_word(cards.line());
        if (word.empty()) continue;
        ++n;
        if (is_comment_word(word)) continue;
        if (word.size() > word_len) word.resize(word_len);
        if (handle(word) == block_line::end) return block_end::end_card;
    }
    return block_end::limit;
}

}  // namespace qel
