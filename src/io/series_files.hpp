#pragma once
// Time curves of the model's forcing in two small text formats, read whole
// at set-up by the boundary and meteorological readers (which pick the
// reader by the file's extension, see input_file_kind.hpp).
//
// XYS curve file, free-form:
//   XYS 7 3                      tag (not checked), curve id (not used), point count n
//   0 1.5 2 2.5                  n pairs x y, laid out over lines in any way
//   4 3.5
//
// TSD time-series file, free-form:
//   TIME_SERIES                                          optional first line
//   "name" "second text" ncol nrow "mm/dd/yyyy hh:mm:ss"  header
//   t v1 ... v(ncol-1)                                   one row per line
// ncol counts the time column (at least 2). A row count of 0 or less asks
// the reader to count the rows: every non-blank line after the header is a
// row, up to tsd_max_rows (later lines are left out with a warning). The
// reference date is read from fixed columns: month 1-2, day 4-5, year 7-10,
// hour 12-13, minute 15-16, second 18-19.
//
// Every failure ends the run through diag_error naming the file (and, for a
// row or the date, the line); the readers return only when the file was read
// in full.
#include <string>
#include <string_view>

#include "control/array1.hpp"

namespace qel {

inline constexpr int tsd_max_rows = 1000000;

// Reads an XYS curve: n as read, x and y with max(n, 0) points each, in file
// order. With n <= 0 a line must still follow the header.
void read_xys_file(std::string_view file, int& n, vec1<float>& x, vec1<float>& y);

// Reads a TSD time series: the two header texts, nval = ncol - 1 value
// columns, nrow rows, the reference date as a day number (days since
// 1899-12-30, time of day as the fraction), times(i) of row i and
// values(i, j) of value column j of row i.
void read_tsd_file(std::string_view file, std::string& name, std::string& second, int& nval, int& nrow,
                   double& reftime, vec1<float>& times, mat1<float>& values);

// The day number of a TSD reference date "mm/dd/yyyy hh:mm:ss" taken from its
// fixed columns (blanks inside a field are ignored; the separators are not
// examined). False when a field holds anything but digits and blanks, is
// empty, or is out of range (month 1-12, day within the month, year 1-9999,
// hour 0-23, minute and second 0-59).
bool tsd_reference_day(std::string_view date, double& day);

}  // namespace qel
