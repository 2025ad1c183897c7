// Readers of real values with unit words, ON/OFF switches and dates on card
// lines. The dataset and boundary-string readers are in card_read_refs.cpp.
#include "control/fixed_format.hpp"
#include "control/card_readers.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/unit_conversion.hpp"

namespace qel {

namespace {

constexpr std::size_t card_name_width = 37;
constexpr std::size_t date_text_width = 37;

bool starts_with_any(const std::string& w, std::string_view chars) {
    return !w.empty() && chars.find(w[0]) != std::string_view::npos;
}

// The text without its leading and trailing blanks and tabs.
std::string_view blank_trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The notes of how far the lines of the watched card file were read.
struct line_reads {
    std::string file;  // the card file watched
    long from = 0;     // its first line watched
    std::map<long, card_line_note> notes;
};

line_reads& watched() {
    thread_local line_reads reads;
    return reads;
}

void note_line(const std::string& file, long line, std::string_view text, std::string_view rest) {
    line_reads& w = watched();
    if (file != w.file || line < w.from || line <= 0) return;
    auto [it, fresh] = w.notes.try_emplace(line, card_line_note{line, std::string(text), std::string(rest)});
    // Of several reads of the line the one that reached furthest counts.
    if (!fresh && rest.size() < it->second.rest.size()) it->second.rest = std::string(rest);
}

}  // namespace

void card_line_read(const line_reader& cards, std::string_view rest) {
    note_line(cards.name(), cards.line_number(), cards.line(), rest);
}

void card_line_read(const line_reader& cards, const free_reader& r) {
    if (r.line_number() <= 0) {
        card_line_read(cards, r.rest_of_line());
        return;
    }
    // A read from the card file itself: every line before the one it stands
    // on was read whole.
    for (long l = r.first_line_number(); l < r.line_number(); ++l) note_line(cards.name(), l, {}, {});
    note_line(cards.name(), r.line_number(), cards.line(), r.rest_of_line());
}

void card_line_reads_start(const line_reader& cards) {
    line_reads& w = watched();
    w.file = cards.name();
    w.from = cards.line_number();
    w.notes.clear();
}

std::vector<card_line_note> card_line_reads() {
    std::vector<card_line_note> out;
    for (const auto& [line, note] : watched().notes) out.push_back(note);
    return out;
}

std::string card_text_ignored(std::string_view rest) {
    std::string_view text = blank_trimmed(rest);
    // A lone "/" ends the values of a read.
    if (text == "/" || text.starts_with("/ ") || text.starts_with("/\t") || text.starts_with("/,")) {
        text.remove_prefix(1);
        text = blank_trimmed(text);
        if (text.starts_with(',')) text = blank_trimmed(text.substr(1));
    }
    // The words up to the first one beginning with "!" or "#".
    free_reader r(text);
    for (;;) {
        const std::string_view before = r.rest_of_line();
        std::string word;
        if (r.read(word) != read_status::ok || r.values_read() == 0 || r.ended_by_slash()) break;
        if (word.starts_with('!') || word.starts_with('#')) {
            text.remove_suffix(before.size());
            break;
        }
        if (r.rest_of_line().empty()) break;
    }
    return std::string(blank_trimmed(text));
}

void card_line_rest_warning(const std::string& card_file, long line, std::string_view line_text,
                            std::string_view card, std::string_view rest) {
    const std::string ignored = card_text_ignored(rest);
    if (ignored.empty()) return;
    diag_warning("Text at the end of " + std::string(text_trimmed(card)) + " is ignored: " + ignored,
                 "  Card: " + std::string(blank_trimmed(line_text)),
                 "  Line " + std::to_string(line) + " of " + card_file);
}

const std::string& reread_card_line(line_reader& cards) {
    cards.backspace();
    cards.next();
    return cards.line();
}

std::string card_location(const line_reader& cards) {
    return "  Line " + std::to_string(cards.line_number()) + " of " + cards.name();
}

void card_file_missing(std::string_view title, std::string_view card_line, std::string_view location) {
    diag_error(title, "  Card: " + std::string(text_trimmed(card_line)), location);
}

void card_file_missing(const line_reader& cards, std::string_view title) {
    card_file_missing(title, cards.line(), card_location(cards));
}

void card_value_error(const line_reader& cards, std::string_view card_line, std::string_view why) {
    diag_error("Invalid Card Specification: " + std::string(text_trimmed(card_line)), why,
               card_location(cards));
}


bool card_range::holds(double v) const {
    if (!std::isfinite(v)) return false;
    const bool above = lo_open ? v > lo : v >= lo;
    const bool below = hi_open ? v < hi : v <= hi;
    return above && below;
}

std::string card_range::describe() const {
    const bool no_lo = lo <= -1.0e299, no_hi = hi >= 1.0e299;
    const std::string a = number_text(lo), b = number_text(hi);
    if (no_lo && no_hi) return "a finite number";
    if (no_hi) return (lo_open ? "greater than " : "at least ") + a;
    if (no_lo) return (hi_open ? "less than " : "at most ") + b;
    if (!lo_open && !hi_open) return "from " + a + " to " + b;
    return (lo_open ? "greater than " : "at least ") + a + " and " + (hi_open ? "less than " : "at most ") +
           b;
}

void card_check_range(const line_reader& cards, std::string_view card, double value, card_range range) {
    if (range.holds(value)) return;
    card_value_error(cards, cards.line(),
                     "  " + std::string(card) + " must be " + range.describe() + ": " + number_text(value));
}

int card_clamp_count(const line_reader& cards, std::string_view card, long long value, int lo, int hi) {
    if (value >= lo && value <= hi) return static_cast<int>(value);
    const int kept = value < lo ? lo : hi;
    diag_warning(std::string(card) + " " + std::to_string(value) + " is " + (value < lo ? "below" : "above") +
                     " its limit of " + std::to_string(kept),
                 "  Using " + std::to_string(kept), card_location(cards));
    return kept;
}

float card_clamp_real(const line_reader& cards, std::string_view card, float value, float lo, float hi) {
    if (!std::isfinite(value) || (value >= lo && value <= hi)) return value;
    const float kept = value < lo ? lo : hi;
    diag_warning(std::string(card) + " " + number_text(value) + " is " + (value < lo ? "below" : "above") +
                     " its limit of " + number_text(kept),
                 "  Using " + number_text(kept), card_location(cards));
    return kept;
}

void card_not_used(const line_reader& cards, std::string_view card, std::string_view instead) {
    diag_warning(std::string(card) + " is read and not used", "  " + std::string(instead), card_location(cards));
}

int card_smooth_width(const line_reader& cards, std::string_view card, long long value) {
    if (value < 0 || value > card_smooth_width_limit)
        card_value_error(cards, cards.line(),
                         "  " + std::string(card) + " must be from 0 to " +
                             std::to_string(card_smooth_width_limit) + ": " + std::to_string(value));
    const int w = static_cast<int>(value);
    return w % 2 != 0 ? w + 1 : w;
}

int card_read_real(line_reader& cards, std::string_view default_unit, std::string_view target_unit,
                   float& value) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name;
    std::string unit;
    float v = card_missing_value;

    r.read(name);
    const int before_value = r.values_read();
    r.read(v);
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\" as a number");
    const bool value_given = r.values_read() > before_value;

    // A comment in the unit word's place is no unit word: the line is read
    // up to it.
    const std::string after_value(r.rest_of_line());
    r.read(unit);
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read the unit word \"" + r.bad_text() + "\"");
    const int status = r.status() == read_status::end_of_file ? -1 : 0;

    // A value that is absent (also when a "/" or a null value stands in its
    // place) or still at the sentinel at the end of the line is missing.
    if (!value_given || (status == -1 && std::fabs(v - card_missing_value) < 1.0e-5f))
        card_value_error(cards, line, "  Missing Card Value");

    const bool comment = starts_with_any(unit, "!#");
    card_line_read(cards, comment ? std::string_view(after_value) : r.rest_of_line());
    if (unit.size() > card_unit_word_width) unit.resize(card_unit_word_width);
    if (status == -1 || unit.empty() || starts_with_any(unit, " !#")) unit = std::string(default_unit);

    card_check_unit(cards, unit, target_unit);
    unitconv_scal(unit, target_unit, v);
    value = v;
    return status;
}

void card_pass_over_value(line_reader& cards, std::string_view target_unit) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name, value, unit;
    r.read(name, value);
    const std::string after_value(r.rest_of_line());
    r.read(unit);
    const bool unit_word = r.status() == read_status::ok && !starts_with_any(unit, "!#") &&
                           unitconv_problem(unit.substr(0, card_unit_word_width), target_unit).empty();
    card_line_read(cards, unit_word ? r.rest_of_line() : std::string_view(after_value));
}

void card_missing_value_warning(const line_reader& cards, std::string_view card, std::string_view used) {
    diag_warning(std::string(text_trimmed(card)) + " has no value", "  Using " + std::string(used),
                 card_location(cards));
}

std::string card_read_text(line_reader& cards) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name;
    r.read(name);
    const std::string text = card_text_ignored(r.rest_of_line());
    std::string value = text;
    if (text.starts_with('\'') || text.starts_with('"')) {
        // One quoted value: the text between its quotes.
        free_reader q(text);
        std::string quoted;
        if (q.read(quoted) == read_status::ok && q.rest_of_line().empty()) value = quoted;
    }
    if (blank_trimmed(value).empty()) card_value_error(cards, line, "  Missing Card Value");
    card_line_read(cards, std::string_view());
    return value;
}

int card_read_onoff(line_reader& cards, bool& on, std::vector<std::vector<std::string>>* held) {
    const auto warn = [held](std::vector<std::string> lines) {
        if (held) {
            held->push_back(std::move(lines));
        } else {
            diag_warning_lines(lines);
        }
    };
    // The value comes from the card line only: a card holding only its name
    // leaves the next line to be read as a card of its own.
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name;
    std::string word;
    r.read(name);
    const std::string after_name(r.rest_of_line());
    r.read(word);
    // A comment in the value's place leaves the card without its value.
    const bool comment = starts_with_any(word, "!#");
    card_line_read(cards, comment ? std::string_view(after_name) : r.rest_of_line());
    if (name.size() > card_name_width) name.resize(card_name_width);
    if (r.status() != read_status::ok || r.values_read() < 2 || comment) {
        warn({"Could not read QEL-Flow Control file card: " + name,
              r.status() == read_status::bad_data ? "  Could not read \"" + r.bad_text() + "\""
                                                  : std::string("  Missing Card Value"),
              std::string("  Using ") + (on ? "ON" : "OFF"), card_location(cards)});
        return -1;
    }
    if (word.size() > card_name_width) word.resize(card_name_width);
    // ON and OFF by their first letters, in any letter case: on, On and ONLY
    // mean ON, off and OFFSET mean OFF.
    static constexpr card_word switch_words[] = {{"ON", 1, 2}, {"OFF", 0, 3}};
    constexpr card_word_rule rule{.any_case = true};
    const card_word* w = card_word_match(word, switch_words, rule);
    if (w == nullptr) {
        warn(
            card_word_warning_lines(cards, name, word, switch_words, rule, on ? "ON" : "OFF",
                                    {"Invalid value for card: " + name, "  Value must be either ON or OFF"}));
        return -2;
    }
    on = w->code == 1;
    return 0;
}

namespace {

// Reads a number field of a date: digits with blanks ignored, at least one
// digit. The text is padded with blanks where the line was shorter.
bool date_field(std::string_view text, std::size_t first, std::size_t width, bool may_be_blank, int& out) {
    int v = 0;
    int digits = 0;
    for (std::size_t i = first; i < first + width; ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (c == ' ') continue;
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        ++digits;
    }
    if (digits == 0 && !may_be_blank) return false;
    out = v;
    return true;
}

char column(std::string_view text, std::size_t i) {
    return i < text.size() ? text[i] : ' ';
}

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

[[noreturn]] void date_error(const line_reader& cards, std::string_view text) {
    diag_error("Could not read date: " + std::string(text), card_location(cards));
}

// The year before the first "-": fewer than four digits would start the run
// in the first century.
void check_year_digits(const line_reader& cards, std::string_view line, std::size_t dash) {
    std::size_t first = dash;
    while (first > 0 && line[first - 1] >= '0' && line[first - 1] <= '9') --first;
    const std::size_t digits = dash - first;
    if (digits > 0 && digits < 4)
        diag_error("Could not read date: " + std::string(text_trimmed(line)),
                   "  The year must be written with four digits: " + std::string(line.substr(first, digits)),
                   card_location(cards));
}

}  // namespace

void card_read_date(line_reader& cards, int& year, int& month, int& day, int& hour, int& minute,
                    int& second) {
    const std::string line = reread_card_line(cards);

    // yyyy-mm-dd: the four columns before the first "-" hold the year.
    const std::size_t dash = line.find('-');
    if (dash != std::string::npos) check_year_digits(cards, line, dash);
    if (dash == std::string::npos || dash < 4) date_error(cards, line);
    const std::string_view d = std::string_view(line).substr(dash - 4);
    int y = 0, mo = 0, dd = 0;
    if (!date_field(d, 0, 4, false, y) || !date_field(d, 5, 2, false, mo) || column(d, 7) != '-' ||
        !date_field(d, 8, 2, false, dd) || mo < 1 || mo > 12 || dd < 1 || dd > days_in_month(y, mo))
        date_error(cards, line);

    // hh:mm:ss: the two columns before the first ":" hold the hour; the
    // seconds may be left off (hh:mm).
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon < 2) date_error(cards, line);
    const std::string_view t = std::string_view(line).substr(colon - 2);
    const std::string_view shown = t.substr(0, date_text_width);
    int h = 0, mi = 0, s = 0;
    if (!date_field(t, 0, 2, false, h) || !date_field(t, 3, 2, false, mi) || !date_field(t, 6, 2, true, s))
        date_error(cards, shown);
    const bool no_seconds = column(t, 6) == ' ' && column(t, 7) == ' ';
    if ((column(t, 5) != ':' && !(no_seconds && column(t, 5) == ' ')) || h > 23 || mi > 59 || s > 59)
        date_error(cards, shown);

    // The text after the time is no value of the card.
    const std::size_t time_end = colon - 2 + (no_seconds ? 5 : 8);
    card_line_read(cards, time_end < line.size() ? std::string_view(line).substr(time_end) : std::string_view());

    year = y;
    month = mo;
    day = dd;
    hour = h;
    minute = mi;
    second = s;
}

}  // namespace qel
