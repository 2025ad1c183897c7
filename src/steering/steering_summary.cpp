/*
 * Writes the chosen steering settings and the warnings about them to the run's messages.
 * steering_summary picks its blocks by run mode, gathers their lines in one list and prints them
 * in a single call; in mode 3 the coupling methods are shown as formulas. steer_card_warnings and
 * steer_check_interval hand their lines to the warning routines instead. Nothing here changes the
 * settings, so the cards must be read and the bed method settled before the summary is called.
 */
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "hydro/hydro_settings.hpp"
#include "steering/steering.hpp"

namespace qel {

namespace {

// A label followed by one blank and the text without its trailing blanks.
std::string labelled(std::string_view label, std::string_view text) {
    return std::string(label) + " " + std::string(text_trimmed(text));
}

// The file name of a path without its folder: base name, ".", extension.
std::string file_of(std::string_view path) {
    const path_parts p = split_path(path);
    return std::string(text_trimmed(p.base)) + "." + std::string(text_trimmed(p.extension));
}

// Writes each method as the formula it stands for; a number outside the cases leaves its heading
// with nothing under it.
void method_lines(const run_control& rc, std::vector<std::string>& out) {
    out.push_back("    Water Level: ");
    switch (rc.wse_method) {
        case 0: out.push_back("      wse(wave_time,wave_grid) = 0.0"); break;
        case 1: out.push_back("      wse(wave_time,wave_grid) = wse(flow_time,flow_grid)"); break;
        case 2: out.push_back("      wse(wave_time,wave_grid) = tide(wave_time,flow_grid)"); break;
        case 3:
            // The flow level is moved by the change in tide between the two times: a level of 1.2
            // with tides of 0.5 at the wave time and 0.3 at the flow time gives 1.4.
            out.push_back("      wse(wave_time,wave_grid) = wse(flow_time,flow_grid) ");
            out.push_back("             + tide(wave_time) - tide(flow_time)");
            break;
        default: break;
    }
    out.push_back("    Current Velocities:");
    switch (rc.vel_method) {
        case 0: out.push_back("      vel(wave_time,wave_grid) = 0.0"); break;
        case 1: out.push_back("      vel(wave_time,wave_grid) = vel(flow_time,flow_grid)"); break;
        default: break;
    }
    out.push_back("    Bed Elevation: ");
    switch (rc.bed_method) {
        case 0: out.push_back("      zb(wave_grid) = zb(wave_grid)"); break;
        case 1: out.push_back("      zb(wave_time,wave_grid) = zb(flow_time,flow_grid)"); break;
        case 2:
            // The bed change on the flow grid is added to the wave grid's starting bed: -5.0 with
            // a flow bed going from -4.8 to -4.5 gives -4.7.
            out.push_back("      zb(wave_time,wave_grid) = zb(start_time,wave_grid) ");
            out.push_back("           + zb(flow_time,flow_grid) - zb(start_time,flow_grid)");
            break;
        default: break;
    }
}

}  // namespace

void steering_summary(const run_control& rc, const steer_ctrl& sc) {
    std::vector<std::string> out;
    if (rc.run_mode >= 2) {
        out.push_back("");
        out.push_back(labelled("QEL-Flow Path:                 ", rc.flow_path));
        out.push_back(labelled("QEL-Flow Card File:            ", file_of(rc.card_file)));
        out.push_back("Input Version:                 " + format_f(rc.input_version, 5, 2));
    }
    if (rc.run_mode == 1 || rc.run_mode == 3) {
        out.push_back("");
        out.push_back(labelled("QEL-Wave Path:                 ", rc.wave_path));
        out.push_back(labelled("QEL-Wave Sim File:             ", file_of(rc.sim_file)));
    }
    if (rc.run_mode == 3) {
        out.push_back("");
        out.push_back("Steering Mode:                  ON");
        // Stored in seconds and shown in hours: 10800 prints as 3.000.
        out.push_back("Steering Interval:           " + format_f(rc.steering_interval / 3600.0f, 8, 3) + " hrs");
        out.push_back("Wave-to-Flow Coupling:");
        // the blend of the two steering levels in time, or none
        out.push_back(sc.temporal_interp ? "  Temporal Interpolation:       LINEAR"
                                         : "  Temporal Interpolation:       OFF");
        out.push_back("");
        out.push_back("Wave-to-Flow Coupling:");
        out.push_back("  Temporal Extrapolation: ");
        method_lines(rc, out);
    } else if (rc.run_mode == 4) {
        out.push_back(labelled("Wave Height Dataset:           ", sc.dset_height));
        out.push_back(labelled("Wave Period Dataset:           ", sc.dset_period));
        out.push_back(labelled("Wave Direction Dataset:        ", sc.dset_dir));
        out.push_back(labelled("Wave Dissipation Dataset:      ", sc.dset_diss));
        out.push_back(labelled("Radiation Stress Dataset:      ", sc.dset_rstress));
    }
    diag_print_lines(out);
}


void steer_card_warnings(const steer_ctrl& sc) {
    // Each entry is one warning made of several lines. The list is not emptied, so a second call
    // would write them again.
    for (const std::vector<std::string>& w : sc.card_warnings) diag_warning_lines(w);
}

void steer_check_interval(const run_control& rc, const flow_ctrl& fc) {
    const double dt = fc.dtime_base;
    const float interval = rc.steering_interval;
    // The negated comparisons also return for NaN. An interval that was not given, -1, ends here
    // too, as does one equal to the flow step.
    if (rc.run_mode != 3 || !(dt > 0.0) || !(interval >= 0.0f) || !(interval < dt)) return;
    // Each flow step finds the flow time past the next steering time, which
    // falls further behind at every wave run.
    const double steps = std::round(static_cast<double>(fc.time_end) / dt);
    // With an end time of 86400 s and a step of 600 s the count is 144; rounding it, rather than
    // cutting it, keeps a quotient just below a whole number from losing a run.
    diag_warning("The steering interval of " + free_number(interval) +
                     " sec is shorter than the flow step of " + free_number(static_cast<float>(dt)) + " sec",
                 "  The wave model will run at every flow step: about " +
                     free_number(static_cast<long long>(steps)) + " runs in " +
                     number_text(fc.run_duration, 6) + " hrs",
                 "  Give STEERING_INTERVAL at least the flow step to run it less often");
}

}  // namespace qel
