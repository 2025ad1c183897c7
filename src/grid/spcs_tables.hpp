#pragma once
// The state-plane zone tables, embedded in the program.
//
// NAD83 (spcs_zone_table), in the order of the state-plane routines' table:
// four-digit zone code (0 in rows that cannot be selected), abbreviation,
// projection ('T' transverse Mercator, 'L' Lambert conformal conic,
// 'O' oblique Mercator, 'N' no constants) and six constants:
//   T: central meridian (deg west), false easting (m), latitude of origin
//      (deg), scale denominator SD (k0 = 1 - 1/SD), false northing (m), 0
//   L: central meridian (deg west), false easting (m), false northing (m),
//      southern and northern standard parallels (deg), latitude of origin (deg)
//   O: longitude of the centre (deg west), false easting (m), false
//      northing (m), azimuth of the central line (rad), latitude of the
//      centre (deg), scale denominator
//
// NAD27 (spcs27_zone_table): Clarke 1866, false origins in US survey feet.
#include <array>

namespace qel {

struct spcs_zone_row {
    int code;
    char abbr[5];
    char proj;
    double c[6];
};

inline constexpr int spcs_zone_count = 135;
extern const std::array<spcs_zone_row, spcs_zone_count> spcs_zone_table;

struct spcs27_zone_row {
    int code;
    char proj;       // 'T', 'L' or 'O'
    double lon0;     // central meridian or longitude of the centre, deg west
    double lat0;     // latitude of origin or of the centre, deg
    double k0;       // scale factor at the central line (T, O)
    double lat1;     // southern standard parallel (L), deg
    double lat2;     // northern standard parallel (L), deg
    double fe_usft;  // false easting, US survey feet
    double fn_usft;  // false northing, US survey feet
    double azimuth;  // azimuth of the central line (O), deg
};

inline constexpr int spcs27_zone_count = 124;
extern const std::array<spcs27_zone_row, spcs27_zone_count> spcs27_zone_table;

// The row of a zone code, or nullptr; code 0 is never found.
const spcs_zone_row* spcs_find_zone(int code);
const spcs27_zone_row* spcs27_find_zone(int code);

}  // namespace qel
