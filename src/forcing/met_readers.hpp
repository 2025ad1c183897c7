#pragma once
// Record readers of the gridded meteorological files. Each call reads one
// time record of an open file into the wind-grid arrays (row i, column j;
// the files list each block row by row, the column fastest), sets the
// record's time in hours from the run start and reports a status:
//    0  a record was read
//   -1  end of the file (the file has been closed)
//   -2  the first value block of an Oceanweather record is missing (closed)
//   -3  the v block of an Oceanweather wind record is missing (closed)
//   -4  the file is not open: nothing read, nothing changed
// A reader that meets the end of its file warns once and closes it; every
// later call returns -4 without a message, so the last record stays in force.
// What the warning says can be taken over by the caller (met_stream::on_end),
// which knows the run the records are for.
// A record whose time is not after the time of the record before it ends the
// run naming the file and both records: the records are blended forward in
// time only.
// Blank lines between records, and after the last, are no record.
//
// Record times: the day number of the record's date less the start day is
// formed in double precision before it becomes hours, so that a record ten
// minutes after the start lies at 0.1667 h even some 10^6 hours after the
// calendar's origin.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "control/line_reader.hpp"

namespace qel {

// The file a stream reads, as the run opened it: its descriptor, held to the
// end of the run, and its size and time of last change then.
struct met_source;

// A meteorological text file kept open between records.
struct met_stream {
    std::shared_ptr<line_reader> in;
    std::shared_ptr<met_source> src;  // kept when the stream is closed, for the check below
    std::string name;
    std::vector<float> buf;   // one value block, in file order
    int records = 0;          // records begun (their header read)
    float last_time = 0.0f;   // time of the last record begun (h from the start)
    int complete = 0;         // records read whole
    float first_time = 0.0f;  // times of the first and the last of them (h)
    float held_time = 0.0f;
    std::string last_record;   // that record as messages name it
    long record_line = 0;      // its first line
    bool extra_named = false;  // a line holding a value too many was named
    bool dir_named = false;    // a fleet direction outside 0 to 360 degrees was named
    // The record the end of the file cut short, with its line and the line
    // the file ends on ("  Record 2, from line 5, holds 3 of its 4 lines;
    // the file ends on line 7"); empty when the file ends between records.
    std::string cut;
    // Says that the file ended, or that a record was cut short (`title`, the
    // reader's own warning line), after the file was closed; unset, the
    // title alone is warned.
    std::function<void(const met_stream&, const std::string& title)> on_end;
    bool is_open() const { return in != nullptr; }
    void close() { in.reset(); }
};

// Opens an existing file; `skip_header` drops its first line. The caller
// has checked that the file exists.
// The run reads the file as it goes, record by record, long after its
// set-up read it through (met_file_judge): each record read, and each end
// of the file met, is checked against the file as it was opened, so a file
// written again or cut in place meanwhile ends the run rather than giving
// it records of two files, or the end of a file it never judged:
//   "The meteorological file changed while the run read it: <file>"
//   "  It held <n> bytes when the run opened it at its set-up, and holds <m> now, written since"
//   "  The run reads it as it goes: change it only when no run reads it, ..."
// A file renamed over the name is not this file: the run goes on with the
// file it opened.
void met_stream_open(met_stream& s, const std::string& file, bool skip_header);

// Ends the run when a record's date is one no calendar has (month 13, day 0,
// hour 24, minute 99), naming the file and the line:
//   "Meteorological record of a date no calendar has: <file>"
//   "  Line <n>: <yyyy-mm-dd hh:mm> (<what is wrong>)"
//   "  Months are 1 to 12, days 1 to the month's last, hours 0 to 23, minutes 0 to 59"
void met_refuse_record_date(const std::string& file, long line, int year, int month, int day, int hour,
                            int minute);

// Oceanweather wind: header line (date in columns 69-80, grid size in
// columns 6-9 and 16-19), u block, v block (m/s). A header whose grid size
// differs from nrows x ncols ends the run, and so does a line where a header
// belongs whose columns 69-80 do not hold a date.
void ow_wind_read(met_stream& s, int nrows, int ncols, double start_day, float& time, mat1<float>& u,
                  mat1<float>& v, int& status);
// Oceanweather pressure: header line, one block in hPa, returned in Pa.
void ow_pres_read(met_stream& s, int nrows, int ncols, double start_day, float& time, mat1<float>& p,
                  int& status);
// Single file: per grid point one line "x y p"; time := time + time_inc.
// Bad data ends the run, and so does a line of fewer than its three values
// that another line follows (the file cut short inside a line is its end).
void met_single_read(met_stream& s, int nrows, int ncols, float& time, mat1<float>& u, mat1<float>& v,
                     mat1<float>& p, float time_inc, int& status);
// Fleet file: header YYYYMMDDHH or YYYYMMDDHHMM, then the speeds, then the
// directions (from, degrees clockwise from north), one value per line;
// u = -s sin d, v = -s cos d. Bad data ends the run, and so does a header
// holding more than its date (no text after the date is passed over) or
// less (8 digits: the hour is missing), and a speed below 0. A direction
// outside 0 to 360 degrees is used as the direction it turns to, and the
// first of them in the file is named.
void met_fleet_read(met_stream& s, int nrows, int ncols, double start_day, float& time, mat1<float>& u,
                    mat1<float>& v, int& status);

// The form of a gridded file, for judging it whole.
enum class met_file_form { ow_wind, ow_pressure, single, fleet };

// Reads the file of `run` (open for the run) once through, record by record,
// with the reader of its form, before the run uses it, so that what a record
// can hold that ends the run (bad data, records out of time order, a line
// that is no record, a fleet speed below 0) ends it at set-up, before any
// output is written. A last record that the end of the file cuts short is
// said with the file and its lines:
//   "The last record of the meteorological file is incomplete: <file>"
//   "  Record 2, from line 5, holds 3 of its 4 lines; the file ends on line 7"
//   "  It is not used: the record before it holds on from that record's time"
// What a reader names once per file is named here and not again in the run.
// A file that holds no complete record ends the run here (`field`, what its
// records give: "wind and pressure"):
//   "The meteorological file holds no complete record: <file>"
//   "  Record 1, from line 1, holds 3 of its 4 lines; the file ends on line 3"
//       (or "  The file is empty", "  The file holds 3 blank lines",
//        "  The file holds its header line and no record")
//   "  A file of <field> gives at least one record"
// u, v and p are scratch arrays of nrows x ncols (p for the single file).
void met_file_judge(met_file_form form, met_stream& run, int nrows, int ncols, double start_day,
                    float time_inc, const std::string& field, mat1<float>& u, mat1<float>& v, mat1<float>& p);

// The fewest bytes one record of the form takes on a grid of nrows x ncols
// (every value one digit, one separator between values, the Oceanweather
// files' first line and record header included).
long long met_record_least_bytes(met_file_form form, long long nrows, long long ncols);

// Ends the run when `file` is too short to hold one record of the form on a
// grid of nrows x ncols, before anything is allocated for the grid:
//   "The meteorological file holds no complete record: <file>"
//   "  It ends on line 16 (512 bytes), short of one record of the 5000 x 5000
//    wind grid: 25000000 lines "u v p", at least 149999999 bytes"
//   "  A file of <field> gives at least one record"
void met_refuse_short_file(met_file_form form, const std::string& file, int nrows, int ncols,
                           const std::string& field);

// Blended Sea Winds: the daily file folder + prefix + YYYYMMDD of the
// requested time, big-endian records u, v of the levels 00, 06, 12 and 18 h,
// each of nrows x ncols reals (the record's length is checked against it).
// Reads up to the first level not before the requested hour.
void bsw_read(const std::string& folder, const std::string& prefix, int nrows, int ncols, double start_day,
              float time, mat1<float>& u, mat1<float>& v, int& status);

// Columns c1..c2 (1-based) of a header line as an integer: blanks are
// ignored, an all-blank field is 0. False on anything but a sign and digits.
bool met_column_int(const std::string& line, int c1, int c2, int& v);
// The same as a real with `decimals` implied when the field has no point.
bool met_column_real(const std::string& line, int c1, int c2, int decimals, float& v);

}  // namespace qel
