#pragma once
// Universal Transverse Mercator coordinates, with Universal Polar
// Stereographic coordinates beyond the UTM latitude limits (north of 84,
// south of -80 degrees). Double precision throughout.
//
// Ellipsoid codes: 1 Clarke 1866 (NAD27), 2 GRS 80 (NAD83), 3 WGS 84. An
// unknown code prints "Unknown datum: " and the code on the console and
// leaves the outputs as they were.
namespace qel {

// UTM zone number (1..60; the inverse also accepts 61) and latitude band
// index: the nearest integer to (80 + lat)/8, the band's latitude being
// 8 band - 80 degrees.
struct utm_zone_pair {
    int zone = 0;
    int band = 0;
};

// Which false northing the forward conversion applies: that of the point's
// own hemisphere (10 000 000 m added to a negative northing), or that of a
// hemisphere fixed by the caller (0 north, 10 000 000 m south).
enum class utm_hemisphere { of_point, north, south };

// The zone pair of a position (degrees) and its central meridian (rad):
// (zone - 1) 6 - 177 degrees, with the Norway and Svalbard areas' own
// meridians and 0 beyond the UTM latitudes.
utm_zone_pair utm_central_meridian(double lon, double lat, double& central_meridian);

// Geographic (degrees) to easting and northing (m). zone is not used.
// Returns 0, or -1 for an unknown ellipsoid.
int ll_to_utm(double lon, double lat, double central_meridian, int zone, int ellipsoid, double& easting,
              double& northing, utm_hemisphere hemisphere = utm_hemisphere::of_point);

// Easting and northing (m) to longitude and latitude (degrees, east
// positive). The band picks the hemisphere (band latitude below 0: south)
// and the polar cases. The central meridian is the zone pair's
// (utm_zone_meridian), unless central_meridian (rad) is given: in the
// Norway and Svalbard areas the zone-pair rule and the position rule of
// utm_central_meridian can differ, and a caller that converted forward with
// the one passes it here to come back. Returns 0, or -1 after the console
// message for an unknown ellipsoid or a zone outside 1..61 ("Invalid grid
// zone format: ", then "Unable to translate UTM to LL").
int utm_to_ll(double easting, double northing, utm_zone_pair zp, int ellipsoid, double& lon, double& lat,
              const double* central_meridian = nullptr);

// The central meridian (rad) of a zone pair. Returns 0, or -1 after the
// console message for a zone outside 1..61.
int utm_zone_meridian(utm_zone_pair zp, double& central_meridian);

}  // namespace qel
