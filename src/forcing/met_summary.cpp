/*
 * Turns the meteorological settings into the text of a run summary: wind, then atmospheric
 * pressure, then precipitation and evaporation. The lines are collected in a vector first and
 * printed by a separate call, so the text can be had without printing it. Flags in met_state
 * choose the blocks, and the state itself is not changed. Building the lines can still fail: the
 * branch for a gridded pressure file checks that the file is there and raises an error when it is
 * not.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "forcing/met_init.hpp"

namespace qel {

namespace {

// An owning string is returned because the callers join it to literals with +, which a string_view
// does not offer.
std::string trimmed(std::string_view s) {
    return std::string(text_trimmed(s));
}

// A rate in its field of 10 with two decimals where they show it whole;
// a smaller rate (0.004 m/hr), or one too large for the field, with the
// digits it needs, never as 0.00 or stars.
std::string rate_field(float v) {
    const std::string f = format_f(v, 10, 2);
    // The printed text is read back and compared with the value. 0.1 passes, since the tolerance
    // covers float rounding; 0.004 prints as 0.00, reads back as 0 and goes on to the longer form.
    // A rate of exactly 0 passes because both sides are 0.
    if (f.find('*') == std::string::npos && std::fabs(std::strtod(f.c_str(), nullptr) - v) <= 1.0e-6f * std::fabs(v))
        return f;
    const std::string t = number_text(v);
    // Short text is padded on the left to keep the column; text of 10 characters or more stays
    // whole and pushes the unit to the right.
    return t.size() < 10 ? std::string(10 - t.size(), ' ') + t : t;
}

// The extension comes without its dot, so the dot is put back, and left out for a name that has no
// extension.
std::string file_name_only(const std::string& path) {
    const path_parts p = split_path(text_trimmed(path));
    return p.extension.empty() ? p.base : p.base + "." + p.extension;
}

void projection_lines(const proj_record& p, std::vector<std::string>& out) {
    out.emplace_back("    Horizontal Projection");
    out.push_back("      Coordinate System:        " + trimmed(proj_name(hsystem_names, p.hsystem)));
    // System 22 is listed without datum and zone. For the others a zone of 0 means there is none
    // to show.
    if (p.hsystem != 22) {
        out.push_back("      Datum:                    " + trimmed(proj_name(hdatum_names, p.hdatum)));
        if (p.hzone != 0) out.push_back("      Zone:                     " + format_i(p.hzone, 4));
    }
    out.push_back("      Units:                    " + trimmed(proj_name(hunits_names, p.hunits)));
}

std::string frame_line(const met_state& ms) {
    // Any value other than 1 is reported as Eulerian.
    return ms.wndframe == 1 ? "  Reference frame:              LAGRANGIAN"
                            : "  Reference frame:              EULERIAN";
}

}  // namespace

// Each block opens with an empty line. The wind heading appears even when wind is off, while the
// pressure and precipitation blocks are left out entirely when they do not apply.
std::vector<std::string> wind_summary_lines(const met_state& ms) {
    std::vector<std::string> out;
    out.emplace_back("");
    const bool wind = ms.wnd_curve_on || ms.wndfld_on || ms.metsta_on;
    out.emplace_back(wind ? "Wind Forcing:                   ON" : "Wind Forcing:                   OFF");
    // A curve takes precedence over a field when both flags are set. The station block further
    // down is tested on its own and can follow either.
    if (ms.wnd_curve_on) {
        // The extension decides what the two names mean: without one they are a station name and
        // its path, with xys they are the speed and direction files, and otherwise wnd_path alone
        // names the curve.
        const std::string ext = path_extension(text_trimmed(ms.wnd_file));
        if (ext.empty()) {
            out.push_back("  Met Station Name:             " + trimmed(ms.wnd_file));
            if (!text_trimmed(ms.wnd_path).empty())
                out.push_back("  Met Station Path:             " + trimmed(ms.wnd_path));
        } else if (ext == "xys") {
            out.push_back("  Wind Speed:                   " + trimmed(ms.wnd_file));
            out.push_back("  Wind Direction:               " + trimmed(ms.wnd_path));
        } else {
            out.push_back("  Wind Curve:                   " + trimmed(ms.wnd_path));
        }
        out.push_back("    Length of Wind Data:       " + format_i(ms.nwndcrv, 8));
    } else if (ms.wndfld_on) {
        out.push_back("  Wind Field:                   " + file_name_only(ms.wnd_file));
        projection_lines(ms.wnd_proj, out);
    }
    if (ms.wnd_curve_on || ms.wndfld_on) {
        out.push_back("  Anemometer Height:         " + format_f(ms.anemht, 9, 3) + " m");
        // dragfac holds the 0.4 of the drag law already multiplied in, so it is divided out here:
        // 0.4 prints as 1.000 and 0.48 as 1.200.
        out.push_back("  Drag Coefficient Factor:   " + format_f(ms.dragfac / 0.4f, 8, 3));
        out.push_back(frame_line(ms));
    }
    if (ms.metsta_on) {
        out.push_back(frame_line(ms));
        out.push_back("  Number of Met Stations:    " + format_i(ms.nmetsta, 8));
        for (const met_station& st : ms.metsta) {
            out.push_back("  Met Station:                  " + trimmed(st.sta_name));
            out.push_back("    Anemometer Height:       " + format_f(st.sta_anemht, 9, 3) + " m");
            out.push_back("    Wind Scaling Factor:     " + format_f(st.sta_windfac, 8, 3));
            out.push_back("    Coordinates:             " + format_f(st.sta_x, 12, 3) +
                          format_f(st.sta_y, 12, 3) + " m");
            out.push_back("    Power Parameter:         " + format_f(st.sta_power, 8, 3));
            out.push_back("    Time Series Length:      " + format_i(st.nrec, 8));
            if (!text_trimmed(st.sta_file).empty()) {
                out.push_back("    File:                       " + trimmed(st.sta_file));
                out.push_back("    Path:                       " + trimmed(st.sta_path));
            }
        }
    }
    // A pressure file of its own exists for wndtype 0 alone; windpres_field_init opens pres_file
    // under the same condition.
    if (ms.presfld_on && ms.wndtype == 0) {
        refuse_not_regular(ms.pres_file, "pressure file");
        std::error_code ec;
        // The error_code form reports a failed lookup as false instead of throwing, so it ends in
        // the message below.
        if (!std::filesystem::is_regular_file(trimmed(ms.pres_file), ec))
            diag_error("Could not find pressure file: " + trimmed(ms.pres_file));
        out.emplace_back("");
        out.emplace_back("Atm Pressure Forcing:           ON");
        out.push_back("  Pressure Field:               " + file_name_only(ms.pres_file));
        // a curve of the pressure at the boundary beside the field
        if (ms.pres_curve_on) out.push_back("  Pressure Curve:               " + trimmed(ms.prescrv_file));
        out.push_back("  Ambient Atm Pressure:        " + format_f(ms.patm_amb, 10, 2) + " Pa");
        // The pressure field lies on the wind grid, hence the wind projection.
        projection_lines(ms.wnd_proj, out);
    } else if (ms.pres_curve_on) {
        out.emplace_back("");
        out.emplace_back("Atm Pressure Forcing:           ON");
        out.push_back("  Pressure Curve:               " + trimmed(ms.prescrv_file));
        out.push_back("  Ambient Atm Pressure:        " + format_f(ms.patm_amb, 10, 2) + " Pa");
    }
    if (ms.precip_on) {
        out.emplace_back("");
        out.emplace_back("Precipitation/Evaporation:      ON");
        out.push_back("  Precipitation:          " + rate_field(ms.rain_rate) + " m/hr");
        out.push_back("  Evaporation:            " + rate_field(ms.evap_rate) + " m/hr");
    }
    return out;
}

void wind_summary(const met_state& ms) {
    diag_print_lines(wind_summary_lines(ms));
}

}  // namespace qel
