#include "run/banner.hpp"

#include <algorithm>
#include <cmath>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"

namespace qel {

namespace {

constexpr std::size_t title_width = 56;
constexpr std::size_t time_text_length = 200;

// The text centred in a line of title_width characters.
std::string centred(std::string_view text) {
    const std::size_t pad = text.size() < title_width ? (title_width - text.size()) / 2 : 0;
    std::string line(pad, ' ');
    line += text;
    if (line.size() < title_width) line.resize(title_width, ' ');
    return line;
}

std::string trimmed(const std::string& text) {
    return std::string(text_trimmed(text));
}

// The current date and time to the second, as the run log writes it.
std::string date_time_text(const date_time_values& now) {
    return trimmed(
        time_cal2str(time_text_length, now.year, now.month, now.day, now.hour, now.minute, now.second));
}

}  // namespace

std::vector<std::string> banner_lines(const run_control& rc) {
    const std::string stars = ' ' + std::string(58, '*');
    std::vector<std::string> lines{
        "",
        stars,
        centred("QEL Coastal Process Modelling"),
        centred("Coupled flow, wave and sediment transport model"),
        centred("QEL-Flow  -  QEL-Wave  -  Steering"),
        "           QEL2D, Version " + format_f(rc.version, 5, 2) + "." + format_i(rc.revision, 2, 2) + " " +
            (rc.release_flag ? "RELEASE" : "BETA"),
    };
    if (!rc.release_flag) lines.emplace_back("          This version is for testing purposes only!    ");
    lines.push_back("               Last updated - " + rc.version_date);
    lines.emplace_back("     Documentation: see the README of the QEL sources");
    lines.emplace_back("");
    lines.emplace_back("     This program is provided as is, without warranty of any");
    lines.emplace_back("     kind; the user is responsible for the use of its results.");
    lines.push_back(stars);
    lines.emplace_back("");
    return lines;
}

void print_banner(const run_control& rc) {
    diag_restart_file();
    diag_print_lines(banner_lines(rc));
}

void log_run_start(run_control& rc) {
    rc.cpu_start = cpu_seconds();
    const date_time_values now = date_time_now();
    rc.clock_start = wall_seconds(now);
    rc.clock_last = rc.clock_start;
    const std::string stars(25, '*');
    diag_print_lines({"", stars, "  START OF SIMULATION ", "  " + date_time_text(now), stars});
}

namespace {

// A number written in a field, without the field's blanks.
std::string number_only(const std::string& field) {
    const std::size_t at = field.find_first_not_of(' ');
    return at == std::string::npos ? field : field.substr(at);
}

std::string secs_text(double s) {
    return number_only(format_f_grow(s, 10, 3)) + " s";
}

std::string share_text(double part, double whole) {
    return number_only(format_f(100.0 * part / whole, 6, 1)) + " % of the clock time";
}

}  // namespace

void log_run_end(const run_control& rc, double simulated_secs, const imp_timing* flow) {
    const date_time_values now = date_time_now();
    const double elapsed = wall_seconds(now) - rc.clock_start;
    const double cpu = cpu_seconds() - rc.cpu_start;
    const std::string stars(33, '*');
    std::vector<std::string> lines{"", stars, "  END OF SIMULATION ", "  " + date_time_text(now),
                                   "  - Clock time: " + trimmed(time_sec2str(elapsed, time_text_length))};
    // The clock time is taken as at least the clock's resolution, and a
    // speed or share that is still not a number (no simulated time) shows as
    // 0: the closing block never prints Infinity or NaN.
    const double wall = elapsed >= 1.0e-3 ? elapsed : 1.0e-3;
    if (rc.flow_present) {
        double speed = simulated_secs / wall;
        if (!std::isfinite(speed) || speed < 0.0) speed = 0.0;
        lines.push_back("  - Computational Speed: " + format_f_grow(speed, 8, 2));
    }
    lines.push_back("  - CPU time:   " + trimmed(time_sec2str(cpu, time_text_length)));
    if (flow != nullptr && flow->steps > 0) {
        // assembly and solve as the step timers hold them; the rest of a
        // step is its set-up, wetting and drying and the update
        const double other = std::max(0.0, flow->total - flow->assembly - flow->solves);
        lines.push_back("  - Flow steps:  " + secs_text(flow->total) + " in " + std::to_string(flow->steps) +
                        " steps, " + share_text(flow->total, wall));
        lines.push_back("      assembly " + secs_text(flow->assembly) + ", solve " + secs_text(flow->solves) +
                        ", the rest of the steps " + secs_text(other));
    }
    // the wave runs made after the start (the clock time above does not
    // hold the set-up, nor the first wave run made in it)
    if (rc.wave_runs > 0)
        lines.push_back("  - Wave model:  " + secs_text(rc.wave_clock) + " in " +
                        std::to_string(rc.wave_runs) + " runs after the first, " +
                        share_text(rc.wave_clock, wall));
    lines.push_back(stars);
    // The warnings scroll away during a long run: the last lines recall
    // them and name the log that holds them.
    lines.emplace_back("");
    for (std::string& l : diag_warning_summary()) lines.push_back(std::move(l));
    diag_print_lines(lines);
}

}  // namespace qel
