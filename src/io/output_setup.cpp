// The output set-up: turns the card settings into group files and times and
// the final values of the dataset switches.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "control/fixed_format.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_geom.hpp"
#include "io/ascii_dataset_writers.hpp"
#include "io/kolf_writers.hpp"
#include "io/output_cards.hpp"
#include "io/output_files_start.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

void clear_list(output_ctl& oc, int g) {
    oc.group(g).list_index = 0;
}

void take_group(output_ctl& oc, int to, int from) {
    out_group& t = oc.group(to);
    const out_group& f = oc.group(from);
    t.list_index = f.list_index;
    t.ntimes = f.ntimes;
    t.times = f.times;
    t.file = f.file;
    t.active = t.ntimes >= 1;
    t.writes = f.writes;
    t.next_time = f.next_time;
}

// Removes an old debug dump; a file that exists but cannot be removed ends
// the run naming it.
void remove_output_file(const std::string& file) {
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(file, ec);
    if (ec || !std::filesystem::exists(st)) return;
    // a link is removed itself, never what it points to; a folder is not an output file
    if (std::filesystem::is_directory(st) || !std::filesystem::remove(file, ec) || ec)
        diag_error("Could not access output file " + file);
}

// The card a group's list is chosen by, where the group was not chosen on
// a card of its own (salinity and wind read theirs in their modules).
std::string group_card(const out_group& grp, int g) {
    if (!grp.card.empty()) return grp.card;
    switch (g) {
        case og_salt:
            return "SALT_OUT_TIMES_LIST";
        case og_met:
            return "WIND_OUT_TIMES_LIST";
        default:
            return std::string(text_trimmed(grp.key)) + "_OUT_TIMES_LIST";
    }
}

// The model-data file holds the dataset group at `path`.
bool kolf_has_dataset(const std::string& file, const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    hid_t f = -1, g = -1;
    int st = 0;
    ko_open_file(file, readonly, f, st);
    if (st < 0) return false;
    ko_open_group(f, path, g, st);
    const bool found = st >= 0;
    if (found) ko_close_group(g, st);
    ko_close_file(f, st);
    return found;
}

std::string hours(double t) {
    return free_number(static_cast<float>(t)) + " hrs";
}

// Output a group asks for that the run will not write: a list without
// times, every time after the end of the run, or a list cut at the end.
// Sets grp.writes.
void check_group_times(out_group& grp, int g, const out_time_list& tl, float start_hrs, float end_hrs) {
    constexpr double tol = 1.0e-4;  // h
    const std::string card = group_card(grp, g) + " " + std::to_string(grp.list_index);
    const std::string list = "time list " + std::to_string(grp.list_index);
    grp.writes = false;
    if (tl.ntimes < 1 || tl.times.empty()) {
        diag_warning(card + ": " + list + " has no times",
                     "  Give TIME_LIST_" + std::to_string(grp.list_index) + " or TIME_SERIES_" +
                         std::to_string(grp.list_index) + "; this output is not written");
        return;
    }
    const double end = static_cast<double>(end_hrs);
    double first = 1.0e300, last = -1.0e300;
    for (const double t : tl.times) {
        if (t < static_cast<double>(start_hrs) - tol) continue;
        first = std::min(first, t);
        last = std::max(last, t);
    }
    if (first > end + tol) {
        if (first < 1.0e300)
            diag_warning(card + ": every time of " + list + " is after the end of the run",
                         "  First time: " + hours(first) + ", end of the run: " + hours(end) +
                             "; this output is not written");
        return;
    }
    grp.writes = true;
    if (last > end + tol)
        diag_warning(card + ": " + list + " is cut at the end of the run",
                     "  Last time: " + hours(last) + ", end of the run: " + hours(end) +
                         "; later times are not written");
}

}  // namespace

void continue_output_files(const output_ctl& oc, float start_hrs, float tol_hrs) {
    for (const std::string& f : oc.kolf_files) output_file_continue(f, start_hrs, tol_hrs);
}

void continue_dat_files(const output_ctl& oc, float start_hrs, float tol_hrs) {
    std::error_code ec;
    if (oc.super_file.empty() || !std::filesystem::is_regular_file(oc.super_file, ec)) return;
    // DATA    "file" lines; only the dataset files of this run's names
    // (<prefix>_<word>.dat) are touched
    const std::string prefix = oc.super_file.substr(0, oc.super_file.size() - std::string("sol.sup").size());
    std::ifstream in(oc.super_file);
    for (std::string l; std::getline(in, l);) {
        if (!l.starts_with("DATA")) continue;
        const std::size_t a = l.find('"'), b = l.rfind('"');
        if (a == std::string::npos || b <= a) continue;
        const std::string file = l.substr(a + 1, b - a - 1);
        if (!file.starts_with(prefix) || !file.ends_with(".dat")) continue;
        input_guard_check_output(file, "ASCII dataset file");
        dat_file_continue(file, start_hrs, tol_hrs);
    }
}

double output_reftime(const std::array<int, 6>& d) {
    double julian = 0.0;
    int status = 0;
    ko_calendar_to_julian(1, d[0], d[1], d[2], d[3], d[4], d[5], julian, status);
    return status < 0 ? 0.0 : julian;
}

void init_output_files(output_ctl& oc, const output_setup_env& env) {
    if (text_len_trim(oc.output_path) == 0) oc.output_path = env.flow_path;
    const std::string out_prefix =
        std::string(text_trimmed(oc.output_path)) + std::string(text_trimmed(env.flow_name));
    oc.tecplot_snap_file = out_prefix + "_tecplot.dat";
    oc.tecplot_hist_file = out_prefix + "_tecplot.his";
    oc.diag_kolf_file = out_prefix + "_diag.h5";
    oc.out_reftime = env.reftime;

    // (1) file names, keys, no times yet
    const bool one_file = env.input_version < 3.8f;
    for (int g = 1; g <= n_out_groups; ++g) {
        out_group& grp = oc.group(g);
        grp.key = out_group_keys[static_cast<std::size_t>(g - 1)];
        grp.file = out_prefix + (one_file ? "_sol.h5" : out_group_suffixes[static_cast<std::size_t>(g - 1)]);
        grp.active = false;
        grp.writes = false;
        grp.next_time = 1;
        grp.ntimes = 0;
        grp.times.clear();
    }
    // (2) predictor-corrector datasets
    if (!env.pred_corr)
        oc.pred_water_depth_output = oc.predicted_water_level_output = oc.pred_cur_vel_output = false;
    // (3) modules that are off
    if (!env.sed_on) {
        for (int g : {og_sed, og_morph, og_bedcomp, og_sedfrac}) clear_list(oc, g);
        if (!env.sal_on) clear_list(oc, og_trans);
    }
    if (env.nsed <= 1) {
        clear_list(oc, og_bedcomp);
        clear_list(oc, og_sedfrac);
    }
    if (!env.sal_on) clear_list(oc, og_salt);
    if (oc.group(og_bedcomp).list_index == 0 && env.sed_on && env.nsed > 1)
        oc.group(og_bedcomp).list_index = oc.group(og_morph).list_index;
    // (4) waves and roller
    if (!env.waves) {
        clear_list(oc, og_wave);
        clear_list(oc, og_waveadv);
        for (bool output_ctl::*sw :
             {&output_ctl::output_wave_details, &output_ctl::wave_diss_output, &output_ctl::wave_rad_output,
              &output_ctl::wave_frac_break_output, &output_ctl::wave_dissip_coef_output,
              &output_ctl::wave_bot_orb_vel_output, &output_ctl::wave_length_output,
              &output_ctl::wave_velocity_output, &output_ctl::wave_velocity_magnitude_output,
              &output_ctl::roller_energy_output, &output_ctl::roller_stress_output})
            oc.*sw = false;
    } else if (oc.output_wave_details) {
        for (bool output_ctl::*sw : {&output_ctl::wave_diss_output, &output_ctl::wave_break_index_output,
                                     &output_ctl::wave_rad_output, &output_ctl::wave_frac_break_output,
                                     &output_ctl::wave_bot_orb_vel_output, &output_ctl::wave_length_output,
                                     &output_ctl::roller_energy_output, &output_ctl::roller_stress_output})
            oc.*sw = true;
    }
    if (!env.roller_on)
        oc.roller_energy_output = oc.roller_stress_output = oc.roller_dissipation_output = false;
    if (!env.wave_flux) oc.wave_velocity_output = oc.wave_velocity_magnitude_output = false;
    // (5) wind and pressure
    if (!env.wind_on) {
        clear_list(oc, og_met);
        oc.wind_mag_output = oc.wind_stress_output = oc.wind_stress_mag_output = false;
    }
    if (!env.pres_on) oc.atm_press_output = oc.atm_press_grad_output = false;
    // (6) residuals of the implicit scheme in debug mode
    oc.pressure_residuals_output = oc.velocity_residuals_output = env.implicit && env.debug_mode;

    // (8) times of every group with a list
    for (int g = 1; g <= n_out_groups; ++g) {
        out_group& grp = oc.group(g);
        if (grp.list_index < 1 || grp.list_index > n_time_lists) continue;
        const out_time_list& tl = oc.time_lists[static_cast<std::size_t>(grp.list_index - 1)];
        grp.ntimes = tl.ntimes;
        grp.times = tl.times;
        grp.active = grp.ntimes >= 1;
        check_group_times(grp, g, tl, env.time_start_hrs, env.time_end_hrs);
        grp.next_time = 1;
        while (grp.next_time <= grp.ntimes && grp.times[static_cast<std::size_t>(grp.next_time - 1)] <
                                                  static_cast<double>(env.time_start_hrs) - 0.0001)
            ++grp.next_time;
        if (path_folder(grp.file).empty()) grp.file = env.flow_path + grp.file;
    }
    // (7) friction datasets take the velocity group's times
    const bool fric_sw = oc.mean_bed_shear_stress_output || oc.normalized_bed_roughness_output ||
                         oc.normalized_apparent_roughness_output;
    if (fric_sw && oc.group(og_fric).list_index == 0) take_group(oc, og_fric, og_vel);
    if (oc.group(og_fric).list_index != 0) {
        oc.roughness_height_output = oc.ripple_roughness_height_output =
            oc.megaripple_roughness_height_output = oc.dune_roughness_height_output =
                oc.grain_roughness_height_output = oc.transport_roughness_height_output =
                    oc.mannings_coef_output = true;
    }
    // (9) the transport group serves sediment and salinity
    if (oc.group(og_trans).list_index != 0) {
        if (env.sed_on && oc.group(og_sed).list_index == 0) take_group(oc, og_sed, og_trans);
        if (env.sal_on && oc.group(og_salt).list_index == 0) take_group(oc, og_salt, og_trans);
    }
    if (oc.group(og_waveadv).list_index == 0 && oc.output_wave_details && env.waves)
        take_group(oc, og_waveadv, og_wave);
    // (10) wave mass flux
    if (!env.wave_flux)
        oc.total_vel_output = oc.total_vel_mag_output = oc.wave_velocity_output =
            oc.wave_velocity_magnitude_output = false;
    if (!oc.total_vel_output) oc.total_vel_mag_output = false;

    // No output file is a file the run reads: a grid or dataset named like an
    // output of the run would otherwise be removed or written into.
    input_guard_check_output(out_prefix + "_sol.h5", "output file");
    for (int g = 1; g <= n_out_groups; ++g)
        if (oc.group(g).active) input_guard_check_output(oc.group(g).file, "output file");
    for (const std::string* f : {&oc.diag_kolf_file, &oc.tecplot_snap_file, &oc.tecplot_hist_file})
        input_guard_check_output(*f, "output file");

    // Old output files: the model-data files of the run begin afresh on a
    // cold start (a hot-started run goes on in the files of the run it
    // continues, from its start time on: continue_output_files); the debug
    // dump's file goes every time. Only the names built above are touched.
    oc.kolf_files = {out_prefix + "_sol.h5"};
    for (int g = 1; g <= n_out_groups; ++g) {
        const std::string& f = oc.group(g).file;
        if (oc.group(g).active &&
            std::find(oc.kolf_files.begin(), oc.kolf_files.end(), f) == oc.kolf_files.end())
            oc.kolf_files.push_back(f);
    }
    if (env.cold_start)
        for (const std::string& f : oc.kolf_files) output_file_afresh(f);
    remove_output_file(oc.diag_kolf_file);

    const std::string card_prefix = env.flow_path + std::string(text_trimmed(env.flow_name));
    oc.super_file = oc.super_on ? super_file_name(card_prefix) : std::string();
    oc.dat_begun.clear();
    if (env.grid != nullptr) {
        const grid_geom& grid = *env.grid;
        const int n = dat_cell_count(grid, env.debug_mode);
        // A hot-started run keeps the super file that lists its dataset files.
        if (oc.super_on) {
            if (env.cold_start || !std::filesystem::exists(card_prefix + "_sol.sup"))
                create_super_file(card_prefix);
            write_xy_file(card_prefix, env.flow_name, grid, n);
        }
        if (oc.cell_area_output) {
            if (oc.super_on) {
                const dat_write_env de{n, grid.grid_angle, oc.out_reftime, env.time_start_hrs};
                write_dat_scalar(card_prefix, "area", "area", grid.areap, de);
            }
            static const vec1<int> no_wet_flags;
            const kolf_write_env ke{grid, no_wet_flags, env.nodewt, oc.kolf_compression, oc.out_reftime};
            // The run a hot start continues has written them already.
            const std::string sol = out_prefix + "_sol.h5";
            if (env.cold_start || !kolf_has_dataset(sol, kolf_dataset_path(oc.sim_label + "/", "Cell_Area")))
                write_kolf_scalar(ke, sol, oc.sim_label + "/", "Cell_Area", grid.areap, "m^2",
                                  env.time_start_hrs, 1);
        }
    }
}

}  // namespace qel
