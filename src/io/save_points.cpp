#include "io/save_points.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "control/fixed_format.hpp"
#include "control/input_guard.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_geom.hpp"
#include "grid/grid_maps.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/wave_forcing.hpp"
#include "io/cell_bins.hpp"
#include "io/global_kolf_output.hpp"
#include "io/output_files_start.hpp"
#include "io/text_output.hpp"

namespace qel {

namespace {

// The card of each group's interval.
constexpr std::array<const char*, n_savept_groups> interval_cards = {
    "HYDRO_OUTPUT_INTERVAL", "SEDIMENT_OUTPUT_INTERVAL", "SALINITY_OUTPUT_INTERVAL", "WAVE_OUTPUT_INTERVAL",
    "MORPHOLOGY_OUTPUT_INTERVAL"};

// A record's time as written (hours, ES11.4), and as the file shows it.
float record_hours(double secs) {
    return static_cast<float>(secs) / 3600.0f;
}
double shown_hours(double secs) {
    return std::stod(format_es(static_cast<double>(record_hours(secs)), 11, 4));
}

// <folder><base name>, and a variable's file <prefix>_<variable>.sp.
std::string savept_prefix(const savept_setup_env& env) {
    return std::string(text_trimmed(env.flow_path)) + std::string(text_trimmed(env.flow_name));
}
std::string var_file(const std::string& prefix, const savept_group& g, int var) {
    return prefix + "_" + std::string(text_trimmed(g.var_names[static_cast<std::size_t>(var - 1)])) + ".sp";
}

// Group a (0-based) is written: it is switched on and its module is part of
// the run.
bool group_written(const output_ctl& oc, int a, const savept_setup_env& env) {
    const bool module_on[n_savept_groups] = {true, env.sed_on, env.sal_on, env.wave_present, env.sed_on};
    return oc.savept[static_cast<std::size_t>(a)].on && module_on[a];
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + '\n';
    return text;
}

std::string card(const char* name) {
    std::string s = name;
    s.resize(20, ' ');
    return s;
}

// A value of the water at a point's cell, as the model-data files write it
// for wet cells only: the dry marker -999 where the cell holds no water.
constexpr float dry_marker = -999.0f;

template <class F>
auto of_water(const flow_state& fs, F value) {
    return [&fs, value](int c) { return cell_holds_water(fs, c) ? value(c) : dry_marker; };
}
template <class F>
auto of_water_vector(const flow_state& fs, F value) {
    return [&fs, value](int c) {
        return cell_holds_water(fs, c) ? value(c) : std::pair{dry_marker, dry_marker};
    };
}

std::string date_text(int y, int mo, int d, int h, int mi) {
    return format_i(y, 4, 4) + "-" + format_i(mo, 2, 2) + "-" + format_i(d, 2, 2) + " " + format_i(h, 2, 2) +
           ":" + format_i(mi, 2, 2);
}

float at(const vec1<float>& a, int i) {
    return a.size() >= static_cast<std::size_t>(i) ? a(i) : 0.0f;
}
float at(const vec1<float>* a, int i) {
    return a != nullptr ? at(*a, i) : 0.0f;
}

// Centres the points are matched against: global axes on grids without
// polygonal cells, the mesh centres otherwise.
const vec1<float>& centre_x(const grid_geom& g) {
    return g.ncells_poly == 0 && g.xglobal.size() >= static_cast<std::size_t>(g.ncells) ? g.xglobal : g.x;
}
const vec1<float>& centre_y(const grid_geom& g) {
    return g.ncells_poly == 0 && g.yglobal.size() >= static_cast<std::size_t>(g.ncells) ? g.yglobal : g.y;
}

struct turn {
    float c, s;
    // grid axes to global axes
    std::pair<float, float> operator()(float x, float y) const { return {x * c - y * s, x * s + y * c}; }
};

void append(const savept_group& grp, int var, float timehrs, const std::vector<float>& values) {
    text_file_append(grp.var_files[static_cast<std::size_t>(var - 1)],
                     joined(savept_record_lines(timehrs, values)));
}

template <class F>
void append_scalar(const savept_group& grp, int var, float timehrs, F value) {
    std::vector<float> v;
    v.reserve(grp.point_cells.size());
    for (int c : grp.point_cells) v.push_back(value(c));
    append(grp, var, timehrs, v);
}

template <class F>
void append_vector(const savept_group& grp, int var, float timehrs, F value) {
    std::vector<float> v;
    v.reserve(2 * grp.point_cells.size());
    for (int c : grp.point_cells) {
        const auto [x, y] = value(c);
        v.push_back(x);
        v.push_back(y);
    }
    append(grp, var, timehrs, v);
}

}  // namespace

int nearest_cell(const cell_bins& bins, const vec1<float>& x, const vec1<float>& y, float px, float py) {
    const int bx = bins.bin_x(px), by = bins.bin_y(py);
    float best = 1.0e10f;
    int ibest = 1;
    const int rmax = bins.ring_max(bx, by);
    for (int r = 0; r <= rmax; ++r) {
        bins.for_ring(bx, by, r, [&](int c) {
            const float dx = px - x(c), dy = py - y(c);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < best || (d == best && c < ibest)) {
                best = d;
                ibest = c;
            }
        });
        // every cell beyond ring r lies at least r*h away
        if (r >= 1 && static_cast<double>(best) < r * bins.h * 0.999) break;
    }
    return ibest;
}

int nearest_cell(const vec1<float>& x, const vec1<float>& y, int n, float px, float py) {
    if (n < 1) return 1;
    return nearest_cell(cell_bins(x, y, n), x, y, px, py);
}

std::vector<std::string> savept_record_lines(float timehrs, std::span<const float> values) {
    std::vector<std::string> lines;
    std::string line = " " + format_es(static_cast<double>(timehrs), 11, 4);
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0 && k % savept_values_per_line == 0) {
            lines.push_back(std::move(line));
            line.clear();
        }
        line += " " + format_es(static_cast<double>(values[k]), 11, 4);
    }
    lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> savept_header_lines(const output_ctl& oc, int grp, int var,
                                             const savept_setup_env& env, bool blank_projection) {
    const savept_group& g = oc.savept[static_cast<std::size_t>(grp)];
    const std::size_t j = static_cast<std::size_t>(var - 1);
    const auto& sd = env.start_date;
    const auto& now = env.now;
    std::string hproj, vproj;
    if (!blank_projection && env.grid != nullptr) {
        hproj = std::string(text_trimmed(env.grid->hproj_text));
        vproj = std::string(text_trimmed(env.grid->vproj_text));
    }
    std::string units = g.var_units[j];
    units.resize(10, ' ');
    std::vector<std::string> l;
    l.push_back(card("SAVE_POINT_OUTPUT") + std::string(text_trimmed(g.var_names[j])));
    l.push_back(card("REFERENCE_TIME") + date_text(sd[0], sd[1], sd[2], sd[3], sd[4]) + ":00 UTC");
    l.push_back(card("SAVE_POINT_LABEL") + "\"" + std::string(text_trimmed(oc.savept_label)) + "\"");
    l.push_back(card("CREATION_DATE") + date_text(now[0], now[1], now[2], now[3], now[4]));
    l.push_back("QEL_VERSION        " + format_f(static_cast<double>(env.version), 5, 2) + "." +
                format_i(env.revision, 2, 2));
    l.push_back(card("HORIZ_PROJECTION") + hproj);
    l.push_back(card("VERT_DATUM") + vproj);
    l.push_back(card("TIME_UNITS") + "hrs");
    l.push_back(card("OUTPUT_UNITS") + units);
    l.push_back(card("NUMBER_POINTS") + std::to_string(g.npoints));
    l.push_back(" ");
    l.push_back("NAME_BEGIN");
    for (const std::string& n : g.point_names) l.push_back("  " + std::string(text_trimmed(n)));
    l.push_back("NAME_END");
    l.push_back(" ");
    l.push_back("XY_BEGIN");
    for (std::size_t k = 0; k < g.point_x.size(); ++k)
        l.push_back("  " + format_f(static_cast<double>(g.point_x[k]), 12, 4) + " " +
                    format_f(static_cast<double>(g.point_y[k]), 12, 4));
    l.push_back("XY_END");
    l.push_back(" ");
    l.push_back(g.var_ncomp[j] == 2 ? "VECTOR_TS_BEGIN    !Global space" : "SCALAR_TS_BEGIN");
    return l;
}

std::vector<std::string> savept_files(const output_ctl& oc, const savept_setup_env& env) {
    std::vector<std::string> files;
    if (!oc.save_points_on) return files;
    const std::string prefix = savept_prefix(env);
    if (env.cold_start) files.push_back(prefix + ".spx");
    for (int a = 0; a < n_savept_groups; ++a) {
        const savept_group& g = oc.savept[static_cast<std::size_t>(a)];
        if (!group_written(oc, a, env)) continue;
        for (int j = 1; j <= g.nvars; ++j) files.push_back(var_file(prefix, g, j));
    }
    return files;
}

void init_save_points(output_ctl& oc, const savept_setup_env& env) {
    const std::string prefix = savept_prefix(env);
    const std::string list_file = prefix + ".spx";
    std::array<float, n_savept_groups> asked{};
    for (int a = 1; a <= n_savept_groups; ++a) {
        savept_group& g = oc.savept[static_cast<std::size_t>(a - 1)];
        asked[static_cast<std::size_t>(a - 1)] = g.interval;
        g.interval = std::max(g.interval, env.dtime);
        g.next_record = 0;
        g.var_files.assign(static_cast<std::size_t>(g.nvars), std::string());
        for (int j = 1; j <= g.nvars; ++j)
            g.var_files[static_cast<std::size_t>(j - 1)] = var_file(prefix, g, j);
        if (!g.on) g.interval = -1.0f;
    }
    // groups whose module is not part of the run: named, and not written
    const char* const missing[n_savept_groups] = {"", "no sediment transport", "no salinity transport", "no waves",
                                                  "no sediment transport"};
    for (int a = 0; a < n_savept_groups; ++a) {
        savept_group& g = oc.savept[static_cast<std::size_t>(a)];
        const bool written = group_written(oc, a, env);
        if (g.on && !written) {
            std::string points;
            for (const std::string& n : g.point_names) points += " " + std::string(text_trimmed(n));
            diag_warning("Save-point group " + g.name + " is not written: the run has " + missing[a],
                         "  Save points of the group:" + points);
        }
        g.on = written;
    }
    // An interval shorter than the step writes at every step.
    for (std::size_t a = 0; a < oc.savept.size(); ++a) {
        const savept_group& g = oc.savept[a];
        if (g.on && asked[a] > 0.0f && asked[a] < g.interval)
            diag_warning(std::string(interval_cards[a]) + " " + number_text(asked[a]) +
                             " sec is shorter than the time step",
                         "  Save-point group " + g.name + " is written every " + number_text(g.interval) +
                             " sec, at every step");
    }

    // A point's CELL is a cell id as the user counts cells (an input-grid
    // cell, a mesh element); a point with a cell and no coordinates stands
    // at that cell's centre.
    if (env.grid != nullptr) {
        const grid_geom& gr = *env.grid;
        for (savept_group& g : oc.savept)
            for (std::size_t k = 0; k < g.point_cells.size(); ++k) {
                const int id = g.point_cells[k];
                const bool xy = k >= g.point_xy.size() || g.point_xy[k];
                const int c = active_of_cell_id(gr, id);
                if (id != 0 && c == 0) {
                    if (!xy)
                        diag_error("Save point cell ID is not an active cell of the grid",
                                   "  Save point: " + std::string(text_trimmed(g.point_names[k])),
                                   "  Cell ID: " + std::to_string(id), "  The point has no coordinates");
                    diag_warning("Save point cell ID is not an active cell of the grid",
                                 "  Save point: " + std::string(text_trimmed(g.point_names[k])),
                                 "  Cell ID: " + std::to_string(id), "  The point's coordinates place it");
                }
                g.point_cells[k] = c;
                if (!xy && c >= 1) {
                    g.point_x[k] = centre_x(gr)(c);
                    g.point_y[k] = centre_y(gr)(c);
                }
            }
    }

    if (env.cold_start) {
        // Files of an earlier run of the groups this run does not write go;
        // those it writes are replaced below.
        for (const savept_group& g : oc.savept) {
            if (g.on) continue;
            for (const std::string& f : g.var_files) {
                // (a file of that name the run reads is no file of an earlier run)
                std::error_code ec;
                if (std::filesystem::is_regular_file(f, ec) && !input_guard_is_input(f))
                    std::filesystem::remove(f, ec);
            }
        }
        std::vector<std::string> list{
            "QEL_FLOW_SAVE_PTS_FILENAMES",
            "SAVE_POINT_LABEL    \"" + std::string(text_trimmed(oc.savept_label)) + "\""};
        for (int a = 0; a < n_savept_groups; ++a) {
            const savept_group& g = oc.savept[static_cast<std::size_t>(a)];
            if (!g.on) continue;
            for (int j = 1; j <= g.nvars; ++j) {
                // Named from the list's own folder, which the files share,
                // so that a reader opens them from there wherever the run
                // was started.
                const std::string& file = g.var_files[static_cast<std::size_t>(j - 1)];
                std::string name = file.substr(path_folder(file).size());
                if (name.size() < 200) name.resize(200, ' ');
                list.push_back(name);
                text_file_replace(g.var_files[static_cast<std::size_t>(j - 1)],
                                  joined(savept_header_lines(oc, a, j, env, true)));
            }
        }
        text_file_replace(list_file, joined(list));
    } else {
        for (int a = 0; a < n_savept_groups; ++a) {
            const savept_group& g = oc.savept[static_cast<std::size_t>(a)];
            if (!g.on) continue;
            for (int j = 1; j <= g.nvars; ++j) {
                const std::string& f = g.var_files[static_cast<std::size_t>(j - 1)];
                std::error_code ec;
                if (!std::filesystem::exists(f, ec))
                    text_file_replace(f, joined(savept_header_lines(oc, a, j, env, false)));
            }
        }
    }

    if (env.grid == nullptr) return;
    const grid_geom& gr = *env.grid;
    if (gr.ncells < 1) return;
    const cell_bins bins(centre_x(gr), centre_y(gr), gr.ncells);
    for (savept_group& g : oc.savept) {
        if (!g.on) continue;
        g.point_cell_ids.assign(g.point_cells.size(), 0);
        for (std::size_t k = 0; k < g.point_cells.size(); ++k) {
            const int near = nearest_cell(bins, centre_x(gr), centre_y(gr), g.point_x[k], g.point_y[k]);
            const int given = g.point_cells[k];
            if (given >= 1 && given != near)
                diag_warning("Specific cell ID for Save Point may be incorrect",
                             free_line(" Specified Cell ID: ", cell_id_of_active(gr, given)),
                             free_line(" Calculated Cell ID: ", cell_id_of_active(gr, near)));
            g.point_cells[k] = near;
            g.point_cell_ids[k] = cell_id_of_active(gr, near);
        }
    }
}

float savept_class_mean(const mat1<float>* x, const mat1<float>* conc, int nsed, int c) {
    const auto holds = [c](const mat1<float>* a, int k) {
        return a != nullptr && a->size1() >= static_cast<std::size_t>(c) &&
               a->size2() >= static_cast<std::size_t>(k);
    };
    if (nsed < 1 || !holds(x, nsed)) return holds(x, 1) ? (*x)(c, 1) : 0.0f;
    if (nsed == 1) return (*x)(c, 1);
    // sum_k C_k x_k / sum_k C_k
    float cx = 0.0f, cs = 0.0f, xs = 0.0f;
    const bool weights = holds(conc, nsed);
    for (int k = 1; k <= nsed; ++k) {
        const float w = weights ? (*conc)(c, k) : 0.0f;
        cx += w * (*x)(c, k);
        cs += w;
        xs += (*x)(c, k);
    }
    return cs > 0.0f ? cx / cs : xs / static_cast<float>(nsed);
}

void continue_save_points(output_ctl& oc, float start_hrs, float tol_hrs) {
    for (savept_group& g : oc.savept) {
        if (!g.on) continue;
        for (const std::string& f : g.var_files) savept_file_continue(f, start_hrs, tol_hrs);
        // the records the files keep end before the limit; the run writes on from there
        g.next_record =
            point_record_from(static_cast<double>(g.interval),
                              static_cast<double>(start_hrs) - static_cast<double>(tol_hrs), shown_hours);
    }
}

void write_save_points(output_ctl& oc, const output_clock& clock, const savept_fields& f) {
    const float th = f.grid.grid_angle * deg2rad_f;
    const turn rot{std::cos(th), std::sin(th)};
    // Each group's record of this step, if one is due, at its own time.
    std::array<float, n_savept_groups> when{};
    std::array<bool, n_savept_groups> due{};
    for (std::size_t a = 0; a < oc.savept.size(); ++a) {
        savept_group& g = oc.savept[a];
        double secs = 0.0;
        due[a] = g.on && point_record_due(g.next_record, static_cast<double>(g.interval), clock, secs);
        when[a] = record_hours(secs);
    }
    const flow_state& fs = f.flow;
    const savept_group& hy = oc.savept[0];
    // The values of the water (all but the morphology's) carry the dry
    // marker at a cell without water.
    if (due[0]) {
        append_scalar(hy, 1, when[0], of_water(fs, [&](int c) { return fs.eta(c); }));
        // current without the wave transport velocity, in global axes
        auto cur = [&](int c) { return rot(fs.u(c) - at(fs.us, c), fs.v(c) - at(fs.vs, c)); };
        append_vector(hy, 2, when[0], of_water_vector(fs, cur));
        append_vector(hy, 3, when[0], of_water_vector(fs, [&](int c) {
                          const auto [x, y] = cur(c);
                          return std::pair{fs.h(c) * x, fs.h(c) * y};
                      }));
        append_scalar(hy, 4, when[0], of_water(fs, [&](int c) { return fs.h(c); }));
    }
    const savept_group& sd = oc.savept[1];
    if (due[1] && f.sed_on) {
        // the suspended part of the concentration
        append_scalar(sd, 1, when[1], of_water(fs, [&](int c) { return at(f.rstot, c) * at(f.ctot, c); }));
        append_vector(sd, 2, when[1],
                      of_water_vector(fs, [&](int c) { return rot(at(f.qtx, c), at(f.qty, c)); }));
        // the vertical mixing coefficient and the total-load correction factor
        append_scalar(sd, 3, when[1],
                      of_water(fs, [&](int c) { return savept_class_mean(f.epsvk, f.Ctk, f.nsed, c); }));
        append_scalar(sd, 4, when[1],
                      of_water(fs, [&](int c) { return savept_class_mean(f.btk, f.Ctk, f.nsed, c); }));
    }
    const savept_group& sl = oc.savept[2];
    if (due[2] && f.sal_on) append_scalar(sl, 1, when[2], of_water(fs, [&](int c) { return at(f.sal, c); }));
    const savept_group& wv = oc.savept[3];
    if (due[3] && f.waves_on && f.waves != nullptr) {
        const wave_forcing& w = *f.waves;
        append_scalar(wv, 1, when[3], of_water(fs, [&](int c) { return at(w.whgt, c); }));
        append_scalar(wv, 2, when[3], of_water(fs, [&](int c) { return at(w.wper, c); }));
        append_vector(wv, 3, when[3], of_water_vector(fs, [&](int c) {
                          return rot(at(w.whgt, c) * at(w.wunitx, c), at(w.whgt, c) * at(w.wunity, c));
                      }));
        append_scalar(wv, 4, when[3], of_water(fs, [&](int c) { return at(w.wdiss, c); }));
    }
    const savept_group& mo = oc.savept[4];
    if (due[4] && f.sed_on) {
        const grid_geom& g = f.grid;
        append_scalar(mo, 1, when[4], [&](int c) { return -g.zb(c); });
        append_scalar(mo, 2, when[4], [&](int c) { return f.zb_start ? g.zb(c) - (*f.zb_start)(c) : 0.0f; });
    }
}

}  // namespace qel
