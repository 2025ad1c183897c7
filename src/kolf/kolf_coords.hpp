#pragma once
// The coordinate-system group "Coordinates" of a model-data file (datum,
// units, zone and ellipsoid codes, radii, origin, local flag, WKT text), the
// flag that marks a vector dataset group's components as local, and the
// conversion between calendar dates and astronomical Julian days.
#include <hdf5.h>

#include <cstddef>

#include "kolf/kolf_types.hpp"

namespace qel {

inline constexpr const char* ko_coord_group_name = "Coordinates";
inline constexpr int ko_coord_version = 2;

// ---- the group ----
// Creates or opens "Coordinates" below file and writes "Version" = 2: 1, 0
// when the group cannot be made, or the negative status of the write.
[[nodiscard]] int koCreateCoordinateGroup(hid_t file, hid_t& group);
[[nodiscard]] hid_t koOpenCoordinateGroup(hid_t file, hid_t& group);
// version := "Version"; a group without one is version 1 and gives 0.
[[nodiscard]] int koGetCoordVersion(hid_t group, int& version);

// ---- integer codes (setters create or overwrite) ----
[[nodiscard]] int koSetHorizDatum(hid_t group, int code);
[[nodiscard]] int koGetHorizDatum(hid_t group, int& code);
[[nodiscard]] int koSetHorizUnits(hid_t group, int code);
[[nodiscard]] int koGetHorizUnits(hid_t group, int& code);
[[nodiscard]] int koSetVertDatum(hid_t group, int code);
[[nodiscard]] int koGetVertDatum(hid_t group, int& code);
[[nodiscard]] int koSetVertUnits(hid_t group, int code);
[[nodiscard]] int koGetVertUnits(hid_t group, int& code);
[[nodiscard]] int koSetLatitude(hid_t group, int code);
[[nodiscard]] int koGetLatitude(hid_t group, int& code);
[[nodiscard]] int koSetLongitude(hid_t group, int code);
[[nodiscard]] int koGetLongitude(hid_t group, int& code);
[[nodiscard]] int koSetUtmZone(hid_t group, int code);
[[nodiscard]] int koGetUtmZone(hid_t group, int& code);
[[nodiscard]] int koSetSpcZone(hid_t group, int code);
[[nodiscard]] int koGetSpcZone(hid_t group, int& code);
[[nodiscard]] int koSetHpgnArea(hid_t group, int code);
[[nodiscard]] int koGetHpgnArea(hid_t group, int& code);
[[nodiscard]] int koSetEllipse(hid_t group, int code);
[[nodiscard]] int koGetEllipse(hid_t group, int& code);

// ---- real values (setters only create: an existing attribute makes them fail) ----
[[nodiscard]] int koSetLatitudeValue(hid_t group, double value);
[[nodiscard]] int koGetLatitudeValue(hid_t group, double& value);
[[nodiscard]] int koSetLongitudeValue(hid_t group, double value);
[[nodiscard]] int koGetLongitudeValue(hid_t group, double& value);
[[nodiscard]] int koSetMajorR(hid_t group, double value);
[[nodiscard]] int koGetMajorR(hid_t group, double& value);
[[nodiscard]] int koSetMinorR(hid_t group, double value);
[[nodiscard]] int koGetMinorR(hid_t group, double& value);

// ---- local flag and WKT ----
[[nodiscard]] int koSetCoordLocal(hid_t group, bool local);
[[nodiscard]] int koGetCoordLocal(hid_t group, bool& local);
[[nodiscard]] int koSetWkt(hid_t group, const char* text);
// length := characters of "WKT" without the terminating zero.
[[nodiscard]] int koGetWktStringSize(hid_t group, int& length);
// Copies "WKT" with its zero into text of size characters; -4301 (nothing
// copied) when it does not fit.
[[nodiscard]] int koGetWkt(hid_t group, char* text, std::size_t size);

// ---- vector dataset groups ----
[[nodiscard]] int koWriteLocalCoords(hid_t group);
[[nodiscard]] int koReadLocalCoords(hid_t group, bool& local);

// ---- calendar ----
// era: true anno Domini, false before Christ; years count from 1 in either
// era. Dates up to 4 October 1582 are Julian, from 15 October 1582
// Gregorian. julian := the astronomical Julian day (2451545.0 for
// 2000-01-01 12:00). 1, or -1 for a date that does not exist (year 0, the
// days skipped in October 1582, a month, day, hour, minute or second out of range).
[[nodiscard]] int koCalendarToJulian(bool era, int year, int month, int day, int hour, int minute, int second,
                                     double& julian);
// The calendar date of a Julian day to the nearest second; a time that
// rounds up to midnight carries into the next day, month and year. 1.
[[nodiscard]] int koJulianToCalendar(bool& era, int& year, int& month, int& day, int& hour, int& minute,
                                     int& second, double julian);

}  // namespace qel
