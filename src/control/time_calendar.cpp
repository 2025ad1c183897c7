/*
 * Reads the processor, monotonic and local clocks, converts between calendar dates and day
 * numbers, and writes dates and durations as fixed-width text. The conversions meet in the day
 * number: wall_seconds and julian_date add a time of day to julian_day, while day_to_date splits
 * off the time and leaves the whole day to day_to_ymd. The text functions build their fields with
 * int_field and real_field, check the total length, then pad with blanks. Nothing is kept between
 * calls, so they need no set order.
 */
#include "control/time_calendar.hpp"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "control/math_constants.hpp"
#include "control/messages.hpp"

namespace qel {

namespace {

// Fixed-width fields for the date and duration texts: an integer right-aligned
// in `width` characters (with leading zeros when `zeros`), a real with
// `decimals` decimals. A value that does not fit, or is not a finite number,
// fills the field with asterisks. Integers arrive as whole-valued doubles so
// that no out-of-range value is ever converted to an integer type.
std::string int_field(double v, int width, bool zeros) {
    const std::string stars(static_cast<std::size_t>(width), '*');
    // NaN compares false with the limit, hence the separate finite test. Below 1e18 the cast to
    // long long further down stays in range.
    if (!std::isfinite(v) || std::fabs(v) >= 1e18) return stars;
    if (zeros && v < 0.0) return stars;  // a sign does not fit a zero-filled field
    char buf[32];
    // snprintf returns the length the text needs, which exceeds width when the value is too wide:
    // 12345 in a field of 4 returns 5 and gives "****".
    const int n =
        std::snprintf(buf, sizeof buf, zeros ? "%0*lld" : "%*lld", width, static_cast<long long>(v));
    return n > width ? stars : std::string(buf);
}

// Follows the rules of int_field, but the width test sees the rounded text: 999.9996 in 7
// characters with 3 decimals becomes "1000.000", 8 long, and so turns into asterisks.
std::string real_field(double v, int width, int decimals) {
    const std::string stars(static_cast<std::size_t>(width), '*');
    if (!std::isfinite(v) || std::fabs(v) >= 1e18) return stars;
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return n > width ? stars : std::string(buf);
}

// The resize would also cut a longer text, so the callers compare the size with the length first.
std::string padded(std::string text, std::size_t length) {
    text.resize(length, ' ');
    return text;
}

// Takes 64-bit arguments so that the products stay in range for int years. Below, a is -1 for
// January and February and 0 for the other months, which counts those two as the end of the
// previous year and puts the leap day last.
long long day_number_of(long long year, long long month, long long day) {
    // Fliegel and Van Flandern, shifted so that 1899-12-30 is day 0; every
    // division truncates toward zero, as the algorithm requires.
    const long long a = (month - 14) / 12;
    // For 2000-01-01, a is -1 and the terms are -32074 + 2483334 + 336 - 51 = 2451545; less
    // 2415019 this is day 36526.
    return day - 32075 + 1461 * (year + 4800 + a) / 4 + 367 * (month - 2 - 12 * a) / 12 -
           3 * ((year + 4900 + a) / 100) / 4 - 2415019;
}

}  // namespace

double cpu_seconds() {
    timespec ts{};
    // If the process clock cannot be read, std::clock supplies the processor time instead.
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) {
        return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    }
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The steady clock does not follow changes of the system time, so differences between two calls
// measure elapsed time; a single value has no meaning as a date.
double clock_seconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

date_time_values date_time_now() {
    // One reading supplies both the milliseconds and the whole seconds. Two readings could
    // straddle a second and pair the milliseconds of one with the next.
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // localtime_r fills the caller's own structure, so threads do not share a static result as
    // with localtime.
    localtime_r(&t, &local);
    date_time_values v;
    // tm_year counts from 1900 and tm_mon from 0, hence the two shifts.
    v.year = local.tm_year + 1900;
    v.month = local.tm_mon + 1;
    v.day = local.tm_mday;
    v.utc_offset_minutes = static_cast<int>(local.tm_gmtoff / 60);
    v.hour = local.tm_hour;
    v.minute = local.tm_min;
    v.second = local.tm_sec;
    v.millisecond = static_cast<int>(ms);
    return v;
}

double wall_seconds() {
    return wall_seconds(date_time_now());
}

double wall_seconds(const date_time_values& when) {
    // The double factors keep the sum out of integer arithmetic: 2000-01-01 00:00 gives 36526 *
    // 86400 = 3155846400, more than a 32-bit int holds.
    return when.hour * 3600.0 + when.minute * 60.0 + when.second + when.millisecond * 0.001 +
           julian_day(when.year, when.month, when.day) * 86400.0;
}

// The day enters the sum unscaled, so day 0 of January 2000 gives 36525, the last day of 1999.
int julian_day(int year, int month, int day) {
    return static_cast<int>(day_number_of(year, month, day));
}

calendar_date day_to_ymd(int day_number) {
    // Inverse algorithm of Fliegel and Van Flandern, in 64-bit integers so
    // that no intermediate product overflows.
    long long l = static_cast<long long>(day_number) + 2483588;
    // n counts centuries, as 146097 days make 400 years; i is then the year within the century and
    // j the month counted from March as 1. Day 36526 gives n = 68, i = 99 and j = 11.
    const long long n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const long long i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const long long j = 80 * l / 2447;
    calendar_date d;
    d.day = static_cast<int>(l - 2447 * j / 80);
    // k is 1 for January and February (j of 11 or 12) and moves them into the next year: with j =
    // 11 the month is 11 + 2 - 12 = 1 and the year 100 * 19 + 99 + 1 = 2000.
    const long long k = j / 11;
    d.month = static_cast<int>(j + 2 - 12 * k);
    d.year = static_cast<int>(100 * (n - 49) + i + k);
    return d;
}

double julian_date(int year, int month, int day, int hour, int minute, int second) {
    // The small time fractions are added together before the large day number, which loses less
    // precision. Noon on 2000-01-01 gives 36526.5.
    return ((hour / 24.0 + minute / 1440.0) + second / 86400.0) + julian_day(year, month, day);
}

calendar_date_time day_to_date(double day_number) {
    // floor, unlike truncation, leaves a fraction that is not negative before day 0 too: -0.25 is
    // day -1 at 18:00.
    const double whole = std::floor(day_number);
    // This must come before the cast to int. INT_MAX itself is refused because the carry below may
    // add one day.
    if (!std::isfinite(day_number) || whole < INT_MIN || whole >= INT_MAX) {
        char value[48];
        std::snprintf(value, sizeof value, "%g", day_number);
        diag_error("Invalid day number: ", std::string(" Day number: ") + value);
    }
    int n = static_cast<int>(whole);
    // Seconds are truncated; the millisecond allowance keeps a time stored as
    // 10:00:00 (whose fraction is rounded just below 10/24) from coming back
    // as 09:59:59.
    long long secs = static_cast<long long>(std::floor((day_number - whole) * 86400.0 + 1e-3));
    // With the allowance, a time within a millisecond of midnight reaches 86400 seconds and
    // becomes 00:00:00 of the next day.
    if (secs >= 86400) {
        secs -= 86400;
        ++n;
    }
    const calendar_date d = day_to_ymd(n);
    calendar_date_time t;
    t.year = d.year;
    t.month = d.month;
    t.day = d.day;
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    return t;
}

calendar_date check_year_day(int year, int day_of_year) {
    static constexpr int common_ends[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    static constexpr int leap_ends[12] = {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
    if (day_of_year == 0) {
        diag_error("Invalid Julien Day: ",
                   " Year: " + std::to_string(year) + ", Julein day: " + std::to_string(day_of_year));
    }
    const int* ends = year % 4 == 0 ? leap_ends : common_ends;
    // December is the default and the search stops at November, so later days need no table entry.
    // The tables hold the last day of the year of each month.
    int month = 12;
    for (int m = 1; m <= 11; ++m) {
        if (ends[m - 1] >= day_of_year) {
            month = m;
            break;
        }
    }
    // Subtracts the end of the previous month: day 60 is March 1 in a common year (60 - 59) and
    // February 29 in a leap year (60 - 31).
    return {year, month, month == 1 ? day_of_year : day_of_year - ends[month - 2]};
}

float ramp_cosine(double t, double ramp_duration) {
    // Written as a negated comparison so that a NaN duration also gives the factor 1.
    if (!(ramp_duration > 0.0)) return 1.0f;
    const float fraction = static_cast<float>((t < ramp_duration ? t : ramp_duration) / ramp_duration);
    // With a duration of 100, t = 50 gives cos(pi / 2) = 0 and a factor of 0.5; the slope is zero
    // at both ends of the ramp.
    return 0.5f - 0.5f * std::cos(pi_f * fraction);
}

stamp_date parse_datetime(int stamp) {
    stamp_date d;
    if (stamp < 9999) {
        d.year = stamp;
        d.status = -1;
        return d;
    }
    // The stamp's digits, read from the left in fields of fixed widths; a
    // field that runs past the last digit reads only the digits it holds.
    const std::string digits = std::to_string(stamp);
    std::size_t pos = 0;
    // Each call moves pos on, so the fields must be read in the order year, month, day, hour.
    auto read = [&](std::size_t width) {
        int v = 0;
        for (std::size_t end = pos + width; pos < end && pos < digits.size(); ++pos) {
            v = 10 * v + (digits[pos] - '0');
        }
        return v;
    };
    // The size of the stamp tells how many digits stand for the year and month: 72510 is month 7,
    // day 25, hour 10, with 2000 as the year.
    if (stamp < 99999) {
        d.year = 2000;
        d.month = read(1);
    } else if (stamp < 999999) {
        d.year = 2000;
        d.month = read(2);
    } else if (stamp < 9999999) {
        d.year = 2000 + read(1);
        d.month = read(2);
    } else if (stamp < 99999999) {
        const int yy = read(2);
        // Two-digit years from 00 to 30 belong to 2000 and those from 31 to 99 to 1900: 14 is
        // 2014, 31 is 1931.
        d.year = yy < 31 ? 2000 + yy : 1900 + yy;
        d.month = read(2);
    } else {
        d.year = read(4);
        d.month = read(2);
    }
    d.day = read(2);
    d.hour = read(2);
    return d;
}

std::string time_cal2str(std::size_t length, int year, int month, int day, std::optional<int> hour,
                         std::optional<int> minute, std::optional<int> second,
                         std::optional<int> millisecond) {
    std::string text =
        "  " + int_field(year, 4, true) + "-" + int_field(month, 2, true) + "-" + int_field(day, 2, true);
    // A millisecond alone also brings in the time of day; parts not given are then written as 00.
    if (second || millisecond) {
        text += " " + int_field(hour.value_or(0), 2, true) + ":" + int_field(minute.value_or(0), 2, true) +
                ":" + int_field(second.value_or(0), 2, true);
        if (millisecond) text += "." + int_field(*millisecond, 3, true);
    }
    // The fields have fixed widths, so the text takes 12 characters as a date, 21 with the time
    // and 25 with milliseconds.
    if (text.size() > length) {
        diag_warning("Could not convert calender to string in time_cal2str()");
        return std::string(length, ' ');
    }
    return padded(std::move(text), length);
}

std::string time_sec2str(double t, std::size_t length) {
    // Whole units stay in double precision: a huge or non-finite duration is
    // shown as asterisks, never converted to an integer type.
    const double days = std::trunc(t / 86400.0);
    // Each unit is what remains after the larger ones: 93784.5 s gives 1 day, 2 hours, 3 minutes
    // and 4.5 seconds.
    const double hours = std::trunc(t / 3600.0 - 24.0 * days);
    const double minutes = std::trunc(t / 60.0 - 1440.0 * days - 60.0 * hours);
    double seconds = t - 86400.0 * days - 3600.0 * hours - 60.0 * minutes;
    if (seconds < 0.0 && seconds > -5e-4) seconds = 0.0;  // rounding residue, not "-0.000"

    const std::string secs = real_field(seconds, 7, 3) + " s";
    std::string text;
    // NaN fails all three comparisons and shows as seconds in asterisks; positive infinity passes
    // the first and fills each field with asterisks.
    if (days >= 1.0) {
        text = int_field(days, 5, false) + " days, " + int_field(hours, 2, false) + " hrs, " +
               int_field(minutes, 2, false) + " min, " + secs;
    } else if (hours >= 1.0) {
        text = int_field(hours, 2, false) + " hrs, " + int_field(minutes, 2, false) + " min, " + secs;
    } else if (minutes >= 1.0) {
        text = int_field(minutes, 2, false) + " min, " + secs;
    } else {
        text = secs;
    }
    // The form with days takes 37 characters, seconds alone take 9.
    if (text.size() > length) {
        diag_warning("Could not convert time to string in time_sec2str()");
        return std::string(length, ' ');
    }
    return padded(std::move(text), length);
}

std::optional<duration_dhms> sec_to_dhms(double t) {
    const double days = std::trunc(t / 86400.0);
    // The range is tested on the double, before any cast to int.
    if (!std::isfinite(t) || days < INT_MIN || days > INT_MAX) return std::nullopt;
    // Truncation gives the parts the sign of the duration: -90.5 s becomes -1 minute, -30 seconds
    // and -500 milliseconds.
    const double hours = std::trunc(t / 3600.0 - 24.0 * days);
    const double minutes = std::trunc(t / 60.0 - 1440.0 * days - 60.0 * hours);
    const double rest = t - 86400.0 * days - 3600.0 * hours - 60.0 * minutes;
    const double whole = std::trunc(rest);
    duration_dhms d;
    d.days = static_cast<int>(days);
    d.hours = static_cast<int>(hours);
    d.minutes = static_cast<int>(minutes);
    d.seconds = static_cast<int>(whole);
    d.milliseconds = static_cast<int>(std::round((rest - whole) * 1000.0));
    return d;
}

}  // namespace qel
