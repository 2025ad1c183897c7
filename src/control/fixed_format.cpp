/*
 * Turns numbers into text, either as fixed-width fields or as free-form items. The field functions
 * for reals set NaN and infinities aside, have std::to_chars round the absolute value, put the
 * sign back from the sign bit and pass the text to a common step that pads it or fills the field
 * with asterisks. Free form starts from the shortest digits that read back to the same value and
 * only moves the decimal point. No state is kept between calls; the line-building helpers work on
 * flags their caller holds.
 */
#include "control/fixed_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qel {

namespace {

// The largest double has 309 digits before the point, so 340 characters plus the decimals hold
// even the fixed form of it.
std::string chars(double a, std::chars_format f, int prec) {
    std::string buf(static_cast<std::size_t>(340 + prec), '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, f, prec);
    buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
    return buf;
}

// |v| rounded to d decimals (to nearest, exact ties to even), with the point
// always shown.
std::string round_fixed(double a, int d) {
    std::string r = chars(a, std::chars_format::fixed, d);
    // With no decimals to_chars writes no point, so 12 would come out as "12" rather than "12.".
    if (d == 0) r += '.';
    return r;
}

// |v| rounded to p significant digits (p >= 1; to nearest, exact ties to
// even): the p digits and the decimal exponent s with |v| = d1.d2...dp × 10^s.
struct sci_digits {
    std::string digits;
    int exp10 = 0;
};

// Expects to_chars scientific text, which has an 'e'. A minus sign stays at the front of the
// digits: "-1.25e+03" gives "-125" and 3.
sci_digits split_sci(const std::string& t) {
    sci_digits r;
    const std::size_t epos = t.find('e');
    for (std::size_t i = 0; i < epos; ++i)
        if (t[i] != '.') r.digits += t[i];
    r.exp10 = std::atoi(t.c_str() + epos + 1);
    return r;
}

// One digit stands before the point, hence p - 1 decimals. A carry is already in the exponent:
// 9.996 at p = 3 is "1.00e+01", giving "100" and 1.
sci_digits round_sci(double a, int p) {
    return split_sci(chars(a, std::chars_format::scientific, p - 1));
}

std::string stars(int w) {
    return std::string(static_cast<std::size_t>(std::max(w, 1)), '*');
}

std::string right(const std::string& s, int w) {
    if (w == 0) return s;
    if (static_cast<int>(s.size()) > w) return stars(w);
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// "-Infinity" needs nine characters, so a width of 8 gives "    -Inf" and a width of 3 gives
// "***".
std::string non_finite(double v, int w) {
    if (std::isnan(v)) return right("NaN", w);
    const bool neg = v < 0;
    const std::string longf = neg ? "-Infinity" : "Infinity";
    if (w == 0 || static_cast<int>(longf.size()) <= w) return right(longf, w);
    return right(neg ? "-Inf" : "Inf", w);
}

// The exponent part of E and ES: E±dd, or ±ddd beyond 99; empty when the
// exponent needs more than three digits.
std::string exponent_text(int x) {
    // Both forms take four characters, "E+04" and "+101", so the field width needed does not
    // depend on the exponent.
    const int ax = std::abs(x);
    const char sign = x < 0 ? '-' : '+';
    std::string digits = std::to_string(ax);
    if (ax <= 99) return std::string("E") + sign + (ax < 10 ? "0" : "") + digits;
    if (ax <= 999) return std::string(1, sign) + digits;
    return {};
}

// A negative number would become a huge length once cast to std::size_t.
void check_width(int w, int d, const char* what) {
    if (w < 0 || d < 0) throw std::invalid_argument(std::string("negative width or digits in ") + what);
}

}  // namespace

std::string format_f(double v, int w, int d) {
    check_width(w, d, "format_f");
    if (!std::isfinite(v)) return non_finite(v, w);
    std::string body = round_fixed(std::fabs(v), d);
    // The sign bit is read from the unrounded value, so -0.001 with two decimals still gives
    // "-0.00", and so does negative zero.
    const std::string sign = std::signbit(v) ? "-" : "";
    // The leading zero of 0.xx may go to make room, but not the only digit (0.).
    if (w > 0 && static_cast<int>(sign.size() + body.size()) > w && body.size() > 2 && body[0] == '0' &&
        body[1] == '.')
        body.erase(0, 1);
    return right(sign + body, w);
}

std::string number_text(double v, int digits) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// No formatted number contains an asterisk, so finding one means the field overflowed; width 0
// then cannot overflow.
std::string format_f_grow(double v, int w, int d) {
    std::string field = format_f(v, w, d);
    if (w > 0 && field.find('*') != std::string::npos) field = format_f(v, 0, d);
    return field;
}

std::string format_i_grow(long long v, int w) {
    std::string field = format_i(v, w);
    if (w > 0 && field.find('*') != std::string::npos) field = format_i(v, 0);
    return field;
}

std::string format_e(double v, int w, int d) {
    check_width(w, d, "format_e");
    if (!std::isfinite(v)) return non_finite(v, w);
    const std::string sign = std::signbit(v) ? "-" : "";
    std::string mant = "0.";
    int x = 0;
    if (d > 0) {
        const sci_digits r = round_sci(std::fabs(v), d);
        mant += r.digits;
        // The 0.ddd form has its point one place further left than d.ddd, so 1234.5 with d = 3
        // goes from 1.23e+03 to 0.123E+04. Zero is kept at exponent 0, or it would show E+01.
        x = v == 0 ? 0 : r.exp10 + 1;
    }
    const std::string ex = exponent_text(x);
    if (ex.empty()) return stars(w);
    std::string s = sign + mant + ex;
    // At width 8, "0.123E+04" becomes ".123E+04"; if that is still too long, the field is filled
    // with asterisks.
    if (w > 0 && static_cast<int>(s.size()) > w) s = sign + mant.substr(1) + ex;
    return right(s, w);
}

std::string format_es(double v, int w, int d) {
    check_width(w, d, "format_es");
    if (!std::isfinite(v)) return non_finite(v, w);
    const std::string sign = std::signbit(v) ? "-" : "";
    // The digit before the point comes on top of the d decimals.
    const sci_digits r = round_sci(std::fabs(v), d + 1);
    const std::string ex = exponent_text(r.exp10);
    if (ex.empty()) return stars(w);
    return right(sign + r.digits.substr(0, 1) + "." + r.digits.substr(1) + ex, w);
}

std::string format_i(long long v, int w, int m) {
    check_width(w, m, "format_i");
    // Negating the smallest long long would overflow, so the subtraction is done unsigned, where
    // it wraps to the right magnitude.
    const unsigned long long a =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string digits = std::to_string(a);
    if (static_cast<int>(digits.size()) < m)
        digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
    // The sign goes on after the zero padding and is not counted in m: format_i(-7, 5, 3) gives "
    // -007".
    return right((v < 0 ? "-" : "") + digits, w);
}

namespace {

// Free form of a real from its shortest round-trip digits (see the header).
std::string free_real(const std::string& sci, bool fixed) {
    const sci_digits r = split_sci(sci);
    std::string digits = r.digits;
    std::string sign;
    // The sign must come off first, because the digit count decides below where the point goes.
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    const int s = r.exp10;
    if (fixed) {
        std::string ip, fp;
        if (s >= 0) {
            if (static_cast<int>(digits.size()) <= s + 1) {
                // Zeros fill the places up to the point: 60 arrives as "6" with exponent 1 and
                // becomes "60".
                ip = digits + std::string(static_cast<std::size_t>(s + 1) - digits.size(), '0');
            } else {
                ip = digits.substr(0, static_cast<std::size_t>(s + 1));
                fp = digits.substr(static_cast<std::size_t>(s + 1));
            }
        } else {
            ip = "0";
            // An exponent of -4 puts three zeros after the point, so 1e-4 becomes "0.0001".
            fp = std::string(static_cast<std::size_t>(-s - 1), '0') + digits;
        }
        if (fp.empty()) fp = "0";
        return sign + ip + "." + fp;
    }
    std::string mant = digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : "0");
    const int ax = std::abs(s);
    return sign + mant + "E" + (s < 0 ? "-" : "+") + (ax < 10 ? "0" : "") + std::to_string(ax);
}

}  // namespace

std::string free_number(long long v) {
    return std::to_string(v);
}

std::string free_number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    char buf[64];
    // Without a precision argument, to_chars gives the fewest digits that read back to the same
    // double.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const double a = std::fabs(v);
    return free_real(std::string(buf, r.ptr), a == 0 || (a >= 1e-4 && a < 1e9));
}

// Works in float throughout. Widened to double, 0.1f would print as 0.10000000149011612, and the
// float nearest 1e-4, which lies just below it, would fall out of fixed notation.
std::string free_number(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const float a = std::fabs(v);
    return free_real(std::string(buf, r.ptr), a == 0 || (a >= 1e-4f && a < 1e9f));
}

namespace detail {

// A blank is added only after a number. The first item gets none because the caller has already
// begun the line with one.
void free_append_text(std::string& line, bool& last_text, bool& first, std::string_view text) {
    if (!first && !last_text) line += ' ';
    line += text;
    last_text = true;
    first = false;
}

void free_append_number(std::string& line, bool& last_text, bool& first, const std::string& number) {
    if (!first) line += ' ';
    line += number;
    last_text = false;
    first = false;
}

}  // namespace detail

}  // namespace qel
