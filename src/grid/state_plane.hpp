#pragma once
// State-plane coordinates on NAD83 (GRS 80 ellipsoid), zone by zone, by the
// computations of NOAA Manual NOS NGS 5: Lambert conformal conic with two
// standard parallels, transverse Mercator by series in the third
// flattening, and the oblique Mercator of Alaska zone 1.
//
// Longitudes count positive to the west: degrees at the interface of
// ll_to_spcs83, radians everywhere else. Northings and eastings are metres.
//
// A zone list holds up to three zone codes and ends at the first 0. Each
// code is converted in turn; with several codes the last convertible one
// gives the result. A code not in the table prints
//   " IMPROPER STATE ZONE CODE-" and the code in four columns
// and a row without constants prints
//   " THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -" and the code
// on the console (the inverse and the zone check print "0" in place of the
// first blank); the outputs are then not set.
#include <span>

#include "grid/spcs_tables.hpp"

namespace qel {

// A zone ready for conversion: its row and the constants derived from it.
struct spcs83_zone {
    const spcs_zone_row* row = nullptr;
    double lam0 = 0.0;  // central meridian (T, L) or of the central line (O), rad west
    // Lambert conformal conic
    double n = 0.0, K = 0.0, Rb = 0.0;
    // transverse Mercator
    double k0 = 0.0, phi0 = 0.0, r_fwd = 0.0, s_phi0 = 0.0, r_inv = 0.0, s0_inv = 0.0;
    double mu2 = 0.0, mu4 = 0.0, mu6 = 0.0;         // forward arc series
    double v0 = 0.0, v2 = 0.0, v4 = 0.0, v6 = 0.0;  // footpoint series (inverse)
    // oblique Mercator
    double B = 0.0, A = 0.0, W0 = 0.0, sin_g0 = 0.0, cos_g0 = 0.0, kab = 0.0;
    double sin_az = 0.0, cos_az = 0.0, g0 = 0.0, g2 = 0.0, g4 = 0.0, g6 = 0.0;
};

// Why a zone code cannot be converted.
enum class spcs_zone_status { ok, not_found, no_constants };

// Looks the code up and derives its constants; no message.
spcs_zone_status spcs83_setup(int code, spcs83_zone& z);

// The console line for a zone that cannot be converted; inverse selects the
// "0" form of the inverse and the zone check.
void spcs_zone_message(spcs_zone_status s, int code, bool inverse);

// One point through one prepared zone (latitude, west longitude in rad).
void spcs83_forward(const spcs83_zone& z, double lat, double lon, double& northing, double& easting);
void spcs83_inverse(const spcs83_zone& z, double northing, double easting, double& lat, double& lon);

// One point with the grid convergence gamma (rad, positive where grid north
// lies west of true north: east of the central meridian in the north) and
// the point scale factor k, for Lambert ('L') and transverse Mercator ('T')
// zones; the inverse forms give them at the computed point. Latitude and
// west longitude in rad.
void lambert_fwd_cs(const spcs83_zone& z, double lat, double lon, double& northing, double& easting,
                    double& gamma, double& k);
void lambert_inv_cs(const spcs83_zone& z, double northing, double easting, double& lat, double& lon,
                    double& gamma, double& k);
void tm_fwd_cs(const spcs83_zone& z, double lat, double lon, double& northing, double& easting, double& gamma,
               double& k);
void tm_inv_cs(const spcs83_zone& z, double northing, double easting, double& lat, double& lon, double& gamma,
               double& k);

// Geographic (degrees) to state plane. east_longitude: lon is east
// positive and is taken as 360 - lon degrees west. Returns 0 when a zone of
// the list converted the point, -1 when none did.
int ll_to_spcs83(double lon, double lat, std::span<const int> zones, bool east_longitude, double& northing,
                 double& easting);

// State plane to geographic: latitude and west longitude in radians.
// Returns 0 or -1 as ll_to_spcs83.
int spcs83_to_ll(double northing, double easting, std::span<const int> zones, double& lat, double& lon);

// 0 when every code of the list can be converted, else -1 after the
// messages.
int spcs_zone_check(std::span<const int> zones);

}  // namespace qel
