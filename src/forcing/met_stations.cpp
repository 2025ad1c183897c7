/*
 * Turns wind series measured at stations into a wind, and where wanted a stress, at the flow
 * cells. Set-up runs through metsta_init: it checks the stations' places, converts geographic ones
 * to the grid's projection, loads each series, rewrites speed and direction in place as x and y
 * components, and computes the weights. After that metsta_eval interpolates each station's
 * components at the current time and sums them over the cells with those weights. The two stages
 * share met_state: metsta_eval relies on the converted series, the weights and the station count
 * that set-up left there, so metsta_init has to come first.
 */
#include "forcing/met_stations.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/lagrange.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "forcing/met_curves.hpp"
#include "forcing/met_readers.hpp"
#include "forcing/wind_drag.hpp"
#include "grid/proj_convert.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "io/series_files.hpp"
#include "numerics/series_utils.hpp"

namespace qel {

namespace {

// One hour in days, rounded up from 1/24 = 0.0416666..., so that a record exactly one hour outside
// the period still passes the comparisons in metsta_file_read.
constexpr double one_hour_days = 0.041667;

// The error_code overload makes a failed query come back as false instead of throwing. A folder of
// that name also gives false.
bool file_exists(const std::string& f) {
    std::error_code ec;
    return std::filesystem::is_regular_file(f, ec);
}

[[noreturn]] void no_valid_data(const std::string& name) {
    diag_error("No valid data found for Met Station: " + name + " Remove station or replace with another");
}

// Loads one station's times, speeds and directions, choosing the reader by the extension of
// sta_file. On return sta_wx still holds speed and sta_wy direction; metsta_init makes components
// of them. An extension that no branch knows ends the run, and so does a series without records.
void read_station_series(const met_clock& clk, const std::string& flow_path, const std::string& wnd_path,
                         met_station& st) {
    const path_parts p = split_path(text_trimmed(st.sta_file));
    if (!p.base.empty()) {
        // The folder is put in front only when the card gave a bare file name. The two strings are
        // joined as they are, so flow_path has to end in its separator: "run/" and "wind.tsd" give
        // "run/wind.tsd".
        if (p.folder.empty() && !text_trimmed(flow_path).empty())
            st.sta_file = std::string(text_trimmed(flow_path)) + std::string(text_trimmed(st.sta_file));
        refuse_not_regular(st.sta_file, "meteorological file");
        if (!file_exists(st.sta_file)) diag_error("Could not Find Meteorological File: " + st.sta_file);
        input_guard_add(st.sta_file, "meteorological file of station " + std::string(text_trimmed(st.sta_name)));
    }
    const std::string& ext = p.extension;
    // Only the first two characters are compared, so longer extensions beginning with h5 come here
    // too. On an empty extension substr(0, 2) gives an empty string and the test fails without
    // throwing.
    if (ext.substr(0, 2) == "h5") {
        int nt = 0, nm = 0, nd = 0;
        read_kolf_prop_array(st.sta_file, st.sta_path, "Times", nt, st.sta_t);
        read_kolf_prop_array(st.sta_file, st.sta_path, "Magnitude", nm, st.sta_wx);
        read_kolf_prop_array(st.sta_file, st.sta_path, "Direction", nd, st.sta_wy);
        // One count, nrec, later drives the loops over all three arrays, so unequal lengths cannot
        // be let through.
        if (nt != nm || nt != nd)
            diag_error("Wind curve arrays differ in length in file: " + st.sta_file, "  Path: " + st.sta_path,
                       "  Times: " + std::to_string(nt) + "  Magnitude: " + std::to_string(nm) +
                           "  Direction: " + std::to_string(nd));
        st.nrec = nt;
    } else if (ext.empty()) {
        // Without an extension the station name is the stem of yearly text files, and sta_path is
        // their folder. A station that names no folder takes the common wind path.
        st.sta_file = st.sta_name;
        if (text_trimmed(st.sta_path).empty()) st.sta_path = wnd_path;
        // run_duration is in hours and the period in days, hence the division by 24.
        metsta_file_read(st.sta_name, st.sta_path, clk.start_day, clk.start_day + clk.run_duration / 24.0,
                         st.nrec, st.sta_t, st.sta_wx, st.sta_wy);
    } else if (ext == "tsd") {
        std::string name, second;
        int nval = 0;
        double reftime = 0.0;
        vec1<float> times;
        mat1<float> values;
        read_tsd_file(st.sta_file, name, second, nval, st.nrec, reftime, times, values);
        if (nval < 2) diag_error("Too few value columns in time series file: " + st.sta_file);
        // Hours from the run's start to the file's reference time. The day numbers are subtracted
        // in double precision before narrowing, as a float would lose minutes at their size. With
        // a reference one day before the start the shift is -24, and a time of 90000 s becomes 25
        // - 24 = 1 h.
        const float shift = static_cast<float>(24.0 * (reftime - clk.start_day));
        st.sta_t.assign(st.nrec, 0.0f);
        st.sta_wx.assign(st.nrec, 0.0f);
        st.sta_wy.assign(st.nrec, 0.0f);
        for (int i = 1; i <= st.nrec; ++i) {
            st.sta_t(i) = times(i) / 3600.0f + shift;
            st.sta_wx(i) = values(i, 1);
            st.sta_wy(i) = values(i, 2);
        }
    } else if (ext == "xys") {
        read_xys_file(st.sta_file, st.nrec, st.sta_t, st.sta_wx);
        int nd = 0;
        vec1<float> dir_t;
        // For this form sta_path names a second file, which holds the directions. Its times are
        // read only to be checked against those of the speeds, and the counts are compared first
        // because same_wind_times is given a single count for both.
        read_xys_file(st.sta_path, nd, dir_t, st.sta_wy);
        if (nd != st.nrec)
            diag_error("Time series length in wind speed and direction ", "  files do not match");
        same_wind_times(st.sta_file, st.sta_t, st.sta_path, dir_t, st.nrec);
    } else {
        diag_error("Invalid file format for meteorological station: " + st.sta_file);
    }
    if (st.nrec < 1) no_valid_data(st.sta_name);
}

}  // namespace

void metsta_file_read(const std::string& name, const std::string& folder, double t0, double t1, int& nrec,
                      vec1<float>& t, vec1<float>& speed, vec1<float>& dir) {
    // A period that crosses New Year takes one file per calendar year: from 30 December to 2
    // January two files are read, and their records are joined in order.
    const int y0 = day_to_date(t0).year;
    const int y1 = day_to_date(t1).year;
    if (y1 < y0) no_valid_data(name);
    std::vector<float> tt, ss, dd;
    for (int y = y0; y <= y1; ++y) {
        // Folder "met/", station "S1" and year 2005 give "met/S1h2005.txt"; the folder must bring
        // its own separator.
        const std::string file = std::string(text_trimmed(folder)) + std::string(text_trimmed(name)) + "h" +
                                 format_i(y, 4) + ".txt";
        refuse_not_regular(file, "Met Station File");
        // The name is made here, so say from what.
        if (!file_exists(file))
            diag_error("Could not find Met Station File: " + file,
                       "  The yearly file of station \"" + std::string(text_trimmed(name)) + "\" for " +
                           std::to_string(y) + ", looked for as <station>h<year>.txt",
                       "  A station without such files needs its curve files named on its cards");
        input_guard_add(file, "yearly file of met station " + std::string(text_trimmed(name)));
        std::ifstream in(file);
        std::string line;
        for (int k = 0; k < 2 && std::getline(in, line); ++k) {
        }
        long number = 2;
        while (std::getline(in, line)) {
            ++number;
            // getline leaves the carriage return of files with CRLF line ends, which would
            // otherwise be part of the last field.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            free_reader r(line);
            r.require_values();
            int yr = 0, mo = 0, dy = 0, hr = 0, mi = 0;
            std::array<float, 8> v{};
            r.read(yr, mo, dy, hr, mi);
            r.read(std::span<float>(v));
            if (r.status() == read_status::missing_value)
                diag_error("Missing value in Met Station File: " + file,
                           "  " + r.describe() + " on line " + std::to_string(number),
                           "  A line holds the date and time and 8 values");
            if (r.status() != read_status::ok)
                diag_error("Problem reading Met Station File: " + file,
                           "  " + r.describe() + " on line " + std::to_string(number),
                           "  A line holds the date and time and 8 values");
            met_refuse_record_date(file, number, yr, mo, dy, hr, mi);

            const float d = v[0], s = v[1];
            // A record lacking either value is dropped whole, so the interpolation later runs
            // across the gap between its neighbours. The date has been checked by then, so an
            // impossible date ends the run even on a line without data.
            if (std::fabs(d - 999.0f) < 1.0e-4f || std::fabs(s - 99.0f) < 1.0e-4f) continue;
            const double j = julian_date(yr, mo, dy, hr, mi, 0);
            // Leaving the loop here relies on the lines being in time order. With t1 at 12:00 a
            // record of 13:00 is still kept, and one of 14:00 ends the reading of this file.
            if (j > t1 + one_hour_days) break;
            if (j >= t0 - one_hour_days) {
                // A record up to an hour before the start is moved to time 0, so that the series
                // covers the start: one at 23:30 before a midnight start would be at -0.5 h and is
                // stored at 0.
                tt.push_back(static_cast<float>(std::max(24.0 * (j - t0), 0.0)));
                ss.push_back(s);
                dd.push_back(d);
            }
        }
    }
    if (tt.empty()) no_valid_data(name);
    nrec = static_cast<int>(tt.size());
    t.assign(nrec, 0.0f);
    speed.assign(nrec, 0.0f);
    dir.assign(nrec, 0.0f);
    for (int i = 1; i <= nrec; ++i) {
        t(i) = tt[static_cast<std::size_t>(i - 1)];
        speed(i) = ss[static_cast<std::size_t>(i - 1)];
        dir(i) = dd[static_cast<std::size_t>(i - 1)];
    }
}

// Needs nmetsta set and the station places already in the grid's coordinates. Each station's
// weight uses its own sta_power. At distances of 100 and 200 with power 2 the raw weights are
// 1.0e-4 and 2.5e-5, which normalise to 0.8 and 0.2.
void metsta_weights(const grid_geom& g, met_state& ms) {
    const int n = g.ncells, ns = ms.nmetsta;
    // Distances are taken in the global coordinates when the grid carries them for all its cells,
    // and in x and y otherwise.
    const bool map = static_cast<int>(g.xglobal.size()) >= n && n > 0;
    ms.metsta_wt.resize(static_cast<std::size_t>(ns), static_cast<std::size_t>(n), 0.0f);
    for (int i = 1; i <= n; ++i) {
        const float xi = map ? g.xglobal(i) : g.x(i);
        const float yi = map ? g.yglobal(i) : g.y(i);
        int at = 0;
        double sum = 0.0;
        for (int k = 1; k <= ns && at == 0; ++k) {
            const met_station& st = ms.metsta[static_cast<std::size_t>(k - 1)];
            const double dx = static_cast<double>(st.sta_x) - xi, dy = static_cast<double>(st.sta_y) - yi;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Caught before the power is taken, since a distance of 0 would give an infinite
            // weight and the normalisation would then yield NaN.
            if (d < metsta_coincident) {
                at = k;
                break;
            }
            // w = d^-p
            const double w = std::pow(d, -static_cast<double>(st.sta_power));
            ms.metsta_wt(k, i) = static_cast<float>(w);
            sum += w;
        }
        if (at > 0) {
            // Rewrites the whole column, because stations ahead of the coincident one have already
            // stored their raw weights in it.
            for (int k = 1; k <= ns; ++k) ms.metsta_wt(k, i) = k == at ? 1.0f : 0.0f;
        } else {
            for (int k = 1; k <= ns; ++k) ms.metsta_wt(k, i) = static_cast<float>(ms.metsta_wt(k, i) / sum);
        }
    }
}

// Has to run before metsta_init converts the places: the conversion writes sta_x and sta_y, after
// which a station given by latitude and longitude would look as if it had COORDINATES.
void metsta_places(const met_state& ms) {
    // One projection holds every station's place: latitude and longitude once
    // a station gives them, COORDINATES otherwise. A place given the other
    // way is not used; a station left without a place of the projection's
    // kind would stand nowhere.
    constexpr float unset = -999.0f;
    const bool geographic = ms.wnd_proj.hsystem == 0;
    for (std::size_t k = 0; k < ms.metsta.size(); ++k) {
        const met_station& st = ms.metsta[k];
        const std::string who =
            "Met station " + std::to_string(k + 1) + (st.sta_name.empty() ? "" : " (" + st.sta_name + ")");
        // One value of a pair is enough to count as given here, so that a lone LATITUDE is still
        // reported as unused; the geographic branch asks for both.
        const bool lat_lon = st.sta_lat != unset || st.sta_lon != unset;
        const bool xy = st.sta_x != unset || st.sta_y != unset;
        if (geographic) {
            if (st.sta_lat == unset || st.sta_lon == unset)
                diag_error(who + " has no LATITUDE and LONGITUDE",
                           "  The stations are placed by latitude and longitude (another station or the "
                           "stations' projection gives them): give every station its LATITUDE and LONGITUDE");
            if (xy)
                diag_warning(who + ": its COORDINATES are not used",
                             "  It is placed by its LATITUDE and LONGITUDE, as every station");
        } else if (lat_lon) {
            if (!xy)
                diag_error(who + " has no COORDINATES",
                           "  Its LATITUDE and LONGITUDE are not used: a projection block after them sets a "
                           "projection that is not geographic");
            diag_warning(who + ": its LATITUDE and LONGITUDE are not used",
                         "  A projection block after them sets a projection that is not geographic: it is "
                         "placed by its COORDINATES");
        } else if (!xy && ms.metsta.size() > 1) {
            // One station gives its wind to every cell wherever it stands;
            // between several, the weights follow the distances.
            diag_error(
                who + " has no COORDINATES",
                "  The wind between stations is weighted by distance: give every station COORDINATES (x y) "
                "or LATITUDE and LONGITUDE");
        }
    }
}

void metsta_init(const grid_geom& g, const met_clock& clk, const std::string& flow_path, met_state& ms) {
    ms.nmetsta = static_cast<int>(ms.metsta.size());
    metsta_places(ms);
    // Stations given by latitude and longitude are placed in the grid's projection.
    if (ms.wnd_proj.hsystem == 0) {
        // The stations' latitudes and longitudes are taken to be on the grid's own datum, whatever
        // datum wnd_proj held before.
        ms.wnd_proj.hdatum = g.grid_proj.hdatum;
        vec1<float> x(ms.nmetsta), y(ms.nmetsta);
        for (int k = 1; k <= ms.nmetsta; ++k) {
            // Longitude goes in as x and latitude as y; the conversion returns grid coordinates in
            // the same two arrays.
            x(k) = ms.metsta[static_cast<std::size_t>(k - 1)].sta_lon;
            y(k) = ms.metsta[static_cast<std::size_t>(k - 1)].sta_lat;
        }
        proj_convert(ms.wnd_proj, g.grid_proj, x, y, g.avg_lat);
        for (int k = 1; k <= ms.nmetsta; ++k) {
            ms.metsta[static_cast<std::size_t>(k - 1)].sta_x = x(k);
            ms.metsta[static_cast<std::size_t>(k - 1)].sta_y = y(k);
        }
    }
    for (met_station& st : ms.metsta) {
        read_station_series(clk, flow_path, ms.wnd_path, st);
        // Missing values count as calm.
        for (int r = 1; r <= st.nrec; ++r)
            if (st.sta_wx(r) < -90.0f || st.sta_wy(r) < -900.0f) st.sta_wx(r) = 0.0f;
        // Speed S and direction d (from) to grid axes: (S sin a, S cos a), a = d + 180 + alpha
        const float f = wind_height_factor(st.sta_anemht);
        for (int r = 1; r <= st.nrec; ++r) {
            // Speed and direction are both read into s and a before either array is overwritten
            // with a component. With grid_angle 0 a wind from the west, d = 270, gives a = 450
            // degrees and so (S, 0), blowing towards +x; one from the north, d = 0, gives (0, -S).
            const float s = st.sta_wx(r) * f * st.sta_windfac;
            const float a = (st.sta_wy(r) + 180.0f + g.grid_angle) * deg2rad_f;
            st.sta_wx(r) = s * std::sin(a);
            st.sta_wy(r) = s * std::cos(a);
        }
        // Smoothing works on components, so directions of 350 and 10 degrees average to north and
        // not to 180. A width of 1 or less leaves the series as it is.
        if (st.sta_smooth_iter > 0 && st.sta_smooth_width > 1) {
            int w = st.sta_smooth_width;
            smooth_series_window(st.sta_smooth_iter, w, st.nrec, st.sta_wx);
            // The width is set again so that the y component starts from the card's value whatever
            // the first call did to w.
            w = st.sta_smooth_width;
            smooth_series_window(st.sta_smooth_iter, w, st.nrec, st.sta_wy);
        }
        st.sta_idx = 1;
    }
    // Comes after the conversion of the places, because the distances are measured in the grid's
    // coordinates.
    metsta_weights(g, ms);
}

// Works from the series as metsta_init left them. wndvelx and wndvely must already hold ncells
// values.
void metsta_eval(const grid_geom& g, const met_clock& clk, met_state& ms) {
    const int ns = ms.nmetsta;
    for (int k = 1; k <= ns; ++k) {
        met_station& st = ms.metsta[static_cast<std::size_t>(k - 1)];
        std::array<float, 3> w{};
        // The search starts from the index found at the previous call, and the new one is stored
        // back for the next.
        int s = st.sta_idx;
        const std::span<const float> t(st.sta_t.data(), static_cast<std::size_t>(st.nrec));
        const int m = plagr_fit(t, clk.timehrs, w, 1, s);
        st.sta_idx = s;
        // Both components share the station's times, so one fit serves the two. The ramp scales
        // the wind and not the stress: at a ramp of 0.5 the factor |W| W in the stress is a
        // quarter of its full value.
        st.sta_u = clk.ramp * plagr_eval({st.sta_wx.data(), t.size()}, w, m, s);
        st.sta_v = clk.ramp * plagr_eval({st.sta_wy.data(), t.size()}, w, m, s);
    }
    const int n = g.ncells;
    // In another frame, or while the stress arrays are not sized for the cells, only the wind is
    // set and the stress is left untouched.
    const bool euler = ms.wndframe == 0 && static_cast<int>(ms.tauwindx.size()) >= n;
    const float rr = ms.rhoa_rhow, df = ms.dragfac;
    const met_station* sta = ms.metsta.data();
    // W_i = sum_k wt(k, i) W_k;  tau_i / rho_w = (rho_a/rho_w) |W_i| Cd(|W_i|) W_i
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        float wx = 0.0f, wy = 0.0f;
        for (int k = 1; k <= ns; ++k) {
            wx += ms.metsta_wt(k, i) * sta[k - 1].sta_u;
            wy += ms.metsta_wt(k, i) * sta[k - 1].sta_v;
        }
        ms.wndvelx(i) = wx;
        ms.wndvely(i) = wy;
        if (euler) {
            const float u = std::sqrt(wx * wx + wy * wy);
            // One |W| sits in c and the other comes with the component. For a wind of (3, 4) u is
            // 5, so the stress is rr Cd (15, 20), of size 25 rr Cd, along the wind.
            const float c = rr * u * wind_drag_coef(u, df);
            ms.tauwindx(i) = c * wx;
            ms.tauwindy(i) = c * wy;
        }
    });
}

}  // namespace qel
