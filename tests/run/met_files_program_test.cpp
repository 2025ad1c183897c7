// Gridded wind and pressure files are used as written, or the run says what
// it did instead: a storm low of 980 hPa drives the water, a pressure below
// every sea-level pressure is named with its count and the value used, and
// records out of time order or a coordinate file of more points than the
// wind grid end the run naming the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

// Runs the program once for each row of a table of small met inputs and compares its exit status
// and console lines with those the row gives. The constants and record builders put the row's card
// text and wind file together as strings; the test writes them into the fixture's folder, starts
// the run and looks the expected lines up in stdout.txt. A status of 0 covers both clean runs and
// runs that only warn, so there the lines tell the two apart; a status of 1 is a run that ended
// with an error. Rows share file names but no data, so each one sets up its folder anew.
class MetFiles : public program_fixture {
protected:
    MetFiles() : program_fixture("qel_met_files_") {}
};

// The 4 x 3 basin of 100 m cells under a 2 x 2 wind grid.
const std::string head =
    "GRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 3.0\nSTARTING_DATE_TIME 2020-01-01 00:00:00\n";
// Two rows and two columns, the first point at y 400, x -100, then 500 m between rows and 600 m
// between columns. The points are (-100, 400), (500, 400), (-100, -100) and (500, -100), the same
// four that the matching coordinate file below lists, in that order.
const std::string grid = "WIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 600\n";
// Built from `grid`, so it must stay below it: globals of one file are initialized in the order
// they are written. Records of this form hold no date, and their times come from the increment
// alone, record n lying at n - 1 hours.
const std::string single =
    "WIND_PRESSURE_SINGLE_FILE wind.txt\n" + grid + "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n";

// `records` hourly records of the single file, the four points' pressures
// given in Pa.
std::string single_records(int records, const std::vector<std::string>& p) {
    std::string t;
    for (int r = 0; r < records; ++r)
        for (const std::string& v : p) t += "5 0 " + v + "\n";
    return t;
}

// A fleet record of 5 m/s from the north at every point.
std::string fleet_record(const std::string& date) {
    return date + "\n5\n5\n5\n5\n0\n0\n0\n0\n";
}

// One row of the table. The members are filled by position, so their order must match the
// initializers of the cases.
struct met_case {
    const char* what;
    // All cards but the closing END_PARAMETERS, which the test appends; the text must end with a
    // line break.
    std::string cards;
    std::string file;  // wind.txt
    // Left empty when the case has no coordinate file, and then none is written. A case that fills
    // it also names xy.txt in its cards.
    std::string xy;    // xy.txt
    int status;
    std::vector<std::string> lines;  // whole lines of the console
    std::vector<std::string> absent = {};
};

TEST_F(MetFiles, EachFileIsUsedAsWrittenOrNamed) {
    // five hourly records: the file lasts past the run's 3 hours
    const std::string low = single_records(5, {"98000", "98000", "98000", "98000"});
    // Each fault is placed so that its message can be worked out by hand. Of 98000, 80000, 98000
    // and 112000 Pa, two lie outside 85000 to 110000, and the first is at row 1, column 2. Where a
    // first record is spelled out to hold one odd line, four more follow it, so the file still
    // lasts to 4 h and no warning about its end joins the expected one.
    const met_case cases[] = {
        {"a storm low is a valid pressure",
         head + single,
         low,
         "",
         0,
         {" Warnings: none. Diagnostic log: QEL_DIAG.txt"}},
        {"a pressure below every sea-level pressure",
         head + single,
         single_records(5, {"98000", "80000", "98000", "112000"}),
         "",
         0,
         {"WARNING: Gridded pressure outside the valid range of 850.0 to 1100.0 hPa: wind.txt",
          "  Values outside it: 2 in the record at 0.0 hrs; the first, 800.0 hPa, at row 1, column 2",
          "  They are not used: a cell takes the valid corners around it, or 101325.0 Pa where none is valid",
          "  Values outside the range in later records are not named"}},
        {"fleet records out of time order",
         head + "WIND_FLEET_FILE wind.txt\n" + grid + "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n",
         fleet_record("2020010100") + fleet_record("2020010102") + fleet_record("2020010101"),
         "",
         1,
         {"ERROR: Meteorological records whose times do not increase: wind.txt",
          "  The record 3 (2020-01-01 01:00, line 19) lies at 1.0 hrs, not after the record 2 (2020-01-01 "
          "02:00, line 10) at 2.0 hrs",
          "  Put the records in the order of their times"}},
        {"single-file records that do not step forward",
         head + "WIND_PRESSURE_SINGLE_FILE wind.txt\n" + grid + "WIND_PRESSURE_TIME_INCREMENT 0 hrs\n",
         low,
         "",
         1,
         {"ERROR: Meteorological records whose times do not increase: wind.txt",
          "  The record 2 (from line 5) lies at 0.0 hrs, not after the record 1 (from line 1) at 0.0 hrs",
          "  The records of the file lie its time increment apart: give an increment above 0"}},
        {"a coordinate file of more points than the grid",
         head + single + "WIND_PRESSURE_XY_FILE xy.txt\n",
         low,
         "-100 400\n500 400\n-100 -100\n500 -100\n1000 1000\n",
         1,
         {"ERROR: Wind location/coordinate file holds more points than the wind grid: xy.txt",
          "  Points in the file: 5, the wind grid: 2 x 2 = 4",
          "  The first point after the grid's is on line 5"}},
        {"a coordinate file of the grid's points",
         head + single + "WIND_PRESSURE_XY_FILE xy.txt\n",
         low,
         "-100 400\n500 400\n-100 -100\n500 -100\n",
         0,
         {" Warnings: none. Diagnostic log: QEL_DIAG.txt"}},
        // ---- values left out, values too many, winds and dates no sea or
        // calendar has ----
        {"a single-file line ended by a slash",
         head + single,
         "5 0 101500\n5 /\n" + low,
         "",
         1,
         {"ERROR: Invalid format for Meteorologic Single File", "  File: wind.txt",
          "  value 2 is missing: a \"/\" ends the values before it, on line 2 of wind.txt"}},
        {"a single-file line of a value too many",
         head + single,
         std::string("5 0 101500 7\n") + "5 0 101500\n5 0 101500\n5 0 101500\n" +
             single_records(4, {"98000", "98000", "98000", "98000"}),
         "",
         0,
         {"WARNING: A value too many on a line of the Meteorologic Single File: wind.txt",
          "  Line 1: \"7\" follows the values u v p and is not used",
          "  Later lines holding more are not named"}},
        {"a wind of 1e30",
         head + single,
         std::string("1e30 0 101500\n") + "5 0 101500\n5 0 101500\n5 0 101500\n" +
             single_records(4, {"98000", "98000", "98000", "98000"}),
         "",
         0,
         {"WARNING: Gridded wind outside the valid range of -100.0 to 100.0 m/s: wind.txt",
          "  Components outside it: 1 in the record at 0.0 hrs; the first, 1.0E+30 m/s, at row 1, column 1",
          "  They are not used: a cell takes the valid corners around it, or 0.0 m/s where none is valid"}},
        {"a coordinate line of a value too many",
         head + single + "WIND_PRESSURE_XY_FILE xy.txt\n",
         low,
         "-100 400\n500 400 3\n-100 -100\n500 -100\n",
         0,
         {"WARNING: A value too many on a line of the wind location/coordinate file: xy.txt",
          "  Line 2: \"3\" follows the point x y and is not used"}},
        {"a coordinate line ended by a slash",
         head + single + "WIND_PRESSURE_XY_FILE xy.txt\n",
         low,
         "-100 400\n500 /\n-100 -100\n500 -100\n",
         1,
         {"ERROR: Missing value in wind location/coordinate file: xy.txt",
          "  value 2 is missing: a \"/\" ends the values before it, on line 2 of xy.txt"}},
        {"a fleet record of month 13",
         head + "WIND_FLEET_FILE wind.txt\n" + grid + "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n",
         fleet_record("2020010100") + fleet_record("2020130101"),
         "",
         1,
         {"ERROR: Meteorological record of a date no calendar has: wind.txt",
          "  Line 10: 2020-13-01 01:00 (month 13)",
          "  Months are 1 to 12, days 1 to the month's last, hours 0 to 23, minutes 0 to 59"}},
        {"a fleet record of day 32",
         head + "WIND_FLEET_FILE wind.txt\n" + grid + "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n",
         fleet_record("2020013200"),
         "",
         1,
         {"ERROR: Meteorological record of a date no calendar has: wind.txt",
          "  Line 1: 2020-01-32 00:00 (day 32 of month 1)"}},
        {"a fleet record of hour 25",
         head + "WIND_FLEET_FILE wind.txt\n" + grid + "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n",
         fleet_record("2020010125"),
         "",
         1,
         {"ERROR: Meteorological record of a date no calendar has: wind.txt",
          "  Line 1: 2020-01-01 25:00 (hour 25)"}},
        {"a fleet file that starts after the run",
         head + "WIND_FLEET_FILE wind.txt\n" + grid + "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n",
         fleet_record("2020010102") + fleet_record("2020010104"),
         "",
         0,
         {"WARNING: The meteorological file starts after the start of the run: wind.txt",
          "  Its first record lies at 2020-01-01 02:00 (2.0 hrs); the run's time goes from 2020-01-01 00:00 "
          "(0.0 "
          "hrs) to 2020-01-01 03:00 (3.0 hrs)",
          "  Until that record the wind rises from 0 at the start of the run to it"}},
    };
    for (const met_case& c : cases) {
        // Stands before the writes, since every case uses the same names for its files.
        clear();
        write("basin.cart", basin_cart());
        write("wind.txt", c.file);
        if (!c.xy.empty()) write("xy.txt", c.xy);
        write("c.qecards", c.cards + "END_PARAMETERS\n");
        // A wrong status does not stop the test: the lines are still checked, and the remaining
        // cases still run. `what` is the only thing that tells which case failed.
        EXPECT_EQ(run("c.qecards"), c.status) << c.what;
        // Each line is looked up by itself, so neither the order of the lines nor further output
        // is checked. Several cases list only part of a message for this reason, such as the day
        // 32 one, which leaves out the line on valid ranges.
        for (const std::string& line : c.lines)
            EXPECT_TRUE(has_line("stdout.txt", line)) << c.what << ": " << line;
    }
}

}  // namespace
}  // namespace qel::runtest
