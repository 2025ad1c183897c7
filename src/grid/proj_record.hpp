#pragma once
// Projection of a set of coordinates: horizontal datum, coordinate system,
// zone and units of x and y, and vertical datum, units and offset of the
// elevations. Every input that carries coordinates owns one record; the grid's
// is grid_geom::grid_proj.
//
// hdatum, hsystem, hunits and vdatum count from 0; vunits counts from 1.
// The name tables below are fixed; proj_name() looks an entry up by its code
// and gives an empty text for a code outside the table.

#include <array>
#include <string_view>

namespace qel {

struct proj_record {
    int hdatum = 2;    // 0 NAD27, 1 NAD83, 2 LOCAL
    int hsystem = 22;  // 0..21 GCTP coordinate systems, 22 LOCAL
    int hzone = 0;     // UTM zone (negative: southern hemisphere) or state-plane zone code
    int hunits = 2;    // 0 RADIANS, 1 FEET, 2 METERS, 3 SECONDS, 4 DEGREES
    int vdatum = 9;    // 9 LOCAL
    int vunits = 2;    // 1 FEET, 2 METERS, 3 US_FEET, 4 INTL_FEET
    float voffset = 0.0f;
};

// Sets the record to a local projection in metres; hzone keeps its value.
inline void proj_defaults(proj_record& p) {
    p.hdatum = 2;
    p.hsystem = 22;
    p.hunits = 2;
    p.vdatum = 9;
    p.vunits = 2;
    p.voffset = 0.0f;
}

// A fixed name table: entry of code c is names[c - base].
template <std::size_t N>
struct proj_name_table {
    int base;
    std::array<std::string_view, N> names;
};

inline constexpr proj_name_table<3> hdatum_names{0, {"NAD27", "NAD83", "LOCAL"}};
inline constexpr proj_name_table<23> hsystem_names{0,
                                                   {"GEOGRAPHIC",
                                                    "UTM",
                                                    "STATE_PLANE",
                                                    "ALBERS_CONICAL_EQUAL-AREA",
                                                    "LAMBERT_CONFORMAL_CONIC",
                                                    "MERCATOR",
                                                    "POLAR_STEREOGRAPHIC",
                                                    "POLYCONIC",
                                                    "EQUIDISTANT_CONIC",
                                                    "TRANSVERSE_MERCATOR",
                                                    "STEREOGRAPHIC",
                                                    "LAMBERT_AZIMUTHAL_EQUAL-AREA",
                                                    "AZIMUTHAL_EQUIDISTANT",
                                                    "GNOMONIC",
                                                    "ORTHOGRAPHIC",
                                                    "GENERAL_VERTICAL_NEAR-SIDE_PERSPECTIVE",
                                                    "SINUSOIDAL",
                                                    "EQUIRECTANGULAR",
                                                    "MILLER_CYLINDRICAL",
                                                    "VAN_DER_GRINTEN_I",
                                                    "OBLIQUE_MERCATOR",
                                                    "SPACE_OBLIQUE_MERCATOR",
                                                    "LOCAL"}};
inline constexpr proj_name_table<7> hunits_names{
    0, {"RADIANS", "FEET", "METERS", "SECONDS", "DEGREES", "US_FEET", "INTL_FEET"}};
inline constexpr proj_name_table<10> vdatum_names{
    0, {"SWL", "MSL", "MTL", "MLLW", "MLW", "MHHW", "MHW", "NAVD88", "NGVD29", "LOCAL"}};
// The last two are "US_FEET" and "INTL_FEET" cut to the table's width of six.
inline constexpr proj_name_table<4> vunits_names{1, {"FEET", "METERS", "US_FEE", "INTL_F"}};

template <std::size_t N>
constexpr std::string_view proj_name(const proj_name_table<N>& t, int code) {
    const int i = code - t.base;
    if (i < 0 || i >= static_cast<int>(N)) return {};
    return t.names[static_cast<std::size_t>(i)];
}

}  // namespace qel
