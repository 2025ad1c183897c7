/*
 * Builds time series files: a type line and a header at creation, then one record per output time.
 * Records are added at the end and the header is left alone, so the row count given at creation
 * stays.
 */
#include "io/ts_file_writers.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "io/text_output.hpp"

namespace qel {

std::string ts_header_line(std::string_view title, std::string_view text2, int n, int nrows,
                           double start_day) {
    const calendar_date_time d = day_to_date(start_day);
    std::string s = "\"" + std::string(title) + "\"";
    s += "  \"" + std::string(text2) + "\"";
    // The time is a column too: 3 values give 4.
    s += "  " + format_i(n + 1, 6);
    s += "  " + format_i(nrows, 6);
    s += "  \"" + format_i(d.month, 2, 2) + "/" + format_i(d.day, 2, 2) + "/" + format_i(d.year, 4) + " " +
         format_i(d.hour, 2, 2) + ":" + format_i(d.minute, 2, 2) + ":" + format_i(d.second, 2, 2) + "\"";
    return s;
}

std::string ts_record(float time, std::span<const float> values) {
    std::string s = format_f(time, 13, 3) + " ";
    s.reserve(s.size() + values.size() * 11 + values.size() / ts_values_per_line + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Breaks the line before each further group of values; continuation lines carry no time.
        // The record ends without a line break, which the append adds.
        if (i > 0 && i % ts_values_per_line == 0) s += '\n';
        s += format_f(values[i], 11, 4);
    }
    return s;
}

void create_ts_file(const std::string& file, std::string_view title, std::string_view text2, int n, int nrows,
                    double start_day, std::string_view records) {
    // The records go in as given, so they must end with their own line break or the next append
    // would continue their last line.
    text_file_replace(file, "TIME_SERIES\n" + ts_header_line(title, text2, n, nrows, start_day) + "\n" +
                                std::string(records));
}

void append_ts_file(const std::string& file, float time, std::span<const float> values) {
    std::error_code ec;
    // Checked first, because the append would create a missing file, and that one would have no
    // header.
    if (!std::filesystem::exists(file, ec)) diag_error("Could not find output file: ", text_trimmed(file));
    text_file_append(file, ts_record(time, values) + "\n");
}

}  // namespace qel
