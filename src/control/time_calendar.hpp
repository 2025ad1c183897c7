#pragma once
// Clocks, day numbers and the text forms of dates and durations.
//
// A day number counts days of the proleptic Gregorian calendar from
// 1899-12-30 (day 0): 1900-03-01 is 61, 2000-01-01 is 36526. A fractional day
// number adds the time of day as a fraction of a day; it is kept in double
// precision, which holds the time of day to well under a millisecond.
// Integer divisions truncate toward zero.
#include <cstddef>
#include <optional>
#include <string>

namespace qel {

// Processor time of the process, in seconds.
double cpu_seconds();
// A monotonic clock, in seconds from an arbitrary origin.
double clock_seconds();

// A local date and time as the platform gives it; the UTC offset is carried
// along but never used.
struct date_time_values {
    int year = 1899;
    int month = 12;
    int day = 30;
    int utc_offset_minutes = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

date_time_values date_time_now();

// Seconds since 1899-12-30 00:00 of the given date and time, or of the
// current local date and time, with milliseconds.
double wall_seconds();
double wall_seconds(const date_time_values& when);

struct calendar_date {
    int year = 0;
    int month = 0;
    int day = 0;
};

struct calendar_date_time {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Day number of a date; month and day are not checked (month 0 or day 0
// count backwards).
int julian_day(int year, int month, int day);
// Date of a day number.
calendar_date day_to_ymd(int day_number);
// Fractional day number of a date and time.
double julian_date(int year, int month, int day, int hour, int minute, int second);
// Date and time of a fractional day number, seconds truncated. A value that
// is not finite or lies beyond the range of day numbers ends the run.
calendar_date_time day_to_date(double day_number);

// Month and day of the month of a day of the year (1-based). Every year
// divisible by 4 is a leap year; day 0 ends the run; days past the end of
// November fall into December without an upper bound.
calendar_date check_year_day(int year, int day_of_year);

// Cosine ramp 0.5 - 0.5 cos(pi min(t, T) / T): 0 at t = 0, 1 from t = T on.
// A duration T that is not positive means no ramp (factor 1).
float ramp_cosine(double t, double ramp_duration);

// A wave record stamp read as a date: 2014072510, 14072510, 4072510 and 72510
// all carry a month, day and hour; stamps below 9999 are no date
// (status -1, the year is the stamp itself).
struct stamp_date {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int status = 0;
};

stamp_date parse_datetime(int stamp);

// The date as "  yyyy-mm-dd", with " hh:mm:ss" when the second is given and
// ".mmm" when the millisecond is given, blank-padded to `length` characters.
// Hour and minute are used only when the second is given. A text too short
// for the form gives a warning and an all-blank text.
std::string time_cal2str(std::size_t length, int year, int month, int day, std::optional<int> hour = {},
                         std::optional<int> minute = {}, std::optional<int> second = {},
                         std::optional<int> millisecond = {});

// A duration as "ddddd days, hh hrs, mm min, sss.sss s", leaving out the
// leading units that are zero, blank-padded to `length` characters. A field
// too narrow for its value, or a duration that is not a finite number, shows
// asterisks. A text too short for the form gives a warning and blanks.
std::string time_sec2str(double seconds, std::size_t length);

// A duration split into whole days, hours, minutes, seconds and milliseconds
// (nearest, halves away from zero); none when the duration is not finite or
// its days do not fit an integer.
struct duration_dhms {
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;
};

std::optional<duration_dhms> sec_to_dhms(double seconds);

}  // namespace qel
