/*
 * Converts points between geographic coordinates and NAD83 state-plane metres for Lambert,
 * transverse Mercator and oblique Mercator zones. spcs83_setup turns a zone code into an
 * spcs83_zone holding the table row and the constants that do not depend on the point. The forward
 * and inverse formulas only read that zone, so setup must have returned ok before they are called.
 * The zone-list functions run setup on each code and print a line for one that fails, while the
 * _cs functions add grid convergence and scale factor to a prepared zone's result. Inside the
 * formulas longitude grows to the west, which fixes the sign of each longitude difference.
 */
#include "grid/state_plane.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "control/math_constants.hpp"

namespace qel {

namespace {

// GRS 80
constexpr double a = 6378137.0;
constexpr double inv_f = 298.257222101;
// Equals 2f - f^2 for the flattening f = 1/inv_f: 0.00670562 - 0.00001124 = 0.00669438. The
// ellipsoid constants here are written out separately, so a change to one needs the others changed
// with it.
constexpr double e2 = 0.006694380022900787;
constexpr double b_over_a_inv = 0.9966471893188177;  // b/a of the transverse Mercator inverse
const double e = std::sqrt(e2);

// Isometric latitude q(phi) and w(phi) = sqrt(1 - e^2 sin^2 phi).
double q_of(double phi) {
    const double s = std::sin(phi);
    // The first logarithm is the value on a sphere, the second the correction for the ellipsoid. q
    // is 0 at the equator and has no finite value at the poles, where 1 - s or 1 + s becomes 0.
    return 0.5 * (std::log((1.0 + s) / (1.0 - s)) - e * std::log((1.0 + e * s) / (1.0 - e * s)));
}
double w_of(double phi) {
    const double s = std::sin(phi);
    return std::sqrt(1.0 - e2 * s * s);
}

void lambert_constants(const spcs_zone_row& r, spcs83_zone& z) {
    const double phi1 = r.c[3] / rad2deg_d, phi2 = r.c[4] / rad2deg_d, phib = r.c[5] / rad2deg_d;
    const double w1 = w_of(phi1), w2 = w_of(phi2), q1 = q_of(phi1), q2 = q_of(phi2);
    // n = sin(phi0) = ln(w2 cos(phi1) / (w1 cos(phi2))) / (q2 - q1); with one
    // standard parallel (phi1 = phi2) the ratio tends to sin(phi1).
    z.n = phi1 == phi2 ? std::sin(phi1) : std::log(w2 * std::cos(phi1) / (w1 * std::cos(phi2))) / (q2 - q1);
    // K is the radius of the equator's arc, where q = 0. This choice makes the scale exactly 1 on
    // the first standard parallel: there R = a cos(phi1) / (w1 n), which lambert_fwd_cs turns into
    // k = 1.
    z.K = a * std::cos(phi1) * std::exp(z.n * q1) / (w1 * z.n);
    // Radius of the parallel through the latitude of origin. On the central meridian at that
    // latitude R = Rb and the northing is just the false northing.
    z.Rb = z.K / std::exp(z.n * q_of(phib));
}

// Meridian-arc series of the transverse Mercator in the third flattening n.
void tm_constants(const spcs_zone_row& r, spcs83_zone& z) {
    // The HI 5 row takes a scale of exactly 1 and its c[3] is not read. Elsewhere c[3] is the
    // scale denominator: 10000 gives k0 = 0.9999.
    z.k0 = std::strncmp(r.abbr, "HI 5", 4) == 0 ? 1.0 : 1.0 - 1.0 / r.c[3];
    z.phi0 = r.c[2] / rad2deg_d;
    // forward: b = a(1 - f)
    {
        const double b = a * (1.0 - 1.0 / inv_f);
        const double n = (a - b) / (a + b), n2 = n * n;
        z.r_fwd = a * (1.0 - n) * (1.0 - n2) * (1.0 + 9.0 * n2 / 4.0 + 225.0 * n2 * n2 / 64.0);
        z.mu2 = -3.0 * n / 2.0 + 9.0 * n2 * n / 16.0;
        z.mu4 = 15.0 * n2 / 16.0 - 15.0 * n2 * n2 / 32.0;
        z.mu6 = -35.0 * n2 * n / 48.0;
        const double p = z.phi0;
        // Meridian arc from the equator to the latitude of origin, without k0: spcs83_forward
        // applies k0 to the difference of two arcs.
        z.s_phi0 =
            z.r_fwd * (p + z.mu2 * std::sin(2 * p) + z.mu4 * std::sin(4 * p) + z.mu6 * std::sin(6 * p));
    }
    // inverse: b = 0.9966471893188177 a
    {
        const double b = b_over_a_inv * a;
        const double n = (a - b) / (a + b), n2 = n * n, n3 = n2 * n, n4 = n2 * n2;
        z.r_inv = a * (1.0 - n) * (1.0 - n2) * (1.0 + 9.0 * n2 / 4.0 + 225.0 * n4 / 64.0);
        const double mu2 = -3.0 * n / 2.0 + 9.0 * n3 / 16.0, mu4 = 15.0 * n2 / 16.0 - 15.0 * n4 / 32.0;
        const double mu6 = -35.0 * n3 / 48.0, mu8 = 315.0 * n4 / 512.0;
        // Regroups the sines of 2p, 4p, 6p and 8p as sin p cos p times a polynomial in cos^2 p.
        // For example sin 4p = sin p cos p (8 cos^2 p - 4), so mu4 adds -4 mu4 to u0 and 8 mu4 to
        // u2.
        const double u0 = 2.0 * (mu2 - 2.0 * mu4 + 3.0 * mu6 - 4.0 * mu8);
        const double u2 = 8.0 * (mu4 - 4.0 * mu6 + 10.0 * mu8);
        const double u4 = 32.0 * (mu6 - 6.0 * mu8);
        const double u6 = 128.0 * mu8;
        // Coefficients of the opposite series, from rectifying latitude back to geodetic latitude,
        // regrouped below in the same way for spcs83_inverse.
        const double b2 = 3.0 * n / 2.0 - 27.0 * n3 / 32.0, b4 = 21.0 * n2 / 16.0 - 55.0 * n4 / 32.0;
        const double b6 = 151.0 * n3 / 96.0, b8 = 1097.0 * n4 / 512.0;
        z.v0 = 2.0 * (b2 - 2.0 * b4 + 3.0 * b6 - 4.0 * b8);
        z.v2 = 8.0 * (b4 - 4.0 * b6 + 10.0 * b8);
        z.v4 = 32.0 * (b6 - 6.0 * b8);
        z.v6 = 128.0 * b8;
        const double p = z.phi0, c2 = std::cos(p) * std::cos(p);
        // Unlike s_phi0 this arc already contains k0, because the inverse adds it to a grid
        // northing before dividing by k0 r_inv.
        z.s0_inv = z.k0 * z.r_inv * (p + std::sin(p) * std::cos(p) * (u0 + c2 * (u2 + c2 * (u4 + c2 * u6))));
    }
}

// Derives the oblique Mercator constants from the centre point and the azimuth of the central
// line. The azimuth c[3] is already in radians, so it is not divided by rad2deg_d like the two
// angles beside it.
void obmerc_constants(const spcs_zone_row& r, spcs83_zone& z) {
    const double phic = r.c[4] / rad2deg_d, lamc = r.c[0] / rad2deg_d, alpha = r.c[3];
    z.k0 = 1.0 - 1.0 / r.c[5];
    const double sc = std::sin(phic), cc = std::cos(phic), wc = std::sqrt(1.0 - e2 * sc * sc);
    z.B = std::sqrt(1.0 + e2 * cc * cc * cc * cc / (1.0 - e2));
    z.A = a * z.B * std::sqrt(1.0 - e2) / (wc * wc);
    const double D = z.B * std::sqrt(1.0 - e2) / (wc * cc);
    // D is 1 for a centre on the equator and larger elsewhere. Clamping keeps a rounding error
    // just below 1 from putting a NaN into W0 and lam0.
    const double d2m1 = std::max(D * D - 1.0, 0.0);
    z.W0 = std::log(D + std::sqrt(d2m1)) - z.B * q_of(phic);
    z.sin_g0 = cc * std::sin(alpha) * a / (wc * z.A);
    z.cos_g0 = std::sqrt(1.0 - z.sin_g0 * z.sin_g0);
    // Replaces the longitude of the centre that spcs83_setup stored with the longitude from which
    // the formulas count, where the central line has u = 0.
    z.lam0 = lamc + std::asin(std::sqrt(d2m1) * z.sin_g0 / z.cos_g0) / z.B;
    z.kab = z.k0 * z.A / z.B;
    z.sin_az = std::sin(alpha);
    z.cos_az = std::cos(alpha);
    // conformal to geodetic latitude, as a series in cos^2(chi)
    const double e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
    const double c4 = 7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0;
    const double c6 = 7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0;
    const double c8 = 4279.0 * e8 / 161280.0;
    // g0 to g6 use the same regrouping as the transverse Mercator series, with c4, c6 and c8 as
    // the coefficients of sin 4chi, sin 6chi and sin 8chi.
    z.g0 =
        2.0 * (e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0) - 4.0 * c4 + 6.0 * c6 - 8.0 * c8;
    z.g2 = 8.0 * c4 - 32.0 * c6 + 80.0 * c8;
    z.g4 = 32.0 * c6 - 192.0 * c8;
    z.g6 = 128.0 * c8;
}

void print_code_line(const char* text, int code) {
    char num[16];
    // Pads to at least four columns: 401 prints as " 401". A longer number is printed whole, and
    // the buffer has room for any 32-bit int.
    std::snprintf(num, sizeof num, "%4d", code);
    std::cout << text << num << '\n';
}

}  // namespace

// On failure z is left as it was. Accepting just T, L and O matters later, because the conversions
// treat whatever is neither L nor T as oblique Mercator.
spcs_zone_status spcs83_setup(int code, spcs83_zone& z) {
    const spcs_zone_row* r = spcs_find_zone(code);
    if (r == nullptr) return spcs_zone_status::not_found;
    if (r->proj != 'T' && r->proj != 'L' && r->proj != 'O') return spcs_zone_status::no_constants;
    // Clears constants of another projection left by an earlier use of z. The row pointer refers
    // to the static table, so copies of z stay valid.
    z = spcs83_zone{};
    z.row = r;
    z.lam0 = r->c[0] / rad2deg_d;
    if (r->proj == 'L') lambert_constants(*r, z);
    if (r->proj == 'T') tm_constants(*r, z);
    if (r->proj == 'O') obmerc_constants(*r, z);
    return spcs_zone_status::ok;
}

void spcs_zone_message(spcs_zone_status s, int code, bool inverse) {
    if (s == spcs_zone_status::not_found)
        print_code_line(inverse ? "0IMPROPER STATE ZONE CODE-" : " IMPROPER STATE ZONE CODE-", code);
    else if (s == spcs_zone_status::no_constants)
        print_code_line(inverse ? "0THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -"
                                : " THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -",
                        code);
}

void spcs83_forward(const spcs83_zone& z, double phi, double lam, double& northing, double& easting) {
    const spcs_zone_row& r = *z.row;
    if (r.proj == 'L') {
        // R = K / exp(n q(phi)), theta = (lambda0 - lambda) n
        const double R = z.K / std::exp(z.n * q_of(phi));
        // Positive east of the central meridian, where the west longitude is smaller, so the
        // easting then exceeds the false easting.
        const double theta = (z.lam0 - lam) * z.n;
        northing = r.c[2] + z.Rb - R * std::cos(theta);
        easting = r.c[1] + R * std::sin(theta);
    } else if (r.proj == 'T') {
        const double t = std::tan(phi), t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
        const double c = std::cos(phi), s = std::sin(phi);
        const double eta2 = e2 / (1.0 - e2) * c * c, eta4 = eta2 * eta2;
        const double nu = a / std::sqrt(1.0 - e2 * s * s);
        // Negative east of the central meridian, the reverse of theta above, which is why the
        // easting below subtracts its series.
        const double L = (lam - z.lam0) * c, L2 = L * L;
        // S(phi) = r [phi + mu2 sin 2phi + mu4 sin 4phi + mu6 sin 6phi]
        const double S = z.r_fwd * (phi + z.mu2 * std::sin(2 * phi) + z.mu4 * std::sin(4 * phi) +
                                    z.mu6 * std::sin(6 * phi));
        northing = r.c[4] + z.k0 * (S - z.s_phi0) +
                   z.k0 * nu * (t / 2.0) * L2 *
                       (1.0 + L2 * ((5.0 - t2 + 9.0 * eta2 + 4.0 * eta4) / 12.0 +
                                    (61.0 - 58.0 * t2 + t4 + (270.0 - 330.0 * t2) * eta2) * L2 / 360.0));
        easting = r.c[1] - z.k0 * nu * L *
                               (1.0 + L2 * ((1.0 - t2 + eta2) / 6.0 +
                                            ((5.0 - 18.0 * t2 + t4 + (14.0 - 58.0 * t2) * eta2) / 120.0 +
                                             (61.0 - 479.0 * t2 + 179.0 * t4 - t6) * L2 / 5040.0) *
                                                L2));
    } else {
        // oblique Mercator: (u, v) on the aposphere, turned by the azimuth
        const double Q = z.B * q_of(phi) + z.W0;
        // With dl = 0 and Q = 0 both u and v are 0, so that point, and not the zone's centre,
        // receives the false northing and easting.
        const double dl = z.B * (lam - z.lam0);
        const double sh = std::sinh(Q), ch = std::cosh(Q);
        const double u = z.kab * std::atan((sh * z.cos_g0 - std::sin(dl) * z.sin_g0) / std::cos(dl));
        const double v = z.kab / 2.0 *
                         std::log((ch - sh * z.sin_g0 - z.cos_g0 * std::sin(dl)) /
                                  (ch + sh * z.sin_g0 + z.cos_g0 * std::sin(dl)));
        northing = r.c[2] + u * z.cos_az - v * z.sin_az;
        easting = r.c[1] + v * z.cos_az + u * z.sin_az;
    }
}

void spcs83_inverse(const spcs83_zone& z, double northing, double easting, double& phi, double& lam) {
    const spcs_zone_row& r = *z.row;
    if (r.proj == 'L') {
        // Rp is measured from the apex of the cone down the central meridian and Ep across it. The
        // angle from the arctangent is right for points below the apex, where Rp is positive.
        const double Rp = z.Rb + r.c[2] - northing, Ep = easting - r.c[1];
        const double theta = std::atan(Ep / Rp);
        lam = z.lam0 - theta / z.n;
        const double R = std::sqrt(Rp * Rp + Ep * Ep);
        const double q = std::log(z.K / R) / z.n;
        // sin(phi) from q by exactly three Newton steps
        const double x = std::exp(2.0 * q);
        // The start value is tanh(q), the exact sine of latitude on a sphere (e = 0). The
        // ellipsoid shifts it slightly, and the steps below remove that shift without a
        // convergence test.
        double s = (x - 1.0) / (x + 1.0);
        for (int it = 0; it < 3; ++it) {
            const double f =
                0.5 * (std::log((1.0 + s) / (1.0 - s)) - e * std::log((1.0 + e * s) / (1.0 - e * s))) - q;
            const double df = 1.0 / (1.0 - s * s) - e2 / (1.0 - e2 * s * s);
            s -= f / df;
        }
        phi = std::asin(s);
    } else if (r.proj == 'T') {
        // Rectifying latitude of the point on the central meridian with this northing. The next
        // series turns it into the footpoint latitude pf, at which t, nu and eta are then taken.
        const double om = (northing - r.c[4] + z.s0_inv) / (z.k0 * z.r_inv);
        const double co2 = std::cos(om) * std::cos(om);
        const double pf =
            om + std::sin(om) * std::cos(om) * (z.v0 + co2 * (z.v2 + co2 * (z.v4 + co2 * z.v6)));
        const double t = std::tan(pf), t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
        const double c = std::cos(pf), s = std::sin(pf);
        const double eta2 = e2 / (1.0 - e2) * c * c, eta4 = eta2 * eta2;
        const double nu = a / std::sqrt(1.0 - e2 * s * s);
        // Positive to the east, hence the minus sign in lam. On the central meridian Q = 0, so phi
        // = pf and lam = lam0.
        const double Q = (easting - r.c[1]) / (z.k0 * nu), Q2 = Q * Q;
        phi = pf -
              (t / 2.0) * (1.0 + eta2) * Q2 *
                  (1.0 - Q2 * (5.0 + 3.0 * t2 + eta2 - 4.0 * eta4 - 9.0 * t2 * eta2) / 12.0 +
                   Q2 * Q2 * (61.0 + 90.0 * t2 + 45.0 * t4 + (46.0 - 252.0 * t2 - 60.0 * t4) * eta2) / 360.0);
        lam = z.lam0 - Q *
                           (1.0 - Q2 * (1.0 + 2.0 * t2 + eta2) / 6.0 +
                            Q2 * Q2 * (5.0 + 28.0 * t2 + 24.0 * t4 + (6.0 + 8.0 * t2) * eta2) / 120.0 -
                            Q2 * Q2 * Q2 * (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6) / 5040.0) /
                           c;
    } else {
        const double de = easting - r.c[1], dn = northing - r.c[2];
        // Undoes the rotation by the azimuth and the factor kab, giving v and u as pure numbers.
        const double vp = (z.cos_az * de - z.sin_az * dn) / z.kab;
        const double up = (z.sin_az * de + z.cos_az * dn) / z.kab;
        const double shv = std::sinh(vp), chv = std::cosh(vp);
        const double Q = 0.5 * std::log((chv - shv * z.sin_g0 + z.cos_g0 * std::sin(up)) /
                                        (chv + shv * z.sin_g0 - z.cos_g0 * std::sin(up)));
        // The exponential of the isometric latitude, recovered by undoing Q = B q + W0. E = 1
        // gives chi = 0, the equator.
        const double E = std::exp((Q - z.W0) / z.B);
        // conformal latitude chi, then the geodetic latitude by its series
        const double chi = 2.0 * std::atan((E - 1.0) / (E + 1.0));
        const double cc2 = std::cos(chi) * std::cos(chi);
        phi = chi + std::sin(chi) * std::cos(chi) * (z.g0 + cc2 * (z.g2 + cc2 * (z.g4 + cc2 * z.g6)));
        lam = z.lam0 - std::atan((z.sin_g0 * std::sin(up) + shv * z.cos_g0) / std::cos(up)) / z.B;
    }
}

// Needs an L zone: in others n and K stay 0, so gamma and k would come out as 0 without any
// message.
void lambert_fwd_cs(const spcs83_zone& z, double phi, double lam, double& northing, double& easting,
                    double& gamma, double& k) {
    spcs83_forward(z, phi, lam, northing, easting);
    // gamma = (lambda0 - lambda) n;  k = n R w(phi) / (a cos phi)
    gamma = (z.lam0 - lam) * z.n;
    const double R = z.K / std::exp(z.n * q_of(phi));
    k = z.n * R * w_of(phi) / (a * std::cos(phi));
}

void lambert_inv_cs(const spcs83_zone& z, double northing, double easting, double& phi, double& lam,
                    double& gamma, double& k) {
    spcs83_inverse(z, northing, easting, phi, lam);
    double n = 0.0, e_ = 0.0;
    // Convergence and scale depend on latitude and longitude, so they are computed at the point
    // just found; the recomputed northing and easting are dropped.
    lambert_fwd_cs(z, phi, lam, n, e_, gamma, k);
}

void tm_fwd_cs(const spcs83_zone& z, double phi, double lam, double& northing, double& easting, double& gamma,
               double& k) {
    spcs83_forward(z, phi, lam, northing, easting);
    const double t = std::tan(phi), t2 = t * t, c = std::cos(phi);
    const double eta2 = e2 / (1.0 - e2) * c * c, eta4 = eta2 * eta2;
    // On the central meridian L = 0, which gives gamma = 0 and k = k0. East of it L is negative,
    // so gamma is positive in the northern hemisphere.
    const double L = (lam - z.lam0) * c, L2 = L * L;
    // gamma = -t L [1 + L^2 ((1 + 3 eta^2 + 2 eta^4)/3 + (2 - t^2) L^2/15)]
    gamma = -t * L * (1.0 + L2 * ((1.0 + 3.0 * eta2 + 2.0 * eta4) / 3.0 + (2.0 - t2) * L2 / 15.0));
    // k = k0 [1 + (1 + eta^2) L^2/2 (1 + (5 - 4 t^2 + eta^2 (9 - 24 t^2)) L^2/12)]
    k = z.k0 *
        (1.0 + (1.0 + eta2) * L2 / 2.0 * (1.0 + (5.0 - 4.0 * t2 + eta2 * (9.0 - 24.0 * t2)) * L2 / 12.0));
}

void tm_inv_cs(const spcs83_zone& z, double northing, double easting, double& phi, double& lam, double& gamma,
               double& k) {
    spcs83_inverse(z, northing, easting, phi, lam);
    double n = 0.0, e_ = 0.0;
    tm_fwd_cs(z, phi, lam, n, e_, gamma, k);
}

int ll_to_spcs83(double lon, double lat, std::span<const int> zones, bool east_longitude, double& northing,
                 double& easting) {
    // An east longitude is expected as 0 to 360, since nothing later takes off a full turn: 240
    // becomes 120 west.
    if (east_longitude) lon = 360.0 - lon;
    int status = -1;
    for (std::size_t i = 0; i < zones.size() && i < 3 && zones[i] != 0; ++i) {
        spcs83_zone z;
        const spcs_zone_status s = spcs83_setup(zones[i], z);
        if (s != spcs_zone_status::ok) {
            spcs_zone_message(s, zones[i], false);
            continue;
        }
        spcs83_forward(z, lat / rad2deg_d, lon / rad2deg_d, northing, easting);
        // The loop goes on after a success, so a later code can overwrite the result, and a later
        // failure leaves the status at 0. An empty list returns -1 with the outputs untouched.
        status = 0;
    }
    return status;
}

// To pass the result back to ll_to_spcs83, multiply both angles by rad2deg_d and leave
// east_longitude false.
int spcs83_to_ll(double northing, double easting, std::span<const int> zones, double& lat, double& lon) {
    int status = -1;
    for (std::size_t i = 0; i < zones.size() && i < 3 && zones[i] != 0; ++i) {
        spcs83_zone z;
        const spcs_zone_status s = spcs83_setup(zones[i], z);
        if (s != spcs_zone_status::ok) {
            spcs_zone_message(s, zones[i], true);
            continue;
        }
        spcs83_inverse(z, northing, easting, lat, lon);
        status = 0;
    }
    return status;
}

// Goes on after a bad code so that each one among the first three gets its message. An empty list
// counts as valid and returns 0, whereas the conversions return -1 for it.
int spcs_zone_check(std::span<const int> zones) {
    int status = 0;
    for (std::size_t i = 0; i < zones.size() && i < 3 && zones[i] != 0; ++i) {
        spcs83_zone z;
        const spcs_zone_status s = spcs83_setup(zones[i], z);
        if (s != spcs_zone_status::ok) {
            spcs_zone_message(s, zones[i], true);
            status = -1;
        }
    }
    return status;
}

const spcs_zone_row* spcs_find_zone(int code) {
    // Rows that cannot be selected carry code 0, so without this test a search for 0 could return
    // one of them.
    if (code == 0) return nullptr;
    for (const spcs_zone_row& r : spcs_zone_table)
        if (r.code == code) return &r;
    return nullptr;
}

// Same search on the NAD27 table. The pointer refers to the table itself: the caller does not own
// it.
const spcs27_zone_row* spcs27_find_zone(int code) {
    if (code == 0) return nullptr;
    for (const spcs27_zone_row& r : spcs27_zone_table)
        if (r.code == code) return &r;
    return nullptr;
}

}  // namespace qel
