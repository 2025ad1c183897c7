#pragma once
// Free-form (list-directed) reading of values, the way every card line and
// free-format data file of the model is read.
//
// One free_reader is one read: it takes values in order from a line of text,
// or from a line_reader starting at its next line and going on to the
// following lines for as long as the read needs values.
//
//   free_reader r(in);                          // in: a line_reader
//   read_status st = r.read(name, value, unit); // fills what the line holds
//
// Rules:
// - Values are separated by blanks (spaces, tabs), by a comma, or by the end
//   of a line; blanks around a comma belong to it.
// - A value in single or double quotes may hold blanks, commas and slashes;
//   a doubled quote inside stands for one quote character. A quote that is
//   not closed on its line, or text glued to a closing quote, is bad data.
// - Two commas with only blanks between them, or a comma at the start of the
//   read, give a null value: the target is left unchanged.
// - A "/" standing alone (after a separator or at the start, and followed by
//   a separator or the end of the line) ends the read: this and all later
//   targets are left unchanged and the status stays ok. A "/" inside a token
//   is part of it, so an unquoted runs/set.2/grid.cart is one value. For a
//   number only, a trailing "/" glued to it (3/) ends the read after the value.
// - Empty lines are skipped. When the text runs out before every target is
//   filled, the read ends with end_of_file: from a single line that is when
//   the line ends, from a line_reader when the file ends. The targets filled
//   so far keep their values, the others are unchanged.
// - An integer target takes an optional sign and decimal digits only: 2.5,
//   1e3 or abc is bad data, as is a value outside the target type's range.
// - A real target takes an integer or a decimal number with an optional
//   exponent (E, D or Q, or a signed exponent without letter as in 0.1+100).
//   NaN and infinity are not numbers of the model's files: bad data. A value
//   beyond the type's range is bad data; one too small for it reads as zero.
// - A text target takes the token as written (without its quotes).
// - Once a read has ended (slash, end of file, bad data) every later call
//   returns the same status and leaves its target unchanged.
// - Values required (require_values()): for a file whose every value is
//   needed, a null value or a "/" where a value is asked for does not leave
//   the target as it was: the read ends with missing_value, and describe()
//   names the value (its place in the read) and what stood there. The "/"
//   and null rules above hold only for reads that keep this off (card lines,
//   whose later values are optional).
//
// Errors are returned, not thrown: the caller turns a status into its own
// message (describe() gives a plain account of the failure to include).
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "control/array1.hpp"

namespace qel {

class line_reader;

enum class read_status {
    ok,             // every value asked for was read (or the read ended at "/")
    end_of_file,    // the line or file ran out before all values were read
    bad_data,       // a value could not be read as the target's type
    missing_value,  // values required: a null value or a "/" stood where a value was asked for
};

template <class T>
concept free_integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

// The first blank-separated token of `line` that writes a number with a
// decimal comma ("3,20", "-0,25": an optional sign, digits, one comma,
// digits), which the free-form rules read as two values; empty when the line
// holds none. A reader that finds a value too many on a line names it, as
// the likeliest cause.
std::string decimal_comma_token(std::string_view line);

class free_reader {
public:
    // Reads values from this line only (the text is copied).
    explicit free_reader(std::string_view line);
    // Reads values from the lines of `in`, starting with its next line.
    explicit free_reader(line_reader& in);

    // Every value asked for from now on is required (see the rules above).
    void require_values() { required_ = true; }

    free_reader(const free_reader&) = delete;
    free_reader& operator=(const free_reader&) = delete;

    template <free_integer T>
    read_status read(T& v) {
        long long x = 0;
        if (!begin_value(kind_integer)) return status_;
        if (!parse_integer(x) || !std::in_range<T>(x)) return fail_bad();
        v = static_cast<T>(x);
        return end_value();
    }
    read_status read(float& v);
    read_status read(double& v);
    read_status read(std::string& v);

    // Several values in order; the status of the whole read.
    template <class A, class B, class... C>
    read_status read(A& a, B& b, C&... c) {
        read(a);
        read(b);
        (read(c), ...);
        return status_;
    }
    // As many values as the span holds, in order.
    template <class T>
    read_status read(std::span<T> values) {
        for (T& v : values)
            if (read(v) != read_status::ok || (ended_ && !required_)) break;
        return status_;
    }
    template <class T>
    read_status read(vec1<T>& values) {
        return read(std::span<T>(values.data(), values.size()));
    }

    read_status status() const { return status_; }
    // True once a "/" has ended the read.
    bool ended_by_slash() const { return slash_; }
    // How many targets were given a value (null values do not count).
    int values_read() const { return count_; }
    // On missing_value: the place of the missing value in the read (1 for
    // the first value asked for).
    int missing_place() const { return asked_; }
    // On missing_value: "value 3 is missing: nothing stands between two
    // commas" (describe() without the line); empty otherwise.
    std::string missing_text() const;
    // On bad data: the text that could not be read.
    const std::string& bad_text() const { return token_; }
    // The text of the current line that the read has not reached, leading
    // blanks and one separating comma removed: what follows the last value
    // read (or the "/" that ended the read). Empty at the end of the line.
    // A reader that must use every value of a line names what is left here.
    std::string_view rest_of_line() const;
    // Number of the line being read (0 for a reader on a single line).
    long line_number() const;
    // Number of the first line the read fetched from its line_reader (0 for
    // a reader on a single line, or before it has fetched a line).
    long first_line_number() const { return first_line_; }
    // A plain account of a failed read, such as
    //   could not read "2.5" as an integer on line 4 of grid.cart
    //   the end of the file was reached on line 9 of grid.cart
    //   value 3 is missing: a "/" ends the values before it, on line 2 of a.bid
    // (without the line part for a reader on a single line).
    std::string describe() const;

private:
    enum value_kind { kind_integer, kind_real, kind_text };
    enum class item { value, null, slash, end, bad };

    item next_item();
    bool fetch_line();
    // Fetches the next value token for a target of kind k. Returns false when
    // the target is to be left alone (null value, slash, end, failure).
    bool begin_value(value_kind k);
    read_status end_value();
    read_status fail_bad();
    bool fail_missing(bool null_value);
    bool parse_integer(long long& x) const;
    template <class T>
    bool parse_real(T& x) const;

    line_reader* in_ = nullptr;
    std::string own_;                   // the single line, for a reader on a line
    const std::string* cur_ = nullptr;  // the line being read
    std::size_t pos_ = 0;
    bool need_sep_ = false;     // a value was read and no comma has followed it yet
    bool slash_after_ = false;  // a number ended in a glued "/"
    bool quoted_ = false;       // the current token was quoted
    bool ended_ = false;        // the read has ended (any reason)
    bool slash_ = false;
    bool required_ = false;
    bool missing_null_ = false;  // the missing value was a null value (else a "/")
    int asked_ = 0;              // targets asked for
    read_status status_ = read_status::ok;
    value_kind kind_ = kind_text;
    int count_ = 0;
    long first_line_ = 0;
    std::string token_;
};

}  // namespace qel
