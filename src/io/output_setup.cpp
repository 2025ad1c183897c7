// The output set-up: turns the card settings into group files and times and
// the final values of the dataset switches.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_geom.hpp"
#include "io/ascii_dataset_writers.hpp"
#include "io/global_ascii_output.hpp"
#include "io/kolf_writers.hpp"
#include "io/output_cards.hpp"
#include "io/output_files_start.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

// Why the run writes nothing of an output group or dataset switch, where a
// module it needs is off: a first line after the card, and the line below.
struct off_reason {
    std::string what;  // "the run has no sediment transport"
    std::string hint;  // "Turn it on with CALC_SEDIMENT_TRANSPORT ON"
};

// The set-up's record of what it turned off and why, so that each card that
// asked for such an output gets its warning.
struct off_record {
    std::array<off_reason, n_out_groups> groups;
    std::vector<std::pair<bool output_ctl::*, off_reason>> switches;
};

void warn_not_written(const std::string& card, const off_reason& r) {
    diag_warning(card + ": " + r.what, r.hint.empty() ? std::string("  This output is not written")
                                                      : "  " + r.hint + "; this output is not written");
}

// The card a group's list is chosen by, where the group was not chosen on
// a card of its own (salinity and wind read theirs in their modules).
std::string group_card(const out_group& grp, int g) {
    if (!grp.card.empty()) return grp.card;
    switch (g) {
        case og_eddy:
            return "EDDY_OUT_TIMES_LIST";
        case og_salt:
            return "SALT_OUT_TIMES_LIST";
        case og_met:
            return "WIND_OUT_TIMES_LIST";
        case og_bedcomp:
            return "BED_OUT_TIMES_LIST";
        case og_sedfrac:
            return "SEDMIX_OUT_TIMES_LIST";
        case og_waveadv:
            return "WAVE_DETAILS_OUT_TIMES_LIST";
        case og_fric:
            return "STRESS_OUT_TIMES_LIST";
        default:
            return std::string(out_group_keys[static_cast<std::size_t>(g - 1)]) + "_OUT_TIMES_LIST";
    }
}

// The group's module is off: its list choice is cleared, with a warning
// when a card chose a list.
void drop_list(output_ctl& oc, off_record& off, int g, const off_reason& why) {
    out_group& grp = oc.group(g);
    if (off.groups[static_cast<std::size_t>(g - 1)].what.empty())
        off.groups[static_cast<std::size_t>(g - 1)] = why;
    if (grp.list_index != 0) warn_not_written(group_card(grp, g) + " " + std::to_string(grp.list_index), why);
    grp.list_index = 0;
}

// A dataset switch the run cannot serve is turned off; the reason is kept
// for the warning of the card that turned it on (also where a module
// cleared the switch before the set-up).
void switch_off(output_ctl& oc, off_record& off, bool output_ctl::*sw, const off_reason& why) {
    const bool asked = std::any_of(oc.switch_cards.begin(), oc.switch_cards.end(),
                                   [sw](const auto& c) { return c.first == sw; });
    if (oc.*sw || asked) off.switches.emplace_back(sw, why);
    oc.*sw = false;
}

void take_group(output_ctl& oc, int to, int from) {
    out_group& t = oc.group(to);
    const out_group& f = oc.group(from);
    t.list_index = f.list_index;
    t.ntimes = f.ntimes;
    t.times = f.times;
    t.file = f.file;
    t.active = f.active;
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

// A list given time by time (TIME_SERIES_k) keeps the card's order; the
// group writes its times in the order of time, each at the step that
// reaches it, and the list's card is named once.
void group_times_in_order(out_group& grp, bool& said) {
    if (std::is_sorted(grp.times.begin(), grp.times.end())) return;
    std::stable_sort(grp.times.begin(), grp.times.end());
    if (said) return;
    said = true;
    diag_warning("TIME_SERIES_" + std::to_string(grp.list_index) + ": the times of time list " +
                     std::to_string(grp.list_index) + " are not in ascending order",
                 "  Each is written at its time, in ascending order");
}

// The times after the end of the run are not written (check_group_times
// has named them): the group's list ends at the end of the run.
void group_times_within(out_group& grp, float end_hrs) {
    constexpr double tol = 1.0e-4;  // h, as check_group_times
    const double end = static_cast<double>(end_hrs) + tol;
    std::erase_if(grp.times, [end](double t) { return t > end; });
    grp.ntimes = std::min(grp.ntimes, static_cast<int>(grp.times.size()));
}

// The group whose times a dataset switch is written at.
int switch_group(bool output_ctl::*sw) {
    using o = output_ctl;
    struct entry {
        int group;
        std::initializer_list<bool o::*> switches;
    };
    static const entry table[] = {
        {og_wse,
         {&o::pressure_output, &o::total_depth_output, &o::pred_water_depth_output,
          &o::predicted_water_level_output, &o::water_level_gradient_output, &o::pressure_gradient_output,
          &o::pressure_correction_output, &o::pressure_correction_gradient_output,
          &o::pressure_residuals_output, &o::vol_res_output}},
        {og_vel,
         {&o::vel_mag_output, &o::total_vel_output, &o::total_vel_mag_output, &o::pred_cur_vel_output,
          &o::velocity_gradient_output, &o::velocity_curvature_output, &o::streamwise_curvature_output,
          &o::velocity_residuals_output}},
        {og_sed, {&o::conc_output, &o::capac_output, &o::frac_susp_output}},
        {og_morph, {&o::morph_output}},
        {og_wave,
         {&o::output_wave_details, &o::wave_diss_output, &o::wave_break_index_output, &o::wave_rad_output,
          &o::wave_bot_orb_vel_output, &o::wave_length_output, &o::wave_velocity_output,
          &o::wave_velocity_magnitude_output, &o::roller_energy_output, &o::roller_stress_output,
          &o::roller_dissipation_output}},
        {og_met,
         {&o::output_wind_velocity, &o::wind_mag_output, &o::wind_stress_output, &o::wind_stress_mag_output,
          &o::atm_press_output, &o::atm_press_grad_output}},
        {og_fric,
         {&o::mean_bed_shear_stress_output, &o::normalized_bed_roughness_output,
          &o::normalized_apparent_roughness_output, &o::roughness_height_output,
          &o::ripple_roughness_height_output, &o::megaripple_roughness_height_output,
          &o::dune_roughness_height_output, &o::grain_roughness_height_output,
          &o::transport_roughness_height_output}},
    };
    for (const entry& e : table)
        for (bool o::*s : e.switches)
            if (s == sw) return e.group;
    return 0;
}

// A warning for each dataset switch a card turned on whose dataset the run
// will not write: its module is off, or its group has no time list. (A
// group whose list has no times within the run has had its own warning.)
void warn_unwritten_switches(const output_ctl& oc, const off_record& off) {
    for (const auto& [sw, card] : oc.switch_cards) {
        const auto cut = std::find_if(off.switches.begin(), off.switches.end(),
                                      [sw](const auto& e) { return e.first == sw; });
        if (!(oc.*sw) && cut != off.switches.end()) {
            warn_not_written(card, cut->second);
            continue;
        }
        const int g = switch_group(sw);
        if (g == 0 || !(oc.*sw)) continue;
        const off_reason& group_off = off.groups[static_cast<std::size_t>(g - 1)];
        const out_group& grp = oc.group(g);
        if (!group_off.what.empty())
            warn_not_written(card, group_off);
        else if (grp.list_index == 0)
            warn_not_written(
                card, {"no time list is chosen for its output", "Choose one with " + group_card(grp, g)});
    }
}

}  // namespace

void continue_output_files(output_ctl& oc, float start_hrs, float tol_hrs) {
    // The files keep the records stamped before the limit, every one of them
    // written by the run continued (it wrote each listed time at the step
    // that reached it, the restart time's step at the latest). A record
    // carries its listed time in single precision.
    const double limit = static_cast<double>(start_hrs) - static_cast<double>(tol_hrs);
    const auto kept = [limit](double t) { return static_cast<double>(static_cast<float>(t)) < limit; };
    for (const std::string& f : oc.kolf_files) {
        double last = 0.0;
        output_file_continue(f, start_hrs, tol_hrs, kept_steps::single, oc.kolf_compression != 0, &last);
        if (std::isnan(last)) continue;
        // A file that stops short of the hot start (a hot start of another
        // run than the one that wrote it, one killed before it got there)
        // would hold a gap, and records of two runs on either side of it.
        std::vector<double> missing;
        for (const out_group& grp : oc.groups) {
            if (grp.file != f || !grp.writes) continue;
            std::vector<double> m;
            const int n = std::min(grp.ntimes, static_cast<int>(grp.times.size()));
            for (int k = 0; k < n; ++k) {
                const double t = grp.times[static_cast<std::size_t>(k)];
                if (kept(t) && static_cast<double>(static_cast<float>(t)) > last) m.push_back(t);
            }
            if (m.size() > missing.size()) missing = m;
        }
        if (missing.empty()) continue;
        const auto hrs = [](double h) { return free_number(static_cast<float>(h)); };
        const std::size_t n = missing.size();
        diag_warning("The output file holds no records of the run up to its hot start: " + f,
                     "  Its last record before the hot-start time of " + hrs(start_hrs) + " hrs is " +
                         (std::isinf(last) ? std::string("none") : "of " + hrs(last) + " hrs") +
                         "; its time list asks for " + std::to_string(n) + (n == 1 ? " record" : " records") +
                         " between them (" + hrs(missing.front()) +
                         (n == 1 ? "" : " to " + hrs(missing.back())) + " hrs)",
                     "  The run goes on after the gap: a hot start of another run than the one that wrote the "
                     "file (or one that wrote fewer records) leaves one; start the run again to write it whole");
    }
    for (out_group& grp : oc.groups) {
        const int n = std::min(grp.ntimes, static_cast<int>(grp.times.size()));
        grp.next_time = 1;
        while (grp.next_time <= n && kept(grp.times[static_cast<std::size_t>(grp.next_time - 1)]))
            ++grp.next_time;
    }
}

void continue_dat_files(const output_ctl& oc, float start_hrs, float tol_hrs) {
    std::error_code ec;
    if (oc.super_file.empty() || !std::filesystem::is_regular_file(oc.super_file, ec)) return;
    // Only the dataset files of this run's names (<prefix>_<word>.dat) are
    // touched.
    const std::string prefix = oc.super_file.substr(0, oc.super_file.size() - std::string("sol.sup").size());
    for (const std::string& file : super_file_datasets(oc.super_file)) {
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

std::string output_folder(std::string_view path) {
    std::string folder(text_trimmed(path));
    if (folder.empty()) return folder;
    // A folder named on OUTPUT_PATH must be there: files written into a
    // folder that is not would be lost at the first output time.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        diag_error("Output folder not found: " + folder, "  Check QEL-Flow card: OUTPUT_PATH");
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

void init_output_files(output_ctl& oc, const output_setup_env& env) {
    if (text_len_trim(oc.output_path) == 0) oc.output_path = env.flow_path;
    const std::string out_prefix = output_folder(oc.output_path) + std::string(text_trimmed(env.flow_name));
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
    off_record off;
    const off_reason no_sed{"the run has no sediment transport",
                            "Turn it on with CALC_SEDIMENT_TRANSPORT ON"};
    const off_reason no_sal{"the run has no salinity transport", "Turn it on with CALC_SALINITY ON"};
    const off_reason no_waves{"the run has no waves",
                              "Waves come from WAVE_SIM_FILE, wave datasets or constant waves"};
    const off_reason no_wind{"the run has no wind forcing", ""};
    // (2) predictor-corrector datasets: the implicit solver computes no
    // predicted values
    for (bool output_ctl::*sw : {&output_ctl::pred_water_depth_output,
                                 &output_ctl::predicted_water_level_output, &output_ctl::pred_cur_vel_output})
        switch_off(oc, off, sw,
                   env.pred_corr ? off_reason{"the implicit solver computes no predicted values", ""}
                                 : off_reason{"the run does not use the predictor-corrector scheme", ""});
    // (3) modules that are off
    if (!env.sed_on) {
        for (int g : {og_sed, og_morph, og_bedcomp, og_sedfrac}) drop_list(oc, off, g, no_sed);
        if (!env.sal_on)
            drop_list(oc, off, og_trans, {"the run has neither sediment nor salinity transport", ""});
    }
    if (env.nsed <= 1) {
        const off_reason one{"the run has one sediment size class",
                             "Bed composition and class fractions are written for several classes only"};
        drop_list(oc, off, og_bedcomp, one);
        drop_list(oc, off, og_sedfrac, one);
    }
    if (!env.sal_on) drop_list(oc, off, og_salt, no_sal);
    if (oc.group(og_bedcomp).list_index == 0 && env.sed_on && env.nsed > 1) {
        oc.group(og_bedcomp).list_index = oc.group(og_morph).list_index;
        oc.group(og_bedcomp).card = group_card(oc.group(og_morph), og_morph);
    }
    // (4) waves and roller
    if (!env.waves) {
        drop_list(oc, off, og_wave, no_waves);
        drop_list(oc, off, og_waveadv, no_waves);
        for (bool output_ctl::*sw :
             {&output_ctl::output_wave_details, &output_ctl::wave_diss_output, &output_ctl::wave_rad_output,
              &output_ctl::wave_frac_break_output, &output_ctl::wave_dissip_coef_output,
              &output_ctl::wave_bot_orb_vel_output, &output_ctl::wave_length_output,
              &output_ctl::wave_velocity_output, &output_ctl::wave_velocity_magnitude_output,
              &output_ctl::roller_energy_output, &output_ctl::roller_stress_output})
            switch_off(oc, off, sw, no_waves);
    } else {
        // The wave details are datasets of the wave group (OUTPUT_WAVE_DETAILS);
        // a list of their own writes nothing.
        out_group& adv = oc.group(og_waveadv);
        if (adv.list_index != 0)
            warn_not_written(group_card(adv, og_waveadv) + " " + std::to_string(adv.list_index),
                             {"the wave details have no file of their own",
                              "They are written with the wave output: OUTPUT_WAVE_DETAILS ON and "
                              "WAVE_OUT_TIMES_LIST"});
        if (oc.output_wave_details) {
            for (bool output_ctl::*sw :
                 {&output_ctl::wave_diss_output, &output_ctl::wave_break_index_output,
                  &output_ctl::wave_rad_output, &output_ctl::wave_frac_break_output,
                  &output_ctl::wave_bot_orb_vel_output, &output_ctl::wave_length_output,
                  &output_ctl::roller_energy_output, &output_ctl::roller_stress_output})
                oc.*sw = true;
        }
    }
    if (!env.roller_on)
        for (bool output_ctl::*sw : {&output_ctl::roller_energy_output, &output_ctl::roller_stress_output,
                                     &output_ctl::roller_dissipation_output})
            switch_off(oc, off, sw, {"the surface roller is off", "Turn it on with ROLLER ON"});
    const off_reason no_flux{"the wave mass flux is off", "Turn it on with WAVE_MASS_FLUX ON"};
    if (!env.wave_flux)
        for (bool output_ctl::*sw :
             {&output_ctl::wave_velocity_output, &output_ctl::wave_velocity_magnitude_output})
            switch_off(oc, off, sw, no_flux);
    if (!oc.wave_velocity_output)
        switch_off(
            oc, off, &output_ctl::wave_velocity_magnitude_output,
            {"it is written with the wave flux velocity", "Turn that on with WAVE_VELOCITY_OUTPUT ON"});
    // (5) wind and pressure
    if (!env.wind_on) {
        drop_list(oc, off, og_met, no_wind);
        for (bool output_ctl::*sw : {&output_ctl::output_wind_velocity, &output_ctl::wind_mag_output,
                                     &output_ctl::wind_stress_output, &output_ctl::wind_stress_mag_output})
            switch_off(oc, off, sw, no_wind);
    }
    const std::initializer_list<bool output_ctl::*> wind_stress = {&output_ctl::wind_stress_output,
                                                                   &output_ctl::wind_stress_mag_output};
    if (env.wind_curve_only)
        for (bool output_ctl::*sw : wind_stress)
            switch_off(oc, off, sw,
                       {"the wind comes from curves, whose stress is not written",
                        "Wind_Velocity and Wind_Magnitude hold the curve's wind"});
    if (env.wind_no_stress)
        for (bool output_ctl::*sw : wind_stress)
            switch_off(oc, off, sw,
                       {"the Lagrangian wind frame forms no wind stress field",
                        "It is written with WIND_REFERENCE_FRAME EULERIAN"});
    if (env.wind_no_velocity)
        for (bool output_ctl::*sw : {&output_ctl::output_wind_velocity, &output_ctl::wind_mag_output})
            switch_off(oc, off, sw, {"the gridded wind file holds wind stresses, no wind velocity", ""});
    if (!env.pres_on)
        for (bool output_ctl::*sw : {&output_ctl::atm_press_output, &output_ctl::atm_press_grad_output})
            switch_off(oc, off, sw, {"the run has no atmospheric pressure forcing", ""});
    else if (env.pres_curve_only)
        for (bool output_ctl::*sw : {&output_ctl::atm_press_output, &output_ctl::atm_press_grad_output})
            switch_off(oc, off, sw,
                       {"the pressure comes from a curve, which forms no pressure field",
                        "The curve's pressure acts on the water level of the boundaries only"});
    // A wind-stress file holds no wind velocity: its group writes the
    // stress and the pressure only where their outputs are on, and with
    // neither on it writes no file, which the summary must then not name.
    if (env.wind_on && env.wind_no_velocity && !oc.wind_stress_output && !oc.wind_stress_mag_output &&
        !oc.atm_press_output && !oc.atm_press_grad_output)
        drop_list(oc, off, og_met,
                  {"the wind-stress file holds no wind velocity, and no stress or pressure output is on",
                   "WIND_STRESS_OUTPUT ON or ATM_PRESS_OUTPUT ON writes its stress or pressure"});
    // (6) residuals of the implicit scheme in debug mode
    const bool residuals = env.implicit && env.debug_mode;
    for (bool output_ctl::*sw :
         {&output_ctl::pressure_residuals_output, &output_ctl::velocity_residuals_output}) {
        switch_off(oc, off, sw, {"the residual datasets are written in debug mode only", ""});
        oc.*sw = residuals;
    }

    // Outputs no writer of this program makes, and the grid listings, which
    // the mesh reader writes for a mesh only.
    const struct {
        bool output_ctl::*sw;
        off_reason why;
    } unwritten[] = {
        {&output_ctl::wave_frac_break_output,
         {"no dataset of the fraction of breaking waves is written",
          "WAVE_BREAK_INDEX_OUTPUT ON writes the breaking indicator Wave_Breaking"}},
        {&output_ctl::wave_dissip_coef_output,
         {"no dataset of the wave dissipation coefficient is written",
          "WAVE_DISS_OUTPUT ON writes the wave dissipation Wave_Dissipation"}},
        {&output_ctl::write_ascii_inputs, {"the input files are not written again as ASCII files", ""}},
        {&output_ctl::cell_from_cell_output,
         {"no cell-from-cell listing is written",
          "CELL_TO_CELL_OUTPUT ON writes the cell-to-cell listing of a mesh"}},
        {&output_ctl::grid_ascii_output, {"no ASCII grid file is written", ""}},
    };
    for (const auto& u : unwritten) switch_off(oc, off, u.sw, u.why);
    if (!env.grid_listings)
        for (bool output_ctl::*sw : {&output_ctl::cell_to_cell_output, &output_ctl::cell_to_node_output,
                                     &output_ctl::node_to_cell_output, &output_ctl::geometry_output})
            switch_off(oc, off, sw,
                       {"the grid is not a mesh", "The grid listings are written for 2dm meshes only"});
    if (env.sed_model == 3)
        switch_off(oc, off, &output_ctl::capac_output,
                   {"the transport formulation of SED_TRAN_FORMULATION writes no capacity", ""});
    // (8) times of every group with a list
    std::array<bool, n_time_lists> unordered_said{};
    for (int g = 1; g <= n_out_groups; ++g) {
        out_group& grp = oc.group(g);
        if (grp.list_index < 1 || grp.list_index > n_time_lists) continue;
        const out_time_list& tl = oc.time_lists[static_cast<std::size_t>(grp.list_index - 1)];
        grp.ntimes = tl.ntimes;
        grp.times = tl.times;
        grp.active = grp.ntimes >= 1;
        check_group_times(grp, g, tl, env.time_start_hrs, env.time_end_hrs);
        group_times_in_order(grp, unordered_said[static_cast<std::size_t>(grp.list_index - 1)]);
        group_times_within(grp, env.time_end_hrs);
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
    if (!env.bedform_roughness)
        for (bool output_ctl::*sw :
             {&output_ctl::ripple_roughness_height_output, &output_ctl::megaripple_roughness_height_output,
              &output_ctl::dune_roughness_height_output, &output_ctl::grain_roughness_height_output,
              &output_ctl::transport_roughness_height_output})
            switch_off(oc, off, sw,
                       {"the bedform roughness heights are formed by the dynamic roughness method only",
                        "Choose it with BOTTOM_ROUGHNESS_METHOD DYNAMIC"});
    // (9) the transport group serves sediment and salinity
    if (oc.group(og_trans).list_index != 0) {
        bool served = false;
        if (env.sed_on && oc.group(og_sed).list_index == 0) {
            take_group(oc, og_sed, og_trans);
            served = true;
        }
        if (env.sal_on && oc.group(og_salt).list_index == 0) {
            take_group(oc, og_salt, og_trans);
            served = true;
        }
        const out_group& tr = oc.group(og_trans);
        if (!served)
            warn_not_written(group_card(tr, og_trans) + " " + std::to_string(tr.list_index),
                             {"the sediment and salinity outputs choose their own time lists",
                              "It serves SED_OUT_TIMES_LIST and SALT_OUT_TIMES_LIST where they choose none"});
    }
    if (oc.group(og_waveadv).list_index == 0 && oc.output_wave_details && env.waves)
        take_group(oc, og_waveadv, og_wave);
    // (10) wave mass flux
    if (!env.wave_flux)
        for (bool output_ctl::*sw :
             {&output_ctl::total_vel_output, &output_ctl::total_vel_mag_output,
              &output_ctl::wave_velocity_output, &output_ctl::wave_velocity_magnitude_output})
            switch_off(oc, off, sw, no_flux);
    if (!oc.total_vel_output)
        switch_off(oc, off, &output_ctl::total_vel_mag_output,
                   {"it is written with the total flux velocity", "Turn that on with TOTAL_VEL_OUTPUT ON"});
    warn_unwritten_switches(oc, off);

    // No output file is a file the run reads: a grid or dataset named like an
    // output of the run would otherwise be removed or written into.
    // The solution file of a run of one file, or of the cell areas.
    const std::string sol = out_prefix + "_sol.h5";
    const bool sol_written = one_file || oc.cell_area_output;
    if (sol_written) input_guard_check_output(sol, "output file");
    for (int g = 1; g <= n_out_groups; ++g)
        if (oc.group(g).active) input_guard_check_output(oc.group(g).file, "output file");
    for (const std::string* f : {&oc.diag_kolf_file, &oc.tecplot_snap_file, &oc.tecplot_hist_file})
        input_guard_check_output(*f, "output file");
    const std::string card_prefix = env.flow_path + std::string(text_trimmed(env.flow_name));
    if (oc.super_on) {
        input_guard_check_output(super_file_name(card_prefix), "super file");
        input_guard_check_output(xy_file_name(card_prefix), "super file's point file");
        for (const std::string& f : global_ascii_files(oc, card_prefix))
            input_guard_check_output(f, "ASCII dataset file");
        if (oc.cell_area_output)
            input_guard_check_output(dat_file_name(card_prefix, "area"), "ASCII dataset file");
    }

    // Old output files: the model-data files of the run begin afresh on a
    // cold start (a hot-started run goes on in the files of the run it
    // continues, from its start time on: continue_output_files); the debug
    // dump's file goes every time. Only the names built above are touched:
    // a solution file the run does not write is left as it is.
    oc.kolf_files.clear();
    if (sol_written) oc.kolf_files.push_back(sol);
    for (int g = 1; g <= n_out_groups; ++g) {
        const std::string& f = oc.group(g).file;
        if (oc.group(g).active &&
            std::find(oc.kolf_files.begin(), oc.kolf_files.end(), f) == oc.kolf_files.end())
            oc.kolf_files.push_back(f);
    }
    if (env.cold_start)
        for (const std::string& f : oc.kolf_files) output_file_afresh(f, oc.kolf_compression != 0);
    remove_output_file(oc.diag_kolf_file);

    oc.super_file = oc.super_on ? super_file_name(card_prefix) : std::string();
    oc.dat_begun.clear();
    if (env.grid != nullptr) {
        const grid_geom& grid = *env.grid;
        const int n = dat_cell_count(grid, env.debug_mode);
        // A hot-started run keeps the super file that lists its dataset files.
        if (oc.super_on) {
            if (env.cold_start || !std::filesystem::exists(card_prefix + "_sol.sup"))
                create_super_file(card_prefix);
            else
                keep_super_file(card_prefix);
            write_xy_file(card_prefix, env.flow_name, grid, n);
        }
        if (oc.cell_area_output) {
            // The areas of a hot-started run stand in the file its super file
            // lists, written by the run it continues.
            const std::string area = dat_file_name(card_prefix, "area");
            if (oc.super_on && (env.cold_start || !std::filesystem::exists(area) ||
                                !super_file_lists(oc.super_file, area))) {
                const dat_write_env de{n, grid.grid_angle, oc.out_reftime, env.time_start_hrs};
                write_dat_scalar(card_prefix, "area", "area", grid.areap, de);
            }
            static const vec1<int> no_wet_flags;
            const kolf_write_env ke{grid, no_wet_flags, env.nodewt, oc.kolf_compression, oc.out_reftime};
            // The run a hot start continues has written them already.
            if (env.cold_start || !kolf_has_dataset(sol, kolf_dataset_path(oc.sim_label + "/", "Cell_Area")))
                write_kolf_scalar(ke, sol, oc.sim_label + "/", "Cell_Area", grid.areap, "m^2",
                                  env.time_start_hrs, 1);
        }
    }
}

}  // namespace qel
