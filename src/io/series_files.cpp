#include "io/series_files.hpp"

#include <cctype>
#include <cstddef>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "io/input_text.hpp"

namespace qel {

namespace {

bool blank_line(const std::string& s) {
    for (char ch : s)
        if (ch != ' ' && ch != '\t') return false;
    return true;
}

// One integer field of a fixed-column text: columns first..last (1-based),
// blanks ignored, at least one digit.
bool fixed_field(std::string_view text, std::size_t first, std::size_t last, int& v) {
    long long x = 0;
    int digits = 0;
    for (std::size_t c = first; c <= last; ++c) {
        const char ch = c <= text.size() ? text[c - 1] : ' ';
        if (ch == ' ') continue;
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
        x = 10 * x + (ch - '0');
        ++digits;
    }
    v = static_cast<int>(x);
    return digits > 0;
}

bool leap_year(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Why a header could not be read: the file is empty, it ends before the
// header's values, or a value is no value of its kind (the reader names it
// and its line).
std::string header_problem(const free_reader& r, const line_reader& in, int values) {
    if (in.line_number() == 0) return "  The file is empty";
    if (r.status() == read_status::end_of_file && r.values_read() == 0)
        return "  The file ends before its header";
    return "  " + r.describe() + " (" + std::to_string(r.values_read()) + " of the " +
           std::to_string(values) + " header values read)";
}

}  // namespace

bool tsd_reference_day(std::string_view date, double& day) {
    int month = 0, dd = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!fixed_field(date, 1, 2, month) || !fixed_field(date, 4, 5, dd) || !fixed_field(date, 7, 10, year) ||
        !fixed_field(date, 12, 13, hour) || !fixed_field(date, 15, 16, minute) ||
        !fixed_field(date, 18, 19, second)) {
        return false;
    }
    static constexpr int month_days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return false;
    const int last = month_days[month] + (month == 2 && leap_year(year) ? 1 : 0);
    if (dd < 1 || dd > last) return false;
    day = julian_date(year, month, dd, hour, minute, second);
    return true;
}

void read_xys_file(std::string_view file_in, int& n, vec1<float>& x, vec1<float>& y) {
    const std::string file = input_name(file_in);
    require_input_file(file);
    line_reader in = open_input(file);
    with_input_errors(file, [&] {
        std::string tag;
        int id = 0;
        int count = 0;
        {
            double value_probe = 0.0;
            free_reader r(in);
            const std::string format =
                "  The header is XYS id count \"name\", then count lines of time and value";
            if (r.read(tag, id, count) != read_status::ok)
                diag_error("Problem reading header of XYS file: ", file, header_problem(r, in, 3), format);
            // A file that begins with its points has no header: its first
            // time would be taken for the header's word.
            if (free_reader t(tag); t.read(value_probe) == read_status::ok)
                diag_error("Problem reading header of XYS file: ", file,
                           "  The file begins with the number " + tag + ", not with the header", format);
        }
        const long header_line = in.line_number();
        const auto data_error = [&](const std::string& why, const std::string& more = {}) {
            if (more.empty()) diag_error("Problem reading data in XYS file: ", file, why);
            diag_error("Problem reading data in XYS file: ", file, why, more);
        };
        // Every line after the header holds whole x y pairs, and the pairs
        // of the file are as many as the header counts: a value more or less
        // on a line (a comma decimal reads as two values) or a point more or
        // less than the count ends the run naming the line or both counts.
        // The points are gathered as they are read, so that a count larger
        // than the file holds ends in a message, not in a huge allocation.
        std::vector<float> px, py;
        std::vector<long> pline;
        long long values = 0;
        bool any_line = false;
        while (in.next()) {
            any_line = true;
            const long at = in.line_number();
            free_reader r(in.line());
            std::vector<float> v;
            for (;;) {
                const int before = r.values_read();
                float a = 0.0f;
                if (r.read(a) == read_status::bad_data)
                    data_error("  " + r.describe() + " on line " + std::to_string(at));
                if (r.values_read() == before) break;
                v.push_back(a);
            }
            if (!r.ended_by_slash() && !r.rest_of_line().empty())
                data_error("  could not read \"" + std::string(r.rest_of_line()) + "\" on line " +
                           std::to_string(at));
            if (v.size() % 2 != 0)
                data_error("  Line " + std::to_string(at) + " holds " + std::to_string(v.size()) +
                               (v.size() == 1 ? " value" : " values") +
                               ", not whole x y pairs: " + std::string(text_trimmed(in.line())),
                           "  A comma separates two values: decimals are written with a point");
            values += static_cast<long long>(v.size());
            for (std::size_t k = 0; k + 1 < v.size(); k += 2)
                if (static_cast<long long>(px.size()) < count) {
                    px.push_back(v[k]);
                    py.push_back(v[k + 1]);
                    pline.push_back(at);
                }
        }
        // A count of 0 or less still takes the line after the header.
        if (count <= 0 && !any_line) diag_error("Problem reading data in XYS file: ", file);
        const long long points = values / 2;
        if (points != (count > 0 ? count : 0))
            data_error("  The header (line " + std::to_string(header_line) + ") counts " +
                       std::to_string(count) + " points; the file holds " + std::to_string(points));
        // The curves are series in time: a time given twice or going back
        // has no value the series can take between them.
        for (std::size_t i = 1; i < px.size(); ++i)
            if (!(px[i] > px[i - 1]))
                data_error(
                    "  Line " + std::to_string(pline[i]) + ": the time " + number_text(px[i]) +
                        (px[i] == px[i - 1] ? " is given twice" : " comes before the time before it, ") +
                        (px[i] == px[i - 1] ? std::string() : number_text(px[i - 1])),
                    "  The times of a curve must increase from line to line");
        n = count;
        x.assign(px.size(), 0.0f);
        y.assign(py.size(), 0.0f);
        for (std::size_t i = 0; i < px.size(); ++i) {
            x(static_cast<std::ptrdiff_t>(i) + 1) = px[i];
            y(static_cast<std::ptrdiff_t>(i) + 1) = py[i];
        }
    });
}

void read_tsd_file(std::string_view file_in, std::string& name, std::string& second, int& nval, int& nrow,
                   double& reftime, vec1<float>& times, mat1<float>& values) {
    const std::string file = input_name(file_in);
    require_input_file(file);
    line_reader in = open_input(file);
    with_input_errors(file, [&] {
        std::string first;
        {
            free_reader r(in);
            if (r.read(first) != read_status::ok) diag_error("Problem reading file: ", file);
        }
        // Without the "TIME_SERIES" line the line just read is the header.
        if (first != "TIME_SERIES") in.backspace();

        std::string hname, htext, date;
        int ncol = 0, count = 0;
        const long header_line = in.line_number() + 1;
        {
            free_reader r(in);
            if (r.read(hname, htext, ncol, count, date) != read_status::ok)
                diag_error("Problem reading header in TSD file: ", file, header_problem(r, in, 5),
                           "  The header holds a name, a title, the columns, the rows and the date "
                           "\"mm/dd/yyyy hh:mm:ss\"");
        }
        const long rows_after = in.line_number();  // the rows begin on the next line

        if (ncol < 2)
            diag_error("Invalid Number of Colums in TSD File: ", file, "  Must be equal or greater than 2");

        double day = 0.0;
        if (!tsd_reference_day(date, day)) {
            diag_error("Problem reading reference date in TSD file: ", file,
                       free_line("  at line", header_line), "  Date: \"" + date + "\"",
                       "  Must be given as \"mm/dd/yyyy hh:mm:ss\"");
        }

        // A count of 0 or less: every non-blank line after the header is a row.
        if (count <= 0) {
            count = 0;
            bool more = false;
            while (in.next()) {
                if (blank_line(in.line())) continue;
                if (count == tsd_max_rows) {
                    more = true;
                    break;
                }
                ++count;
            }
            if (more) {
                diag_warning("Too many rows in TSD file: " + file,
                             free_line("  Only the first", tsd_max_rows, "rows are read"));
            }
            in.rewind();
            for (long l = 1; l <= rows_after; ++l) in.next();
        }

        const int nv = ncol - 1;
        std::vector<float> t;
        std::vector<float> v;
        for (int i = 1; i <= count; ++i) {
            const long start = in.line_number() + 1;
            free_reader r(in);
            float ti = 0.0f;
            r.read(ti);
            t.push_back(ti);
            for (int j = 1; j <= nv && r.status() == read_status::ok; ++j) {
                float vj = 0.0f;
                r.read(vj);
                v.push_back(vj);
            }
            if (r.status() != read_status::ok) {
                const long at = r.status() == read_status::bad_data ? r.line_number() : start;
                diag_error("Problem reading data in TSD file: ", file, free_line("  at line", at));
            }
        }

        name = hname;
        second = htext;
        nval = nv;
        nrow = count;
        reftime = day;
        times.assign(t.size(), 0.0f);
        values.resize(t.size(), static_cast<std::size_t>(nv), 0.0f);
        for (std::size_t i = 0; i < t.size(); ++i) {
            const auto ri = static_cast<std::ptrdiff_t>(i) + 1;
            times(ri) = t[i];
            for (int j = 1; j <= nv; ++j) values(ri, j) = v[i * static_cast<std::size_t>(nv) + (j - 1)];
        }
    });
}

}  // namespace qel
