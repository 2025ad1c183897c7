#include "forcing/met_readers.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>

#include "control/binary_records.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/io_error.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/time_calendar.hpp"

namespace qel {

struct met_source {
    int fd = -1;
    struct stat opened {};
    ~met_source() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// The file of the stream is still what the run opened (see met_stream_open).
void met_file_unchanged(const met_stream& s) {
    if (!s.src || s.src->fd < 0) return;
    struct stat now {};
    if (::fstat(s.src->fd, &now) != 0) return;
    const struct stat& was = s.src->opened;
    if (now.st_size == was.st_size && now.st_mtim.tv_sec == was.st_mtim.tv_sec &&
        now.st_mtim.tv_nsec == was.st_mtim.tv_nsec)
        return;
    diag_error("The meteorological file changed while the run read it: " + s.name,
               "  It held " + std::to_string(was.st_size) +
                   " bytes when the run opened it at its set-up, and holds " + std::to_string(now.st_size) +
                   " now, written since",
               "  The run reads it as it goes: change it only when no run reads it, or write the new file "
               "under another name and rename it over this one (a run going on reads the file it opened)");
}

std::string column_text(const std::string& line, int c1, int c2) {
    std::string f;
    for (int c = c1; c <= c2; ++c) {
        const auto k = static_cast<std::size_t>(c - 1);
        const char ch = k < line.size() ? line[k] : ' ';
        if (ch != ' ' && ch != '\t') f += ch;
    }
    return f;
}

// Hours from the run start of a calendar date and time: the day numbers are
// differenced in double before the hours are formed.
float record_hours(int year, int month, int day, double hours_of_day, double start_day) {
    const double days = static_cast<double>(julian_day(year, month, day)) - start_day;
    return static_cast<float>(days * 24.0 + hours_of_day);
}

std::string date_text(int year, int month, int day, int hour, int minute) {
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
    return b;
}

// What makes a record date one no calendar has ("month 13"); empty for a
// real date and time.
std::string date_fault(int year, int month, int day, int hour, int minute) {
    if (month < 1 || month > 12) return "month " + std::to_string(month);
    if (day < 1 || day > 31 || day_to_ymd(julian_day(year, month, day)).day != day)
        return "day " + std::to_string(day) + " of month " + std::to_string(month);
    if (hour < 0 || hour > 23) return "hour " + std::to_string(hour);
    if (minute < 0 || minute > 59) return "minute " + std::to_string(minute);
    return {};
}

// A record date no calendar has stops the run naming it and its line.
void check_record_date(met_stream& s, int year, int month, int day, int hour, int minute) {
    if (date_fault(year, month, day, hour, minute).empty()) return;
    met_file_unchanged(s);
    const std::string file = s.name;
    const long line = s.in->line_number();
    s.close();
    met_refuse_record_date(file, line, year, month, day, hour, minute);
}

// A record read whole, at `time`.
void record_complete(met_stream& s, float time) {
    met_file_unchanged(s);
    if (s.complete++ == 0) s.first_time = time;
    s.held_time = time;
}

// The end of the file (or a record cut short), said after the file is closed.
void said_end(const met_stream& s, const std::string& title) {
    met_file_unchanged(s);
    if (s.on_end)
        s.on_end(s, title);
    else
        diag_warning(title);
}

[[noreturn]] void bad_data(met_stream& s, const std::string& what, const std::string& where,
                           const std::string& hint = {}) {
    met_file_unchanged(s);
    const std::string file = s.name;
    s.close();
    if (hint.empty()) diag_error(what, "  File: " + file, "  " + where);
    diag_error(what, "  File: " + file, "  " + where, hint);
}

// One block of nrows x ncols reals in file order (row by row, column
// fastest) into a(i, j), times `scale`. False when the file ends inside
// it; a value that is not a number ends the run (`what` names the file's
// kind), as no record could hold it.
bool read_block(met_stream& s, int nrows, int ncols, mat1<float>& a, float scale, const char* what) {
    const std::size_t n = static_cast<std::size_t>(nrows) * static_cast<std::size_t>(ncols);
    s.buf.resize(n);
    free_reader r(*s.in);
    r.require_values();
    if (const read_status st = r.read(std::span<float>(s.buf.data(), n)); st != read_status::ok) {
        // A "/" or an empty value would leave values of the grid unread.
        if (st == read_status::missing_value)
            bad_data(s, "Missing value in an Oceanweather block",
                     free_line("Block of", nrows, "x", ncols, "values:") + " " + r.describe());
        if (st == read_status::bad_data) bad_data(s, std::string("Invalid value in ") + what, r.describe());
        return false;
    }
    std::size_t q = 0;
    for (int i = 1; i <= nrows; ++i)
        for (int j = 1; j <= ncols; ++j) {
            if (!std::isfinite(s.buf[q]))
                bad_data(s, std::string("Invalid value in ") + what,
                         "value " + std::to_string(q + 1) + " of the block ending on line " +
                             std::to_string(s.in->line_number()) + " is " + free_number(s.buf[q]));
            a(i, j) = s.buf[q++] * scale;
        }
    return true;
}

// Columns 11 and 12 of a fleet header hold the minutes: two digits.
bool fleet_minutes(const std::string& line) {
    return line.size() >= 12 && std::isdigit(static_cast<unsigned char>(line[10])) != 0 &&
           std::isdigit(static_cast<unsigned char>(line[11])) != 0;
}

// The record just read (`what`: its date or time, and its line) follows the
// one before it in time.
void record_follows(met_stream& s, float time, const std::string& what,
                    const std::string& hint = "  Put the records in the order of their times") {
    const std::string record = "record " + std::to_string(s.records + 1) + " (" + what + ")";
    if (s.records > 0 && !(time > s.last_time)) {
        met_file_unchanged(s);
        const std::string file = s.name, before = s.last_record;
        s.close();
        diag_error("Meteorological records whose times do not increase: " + file,
                   "  The " + record + " lies at " + free_number(time) + " hrs, not after the " + before +
                       " at " + free_number(s.last_time) + " hrs",
                   hint);
    }
    ++s.records;
    s.last_time = time;
    s.last_record = record;
}

bool blank_line(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

// The header of an Oceanweather record: date and grid size. False at the
// end of the file; a line there whose date does not read is no header and
// ends the run.
bool ow_header(met_stream& s, const char* kind, int nrows, int ncols, double start_day, float& time) {
    std::string line;
    do {
        if (!s.in->next(line)) return false;
    } while (blank_line(line));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    if (column_text(line, 69, 80).empty() || !met_column_int(line, 69, 72, y) ||
        !met_column_int(line, 73, 74, mo) || !met_column_int(line, 75, 76, d) ||
        !met_column_int(line, 77, 78, h) || !met_column_int(line, 79, 80, mi))
        bad_data(s, std::string("Invalid format for ") + kind,
                 "Line " + std::to_string(s.in->line_number()) + ": \"" + line + "\" is no record header",
                 "  A record starts with its header, the date YYYYMMDDHHMM in columns 69 to 80");
    // A record on another grid would be read out of step with the first.
    int ni = 0, nj = 0;
    const bool sized = !column_text(line, 6, 9).empty() && !column_text(line, 16, 19).empty() &&
                       met_column_int(line, 6, 9, ni) && met_column_int(line, 16, 19, nj);
    if (sized && (ni != nrows || nj != ncols)) {
        met_file_unchanged(s);
        const std::string file = s.name;
        s.close();
        diag_error(
            "Oceanweather record on a different grid than the first record", "  File: " + file,
            "  Record of " + date_text(y, mo, d, h, mi),
            free_line("  Grid of the record:", ni, "x", nj, ", of the first record:", nrows, "x", ncols));
    }
    check_record_date(s, y, mo, d, h, mi);
    time = record_hours(y, mo, d, static_cast<double>(h) + static_cast<double>(mi) / 60.0, start_day);
    s.record_line = s.in->line_number();
    record_follows(s, time, date_text(y, mo, d, h, mi) + ", line " + std::to_string(s.in->line_number()));
    return true;
}

// Record `number`, begun on line s.record_line, cut short by the end of the
// file: `holds` says how much of it the file holds.
void record_cut(met_stream& s, int number, const std::string& holds) {
    s.cut = "  Record " + std::to_string(number) + ", from line " + std::to_string(s.record_line) + ", " +
            holds + "; the file ends on line " + std::to_string(s.in->line_number());
}

}  // namespace

void met_refuse_record_date(const std::string& file, long line, int year, int month, int day, int hour,
                            int minute) {
    const std::string fault = date_fault(year, month, day, hour, minute);
    if (fault.empty()) return;
    diag_error("Meteorological record of a date no calendar has: " + file,
               "  Line " + std::to_string(line) + ": " + date_text(year, month, day, hour, minute) + " (" +
                   fault + ")",
               "  Months are 1 to 12, days 1 to the month's last, hours 0 to 23, minutes 0 to 59");
}

bool met_column_int(const std::string& line, int c1, int c2, int& v) {
    const std::string f = column_text(line, c1, c2);
    if (f.empty()) {
        v = 0;
        return true;
    }
    std::size_t k = (f[0] == '-' || f[0] == '+') ? 1 : 0;
    if (k == f.size()) return false;
    long long x = 0;
    for (; k < f.size(); ++k) {
        if (f[k] < '0' || f[k] > '9') return false;
        x = x * 10 + (f[k] - '0');
    }
    v = static_cast<int>(f[0] == '-' ? -x : x);
    return true;
}

bool met_column_real(const std::string& line, int c1, int c2, int decimals, float& v) {
    const std::string f = column_text(line, c1, c2);
    if (f.empty()) {
        v = 0.0f;
        return true;
    }
    free_reader r(f);
    double x = 0.0;
    if (f.find('.') != std::string::npos) {
        if (r.read(x) != read_status::ok) return false;
    } else {
        int i = 0;
        if (!met_column_int(line, c1, c2, i)) return false;
        x = static_cast<double>(i) / std::pow(10.0, decimals);
    }
    v = static_cast<float>(x);
    return true;
}

namespace {

// A reader of the file of a descriptor, under the file's name.
struct fd_reader {
    std::ifstream file;
    line_reader lines;
    fd_reader(int fd, const std::string& name)
        : file("/proc/self/fd/" + std::to_string(fd), std::ios::in | std::ios::binary), lines(file, name) {}
};

// The stream reads the file of `src` through a description of its own.
void open_source(met_stream& s, const std::shared_ptr<met_source>& src, bool skip_header) {
    auto r = std::make_shared<fd_reader>(src->fd, s.name);
    if (!r->file.is_open()) throw io_error(io_error::kind::cannot_open, s.name, "Could not open file");
    s.src = src;
    s.in = std::shared_ptr<line_reader>(r, &r->lines);
    if (skip_header) s.in->next();
}

}  // namespace

void met_stream_open(met_stream& s, const std::string& file, bool skip_header) {
    s.name = file;
    s.records = 0;
    s.src.reset();
    try {
        auto src = std::make_shared<met_source>();
        src->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (src->fd >= 0 && ::fstat(src->fd, &src->opened) == 0 && S_ISREG(src->opened.st_mode) &&
            ::access(("/proc/self/fd/" + std::to_string(src->fd)).c_str(), R_OK) == 0)
            return open_source(s, src, skip_header);
        // (no file of its own to check: read by name)
        s.in = std::make_shared<line_reader>(file);
        if (skip_header) s.in->next();
    } catch (const io_error& e) {
        s.close();
        diag_error("Could not open meteorological file: " + file, "  " + e.detail());
    }
}

void ow_wind_read(met_stream& s, int nrows, int ncols, double start_day, float& time, mat1<float>& u,
                  mat1<float>& v, int& status) {
    if (!s.is_open()) {
        status = -4;
        return;
    }
    if (!ow_header(s, "Oceanweather Wind File", nrows, ncols, start_day, time)) {
        s.close();
        said_end(s, "End of Oceanweather Wind File Reached");
        status = -1;
        return;
    }
    const std::string values = std::to_string(nrows * ncols) + " values";
    if (!read_block(s, nrows, ncols, u, 1.0f, "Oceanweather Wind File")) {
        record_cut(s, s.records, "holds less than its u block of " + values);
        s.close();
        said_end(s, "Missing data in Oceanweather Wind File");
        status = -2;
        return;
    }
    if (!read_block(s, nrows, ncols, v, 1.0f, "Oceanweather Wind File")) {
        record_cut(s, s.records, "holds its u block and less than its v block of " + values);
        s.close();
        said_end(s, "Missing data in Oceanweather Wind File");
        status = -3;
        return;
    }
    record_complete(s, time);
    status = 0;
}

void ow_pres_read(met_stream& s, int nrows, int ncols, double start_day, float& time, mat1<float>& p,
                  int& status) {
    if (!s.is_open()) {
        status = -4;
        return;
    }
    if (!ow_header(s, "Oceanweather Pressure File", nrows, ncols, start_day, time)) {
        s.close();
        said_end(s, "End of Oceanweather Pressure File Reached");
        status = -1;
        return;
    }
    // hPa to Pa
    if (!read_block(s, nrows, ncols, p, 100.0f, "Oceanweather Pressure File")) {
        record_cut(s, s.records, "holds less than its block of " + std::to_string(nrows * ncols) + " pressures");
        s.close();
        said_end(s, "Missing data in Oceanweather Pressure File");
        status = -2;
        return;
    }
    record_complete(s, time);
    status = 0;
}

void met_single_read(met_stream& s, int nrows, int ncols, float& time, mat1<float>& u, mat1<float>& v,
                     mat1<float>& p, float time_inc, int& status) {
    if (!s.is_open()) {
        status = -4;
        return;
    }
    status = 0;
    time = time + time_inc;
    const int points = nrows * ncols;
    int done = 0;
    for (int i = 1; i <= nrows; ++i)
        for (int j = 1; j <= ncols; ++j) {
            free_reader r(*s.in);
            r.require_values();
            // u v p of one point on one line: the line of each value
            long at[3] = {0, 0, 0};
            float* x[3] = {&u(i, j), &v(i, j), &p(i, j)};
            for (int k = 0; k < 3 && r.read(*x[k]) == read_status::ok; ++k) at[k] = r.line_number();
            const read_status st = r.status();
            if (done == 0) s.record_line = at[0];
            if (st == read_status::end_of_file) {
                if (done > 0 || r.values_read() > 0) {
                    std::string holds = "holds " + std::to_string(done) + " of its " + std::to_string(points) +
                                        " lines";
                    if (r.values_read() > 0)
                        holds += ", then " + std::to_string(r.values_read()) + " of the 3 values u v p";
                    record_cut(s, s.records + 1, holds);
                }
                s.close();
                said_end(s, "End of Meteorologic Single File Reached");
                status = -1;
                return;
            }
            if (st != read_status::ok) bad_data(s, "Invalid format for Meteorologic Single File", r.describe());
            // a value of the next line would put every later point out of step
            if (at[2] != at[0]) {
                const int on_first = at[1] == at[0] ? 2 : 1;
                bad_data(s, "Invalid format for Meteorologic Single File",
                         "Line " + std::to_string(at[0]) + " holds " + std::to_string(on_first) +
                             " of the 3 values u v p of a grid point",
                         "  Each point of a record is one line \"u v p\"");
            }
            ++done;
            // u v p end their line: a value more is named once per file.
            if (const std::string_view rest = r.rest_of_line(); !rest.empty() && !s.extra_named) {
                s.extra_named = true;
                diag_warning("A value too many on a line of the Meteorologic Single File: " + s.name,
                             "  Line " + std::to_string(r.line_number()) + ": \"" + std::string(rest) +
                                 "\" follows the values u v p and is not used",
                             "  Later lines holding more are not named");
            }
        }
    // the times step by the record interval
    record_follows(s, time, "from line " + std::to_string(s.record_line),
                   "  The records of the file lie its time increment apart: give an increment above 0");
    record_complete(s, time);
}

void met_fleet_read(met_stream& s, int nrows, int ncols, double start_day, float& time, mat1<float>& u,
                    mat1<float>& v, int& status) {
    if (!s.is_open()) {
        status = -4;
        return;
    }
    auto at_end = [&] {
        s.close();
        said_end(s, "End of Meteorologic Fleet File Reached");
        status = -1;
    };
    // blank lines between records are none
    std::string line;
    do {
        if (!s.in->next(line)) return at_end();
    } while (line.find_first_not_of(" \t\r") == std::string::npos);
    // The date YYYYMMDDHH, and the minutes MM in columns 11-12 when they
    // are there; anything else after it would be a date not read.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    const bool minutes = fleet_minutes(line);
    const std::size_t date_end = minutes ? 12 : 10;
    const bool rest_blank =
        line.size() <= date_end || line.find_first_not_of(" \t\r", date_end) == std::string::npos;
    if (!met_column_int(line, 1, 4, y) || !met_column_int(line, 5, 6, mo) || !met_column_int(line, 7, 8, d) ||
        !met_column_int(line, 9, 10, h) || (minutes && !met_column_int(line, 11, 12, mi)) || !rest_blank)
        bad_data(s, "Invalid format for Meteorologic Fleet File",
                 "header on line " + std::to_string(s.in->line_number()) + ": " + line +
                     " (the date is YYYYMMDDHH or YYYYMMDDHHMM, alone on its line)");
    // YYYYMMDD alone would be read as hour 0
    if (column_text(line, 9, 10).empty())
        bad_data(s, "Invalid format for Meteorologic Fleet File",
                 "header on line " + std::to_string(s.in->line_number()) + ": " + line +
                     " (the hour, columns 9 and 10, is missing: the date is YYYYMMDDHH or YYYYMMDDHHMM)");
    check_record_date(s, y, mo, d, h, mi);
    time = record_hours(y, mo, d, static_cast<double>(h) + static_cast<double>(mi) / 60.0, start_day);
    s.record_line = s.in->line_number();
    record_follows(s, time, date_text(y, mo, d, h, mi) + ", line " + std::to_string(s.in->line_number()));
    const int points = nrows * ncols;
    int done = 0;
    auto cut_short = [&] {
        record_cut(s, s.records,
                   "holds " + std::to_string(done) + " of its " + std::to_string(2 * points) +
                       " values (" + std::to_string(points) + " speeds, then " + std::to_string(points) +
                       " directions)");
        at_end();
    };
    // one value per line: the speeds, then the directions; a line holding
    // no number ("/", an empty value) or more than one is no such line
    auto value = [&](float& x) {
        std::string text;
        do {
            if (!s.in->next(text)) return false;
        } while (text.find_first_not_of(" \t\r") == std::string::npos);
        free_reader r(text);
        const read_status st = r.read(x);
        const std::string where = "line " + std::to_string(s.in->line_number()) + ": " + text;
        if (st != read_status::ok || r.values_read() != 1 || r.ended_by_slash() || !r.rest_of_line().empty())
            bad_data(s, "Invalid format for Meteorologic Fleet File",
                     where + " (one value a line: a speed, then the directions)");
        return true;
    };
    for (int i = 1; i <= nrows; ++i)
        for (int j = 1; j <= ncols; ++j) {
            if (!value(u(i, j))) return cut_short();
            ++done;
            // the direction gives the wind's side: a speed has no sign
            if (u(i, j) < 0.0f) {
                const std::string file = s.name;
                const long at = s.in->line_number();
                s.close();
                diag_error("Wind speed below 0 in the Meteorologic Fleet File: " + file,
                           "  Line " + std::to_string(at) + ": " + free_number(u(i, j)) + " m/s",
                           "  A speed is 0 or more; its direction, where the wind comes from, follows the "
                           "speeds");
            }
        }
    for (int i = 1; i <= nrows; ++i)
        for (int j = 1; j <= ncols; ++j) {
            float dir = 0.0f;
            if (!value(dir)) return cut_short();
            ++done;
            if ((dir < 0.0f || dir > 360.0f) && !s.dir_named) {
                s.dir_named = true;
                const float turned = dir - 360.0f * std::floor(dir / 360.0f);
                diag_warning("Wind direction outside 0 to 360 degrees in the Meteorologic Fleet File: " + s.name,
                             "  Line " + std::to_string(s.in->line_number()) + ": " + free_number(dir) +
                                 " is taken as " + free_number(turned) + " degrees",
                             "  Later directions outside the range are not named");
            }
            // wind from direction d: u = -s sin(d), v = -s cos(d)
            const float th = dir * deg2rad_f;
            const float spd = u(i, j);
            u(i, j) = -spd * std::sin(th);
            v(i, j) = -spd * std::cos(th);
        }
    record_complete(s, time);
    status = 0;
}

namespace {

// Lines of a file and how many of them are blank (after its first `skip`).
struct file_lines {
    long lines = 0;
    long blank = 0;
};
file_lines count_lines(const std::string& file, long skip) {
    file_lines n;
    try {
        line_reader in(file);
        std::string line;
        while (in.next(line))
            if (++n.lines > skip && blank_line(line)) ++n.blank;
    } catch (const io_error&) {
    }
    return n;
}

bool ow_form(met_file_form form) {
    return form == met_file_form::ow_wind || form == met_file_form::ow_pressure;
}

// What a file that ends before its first record is complete holds.
std::string no_record_held(met_file_form form, const std::string& file) {
    const bool ow = ow_form(form);
    const file_lines n = count_lines(file, ow ? 1 : 0);
    if (n.lines == 0) return "  The file is empty";
    if (ow && n.lines == 1) return "  The file holds its header line and no record";
    const std::string blank = std::to_string(n.blank) + (n.blank == 1 ? " blank line" : " blank lines");
    if (ow) return "  The file holds its header line and " + blank;
    return "  The file holds " + blank;
}

}  // namespace

long long met_record_least_bytes(met_file_form form, long long nrows, long long ncols) {
    const long long n = nrows * ncols;
    // a header whose date reaches column 76 at least (the day; a blank
    // hour and minute read as 0), and its line end
    constexpr long long ow_header_bytes = 77;
    switch (form) {
        case met_file_form::ow_wind:
            return 1 + ow_header_bytes + 2 * (2 * n) - 1;
        case met_file_form::ow_pressure:
            return 1 + ow_header_bytes + 2 * n - 1;
        case met_file_form::single:
            // "u v p" and a line end each, the last line end left out
            return 6 * n - 1;
        case met_file_form::fleet:
            // YYYYMMDDHH, then one value a line
            return 11 + 2 * (2 * n) - 1;
    }
    return 0;
}

void met_refuse_short_file(met_file_form form, const std::string& file, int nrows, int ncols,
                           const std::string& field) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return;
    const long long least = met_record_least_bytes(form, nrows, ncols);
    if (static_cast<long long>(size) >= least) return;
    const long long n = static_cast<long long>(nrows) * ncols;
    std::string record;
    switch (form) {
        case met_file_form::ow_wind:
            record = "a header line, then a u and a v block of " + std::to_string(n) + " values";
            break;
        case met_file_form::ow_pressure:
            record = "a header line, then a block of " + std::to_string(n) + " pressures";
            break;
        case met_file_form::single:
            record = std::to_string(n) + " lines \"u v p\"";
            break;
        case met_file_form::fleet:
            record = "a date line, then " + std::to_string(2 * n) + " values, one a line";
            break;
    }
    const std::string grid = std::to_string(nrows) + " x " + std::to_string(ncols) + " wind grid: ";
    const std::string held = size == 0 ? "  It is empty"
                                       : "  It ends on line " + std::to_string(count_lines(file, 0).lines) +
                                             " (" + std::to_string(size) + " bytes)";
    diag_error("The meteorological file holds no complete record: " + file,
               held + ", short of one record of the " + grid + record + ", at least " +
                   std::to_string(least) + " bytes",
               "  A file of " + field + " gives at least one record");
}

void met_file_judge(met_file_form form, met_stream& run, int nrows, int ncols, double start_day,
                    float time_inc, const std::string& field, mat1<float>& u, mat1<float>& v,
                    mat1<float>& p) {
    const bool ow = ow_form(form);
    met_stream s;
    // the very file the run reads
    s.name = run.name;
    try {
        if (run.src && run.src->fd >= 0) open_source(s, run.src, ow);
    } catch (const io_error&) {
        s.close();
    }
    if (!s.is_open()) met_stream_open(s, run.name, ow);
    // the run says the end of the file when it reaches it
    s.on_end = [](const met_stream&, const std::string&) {};
    // a single file's first record lies at the run's start
    float time = form == met_file_form::single ? -time_inc : 0.0f;
    int st = 0;
    while (st == 0) {
        switch (form) {
            case met_file_form::ow_wind:
                ow_wind_read(s, nrows, ncols, start_day, time, u, v, st);
                break;
            case met_file_form::ow_pressure:
                ow_pres_read(s, nrows, ncols, start_day, time, p, st);
                break;
            case met_file_form::single:
                met_single_read(s, nrows, ncols, time, u, v, p, time_inc, st);
                break;
            case met_file_form::fleet:
                met_fleet_read(s, nrows, ncols, start_day, time, u, v, st);
                break;
        }
    }
    // A file of no whole record could give the run nothing.
    if (s.complete == 0)
        diag_error("The meteorological file holds no complete record: " + s.name,
                   s.cut.empty() ? no_record_held(form, s.name) : s.cut,
                   "  A file of " + field + " gives at least one record");
    if (!s.cut.empty())
        diag_warning("The last record of the meteorological file is incomplete: " + s.name, s.cut,
                     s.complete > 0 ? "  It is not used: the record before it holds on from that record's time"
                                    : "  It is not used");
    run.extra_named = s.extra_named;
    run.dir_named = s.dir_named;
    run.cut = s.cut;
}

void bsw_read(const std::string& folder, const std::string& prefix, int nrows, int ncols, double start_day,
              float time, mat1<float>& u, mat1<float>& v, int& status) {
    const calendar_date_time t = day_to_date(static_cast<double>(time) / 24.0 + start_day);
    const std::string file =
        folder + prefix + format_i(t.year, 4, 4) + format_i(t.month, 2, 2) + format_i(t.day, 2, 2);
    refuse_not_regular(file, "Blended Sea Winds file");
    if (!std::filesystem::is_regular_file(file)) diag_error("Could not find Blended Sea Winds File: " + file);
    diag_message(" Reading Blended Sea Winds File: " + file);
    const std::size_t n = static_cast<std::size_t>(nrows) * static_cast<std::size_t>(ncols);
    try {
        binary_record_reader in(file, byte_order::big);
        record_in rec;
        for (int level = 0; level <= 18; level += 6) {
            for (mat1<float>* a : {&u, &v}) {
                in.require(rec);
                if (rec.size_bytes() != 4 * n)
                    diag_error(
                        "Blended Sea Winds record does not match the wind grid", "  File: " + file,
                        free_line("  Record", rec.number(), "holds", static_cast<long long>(rec.size_bytes()),
                                  "bytes; expected", static_cast<long long>(4 * n)));
                rec.get(std::span<float>(a->data(), n));
            }
            if (level >= t.hour) break;
        }
    } catch (const io_error& e) {
        diag_error("Problem reading Blended Sea Winds File: " + file, "  " + e.detail());
    }
    status = 0;
}

}  // namespace qel
