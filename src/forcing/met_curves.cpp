/*
 * Loads a wind or air pressure time series into met_state and turns it into forcing at the current
 * model time. The two init functions choose a reader by file extension, check the values and reset
 * the search index; they must run before the matching eval function. Wind is stored as grid
 * components rather than speed and direction, so wind_curve_eval interpolates components and then
 * derives the surface stress. Pressure stays in Pa until pres_curve_eval turns its departure from
 * ambient into a water level offset, which ib_offset_add applies to boundary levels.
 */
#include "forcing/met_curves.hpp"

#include <array>
#include <cmath>
#include <filesystem>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/input_guard.hpp"
#include "control/lagrange.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "forcing/met_stations.hpp"
#include "forcing/wind_drag.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "io/series_files.hpp"

namespace qel {

namespace {

// Applied to speeds as they stand in the file, before windfac and the height factor scale them.
constexpr float met_wind_speed_max = 100.0f;  // m/s, as the gridded winds' components

// The vectors are indexed from 1 and the span from 0, so a(1) becomes element 0. No bounds check
// is made: n must not exceed the length of a.
std::span<const float> span_of(const vec1<float>& a, int n) {
    return {a.data(), static_cast<std::size_t>(n)};
}

// A TSD curve with two or one value columns; times in hours from the start.
void read_tsd_curve(const std::string& file, const met_clock& clk, int ncols, int& n, vec1<float>& t,
                    vec1<float>& a, vec1<float>* b) {
    // File times are seconds after the file's own reference day, while the model counts hours from
    // start_day. With a reference half a day after the start, shift is 12, and a time of 7200 s
    // becomes 2 + 12 = 14 h. A reference before the start gives negative hours for the early
    // points. Value columns beyond those asked for are ignored.
    std::string name, second;
    int nval = 0;
    double reftime = 0.0;
    vec1<float> times;
    mat1<float> values;
    read_tsd_file(file, name, second, nval, n, reftime, times, values);
    if (nval < ncols) diag_error("Too few value columns in time series file: " + file);
    const float shift = static_cast<float>(24.0 * (reftime - clk.start_day));
    t.assign(n, 0.0f);
    a.assign(n, 0.0f);
    if (b) b->assign(n, 0.0f);
    for (int i = 1; i <= n; ++i) {
        t(i) = times(i) / 3600.0f + shift;
        a(i) = values(i, 1);
        if (b) (*b)(i) = values(i, 2);
    }
}

// The station part of a yearly wind file: the base name up to the "h"
// before the year (42040h2005.txt gives 42040).
std::string yearly_station(const std::string& file) {
    // The last "h" is the one searched for, so a station name may itself contain that letter. A
    // base name without one gives an empty station.
    const path_parts p = split_path(text_trimmed(file));
    const std::size_t h = p.base.rfind('h');
    return h == std::string::npos ? std::string() : p.base.substr(0, h);
}

// Series value by the Lagrange weights of a fit.
struct series_fit {
    std::array<float, 3> w{};
    int m = -1;
    int s = 1;
};

// The hint is both input and output: the search starts at the index the previous call left and
// stores the new one. Each curve therefore needs its own index.
series_fit fit_at(const vec1<float>& t, int n, float time, int& hint) {
    series_fit f;
    f.s = hint;
    f.m = plagr_fit(span_of(t, n), time, f.w, 3, f.s);
    hint = f.s;
    return f;
}

// Must be given a series that shares the times and length of the fit. One fit can then serve
// several series, as it does for the two wind components.
float eval_at(const series_fit& f, const vec1<float>& y, int n) {
    return plagr_eval(span_of(y, n), f.w, f.m, f.s);
}

}  // namespace

// Times closer than 1e-4 h (the rounding of times written with a few
// decimals) are the same.
void same_wind_times(const std::string& speed_file, const vec1<float>& speed_t, const std::string& dir_file,
                     const vec1<float>& dir_t, int n) {
    // As an example, 0.3333 and 0.33333 differ by about 0.00003 h and pass. A NaN time fails the
    // comparison and is reported as a mismatch.
    constexpr float tol = 1.0e-4f;  // h
    for (int i = 1; i <= n; ++i) {
        if (std::fabs(speed_t(i) - dir_t(i)) <= tol) continue;
        diag_error("Wind speed and direction files have different times",
                   "  Speed file: " + std::string(text_trimmed(speed_file)),
                   "  Direction file: " + std::string(text_trimmed(dir_file)),
                   "  Point " + std::to_string(i) + ": " + free_number(speed_t(i)) +
                       " hrs in the speed file, " + free_number(dir_t(i)) + " hrs in the direction file",
                   "  Give both files the same times");
    }
}

void wind_curve_init(const met_clock& clk, float grid_angle, met_state& ms) {
    // The role of wnd_path depends on the format: the dataset group for h5, the folder of yearly
    // files for a station, and the direction file for xys. Until the conversion loop at the end,
    // wndcrv_x holds speed and wndcrv_y holds direction.
    const std::string ext = path_extension(text_trimmed(ms.wnd_file));
    if (ext.substr(0, 2) == "h5") {
        int nt = 0, nm = 0, nd = 0;
        read_kolf_prop_array(ms.wnd_file, ms.wnd_path, "Times", nt, ms.wndcrv_t);
        read_kolf_prop_array(ms.wnd_file, ms.wnd_path, "Magnitude", nm, ms.wndcrv_x);
        read_kolf_prop_array(ms.wnd_file, ms.wnd_path, "Direction", nd, ms.wndcrv_y);
        if (nt != nm || nt != nd)
            diag_error("Wind curve arrays differ in length in file: " + ms.wnd_file, "  Path: " + ms.wnd_path,
                       "  Times: " + std::to_string(nt) + "  Magnitude: " + std::to_string(nm) +
                           "  Direction: " + std::to_string(nd));
        ms.nwndcrv = nt;
    } else if (ext == "txt") {
        // A folder written in the file name wins over wnd_path.
        const std::string folder = path_folder(text_trimmed(ms.wnd_file)).empty()
                                       ? ms.wnd_path
                                       : path_folder(text_trimmed(ms.wnd_file));
        // run_duration is in hours and start_day in days: a 36 h run ends at start_day + 1.5.
        const double t1 = clk.start_day + clk.run_duration / 24.0;
        metsta_file_read(yearly_station(ms.wnd_file), folder, clk.start_day, t1, ms.nwndcrv, ms.wndcrv_t,
                         ms.wndcrv_x, ms.wndcrv_y);
    } else if (ext.empty() && !text_trimmed(ms.wnd_file).empty()) {
        // A station name (WIND_CURVE block): its yearly files in wnd_path.
        const double t1 = clk.start_day + clk.run_duration / 24.0;
        metsta_file_read(std::string(text_trimmed(ms.wnd_file)), ms.wnd_path, clk.start_day, t1, ms.nwndcrv,
                         ms.wndcrv_t, ms.wndcrv_x, ms.wndcrv_y);
    } else if (ext == "tsd") {
        read_tsd_curve(ms.wnd_file, clk, 2, ms.nwndcrv, ms.wndcrv_t, ms.wndcrv_x, &ms.wndcrv_y);
    } else if (ext == "xys") {
        if (text_trimmed(ms.wnd_path).empty())
            diag_error("Wind speed file without a wind direction file: " + ms.wnd_file,
                       "  Name the directions with WIND_DIRECTION_CURVE, or give both files to "
                       "WIND_INPUT_CURVE");
        // No reference day shift is applied here, unlike for tsd: the times are used as the reader
        // returns them.
        read_xys_file(ms.wnd_file, ms.nwndcrv, ms.wndcrv_t, ms.wndcrv_x);
        int nd = 0;
        vec1<float> dir_t;
        read_xys_file(ms.wnd_path, nd, dir_t, ms.wndcrv_y);
        if (nd != ms.nwndcrv)
            diag_error("Time series length in wind speed and direction ", "  files do not match");
        // The direction times are dropped after this check, since one time array serves both
        // series. The counts are compared first because the loop reads n points from each.
        same_wind_times(ms.wnd_file, ms.wndcrv_t, ms.wnd_path, dir_t, ms.nwndcrv);
    } else {
        diag_error("Invalid file format for wind curve", ms.wnd_file);
    }
    if (ms.nwndcrv < 1) diag_error("No wind data in wind curve file: " + ms.wnd_file);
    // A speed is 0 or more, and no wind at 10 m blows past the range the
    // gridded winds take (100 m/s); a direction is a number.
    for (int i = 1; i <= ms.nwndcrv; ++i) {
        // Must come before the conversion, which overwrites both values. Writing the test as what
        // is accepted also rejects a NaN speed.
        const float s = ms.wndcrv_x(i), d = ms.wndcrv_y(i);
        if (s >= 0.0f && s <= met_wind_speed_max && std::isfinite(d)) continue;
        diag_error("Invalid wind in wind curve file: " + std::string(text_trimmed(ms.wnd_file)),
                   "  Point " + std::to_string(i) + ": speed " + number_text(s) + " m/s, direction " +
                       number_text(d) + " deg at " + number_text(ms.wndcrv_t(i)) + " hrs",
                   "  A wind speed must be from 0 to " + number_text(met_wind_speed_max) +
                       " m/s and a direction a number of degrees");
    }

    // Speed s and direction d (from, clockwise from north) to grid axes:
    //   x = -s f sin(d + alpha), y = -s f cos(d + alpha)
    const float f = ms.windfac * wind_height_factor(ms.anemht);
    // Adding 180 degrees turns "blowing from" into "blowing to". With grid_angle 0, a wind from
    // 270 degrees gives th = 450 degrees, so x = s f and y = 0: a west wind pushes along +x.
    // Storing components also makes later interpolation sound across north, where averaging 350
    // and 10 degrees would give 180.
    for (int i = 1; i <= ms.nwndcrv; ++i) {
        const float s = ms.wndcrv_x(i);
        const float th = ms.wndcrv_y(i) * deg2rad_f + (grid_angle + 180.0f) * deg2rad_f;
        ms.wndcrv_x(i) = std::sin(th) * s * f;
        ms.wndcrv_y(i) = std::cos(th) * s * f;
    }
    // An index left from another curve could lie past the end of this one.
    ms.wndcrv_idx = 1;
}

void pres_curve_init(const met_clock& clk, const std::string& flow_path, met_state& ms) {
    const path_parts p = split_path(text_trimmed(ms.prescrv_file));
    // The folder is joined by plain concatenation, so flow_path must end in a separator. The full
    // name is stored back in ms, and the messages below show it.
    if (p.folder.empty() && !text_trimmed(flow_path).empty())
        ms.prescrv_file = std::string(text_trimmed(flow_path)) + std::string(text_trimmed(ms.prescrv_file));
    refuse_not_regular(ms.prescrv_file, "atmospheric pressure curve file");
    std::error_code ec;
    // The error_code overload reports a file system failure as false rather than throwing, so it
    // ends in the same message as an absent file.
    if (!std::filesystem::is_regular_file(ms.prescrv_file, ec))
        diag_error("Could not find atmospheric pressure curve file: " + ms.prescrv_file);
    const std::string ext = p.extension.substr(0, 3);
    if (ext == "tsd") {
        read_tsd_curve(ms.prescrv_file, clk, 1, ms.nprescrv, ms.prescrv_t, ms.prescrv_p, nullptr);
    } else if (ext == "xys") {
        read_xys_file(ms.prescrv_file, ms.nprescrv, ms.prescrv_t, ms.prescrv_p);
    } else {
        diag_error("Invalid file format for pressure curve", ms.prescrv_file);
    }
    if (ms.nprescrv < 1)
        diag_error("No pressure data in atmospheric pressure curve file: " + ms.prescrv_file);
    // The curve is in Pa. The air at sea level stays within the range the
    // gridded pressures take (850 to 1100 hPa): a value outside it, such as
    // a curve written in mb, would lift the boundaries by metres.
    for (int i = 1; i <= ms.nprescrv; ++i)
        if (!(ms.prescrv_p(i) >= ms.pres_min && ms.prescrv_p(i) <= ms.pres_max))
            diag_error("Invalid pressure in atmospheric pressure curve file: " + ms.prescrv_file,
                       "  Point " + std::to_string(i) + ": " + number_text(ms.prescrv_p(i)) + " at " +
                           number_text(ms.prescrv_t(i)) + " hrs",
                       "  The curve is in Pa: a pressure must be from " + number_text(ms.pres_min) + " to " +
                           number_text(ms.pres_max) + " Pa (850 to 1100 hPa or mb)",
                       "  A curve in hPa or mb is written in Pa by multiplying its values by 100");
    ms.prescrv_idx = 1;
}

// The interpolated wind itself is not ramped; only the stress is. Multiplying each component by
// the same c keeps the stress along the wind: components 3 and 4 give u = 5 and a stress of size
// 25 Cd times the density ratio and ramp. With any other wndframe, tauwx and tauwy keep their
// earlier values.
void wind_curve_eval(const met_clock& clk, met_state& ms) {
    const series_fit f = fit_at(ms.wndcrv_t, ms.nwndcrv, clk.timehrs, ms.wndcrv_idx);
    ms.wndx = eval_at(f, ms.wndcrv_x, ms.nwndcrv);
    ms.wndy = eval_at(f, ms.wndcrv_y, ms.nwndcrv);
    if (ms.wndframe == 0) {
        // tau/rho_w = ramp (rho_a/rho_w) |W| Cd(|W|) W
        const float u = std::sqrt(ms.wndx * ms.wndx + ms.wndy * ms.wndy);
        const float c = clk.ramp * ms.rhoa_rhow * u * wind_drag_coef(u, ms.dragfac);
        ms.tauwx = ms.wndx * c;
        ms.tauwy = ms.wndy * c;
    }
}

// Low pressure raises the water: 1000 Pa below ambient, at full ramp and with rhow 1000 kg/m3,
// gives about 0.1 m. Pressure above ambient gives a negative offset. The result is also kept in
// ms.ib_offset.
float pres_curve_eval(const met_clock& clk, float rhow, met_state& ms) {
    const series_fit f = fit_at(ms.prescrv_t, ms.nprescrv, clk.timehrs, ms.prescrv_idx);
    const float p = eval_at(f, ms.prescrv_p, ms.nprescrv);
    // d_eta = (p_amb - p) ramp / (g rho_w)
    ms.ib_offset = (ms.patm_amb - p) * clk.ramp / (flow_grav * rhow);
    return ms.ib_offset;
}

// Adds in place, so a second call on the same levels raises them again. An empty span is left as
// it is.
void ib_offset_add(std::span<float> wsebnd, float d_eta) {
    for (float& w : wsebnd) w += d_eta;
}

}  // namespace qel
