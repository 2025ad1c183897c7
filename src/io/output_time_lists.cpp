#include "io/output_time_lists.hpp"

#include <cmath>
#include <queue>
#include <string>
#include <utility>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/unit_conversion.hpp"

namespace qel {

namespace {

[[noreturn]] void too_long(std::string_view card_line) {
    diag_error("Output time list too long: " + std::string(text_trimmed(card_line)),
               "  A list may hold at most " + std::to_string(max_list_times) + " times");
}

}  // namespace

std::vector<double> merge_time_ranges(const std::vector<time_range>& ranges, std::string_view card_line) {
    const std::size_t n = ranges.size();
    // Times of range i: start + (j - 1)*increment, j = 1..count(i); a range
    // without a positive increment is its start alone.
    std::vector<long long> count(n, 1);
    long long total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const time_range& r = ranges[i];
        if (r.increment > 0.0) {
            const double q = std::trunc((r.end - r.start) / r.increment);
            if (!(q < static_cast<double>(max_list_times))) too_long(card_line);  // also NaN
            // An end one increment or more before the start gives no times.
            count[i] = q < 0.0 ? 0 : static_cast<long long>(q) + 1;
        }
        if (count[i] > 0) total += count[i];
        if (total > max_list_times) too_long(card_line);
    }

    // Merge: always the smallest next time, the later range on a tie; a time
    // within 0.01 increment of the last kept one is dropped.
    using entry = std::pair<double, std::size_t>;  // next time, range
    auto later_first = [](const entry& a, const entry& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    };
    std::priority_queue<entry, std::vector<entry>, decltype(later_first)> next(later_first);
    std::vector<long long> cursor(n, 1);
    for (std::size_t i = 0; i < n; ++i)
        if (count[i] >= 1) next.emplace(ranges[i].start, i);

    constexpr double tol = static_cast<double>(0.01f);
    std::vector<double> merged;
    merged.reserve(static_cast<std::size_t>(total));
    double last = -1.0;
    while (!next.empty()) {
        const auto [t, i] = next.top();
        next.pop();
        // Before the first kept time `last` stands at -1: a time near it is
        // dropped only when it is negative, so that a list given in seconds
        // (increments of 100 or more) keeps its time 0.
        const bool first_at_or_after_zero = merged.empty() && t >= 0.0;
        if (first_at_or_after_zero || std::fabs(t - last) > tol * ranges[i].increment) {
            merged.push_back(t);
            last = t;
        }
        if (++cursor[i] <= count[i])
            next.emplace(ranges[i].start + static_cast<double>(cursor[i] - 1) * ranges[i].increment, i);
    }
    return merged;
}

void read_time_list(line_reader& cards, out_time_list& list) {
    std::string line = reread_card_line(cards);
    if (line.size() > 1000) line.resize(1000);
    free_reader r(line);
    std::string name;
    int n = 0;
    r.read(name);
    r.read(n);
    if (r.status() != read_status::ok || r.values_read() < 2)
        card_value_error(cards, line, "  Could not read the number of time ranges");

    // Read as a count of none, the values would be taken for the unit word.
    if (n < 0)
        card_value_error(cards, line,
                         "  The number of time ranges must not be negative: " + std::to_string(n));
    // The line holds at most 1000 characters, so no more than 500 values.
    constexpr int max_ranges = 500 / 3;
    if (n > max_ranges)
        card_value_error(cards, line,
                         "  Expected " + std::to_string(n) + " ranges of start, end and increment");
    std::vector<time_range> ranges(static_cast<std::size_t>(std::max(n, 0)));
    for (time_range& t : ranges) {
        r.read(t.start, t.end, t.increment);
        if (r.status() != read_status::ok)
            card_value_error(cards, line,
                             "  Expected " + std::to_string(n) + " ranges of start, end and increment");
    }
    // A range without a positive increment would be its start alone: the
    // times after it would be lost. A single time (end equal to start) may
    // have any increment.
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const time_range& t = ranges[i];
        if (t.increment > 0.0 || t.end == t.start) continue;
        card_value_error(cards, line,
                         "  The increment of range " + std::to_string(i + 1) + " (" + number_text(t.start) +
                             " to " + number_text(t.end) + ") must be above 0: " + number_text(t.increment));
    }
    // A range that ends before it starts gives no times (its start alone when
    // the end lies less than an increment before it): named, as the user
    // asked for times it does not give.
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const time_range& t = ranges[i];
        if (!(t.end < t.start)) continue;
        const bool start_alone = t.start - t.end < t.increment;
        diag_warning(std::string(text_trimmed(name)) + ": range " + std::to_string(i + 1) + " (" +
                         number_text(t.start) + " to " + number_text(t.end) + ") ends before it starts",
                     start_alone ? "  It gives its start alone" : "  It gives no times",
                     card_location(cards));
    }
    std::string unit = "hrs";
    std::string word;
    if (r.read(word) == read_status::ok && !word.empty()) unit = word.substr(0, 10);
    card_line_read(cards, r);

    card_check_unit(cards, unit, "hrs");
    float f = 1.0f, o = 0.0f;
    unitconv_factor(unit, "hrs", f, &o);
    const std::vector<double> merged = merge_time_ranges(ranges, line);
    list.ntimes = static_cast<int>(merged.size());
    list.times.resize(merged.size());
    for (std::size_t m = 0; m < merged.size(); ++m)
        list.times[m] = merged[m] * static_cast<double>(f) + static_cast<double>(o);
}

}  // namespace qel
