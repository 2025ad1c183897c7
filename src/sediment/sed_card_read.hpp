#pragma once
// Reading helpers shared by the sediment cards and blocks: list values of a
// card line, option words against the keyword tables, the lines of a block
// and the percentile slots. Every reader re-reads the card line (the last
// line read) and never takes values from the lines after it.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "control/card_readers.hpp"
#include "sediment/sed_params.hpp"

namespace qel {

class line_reader;

namespace sedcard {

inline constexpr std::size_t keyword_length = 37;  // option words are read as 37 characters

// The bed-composition words of the card and of the bed-layer block, matched
// on their first three characters.
inline constexpr card_word bed_composition_words[] = {{"D50_SIGMA", 1},         {"D16_D50_D84", 2},
                                                      {"D35_D50_D90", 3},       {"SIZE_CLASS_FRACTIONS", 4},
                                                      {"FRACTIONS_DATASET", 5}, {"PERCENTILES", 6}};

// The most size classes and bed layers a run may have: a class is named by
// two digits in the datasets ("Fraction_01"), and the summary writes the
// number of layers in two digits. Counts are held to them before anything
// is allocated or looped over.
inline constexpr int max_size_classes = 99;
inline constexpr int max_bed_layers = 99;

// True when `name` is one of `names` (card names are matched exactly).
inline bool is(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (name == n) return true;
    return false;
}

// Ends the run for a count of one value per class that does not match the
// classes already given, naming the card, the count and the classes:
//   "Number of sediment classes is defined incorrectly"
//   "  <card> gives a count of <n>, and <m> size classes are defined before it"
//   the card's place in the file.
[[noreturn]] void class_count_error(const line_reader& cards, std::string_view card, int count, int nsed);

// A count of one value per class (or of the classes themselves, for
// SEDIMENT_SIZE_CLASS_NUMBER) that the run's classes must match: checked
// against the classes already given (class_count_error) and, once every
// card is read, against the classes the cards give.
void class_list(sed_params& sp, const line_reader& cards, std::string_view card, int count);

// The card's first value as an option word (cut to 37 characters); fatal
// when it is missing.
std::string word(line_reader& cards);
// The card's first value as a number; fatal when it is missing, unreadable
// or followed by a unit word (these cards take none):
//   "Invalid Card Specification: <line>" / "  <card> takes no unit word: <word>"
float real(line_reader& cards);
int integer(line_reader& cards);

// A real value with a unit word that the unit table does not know (kg/s,
// m^2/s): the value, and no word after it but `unit` itself (in any letter
// case), a comment or nothing; fatal otherwise:
//   "  <card> takes no unit word other than <unit>: <word>".
float real_in_unit(line_reader& cards, std::string_view unit);

// The fractions of one bed layer as a card line gives them (`f`, read from
// the values after the count), divided by their sum. A sum other than 1
// beyond the rounding of the values as written is named:
//   "<card>: the size class fractions of bed layer <k> sum to <s>, not 1"
//   "  Given: <the values as written>"
//   "  Used:  <the fractions, each divided by the sum>"
//   the card's place in the file.
void fractions_sum_to_one(const line_reader& cards, std::string_view card, int layer, std::vector<float>& f);

// The count that follows the card name; fatal below `min_count` ("  The
// count must be at least <min>: <n>") or above `max_count` ("  The count
// must be at most <max>: <n>").
int count(line_reader& cards, int min_count, int max_count);

// A number of the card line held to [lo, hi], checked before it is used:
// fatal "  <what> must be at least <lo>: <n>" or "... at most <hi>: <n>".
int within(line_reader& cards, long long n, int lo, int hi, std::string_view what);

// The count and then `n_values` reals after it; fatal when they are missing,
// unreadable or fewer, or when more values follow them ("  The count <n> is
// followed by more values: <the rest of the line>"; a comment after the
// values, beginning with ! or #, is passed over).
std::vector<float> count_list(line_reader& cards, int n_values);

// Two text values (a file and a path), kept whole; fatal when missing.
void two_texts(line_reader& cards, std::string& a, std::string& b);

// The file and dataset path of a card that names both ("THICKNESS_DATASET
// bed.h5 Bed/Thickness"): the file is taken as written when it is there,
// else in the folder of the card file (`flow_path`) when it is there, else
// as written (its reader reports it missing). A file that is there but is
// no regular file ends the run; the file is registered with the input
// guard as "file of the <card> card", so that no output lands on it.
void file_and_path(line_reader& cards, const std::string& flow_path, std::string& file, std::string& path);

// Code of `value` in `table` (codes from first_code) comparing the first
// `nchar` characters, both padded with blanks; 0 when nothing matches.
int prefix_code(std::string_view value, std::initializer_list<std::string_view> table, std::size_t nchar,
                int first_code = 1);
// Code of `value` as a whole word (trailing blanks aside); 0 when nothing matches.
int word_code(std::string_view value, std::initializer_list<std::string_view> table, int first_code = 1);

bool starts_with(std::string_view value, std::string_view lead);

// The slot in pct_table of a two-character percentile ("50" -> 8); fatal,
// naming the card line, when the characters are not two digits or not a
// percentile of the table.
int pct_slot_of(line_reader& cards, std::string_view digits);

// True for a percentile-dataset card name: characters 4 to 11 are "_DATASET".
bool is_pct_dataset_name(std::string_view name);

// Ends the run for the current card line: "Invalid Card Specification: "
// with the line, `why` and the line's place in the file.
[[noreturn]] void refuse(line_reader& cards, std::string_view why);

// Fatal when a diameter, limit or fall velocity is 0 or less (or not a
// number): `what` names the class and quantity.
void require_positive(line_reader& cards, float v, std::string_view what);
// The same, and fatal above `max`: "  <what> must be at most <max>: <v>".
void require_positive(line_reader& cards, float v, std::string_view what, float max);

// The largest grain diameter (mm) and fall velocity (m/s) a class may have:
// a boulder of a metre settles at some 7 m/s.
inline constexpr float max_diameter_mm = 1000.0f;
inline constexpr float max_fall_velocity = 10.0f;
// The thickest bed layer a card or dataset may give (m).
inline constexpr float max_layer_thickness = 1000.0f;

// The lines of a block after its begin card. next() gives the card name of
// the next line that counts (comments counted, blank lines not), false when
// the block is over: at `limit` lines, at the end of the file or at an
// unreadable line; finish() warns when the block ended without its end card.
class block_lines {
public:
    block_lines(line_reader& cards, std::string_view block, int limit)
        : cards_(cards), block_(block), limit_(limit) {}
    bool next(std::string& name);
    void ended_by_end_card() { end_card_ = true; }
    void finish() const;

private:
    line_reader& cards_;
    std::string_view block_;
    int limit_;
    int used_ = 0;
    bool end_card_ = false;
    bool end_of_file_ = false;
    bool unreadable_ = false;
};

}  // namespace sedcard

// The block readers, after the card loop has read the begin card.
void sed_class_block(line_reader& cards, sed_params& sp);
void bed_layer_block(line_reader& cards, const std::string& mp_file, const std::string& flow_path,
                     sed_params& sp);

// The grain-size, size-class, bed-layer and composition cards; true when
// `name` is one of them.
bool sed_grain_layer_cards(std::string_view name, line_reader& cards, const std::string& mp_file,
                           const std::string& flow_path, sed_params& sp);

}  // namespace qel
