#pragma once
// The projection of a model-data grid as the grid file describes it: the
// "Coordinates" group beside the grid, with integer attributes for the
// horizontal units, vertical datum and vertical units and a well-known-text
// (WKT) string of the horizontal coordinate system.
#include <string>
#include <string_view>

#include "grid/grid_geom.hpp"

namespace qel {

// The four-character zone code ("0901") of a state-plane zone name such as
// "florida_east_zone": underscores read as blanks, case ignored, and the
// first zone whose name begins with the given name (trailing blanks not
// counted) in the order of the name table. Without a match, and for an
// empty name, code is left unchanged.
void spcs_name2fips(std::string_view name, std::string& code);

// The texts parse_prj_wkt takes from a WKT string.
struct prj_wkt_texts {
    std::string datum;   // "NAD83", "NAD27" or the name as written
    std::string system;  // the name's part before its first "_", or "State Plane"
    std::string zone;    // the rest of the name, or the UTM zone number
};

// Sets hsystem, hzone and hdatum of p from the WKT's PROJCS name and DATUM
// name and returns the texts. A marker that is missing leaves its text
// empty and its fields unchanged. UTM names: "UTM_Zone_17_North" gives zone
// 17, "UTM_Zone_17_South" zone -17 (the southern hemisphere).
prj_wkt_texts parse_prj_wkt(std::string_view wkt, proj_record& p);

// Reads the "Coordinates" group of the computational grid's model-data file
// g.grid_file (beside the grid group: g.celltypes_path without its last two
// components), sets g.grid_proj from it and composes g.hproj_text
// ("datum, system, zone, units" in double quotes) and g.vproj_text
// ("datum, units" in double quotes). Without a coordinate group both texts
// are "Local, m" in double quotes. A file that cannot be opened changes
// nothing.
void parse_prj_text(grid_geom& g);

}  // namespace qel
