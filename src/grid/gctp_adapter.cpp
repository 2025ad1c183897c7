#include "grid/gctp_adapter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "control/math_constants.hpp"
#include "grid/spcs_tables.hpp"

extern "C" {
void gctp(double* incoor, long* insys, long* inzone, double* inparm, long* inunit, long* inspheroid,
          long* ipr, char* efile, long* jpr, char* pfile, double* outcoor, long* outsys, long* outzone,
          double* outparm, long* outunit, long* outspheroid, char fn27[], char fn83[], long* iflg);
}

namespace qel {

namespace {

// The package's codes
constexpr long gctp_tm = 9, gctp_lamcc = 4, gctp_hom = 20, gctp_som = 22;
constexpr long gctp_feet = 1, gctp_int_feet = 5;
constexpr long clarke_1866 = 0;
constexpr double us_survey_foot = 1200.0 / 3937.0;  // metres

constexpr double clarke_a = 6378206.4, clarke_b = 6356583.8;  // Clarke 1866
constexpr double michigan_scale = 1.0000382;

// u of the projection centre on the Clarke 1866 ellipsoid (m):
// u_c = (A/B) atan(sqrt(D^2 - 1) / cos(alpha_c)), with
// B = sqrt(1 + e^2 cos^4(phi_c) / (1 - e^2)),
// A = a B k0 sqrt(1 - e^2) / (1 - e^2 sin^2(phi_c)),
// D = B sqrt(1 - e^2) / (cos(phi_c) sqrt(1 - e^2 sin^2(phi_c))).
double hom_centre_u(const spcs27_zone_row& r) {
    constexpr double a = clarke_a, b = clarke_b;
    const double e2 = 1.0 - (b * b) / (a * a);
    const double phic = r.lat0 * deg2rad_d, alpha = r.azimuth * deg2rad_d;
    const double s = std::sin(phic), c = std::cos(phic);
    const double B = std::sqrt(1.0 + e2 * c * c * c * c / (1.0 - e2));
    const double A = a * B * r.k0 * std::sqrt(1.0 - e2) / (1.0 - e2 * s * s);
    const double D = B * std::sqrt(1.0 - e2) / (c * std::sqrt(1.0 - e2 * s * s));
    const double uc = A / B * std::atan(std::sqrt(std::max(D * D - 1.0, 0.0)) / std::cos(alpha));
    return phic < 0.0 ? -uc : uc;
}

struct gctp_side {
    long sys = 0, zone = 0, unit = 0;
    std::array<double, 15> parm{};
};

bool side_of(const proj_record& p, gctp_side& s) {
    // 22 (LOCAL) is no system of the package: nothing to convert to or from
    if (p.hsystem < 0 || p.hsystem > 21) return false;
    s.sys = p.hsystem == 21 ? gctp_som : p.hsystem;
    s.zone = p.hzone;
    s.unit = p.hunits == 5 ? gctp_feet : p.hunits == 6 ? gctp_int_feet : p.hunits;
    if (p.hsystem != 2) return true;
    // state plane: the zone's own projection and NAD27 parameters
    const spcs27_zone_row* r = spcs27_find_zone(p.hzone);
    if (r == nullptr) {
        char num[16];
        std::snprintf(num, sizeof num, "%4d", p.hzone);
        std::cout << " IMPROPER STATE ZONE CODE-" << num << '\n';
        return false;
    }
    s.zone = 0;
    s.parm[4] = gctp_packed_dms(-r->lon0);  // east longitude
    s.parm[5] = gctp_packed_dms(r->lat0);
    s.parm[6] = r->fe_usft * us_survey_foot;
    s.parm[7] = r->fn_usft * us_survey_foot;
    if (r->proj == 'T') {
        s.sys = gctp_tm;
        s.parm[2] = r->k0;
    } else if (r->proj == 'L') {
        s.sys = gctp_lamcc;
        if (r->code >= 2111 && r->code <= 2113) {
            // Michigan's zones lie on the ellipsoid raised to the state's
            // mean elevation: Clarke 1866 scaled by 1.0000382
            s.parm[0] = clarke_a * michigan_scale;
            s.parm[1] = clarke_b * michigan_scale;
        }
        s.parm[2] = gctp_packed_dms(r->lat1);
        s.parm[3] = gctp_packed_dms(r->lat2);
    } else {
        // Hotine oblique Mercator, azimuth form: centre and azimuth of the central line
        s.sys = gctp_hom;
        s.parm[2] = r->k0;
        s.parm[3] = gctp_packed_dms(r->azimuth);
        s.parm[12] = 1.0;
        // The package measures u from the centre of the projection; the zone
        // measures it from the natural origin. The false origin moves by u_c,
        // the centre's u, along the azimuth.
        const double uc = hom_centre_u(*r);
        const double az = r->azimuth * deg2rad_d;
        s.parm[6] += uc * std::sin(az);
        s.parm[7] += uc * std::cos(az);
    }
    return true;
}

}  // namespace

double gctp_packed_dms(double degrees) {
    const double sign = degrees < 0.0 ? -1.0 : 1.0;
    const double v = std::fabs(degrees);
    double d = std::floor(v);
    double m = std::floor((v - d) * 60.0);
    // seconds to a millionth: the packed number (about 1e8) holds no more,
    // and 59.9999999 must not round up to a seconds field of 60
    double s = std::round(((v - d) * 60.0 - m) * 60.0 * 1e6) / 1e6;
    if (s >= 60.0) s -= 60.0, m += 1.0;
    if (m >= 60.0) m -= 60.0, d += 1.0;
    return sign * (d * 1000000.0 + m * 1000.0 + s);
}

long gctp_convert_point(double x, double y, const proj_record& from, const proj_record& to, double& xout,
                        double& yout) {
    gctp_side in, out;
    if (!side_of(from, in) || !side_of(to, out)) return -1;
    double incoor[2] = {x, y}, outcoor[2] = {0.0, 0.0};
    // a side with its own axes in parm[0], parm[1] takes them (spheroid code -1)
    long insph = in.parm[0] > 0.0 ? -1 : clarke_1866, outsph = out.parm[0] > 0.0 ? -1 : clarke_1866;
    long ipr = 0, jpr = 0, iflg = 0;
    char efile[] = "", pfile[] = "", fn27[] = "", fn83[] = "";
    gctp(incoor, &in.sys, &in.zone, in.parm.data(), &in.unit, &insph, &ipr, efile, &jpr, pfile, outcoor,
         &out.sys, &out.zone, out.parm.data(), &out.unit, &outsph, fn27, fn83, &iflg);
    if (iflg != 0) {
        // The package keeps a projection whose set-up failed as if it were set
        // up, and would give the next points (0, 0) without an error: a silent
        // call with another projection (UTM zone 1) makes it set up afresh.
        double gin[2] = {0.0, 0.0}, gout[2] = {0.0, 0.0}, gparm[15] = {};
        long geo = 0, zone = 0, deg_unit = 4, quiet = -1, flag = 0;
        long gsph_in = clarke_1866, gsph_out = clarke_1866, geo_out = 1, zone_out = 1, unit_out = 2;
        double gparm_out[15] = {};
        gctp(gin, &geo, &zone, gparm, &deg_unit, &gsph_in, &quiet, efile, &quiet, pfile, gout, &geo_out,
             &zone_out, gparm_out, &unit_out, &gsph_out, fn27, fn83, &flag);
        return iflg;
    }
    xout = outcoor[0];
    yout = outcoor[1];
    return 0;
}

}  // namespace qel
