#include "grid/proj_convert.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "grid/gctp_adapter.hpp"
#include "grid/state_plane.hpp"
#include "grid/utm.hpp"

namespace qel {

namespace {

constexpr int geographic = 0, utm = 1, state_plane = 2;
constexpr int nad27 = 0, nad83 = 1;
constexpr int wgs84 = 3;
constexpr double rad_to_deg_single = 57.295780181884766;  // 180/pi in single precision

bool has_zone(int system) {
    return system == utm || system == state_plane;
}

// One side of a NAD83 conversion: how its coordinates go to and come from
// geographic longitude and latitude (degrees, west negative).
struct nad83_side {
    int system = geographic;
    bool usable = true;
    // UTM
    utm_zone_pair zp;
    double cm = 0.0;
    bool south = false;
    // state plane
    spcs83_zone sp;
};

// Prepares a side once for all points; an unusable zone is reported on the
// console here, once, and leaves usable false.
nad83_side prepare_side(const proj_record& p, float avg_lat, bool inverse) {
    nad83_side s;
    s.system = p.hsystem;
    if (p.hsystem == utm) {
        const int zone = std::abs(p.hzone);
        s.south = p.hzone < 0;
        double lon = (zone - 1) * 6.0 - 177.0;
        s.zp = utm_central_meridian(lon, avg_lat, s.cm);
        if (zone < 1 || zone > 60) {
            std::cout << free_line("Invalid grid zone format: ", p.hzone, s.zp.band) << '\n';
            s.usable = false;
            return s;
        }
        // the hemisphere is the record's: band latitude 8 band - 80 below 0 is south
        s.zp.band = s.south ? std::min(s.zp.band, 9) : std::max(s.zp.band, 10);
    } else if (p.hsystem == state_plane) {
        const spcs_zone_status st = spcs83_setup(p.hzone, s.sp);
        if (st != spcs_zone_status::ok) {
            spcs_zone_message(st, p.hzone, inverse);
            s.usable = false;
        }
    }
    return s;
}

// (x, y) of the side to longitude and latitude; false when it fails.
// final: the result is the conversion's output (single-precision degrees).
bool to_geographic(const nad83_side& s, double x, double y, double& lon, double& lat, bool final) {
    if (s.system == geographic) {
        lon = x, lat = y;
    } else if (s.system == utm) {
        // the central meridian of the forward conversion, also in the Norway
        // and Svalbard areas where the zone-pair rule would pick another
        if (utm_to_ll(x, y, s.zp, wgs84, lon, lat, &s.cm) != 0) return false;
    } else {
        double phi = 0.0, lam = 0.0;
        spcs83_inverse(s.sp, y, x, phi, lam);
        const double f = final ? rad_to_deg_single : rad2deg_d;
        lat = phi * f;
        lon = lam * f;
        if (lon < 180.0) lon = -lon;  // west longitudes become negative
    }
    return std::isfinite(lon) && std::isfinite(lat);
}

bool from_geographic(const nad83_side& s, double lon, double lat, double& x, double& y) {
    if (s.system == geographic) {
        x = lon, y = lat;
    } else if (s.system == utm) {
        if (ll_to_utm(lon, lat, s.cm, s.zp.zone, wgs84, x, y,
                      s.south ? utm_hemisphere::south : utm_hemisphere::north) != 0)
            return false;
    } else {
        // longitudes count positive to the west
        spcs83_forward(s.sp, lat / rad2deg_d, std::fabs(lon) / rad2deg_d, y, x);
    }
    return std::isfinite(x) && std::isfinite(y);
}

std::string system_name(int system) {
    return std::string(proj_name(hsystem_names, system));
}

// The points that could not be converted, in a warning.
void report_failed(const proj_record& from, const proj_record& to, int failed, std::size_t n,
                   long long first) {
    if (failed <= 0) return;
    diag_warning(
        "Coordinate conversion failed for " + std::to_string(failed) + " of " + std::to_string(n) + " points",
        "  from " + system_name(from.hsystem) + " zone " + std::to_string(from.hzone) + " to " +
            system_name(to.hsystem) + " zone " + std::to_string(to.hzone),
        "  first point not converted: " + std::to_string(first + 1), "  These points keep their coordinates");
}

int gctp_points(const proj_record& from, const proj_record& to, std::span<float> x, std::span<float> y,
                long long& first) {
    const std::size_t n = std::min(x.size(), y.size());
    int failed = 0;
    first = -1;
    // The package keeps its projection set-up between calls: one thread.
    for (std::size_t i = 0; i < n; ++i) {
        double xo = 0.0, yo = 0.0;
        if (gctp_convert_point(x[i], y[i], from, to, xo, yo) != 0 || !std::isfinite(xo) ||
            !std::isfinite(yo)) {
            if (failed++ == 0) first = static_cast<long long>(i);
            continue;
        }
        x[i] = static_cast<float>(xo);
        y[i] = static_cast<float>(yo);
    }
    return failed;
}

int own_points(const proj_record& from, const proj_record& to, std::span<float> x, std::span<float> y,
               float avg_lat, long long& first) {
    const std::size_t n = std::min(x.size(), y.size());
    first = -1;
    if (n == 0) return 0;
    const int fs = from.hsystem, ts = to.hsystem;
    if (fs != geographic && fs != utm && fs != state_plane) return 0;  // left unchanged, silently
    // geographic <-> UTM or state plane, and a UTM or state-plane zone to
    // another zone of the same system (through geographic)
    const bool direct = (fs == geographic) != (ts == geographic) && (ts == geographic || has_zone(ts)) &&
                        (fs == geographic || has_zone(fs));
    const bool rezone = fs == ts && has_zone(fs) && from.hzone != to.hzone;
    if (!direct && !rezone) diag_error("Cannot convert from ", system_name(fs), " to ", system_name(ts));

    const nad83_side src = prepare_side(from, avg_lat, true);
    const nad83_side dst = prepare_side(to, avg_lat, false);
    if (!src.usable || !dst.usable) {
        first = 0;
        return static_cast<int>(std::min<std::size_t>(n, INT_MAX));
    }
    const bool final_geo = ts == geographic;
    const long long count = static_cast<long long>(n);
    // The points that fail: how many, and the first.
    struct failures {
        long long count = 0;
        long long first = LLONG_MAX;
    };
    const failures bad = reduce_cells(
        0LL, count - 1, work_kind::heavy_cells, failures{},
        [&](failures& f, long long i) {
            double lon = 0.0, lat = 0.0, xo = 0.0, yo = 0.0;
            if (!to_geographic(src, x[i], y[i], lon, lat, final_geo) ||
                !from_geographic(dst, lon, lat, xo, yo)) {
                ++f.count;
                f.first = std::min(f.first, i);
                return;
            }
            x[i] = static_cast<float>(xo);
            y[i] = static_cast<float>(yo);
        },
        [](failures& all, const failures& f) {
            all.count += f.count;
            all.first = std::min(all.first, f.first);
        });
    if (bad.count > 0) first = bad.first;
    return static_cast<int>(std::min<long long>(bad.count, INT_MAX));
}

}  // namespace

int proj_convert_own(const proj_record& from, const proj_record& to, std::span<float> x, std::span<float> y,
                     float avg_lat) {
    long long first = -1;
    return own_points(from, to, x, y, avg_lat, first);
}

int proj_convert_gctp(const proj_record& from, const proj_record& to, std::span<float> x,
                      std::span<float> y) {
    long long first = -1;
    const int failed = gctp_points(from, to, x, y, first);
    report_failed(from, to, failed, std::min(x.size(), y.size()), first);
    return failed;
}

std::string proj_description(const proj_record& p) {
    const auto word = [](std::string_view w, int code) {
        return w.empty() ? "code " + std::to_string(code) : std::string(w);
    };
    std::string t = "DATUM " + word(proj_name(hdatum_names, p.hdatum), p.hdatum) + ", SYSTEM " +
                    word(proj_name(hsystem_names, p.hsystem), p.hsystem);
    if (has_zone(p.hsystem)) t += ", ZONE " + std::to_string(p.hzone);
    return t + ", UNITS " + word(proj_name(hunits_names, p.hunits), p.hunits);
}

int proj_convert(const proj_record& from, const proj_record& to, std::span<float> x, std::span<float> y,
                 float avg_lat, const proj_names& names) {
    if (from.hdatum != to.hdatum) {
        const auto of = [](const std::string& what) { return what.empty() ? std::string() : " (" + what + ")"; };
        std::vector<std::string> lines = {"Cannot convert between different Horizontal Projections",
                                          "  From " + proj_description(from) + of(names.from),
                                          "  To " + proj_description(to) + of(names.to),
                                          "  Points are not moved from one horizontal datum to another"};
        if (!names.advice.empty()) lines.push_back(names.advice);
        diag_error_lines(lines);
    }
    // Equal systems and units leave the points alone, unless the system has
    // zones and the zones differ.
    if (from.hsystem == to.hsystem && from.hunits == to.hunits &&
        (!has_zone(from.hsystem) || from.hzone == to.hzone))
        return 0;
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0) return 0;
    long long first = -1;
    int failed = 0;
    if (from.hdatum == nad27)
        failed = gctp_points(from, to, x, y, first);
    else if (from.hdatum == nad83)
        failed = own_points(from, to, x, y, avg_lat, first);
    else
        return 0;  // LOCAL or another datum: nothing to convert
    report_failed(from, to, failed, n, first);
    return failed;
}

}  // namespace qel
