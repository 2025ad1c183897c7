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
#include <vector>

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
    std::string missing;   // a "/" or an empty value where a value is due: which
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

// A block of a gridded wave input file not read whole ends the run naming
// the file (`kind` and its name: "Depth file case.dep"), the line, what the
// block should hold (`expected` values, `what`: "depths of row j = 2") and
// what was found.
[[noreturn]] void grid_block_error(const line_reader& in, const value_block& b, const std::string& kind,
                                   int expected, const std::string& what);

// The values a field of a wave input file may hold: a value outside (or one
// that is no number) stops the run naming it, its cell and the range.
struct value_range {
    float lo = 0.0f, hi = 0.0f;
    const char* unit = "";  // " m", " m/s"; empty for a number without unit
    // A marker of no value, taken as it is: a size from marker_lo to
    // marker_hi (0 to 0: none).
    float marker_lo = 0.0f, marker_hi = 0.0f;
};

// Water levels of the wave model's level file, m; a level of 900 to 10000
// in size (-999) marks a missing one.
inline constexpr value_range wave_level_range{-100.0f, 100.0f, " m", 900.0f, 10000.0f};

// The rows of a gridded wave input file, the one way every such file is
// read: nj rows, top row (j = nj) first, each of ni cells of `per_cell`
// values (1, or 2 for the pairs U V of a vector field), starting on a new
// line and ending its last line, as a value block. A row of a value too
// many or too few, a value that is no number, a decimal comma or a file
// that ends within the rows stops the run naming the file, the line, the
// row and both counts (`noun` names the values: "depths", "values").
// `put(j, row)` takes each row as read; with a `range`, a value outside it
// stops the run.
void read_grid_rows(line_reader& in, const std::string& kind, const std::string& noun, int ni, int nj,
                    int per_cell, std::vector<float>& row,
                    const std::function<void(int, const std::vector<float>&)>& put,
                    const value_range* range = nullptr);

// Nothing but blank lines follows the rows of a file of one field: more
// would be rows the header does not count. `header` describes what the
// header gives ("ni = 3, nj = 3 rows of depths").
void check_grid_file_end(line_reader& in, const std::string& kind, const std::string& header);

}  // namespace qel
