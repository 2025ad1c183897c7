/*
 * Turns text into typed values one at a time. Each read calls begin_value, which has next_item cut
 * the next token out of the current line, fetching further lines when there is a line_reader
 * behind it. The numeric reads then convert token_ with parse_integer or parse_real, and end_value
 * closes a successful read. Failures, slashes and the end of the text are kept in ended_ and
 * status_, so a later read stops in begin_value before any more text is consumed. A target is
 * assigned only after its whole token has been accepted.
 */
#include "control/free_reader.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "control/line_reader.hpp"

namespace qel {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// True when position i of s is a separator or past the end of the line.
bool separator_at(const std::string& s, std::size_t i) {
    // The bounds test comes first, so callers may pass the position just after the last character.
    return i >= s.size() || is_blank(s[i]) || s[i] == ',';
}

}  // namespace

namespace {

// digits, one comma, digits (an optional sign first).
bool comma_number(std::string_view t) {
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    const auto comma = t.find(',');
    // A comma at either end is no decimal comma: "3," and ",5" are refused. A second comma, as in
    // "1,2,3", fails the digit test below.
    if (comma == std::string_view::npos || comma == 0 || comma + 1 >= t.size()) return false;
    for (std::size_t k = 0; k < t.size(); ++k)
        if (k != comma && !is_digit(t[k])) return false;
    return true;
}

}  // namespace

std::string decimal_comma_token(std::string_view line) {
    // The two inner loops do the advancing. Trailing blanks give an empty last token, which
    // comma_number refuses.
    for (std::size_t k = 0; k < line.size();) {
        while (k < line.size() && is_blank(line[k])) ++k;
        const std::size_t start = k;
        while (k < line.size() && !is_blank(line[k])) ++k;
        const std::string_view t = line.substr(start, k - start);
        if (comma_number(t)) return std::string(t);
    }
    return {};
}

// cur_ points into this object's own own_, so a member-wise copy would go on reading the text of
// the object it came from.
free_reader::free_reader(std::string_view line) : own_(line), cur_(&own_) {}

// cur_ stays null, so no line is taken from the line_reader until the first value is asked for.
free_reader::free_reader(line_reader& in) : in_(&in) {}

bool free_reader::fetch_line() {
    if (!in_ || !in_->next()) return false;
    // cur_ refers to the line_reader's own line and not to a copy, so pos_ must restart with each
    // line fetched.
    cur_ = &in_->line();
    pos_ = 0;
    if (first_line_ == 0) first_line_ = in_->line_number();
    return true;
}

// Finds the next item of the read: a value (left in token_), a null value,
// a bare slash, the end of the text, or a malformed quoted value.
free_reader::item free_reader::next_item() {
    for (;;) {
        // The next line is fetched only when another item is wanted, so after the last value of a
        // line rest_of_line still looks at that line. An empty line simply comes round to this
        // test again.
        if (!cur_ || pos_ >= cur_->size()) {
            if (!fetch_line()) return item::end;
            continue;
        }
        const char c = (*cur_)[pos_];
        if (is_blank(c)) {
            ++pos_;
        } else if (c == ',') {
            ++pos_;
            // The first comma after a value only closes that value; a further one marks a null. In
            // "1,,2" the first comma clears need_sep_ and the second returns null. The flag
            // outlives the line, so "1" followed by a line ",2" reads as 1 and 2 with no null
            // between.
            if (!need_sep_) return item::null;
            need_sep_ = false;
        } else {
            break;
        }
    }
    const std::string& s = *cur_;
    const char c = s[pos_];
    if (c == '/' && separator_at(s, pos_ + 1)) {
        ++pos_;
        return item::slash;
    }
    need_sep_ = true;
    token_.clear();
    quoted_ = (c == '\'' || c == '"');
    if (!quoted_) {
        const std::size_t start = pos_;
        while (!separator_at(s, pos_)) ++pos_;
        token_.assign(s, start, pos_ - start);
        return item::value;
    }
    // tok0 keeps the place of the opening quote, so that a malformed value can be reported as
    // written, quotes included.
    const std::size_t tok0 = pos_++;
    for (;;) {
        if (pos_ >= s.size()) {  // quote not closed on its line
            token_.assign(s, tok0);
            return item::bad;
        }
        if (s[pos_] == c) {
            // A doubled quote is tested before the closing one, so 'it''s' gives it's.
            if (pos_ + 1 < s.size() && s[pos_ + 1] == c) {
                token_ += c;
                pos_ += 2;
                continue;
            }
            ++pos_;
            break;
        }
        token_ += s[pos_++];
    }
    // A closing quote must be followed by a separator, the end of the line or
    // a bare slash.
    if (separator_at(s, pos_) || (s[pos_] == '/' && separator_at(s, pos_ + 1))) return item::value;
    while (!separator_at(s, pos_)) ++pos_;
    token_.assign(s, tok0, pos_ - tok0);
    return item::bad;
}

std::string_view free_reader::rest_of_line() const {
    if (!cur_ || pos_ >= cur_->size()) return {};
    std::string_view r = std::string_view(*cur_).substr(pos_);
    while (!r.empty() && is_blank(r.front())) r.remove_prefix(1);
    // The comma is dropped only while it still belongs to the last value. After 5 is read from
    // "5,,6" the rest is ",6", which keeps the comma of the null value.
    if (!r.empty() && r.front() == ',' && need_sep_) r.remove_prefix(1);
    while (!r.empty() && is_blank(r.front())) r.remove_prefix(1);
    while (!r.empty() && is_blank(r.back())) r.remove_suffix(1);
    return r;
}

bool free_reader::fail_missing(bool null_value) {
    ended_ = true;
    missing_null_ = null_value;
    status_ = read_status::missing_value;
    return false;
}

bool free_reader::begin_value(value_kind k) {
    if (ended_) {
        // A "/" glued to the last number read ended the values early.
        if (required_ && slash_ && status_ == read_status::ok) {
            // The value is counted before failing so that its place is right: with "1 2/" and
            // three required values, the third request raises asked_ to 3 and value 3 is reported
            // missing.
            ++asked_;
            return fail_missing(false);
        }
        return false;
    }
    ++asked_;
    kind_ = k;
    switch (next_item()) {
        case item::value:
            // Text leaves before the slash test below, so a name ending in "/" keeps it.
            if (k == kind_text) return true;
            if (quoted_) {
                fail_bad();
                return false;
            }
            if (token_.size() > 1 && token_.back() == '/') {
                token_.pop_back();
                // Only noted here: the number must still be converted and stored, and end_value
                // ends the read afterwards.
                slash_after_ = true;
            }
            return true;
        case item::null:
            if (required_) return fail_missing(true);
            return false;
        case item::slash:
            ended_ = slash_ = true;
            if (required_) return fail_missing(false);
            return false;
        case item::end:
            ended_ = true;
            status_ = read_status::end_of_file;
            return false;
        case item::bad:
            fail_bad();
            return false;
    }
    return false;
}

read_status free_reader::end_value() {
    ++count_;
    if (slash_after_) ended_ = slash_ = true;
    return status_;
}

read_status free_reader::fail_bad() {
    ended_ = true;
    status_ = read_status::bad_data;
    return status_;
}

bool free_reader::parse_integer(long long& x) const {
    const std::string& s = token_;
    std::size_t i = 0;
    const bool neg = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) i = 1;
    if (i >= s.size()) return false;
    unsigned long long u = 0;
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    // The sign has been skipped already, so a second one, as in "+-5", is refused here.
    if (!is_digit(*first)) return false;
    auto [p, ec] = std::from_chars(first, last, u);
    if (ec != std::errc() || p != last) return false;
    constexpr unsigned long long lmax =
        static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (neg) {
        // The negative range reaches one further than the positive. That one magnitude, lmax + 1,
        // does not fit a long long before negation, so the minimum is assigned directly.
        if (u > lmax + 1) return false;
        x = u == lmax + 1 ? std::numeric_limits<long long>::min() : -static_cast<long long>(u);
    } else {
        if (u > lmax) return false;
        x = static_cast<long long>(u);
    }
    return true;
}

// Checks the Fortran form of a real number and converts it. The exponent
// letters D and Q and the letterless exponent (0.1+100) are rewritten as E
// for the conversion.
template <class T>
bool free_reader::parse_real(T& x) const {
    const std::string& s = token_;
    const std::size_t n = s.size();
    std::size_t i = 0;
    const bool neg = n > 0 && s[0] == '-';
    if (n > 0 && (s[0] == '+' || s[0] == '-')) ++i;
    const std::size_t int0 = i;
    while (i < n && is_digit(s[i])) ++i;
    const std::size_t int1 = i;
    std::size_t frac0 = i, frac1 = i;
    if (i < n && s[i] == '.') {
        frac0 = ++i;
        while (i < n && is_digit(s[i])) ++i;
        frac1 = i;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." and "-" do not.
    if (int1 == int0 && frac1 == frac0) return false;  // no digit in the mantissa
    const std::size_t mant1 = i;
    std::size_t exp0 = n;
    if (i < n) {
        const char c = s[i];
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q')
            ++i;
        else if (c != '+' && c != '-')
            return false;
        // exp0 is the start of the exponent's sign or digits, past any letter. For "0.1+100" it is
        // 3, the place of the plus, and norm becomes "0.1e+100". It stays n when there is no
        // exponent.
        exp0 = i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (i >= n) return false;
        while (i < n && is_digit(s[i])) ++i;
        if (i != n || !is_digit(s[n - 1])) return false;
    }
    std::string norm;
    norm.reserve(n + 2);
    // A leading plus is left out because from_chars does not accept one.
    if (neg) norm += '-';
    norm.append(s, int0, mant1 - int0);
    if (exp0 < n) {
        norm += 'e';
        norm.append(s, exp0, n - exp0);
    }
    T v{};
    auto [p, ec] = std::from_chars(norm.data(), norm.data() + norm.size(), v, std::chars_format::general);
    if (ec == std::errc() && p == norm.data() + norm.size()) {
        if (!std::isfinite(v)) return false;
        x = v;
        return true;
    }
    if (ec != std::errc::result_out_of_range) return false;
    // Out of range: tell overflow (bad data) from underflow (zero) by the
    // decimal magnitude of the first significant digit.
    long long e = 0;
    if (exp0 < n) {
        std::size_t k = exp0;
        const bool eneg = s[k] == '-';
        if (s[k] == '+' || s[k] == '-') ++k;
        // The cap keeps a very long exponent from overflowing e.
        for (; k < n; ++k) e = std::min<long long>(e * 10 + (s[k] - '0'), 1000000);
        if (eneg) e = -e;
    }
    long long mag = 0;
    std::size_t j = int0;
    while (j < int1 && s[j] == '0') ++j;
    if (j < int1) {
        // mag is the power of ten just above the value: 1e-400 gives -400 + 1 = -399 and reads as
        // zero, while 1e400 gives 401 and is refused. In a pure fraction the zeros after the point
        // lower it instead, so 0.001e-400 gives -402.
        mag = e + static_cast<long long>(int1 - j);
    } else {
        j = frac0;
        while (j < frac1 && s[j] == '0') ++j;
        if (j == frac1) {  // all zeros
            x = neg ? -T(0) : T(0);
            return true;
        }
        mag = e - static_cast<long long>(j - frac0);
    }
    if (mag > 0) return false;
    x = neg ? -T(0) : T(0);
    return true;
}

read_status free_reader::read(float& v) {
    if (!begin_value(kind_real)) return status_;
    float x = 0;
    // Converting straight to float applies float's own range and rounds once. The local x keeps v
    // unchanged on failure.
    if (!parse_real(x)) return fail_bad();
    v = x;
    return end_value();
}

read_status free_reader::read(double& v) {
    if (!begin_value(kind_real)) return status_;
    double x = 0;
    if (!parse_real(x)) return fail_bad();
    v = x;
    return end_value();
}

read_status free_reader::read(std::string& v) {
    if (!begin_value(kind_text)) return status_;
    // No conversion can fail here, and an empty quoted token is a value too: it clears the target
    // and is counted.
    v = token_;
    return end_value();
}

long free_reader::line_number() const {
    return in_ ? in_->line_number() : 0;
}

std::string free_reader::missing_text() const {
    if (status_ != read_status::missing_value) return {};
    return "value " + std::to_string(asked_) + " is missing: " +
           (missing_null_ ? "nothing stands between two commas" : "a \"/\" ends the values before it");
}

std::string free_reader::describe() const {
    std::string where;
    if (in_) where = " on line " + std::to_string(in_->line_number()) + " of " + in_->name();
    switch (status_) {
        case read_status::ok:
            return {};
        case read_status::end_of_file:
            return (in_ ? "the end of the file was reached" : "the line ended before all values were read") +
                   where;
        case read_status::bad_data: {
            const char* what = kind_ == kind_integer ? "an integer"
                               : kind_ == kind_real  ? "a real number"
                                                     : "text";
            // For a number the glued "/" is already off token_, so "3x/" is reported as "3x".
            return "could not read \"" + token_ + "\" as " + what + where;
        }
        case read_status::missing_value:
            return missing_text() + (in_ ? "," + where : std::string());
    }
    return {};
}

}  // namespace qel
