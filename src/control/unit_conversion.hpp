#pragma once
// Unit conversion (unitconv_lib): turns a value given in a unit named by a
// word on a card or in an input file into the unit the model works in.
//
// A unit word is looked up in a fixed table; each word names one unit of one
// family. Two words of one family give a factor (and, for temperatures, an
// offset) and the value becomes value * factor + offset, in single precision.
// Unknown words and words of different families end the run through
// diag_error with "Unit conversion error".
//
// Unit words are passed at the length the caller reads them (card readers cut
// them to 10 characters, constituent blocks to 6): cut the word before the
// call. Trailing blanks do not count, leading blanks do, and the letters A-Z
// are taken as a-z.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// Unit families.
enum unit_family_code : int {
    unit_none = 0,
    unit_angle = 1,
    unit_time = 2,
    unit_length = 3,
    unit_velocity = 4,
    unit_temperature = 5,
    unit_mass = 6,
    unit_density = 7,
    unit_pressure = 8,
    unit_mass_ratio = 9,
    unit_discharge = 10,
    unit_volume = 11,
};

// Result of a table lookup. status 0: found; -1: not found (index and family
// are then 0). The no-unit words (blank, "!", "#", "-") have family 0, index 0.
struct unit_entry_id {
    int index = 0;
    int family = 0;
    int status = -1;
};

// Looks a unit word up in the table. Reports nothing.
unit_entry_id unit_lookup(std::string_view word);

// Factor (and offset, when `offset` is given) that turn a value in unit `from`
// into unit `to`: value_to = value_from * factor + offset. Fatal on an unknown
// word or on two words of different families.
// The lines of the "Unit conversion error" that unitconv_factor would stop
// with for these units; empty when the conversion is possible. A caller that
// knows where the unit word was written adds its own lines to them.
std::vector<std::string> unitconv_problem(std::string_view from, std::string_view to);

void unitconv_factor(std::string_view from, std::string_view to, float& factor, float* offset = nullptr);

// The unit words a value converted to `to` may be given in, for a message:
// "  Time unit words: s, sec, second, seconds, min, ..." in table order,
// wrapped into lines of at most 100 characters (the later ones indented by
// four blanks). Only words of at most `max_word_len` characters are named
// (a reader that cuts its words to 10 characters cannot be given a longer
// one), and only words of plain ASCII letters and signs. When the list takes
// more than `max_lines` lines, the first word of each unit is named instead
// ("  Discharge unit words (one of each unit): cms, cmh, ..."). Empty for an
// unknown `to` word and for the no-unit words.
std::vector<std::string> unit_word_lines(std::string_view to, std::size_t max_word_len,
                                         std::size_t max_lines);

// value := value * factor + offset.
void unitconv_scal(std::string_view from, std::string_view to, float& value);

// Every element := element * factor + offset. The words are checked even for
// an empty array. Long arrays are shared among the threads.
void unitconv_vec(std::string_view from, std::string_view to, std::span<float> values);

}  // namespace qel
