#pragma once
// Points of the end-to-end tests placed by longitude and latitude: NAD83
// degrees into UTM zone 18 metres.
#include "control/array1.hpp"
#include "grid/proj_convert.hpp"

namespace qel::runtest {

// x, y converted in place; the conversion's count of failed points.
inline int geo_to_utm18(vec1<float>& x, vec1<float>& y, float avg_lat) {
    proj_record geo, utm;
    geo.hdatum = utm.hdatum = 1;
    geo.hsystem = 0;
    geo.hunits = 4;
    utm.hsystem = 1;
    utm.hzone = 18;
    return proj_convert(geo, utm, x, y, avg_lat);
}

}  // namespace qel::runtest
