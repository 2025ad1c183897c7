#pragma once
// Coordinate conversion between two projections (proj_record), in place.
//
// Both records must have the same horizontal datum; there is no datum
// shift. NAD83 points are converted by the model's own geographic, UTM and
// state-plane routines, with fixed units whatever hunits says (geographic:
// longitude and latitude in decimal degrees, west negative; UTM and state
// plane: easting and northing in metres). NAD27 points go through the
// cartographic package, in the units of the records' hunits. LOCAL points,
// and records of equal system, units and zone, are left as they are.
//
// UTM zones: a negative hzone is the zone of that number in the southern
// hemisphere (false northing 10 000 000 m), as the package reads it. The
// grid's average latitude picks the exceptional central meridians of the
// Norway and Svalbard areas and, for UTM to geographic, the polar cases.
//
// A point that cannot be converted (a zone that is not usable, an error of
// the package, a result that is not a number) keeps its coordinates; the
// conversion reports such points in a warning and returns their count.
// Pairs of systems that cannot be converted end the run.
#include <span>
#include <string>

#include "control/array1.hpp"
#include "grid/proj_record.hpp"

namespace qel {

// What the two projections belong to, for the message that ends the run
// when they cannot be converted: `from` the points' source (a file), `to`
// the target ("the grid"), `advice` a last line telling what would do.
// Empty texts are left out.
struct proj_names {
    std::string from;
    std::string to;
    std::string advice;
};

// "DATUM NAD83, SYSTEM UTM, ZONE 18, UNITS METERS": a projection as its
// block's words give it.
std::string proj_description(const proj_record& p);

// x and y hold the points' coordinates (the shorter of the two sets the
// count). Each is widened to double for the conversion and stored back in
// single precision. avg_lat: the grid's average latitude in degrees.
// Returns the number of points left unconverted (0 when all went well).
int proj_convert(const proj_record& from, const proj_record& to, std::span<float> x, std::span<float> y,
                 float avg_lat, const proj_names& names = {});
inline int proj_convert(const proj_record& from, const proj_record& to, vec1<float>& x, vec1<float>& y,
                        float avg_lat, const proj_names& names = {}) {
    return proj_convert(from, to, std::span<float>(x.data(), x.size()), std::span<float>(y.data(), y.size()),
                        avg_lat, names);
}

// The NAD83 conversions of proj_convert, without its tests of datum and
// equality. Returns the number of points left unconverted, not reported.
int proj_convert_own(const proj_record& from, const proj_record& to, std::span<float> x, std::span<float> y,
                     float avg_lat);

// Every point through the cartographic package (NAD27, Clarke 1866),
// without the tests of proj_convert; failed points are reported as by
// proj_convert. Returns their number.
int proj_convert_gctp(const proj_record& from, const proj_record& to, std::span<float> x, std::span<float> y);

}  // namespace qel
