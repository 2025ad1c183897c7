#pragma once
// A block of values that a wave input file must hold exactly: the depths of
// a row, a list of cell sizes, a frequency list, the densities of a
// spectrum. The block begins on a new line and may run over several lines;
// the last value ends its line (what follows it there would belong to no
// value and shift the values after it), and no line it reaches holds a
// decimal comma ("19,5", which the free-form rules read as the two values
// 19 and 5).
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "control/free_reader.hpp"
#include "control/line_reader.hpp"

namespace qel {

// The first token of `line` such as "19,5" or "-0,25" (digits, one comma,
// digits) on a line whose values are separated by blanks: a decimal comma.
// Empty when the line holds none (a line of values separated by commas
// alone, "1,2,3", is read as written).
std::string decimal_comma(std::string_view line);

struct value_block {
    read_status status = read_status::ok;
    int values_read = 0;   // values read before the block ended or failed
    std::string bad_text;  // on bad data: the text that is no number
    bool slash = false;    // a "/" ended the block early
    long first_line = 0;   // the lines the block was read from
    long last_line = 0;
    std::string comma;  // a decimal comma met (the block stops there)
    long comma_line = 0;
    std::string left_over;  // the text after the last value on the last line
    bool complete() const {
        return status == read_status::ok && !slash && comma.empty() && left_over.empty();
    }
    // "the file ends", "found \"x\"", for a block that was not read whole.
    std::string failure() const;
};

// Reads `values` from the lines of `in` (from its next line on). `each` is
// called for every value read, with its index in `values` and its line.
value_block read_value_block(line_reader& in, std::span<float> values,
                             const std::function<void(std::size_t, float, long)>& each = {});

// The next line of `in` that is not blank: its number, 0 at the end of the
// file (`text` gets the line).
long next_filled_line(line_reader& in, std::string& text);

}  // namespace qel
