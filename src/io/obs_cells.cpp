#include "io/obs_cells.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_geom.hpp"
#include "grid/grid_maps.hpp"
#include "hydro/flow_state.hpp"
#include "io/global_kolf_output.hpp"
#include "io/output_files_start.hpp"
#include "io/output_work.hpp"
#include "io/text_output.hpp"

namespace qel {

namespace {

// Transport variables: 1-3 need sediment transport, 4 salinity. The
// vertical profiles (level kind's "velpro", transport kind's "Csuspro")
// belong to the quasi-3-D mode, which no card switches on: their files are
// not started, as they would hold a header only.
bool var_written(int kind, int var, const obs_setup_env& env) {
    if (kind == 1) return var <= 3;
    if (kind != 3) return true;
    if (var <= 3) return env.sed_on;
    if (var == 4) return env.sal_on;
    return false;
}

// <folder><base name>, and a variable's file <prefix>_<variable>.txt.
std::string obs_prefix(const obs_setup_env& env) {
    return std::string(text_trimmed(env.flow_path)) + std::string(text_trimmed(env.flow_name));
}
std::string obs_var_file(const std::string& prefix, const obs_group& o, int var) {
    return prefix + "_" + std::string(text_trimmed(o.var_names[static_cast<std::size_t>(var - 1)])) + ".txt";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + '\n';
    return text;
}

// The ids that name an active cell (input-grid cells, or the elements of
// a mesh), with their active numbers; the others are reported and left out.
void check_cells(obs_group& o, const grid_geom& g) {
    std::vector<int> ids, act;
    for (int id : o.cells) {
        const int a = active_of_cell_id(g, id);
        if (a >= 1) {
            ids.push_back(id);
            act.push_back(a);
        } else {
            diag_warning("Observation cell ID is not an active cell of the grid",
                         "  " + o.name + " cell ID: " + free_number(id), "  The cell is left out");
        }
    }
    o.cells = std::move(ids);
    o.act_cells = std::move(act);
    o.ncells = static_cast<int>(o.cells.size());
}

// The card of each kind's increment.
constexpr std::array<const char*, n_obs_kinds> increment_cards = {
    "TIME_SERIES_INCREMENT", "FLOW_RATE_INCREMENT", "Q_TRANS_RATE_INCREMENT", "BED_COMPOSITION_INCREMENT"};

// A record's time as written (hours, F10.4), and as the file shows it.
float record_hours(double secs) {
    return static_cast<float>(secs) / 3600.0f;
}
double shown_hours(double secs) {
    // (a time past the field, 100,000 h and more, is shown as stars: the
    // time itself stands for it)
    const std::string f = format_f(static_cast<double>(record_hours(secs)), 10, 4);
    if (f.find('*') != std::string::npos) return static_cast<double>(record_hours(secs));
    return std::strtod(f.c_str(), nullptr);
}

// One record of a value of the water: at a cell that holds no water the
// dry marker -999, as the model-data files write it for wet cells only.
void append_record(const obs_group& o, int var, float timehrs, const vec1<float>& values,
                   const flow_state& water) {
    const std::string& file = o.var_files[static_cast<std::size_t>(var - 1)];
    if (file.empty()) return;
    std::vector<float> v;
    v.reserve(o.act_cells.size());
    for (int c : o.act_cells) v.push_back(cell_holds_water(water, c) ? values(c) : -999.0f);
    text_file_append(file, joined(obs_record_lines(timehrs, v)));
}

}  // namespace

std::vector<std::string> obs_header_lines(std::span<const int> ids) {
    std::vector<std::string> lines;
    std::size_t k = 0;
    do {
        std::string line = "% time(hrs)";
        for (std::size_t j = 0; j < obs_values_per_line && k < ids.size(); ++j, ++k)
            line += format_i(ids[k], 10);
        lines.push_back(std::move(line));
    } while (k < ids.size());
    return lines;
}

std::vector<std::string> obs_record_lines(float timehrs, std::span<const float> values) {
    std::vector<std::string> lines;
    std::string line = " " + format_f(static_cast<double>(timehrs), 10, 4);
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0 && k % obs_values_per_line == 0) {
            lines.push_back(std::move(line));
            line.clear();
        }
        line += " " + format_es(static_cast<double>(values[k]), 11, 4);
    }
    lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> obs_cell_files(const output_ctl& oc, const obs_setup_env& env) {
    std::vector<std::string> files;
    if (!oc.obs_cells_on) return files;
    const std::string prefix = obs_prefix(env);
    for (int k = 1; k <= n_obs_kinds; ++k) {
        const obs_group& o = oc.obs[static_cast<std::size_t>(k - 1)];
        if (!o.on) continue;
        for (int j = 1; j <= o.nvars; ++j)
            if (var_written(k, j, env)) files.push_back(obs_var_file(prefix, o, j));
    }
    return files;
}

void init_obs_cells(output_ctl& oc, const obs_setup_env& env) {
    const std::string prefix = obs_prefix(env);
    for (int k = 1; k <= n_obs_kinds; ++k) {
        obs_group& o = oc.obs[static_cast<std::size_t>(k - 1)];
        if (!o.on) {
            o.increment = -1.0f;
            continue;
        }
        // An increment shorter than the step records at every step.
        const float asked = o.increment;
        o.increment = static_cast<float>(std::max(static_cast<double>(o.increment), env.dtime_base));
        if (asked > 0.0f && asked < o.increment)
            diag_warning(std::string(increment_cards[static_cast<std::size_t>(k - 1)]) + " " +
                             number_text(asked) + " sec is shorter than the time step",
                         "  " + o.name + " records are written every " + number_text(o.increment) +
                             " sec, at every step");
        o.next_record = 0;
        if (env.grid != nullptr) check_cells(o, *env.grid);
        o.var_files.assign(static_cast<std::size_t>(o.nvars), std::string());
        for (int j = 1; j <= o.nvars; ++j) {
            if (!var_written(k, j, env)) continue;
            const std::string file = obs_var_file(prefix, o, j);
            o.var_files[static_cast<std::size_t>(j - 1)] = file;
            // A restarted run continues the files it finds
            // (continue_obs_cells).
            if (env.cold_start) text_file_replace(file, joined(obs_header_lines(o.cells)));
        }
    }
}

void continue_obs_cells(output_ctl& oc, float start_hrs, float tol_hrs) {
    for (obs_group& o : oc.obs) {
        if (!o.on) continue;
        // the records the files keep end before the limit; the run writes on from there
        o.next_record =
            point_record_from(static_cast<double>(o.increment),
                              static_cast<double>(start_hrs) - static_cast<double>(tol_hrs), shown_hours);
        const std::vector<std::string> header = obs_header_lines(o.cells);
        for (const std::string& file : o.var_files) {
            if (file.empty()) continue;
            obs_file_continue(file, start_hrs, tol_hrs);
            // the header block the records now end behind
            std::ifstream in(file, std::ios::binary);
            std::vector<std::string> last, block;
            for (std::string l; std::getline(in, l);) {
                if (!l.empty() && l.back() == '\r') l.pop_back();
                if (l.starts_with('%')) {
                    block.push_back(l);
                } else if (!block.empty()) {
                    last = std::move(block);
                    block.clear();
                }
            }
            if (!block.empty()) last = std::move(block);
            if (last != header) text_file_append(file, joined(header));
        }
    }
}

void write_obs_series(output_ctl& oc, const output_clock& clock, const obs_fields& f) {
    // Each kind's record of this step, if one is due, at its own time.
    std::array<float, n_obs_kinds> at{};
    std::array<bool, n_obs_kinds> is_due{};
    for (std::size_t k = 0; k < oc.obs.size(); ++k) {
        obs_group& o = oc.obs[k];
        double secs = 0.0;
        is_due[k] = o.on && point_record_due(o.next_record, static_cast<double>(o.increment), clock, secs);
        at[k] = record_hours(secs);
    }
    const flow_state& fs = f.flow;
    const obs_group& ts = oc.obs[0];
    if (is_due[0]) {
        append_record(ts, 1, at[0], fs.u, fs);
        append_record(ts, 2, at[0], fs.v, fs);
        append_record(ts, 3, at[0], fs.eta, fs);
        // Vertical profiles ("velpro") are written only in the quasi-3-D
        // mode, which no card of this model switches on.
    }
    obs_group& fr = oc.obs[1];
    if (is_due[1]) {
        output_work_size(oc, static_cast<int>(fs.h.size()));
        vec1<float>& qx = oc.work[0];
        vec1<float>& qy = oc.work[1];
        // q = h u
        for (int c : fr.act_cells) {
            qx(c) = fs.h(c) * fs.u(c);
            qy(c) = fs.h(c) * fs.v(c);
        }
        append_record(fr, 1, at[1], qx, fs);
        append_record(fr, 2, at[1], qy, fs);
    }
    const obs_group& tr = oc.obs[2];
    if (is_due[2]) {
        if (f.sed_on) {
            output_work_size(oc, static_cast<int>(fs.h.size()));
            vec1<float>& csus = oc.work[0];
            vec1<float>& zero = oc.work[1];
            // suspended concentration: rs C
            for (int c : tr.act_cells) {
                const float rs = f.rstot ? (*f.rstot)(c) : 0.0f;
                const float ct = f.ctot ? (*f.ctot)(c) : 0.0f;
                csus(c) = rs * ct;
                zero(c) = 0.0f;
            }
            append_record(tr, 1, at[2], csus, fs);
            append_record(tr, 2, at[2], f.qtx ? *f.qtx : zero, fs);
            append_record(tr, 3, at[2], f.qty ? *f.qty : zero, fs);
        }
        if (f.sal_on && f.sal != nullptr) append_record(tr, 4, at[2], *f.sal, fs);
    }
    const obs_group& bed = oc.obs[3];
    if (is_due[3] && f.nsed >= 1 && f.pbk != nullptr && !f.pbk->empty()) {
        const mat1<float>& top = f.pbk->front();
        std::vector<float> v(bed.act_cells.size());
        const std::string& file = bed.var_files[0];
        std::string text;
        // one record per size class: the fraction of the class in the top layer
        for (int ks = 1; ks <= f.nsed; ++ks) {
            for (std::size_t k = 0; k < v.size(); ++k) v[k] = top(bed.act_cells[k], ks);
            text += joined(obs_record_lines(at[3], v));
        }
        if (!file.empty()) text_file_append(file, text);
    }
}

}  // namespace qel
