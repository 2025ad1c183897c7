// Gridded wind and pressure files at the ends of their time: a closed basin
// 2 km long, 2 m deep, under uniform records.
// - A run that starts between a fleet file's records blends the two records
//   around its time, linearly, as the Oceanweather file of the same records
//   does, and the water sets up alike under both.
// - Before a file's first record the wind rises from 0 and the pressure
//   moves from the ambient pressure, both from the run's start: no pressure
//   written leaves the air's range.
// - A file whose records do not cover the run is said with its time and the
//   run's; one that could not act on the run at all ends it.
// - The minutes of a fleet header are read; a header holding more than its
//   date is refused.
// - A run continued from a hot start between two records writes the met
//   fields of its time, as the continuous run does, bit for bit.
// - A stress file writes no wind velocity.
// - A gridded pressure beside water-level boundaries it does not lift is said.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "forcing/met_file_fixture.hpp"
#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

class MetFileTimes : public program_fixture {
protected:
    MetFileTimes() : program_fixture("qel_met_times_") {}

    // The basin in local metres (basin.cart) and the same basin in UTM zone
    // 18 (utm.cart, about 40.47 N 75.59 W), where Oceanweather's geographic
    // grids land.
    void write_basins() {
        write("basin.cart", channel_cart(20, 3, 100.0f, 2.0f));
        write("utm.cart",
              "GRID_ORIGIN_X 450000\nGRID_ORIGIN_Y 4480000\n" + channel_cart(20, 3, 100.0f, 2.0f));
    }

    // Values of `group` of the run's model-data file at time t.
    std::vector<float> at(const std::string& run, const std::string& group, double t) const {
        return record(dir_ / (run + "_sol.h5"), "Simulation/" + group, t);
    }
};

const std::string utm_grid =
    "GRID_FILE utm.cart\nHORIZONTAL_PROJECTION_BEGIN\nCOORDINATE_SYSTEM UTM\nCOORDINATE_ZONE 18\n"
    "COORDINATE_DATUM NAD83\nCOORDINATE_UNITS METERS\nHORIZONTAL_PROJECTION_END\n";
const std::string local_grid = "GRID_FILE basin.cart\n";
// a 2 x 2 wind grid around the local basin
const std::string fleet_grid = "WIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 2200\n";

std::string timing(const std::string& start, const std::string& hours = "1.0") {
    return "HYDRO_TIMESTEP 300\nDURATION_RUN " + hours + "\nSTARTING_DATE_TIME " + start +
           "\nDURATION_RAMP 0\nTIME_SERIES_1 5 0 0.25 0.5 0.75 1.0\nWIND_OUT_TIMES_LIST "
           "1\nWSE_OUT_TIMES_LIST 1\n";
}

// A fleet record: the date line, four speeds, four directions.
std::string fleet_record(const std::string& date, float speed, float dir) {
    std::string t = date + "\n";
    for (int k = 0; k < 4; ++k) t += std::to_string(speed) + "\n";
    for (int k = 0; k < 4; ++k) t += std::to_string(dir) + "\n";
    return t;
}

// An Oceanweather record of the 2 x 2 grid of 1 degree from 40 N 76 W.
std::string ow_record(const std::string& date, const std::vector<float>& blocks) {
    std::string t = mettest::ow_header(2, 2, date, "1.0000", "1.0000", "40.000", "-76.00") + "\n";
    for (float v : blocks) t += mettest::ow_block({v, v, v, v});
    return t;
}

// ---- 1. a run that starts between the records of a fleet file ----

// Records at 21, 00, 03, ... h of winds 4, 8, 12, ... m/s from the west; the
// run starts at 01:00. The wind at t h is the line between the 00 and 03
// records, 8 + 4 (t + 1) / 3 m/s along x, in the fleet file as in the
// Oceanweather file of the same records; the levels the two winds set up
// agree to the rounding of the fleet's direction.
TEST_F(MetFileTimes, FleetFileFromAStartBetweenRecordsBlendsAsTheOceanweatherFile) {
    write_basins();
    const char* dates[] = {"2020090921", "2020091000", "2020091003",
                           "2020091006", "2020091009", "2020091012"};
    std::string fleet, ow = "Oceanweather wind file\n";
    for (int k = 0; k < 6; ++k) {
        fleet += fleet_record(dates[k], 4.0f * static_cast<float>(k + 1), 270.0f);
        ow += ow_record(std::string(dates[k]) + "00", {4.0f * static_cast<float>(k + 1), 0.0f});
    }
    write("fleet.txt", fleet);
    write("ow.win", ow);
    const std::string start = timing("2020-09-10 01:00:00");
    write("f.qecards", local_grid + start + "WIND_FLEET_FILE fleet.txt\n" + fleet_grid + "END_PARAMETERS\n");
    write("o.qecards", utm_grid + start + "OCEANWEATHER_WIND_FILE ow.win\nEND_PARAMETERS\n");
    ASSERT_EQ(run("f.qecards"), 0);
    ASSERT_EQ(run("o.qecards"), 0);
    for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        SCOPED_TRACE(t);
        const float linear = 8.0f + 4.0f * static_cast<float>(t + 1.0) / 3.0f;
        for (const char* r : {"f", "o"}) {
            const std::vector<float> w = at(r, "Wind_Velocity", t);
            ASSERT_EQ(w.size(), 120u) << r;
            for (std::size_t c = 0; c < 60; ++c) {
                EXPECT_NEAR(w[2 * c], linear, 2.0e-5f) << r << " cell " << c + 1;
                EXPECT_NEAR(w[2 * c + 1], 0.0f, 1.0e-5f) << r << " cell " << c + 1;
            }
        }
        const std::vector<float> ef = at("f", "Water_Elevation", t), eo = at("o", "Water_Elevation", t);
        ASSERT_EQ(ef.size(), 60u);
        ASSERT_EQ(eo.size(), 60u);
        for (std::size_t c = 0; c < 60; ++c) EXPECT_NEAR(ef[c], eo[c], 1.0e-6f) << "cell " << c + 1;
    }
    // the wind blows to the east: the water stands higher at the east end
    const std::vector<float> e = at("f", "Water_Elevation", 0.5);
    ASSERT_EQ(e.size(), 60u);
    EXPECT_GT(e[19], 0.005f);
    EXPECT_LT(e[0], -0.005f);
}

// ---- 2. before the first record ----

// A file whose first record (10 m/s, 1000 hPa) lies 1 h after the run's
// start: the wind rises from 0 at the start, 2.5 m/s at 0.25 h, and the
// pressure moves from the ambient 1013.25 hPa, 1009.94 hPa at 0.25 h, in
// each form; each file is named.
TEST_F(MetFileTimes, BeforeItsFirstRecordEachFileRisesFromTheRunsStart) {
    write_basins();
    write("w.win", "Oceanweather wind file\n" + ow_record("202009100100", {10, 0}) +
                       ow_record("202009100200", {10, 0}));
    write("p.pre", "Oceanweather pressure file\n" + ow_record("202009100100", {1000}) +
                       ow_record("202009100200", {1000}));
    write("fleet.txt", fleet_record("2020091001", 10, 270) + fleet_record("2020091002", 10, 270));
    const std::string start = timing("2020-09-10 00:00:00") + "ATM_PRESS_OUTPUT ON\n";
    write("o.qecards",
          utm_grid + start + "OCEANWEATHER_WIND_FILE w.win\nOCEANWEATHER_PRES_FILE p.pre\nEND_PARAMETERS\n");
    write("f.qecards", local_grid + start + "WIND_FLEET_FILE fleet.txt\n" + fleet_grid + "END_PARAMETERS\n");
    const std::string span =
        "; the run's time goes from 2020-09-10 00:00 (0.0 hrs) to 2020-09-10 01:00 (1.0 hrs)";
    struct form {
        const char* run;
        std::vector<std::string> lines;
    };
    for (const form& f :
         {form{"o",
               {"WARNING: The meteorological file starts after the start of the run: w.win",
                "  Its first record lies at 2020-09-10 01:00 (1.0 hrs)" + span,
                "  Until that record the wind rises from 0 at the start of the run to it",
                "WARNING: The meteorological file starts after the start of the run: p.pre",
                "  Until that record the pressure moves from the ambient pressure at the start of the run to "
                "it"}},
          form{"f",
               {"WARNING: The meteorological file starts after the start of the run: fleet.txt",
                "  Its first record lies at 2020-09-10 01:00 (1.0 hrs)" + span}}}) {
        SCOPED_TRACE(f.run);
        ASSERT_EQ(run(std::string(f.run) + ".qecards"), 0);
        for (const std::string& l : f.lines) EXPECT_TRUE(has_line("stdout.txt", l)) << l;
        for (const double t : {0.0, 0.25, 0.5}) {
            const std::vector<float> w = at(f.run, "Wind_Velocity", t);
            ASSERT_EQ(w.size(), 120u) << t;
            EXPECT_NEAR(w[0], 10.0f * static_cast<float>(t), 1.0e-5f) << t;
        }
    }
    for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const std::vector<float> p = at("o", "Atm_Pressure", t);
        ASSERT_EQ(p.size(), 60u) << t;
        const float expected = 101325.0f - static_cast<float>(t) * 1325.0f;
        for (float v : p) {
            EXPECT_NEAR(v, expected, 0.01f) << t;
            EXPECT_TRUE(v >= 85000.0f && v <= 110000.0f) << t << ": " << v;
        }
    }
}

// ---- 3. a file that does not cover the run ----

// Files wholly before or after the run, or without a whole record, end it
// naming both times; one that ends within the run is said, its last record
// holding from there on.
TEST_F(MetFileTimes, AFileThatDoesNotCoverTheRunIsSaidWithBothTimes) {
    const std::string start = timing("2020-09-10 00:00:00");
    const std::string run_span =
        "the run's time goes from 2020-09-10 00:00 (0.0 hrs) to 2020-09-10 01:00 (1.0 hrs)";
    struct cover_case {
        const char* what;
        std::string fleet;
        int status;
        std::vector<std::string> lines;
        double t_held = -1.0;  // from this time on the wind is the last record's, 12 m/s
    };
    const cover_case cases[] = {
        {"a year before the run",
         fleet_record("2019091000", 10, 270) + fleet_record("2019091002", 12, 270),
         1,
         {"ERROR: The meteorological file ends before the start of the run: fleet.txt",
          "  Its records lie from 2019-09-10 00:00 (-8784.0 hrs) to 2019-09-10 02:00 (-8782.0 hrs); " +
              run_span,
          "  Its last record would stand for the whole run: check its dates and STARTING_DATE_TIME"}},
        {"a year after the run",
         fleet_record("2021091000", 10, 270),
         1,
         {"ERROR: The meteorological file starts after the end of the run: fleet.txt",
          "  Its first record lies at 2021-09-10 00:00 (8760.0 hrs); " + run_span,
          "  No record of it would act on the run: check its dates and STARTING_DATE_TIME"}},
        {"no whole record",
         "2020091000\n10\n10\n",
         1,
         {"ERROR: The meteorological file holds no complete record: fleet.txt",
          "  It ends on line 3 (17 bytes), short of one record of the 2 x 2 wind grid: a date line, then 8 "
          "values, one a line, at least 26 bytes",
          "  A file of wind gives at least one record"}},
        {"ending within the run",
         fleet_record("2020091000", 10, 270) + fleet_record("202009100030", 12, 270),
         0,
         {"WARNING: End of Meteorologic Fleet File Reached", "  File: fleet.txt",
          "  Its records lie from 2020-09-10 00:00 (0.0 hrs) to 2020-09-10 00:30 (0.5 hrs); " + run_span,
          "  The wind of its last record holds from 0.5 hrs to the end of the run"},
         0.5},
    };
    for (const cover_case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        write_basins();
        write("fleet.txt", c.fleet);
        write("f.qecards",
              local_grid + start + "WIND_FLEET_FILE fleet.txt\n" + fleet_grid + "END_PARAMETERS\n");
        EXPECT_EQ(run("f.qecards"), c.status);
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line("stdout.txt", l)) << l;
        if (c.t_held < 0.0) continue;
        for (const double t : {0.5, 0.75, 1.0}) {
            const std::vector<float> w = at("f", "Wind_Velocity", t);
            ASSERT_EQ(w.size(), 120u) << t;
            EXPECT_NEAR(w[0], 12.0f, 1.0e-5f) << t;
        }
    }
}

// ---- 4. the dates of a fleet file ----

// The minutes of a header YYYYMMDDHHMM are read: records at 00:30 and 01:30
// of 10 and 20 m/s give 5 m/s at 0.25 h (rising from the run's start) and
// 15 m/s at 1 h. A header holding more than its date ends the run.
TEST_F(MetFileTimes, FleetHeaderMinutesAreReadAndOtherTextIsRefused) {
    write_basins();
    const std::string cards = local_grid + timing("2020-09-10 00:00:00") + "WIND_FLEET_FILE fleet.txt\n" +
                              fleet_grid + "END_PARAMETERS\n";
    write("f.qecards", cards);
    write("fleet.txt", fleet_record("202009100030", 10, 270) + fleet_record("202009100130", 20, 270));
    ASSERT_EQ(run("f.qecards"), 0);
    for (const auto& [t, speed] : {std::pair{0.25, 5.0f}, std::pair{0.5, 10.0f}, std::pair{1.0, 15.0f}}) {
        const std::vector<float> w = at("f", "Wind_Velocity", t);
        ASSERT_EQ(w.size(), 120u) << t;
        EXPECT_NEAR(w[0], speed, 1.0e-5f) << t;
    }
    for (const char* header : {"2020091000 30", "20200910003", "2020091000z"}) {
        SCOPED_TRACE(header);
        write("fleet.txt", fleet_record(header, 10, 270) + fleet_record("2020091002", 20, 270));
        EXPECT_EQ(run("f.qecards"), 1);
        EXPECT_TRUE(has_line("stdout.txt", "ERROR: Invalid format for Meteorologic Fleet File"));
        EXPECT_TRUE(
            has_line("stdout.txt", "  header on line 1: " + std::string(header) +
                                       " (the date is YYYYMMDDHH or YYYYMMDDHHMM, alone on its line)"));
    }
}

// ---- 5. the met record at a hot start ----

// A run of 4 h under hourly records (a 1 h ramp) writes a hot start at
// 2.5 h; continued from it in a copy of its folder, every record it writes
// from 2.5 h on equals the continuous run's, the wind, stress and pressure
// fields of 2.5 h included, for a fleet file and a single file of wind and
// a pressure falling across the basin.
TEST_F(MetFileTimes, AHotStartWritesTheMetFieldsOfItsTime) {
    std::string fleet, single;
    for (int h = 0; h < 6; ++h) {
        fleet += fleet_record("20200910" + std::string(h < 10 ? "0" : "") + std::to_string(h),
                              5.0f + 3.0f * static_cast<float>(h), 200.0f + 20.0f * static_cast<float>(h));
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 2; ++j)
                single += std::to_string(3 + h) + " " + std::to_string(-2.0 + 0.5 * h) + " " +
                          std::to_string(100000 - 200 * h - 300 * j + 100 * i) + "\n";
    }
    const std::string head =
        local_grid +
        "HYDRO_TIMESTEP 300\nDURATION_RUN 4.0\nSTARTING_DATE_TIME 2020-09-10 00:00:00\nDURATION_RAMP 1.0 "
        "hrs\n"
        "TIME_SERIES_1 9 0 0.5 1.0 1.5 2.0 2.5 3.0 3.5 4.0\nWIND_OUT_TIMES_LIST 1\nWSE_OUT_TIMES_LIST 1\n"
        "WIND_STRESS_OUTPUT ON\n";
    struct form {
        const char* what;
        std::string cards;
        std::vector<std::string> groups;
    };
    const form forms[] = {
        {"fleet", "WIND_FLEET_FILE fleet.txt\n" + fleet_grid, {"Wind_Velocity", "Wind_Stress"}},
        {"single",
         "WIND_PRESSURE_SINGLE_FILE single.txt\n" + fleet_grid +
             "WIND_PRESSURE_TIME_INCREMENT 1 hrs\nATM_PRESS_OUTPUT ON\nATM_PRESS_GRAD_OUTPUT ON\n",
         {"Wind_Velocity", "Wind_Stress", "Atm_Pressure", "Atm_Pressure_GradX", "Atm_Pressure_GradY"}},
    };
    for (const form& f : forms) {
        SCOPED_TRACE(f.what);
        clear();
        write("basin.cart", channel_cart(20, 3, 100.0f, 2.0f));
        write("fleet.txt", fleet);
        write("single.txt", single);
        write("r.qecards", head + f.cards + "HOT_START_TIME 2.5\nEND_PARAMETERS\n");
        ASSERT_EQ(run("r.qecards"), 0);
        const fs::path whole = dir_ / "whole";
        fs::create_directories(whole);
        fs::copy_file(dir_ / "r_sol.h5", whole / "r_sol.h5");
        write("r.qecards", head + f.cards + "INITIAL_CONDITION_FILE Hot_Start.h5\nEND_PARAMETERS\n");
        ASSERT_EQ(run("r.qecards"), 0);
        EXPECT_TRUE(has_line("stdout.txt", " Warnings: none. Diagnostic log: QEL_DIAG.txt"));
        std::vector<std::string> groups = f.groups;
        groups.push_back("Water_Elevation");
        for (const std::string& g : groups) {
            const h5_records a = all_records(whole / "r_sol.h5", "Simulation/" + g);
            const h5_records b = all_records(dir_ / "r_sol.h5", "Simulation/" + g);
            ASSERT_EQ(a.t.size(), 9u) << g;
            ASSERT_EQ(b.t, a.t) << g;
            for (std::size_t k = 5; k < a.t.size(); ++k) EXPECT_EQ(b.v[k], a.v[k]) << g << " at " << a.t[k];
            // the ramp is over: the record of 2.5 h is no zero field
            float largest = 0.0f;
            for (float v : a.v[5]) largest = std::max(largest, std::fabs(v));
            EXPECT_GT(largest, 0.0f) << g;
        }
    }
}

// ---- 6. a stress file ----

// A stress-and-pressure file holds no wind: with OUTPUT_WIND_VELOCITY ON the
// run says the wind is not written and writes none; the stress it writes is
// the file's, 1.0e-3 m^2/s^2 along x.
TEST_F(MetFileTimes, AStressFileWritesNoWindVelocity) {
    write("basin.cart", channel_cart(20, 3, 100.0f, 2.0f));
    std::string single;
    for (int r = 0; r < 3 * 4; ++r) single += "1.0e-3 0 101325\n";
    write("stress.txt", single);
    write("s.qecards",
          local_grid + timing("2020-09-10 00:00:00") + "STRESS_PRESSURE_SINGLE_FILE stress.txt\n" +
              fleet_grid +
              "WIND_PRESSURE_TIME_INCREMENT 1 hrs\nOUTPUT_WIND_VELOCITY ON\nWIND_STRESS_OUTPUT ON\n"
              "END_PARAMETERS\n");
    ASSERT_EQ(run("s.qecards"), 0);
    EXPECT_TRUE(
        has_line("stdout.txt",
                 "WARNING: OUTPUT_WIND_VELOCITY ON: the gridded wind file holds wind stresses, no wind "
                 "velocity"));
    const hid_t f = H5Fopen((dir_ / "s_sol.h5").string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    EXPECT_GT(H5Lexists(f, "Simulation/Wind_Stress", H5P_DEFAULT), 0);
    EXPECT_EQ(H5Lexists(f, "Simulation/Wind_Velocity", H5P_DEFAULT), 0);
    H5Fclose(f);
    const std::vector<float> s = at("s", "Wind_Stress", 0.5);
    ASSERT_EQ(s.size(), 120u);
    for (std::size_t c = 0; c < 60; ++c) EXPECT_NEAR(s[2 * c], 1.0e-3f, 1.0e-9f) << c + 1;
}

// ---- 7. gridded pressure and the open boundaries ----

// The 4 x 3 basin held at level 0 at its east column under a single file of
// wind and pressure: the field does not lift the boundary's level, which the
// log says, unless a pressure curve lifts it.
TEST_F(MetFileTimes, GriddedPressureBesideAWaterLevelBoundaryIsSaid) {
    write("basin.cart", basin_cart());
    write("str.bid", "1\n3\n4 8 12\n");
    std::string records;
    for (int k = 0; k < 8; ++k) records += "5 0 100325\n";  // 0 and 1 h
    write("wind.txt", records);
    write("pres.xys", "XYS 1 2\n0 100325\n10 100325\n");
    const std::string cards =
        "GRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1.0\n"
        "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
        "WIND_PRESSURE_SINGLE_FILE wind.txt\nWIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 600\n"
        "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n";
    const std::vector<std::string> said = {
        "WARNING: The gridded pressure does not lift the water levels of the open boundaries",
        "  Water-level strings held at the levels given: 1",
        "  A pressure curve (ATM_PRESSURE_INPUT_CURVE) of the pressure at the boundary lifts the tidal",
        "  and single water-level strings by (p_amb - p) / (rho_w g); other levels must hold it"};
    write("c.qecards", cards + "END_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0);
    for (const std::string& l : said) EXPECT_TRUE(has_line("QEL_DIAG.txt", l)) << l;
    write("c.qecards", cards + "ATM_PRESSURE_INPUT_CURVE pres.xys\nEND_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0);
    EXPECT_TRUE(has_line("stdout.txt", " Warnings: none. Diagnostic log: QEL_DIAG.txt"));
}

}  // namespace
}  // namespace qel::runtest
