#pragma once
// Typed readers of card values.
//
// A card routine is handed the card name and the card file, whose last line
// read is the card itself. To read the card's values a reader steps the file
// back one line and reads that line again, so that after the call the file
// stands after the card line. A card's values come from its own line: a
// value missing there is named with the card's line, and the next line is
// read as a card of its own.
//
//   if (name == "HYDRO_TIMESTEP") card_read_real(cards, "sec", "sec", ctrl.dt);
//   if (name == "CALC_SALINITY") card_read_onoff(cards, sal.on);
//
// A card line is the card name as its first token followed by the values,
// free-form: blanks or commas between values, quotes around a value that
// holds blanks or a "/" (so a unit word such as m/s is written 'm/s'), a
// lone "/" ending the values.
//
// Every fatal condition goes through diag_error (it throws qel::fatal); the
// messages name the card line and the card file.
#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/free_reader.hpp"

namespace qel {

class line_reader;

// Steps the card file back one line and reads that line again: the card
// line a card routine was called for.
const std::string& reread_card_line(line_reader& cards);

// "  Line <n> of <card file>": where the card line last read stands.
std::string card_location(const line_reader& cards);

// A file named on a card that is not there ends the run naming the file, the
// card and its place:
//   title (such as "Could not find file: " + the file)
//   "  Card: " + the card line
//   "  Line <n> of <card file>"
[[noreturn]] void card_file_missing(std::string_view title, std::string_view card_line,
                                    std::string_view location);
[[noreturn]] void card_file_missing(const line_reader& cards, std::string_view title);

// Ends the run for a card whose values cannot be used:
//   "Invalid Card Specification: " + the card line
//   `why` (an indented line such as "  Missing Card Value")
//   the card's place in the file.
[[noreturn]] void card_value_error(const line_reader& cards, std::string_view card_line,
                                   std::string_view why);

// ---- How far a card line is read ------------------------------------------
//
// Every reader of a card's values notes how far it read the card line, so
// that the card loop, once a module has claimed the card, can name the text
// that no reader took (card_line_rest_warning). The shared readers below
// note their reads themselves; a card routine that reads its card line with
// a free_reader of its own notes it right after the read:
//
//   free_reader r(line);
//   r.read(name, a, b);
//   card_line_read(cards, r);
//
// Of several reads of one line the one that reached furthest counts. A read
// that went on from the card file's lines (a list running on over the next
// lines) has read every line before the one it stopped on whole. A card
// that no reader noted takes no values: all the text after its name is
// named. Lines of a block that a shared reader read are noted the same way
// and named by the card loop when the block's begin card has been read.

// `r` has read the current card line of `cards` up to r.rest_of_line(); for
// a reader on the card file itself, the lines from its first to the one it
// stands on.
void card_line_read(const line_reader& cards, const free_reader& r);
// The current card line of `cards` has been read up to `rest`, the tail of
// the line no value was taken from (empty: the whole line).
void card_line_read(const line_reader& cards, std::string_view rest);

// What the card loop asks of the notes. card_line_reads_start forgets every
// note and watches the card file `cards` from its current line on;
// card_line_reads gives the notes taken since, one per line in line order:
// the line's number and text and the tail no reader took.
void card_line_reads_start(const line_reader& cards);
struct card_line_note {
    long line = 0;
    std::string text;
    std::string rest;
};
std::vector<card_line_note> card_line_reads();

// The text of `rest` a card does not take: a lone "/" ending the values at
// its start is passed over, and a word beginning with "!" or "#" starts a
// comment, which ends it. Empty when nothing is left.
std::string card_text_ignored(std::string_view rest);

// Warns of the text the card `card` on line `line` (`line_text`) of the card
// file does not take, when there is any:
//   "Text at the end of <card> is ignored: <text>"
//   "  Card: <the card line>"
//   "  Line <n> of <card file>"
void card_line_rest_warning(const std::string& card_file, long line, std::string_view line_text,
                            std::string_view card, std::string_view rest);

// The card line read again as the card name and one value of type T; a value
// that is missing or cannot be read ends the run naming the line (and, when
// `type_name` is given, what the value should have been).
template <class T>
T card_line_value(line_reader& cards, const char* type_name = nullptr) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name;
    T value{};
    r.read(name);
    const int before = r.values_read();
    r.read(value);
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line,
                         "  Could not read \"" + r.bad_text() + "\"" +
                             (type_name != nullptr ? std::string(" as ") + type_name : std::string()));
    if (r.values_read() == before) card_value_error(cards, line, "  Missing Card Value");
    card_line_read(cards, r);
    return value;
}

// The values a card may take: a closed or open end on each side. Every
// range also refuses a value that is not a finite number.
struct card_range {
    double lo = -1.0e300, hi = 1.0e300;
    bool lo_open = false, hi_open = false;

    static card_range any() { return {}; }
    static card_range positive() { return {0.0, 1.0e300, true, false}; }
    static card_range at_least(double v) { return {v, 1.0e300, false, false}; }
    static card_range at_most(double v) { return {-1.0e300, v, false, false}; }
    static card_range between(double a, double b) { return {a, b, false, false}; }

    bool holds(double v) const;
    // "greater than 0", "at least 0", "from 0 to 23", "a finite number".
    std::string describe() const;
};

// Ends the run when the value read from the current card line lies outside
// `range` (or is not finite):
//   "Invalid Card Specification: " + the card line
//   "  <card> must be <range>: <value>"
//   the card's place in the file.
// The check is made where a card's value is read, before it is stored.
void card_check_range(const line_reader& cards, std::string_view card, double value, card_range range);

// A count read from the current card line kept to [lo, hi]: a value outside
// is replaced by the nearer end with the warning
//   "<card> <value> is above its limit of <hi>" (or below <lo>) /
//   "  Using <hi>" / the card's place in the file.
int card_clamp_count(const line_reader& cards, std::string_view card, long long value, int lo, int hi);

// A real value read from the current card line kept to [lo, hi]: a value
// outside is replaced by the nearer end with the warning
//   "<card> <value> is above its limit of <hi>" (or below <lo>) /
//   "  Using <hi>" / the card's place in the file.
// A value that is not a finite number is left to the caller's range check.
float card_clamp_real(const line_reader& cards, std::string_view card, float value, float lo, float hi);

// A card that is read and not used, given a value other than its default:
//   "<card> is read and not used"
//   "  " + what the run does instead
//   the card's place in the file.
void card_not_used(const line_reader& cards, std::string_view card, std::string_view instead);

// The widest smoothing window a card may ask for, in cells or time steps.
inline constexpr int card_smooth_width_limit = 100000;
// The most iterations or smoothing passes a card may ask for; more are cut
// to it with a warning (card_clamp_count).
inline constexpr int card_iterations_limit = 1000;

// A smoothing width read from the current card line: it must lie from 0 to
// card_smooth_width_limit, checked before any arithmetic on it (otherwise
// "Invalid Card Specification: " + the line, "  <card> must be from 0 to
// 100000: <value>", its place); an odd width is raised by one.
int card_smooth_width(const line_reader& cards, std::string_view card, long long value);

// The value of a real card before it is read; a value still equal to it
// (within 1e-5) when the line has ended is taken as missing.
inline constexpr float card_missing_value = -9999.0f;

// Unit words are read cut to this many characters.
inline constexpr std::size_t card_unit_word_width = 10;

// A real value with an optional unit word: "STEERING_INTERVAL 3 hrs".
// The value is converted from the unit word to `target_unit`; the default
// unit word is used when the card has no unit word, or when a comment
// (a word beginning with "!" or "#") follows the value. Unit words are cut to
// 10 characters.
// Returns 0 when a unit word was read, -1 when the line ended after the
// value. Fatal: a missing value ("Missing Card Value"), a value that is not a
// number ("Invalid Card Specification"), an unknown unit word or one of
// another family than the target (unit conversion error, followed by the
// card line and its place in the file).
int card_read_real(line_reader& cards, std::string_view default_unit, std::string_view target_unit,
                   float& value);

// An ON/OFF switch: "CALC_SALINITY ON". The value is upper-cased; one
// beginning with "ON" sets the switch, one beginning with "OFF" clears it
// (on, On, ONLY mean ON; off, OFFSET mean OFF). The value is read from the
// card line only: the next line is a card of its own.
// Returns 0 on success; -1 when the card line holds no value (warning "Could
// not read QEL-Flow Control file card: <card>", "  Missing Card Value",
// "  Using <ON or OFF>" and the line); -2 when the value is neither ON nor
// OFF (warning "Invalid value for card: <card>", "  Value must be either ON
// or OFF", then the word, the words the card takes, "  Using <ON or OFF>" and
// the line, as card_word_warning writes them). In both failures the switch is
// left unchanged and the run goes on. A reader of cards read before the run's
// log begins passes `held`: the warning's lines are added to it instead of
// being written.
int card_read_onoff(line_reader& cards, bool& on, std::vector<std::vector<std::string>>* held = nullptr);

// The value of a card that is read and not used: a number and, when one
// follows, a unit word of `target_unit`'s kind, passed over without ending
// the run whatever they are; the card line is read as far as they reach.
void card_pass_over_value(line_reader& cards, std::string_view target_unit);

// A card whose line holds no value where the card goes on without one:
//   "<card> has no value"
//   "  Using <what the run uses>"
//   the card's place in the file.
void card_missing_value_warning(const line_reader& cards, std::string_view card, std::string_view used);

// The card's value as the text of its line: a value in quotes as it stands
// between them, otherwise every word after the card name up to a comment (a
// word beginning with "!" or "#"), as written: "SIMULATION_LABEL Basin Run 2"
// gives "Basin Run 2". Fatal ("Missing Card Value") when the line holds none.
std::string card_read_text(line_reader& cards);

// ---- Words from a set ------------------------------------------------------
//
// A card whose value is one of a set of words (a formula, a method, a scheme,
// a boundary kind, a unit text) names its words in a table and hands the value
// to one of the readers below, which match it and, for a word outside the
// table, stop the run (or, where the card gives a default for such words,
// warn and use it):
//
//   static constexpr card_word formulas[] = {{"LUND-VARL", 1}, {"VAN_RIJN", 2}, {"WU", 5}};
//   sp.sed_formula = card_read_word(cards, name, formulas, {.first_chars = 2});
//
// The error for a word outside the table:
//   "Invalid Card Specification: " + the card line
//   "  Unknown word for <card>: <word>"
//   "  It takes: <word 1>, <word 2>, ... (<how they are compared>)"
//   the card's place in the file ("  Line <n> of <card file>").
// The warning, where the card gives a default for such words:
//   "Unknown word for <card>: <word>"
//   "  It takes: ..."
//   "  Using <the word of the default>"
//   the card's place in the file.
// A card whose own message for an unknown word is fixed passes its lines as
// `head`: they stand first, before "  Unknown word for ..." and the rest.

// One word a card takes and the setting it selects. When `lead` is not 0,
// only the first `lead` characters of the value decide for this word (a value
// beginning with the word's first `lead` characters matches it).
struct card_word {
    std::string_view word;
    int code = 0;
    std::size_t lead = 0;
};

// How a card compares its value with its words. By default the whole value
// (trailing blanks aside) must equal a word, letter case and '-' or '_' as
// written (a card that takes both spellings lists both).
struct card_word_rule {
    // 0: the whole word; n > 0: only the first n characters of value and word,
    // both padded with blanks to n, are compared.
    std::size_t first_chars = 0;
    bool any_case = false;  // letters are compared without their case
};

using card_words = std::span<const card_word>;

// The words of a table of names, coded by their place from `first_code` on.
template <class T, std::size_t N>
constexpr std::array<card_word, N> card_words_of(const std::array<T, N>& names, int first_code = 0) {
    std::array<card_word, N> words{};
    for (std::size_t k = 0; k < N; ++k)
        words[k] = {std::string_view(names[k]), first_code + static_cast<int>(k)};
    return words;
}

// The first word of the table that `value` matches; nullptr when none does.
const card_word* card_word_match(std::string_view value, card_words words, card_word_rule rule = {});

// "LUND-VARL, VAN_RIJN, WU (the first 2 characters count)": the table's words
// in table order, each once, and how they are compared.
std::string card_word_list(card_words words, card_word_rule rule = {});

// Fatal error for a word the card does not take (the message above).
[[noreturn]] void card_word_error(const line_reader& cards, std::string_view card, std::string_view value,
                                  card_words words, card_word_rule rule = {},
                                  const std::vector<std::string>& head = {});

// The lines of that warning, for a caller that writes it later.
std::vector<std::string> card_word_warning_lines(const line_reader& cards, std::string_view card,
                                                 std::string_view value, card_words words,
                                                 card_word_rule rule, std::string_view used,
                                                 const std::vector<std::string>& head = {});

// Warning for a word the card does not take where the card gives a default:
// names the word `used` of the default.
void card_word_warning(const line_reader& cards, std::string_view card, std::string_view value,
                       card_words words, card_word_rule rule, std::string_view used,
                       const std::vector<std::string>& head = {});

// The code of the word `value` matches; a word outside the table ends the
// run (card_word_error).
int card_word_code(const line_reader& cards, std::string_view card, std::string_view value, card_words words,
                   card_word_rule rule = {}, const std::vector<std::string>& head = {});

// The code of the word `value` matches; a word outside the table gives the
// warning and `fallback` (the code of a word of the table, which the warning
// names).
int card_word_code_or(const line_reader& cards, std::string_view card, std::string_view value,
                      card_words words, card_word_rule rule, int fallback);

// The card's first value read as a word (cut to 37 characters, trailing
// blanks aside; fatal when it is missing), matched as card_word_code /
// card_word_code_or do.
int card_read_word(line_reader& cards, std::string_view card, card_words words, card_word_rule rule = {});
int card_read_word_or(line_reader& cards, std::string_view card, card_words words, card_word_rule rule,
                      int fallback);

// The card's first value as a word: cut to 37 characters, trailing blanks
// removed; fatal ("Missing Card Value") when the line holds none.
std::string card_read_word_text(line_reader& cards);

// Ends the run when the unit word `unit`, written on the current card line,
// is unknown or of another family than `target_unit`: the "Unit conversion
// error" lines, the unit words the card takes ("  Time unit words: s, sec,
// ...", unit_word_lines), then "  Card: " + the card line and the card's
// place in the file.
void card_check_unit(const line_reader& cards, std::string_view unit, std::string_view target_unit);

// A dataset reference: either a path inside the model-parameters file
// ("BATHYMETRY_DATASET Datasets/Depth": file := default_file, normally
// run_control::mp_file), or a model-data file and a path inside it
// ("BATHYMETRY_DATASET depth.h5 Datasets/Depth"). A file not found as
// written is looked for in `flow_path`; `file` then holds that name. A file
// with another extension than h5 is taken with its name only and `path`
// keeps its earlier value.
// Fatal: "Could not read dataset card: " (a value missing or unreadable),
// "Could not find file: " (neither name exists).
void card_read_dataset(line_reader& cards, const std::string& default_file, const std::string& flow_path,
                       std::string& file, std::string& path);

// A date and time written as yyyy-mm-dd hh:mm:ss anywhere after the card name
// ("STARTING_DATE_TIME 2014-07-25 06:30:00"). Each field has its full number
// of digits (a one-digit month cannot be read). Fatal: "Could not read
// date: " with the line, also for a month, day or time outside its range.
void card_read_date(line_reader& cards, int& year, int& month, int& day, int& hour, int& minute, int& second);

// ---- Lines a block does not take -----------------------------------------
//
// Every reader of a block (a "..._BEGIN" card to its end card) names a line
// whose first word it does not take, with the block and the line:
//   "WARNING: Card <word> not recognised in block <block>; the line is ignored"
//   "  Line <n> of <card file>"
// A word that begins a block ("..._BEGIN") is refused instead: the lines of
// such a block would be read as lines of this one, and its end card would end
// this one ("WSE_BEGN" inside "BOUNDARY_BEGIN" would lose the water level and
// the boundary with it):
//   "ERROR: Card <word> not recognised in block <block>"
//   "  No block can begin inside it: its lines would be read as lines of <block>"
//   "  Line <n> of <card file>"
// A word within two letters of one of `begin_words` (the begin cards of the
// blocks this block holds) is refused the same way, as that card misspelt
// ("WSE_BEGN"):
//   "ERROR: Card <word> not recognised in block <block>"
//   "  Is it <begin word> misspelt? The lines of its block would be read as lines of <block>"
//   "  Line <n> of <card file>"
// `block` is the block's begin card as written (block_begin_word).
void block_card_unknown(const line_reader& cards, std::string_view word, std::string_view block,
                        std::initializer_list<std::string_view> begin_words = {});

// Ends the run for a word the block does not take where the block cannot be
// used without what the word probably meant: the first line above, `why`
// and the line.
[[noreturn]] void block_card_refused(const line_reader& cards, std::string_view word, std::string_view block,
                                     std::string_view why);

// Ends the run: the end card of the block begun by `block` (its begin card as
// written, "_BEGIN" turned into "_END") is missing, and the block would take
// the cards after it:
//   "ERROR: Block <block> not ended: <end card> is missing"
//   "  Card found within the block: <line>" and "  Line <n> of <card file>"
//   (another block's end card, or END_PARAMETERS, on the current line), or
//   "  The file ends within the block: <card file>" with `at_end_of_file`.
[[noreturn]] void block_not_ended(const line_reader& cards, std::string_view block,
                                  bool at_end_of_file = false);

// "Card <word> not recognised in block <block>".
std::string block_card_unknown_line(std::string_view word, std::string_view block);

// The begin card of a block as the current card line writes it (a reader
// called right after that line); `fallback` when the line's first word
// begins no block.
std::string block_begin_word(const line_reader& cards, std::string_view fallback);

// Turns the reference of a boundary string in a model-data boundary-ID file
// (a name with a number, or a path inside the file) into the string id; the
// boundary subsystem supplies it (bid_ref_parse).
using bid_ref_parser = void (*)(std::string_view reference, int& string_id);

// A boundary string of a boundary-ID file: "<card> file.bid 3" or
// "<card> file.h5 <reference>". A file not found as written and given without
// a folder is looked for in `flow_path`; `file` then holds that name. By the
// file's extension, in any letter case: h5, the string id is the reference
// parsed by `parse_h5_reference`; 2dm or bid, the reference is the string id
// as an integer.
// Fatal: a value missing or unreadable ("Invalid Card Specification"),
// "Could not find Boundary ID file: ", "Unsupported Boundary ID File type: ".
void card_read_cellstring(line_reader& cards, const std::string& flow_path, std::string& file,
                          std::string& reference, int& string_id, bid_ref_parser parse_h5_reference);

}  // namespace qel
