/*
 * Turns the card line last read into checked values: numbers, option words, counts with their
 * lists, file paths and percentile slots. Most readers go through card_line_value or set a fresh
 * free_reader on the line, test what it read, and only then hand back a result. Input that fails a
 * test goes to card_value_error or diag_error. block_lines works the other way round: it moves the
 * line_reader forward itself, remembers why it stopped, and finish() turns that into a warning
 * once next() has returned false or the caller has seen the end card.
 */
#include "sediment/sed_card_read.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/unit_conversion.hpp"
#include "sediment/sed_card_checks.hpp"

namespace qel::sedcard {

namespace {

// Gives exactly n characters, cutting or filling with blanks, so that == on two results compares
// only the first n. With n = 3, "D50_SIGMA" becomes "D50" and "D5" becomes "D5 ", which do not
// match.
std::string padded(std::string_view s, std::size_t n) {
    std::string out(s.substr(0, std::min(n, s.size())));
    out.resize(n, ' ');
    return out;
}

// The card line read again with its name and count skipped; fatal when the
// count cannot be read.
int read_count(line_reader& cards, free_reader& r, const std::string& line) {
    std::string name;
    int n = 0;
    r.read(name);
    // n starts at 0, so its value alone cannot tell a missing count from a written 0. A
    // values_read() that did not move over the read shows that the line ended after the name.
    const int before = r.values_read();
    r.read(n);
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\" as an integer");
    if (r.values_read() == before) card_value_error(cards, line, "  Missing Card Value");
    card_line_read(cards, r);
    return n;
}

}  // namespace

void class_count_error(const line_reader& cards, std::string_view card, int count, int nsed) {
    diag_error("Number of sediment classes is defined incorrectly",
               "  " + std::string(card) + " gives a count of " + std::to_string(count) + ", and " +
                   (nsed == 1 ? std::string("1 size class is") : std::to_string(nsed) + " size classes are") +
                   " defined before it",
               card_location(cards));
}

void class_list(sed_params& sp, const line_reader& cards, std::string_view card, int count) {
    // While no class is defined (nsed is 0) there is nothing to compare with and any count passes.
    // It is therefore stored with the mark of its card line in either case, which keeps the card
    // and its place known for the later comparison.
    if (sp.nsed > 0 && count != sp.nsed) class_count_error(cards, card, count, sp.nsed);
    sed_class_list l;
    l.mark = mark_of(cards);
    l.count = count;
    sp.class_lists.push_back(l);
}

std::string word(line_reader& cards) {
    std::string v = card_line_value<std::string>(cards, "a word");
    // Blanks alone count as a missing value. The cut to keyword_length comes after this test, so
    // two words that differ only past character 37 are the same word to the callers.
    if (text_trimmed(v).empty()) card_value_error(cards, cards.line(), "  Missing Card Value");
    if (v.size() > keyword_length) v.resize(keyword_length);
    return v;
}

namespace {

// The word after the card's first value; empty when none follows or a
// comment does.
std::string word_after_value(const line_reader& cards) {
    // Strings that get no token stay empty, so a line that ends early yields an empty result; the
    // empty() test must come before after[0] is looked at.
    free_reader r(cards.line());
    std::string name, value, after;
    r.read(name, value, after);
    if (after.empty() || after[0] == '!' || after[0] == '#') return {};
    return after;
}

void refuse_unit_word(const line_reader& cards) {
    const std::string w = word_after_value(cards);
    if (w.empty()) return;
    const unit_entry_id u = unit_lookup(w.substr(0, std::min(w.size(), card_unit_word_width)));
    // Only a word that the unit table knows, with a family other than unit_none, is refused. Any
    // other trailing word passes here without a message.
    if (u.status != 0 || u.family == unit_none) return;
    std::string card;
    free_reader(cards.line()).read(card);
    card_value_error(cards, cards.line(), "  " + card + " takes no unit word: " + w);
}

}  // namespace

float real(line_reader& cards) {
    const float v = card_line_value<float>(cards, "a real number");
    refuse_unit_word(cards);
    return v;
}

int integer(line_reader& cards) {
    const int v = card_line_value<int>(cards, "an integer");
    refuse_unit_word(cards);
    return v;
}

float real_in_unit(line_reader& cards, std::string_view unit) {
    const float v = card_line_value<float>(cards, "a real number");
    const std::string w = word_after_value(cards);
    // Upper-case copies are compared, so "KG/S" matches "kg/s", while w and unit keep their
    // spelling for the message.
    std::string a = w, b(unit);
    text_upper(a);
    text_upper(b);
    if (!w.empty() && a != b) {
        std::string card;
        free_reader(cards.line()).read(card);
        card_value_error(cards, cards.line(),
                         "  " + card + " takes no unit word other than " + std::string(unit) + ": " + w);
    }
    if (!w.empty()) {
        // The unit word is part of what the card takes.
        free_reader r(cards.line());
        // Three tokens are read so that the reader given to card_line_read stands after the unit
        // word, not after the number.
        std::string card, value, word;
        r.read(card, value, word);
        card_line_read(cards, r);
    }
    return v;
}

namespace {

// Half a unit of the last digit written: the rounding of a value as written
// ("0.33" 0.005, "30" 0.5, "2.5e-1" 0.05).
double rounding_of(std::string_view text) {
    // The last digit written stands for 10^(exponent - decimals). "1.25e2" has 2 decimals and
    // exponent 2, so the result is 0.5 * 10^0 = 0.5, half a unit of the 5 in 125.
    int decimals = 0;
    bool after_point = false;
    long exponent = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            after_point = true;
        } else if (c >= '0' && c <= '9') {
            if (after_point) ++decimals;
        } else if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q' ||
                   ((c == '+' || c == '-') && i > 0)) {
            // A sign with no letter before it starts the exponent itself, as in "1.5-3", and is
            // kept for strtol; an exponent letter is stepped over. The i > 0 test keeps the sign
            // of the number from being taken for an exponent.
            const std::size_t from = (c == '+' || c == '-') ? i : i + 1;
            exponent = std::strtol(std::string(text.substr(from)).c_str(), nullptr, 10);
            break;
        }
    }
    return 0.5 * std::pow(10.0, static_cast<double>(exponent - decimals));
}

}  // namespace

void fractions_sum_to_one(const line_reader& cards, std::string_view card, int layer, std::vector<float>& f) {
    // the values as written: the tokens after the name and the count
    free_reader r(cards.line());
    std::string name, count;
    r.read(name, count);
    std::vector<std::string> texts(f.size());
    r.read(std::span<std::string>(texts));
    float sum = 0.0f;
    // The small start value allows for float error in the sum; each value then adds its own
    // rounding. "0.33 0.33 0.33" sums to 0.99 with an allowance of about 0.015 and passes
    // silently, while "0.50 0.30 0.10" sums to 0.90 with the same allowance and is named in the
    // warning.
    double rounding = 1.0e-6;
    for (std::size_t k = 0; k < f.size(); ++k) {
        sum += f[k];
        rounding += rounding_of(texts[k]);
    }
    // Done before the tolerance test, so the fractions are scaled whether or not a warning
    // follows; the three values of 0.33 become 0.3333 each.
    for (float& v : f) v /= sum;
    if (std::fabs(static_cast<double>(sum) - 1.0) <= rounding) return;
    std::string given, used;
    for (std::size_t k = 0; k < f.size(); ++k) {
        given += " " + texts[k];
        used += " " + number_text(f[k], 4);
    }
    diag_warning(std::string(card) + ": the size class fractions of bed layer " + std::to_string(layer) +
                     " sum to " + number_text(sum) + ", not 1",
                 "  Given:" + given, "  Used: " + used + " (each divided by the sum)", card_location(cards));
}

int count(line_reader& cards, int min_count, int max_count) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    return within(cards, read_count(cards, r, line), min_count, max_count, "The count");
}

int within(line_reader& cards, long long n, int lo, int hi, std::string_view what) {
    // n is a long long so that a caller's wider number is compared before it is narrowed. Past
    // both tests it lies in [lo, hi], and the cast to int keeps its value.
    if (n < lo)
        card_value_error(
            cards, cards.line(),
            "  " + std::string(what) + " must be at least " + std::to_string(lo) + ": " + std::to_string(n));
    if (n > hi)
        card_value_error(
            cards, cards.line(),
            "  " + std::string(what) + " must be at most " + std::to_string(hi) + ": " + std::to_string(n));
    return static_cast<int>(n);
}

std::vector<float> count_list(line_reader& cards, int n_values) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    // The count is read only to step past it: n_values, not the number on the line, decides how
    // many reals are expected.
    read_count(cards, r, line);
    // The max keeps a negative n_values from turning into a huge unsigned size; the result is then
    // an empty list.
    std::vector<float> v(static_cast<std::size_t>(std::max(n_values, 0)), 0.0f);
    for (int k = 0; k < n_values; ++k) {
        const int before = r.values_read();
        r.read(v[static_cast<std::size_t>(k)]);
        if (r.status() == read_status::bad_data)
            card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\" as a real number");
        // k values were taken before the line ran out, so with n_values = 3 and two numbers on the
        // line the message says that 2 were found.
        if (r.values_read() == before)
            card_value_error(cards, line,
                             "  Expected " + std::to_string(n_values) + " values after the count, found " +
                                 std::to_string(k));
    }
    card_line_read(cards, r);
    // What is left after the last expected value must be nothing or a comment. Without this test a
    // line with too many values would lose the extra ones unnoticed.
    const std::string_view rest = r.rest_of_line();
    if (!rest.empty() && rest[0] != '!' && rest[0] != '#')
        card_value_error(
            cards, line,
            "  The count " + std::to_string(n_values) + " is followed by more values: " + std::string(rest));
    return v;
}

void two_texts(line_reader& cards, std::string& a, std::string& b) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name, x, y;
    r.read(name, x, y);
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\"");
    // values_read() includes the card name, hence 3 for two texts. The results go into x and y
    // first, so a and b change only when both are present.
    if (r.values_read() < 3 || text_trimmed(x).empty() || text_trimmed(y).empty())
        card_value_error(cards, line, "  Missing Card Value");
    card_line_read(cards, r);
    a = x;
    b = y;
}

void file_and_path(line_reader& cards, const std::string& flow_path, std::string& file, std::string& path) {
    two_texts(cards, file, path);
    std::string card;
    free_reader(cards.line()).read(card);
    const std::string given(text_trimmed(file));
    // With an error_code, exists() reports a failed lookup as false instead of throwing, and the
    // search moves on to the next place.
    std::error_code ec;
    if (!std::filesystem::exists(given, ec)) {
        // The two parts are joined as they are, so flow_path has to end in its own separator.
        const std::string beside = std::string(text_trimmed(flow_path)) + given;
        if (std::filesystem::exists(beside, ec)) file = beside;
    }
    const std::string what = "file of the " + card + " card";
    // Both this test and the registration below use the name settled above, so they concern the
    // file that will be opened and not merely the one written on the card.
    if (const std::string kind = not_regular_kind(file); !kind.empty())
        diag_error("The " + what + " is not a regular file: " + file, "  It is " + kind,
                   card_location(cards));
    input_guard_add(file, what);
}

int prefix_code(std::string_view value, std::initializer_list<std::string_view> table, std::size_t nchar,
                int first_code) {
    const std::string v = padded(value, nchar);
    // A code is the position in the table counted from first_code, and the first match wins, so
    // reordering a table changes its codes. As 0 means no match, the codes themselves must not
    // reach 0.
    int code = first_code;
    for (std::string_view entry : table) {
        if (padded(entry, nchar) == v) return code;
        ++code;
    }
    return 0;
}

int word_code(std::string_view value, std::initializer_list<std::string_view> table, int first_code) {
    const std::string_view v = text_trimmed(value);
    int code = first_code;
    for (std::string_view entry : table) {
        // Only the value is trimmed and the comparison is exact, so table entries must carry no
        // blanks at their ends and letter case counts.
        if (entry == v) return code;
        ++code;
    }
    return 0;
}

bool starts_with(std::string_view value, std::string_view lead) {
    // substr stops at the end of value, so a value shorter than lead compares unequal instead of
    // failing.
    return value.substr(0, lead.size()) == lead;
}

int pct_slot_of(line_reader& cards, std::string_view digits) {
    // Both characters must be digits, so the fifth percentile has to be written "05"; a lone "5"
    // is refused.
    const bool two_digits =
        digits.size() == 2 && digits[0] >= '0' && digits[0] <= '9' && digits[1] >= '0' && digits[1] <= '9';
    if (two_digits) {
        const int p = (digits[0] - '0') * 10 + (digits[1] - '0');
        // pct_table is indexed from 0 but slots count from 1: "50" gives p = 50, found at k = 7,
        // and returns 8.
        for (int k = 0; k < n_pct; ++k)
            if (pct_table[static_cast<std::size_t>(k)] == p) return k + 1;
    }
    card_value_error(
        cards, cards.line(),
        "  \"" + std::string(digits) +
            "\" is not a percentile of the percentile datasets (05, 10, 16, 20, 30, 35, 40, 50, 65, 75, "
            "84, 90, 95)");
}

bool is_pct_dataset_name(std::string_view name) {
    // The length test comes first because substr(3) throws on a name shorter than 3 characters.
    // "D50_DATASET" has exactly 11. The first three characters are not examined here.
    return name.size() >= 11 && name.substr(3, 8) == "_DATASET";
}

void refuse(line_reader& cards, std::string_view why) {
    card_value_error(cards, cards.line(), why);
}

void require_positive(line_reader& cards, float v, std::string_view what) {
    // Written as v > 0 and not as a test for v <= 0, so that a NaN, for which every comparison is
    // false, goes on to the error.
    if (v > 0.0f) return;
    card_value_error(cards, cards.line(),
                     "  " + std::string(what) + " must be greater than 0:" + free_line(v));
}

void require_positive(line_reader& cards, float v, std::string_view what, float max) {
    require_positive(cards, v, what);
    if (v <= max) return;
    card_value_error(cards, cards.line(),
                     "  " + std::string(what) + " must be at most" + free_line(max) + ":" + free_line(v));
}

bool block_lines::next(std::string& name) {
    // Leaving the loop at the limit sets no flag; finish() takes the absence of both flags to mean
    // the limit was reached.
    while (used_ < limit_) {
        bool more = false;
        try {
            more = cards_.next();
        } catch (const std::exception&) {
            // A failure to read a line ends the block instead of leaving as an exception; the flag
            // lets finish() say so.
            unreadable_ = true;
            return false;
        }
        if (!more) {
            end_of_file_ = true;
            return false;
        }
        const std::string& line = cards_.line();
        if (text_trimmed(line).empty()) continue;  // blank lines do not count
        // Counted before the comment test below, so a comment uses up the limit although its name
        // is not returned: a comment, a blank line and a card make 2 lines.
        ++used_;
        free_reader r(line);
        name.clear();
        if (r.read(name) == read_status::bad_data) {
            unreadable_ = true;
            return false;
        }
        if (name.size() > keyword_length) name.resize(keyword_length);
        if (!name.empty() && (name[0] == '!' || name[0] == '#')) continue;
        return true;
    }
    return false;
}

void block_lines::finish() const {
    // next() does not know the name of the end card, so the caller has to report it with
    // ended_by_end_card(); otherwise the warning is given even for a complete block.
    if (end_card_) return;
    const std::string why = end_of_file_  ? "  The card file ended inside the block"
                            : unreadable_ ? "  An unreadable line ended the block"
                                          : "  The block ended at its limit of " + std::to_string(limit_) +
                                                " lines; the lines after it are read as cards";
    diag_warning("Block " + std::string(block_) + " ended without its end card", why, card_location(cards_));
}

}  // namespace qel::sedcard
