// The "Coordinates" group and calendar conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolf/kolf_coords.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

// Years are counted upwards in both eras, with ad telling them apart; the defaulted comparison
// lets the tests match a whole date at once.
struct date {
    bool ad;
    int y, mo, d, h, mi, s;
    bool operator==(const date&) const = default;
};

// A failed conversion is recorded but does not end the test; the date starts as all zeros, so the
// comparison in the caller then works on defined values.
date from_julian(double jd) {
    date r{};
    EXPECT_EQ(koJulianToCalendar(r.ad, r.y, r.mo, r.d, r.h, r.mi, r.s, jd), 1);
    return r;
}

// Day numbers turn over at noon, so midnight dates end in .5. The 4th and 15th of October 1582 are
// one day apart, 2299159.5 and 2299160.5. The fractions used are halves and quarters, which a
// double holds exactly, hence the comparison without a tolerance.
TEST(kolf_calendar, DatesGiveTheirAstronomicalDayNumbers) {
    struct case_t {
        date in;
        double jd;
    };
    const case_t cases[] = {
        {{true, 2000, 1, 1, 12, 0, 0}, 2451545.0},  {{true, 1582, 10, 15, 0, 0, 0}, 2299160.5},
        {{true, 1582, 10, 4, 0, 0, 0}, 2299159.5},  {{false, 4713, 1, 1, 12, 0, 0}, 0.0},
        {{true, 1858, 11, 17, 0, 0, 0}, 2400000.5}, {{true, 2000, 2, 29, 18, 0, 0}, 2451604.25},
    };
    for (const case_t& c : cases) {
        // Starting from -1, a call that left jd alone could not pass for the row whose day number
        // is 0.
        double jd = -1;
        EXPECT_EQ(koCalendarToJulian(c.in.ad, c.in.y, c.in.mo, c.in.d, c.in.h, c.in.mi, c.in.s, jd), 1);
        EXPECT_EQ(jd, c.jd) << c.in.y << "-" << c.in.mo << "-" << c.in.d;
        EXPECT_TRUE(from_julian(c.jd) == c.in) << c.jd;
    }
}

// Refused are a day inside the October 1582 gap, year 0 in either era, 29 February in the common
// years 2001 and 1900, and months, days, hours or minutes past their range.
TEST(kolf_calendar, DatesThatDoNotExistAreRefused) {
    const date bad[] = {
        {true, 1582, 10, 10, 0, 0, 0}, {true, 0, 1, 1, 0, 0, 0},     {false, 0, 1, 1, 0, 0, 0},
        {true, 2001, 2, 29, 0, 0, 0},  {true, 1900, 2, 29, 0, 0, 0}, {true, 2000, 13, 1, 0, 0, 0},
        {true, 2000, 4, 31, 0, 0, 0},  {true, 2000, 1, 1, 24, 0, 0}, {true, 2000, 1, 1, 0, 60, 0},
    };
    for (const date& b : bad) {
        double jd = 123;
        EXPECT_EQ(koCalendarToJulian(b.ad, b.y, b.mo, b.d, b.h, b.mi, b.s, jd), -1) << b.y << "-" << b.mo;
    }
    double jd = 0;
    EXPECT_EQ(koCalendarToJulian(false, 1582, 10, 10, 0, 0, 0, jd), 1);  // BC: no reform gap
    EXPECT_EQ(koCalendarToJulian(true, 1500, 2, 29, 0, 0, 0, jd), 1);    // Julian leap year
}

// Times are rounded to the nearest second, so 0.3 s before midnight becomes midnight and the carry
// must run through day, month and year. The year 2100 is no leap year, so 28 February goes
// straight to 1 March.
TEST(kolf_calendar, RoundingCarriesIntoDayMonthAndYear) {
    const double sec = 1.0 / 86400.0;
    struct case_t {
        date before;  // a second-exact time 0.3 s before midnight ending this day
        date after;
    };
    const case_t cases[] = {
        {{true, 2000, 1, 30, 0, 0, 0}, {true, 2000, 1, 31, 0, 0, 0}},
        {{true, 2000, 1, 31, 0, 0, 0}, {true, 2000, 2, 1, 0, 0, 0}},
        {{true, 1999, 12, 31, 0, 0, 0}, {true, 2000, 1, 1, 0, 0, 0}},
        {{true, 2100, 2, 28, 0, 0, 0}, {true, 2100, 3, 1, 0, 0, 0}},
    };
    for (const case_t& c : cases) {
        double jd = 0;
        ASSERT_EQ(koCalendarToJulian(true, c.before.y, c.before.mo, c.before.d, 0, 0, 0, jd), 1);
        EXPECT_TRUE(from_julian(jd + 1.0 - 0.3 * sec) == c.after) << c.before.y << "-" << c.before.mo;
    }
    // The first half of 15 October 1582 is 15 October, never a day of the reform's gap.
    EXPECT_TRUE(from_julian(2299160.75) == (date{true, 1582, 10, 15, 6, 0, 0}));
}

TEST(kolf_calendar, ConversionRoundTripsAcrossTheCalendars) {
    int checked = 0;
    for (int y = -4700; y <= 3000; y += 37) {
        const bool ad = y > 0;
        // The loop counts years with a zero, the calendar does not: 0 becomes 1 BC and -4700
        // becomes 4701 BC.
        const int year = ad ? y : 1 - y;
        for (int mo = 1; mo <= 12; mo += 5)
            for (int d : {1, 15, 28}) {
                // Adding 4800 keeps the hour from going negative, as % keeps the sign in C++:
                // -4700 gives 100 % 24 = 4. Days stop at 28 so that they exist in every month.
                const date in{ad, year, mo, d, (y + 4800) % 24, (d * 7) % 60, (mo * 11) % 60};
                double jd = 0;
                if (koCalendarToJulian(in.ad, in.y, in.mo, in.d, in.h, in.mi, in.s, jd) != 1) continue;
                ASSERT_TRUE(from_julian(jd) == in) << y << "-" << mo << "-" << d;
                ++checked;
            }
    }
    // Dates the conversion refuses are skipped above, so this floor keeps the test from passing by
    // skipping nearly everything; the loops offer 1881 dates.
    EXPECT_GT(checked, 500);
}

using kolf_coordinates = kolf_file;

TEST_F(kolf_coordinates, GroupVersionCodesRealsAndWkt) {
    hid_t g = -1;
    ASSERT_EQ(koCreateCoordinateGroup(file_, g), 1);
    int v = 0;
    EXPECT_EQ(koGetCoordVersion(g, v), 1);
    EXPECT_EQ(v, 2);
    // A group without the attribute is still readable: the getter returns 0 instead of 1 and
    // reports version 1.
    ASSERT_GE(H5Adelete(g, "Version"), 0);
    EXPECT_EQ(koGetCoordVersion(g, v), 0);
    EXPECT_EQ(v, 1);

    EXPECT_GE(koSetLatitudeValue(g, 45.5), 0);
    int code = 0;
    // Storing the latitude as a value does not give it a code, so the code's getter fails with a
    // status of its own while the value's getter works.
    EXPECT_EQ(koGetLatitude(g, code), -4201);
    double lat = 0;
    EXPECT_GE(koGetLatitudeValue(g, lat), 0);
    EXPECT_EQ(lat, 45.5);
    // The latitude value cannot be written a second time, whereas the zone below is replaced by
    // its second write.
    EXPECT_LT(koSetLatitudeValue(g, 1.0), 0);
    EXPECT_GE(koSetUtmZone(g, 17), 0);
    EXPECT_GE(koSetUtmZone(g, 18), 0);
    EXPECT_GE(koGetUtmZone(g, code), 0);
    EXPECT_EQ(code, 18);
    bool local = false;
    EXPECT_GE(koSetCoordLocal(g, true), 0);
    EXPECT_GE(koGetCoordLocal(g, local), 0);
    EXPECT_TRUE(local);

    const std::string wkt(300, 'W');
    ASSERT_GE(koSetWkt(g, wkt.c_str()), 0);
    int len = 0;
    EXPECT_GE(koGetWktStringSize(g, len), 0);
    // The reported size leaves out the terminator, so a buffer needs one more byte: 300 is refused
    // with the field untouched, 301 succeeds.
    EXPECT_EQ(len, 300);
    std::vector<char> field(300, '-');
    EXPECT_EQ(koGetWkt(g, field.data(), field.size()), ko_out_of_range);
    EXPECT_EQ(field[299], '-');
    field.resize(301);
    EXPECT_GE(koGetWkt(g, field.data(), field.size()), 0);
    EXPECT_EQ(std::string(field.data()), wkt);
    H5Gclose(g);

    hid_t again = -1;
    EXPECT_GE(koOpenCoordinateGroup(file_, again), 0);
    H5Gclose(again);
}

}  // namespace
}  // namespace qel::test
