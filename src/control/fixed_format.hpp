#pragma once
// Number formatting for every text the model writes: fixed-width fields
// (the F, E, ES and I edit descriptors of the model's file layouts) and
// free-form lines (console and log lines, listings).
//
// Fixed-width fields, right-justified in w characters:
//   format_f(72.5, 7, 2)     "  72.50"     Fw.d
//   format_e(1234.5, 10, 3)  " 0.123E+04"  Ew.d, 0.ddd form
//   format_es(1234.5, 10, 3) " 1.234E+03"  ESw.d, d.ddd form
//   format_i(42, 5)          "   42"       Iw (format_i(7, 4, 2) "  07": Iw.m)
// - Rounding is to nearest on the exact binary value, so 2.675, held as
//   2.67499999..., gives " 2.67" as F5.2. A value exactly halfway goes to the
//   even digit, the IEEE default that C's printf and the common Fortran
//   compilers also follow: 0.125 as F5.2 is " 0.12", 0.375 is " 0.38".
// - A value that does not fit fills the whole field with '*'. The leading zero
//   of F and E (0.50, 0.123E+04) is dropped when that makes the value fit.
// - A negative value keeps its sign when it rounds to zero ("-0.00").
// - Exponents of E and ES take two digits after the letter; beyond 99 the
//   letter is dropped to make room for three ("0.100+101").
// - NaN is written "NaN", infinities "Infinity", "-Infinity", or "Inf",
//   "-Inf" when the field is narrower; asterisks when even that does not fit.
// - A width of 0 means "as wide as needed" (I0, F0.d).
//
// Free-form output, as a list-directed write: a line begins with one blank,
// and the items follow with one blank between them, except between two text
// items, which are joined as they are:
//   free_line("  Cell=", 12, ", x=", 1.5f, "m")  "   Cell= 12 , x= 1.5 m"
// Numbers in free form:
// - integers in plain decimal: "12", "-3";
// - reals (float or double) with the fewest significant digits that read
//   back to the same value in the value's own precision; in fixed notation,
//   with at least one digit after the point, when 1e-4 <= |v| < 1e9 or v is
//   zero ("60.0", "0.125", "-3.5"; the float nearest 123456789 is
//   "123456790.0"); otherwise as d.ddd with at least one digit
//   after the point, "E", the exponent's sign and at least two exponent
//   digits ("1.0E-05", "1.5E+20"); NaN as "NaN", infinities as "Infinity"
//   and "-Infinity".
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "control/array1.hpp"

namespace qel {

std::string format_f(double v, int w, int d);
std::string format_e(double v, int w, int d);
std::string format_es(double v, int w, int d);
std::string format_i(long long v, int w, int m = 0);

// Fw.d where the value fits, otherwise the value with d decimals as wide as
// it needs (F0.d): for figures on the console that a field of asterisks
// would hide, such as the speed of a fast run. format_f_grow(200000.0, 8, 2)
// gives "200000.00", format_f_grow(72.5, 8, 2) "   72.50".
std::string format_f_grow(double v, int w, int d);
// Iw where the value fits, otherwise the value as wide as it needs:
// format_i_grow(1000, 3) gives "1000", format_i_grow(30, 3) " 30".
std::string format_i_grow(long long v, int w);

// A value for a message, as a user would write it, with at most `digits`
// significant digits and no trailing zeros: number_text(0.05) "0.05",
// number_text(1e30) "1e+30", number_text(NAN) "nan".
std::string number_text(double v, int digits = 7);

std::string free_number(long long v);
std::string free_number(double v);
std::string free_number(float v);
template <class T>
requires std::integral<T> &&(!std::same_as<T, bool>)&&(!std::same_as<T, char>)std::string free_number(T v) {
    return free_number(static_cast<long long>(v));
}

namespace detail {
void free_append_text(std::string& line, bool& last_text, bool& first, std::string_view text);
void free_append_number(std::string& line, bool& last_text, bool& first, const std::string& number);

template <class T>
void free_append(std::string& line, bool& last_text, bool& first, const T& item) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        free_append_text(line, last_text, first, std::string_view(item));
    } else {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>,
                      "free_line takes text, integers and reals");
        free_append_number(line, last_text, first, free_number(item));
    }
}
}  // namespace detail

// One free-form line of text and numbers (see above); no line end.
template <class... Items>
std::string free_line(const Items&... items) {
    std::string line(1, ' ');
    [[maybe_unused]] bool last_text = false;
    [[maybe_unused]] bool first = true;
    (detail::free_append(line, last_text, first, items), ...);
    return line;
}

// A list of values written `per_line` to a line, each value formatted by
// `field` (a fixed-width formatter, or free_field for free form); the last
// line holds what is left. An empty list gives no line. For example 40 values
// at 16 per line give lines of 16, 16 and 8 values.
//   write_values_per_line(out, values, 10, [](float v) { return format_f(v, 8, 3); });
template <class T, class Field>
void write_values_per_line(std::ostream& out, std::span<const T> values, std::size_t per_line,
                           Field&& field) {
    if (per_line == 0) per_line = 1;
    std::string line;
    for (std::size_t i = 0; i < values.size(); i += per_line) {
        line.clear();
        const std::size_t end = std::min(values.size(), i + per_line);
        for (std::size_t j = i; j < end; ++j) line += field(values[j]);
        out << line << '\n';
    }
}

template <class T, class Field>
std::vector<std::string> values_per_line(std::span<const T> values, std::size_t per_line, Field&& field) {
    if (per_line == 0) per_line = 1;
    std::vector<std::string> lines;
    lines.reserve((values.size() + per_line - 1) / per_line);
    for (std::size_t i = 0; i < values.size(); i += per_line) {
        std::string line;
        const std::size_t end = std::min(values.size(), i + per_line);
        for (std::size_t j = i; j < end; ++j) line += field(values[j]);
        lines.push_back(std::move(line));
    }
    return lines;
}

template <class T, class Field>
std::vector<std::string> values_per_line(const vec1<T>& values, std::size_t per_line, Field&& field) {
    return values_per_line(std::span<const T>(values.data(), values.size()), per_line, field);
}

// A free-form list item: one blank and the number in free form, so that a
// line of them begins with one blank and has one blank between values.
template <class T>
std::string free_field(T v) {
    return ' ' + free_number(v);
}

}  // namespace qel
