#include "io/statistics_restart.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_geom.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "io/kolf_handles.hpp"
#include "io/output_files_start.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

using acc_name = std::pair<const char*, int>;

// What each group carries across a restart, accumulator by accumulator.
// "Current_Residual_Mag" and "Sed_Transp_Net_Mag" are formed only at the
// window's end and need nothing.
constexpr acc_name flow_names[] = {
    {"Current_Max_X", fa_cur_max_x},
    {"Current_Max_Y", fa_cur_max_y},
    {"Current_Max_Mag", fa_cur_max_mag},
    {"Water_Level_Max", fa_wl_max},
    {"Current_Residual_X", fa_cur_res_x},
    {"Current_Residual_Y", fa_cur_res_y},
    {"Flow_Curvature", fa_flow_curv},
    {"Hydroperiod", fa_hydroperiod},
    {"Water_Level_Grad_Max_Mag", fa_wl_grad_max},
    {"Cur_Grad_Max_Mag", fa_cur_grad_max},
    {"Vx_Norm_Res_Avg", fa_vx_res_avg},
    {"Vy_Norm_Res_Avg", fa_vy_res_avg},
    {"Pres_Norm_Res_Avg", fa_p_res_avg},
    {"Vx_Norm_Res_Max", fa_vx_res_max},
    {"Vy_Norm_Res_Max", fa_vy_res_max},
    {"Pres_Norm_Res_Max", fa_p_res_max},
    {"Froude_Max_X", fa_froude_x},
    {"Froude_Max_Y", fa_froude_y},
    {"dudx_Max", fa_dudx},
    {"dudy_Max", fa_dudy},
    {"dvdx_Max", fa_dvdx},
    {"dvdy_Max", fa_dvdy},
    {"Courant_Max_X", fa_courant_x},
    {"Courant_Max_Y", fa_courant_y},
    {"Grid_Qual_Courant_X", fa_gq_courant_x},
    {"Grid_Qual_Courant_Y", fa_gq_courant_y},
    {"Grid_Qual_Froude_X", fa_gq_froude_x},
    {"Grid_Qual_Froude_Y", fa_gq_froude_y},
};
constexpr acc_name sed_names[] = {
    {"Sed_Transp_Max_X", sa_max_x},         {"Sed_Transp_Max_Y", sa_max_y},
    {"Sed_Transp_Net_X", sa_net_x},         {"Sed_Transp_Net_Y", sa_net_y},
    {"Sed_Transp_Gross_Mag", sa_gross_mag}, {"Conc_Norm_Res", sa_conc_res},
    {"Sed_Transp_Max_Mag", sa_max_mag},     {"Sed_Wet_Samples", sa_wet},
};
// Written by this program since the largest transport is kept as the
// largest magnitude sampled; a file without it gives the magnitude of the
// vector it holds.
constexpr const char* formed_if_missing = "Sed_Transp_Max_Mag";
constexpr acc_name sal_names[] = {
    {"Salinity_Avg", la_avg}, {"Salinity_Norm_Res", la_res}, {"Sal_Wet_Samples", la_wet}};
// The wet samples of the sediment and salinity groups, written by this
// program since their node statistics leave out the cells never wet; a file
// without them counts every cell wet at every sample, as its run did.
bool counted_if_missing(std::string_view name) {
    return name == "Sed_Wet_Samples" || name == "Sal_Wet_Samples";
}

struct group_view {
    stat_group* grp;
    std::vector<vec1<float>>* acc;
    const char* samples;
    std::span<const acc_name> names;
};

// The running state's arrays of the statistics: "stat_" and the dataset name.
constexpr const char* stat_array_prefix = "stat_";

// The three groups a hot start carries, with the names of their arrays.
struct group_members {
    stat_group stat_ctl::*grp;
    std::vector<vec1<float>> stat_ctl::*acc;
    std::span<const acc_name> names;
    const char* title;
};
const group_members carried_groups[] = {
    {&stat_ctl::flow, &stat_ctl::flow_acc, flow_names, "flow"},
    {&stat_ctl::sediment, &stat_ctl::sed_acc, sed_names, "sediment"},
    {&stat_ctl::salinity, &stat_ctl::sal_acc, sal_names, "salinity"},
};

void write_group(const kolf_write_env& env, const std::string& file, const std::string& pre,
                 const stat_group& grp, const std::vector<vec1<float>>& acc, const char* samples,
                 std::span<const acc_name> names, float t) {
    if (!grp.on) return;
    for (const auto& [name, k] : names)
        write_kolf_scalar(env, file, pre, name, acc[static_cast<std::size_t>(k - 1)], "none", t, 1);
    const std::size_t nt = acc.empty() ? 0 : acc.front().size();
    const vec1<float> count(nt, static_cast<float>(grp.nsamples));
    write_kolf_scalar(env, file, pre, samples, count, "none", t, 1);
}

// Whether the statistics file holds the window of group g: the dataset
// `first` (the group's first one) has a step stamped with the window's end,
// in hours as the writer stamps it.
bool window_in_file(const stat_ctl& sc, const stat_group& g, const char* first) {
    kolf_handles h;
    if (h.open_file(sc.stat_file) < 0 || h.open_group(sc.stat_path + first) < 0) return false;
    int n = 0, status = 0;
    ko_get_dataset_num_times(h.group, n, status);
    if (status < 0 || n < 2) return false;
    std::vector<double> times(static_cast<std::size_t>(n), 0.0);
    ko_read_dataset_times(h.group, n, times, status);
    if (status < 0) return false;
    const double end = static_cast<double>(g.t_end / 3600.0f);
    // the steps of a window: its start, then its end
    for (std::size_t k = 1; k < times.size(); k += 2)
        if (times[k] == end) return true;
    return false;
}

// The restart time in seconds is made from single-precision hours: it may
// lie a few units in the last place off the time of the step that wrote the
// hot start, beyond the tolerance of the window tests.
float restart_slack(float t_secs) {
    const float t = std::fabs(t_secs);
    return stat_sample_tol + 4.0f * (std::nextafter(t, std::numeric_limits<float>::infinity()) - t);
}

}  // namespace

void stat_windows_written(stat_ctl& sc, float t_secs) {
    const float slack = restart_slack(t_secs);
    for (const auto& [grp, first] : {std::pair<stat_group*, const char*>{&sc.flow, "Current_Max"},
                                     std::pair<stat_group*, const char*>{&sc.sediment, "Ones"},
                                     std::pair<stat_group*, const char*>{&sc.salinity, "Salinity_Avg"}}) {
        stat_group& g = *grp;
        if (!g.on || g.t_end > t_secs + slack || !window_in_file(sc, g, first)) continue;
        g.on = false;
        stat_to_hours(g);
    }
}

stat_ctl stat_sampled_now(const stat_ctl& sc, const stat_sources& src) {
    stat_ctl now = sc;
    if (now.flow.on && src.flow != nullptr) flow_stat_sample(now, *src.flow);
    if (now.sediment.on && src.sed != nullptr) sed_stat_sample(now, *src.sed);
    if (now.salinity.on && src.sal != nullptr) sal_stat_sample(now, *src.sal);
    return now;
}

void write_stat_running(const stat_ctl& now, const kolf_write_env& env, const std::string& file, float t) {
    if (!now.flow.on && !now.sediment.on && !now.salinity.on) return;
    const std::string pre = now.stat_path + "Running/";
    write_group(env, file, pre, now.flow, now.flow_acc, "Flow_Samples", flow_names, t);
    write_group(env, file, pre, now.sediment, now.sed_acc, "Sed_Samples", sed_names, t);
    write_group(env, file, pre, now.salinity, now.sal_acc, "Sal_Samples", sal_names, t);
}

void read_statistics(stat_ctl& sc, const grid_geom& g, std::string_view file, std::string_view sim_label,
                     float t_secs) {
    const std::string label(text_trimmed(sim_label));
    const std::string pre = label + "/Running/";
    std::vector<group_view> groups;
    const float slack = restart_slack(t_secs);
    auto in_window = [t_secs, slack](const stat_group& s) {
        return s.on && s.t_start <= t_secs + slack && t_secs - slack <= s.t_end;
    };
    if (in_window(sc.flow)) groups.push_back({&sc.flow, &sc.flow_acc, "Flow_Samples", flow_names});
    if (in_window(sc.sediment)) groups.push_back({&sc.sediment, &sc.sed_acc, "Sed_Samples", sed_names});
    if (in_window(sc.salinity)) groups.push_back({&sc.salinity, &sc.sal_acc, "Sal_Samples", sal_names});
    if (groups.empty()) return;

    const std::string fname(text_trimmed(file));
    std::vector<bool> present(groups.size(), false);
    {
        kolf_handles h;
        if (h.open_file(fname) < 0) {
            diag_warning("Could not open simulation statistics file: ", fname);
            return;
        }
        if (h.open_group(label) < 0) {
            // the statistics of a run of another label
            std::string other;
            for (const std::string& l : model_data_labels(fname)) {
                kolf_handles c;
                if (c.open_file(fname) >= 0 && c.open_group(l + "/Running") >= 0)
                    other += (other.empty() ? "" : ", ") + l;
            }
            if (!other.empty())
                diag_warning(
                    "The hot start file holds the statistics of another SIMULATION_LABEL: " + other,
                    "  Hot start file: " + fname,
                    "  This run's label: " + label + "; its statistics start afresh at the hot start");
            else
                diag_warning("Invalid dataset in simulation statistics file: ", fname, "  Path: ", label);
            return;
        }
        for (std::size_t k = 0; k < groups.size(); ++k) {
            kolf_handles c;
            present[k] = c.open_file(fname) >= 0 && c.open_group(pre + groups[k].samples) >= 0;
        }
    }
    for (std::size_t q = 0; q < groups.size(); ++q) {
        const group_view& gv = groups[q];
        if (!present[q]) {
            diag_warning("No running statistics in file: " + fname, "  Path: " + pre + gv.samples);
            continue;
        }
        vec1<float> count(static_cast<std::size_t>(std::max(g.ncells_total, 1)), 0.0f);
        int status = 0;
        read_kolf_scal(g, fname, pre + gv.samples, count, status);
        if (status < 0) dataset_not_found(fname, pre, gv.samples);
        for (const auto& [name, k] : gv.names) {
            vec1<float>& acc = (*gv.acc)[static_cast<std::size_t>(k - 1)];
            read_kolf_scal(g, fname, pre + name, acc, status);
            if (status < 0 && std::string_view(name) == formed_if_missing) {
                const vec1<float>& x = (*gv.acc)[sa_max_x - 1];
                const vec1<float>& y = (*gv.acc)[sa_max_y - 1];
                for (int i = 1; i <= g.ncells; ++i) acc(i) = std::sqrt(x(i) * x(i) + y(i) * y(i));
            } else if (status < 0 && counted_if_missing(name)) {
                for (int i = 1; i <= g.ncells; ++i) acc(i) = count(1);
            } else if (status < 0) {
                dataset_not_found(fname, pre, name);
            }
        }
        // A count is whole and not negative, and no sum runs past what any
        // field can hold: a damaged or edited file would be carried into
        // every statistic the run writes.
        const float n = count(1);
        if (!(n >= 0.0f && n <= 1.0e9f && n == std::floor(n)))
            diag_error("Invalid count of samples in the running statistics of file: " + fname,
                       "  Dataset: " + pre + gv.samples + ": " + number_text(n),
                       "  The count must be a whole number from 0 to 1E+09");
        for (const auto& [name, k] : gv.names) {
            const vec1<float>& acc = (*gv.acc)[static_cast<std::size_t>(k - 1)];
            const bool wet_count = counted_if_missing(name);
            for (int i = 1; i <= g.ncells && static_cast<std::size_t>(i) <= acc.size(); ++i) {
                const float v = acc(i);
                // (a mesh's counts come averaged from its nodes: their rounding)
                const bool ok =
                    wet_count ? (v >= -1.0e-3f && v <= n * 1.0001f + 1.0e-3f) : std::fabs(v) <= 1.0e20f;
                if (ok) continue;
                diag_error(
                    "Invalid value in the running statistics of file: " + fname,
                    "  Dataset: " + pre + name + ", cell " +
                        std::to_string(static_cast<std::size_t>(i) <= g.cell_id.size() ? g.cell_id(i) : i) +
                        ": " + number_text(v),
                    wet_count
                        ? "  A count of wet samples must be from 0 to the count of samples, " + number_text(n)
                        : std::string("  Its values must be numbers from -1E+20 to 1E+20"));
            }
        }
        gv.grp->nsamples = static_cast<int>(std::lround(n));
        gv.grp->t_last_sample = t_secs;
        gv.grp->running_read = true;
    }
}

void stat_restart_arrays(stat_ctl& sc, bool restored_only, state_list& l) {
    for (const group_members& m : carried_groups) {
        const stat_group& grp = sc.*m.grp;
        if (!grp.on || (restored_only && !grp.running_read)) continue;
        for (const auto& [name, k] : m.names)
            l.add(std::string(stat_array_prefix) + name, (sc.*m.acc)[static_cast<std::size_t>(k - 1)]);
    }
}

std::vector<std::string> stat_groups_without_cells(const stat_ctl& sc, const state_list& l,
                                                   const std::vector<bool>& read) {
    std::vector<std::string> missing;
    for (const group_members& m : carried_groups) {
        const stat_group& grp = sc.*m.grp;
        if (!grp.on || !grp.running_read) continue;
        bool all = true;
        for (const auto& [name, k] : m.names) {
            const std::string array = std::string(stat_array_prefix) + name;
            bool found = false;
            for (std::size_t q = 0; q < l.items().size() && q < read.size(); ++q)
                if (l.items()[q].name == array) found = read[q];
            all = all && found;
        }
        if (!all) missing.emplace_back(m.title);
    }
    return missing;
}

}  // namespace qel
