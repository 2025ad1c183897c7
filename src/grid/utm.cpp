/*
 * Converts positions between geographic degrees and easting and northing in metres, with a
 * transverse Mercator series at UTM latitudes and polar stereographic formulas beyond them. Both
 * directions share the ellipsoid constants, the scale factors and the false origins, so a change
 * to one of these has to suit both. The forward conversion takes the central meridian in radians
 * from its caller, for example from utm_central_meridian. The inverse derives it from the zone
 * pair unless the caller passes one, and uses the band to choose hemisphere and formula.
 */
#include "grid/utm.hpp"

#include <cmath>
#include <iostream>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"

namespace qel {

namespace {

// Scale on the central meridian (UTM) and at the pole (UPS). The inverse divides by the same
// factors.
constexpr double k0_utm = 0.9996;
constexpr double k0_ups = 0.994;
constexpr double false_easting = 500000.0;
constexpr double false_northing_south = 10000000.0;
constexpr double ups_false_origin = 2000000.0;

// Semi-major axis in metres, squared first eccentricity and first eccentricity.
struct ellipsoid {
    double a, e2, e;
};

// On an unknown code el is left unset, so callers return before they use it or write an output.
bool ellipsoid_of(int code, ellipsoid& el) {
    double a = 0.0, b = 0.0;
    switch (code) {
        case 1:
            a = 6378206.4, b = 6356583.8;
            break;  // Clarke 1866
        case 2:
            a = 6378137.0, b = 6356752.3;
            break;  // GRS 80
        case 3:
            a = 6378137.0, b = 6356752.31425;
            break;  // WGS 84
        default:
            std::cout << free_line("Unknown datum: ", code) << '\n';
            return false;
    }
    // The flattening gives the squared eccentricity as 2f - f^2; for code 3, f is about 0.0033528
    // and e2 about 0.0066944.
    const double f = 1.0 - b / a;
    el.a = a;
    el.e2 = 2.0 * f - f * f;
    el.e = std::sqrt(el.e2);
    return true;
}

// Nearest integer, halves away from zero.
int nearest(double v) {
    return static_cast<int>(std::lround(v));
}

// The central meridian rule (degrees): lambda longitude, phi latitude.
double meridian_rule(double lambda, double phi, int zone) {
    // Meridian 0 for the polar formulas, which then measure longitude from Greenwich.
    if (phi < -80.0 || phi > 84.0) return 0.0;
    if (phi > 72.0 && lambda > 0.0 && lambda < 42.0) {  // Svalbard
        // Each special meridian is the middle of its strip, for example 15 for 9 to 21 degrees.
        if (lambda < 9.0) return 4.5;
        if (lambda < 21.0) return 15.0;
        if (lambda < 33.0) return 27.0;
        return 37.5;
    }
    if (phi > 56.0 && phi < 64.0 && lambda > 0.0 && lambda < 12.0)  // Norway
        return lambda < 3.0 ? 1.5 : 7.5;
    // Middle of a regular six-degree zone: zone 1 gives -177, zone 31 gives 3.
    return (zone - 1) * 6.0 - 177.0;
}

// (1 + e)^(1+e) (1 - e)^(1-e), the polar stereographic constant
double ups_c(double e) {
    return std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e);
}

}  // namespace

// Example: longitude -75.5, latitude 36 gives 104.5 / 6 = 17.4, so zone 18, and 116 / 8 = 14.5,
// rounded to band 15; the meridian is -75 degrees. Longitude 180 gives zone 61. The zone number is
// not changed in the Norway and Svalbard areas, only the meridian is.
utm_zone_pair utm_central_meridian(double lon, double lat, double& central_meridian) {
    utm_zone_pair zp;
    zp.zone = static_cast<int>((180.0 + lon) / 6.0) + 1;
    zp.band = nearest((80.0 + lat) / 8.0);
    central_meridian = meridian_rule(lon, lat, zp.zone) * deg2rad_d;
    return zp;
}

int utm_zone_meridian(utm_zone_pair zp, double& central_meridian) {
    if (zp.zone < 1 || zp.zone > 61) {
        std::cout << free_line("Invalid grid zone format: ", zp.zone, zp.band) << '\n';
        return -1;
    }
    // The rule is fed the zone's western edge and the band's latitude in place of a real position,
    // so its strict comparisons can decide differently than for a point inside the zone.
    central_meridian = meridian_rule((zp.zone - 1) * 6.0 - 180.0, 8.0 * zp.band - 80.0, zp.zone) * deg2rad_d;
    return 0;
}

int ll_to_utm(double lon, double lat, double central_meridian, int /*zone*/, int ellipsoid_code,
              double& easting, double& northing, utm_hemisphere hemisphere) {
    ellipsoid el;
    if (!ellipsoid_of(ellipsoid_code, el)) return -1;
    const double a = el.a, e2 = el.e2, e = el.e;
    const double phi = lat * deg2rad_d, lam = lon * deg2rad_d, lam0 = central_meridian;

    if (lat > 84.0 || lat < -80.0) {
        // polar stereographic: rho = 2 a k0 sqrt((1-s)/(1+s) ((1+es)/(1-es))^e) / sqrt(c)
        const bool north = lat > 84.0;
        // Flipping the latitude's sign in the south lets one formula serve both poles; rho is the
        // map distance from the pole and becomes 0 there.
        const double s = std::sin(north ? phi : -phi);
        const double rho = 2.0 * a * k0_ups *
                           std::sqrt((1.0 - s) / (1.0 + s) * std::pow((1.0 + e * s) / (1.0 - e * s), e)) /
                           std::sqrt(ups_c(e));
        easting = ups_false_origin + rho * std::sin(lam - lam0);
        // Along the central meridian northing falls away from the north pole and grows away from
        // the south pole, hence the two signs.
        northing = north ? ups_false_origin - rho * std::cos(lam - lam0)
                         : ups_false_origin + rho * std::cos(lam - lam0);
        return 0;
    }

    // transverse Mercator series
    const double ep2 = e2 / (1.0 - e2);
    const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
    const double N = a / std::sqrt(1.0 - e2 * s * s);
    // A is the longitude offset scaled by cos(latitude). The difference is not wrapped, so lon and
    // the meridian must be counted on the same turn.
    const double T = t * t, G = ep2 * c * c, A = (lam - lam0) * c;
    const double e4 = e2 * e2, e6 = e4 * e2;
    // Length of the meridian arc from the equator, negative in the south. On the central meridian
    // A is 0, so easting is 500000 and northing is 0.9996 M.
    const double M = a * ((1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi -
                          (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi) +
                          (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi) -
                          (35.0 * e6 / 3072.0) * std::sin(6.0 * phi));
    const double A2 = A * A, A3 = A2 * A, A4 = A2 * A2, A5 = A4 * A, A6 = A3 * A3;
    easting =
        k0_utm * N *
            (A + (1.0 - T + G) * A3 / 6.0 + (5.0 - 18.0 * T + T * T + 72.0 * G - 58.0 * ep2) * A5 / 120.0) +
        false_easting;
    northing = k0_utm * (M + N * t *
                                 (A2 / 2.0 + (5.0 - T + 9.0 * G + 4.0 * G * G) * A4 / 24.0 +
                                  (61.0 - 58.0 * T + T * T + 600.0 * G - 330.0 * ep2) * A6 / 720.0));
    switch (hemisphere) {
        case utm_hemisphere::of_point:
            if (northing < 0.0) northing += false_northing_south;
            break;
        case utm_hemisphere::north:
            break;
        case utm_hemisphere::south:
            // Added to positive northings too, so a grid across the equator stays continuous: 1000
            // m north of it becomes 10 001 000.
            northing += false_northing_south;
            break;
    }
    return 0;
}

int utm_to_ll(double easting, double northing, utm_zone_pair zp, int ellipsoid_code, double& lon, double& lat,
              const double* central_meridian) {
    ellipsoid el;
    if (!ellipsoid_of(ellipsoid_code, el)) return -1;
    if (zp.zone < 1 || zp.zone > 61) {
        std::cout << free_line("Invalid grid zone format: ", zp.zone, zp.band) << '\n'
                  << free_line("Unable to translate UTM to LL") << '\n';
        return -1;
    }
    const double a = el.a, e2 = el.e2, e = el.e;
    const double e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
    const double phib = 8.0 * zp.band - 80.0;

    if (phib < -80.0 || phib > 84.0) {
        // polar stereographic inverse
        const double ex = easting - ups_false_origin, ny = northing - ups_false_origin;
        const double t = std::sqrt(ups_c(e)) * std::sqrt(ex * ex + ny * ny) / (2.0 * a * k0_ups);
        // Conformal latitude; the series below turns it into a first geographic latitude for the
        // iteration.
        const double chi = pi_d / 2.0 - 2.0 * std::atan(t);
        double phi = chi +
                     (e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0) * std::sin(2.0 * chi) +
                     (7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0) * std::sin(4.0 * chi) +
                     (7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0) * std::sin(6.0 * chi) +
                     (4279.0 * e8 / 161280.0) * std::sin(8.0 * chi);
        if (std::fabs(phi) > 1e-14) {
            // phi = pi/2 - 2 atan(t ((1 - e sin phi)/(1 + e sin phi))^(e/2)) until it settles;
            // the iteration converges in a few steps, the cap guards odd input
            for (int it = 0; it < 100; ++it) {
                const double sp = e * std::sin(phi);
                const double next =
                    pi_d / 2.0 - 2.0 * std::atan(t * std::pow((1.0 - sp) / (1.0 + sp), e / 2.0));
                // Stops before the assignment, so phi keeps a value within 1e-14 of the next one.
                if (std::fabs(next - phi) <= 1e-14) break;
                phi = next;
            }
        } else {
            phi = 0.0;
        }
        if (phib > 84.0) {
            lat = phi / deg2rad_d;
            lon = std::atan2(ex, -ny) / deg2rad_d;
        } else {
            lat = -phi / deg2rad_d;
            lon = std::atan2(ex, ny) / deg2rad_d;
        }
        return 0;
    }

    double lam0 = 0.0;
    // Example: longitude 5, latitude 60 converts forward with 7.5 degrees, but its pair, zone 31
    // and band 18, gives 3 here. Without the caller's meridian the longitude would not come back.
    if (central_meridian != nullptr)
        lam0 = *central_meridian;
    else
        utm_zone_meridian(zp, lam0);
    const double ep2 = e2 / (1.0 - e2);
    // Bands below 10 count as south, and their northing must include the 10 000 000 m offset.
    const double M = (phib < 0.0 ? northing - false_northing_south : northing) / k0_utm;
    const double mu = M / (a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0));
    const double r1 = std::sqrt(1.0 - e2);
    const double e1 = (1.0 - r1) / (1.0 + r1), e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_2 * e1_2;
    // footpoint latitude
    const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0) * std::sin(2.0 * mu) +
                        (21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0) * std::sin(4.0 * mu) +
                        (151.0 * e1_3 / 96.0) * std::sin(6.0 * mu) +
                        (1097.0 * e1_4 / 512.0) * std::sin(8.0 * mu);
    const double s1 = std::sin(phi1), c1 = std::cos(phi1), t1 = std::tan(phi1);
    const double G1 = ep2 * c1 * c1, T1 = t1 * t1;
    const double w = 1.0 - e2 * s1 * s1;
    const double N1 = a / std::sqrt(w), R1 = a * (1.0 - e2) / std::pow(w, 1.5);
    // Scaled distance from the central meridian. At easting 500000 it is 0, and the result is
    // exactly the footpoint latitude and lam0.
    const double D = (easting - false_easting) / (k0_utm * N1);
    const double D2 = D * D, D3 = D2 * D, D4 = D2 * D2, D5 = D4 * D, D6 = D3 * D3;
    const double phi =
        phi1 -
        (N1 * t1 / R1) *
            (D2 / 2.0 - (5.0 + 3.0 * T1 + 10.0 * G1 - 4.0 * G1 * G1 - 9.0 * ep2) * D4 / 24.0 +
             (61.0 + 90.0 * T1 + 298.0 * G1 + 45.0 * T1 * T1 - 252.0 * ep2 - 3.0 * G1 * G1) * D6 / 720.0);
    const double lam =
        lam0 + (D - (1.0 + 2.0 * T1 + G1) * D3 / 6.0 +
                (5.0 - 2.0 * G1 + 28.0 * T1 - 3.0 * G1 * G1 + 8.0 * ep2 + 24.0 * T1 * T1) * D5 / 120.0) /
                   c1;
    lon = lam / deg2rad_d;
    lat = phi / deg2rad_d;
    return 0;
}

}  // namespace qel
