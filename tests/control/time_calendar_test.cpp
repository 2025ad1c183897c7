/*
 * Checks day numbers, clock readings, wave stamps and time texts against known values. Dates are
 * turned into day numbers and back, first for chosen days, then for a long run of days against
 * std::chrono. The text tests compare whole fixed-width strings, blanks included. Tests that
 * provoke a warning or a fatal error use the TimeCalendarMessages fixture, which redirects the log
 * and key input before the test and puts them back after it, and they capture stdout to compare
 * the lines written.
 */
#include "control/time_calendar.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "support/test_files.hpp"

namespace fs = std::filesystem;

namespace {

// The formatters fill their text with blanks to the width asked for, so the expected text is
// filled likewise. The width n must not be less than the text, since resize would then cut it.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

using qel::testfiles::split_lines;

// Routines that warn or stop write to a log in a fresh folder, and the key
// wait of a fatal error never blocks.
class TimeCalendarMessages : public testing::Test {
protected:
    void SetUp() override {
        // Process id and clock ticks together keep test programs running side by side, and
        // successive tests in one process, out of each other's folder.
        dir_ = fs::temp_directory_path() /
               ("qel_time_" + std::to_string(::getpid()) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
        qel::diag_set_file((dir_ / "QEL_DIAG.txt").string());
        // The stream is empty and belongs to the fixture; it is passed by address, so TearDown
        // passes nullptr before the fixture is destroyed.
        qel::diag_set_console_input(&keys_, false);
    }
    void TearDown() override {
        qel::diag_set_console_input(nullptr, false);
        // The log goes back to its usual name before the folder is deleted, so that later messages
        // are not sent to a path that is gone.
        qel::diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::istringstream keys_;
};

TEST(TimeCalendar, DayNumbersCountFrom30December1899) {
    // Day 2 is 1 January 1900, as 31 December 1899 is day 1. Adding 31 and 28 days gives 61 for 1
    // March, which shows that 1900 has no leap day. Days before the origin are negative, and the
    // inverse must handle them too.
    struct {
        int y, m, d, n;
    } const cases[] = {{1899, 12, 30, 0},    {1900, 1, 1, 2},     {1900, 3, 1, 61},
                       {1970, 1, 1, 25569},  {2000, 1, 1, 36526}, {2000, 2, 29, 36585},
                       {2014, 7, 25, 41845}, {1899, 12, 29, -1},  {1600, 3, 1, -109511}};
    for (const auto& c : cases) {
        EXPECT_EQ(qel::julian_day(c.y, c.m, c.d), c.n) << c.y << "-" << c.m << "-" << c.d;
        const auto back = qel::day_to_ymd(c.n);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
    }
}

TEST(TimeCalendar, DayNumbersAgreeWithTheProlepticGregorianCalendar) {
    using namespace std::chrono;
    const sys_days origin = year{1899} / December / 30;
    // The walk covers some 298,500 days, among them the leap century years 1600, 2000 and 2400 and
    // the common ones 1700, 1800, 1900, 2100, 2200 and 2300. The ASSERT forms below stop at the
    // first wrong day instead of reporting every later one.
    for (sys_days d = year{1582} / October / 1; d <= year{2400} / March / 1; d += days{1}) {
        const year_month_day ymd{d};
        const int y = static_cast<int>(ymd.year());
        // chrono's month converts explicitly to unsigned, hence the two casts.
        const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
        const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
        const int n = static_cast<int>((d - origin).count());
        ASSERT_EQ(qel::julian_day(y, m, dd), n) << y << "-" << m << "-" << dd;
        const auto back = qel::day_to_ymd(n);
        ASSERT_TRUE(back.year == y && back.month == m && back.day == dd) << n;
    }
}

TEST(TimeCalendar, UncheckedMonthAndDayCountBackwards) {
    // Day 0 is the day before the 1st, and month 0 is December of the year before; neither is
    // refused.
    EXPECT_EQ(qel::julian_day(2000, 1, 0), qel::julian_day(1999, 12, 31));
    EXPECT_EQ(qel::julian_day(2000, 0, 1), qel::julian_day(1999, 12, 1));
}

TEST(TimeCalendar, FractionalDayNumberAndItsInverse) {
    // Noon adds exactly one half, which a double holds without error, so plain equality is right
    // here.
    EXPECT_EQ(qel::julian_date(2014, 7, 25, 12, 0, 0), 41845.5);
    const auto t = qel::day_to_date(41845.5);
    EXPECT_EQ(t.year, 2014);
    EXPECT_EQ(t.month, 7);
    EXPECT_EQ(t.day, 25);
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
}

TEST(TimeCalendar, EveryWholeSecondOfADayComesBackUnchanged) {
    // A fraction such as 10/24 is stored just below its true value; the
    // truncation of the seconds must not turn 10:00:00 into 09:59:59.
    for (int s = 0; s < 86400; s += 7) {
        // The step of 7 samples the day; since 7 shares no factor with 60, all minute and second
        // values still occur. For s = 36001 this gives 10:00:01.
        const int h = s / 3600, m = s / 60 % 60, sec = s % 60;
        const auto t = qel::day_to_date(qel::julian_date(2014, 7, 25, h, m, sec));
        ASSERT_TRUE(t.year == 2014 && t.month == 7 && t.day == 25 && t.hour == h && t.minute == m &&
                    t.second == sec)
            << h << ":" << m << ":" << sec << " came back as " << t.hour << ":" << t.minute << ":"
            << t.second;
    }
    // One second is 1/86400 of a day. The sum may land a hair beside midnight and must still carry
    // into day 26, not show hour 24 or second 60.
    const auto midnight = qel::day_to_date(qel::julian_date(2014, 7, 25, 23, 59, 59) + 1.0 / 86400.0);
    EXPECT_EQ(midnight.day, 26);
    EXPECT_EQ(midnight.hour, 0);
}

TEST(TimeCalendar, TimeShortOfTheHourShowsThePreviousMinuteAndSecond) {
    const auto t = qel::day_to_date(qel::julian_date(2014, 7, 25, 10, 0, 0) - 3.0 / 86400.0);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 57);
    // This is 09:59:59.8. Whatever allowance makes whole seconds come back unchanged must stay
    // below 0.2 s, or this would read 10:00:00.
    const auto almost = qel::day_to_date(qel::julian_date(2014, 7, 25, 10, 0, 0) - 0.2 / 86400.0);
    EXPECT_EQ(almost.second, 59);  // seconds are truncated, not rounded
}

TEST_F(TimeCalendarMessages, DayNumberThatIsNotFiniteStopsTheRun) {
    testing::internal::CaptureStdout();
    EXPECT_THROW(qel::day_to_date(std::numeric_limits<double>::quiet_NaN()), qel::fatal);
    // 1e300 is finite, but its whole part does not fit an int day number, so it must end the same
    // way as NaN.
    EXPECT_THROW(qel::day_to_date(1e300), qel::fatal);
    const auto out = split_lines(testing::internal::GetCapturedStdout());
    // Two fatal calls write three lines each: a blank one, the error and the value. Index 1 is
    // therefore the first error line.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[1], "ERROR: Invalid day number:");
    EXPECT_EQ(out[2], " Day number: nan");
}

TEST(TimeCalendar, YearDayGivesMonthAndDayWithoutCenturyRule) {
    struct {
        // Every fourth year counts as a leap year here, so day 60 of 2100 is 29 February. Days
        // outside the year are not refused: 334 days precede December in 2015, so day 400 becomes
        // December 66, and -5 stays in January as it is.
        int year, doy, month, day;
    } const cases[] = {{2015, 60, 3, 1},    {2016, 60, 2, 29}, {2100, 60, 2, 29},   {2015, 1, 1, 1},
                       {2015, 31, 1, 31},   {2015, 32, 2, 1},  {2015, 365, 12, 31}, {2016, 366, 12, 31},
                       {2015, 400, 12, 66}, {2015, -5, 1, -5}};
    for (const auto& c : cases) {
        const auto d = qel::check_year_day(c.year, c.doy);
        EXPECT_EQ(d.month, c.month) << c.year << " day " << c.doy;
        EXPECT_EQ(d.day, c.day) << c.year << " day " << c.doy;
    }
}

TEST_F(TimeCalendarMessages, YearDayZeroStopsTheRun) {
    testing::internal::CaptureStdout();
    // Zero is fatal although -5 passes in the table above.
    EXPECT_THROW(qel::check_year_day(2015, 0), qel::fatal);
    const auto out = split_lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(out,
              (std::vector<std::string>{"", "ERROR: Invalid Julien Day:", " Year: 2015, Julein day: 0"}));
}

TEST(TimeCalendar, CosineRampRisesFromZeroToOneAndStays) {
    const double T = 3600.0;
    EXPECT_EQ(qel::ramp_cosine(0.0, T), 0.0f);
    // Halfway through the ramp the cosine is zero up to rounding, hence a tolerance here and exact
    // equality at both ends.
    EXPECT_NEAR(qel::ramp_cosine(T / 2, T), 0.5f, 1e-7f);
    EXPECT_EQ(qel::ramp_cosine(T, T), 1.0f);
    EXPECT_EQ(qel::ramp_cosine(2 * T, T), 1.0f);
    float last = 0.0f;
    for (int i = 1; i <= 100; ++i) {
        // Steps of 36 s; a ramp that dips anywhere between these points would fail the comparison
        // with the last value.
        const float r = qel::ramp_cosine(T * i / 100.0, T);
        EXPECT_GE(r, last);
        last = r;
    }
    EXPECT_EQ(qel::ramp_cosine(10.0, 0.0), 1.0f);  // no ramp, never 0/0
}

TEST(TimeCalendar, WaveRecordStampsReadAsDates) {
    struct {
        // A stamp holds year, month, day and hour as decimal digits, two each after the year, and
        // a short one has lost its leading zeros. 4072510 thus reads as year 4, month 07, day 25,
        // hour 10, and year 4 becomes 2004; 99 becomes 1999 but 30 becomes 2030. With status -1
        // the whole number stays in the year and the other parts are zero.
        int stamp, year, month, day, hour, status;
    } const cases[] = {
        {2014072510, 2014, 7, 25, 10, 0},
        {14072510, 2014, 7, 25, 10, 0},
        {4072510, 2004, 7, 25, 10, 0},
        {72510, 2000, 7, 25, 10, 0},
        {99120100, 1999, 12, 1, 0, 0},
        {30120100, 2030, 12, 1, 0, 0},
        {121510, 2000, 12, 15, 10, 0},
        {1234, 1234, 0, 0, 0, -1},
        {9998, 9998, 0, 0, 0, -1},
        {9999, 2000, 9, 99, 9, 0},  // the bound is 9999: its four digits fill month, day and part of the hour
        {-5, -5, 0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        const auto d = qel::parse_datetime(c.stamp);
        EXPECT_EQ(d.year, c.year) << c.stamp;
        EXPECT_EQ(d.month, c.month) << c.stamp;
        EXPECT_EQ(d.day, c.day) << c.stamp;
        EXPECT_EQ(d.hour, c.hour) << c.stamp;
        EXPECT_EQ(d.minute, 0) << c.stamp;
        EXPECT_EQ(d.second, 0) << c.stamp;
        EXPECT_EQ(d.status, c.status) << c.stamp;
    }
}

TEST(TimeCalendar, CalendarTextByPresentParts) {
    // The first argument is the width. Two blanks, ten for the date, one blank, eight for the time
    // and four for the milliseconds make exactly 25.
    EXPECT_EQ(qel::time_cal2str(25, 2014, 7, 25, 10, 5, 9, 42), "  2014-07-25 10:05:09.042");
    EXPECT_EQ(qel::time_cal2str(30, 2014, 7, 25, 10, 5, 9), pad("  2014-07-25 10:05:09", 30));
    EXPECT_EQ(qel::time_cal2str(12, 2014, 7, 25), "  2014-07-25");
    EXPECT_EQ(qel::time_cal2str(20, 2014, 7, 25, 10, 5), pad("  2014-07-25", 20));  // no second: date only
    EXPECT_EQ(qel::time_cal2str(200, 2014, 7, 25, 6, 30, 0).substr(0, 22), "  2014-07-25 06:30:00 ");
    // A number too wide for its field turns into asterisks and does not shift the rest: 12014
    // needs five digits where four fit.
    EXPECT_EQ(qel::time_cal2str(21, 12014, 100, 7, 0, 0, 0), "  ****-**-07 00:00:00");
    EXPECT_EQ(qel::time_cal2str(12, -1, 1, 1), "  ****-01-01");
}

TEST_F(TimeCalendarMessages, CalendarTextTooShortWarnsAndIsBlank) {
    testing::internal::CaptureStdout();
    // Date and time need 21 characters, so 20 is one too few; the result keeps its width but is
    // all blank.
    EXPECT_EQ(qel::time_cal2str(20, 2014, 7, 25, 10, 5, 9), std::string(20, ' '));
    // The text for 90061.5 s is 37 characters long.
    EXPECT_EQ(qel::time_sec2str(90061.5, 30), std::string(30, ' '));
    const auto out = split_lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(out, (std::vector<std::string>{
                       "", "WARNING: Could not convert calender to string in time_cal2str()", "", "",
                       "WARNING: Could not convert time to string in time_sec2str()", ""}));
}

TEST(TimeCalendar, DurationTextLeavesOutLeadingZeroUnits) {
    struct {
        // 90061.5 is 86400 + 3600 + 60 + 1.5. Units are split off before the seconds are rounded,
        // so 59.9999 shows as 60.000 s and not as one minute. 1e10 s is 115740 days, too wide for
        // five columns, while the smaller units remain readable.
        double t;
        const char* text;
    } const cases[] = {
        {0.0, "  0.000 s"},
        {0.25, "  0.250 s"},
        {59.9999, " 60.000 s"},
        {61.0, " 1 min,   1.000 s"},
        {7200.0, " 2 hrs,  0 min,   0.000 s"},
        {90061.5, "    1 days,  1 hrs,  1 min,   1.500 s"},
        {1e10, "***** days, 17 hrs, 46 min,  40.000 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(qel::time_sec2str(c.t, 50), pad(c.text, 50)) << c.t;
}

TEST(TimeCalendar, DurationThatIsNotFiniteShowsAsterisks) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(qel::time_sec2str(std::numeric_limits<double>::quiet_NaN(), 50), pad("******* s", 50));
    // Plus infinity is large enough to show every unit; NaN and minus infinity show the seconds
    // field alone.
    EXPECT_EQ(qel::time_sec2str(inf, 50), pad("***** days, ** hrs, ** min, ******* s", 50));
    EXPECT_EQ(qel::time_sec2str(-inf, 50), pad("******* s", 50));
    EXPECT_FALSE(qel::sec_to_dhms(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(qel::sec_to_dhms(inf).has_value());
}

TEST(TimeCalendar, DurationSplitsIntoWholeUnitsAndMilliseconds) {
    const auto d = qel::sec_to_dhms(90061.5);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->days, 1);
    EXPECT_EQ(d->hours, 1);
    EXPECT_EQ(d->minutes, 1);
    EXPECT_EQ(d->seconds, 1);
    EXPECT_EQ(d->milliseconds, 500);
}

TEST(TimeCalendar, WallSecondsCountFromTheDayNumberOrigin) {
    qel::date_time_values v;
    EXPECT_EQ(qel::wall_seconds(v), 0.0);
    // A default value stands for midnight on 30 December 1899, so day 31 adds 86400 s and the
    // other two fields 1.5 s. Were the offset used, the result would be 7200 s away.
    v.day = 31;
    v.second = 1;
    v.millisecond = 500;
    v.utc_offset_minutes = 120;  // never used
    EXPECT_DOUBLE_EQ(qel::wall_seconds(v), 86401.5);

    // The order of the three readings matters, since now must lie between before and after.
    const double before = qel::wall_seconds();
    const auto now = qel::date_time_now();
    const double after = qel::wall_seconds();
    EXPECT_GE(now.year, 2020);
    // the clock read between two readings, however long apart a loaded
    // machine put them
    EXPECT_GE(qel::wall_seconds(now), before);
    EXPECT_LE(qel::wall_seconds(now), after);
}

TEST(TimeCalendar, ClocksDoNotRunBackwards) {
    const double c0 = qel::cpu_seconds(), m0 = qel::clock_seconds();
    // Writing to a volatile keeps the compiler from removing the loop, so some processor time
    // really passes between the readings.
    volatile double sink = 0.0;
    for (int i = 0; i < 200000; ++i) sink = sink + std::sqrt(static_cast<double>(i));
    EXPECT_GE(c0, 0.0);
    // Equal readings are allowed, because a coarse clock may not have ticked yet.
    EXPECT_GE(qel::cpu_seconds(), c0);
    EXPECT_GE(qel::clock_seconds(), m0);
}

}  // namespace
