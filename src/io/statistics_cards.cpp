#include "io/statistics_cards.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/gravity.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/unit_conversion.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "io/output_files_start.hpp"
#include "io/statistics_flow.hpp"

namespace qel {

namespace {

constexpr std::size_t stat_line_length = 200;
constexpr const char* stat_time_names[] = {"start", "end", "interval"};

stat_group* group_of_card(std::string_view card, stat_ctl& sc) {
    if (card == "GLOBAL_STATISTICS") return &sc.global;
    if (card == "HYDRO_STATISTICS" || card == "FLOW_STATISTICS") return &sc.flow;
    if (card == "SEDIMENT_STATISTICS" || card == "SED_STATISTICS") return &sc.sediment;
    if (card == "SALINITY_STATISTICS" || card == "SALT_STATISTICS") return &sc.salinity;
    if (card == "WAVE_STATISTICS") return &sc.wave;
    return nullptr;
}

// The larger of a time and the base step, compared in double precision.
float at_least(float t, double dtime_base) {
    return static_cast<float>(std::max(static_cast<double>(t), dtime_base));
}

// A group's interval raised to the base step; an interval a card gave is
// named when it is raised.
void interval_at_least_step(stat_group& g, double dtime_base) {
    const float raised = at_least(g.t_interval, dtime_base);
    if (raised != g.t_interval && g.interval_card.given())
        diag_warning(g.interval_card.card + " interval " + number_text(g.t_interval / 3600.0f) +
                         " hrs is shorter than the time step",
                     "  Using " + number_text(raised / 3600.0f) + " hrs, one step", g.interval_card.where);
    g.t_interval = raised;
}

// A group without a window end of its own takes the global window;
// otherwise its interval is raised to the base step.
void complete_times(stat_group& g, const stat_group& global, double dtime_base) {
    if (g.t_end < 0.0f) {
        g.t_start = global.t_start;
        g.t_end = global.t_end;
        g.t_interval = global.t_interval;
    } else {
        interval_at_least_step(g, dtime_base);
    }
}

void allocate(std::vector<vec1<float>>& acc, int n, int ncells_total) {
    acc.assign(static_cast<std::size_t>(n),
               vec1<float>(static_cast<std::size_t>(std::max(ncells_total, 0)), 0.0f));
}

// A window that will never be written: zero or negative length, or an end
// that no sample reaches (not a multiple of the interval within the sampling
// tolerance, or past the end of the run).
void check_window(const char* title, const stat_group& g, float time_end) {
    if (!g.on) return;
    const std::string when = "  Start: " + free_number(g.t_start / 3600.0f) +
                             " hrs, End: " + free_number(g.t_end / 3600.0f) +
                             " hrs, Interval: " + free_number(g.t_interval / 3600.0f) + " hrs";
    if (!(g.t_end > g.t_start)) {
        diag_warning(std::string(title) + " window has no length", when);
        return;
    }
    const bool on_interval = stat_end_on_interval(g);
    const bool in_run = time_end < 0.0f || g.t_end <= time_end + 0.0001f;
    if (!on_interval || !in_run)
        diag_warning(std::string(title) + " window end is never reached: nothing will be written", when);
}

std::string summary_value(const char* label, float secs) {
    return std::string(label) + format_f(static_cast<double>(secs / 3600.0f), 7, 2) + " hrs";
}

void summary_group(std::vector<std::string>& lines, const char* title, const stat_group& g) {
    if (!g.on) return;
    lines.push_back(title);
    lines.push_back(summary_value("  Starting at:                ", g.t_start));
    lines.push_back(summary_value("  Ending at:                  ", g.t_end));
    lines.push_back(summary_value("  Interval:                   ", g.t_interval));
    lines.push_back("  Samples:                    " + format_i(stat_window_samples(g), 7));
}

}  // namespace

void statistics_defaults(stat_ctl& sc, std::string_view flow_path, std::string_view flow_name) {
    sc = stat_ctl{};
    sc.stat_file = std::string(text_trimmed(flow_path)) + std::string(text_trimmed(flow_name)) + "_stat.h5";
}

bool statistics_cards(std::string_view name, line_reader& cards, stat_ctl& sc) {
    const std::string_view card = text_trimmed(name);
    stat_group* g = group_of_card(card, sc);
    if (g == nullptr) return false;

    std::string line = cards.line();
    if (line.size() > stat_line_length) line.resize(stat_line_length);
    free_reader r{std::string_view(line)};
    std::string card_read;
    std::array<float, 3> t{g->t_start, g->t_end, g->t_interval};
    std::array<bool, 3> given{false, false, false};
    std::string unit = "hrs";
    bool going = r.read(card_read) == read_status::ok;
    for (std::size_t k = 0; k < 3 && going; ++k) {
        const int before = r.values_read();
        going = r.read(t[k]) == read_status::ok && !r.ended_by_slash();
        given[k] = r.values_read() > before;
        // A time that is no number would leave the card's times unread.
        if (r.status() == read_status::bad_data)
            diag_error("Invalid Card Specification: " + std::string(text_trimmed(cards.line())),
                       "  " + std::string(card) + ": the " + stat_time_names[k] + " time is not a number: " +
                           r.bad_text(),
                       card_location(cards));
    }
    if (going) r.read(unit);
    card_line_read(cards, r);
    // A time that is not a number opens no window: every comparison with it
    // fails, and the statistics would be neither gathered nor refused.
    for (std::size_t k = 0; k < 3; ++k)
        if (given[k] && !std::isfinite(t[k]))
            diag_error("Invalid Card Specification: " + std::string(text_trimmed(cards.line())),
                       "  " + std::string(card) + ": the " + stat_time_names[k] + " time is not a number: " +
                           free_number(t[k]),
                       card_location(cards));

    // The times the card gave, and those still holding their start value,
    // are turned into seconds; a time already in seconds from an earlier
    // card of the group is kept as it is.
    card_check_unit(cards, text_trimmed(unit), "sec");
    float factor = 1.0f, offset = 0.0f;
    unitconv_factor(text_trimmed(unit), "sec", factor, &offset);
    for (std::size_t k = 0; k < 3; ++k) {
        if (given[k] || !g->in_seconds[k]) {
            t[k] = t[k] * factor + offset;
            g->in_seconds[k] = true;
        }
    }
    g->t_start = t[0];
    g->t_end = t[1];
    g->t_interval = t[2];
    g->on = true;
    g->card = card_place_of(cards, card);
    if (given[2]) g->interval_card = card_place_of(cards, card);
    return true;
}

void stat_grid_quality_start(stat_ctl& sc, const grid_geom& g, const flow_state& fs, float dtime) {
    const int n = g.ncells;
    for (int i = 1; i <= n; ++i) {
        const float c = std::sqrt(flow_grav * fs.h(i));
        const float au = std::fabs(fs.u(i)), av = std::fabs(fs.v(i));
        sc.fa(fa_gq_courant_x)(i) = (g.cell_dx(i) / dtime) / (au + c);
        sc.fa(fa_gq_courant_y)(i) = (g.cell_dy(i) / dtime) / (av + c);
        sc.fa(fa_gq_froude_x)(i) = au * (g.cell_dx(i) / dtime) / c;
        sc.fa(fa_gq_froude_y)(i) = av * (g.cell_dy(i) / dtime) / c;
    }
}

void statistics_init(stat_ctl& sc, const stat_init_env& env) {
    sc.stat_path = std::string(text_trimmed(env.sim_label)) + "/";
    input_guard_check_output(sc.stat_file, "statistics file");
    // A cold start begins the file afresh; a hot start continues it
    // (output_file_continue, once the start time is known).
    if (env.cold_start) output_file_afresh(sc.stat_file);
    const double dt = env.dtime_base;
    if (sc.global.on) {
        sc.flow.on = true;
        if (env.run_mode >= 3) sc.wave.on = true;
        interval_at_least_step(sc.global, dt);
        if (env.sed_on) sc.sediment.on = true;
        if (env.sal_on) sc.salinity.on = true;
    }
    const int nt = env.grid != nullptr ? env.grid->ncells_total : 0;
    if (sc.flow.on) {
        complete_times(sc.flow, sc.global, dt);
        allocate(sc.flow_acc, n_flow_acc, nt);
        if (env.grid != nullptr && env.flow != nullptr && stat_cell_sizes(*env.grid) && env.dtime > 0.0f &&
            env.flow->h.size() >= static_cast<std::size_t>(env.grid->ncells))
            stat_grid_quality_start(sc, *env.grid, *env.flow, env.dtime);
    }
    // A statistics card of a process the run does not have gathers nothing:
    // named, as the output cards of such a process are.
    const auto not_in_run = [](const stat_group& grp, const std::string& why) {
        if (grp.on && grp.card.given()) diag_warning(grp.card.line + ": " + why, grp.card.where);
    };
    if (!env.sed_on) not_in_run(sc.sediment, "the run has no sediment transport");
    if (!env.sal_on) not_in_run(sc.salinity, "the run has no salinity transport");
    if (!env.sed_on) sc.sediment.on = false;
    if (sc.sediment.on) {
        complete_times(sc.sediment, sc.global, dt);
        allocate(sc.sed_acc, n_sed_acc, nt);
    }
    if (!env.sal_on) sc.salinity.on = false;
    if (sc.salinity.on) {
        complete_times(sc.salinity, sc.global, dt);
        allocate(sc.sal_acc, n_sal_acc, nt);
    }
    if (env.run_mode < 3 && sc.wave.on && sc.wave.card.given())
        diag_warning("Wave statistics are not computed", "  " + sc.wave.card.line + " is not used: the run has no waves",
                     sc.wave.card.where);
    if (env.run_mode < 3) sc.wave.on = false;
    if (sc.wave.on) {
        // No wave field is sampled: the group is named and left off.
        if (sc.wave.card.given())
            diag_warning("Wave statistics are not computed", "  " + sc.wave.card.line + " is not used",
                         sc.wave.card.where);
        else
            diag_warning("Wave statistics are not computed",
                         "  GLOBAL_STATISTICS gathers the flow, sediment and salinity statistics only");
        sc.wave.on = false;
    }
    check_window("Flow statistics", sc.flow, env.time_end);
    check_window("Sediment statistics", sc.sediment, env.time_end);
    check_window("Salinity statistics", sc.salinity, env.time_end);
}

std::vector<std::string> statistics_summary_lines(const stat_ctl& sc) {
    std::vector<std::string> lines;
    summary_group(lines, "Flow Statistics:                ON", sc.flow);
    summary_group(lines, "Sediment Statistics:            ON", sc.sediment);
    summary_group(lines, "Salinity Statistics:            ON", sc.salinity);
    summary_group(lines, "Wave Statistics:                ON", sc.wave);
    return lines;
}

void statistics_summary(const stat_ctl& sc) {
    const std::vector<std::string> lines = statistics_summary_lines(sc);
    if (!lines.empty()) diag_print_lines(lines);
}

}  // namespace qel
