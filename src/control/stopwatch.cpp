/*
 * Keeps named timers in one table shared by the functions here. A name is reduced to a key and
 * looked up by linear search, which registers it if new; the 1-based index found selects the
 * record that start and stop work on. A start stores clock readings, the matching stop adds the
 * differences to the totals, and the printout reads those totals.
 */
#include "control/stopwatch.hpp"

#include <algorithm>
#include <array>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/time_calendar.hpp"

namespace qel {

namespace {

struct watch_table {
    std::array<watch, max_watches> records;
    int count = 0;
};

watch_table& table() {
    static watch_table t;
    return t;
}

std::string watch_key(std::string_view name) {
    // Cutting comes before trimming, so blanks that the cut leaves at the end go too; an all-blank
    // name becomes the empty key.
    name = name.substr(0, std::min(name.size(), watch_name_length));
    const auto end = name.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

}  // namespace

void watch_defaults() {
    table().count = 0;
}

void watch_init() {
    auto& t = table();
    t.records.fill(watch{});
    t.count = 0;
}

void watch_free() {
    watch_init();
}

int watch_index(std::string_view name) {
    auto& t = table();
    const std::string key = watch_key(name);
    for (int i = 1; i <= t.count; ++i) {
        if (t.records[static_cast<std::size_t>(i - 1)].name == key) return i;
    }
    if (t.count >= max_watches) diag_error(free_line("Maximum size of watches", max_watches, "exceeded"));
    ++t.count;
    t.records[static_cast<std::size_t>(t.count - 1)].name = key;
    return t.count;
}

int watch_start(std::string_view name) {
    const int i = watch_index(name);
    watch& w = table().records[static_cast<std::size_t>(i - 1)];
    // A second start must not overwrite the stored readings, or the time since the first one would
    // be lost.
    if (w.running) {
        diag_warning("Trying to starts running watch: ", w.name);
        return i;
    }
    w.cpu_start = cpu_seconds();
    w.wall_start = wall_seconds();
    w.active = true;
    w.running = true;
    return i;
}

double watch_stop(std::optional<std::string_view> name, std::optional<int> index) {
    int i = 0;
    if (index) {
        i = *index;
    } else if (name) {
        // An unknown name is registered by this lookup.
        i = watch_index(*name);
    } else {
        diag_error("Call to watch_stop requires a watch name or index");
    }
    if (i > max_watches) diag_error(free_line("Invalid watch index:", i, ">", max_watches));
    if (i < 1) diag_error(free_line("Invalid watch index:", i, "<", 1));
    watch& w = table().records[static_cast<std::size_t>(i - 1)];
    if (!w.active) diag_error(free_line("Trying to stop inactive watch:", i));
    // A stopped watch has nothing to add: its time since the last start was
    // counted when it was stopped.
    if (!w.running) {
        diag_warning("Trying to stop stopped watch: ", w.name);
        return w.wall_total;
    }
    w.cpu_total += cpu_seconds() - w.cpu_start;
    w.running = false;
    // Totals grow over start and stop pairs: runs of 2.5 s and 1.0 s return 2.5, then 3.5.
    w.wall_total += wall_seconds() - w.wall_start;
    return w.wall_total;
}

void watch_print() {
    const auto& t = table();
    diag_message("");
    diag_message(" Watch Name                    Clock Time (sec)   CPU Time (sec)");
    for (int i = 1; i <= t.count; ++i) {
        const watch& w = t.records[static_cast<std::size_t>(i - 1)];
        std::string line = " " + w.name;
        // Pads the leading blank and name to 31 characters, so "gmres" gets 25 blanks and the
        // figures line up.
        line.resize(1 + watch_name_length, ' ');
        line += format_f(w.wall_total, 10, 4) + std::string(6, ' ') + format_f(w.cpu_total, 10, 4);
        diag_message(line);
    }
}

void watch_summary() {
    diag_message("Watches                         ON");
}

}  // namespace qel
