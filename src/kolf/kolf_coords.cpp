// The "Coordinates" group, the local-components flag and calendar conversion.
#include "kolf/kolf_coords.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"

namespace qel {

int koCreateCoordinateGroup(hid_t file, hid_t& group) {
    group = kopCreateGroupPath(file, ko_coord_group_name, ko_type_coordinates);
    // A failed group gives 0, not a negative status, so callers must test for 1 rather than for a
    // value below zero.
    if (group < 0) return 0;
    int st = kopWriteIntAttribute(group, "Version", 1, &ko_coord_version);
    if (st < 0) {
        // The group is closed and the id made invalid on failure, so the caller has a group to
        // close only when the result is 1.
        H5Gclose(group);
        group = H5I_INVALID_HID;
        return st;
    }
    return 1;
}

hid_t koOpenCoordinateGroup(hid_t file, hid_t& group) {
    group = H5Gopen2(file, ko_coord_group_name, H5P_DEFAULT);
    // The result and the out parameter are the same id, which must be closed once, not twice.
    return group;
}

int koGetCoordVersion(hid_t group, int& version) {
    bool exists = false;
    if (kopDoesAttributeExist(group, "Version", exists) >= 0 && exists &&
        kopReadIntAttribute(group, "Version", 1, &version) >= 0)
        return 1;
    // A "Version" that exists but cannot be read as one integer is treated like a missing one.
    version = 1;
    return 0;
}

namespace {

int set_int(hid_t group, const char* name, int code) {
    return kopWriteIntAttribute(group, name, 1, &code);
}
int get_int(hid_t group, const char* name, int& code) {
    return kopReadIntAttribute(group, name, 1, &code);
}
int set_real(hid_t group, const char* name, double value) {
    return kopWriteDoubleAttribute(group, name, 1, &value);
}
int get_real(hid_t group, const char* name, double& value) {
    return kopReadDoubleAttribute(group, name, 1, &value);
}

}  // namespace

int koSetHorizDatum(hid_t group, int code) {
    return set_int(group, "HorizontalDatum", code);
}
int koGetHorizDatum(hid_t group, int& code) {
    return get_int(group, "HorizontalDatum", code);
}
int koSetHorizUnits(hid_t group, int code) {
    return set_int(group, "HorizontalUnits", code);
}
int koGetHorizUnits(hid_t group, int& code) {
    return get_int(group, "HorizontalUnits", code);
}
int koSetVertDatum(hid_t group, int code) {
    return set_int(group, "VerticalDatum", code);
}
int koGetVertDatum(hid_t group, int& code) {
    return get_int(group, "VerticalDatum", code);
}
int koSetVertUnits(hid_t group, int code) {
    return set_int(group, "VerticalUnits", code);
}
int koGetVertUnits(hid_t group, int& code) {
    return get_int(group, "VerticalUnits", code);
}
int koSetLatitude(hid_t group, int code) {
    // The integer code and the real value of koSetLatitudeValue share the attribute name
    // "Latitude", as the two longitude setters share "Longitude". A getter of the other kind finds
    // the wrong class and returns ko_bad_class.
    return set_int(group, "Latitude", code);
}
int koGetLatitude(hid_t group, int& code) {
    return get_int(group, "Latitude", code);
}
int koSetLongitude(hid_t group, int code) {
    return set_int(group, "Longitude", code);
}
int koGetLongitude(hid_t group, int& code) {
    return get_int(group, "Longitude", code);
}
int koSetUtmZone(hid_t group, int code) {
    return set_int(group, "UtmZone", code);
}
int koGetUtmZone(hid_t group, int& code) {
    return get_int(group, "UtmZone", code);
}
int koSetSpcZone(hid_t group, int code) {
    return set_int(group, "SpcZone", code);
}
int koGetSpcZone(hid_t group, int& code) {
    return get_int(group, "SpcZone", code);
}
int koSetHpgnArea(hid_t group, int code) {
    return set_int(group, "HpgnArea", code);
}
int koGetHpgnArea(hid_t group, int& code) {
    return get_int(group, "HpgnArea", code);
}
int koSetEllipse(hid_t group, int code) {
    return set_int(group, "Ellipse", code);
}
int koGetEllipse(hid_t group, int& code) {
    return get_int(group, "Ellipse", code);
}

int koSetLatitudeValue(hid_t group, double value) {
    return set_real(group, "Latitude", value);
}
int koGetLatitudeValue(hid_t group, double& value) {
    return get_real(group, "Latitude", value);
}
int koSetLongitudeValue(hid_t group, double value) {
    return set_real(group, "Longitude", value);
}
int koGetLongitudeValue(hid_t group, double& value) {
    return get_real(group, "Longitude", value);
}
int koSetMajorR(hid_t group, double value) {
    return set_real(group, "MajorR", value);
}
int koGetMajorR(hid_t group, double& value) {
    return get_real(group, "MajorR", value);
}
int koSetMinorR(hid_t group, double value) {
    return set_real(group, "MinorR", value);
}
int koGetMinorR(hid_t group, double& value) {
    return get_real(group, "MinorR", value);
}

int koSetCoordLocal(hid_t group, bool local) {
    return set_int(group, "Local", local ? 1 : 0);
}

int koGetCoordLocal(hid_t group, bool& local) {
    int v = 0;
    int st = get_int(group, "Local", v);
    // Only a stored 1 counts as local; any other number, or a failed read, gives false. The status
    // tells a failed read from a stored 0.
    local = st >= 0 && v == 1;
    return st;
}

int koSetWkt(hid_t group, const char* text) {
    if (text == nullptr) return ko_failed;
    return kopWriteStringAttribute(group, "WKT", text);
}

namespace {

int read_wkt(hid_t group, std::string& text) {
    std::vector<std::string> t;
    int st = kopReadStringAttribute(group, "WKT", 1, t);
    // A successful read has sized t to exactly one entry, so t[0] exists. On failure text keeps
    // its content.
    if (st >= 0) text = std::move(t[0]);
    return st;
}

}  // namespace

int koGetWktStringSize(hid_t group, int& length) {
    length = 0;
    std::string t;
    int st = read_wkt(group, t);
    if (st < 0) return st;
    if (t.size() > static_cast<std::size_t>(INT32_MAX)) return ko_out_of_range;
    length = static_cast<int>(t.size());
    return st;
}

int koGetWkt(hid_t group, char* text, std::size_t size) {
    std::string t;
    int st = read_wkt(group, t);
    if (st < 0) return st;
    // size must include room for the zero: a text of 5 characters needs 6, one more than
    // koGetWktStringSize reports.
    if (text == nullptr || t.size() + 1 > size) return ko_out_of_range;
    std::memcpy(text, t.c_str(), t.size() + 1);
    return st;
}

int koWriteLocalCoords(hid_t group) {
    return set_int(group, ko_attr_local_coords, 1);
}

int koReadLocalCoords(hid_t group, bool& local) {
    int v = 0;
    int st = get_int(group, ko_attr_local_coords, v);
    local = st >= 0 && v == 1;
    return st;
}

namespace {

// y is the astronomical year (1 BC = 0); the calendar is Gregorian from 15 October 1582.
int days_in_month(int y, int month, bool gregorian) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month != 2) return days[month - 1];
    // The remainder of a negative year is negative in C++, so it is shifted into 0 to 3: year -5
    // gives -1 and then 3, while year -4 (5 BC) gives 0 and is a leap year.
    const int m4 = ((y % 4) + 4) % 4;
    bool leap = m4 == 0;
    // The century rule holds only for Gregorian dates: 1900 has 28 days in February, but 1500, in
    // the Julian calendar, has 29.
    if (gregorian && y % 100 == 0 && y % 400 != 0) leap = false;
    return leap ? 29 : 28;
}

}  // namespace

int koCalendarToJulian(bool era, int year, int month, int day, int hour, int minute, int second,
                       double& julian) {
    if (year <= 0) return ko_failed;
    if (era && year == 1582 && month == 10 && day >= 5 && day <= 14) return ko_failed;
    // Years before Christ become astronomical ones: 1 BC is 0 and 4713 BC is -4712.
    const int y = era ? year : 1 - year;
    // The date is packed into one number that grows with it. 15 October 1582 gives 15 + 31 * (10 +
    // 12 * 1582) = 588829, while 4 October gives 588818. Working in double avoids integer overflow
    // for large years.
    const bool gregorian = static_cast<double>(day) + 31.0 * (month + 12.0 * y) >= 588829.0;
    // The month range is tested first because days_in_month uses the month as an array index.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(y, month, gregorian)) return ko_failed;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return ko_failed;

    double jy, jm;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (month > 2) {
        jy = y;
        jm = month + 1.0;
    } else {
        jy = y - 1.0;
        jm = month + 13.0;
    }
    // For 2000-01-01, jy is 1999 and jm is 14, so the sum is 1720995 + 730134 + 428 + 1 = 2451558.
    // The Gregorian step then adds 2 - 19 + 4 = -13 and gives 2451545.
    double jd = 1720995.0 + std::floor(365.25 * jy) + std::floor(30.6001 * jm) + day;
    if (gregorian) {
        const double ja = std::floor(0.01 * jy);
        jd += 2.0 - ja + std::floor(0.25 * ja);
    }
    // Julian days begin at noon, so morning hours belong to the day before: 06:00 gives -0.25,
    // which becomes 0.75 of the previous day.
    double f = hour / 24.0 - 0.5;
    if (f < 0.0) {
        f += 1.0;
        jd -= 1.0;
    }
    julian = jd + f + (minute + second / 60.0) / 60.0 / 24.0;
    return 1;
}

int koJulianToCalendar(bool& era, int& year, int& month, int& day, int& hour, int& minute, int& second,
                       double julian) {
    // Round to the nearest second first (a half second rounds down), so that a
    // time that reaches midnight is simply the start of the next civil day.
    const double s = (julian + 0.5) * 86400.0;
    const double fl = std::floor(s);
    // total is now a whole number of seconds, counted from the midnight that starts civil day 0.
    const double total = fl + (s - fl > 0.5 ? 1.0 : 0.0);
    const double z = std::floor(total / 86400.0);  // civil day, starting at midnight
    double sod = total - z * 86400.0;
    // The two limits keep the second of the day within 0 to 86399, so the hour below cannot reach
    // 24.
    if (sod < 0.0) sod = 0.0;
    if (sod >= 86400.0) sod = 86399.0;

    // The calendar switch is decided on the civil day, so no day of the
    // Gregorian reform's gap can come out.
    double a = z;
    // 2299161 is the civil day number of 15 October 1582. From there on the dropped century leap
    // days are added back, so the steps below can count in Julian years: 2451545 has alpha 15 and
    // becomes 2451545 + 1 + 15 - 3 = 2451558.
    if (z >= 2299161.0) {
        const double alpha = std::floor((z - 1867216.25) / 36524.25);
        a = z + 1.0 + alpha - std::floor(0.25 * alpha);
    }
    // Continuing with 2451558: b is 2453082, c is 6715, d is 429 and e is 14. That gives day 429 -
    // 428 = 1, month 13 - 12 = 1 and year 6715 - 4715 = 2000.
    const double b = a + 1524.0;
    const double c = std::floor(6680.0 + (b - 2439870.0 - 122.1) / 365.25);
    const double d = b - std::floor(365.25 * c);
    const double e = std::floor(d / 30.6001);
    day = static_cast<int>(std::floor(d - std::floor(30.6001 * e)));
    month = static_cast<int>(e) - 1;
    if (month > 12) month -= 12;
    int y = static_cast<int>(c) - 4715;
    if (month > 2) --y;
    if (y < 1) --y;  // astronomical 0 is 1 BC
    const int isod = static_cast<int>(sod);
    hour = isod / 3600;
    minute = (isod % 3600) / 60;
    second = isod % 60;
    // y cannot be 0 here, because the step above has moved 0 and everything below it down by one;
    // 1 BC arrives as -1.
    era = y >= 0;
    year = y < 0 ? -y : y;
    return 1;
}

}  // namespace qel
