#include "sediment/sed_card_read.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel::sedcard {

namespace {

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
    const int before = r.values_read();
    r.read(n);
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\" as an integer");
    if (r.values_read() == before) card_value_error(cards, line, "  Missing Card Value");
    card_line_read(cards, r);
    return n;
}

}  // namespace

void class_count_error(const line_reader& cards) {
    diag_error("Number of sediment classes is defined incorrectly",
               "  Check card: SEDIMENT_SIZE_CLASS_DIAMETER", card_location(cards));
}

std::string word(line_reader& cards) {
    std::string v = card_line_value<std::string>(cards, "a word");
    if (text_trimmed(v).empty()) card_value_error(cards, cards.line(), "  Missing Card Value");
    if (v.size() > keyword_length) v.resize(keyword_length);
    return v;
}

float real(line_reader& cards) {
    return card_line_value<float>(cards, "a real number");
}

int integer(line_reader& cards) {
    return card_line_value<int>(cards, "an integer");
}

int count(line_reader& cards, int min_count, int max_count) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    return within(cards, read_count(cards, r, line), min_count, max_count, "The count");
}

int within(line_reader& cards, long long n, int lo, int hi, std::string_view what) {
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
    read_count(cards, r, line);
    std::vector<float> v(static_cast<std::size_t>(std::max(n_values, 0)), 0.0f);
    for (int k = 0; k < n_values; ++k) {
        const int before = r.values_read();
        r.read(v[static_cast<std::size_t>(k)]);
        if (r.status() == read_status::bad_data)
            card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\" as a real number");
        if (r.values_read() == before)
            card_value_error(cards, line,
                             "  Expected " + std::to_string(n_values) + " values after the count, found " +
                                 std::to_string(k));
    }
    card_line_read(cards, r);
    return v;
}

void two_texts(line_reader& cards, std::string& a, std::string& b) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name, x, y;
    r.read(name, x, y);
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\"");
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
    std::error_code ec;
    if (!std::filesystem::exists(given, ec)) {
        const std::string beside = std::string(text_trimmed(flow_path)) + given;
        if (std::filesystem::exists(beside, ec)) file = beside;
    }
    const std::string what = "file of the " + card + " card";
    if (const std::string kind = not_regular_kind(file); !kind.empty())
        diag_error("The " + what + " is not a regular file: " + file, "  It is " + kind,
                   card_location(cards));
    input_guard_add(file, what);
}

int prefix_code(std::string_view value, std::initializer_list<std::string_view> table, std::size_t nchar,
                int first_code) {
    const std::string v = padded(value, nchar);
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
        if (entry == v) return code;
        ++code;
    }
    return 0;
}

bool starts_with(std::string_view value, std::string_view lead) {
    return value.substr(0, lead.size()) == lead;
}

int pct_slot_of(line_reader& cards, std::string_view digits) {
    const bool two_digits =
        digits.size() == 2 && digits[0] >= '0' && digits[0] <= '9' && digits[1] >= '0' && digits[1] <= '9';
    if (two_digits) {
        const int p = (digits[0] - '0') * 10 + (digits[1] - '0');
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
    return name.size() >= 11 && name.substr(3, 8) == "_DATASET";
}

void refuse(line_reader& cards, std::string_view why) {
    card_value_error(cards, cards.line(), why);
}

void require_positive(line_reader& cards, float v, std::string_view what) {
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
    while (used_ < limit_) {
        bool more = false;
        try {
            more = cards_.next();
        } catch (const std::exception&) {
            unreadable_ = true;
            return false;
        }
        if (!more) {
            end_of_file_ = true;
            return false;
        }
        const std::string& line = cards_.line();
        if (text_trimmed(line).empty()) continue;  // blank lines do not count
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
    if (end_card_) return;
    const std::string why = end_of_file_  ? "  The card file ended inside the block"
                            : unreadable_ ? "  An unreadable line ended the block"
                                          : "  The block ended at its limit of " + std::to_string(limit_) +
                                                " lines; the lines after it are read as cards";
    diag_warning("Block " + std::string(block_) + " ended without its end card", why, card_location(cards_));
}

}  // namespace qel::sedcard
