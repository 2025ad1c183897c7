// Gridded wind and pressure files are judged whole before the run: a fault
// in any record, the first or one the run would reach late or never, ends
// the run at set-up with status 1 before any output file is written, in
// each form (single file, stress file, fleet file, Oceanweather wind and
// pressure files); a last record cut short is named with its file and
// lines; a fleet speed below 0 is refused and a direction outside 0 to 360
// degrees named; gridded pressures of 850 and 1100 hPa, the ends of their
// range, are used and those just outside are not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcing/met_file_fixture.hpp"
#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

class MetFileJudged : public program_fixture {
protected:
    MetFileJudged() : program_fixture("qel_met_judged_") {}

    // The 4 x 3 basin of 100 m cells, in local metres (basin.cart) and in
    // UTM zone 18 (utm.cart) under the Oceanweather grid below.
    void write_basins() {
        write("basin.cart", channel_cart(4, 3, 100.0f, 2.0f));
        write("utm.cart", "GRID_ORIGIN_X 450000\nGRID_ORIGIN_Y 4480000\n" + channel_cart(4, 3, 100.0f, 2.0f));
    }
    // Whether the run wrote an output file: a model-data file or the wind
    // interpolation cache.
    bool wrote_output() const {
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            if (n.ends_with(".h5") || n == "Intpcoef_wndfl.bin") return true;
        }
        return false;
    }
    std::vector<float> at(const std::string& group, double t) const {
        return record(dir_ / "c_sol.h5", "Simulation/" + group, t);
    }
};

// A 3-hour run from 2020-01-01 00:00 that writes its levels and met fields
// at 0, 1, 2 and 3 h from the first step on.
const std::string timing =
    "HYDRO_TIMESTEP 600\nDURATION_RUN 3.0\nSTARTING_DATE_TIME 2020-01-01 00:00:00\nDURATION_RAMP 0\n"
    "TIME_SERIES_1 4 0 1 2 3\nWSE_OUT_TIMES_LIST 1\nWIND_OUT_TIMES_LIST 1\n";
const std::string local = "GRID_FILE basin.cart\n" + timing;
const std::string utm = "GRID_FILE utm.cart\nHORIZONTAL_PROJECTION_BEGIN\nCOORDINATE_SYSTEM UTM\n"
                        "COORDINATE_ZONE 18\nCOORDINATE_DATUM NAD83\nCOORDINATE_UNITS METERS\n"
                        "HORIZONTAL_PROJECTION_END\n" +
                        timing;
// a 2 x 2 wind grid around the local basin
const std::string grid = "WIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 600\n";
const std::string single = local + "WIND_PRESSURE_SINGLE_FILE wind.txt\n" + grid +
                           "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n";
const std::string stress = local + "STRESS_PRESSURE_SINGLE_FILE wind.txt\n" + grid +
                           "STRESS_PRESSURE_TIME_INCREMENT 1 hrs\n";
const std::string fleet = local + "WIND_FLEET_FILE wind.txt\n" + grid;
const std::string ow_wind = utm + "OCEANWEATHER_WIND_FILE wind.txt\n";
const std::string ow_pres = utm + "OCEANWEATHER_WIND_FILE wind.txt\nOCEANWEATHER_PRES_FILE pres.txt\n";

// A single-file record: four lines "u 0 p".
std::string srec(const std::string& u = "5", const std::string& p = "101000") {
    std::string t;
    for (int k = 0; k < 4; ++k) t += u + " 0 " + p + "\n";
    return t;
}
std::string srecs(int n) {
    std::string t;
    for (int k = 0; k < n; ++k) t += srec();
    return t;
}
// A fleet record: its date, four speeds, four directions.
std::string frec(const std::string& date, const std::string& speed = "5", const std::string& dir = "270") {
    std::string t = date + "\n";
    for (int k = 0; k < 4; ++k) t += speed + "\n";
    for (int k = 0; k < 4; ++k) t += dir + "\n";
    return t;
}
// An Oceanweather record of the 2 x 2 grid of 1 degree from 40 N 76 W, one
// block a value.
std::string owrec(const std::string& date, const std::vector<float>& blocks) {
    std::string t = mettest::ow_header(2, 2, date, "1.0000", "1.0000", "40.000", "-76.00") + "\n";
    for (float v : blocks) t += mettest::ow_block({v, v, v, v});
    return t;
}
std::string ow_winds(const std::vector<std::string>& dates) {
    std::string t = "Oceanweather wind file\n";
    for (const std::string& d : dates) t += owrec(d, {5.0f, 0.0f});
    return t;
}
std::string ow_pressures(const std::vector<std::string>& dates) {
    std::string t = "Oceanweather pressure file\n";
    for (const std::string& d : dates) t += owrec(d, {1000.0f});
    return t;
}
const std::vector<std::string> ow_hours = {"202001010000", "202001010200", "202001010400"};

struct judged_case {
    const char* what;
    std::string cards;
    std::string wind;  // wind.txt
    std::string pres;  // pres.txt (Oceanweather pressure), when given
    std::vector<std::string> lines;
};

// Each fault ends the run at set-up, before the first step wrote anything,
// whether it lies in the records around the start or in a record after the
// end of the run, which the run never reaches.
TEST_F(MetFileJudged, AFaultInAnyRecordEndsTheRunBeforeAnyOutput) {
    const std::string out_of_order = "ERROR: Meteorological records whose times do not increase: wind.txt";
    const judged_case cases[] = {
        // ---- records out of time order ----
        {"fleet records out of order at the start",
         fleet,
         frec("2020010102") + frec("2020010101") + frec("2020010104"),
         "",
         {out_of_order,
          "  The record 2 (2020-01-01 01:00, line 10) lies at 1.0 hrs, not after the record 1 (2020-01-01 "
          "02:00, line 1) at 2.0 hrs"}},
        {"fleet records out of order after the end of the run",
         fleet,
         frec("2020010100") + frec("2020010104") + frec("2020010103"),
         "",
         {out_of_order,
          "  The record 3 (2020-01-01 03:00, line 19) lies at 3.0 hrs, not after the record 2 (2020-01-01 "
          "04:00, line 10) at 4.0 hrs"}},
        {"Oceanweather wind records out of order after the end of the run",
         ow_wind,
         ow_winds({"202001010000", "202001010400", "202001010300"}),
         "",
         {out_of_order, "  The record 3 (2020-01-01 03:00, line 8) lies at 3.0 hrs, not after the record 2 "
                        "(2020-01-01 04:00, line 5) at 4.0 hrs"}},
        {"Oceanweather pressure records out of order after the end of the run",
         ow_pres,
         ow_winds(ow_hours),
         ow_pressures({"202001010000", "202001010400", "202001010300"}),
         {"ERROR: Meteorological records whose times do not increase: pres.txt",
          "  The record 3 (2020-01-01 03:00, line 6) lies at 3.0 hrs, not after the record 2 (2020-01-01 "
          "04:00, line 4) at 4.0 hrs"}},
        {"a single file of a zero increment",
         local + "WIND_PRESSURE_SINGLE_FILE wind.txt\n" + grid + "WIND_PRESSURE_TIME_INCREMENT 0 hrs\n",
         srecs(2),
         "",
         {out_of_order,
          "  The record 2 (from line 5) lies at 0.0 hrs, not after the record 1 (from line 1) at 0.0 hrs"}},
        // ---- an increment going back, refused on its card ----
        {"a single file of a negative increment",
         local + "WIND_PRESSURE_SINGLE_FILE wind.txt\n" + grid + "WIND_PRESSURE_TIME_INCREMENT -1 hrs\n",
         srecs(5),
         "",
         {"ERROR: Invalid Card Specification: WIND_PRESSURE_TIME_INCREMENT -1 hrs",
          "  WIND_PRESSURE_TIME_INCREMENT must be at least 0: -1 hrs (a value without a unit word is in seconds)"}},
        {"a stress file of a negative increment",
         local + "STRESS_PRESSURE_SINGLE_FILE wind.txt\n" + grid + "STRESS_PRESSURE_TIME_INCREMENT -2 hrs\n",
         srecs(5),
         "",
         {"ERROR: Invalid Card Specification: STRESS_PRESSURE_TIME_INCREMENT -2 hrs",
          "  STRESS_PRESSURE_TIME_INCREMENT must be at least 0: -2 hrs (a value without a unit word is in seconds)"}},
        {"a single-file block of a negative increment in seconds",
         local + "WIND_PRESSURE_SINGLE_BEGIN\nFILE wind.txt\nGRID_PARAM 2 2 400 -100 500 600\n"
                 "TIME_INCREMENT -3600\nWIND_PRESSURE_SINGLE_END\n",
         srecs(5),
         "",
         {"ERROR: Invalid Card Specification: TIME_INCREMENT -3600",
          "  TIME_INCREMENT must be at least 0: -1 hrs (a value without a unit word is in seconds)"}},
        {"a top-level negative increment in seconds",
         local + "WIND_PRESSURE_SINGLE_FILE wind.txt\n" + grid + "WIND_PRESSURE_TIME_INCREMENT -3600\n",
         srecs(5),
         "",
         {"ERROR: Invalid Card Specification: WIND_PRESSURE_TIME_INCREMENT -3600",
          "  WIND_PRESSURE_TIME_INCREMENT must be at least 0: -1 hrs (a value without a unit word is in seconds)"}},
        // ---- a line after the last record that is no record ----
        {"a single file's trailing line",
         single,
         srecs(5) + "end of data\n",
         "",
         {"ERROR: Invalid format for Meteorologic Single File", "  File: wind.txt",
          "  could not read \"end\" as a real number on line 21 of wind.txt"}},
        {"a stress file's trailing line",
         stress,
         srecs(5) + "end\n",
         "",
         {"ERROR: Invalid format for Meteorologic Single File",
          "  could not read \"end\" as a real number on line 21 of wind.txt"}},
        {"a fleet file's trailing line",
         fleet,
         frec("2020010100") + frec("2020010104") + "end of data\n",
         "",
         {"ERROR: Invalid format for Meteorologic Fleet File",
          "  header on line 19: end of data (the date is YYYYMMDDHH or YYYYMMDDHHMM, alone on its line)"}},
        {"an Oceanweather wind file's trailing line",
         ow_wind,
         ow_winds(ow_hours) + "end of data\n",
         "",
         {"ERROR: Invalid format for Oceanweather Wind File", "  File: wind.txt",
          "  Line 11: \"end of data\" is no record header",
          "  A record starts with its header, the date YYYYMMDDHHMM in columns 69 to 80"}},
        {"an Oceanweather pressure file's trailing line",
         ow_pres,
         ow_winds(ow_hours),
         ow_pressures(ow_hours) + "end\n",
         {"ERROR: Invalid format for Oceanweather Pressure File", "  File: pres.txt",
          "  Line 8: \"end\" is no record header"}},
        // ---- a line of the single file short of a value ----
        {"a single-file line of 2 values in the first record",
         single,
         "5 0 101000\n5 0\n5 0 101000\n5 0 101000\n" + srecs(4),
         "",
         {"ERROR: Invalid format for Meteorologic Single File", "  File: wind.txt",
          "  Line 2 holds 2 of the 3 values u v p of a grid point",
          "  Each point of a record is one line \"u v p\""}},
        {"a stress-file line of 1 value in the last record",
         stress,
         srecs(4) + "0.001 0 101000\n0.001\n0.001 0 101000\n0.001 0 101000\n",
         "",
         {"ERROR: Invalid format for Meteorologic Single File",
          "  Line 18 holds 1 of the 3 values u v p of a grid point"}},
        // ---- fleet speeds and dates ----
        {"a fleet speed below 0 in the first record",
         fleet,
         frec("2020010100", "-10", "90") + frec("2020010104"),
         "",
         {"ERROR: Wind speed below 0 in the Meteorologic Fleet File: wind.txt", "  Line 2: -10.0 m/s",
          "  A speed is 0 or more; its direction, where the wind comes from, follows the speeds"}},
        {"a fleet speed below 0 after the end of the run",
         fleet,
         frec("2020010100") + frec("2020010104") + frec("2020010105", "-10"),
         "",
         {"ERROR: Wind speed below 0 in the Meteorologic Fleet File: wind.txt", "  Line 20: -10.0 m/s"}},
        {"a fleet date of 8 digits",
         fleet,
         frec("2020010100") + frec("20200101"),
         "",
         {"ERROR: Invalid format for Meteorologic Fleet File",
          "  header on line 10: 20200101 (the hour, columns 9 and 10, is missing: the date is YYYYMMDDHH or "
          "YYYYMMDDHHMM)"}},
    };
    for (const judged_case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        write_basins();
        write("wind.txt", c.wind);
        if (!c.pres.empty()) write("pres.txt", c.pres);
        write("c.qecards", c.cards + "END_PARAMETERS\n");
        EXPECT_EQ(run("c.qecards"), 1);
        EXPECT_FALSE(wrote_output());
        for (const std::string& line : c.lines) EXPECT_TRUE(has_line("stdout.txt", line)) << line;
    }
}

// A last record that the end of the file cuts short is named at set-up with
// its file and lines, in each form, and not used: the record before it
// holds from its time on. The run goes on.
TEST_F(MetFileJudged, ALastRecordCutShortIsNamedWithItsLines) {
    const std::string title = "WARNING: The last record of the meteorological file is incomplete: ";
    const std::string held = "  It is not used: the record before it holds on from that record's time";
    const std::string owp_cut = ow_pressures({"202001010000"}) + mettest::ow_header(2, 2, "202001010200", "1.0000",
                                                                                    "1.0000", "40.000", "-76.00") +
                                "\n 1000 1000 1000\n";
    const judged_case cases[] = {
        {"single file, the second record of two, 3 of its 4 lines",
         single,
         srec("5") + srec("9").substr(0, 3 * 11),
         "",
         {title + "wind.txt", "  Record 2, from line 5, holds 3 of its 4 lines; the file ends on line 7", held}},
        {"single file, the last record after the end of the run, a line of 2 values",
         single,
         srecs(5) + "5 0 101000\n5 0 101000\n5 0 101000\n5 0\n",
         "",
         {title + "wind.txt",
          "  Record 6, from line 21, holds 3 of its 4 lines, then 2 of the 3 values u v p; the file ends on "
          "line 24",
          held}},
        {"stress file, the second record of two, 1 of its 4 lines",
         stress,
         srec("0.001") + "0.002 0 101000\n",
         "",
         {title + "wind.txt", "  Record 2, from line 5, holds 1 of its 4 lines; the file ends on line 5", held}},
        {"fleet file, the second record of two, 7 of its 8 values",
         fleet,
         frec("2020010100") + frec("2020010104").substr(0, 11 + 4 * 2 + 3 * 4),
         "",
         {title + "wind.txt",
          "  Record 2, from line 10, holds 7 of its 8 values (4 speeds, then 4 directions); the file ends on "
          "line 17",
          held}},
        {"Oceanweather wind file, the v block of the last record cut",
         ow_wind,
         ow_winds(ow_hours) + mettest::ow_header(2, 2, "202001010600", "1.0000", "1.0000", "40.000", "-76.00") +
             "\n" + mettest::ow_block({5, 5, 5, 5}) + " 0 0\n",
         "",
         {title + "wind.txt",
          "  Record 4, from line 11, holds its u block and less than its v block of 4 values; the file ends "
          "on line 13",
          held}},
        {"Oceanweather pressure file, the second record of two, 3 of its 4 pressures",
         ow_pres,
         ow_winds(ow_hours),
         owp_cut,
         {title + "pres.txt",
          "  Record 2, from line 4, holds less than its block of 4 pressures; the file ends on line 5", held}},
    };
    for (const judged_case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        write_basins();
        write("wind.txt", c.wind);
        if (!c.pres.empty()) write("pres.txt", c.pres);
        write("c.qecards", c.cards + "END_PARAMETERS\n");
        EXPECT_EQ(run("c.qecards"), 0);
        for (const std::string& line : c.lines) EXPECT_TRUE(has_line("stdout.txt", line)) << line;
    }
    // The single file of one whole record of 5 m/s and one cut short of
    // 9 m/s (the first case above, run again): the 5 m/s hold for the
    // whole run.
    clear();
    write_basins();
    write("wind.txt", srec("5") + srec("9").substr(0, 3 * 11));
    write("c.qecards", single + "END_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0);
    for (const double t : {0.0, 1.0, 3.0}) {
        const std::vector<float> w = at("Wind_Velocity", t);
        ASSERT_EQ(w.size(), 24u) << t;
        for (std::size_t c = 0; c < 12; ++c) EXPECT_FLOAT_EQ(w[2 * c], 5.0f) << t << " cell " << c + 1;
    }
}

// A fleet direction outside 0 to 360 degrees is the direction it turns to:
// 450 blows as 90, from the east, to the west. The first is named.
TEST_F(MetFileJudged, AFleetDirectionOutsideAFullTurnIsNamedAndTurned) {
    write_basins();
    write("wind.txt", frec("2020010100", "5", "450") + frec("2020010104", "5", "-270"));
    write("c.qecards", fleet + "END_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0);
    EXPECT_TRUE(has_line("stdout.txt",
                         "WARNING: Wind direction outside 0 to 360 degrees in the Meteorologic Fleet File: wind.txt"));
    EXPECT_TRUE(has_line("stdout.txt", "  Line 6: 450.0 is taken as 90.0 degrees"));
    EXPECT_TRUE(has_line("stdout.txt", "  Later directions outside the range are not named"));
    EXPECT_EQ(count("stdout.txt", "  Later directions outside the range are not named"), 1);
    const std::vector<float> w = at("Wind_Velocity", 2.0);
    ASSERT_EQ(w.size(), 24u);
    for (std::size_t c = 0; c < 12; ++c) {
        EXPECT_NEAR(w[2 * c], -5.0f, 1.0e-5f) << "cell " << c + 1;
        EXPECT_NEAR(w[2 * c + 1], 0.0f, 1.0e-5f) << "cell " << c + 1;
    }
}

// The gridded pressures 850 and 1100 hPa, the ends of the valid range, are
// used as given in the single and the Oceanweather pressure file; 849.9 and
// 1100.1 hPa are left out (no valid corner: the ambient pressure) and named.
TEST_F(MetFileJudged, GriddedPressuresAtTheEndsOfTheirRangeAreUsed) {
    struct pres_case {
        const char* hpa;       // the file's pressure
        const char* pa;        // the same in Pa
        float expect;          // the pressure written, Pa
        bool named;
    };
    const pres_case cases[] = {
        {"850", "85000", 85000.0f, false},
        {"1100", "110000", 110000.0f, false},
        {"849.9", "84990", 101325.0f, true},
        {"1100.1", "110010", 101325.0f, true},
    };
    for (const pres_case& c : cases) {
        for (const bool ow : {false, true}) {
            SCOPED_TRACE(std::string(c.hpa) + (ow ? " hPa, Oceanweather" : " hPa, single file"));
            clear();
            write_basins();
            if (ow) {
                write("wind.txt", ow_winds(ow_hours));
                std::string p = "Oceanweather pressure file\n";
                for (const std::string& d : ow_hours)
                    p += mettest::ow_header(2, 2, d, "1.0000", "1.0000", "40.000", "-76.00") + "\n " + c.hpa +
                         " " + c.hpa + " " + c.hpa + " " + c.hpa + "\n";
                write("pres.txt", p);
            } else {
                std::string t;
                for (int r = 0; r < 5; ++r) t += srec("5", c.pa);
                write("wind.txt", t);
            }
            write("c.qecards", (ow ? ow_pres : single) + "ATM_PRESS_OUTPUT ON\nEND_PARAMETERS\n");
            ASSERT_EQ(run("c.qecards"), 0);
            const std::string file = ow ? "pres.txt" : "wind.txt";
            EXPECT_EQ(has_line("stdout.txt",
                               "WARNING: Gridded pressure outside the valid range of 850.0 to 1100.0 hPa: " + file),
                      c.named);
            for (const double t : {0.0, 1.0}) {
                const std::vector<float> p = at("Atm_Pressure", t);
                ASSERT_EQ(p.size(), 12u) << t;
                for (std::size_t k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(p[k], c.expect) << t << " cell " << k + 1;
            }
        }
    }
}

}  // namespace
}  // namespace qel::runtest
