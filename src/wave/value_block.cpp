/*
 * Reads runs of numbers from a text file and turns whatever stops a run short into an error
 * message with its file and line. One pass fills a value_block record while reading; the row loop
 * hands a record that is not whole to the error routine, which picks its message from the same
 * fields. The position of the line reader is shared throughout: a row continues after the one
 * before it, so rows are read in file order and the check for surplus lines comes after the last.
 */
#include "wave/value_block.hpp"

#include <cmath>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string decimal_comma(std::string_view line) {
    if (line.find(',') == std::string_view::npos) return {};
    // A decimal comma only where blanks separate the values (at least two
    // tokens): "1,2,3" alone is a list written with commas.
    int tokens = 0;
    for (std::size_t k = 0; k < line.size();) {
        while (k < line.size() && is_blank(line[k])) ++k;
        // Blanks at the end of the line start no token: without this stop "1,2 " would count as
        // two and pass for a line separated by blanks.
        if (k >= line.size()) break;
        ++tokens;
        while (k < line.size() && !is_blank(line[k])) ++k;
    }
    return tokens >= 2 ? decimal_comma_token(line) : std::string();
}

// The comma is tested first because a stop there leaves status at ok, and no later test would
// report it. An empty result means the block is whole.
std::string value_block::failure() const {
    if (!comma.empty())
        return "found \"" + comma + "\": a comma separates two values, it is no decimal point";
    if (status == read_status::bad_data) return "found \"" + bad_text + "\"";
    if (status == read_status::missing_value) return missing;
    if (slash) return "found \"/\"";
    if (status == read_status::end_of_file) return "the file ends";
    if (!left_over.empty()) return "\"" + left_over + "\" is left over";
    return {};
}

value_block read_value_block(line_reader& in, std::span<float> values,
                             const std::function<void(std::size_t, float, long)>& each) {
    value_block b;
    free_reader r(in);
    r.require_values();
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (r.read(values[k]) != read_status::ok || r.ended_by_slash()) break;
        const long line = r.line_number();
        // The comma test needs the whole line, so it runs once per line, at the first value read
        // from it.
        if (line != b.last_line) {
            // A new line of the block: a decimal comma on it ends the block.
            if (b.first_line == 0) b.first_line = line;
            b.last_line = line;
            if (std::string c = decimal_comma(in.line()); !c.empty()) {
                b.comma = std::move(c);
                b.comma_line = line;
                break;
            }
        }
        // Reached only by values on an accepted line. With "3 4" followed by "19,5 20" the count
        // stays 2, although 19 is already stored in values[2].
        ++b.values_read;
        if (each) each(k, values[k], line);
    }
    b.status = r.status();
    b.slash = r.ended_by_slash();
    if (b.status == read_status::bad_data) b.bad_text = r.bad_text();
    if (b.status == read_status::missing_value) b.missing = r.missing_text();
    // After a failed read or a slash the reader may stand beyond the last good value, so its own
    // line is the one to report.
    if (b.status != read_status::ok || b.slash) b.last_line = r.line_number();
    if (b.complete() && b.values_read == static_cast<int>(values.size()))
        b.left_over = std::string(r.rest_of_line());
    return b;
}

// On success the line found is consumed; at the end of the file `text` keeps its former content.
long next_filled_line(line_reader& in, std::string& text) {
    while (in.next()) {
        if (in.line().find_first_not_of(" \t") != std::string::npos) {
            text = in.line();
            return in.line_number();
        }
    }
    return 0;
}

void grid_block_error(const line_reader& in, const value_block& b, const std::string& kind, int expected,
                      const std::string& what) {
    const long line = !b.comma.empty() ? b.comma_line : (b.last_line ? b.last_line : in.line_number());
    const std::string lines = b.first_line && b.first_line != line
                                  ? "lines " + std::to_string(b.first_line) + " to " + std::to_string(line)
                                  : "line " + std::to_string(line);
    const std::string where = kind + " " + in.name() + ", line " + std::to_string(line) + ": ";
    if (!b.comma.empty()) diag_error(where + b.failure() + " (in the " + what + ")");
    // Here the count is right, so the message below would say "expected 3, read 3"; the surplus
    // text is shown instead.
    if (!b.left_over.empty())
        diag_error(
            where + "\"" + b.left_over + "\" is left over after the " + std::to_string(expected) + " " + what,
            "  They are read from " + lines + "; each starts on a new line and ends its last line",
            "  A value too many or too few shifts every value after it");
    diag_error(where + "expected " + std::to_string(expected) + " " + what + ", read " +
               std::to_string(b.values_read) + "; " + b.failure());
}

// `row` is one buffer overwritten by every row, so `put` must use or copy the values before it
// returns.
void read_grid_rows(line_reader& in, const std::string& kind, const std::string& noun, int ni, int nj,
                    int per_cell, std::vector<float>& row,
                    const std::function<void(int, const std::vector<float>&)>& put,
                    const value_range* range) {
    const int n = ni * per_cell;
    row.resize(static_cast<std::size_t>(n));
    const std::string pairs = per_cell == 2 ? " (" + std::to_string(ni) + " pairs U V)" : std::string();
    for (int j = nj; j >= 1; --j) {
        const auto in_range = [&](std::size_t k, float v, long line) {
            // Written as a test for being inside, so that a NaN, which fails every comparison,
            // goes on to the error.
            if (!range || (v >= range->lo && v <= range->hi)) return;
            // With wave_level_range, -999 has size 999, between 900 and 10000, and passes although
            // it is below -100.
            if (std::fabs(v) >= range->marker_lo && std::fabs(v) <= range->marker_hi) return;
            // Pairs lie side by side: with per_cell 2, k = 5 gives 5 / 2 + 1 = 3 and an odd k, the
            // V of cell 3.
            const int i = static_cast<int>(k) / per_cell + 1;
            const std::string part = per_cell == 2 ? (k % 2 == 0 ? "U of " : "V of ") : "";
            diag_error(
                kind + " " + in.name() + ", line " + std::to_string(line) + ": the value " + free_number(v) +
                    " (" + part + "cell i = " + std::to_string(i) + " of row j = " + std::to_string(j) +
                    ") is outside " + free_number(range->lo) + " to " + free_number(range->hi) + range->unit,
                "  No sea holds it: give the " + noun + " within that range" +
                    (range->marker_hi > 0.0f ? " (or mark a missing one by " + free_number(range->marker_lo) +
                                                   " to " + free_number(range->marker_hi) + " in size)"
                                             : std::string()));
        };
        // The range test runs during the read, so a value out of range is reported before a wrong
        // count in the same row.
        const value_block b = read_value_block(in, std::span<float>(row), in_range);
        if (!b.complete() || b.values_read < n)
            grid_block_error(in, b, kind, n, noun + " of row j = " + std::to_string(j) + pairs);
        put(j, row);
    }
}

void check_grid_file_end(line_reader& in, const std::string& kind, const std::string& header) {
    // Taken before the search below moves the reader on, so that the message can tell where the
    // counted rows ended.
    const long last = in.line_number();
    std::string text;
    const long line = next_filled_line(in, text);
    if (line == 0) return;
    const std::string shown = text.size() > 60 ? text.substr(0, 60) + " ..." : text;
    diag_error(kind + " " + in.name() + ", line " + std::to_string(line) +
                   ": the file holds more than its header gives",
               "  Header: " + header + ", read to line " + std::to_string(last),
               "  Line " + std::to_string(line) + ": " + std::string(text_trimmed(shown)));
}

}  // namespace qel
