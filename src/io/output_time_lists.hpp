#pragma once
// The four output time lists from which the output groups take their times.
// A list is filled either time by time (TIME_SERIES_k, read with the output
// cards) or by ranges (TIME_LIST_k):
//
//   TIME_LIST_1 2 0.0 12.0 6.0 6.0 18.0 3.0      0, 6, 9, 12, 15, 18 h
//   TIME_LIST_3 1 0 120 30 min                   0, 0.5, 1, 1.5, 2 h
//
// Each range (start, end, increment) gives start + j*increment up to end
// (the count truncated); the ranges are merged into one ascending list in
// which a time within 0.01 increment of the last kept time is dropped, and
// the list is converted from the card's unit word (default hours) to hours.
#include <string_view>
#include <vector>

namespace qel {

class line_reader;

inline constexpr int n_time_lists = 4;

struct out_time_list {
    int ntimes = 0;             // number of times
    std::vector<double> times;  // the times (h)
};

// Largest number of times a list may hold; a card asking for more is refused.
inline constexpr long long max_list_times = 1000000;

// One range of a TIME_LIST_k card, in the card's unit.
struct time_range {
    double start = 0.0, end = 0.0, increment = 0.0;
};

// The merged times of the ranges (in the card's unit), before conversion.
// Fatal (naming `card_line`) when the ranges would give more than
// max_list_times times.
std::vector<double> merge_time_ranges(const std::vector<time_range>& ranges, std::string_view card_line);

// Reads the TIME_LIST_k card just read from `cards` into `list`, replacing
// it. Fatal (naming the card): a count that cannot be read, a line that ends
// before all ranges are given, a range whose increment is 0 or negative
// (unless its end is its start: a single time), an unknown or non-time unit
// word, a list that would be too long.
void read_time_list(line_reader& cards, out_time_list& list);

}  // namespace qel
