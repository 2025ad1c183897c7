#pragma once
// Time-series text files in the layout the time-series reader takes:
//
//   TIME_SERIES
//   "Boundary WSE"  "Unassigned"       4       0  "02/29/2008 06:00:00"
//        3600.000      1.5000    -2.2500    ...
//
// create_ts_file starts the file with its two header lines; append_ts_file
// adds one record: the time (F13.3), a blank and the values (F11.4 each, at
// most 10000 to a line; further values continue on lines of their own).
// A number too wide for its field is written as asterisks. The file is
// opened and closed around every call.
#include <span>
#include <string>
#include <string_view>

namespace qel {

inline constexpr std::size_t ts_values_per_line = 10000;

// Creates the file (or replaces its contents) with the header; the column
// count written is n + 1. The start date and time come from the day number,
// to the second (a day number in single precision would be only as fine as
// 1/256 day, minutes off). `records`, lines of records as written (those a
// continued run keeps), follow the header.
void create_ts_file(const std::string& file, std::string_view title, std::string_view text2, int n, int nrows,
                    double start_day, std::string_view records = {});

// Appends one record. Fatal "Could not find output file: " when the file
// does not exist.
void append_ts_file(const std::string& file, float time, std::span<const float> values);

// The header line and a record, as written (without the line end of the last line).
std::string ts_header_line(std::string_view title, std::string_view text2, int n, int nrows, double start_day);
std::string ts_record(float time, std::span<const float> values);

}  // namespace qel
