// Meteorological stations: weights, components, yearly files, TSD times,
// the per-cell wind and stress.
#include "forcing/met_stations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/time_calendar.hpp"
#include "forcing/met_init.hpp"
#include "forcing/wind_drag.hpp"
#include "io/output_cards.hpp"
#include "met_fixture.hpp"

namespace {

using qel::met_clock;
using qel::met_state;
using qel::met_station;
using qel::mettest::contains;
using qel::mettest::fatal_text;
using qel::mettest::point_grid;

// Two heading lines, names and units, which the reader has to pass over before the first record.
const std::string yearly_head =
    "YY MM DD hh mm WDIR WSPD GST WVHT DPD APD MWD PRES\n#yr mo dy hr mn degT m/s\n";

// One record in the column order of the heading: the date, direction before speed, then six zeros
// for the columns from GST to PRES.
std::string rec(int y, int mo, int d, int h, int mi, float dir, float spd) {
    char b[160];
    std::snprintf(b, sizeof b, "%04d %02d %02d %02d %02d %g %g 0 0 0 0 0 0\n", y, mo, d, h, mi, dir, spd);
    return b;
}

// A station placed by coordinates alone. Its other members keep their defaults, so its latitude
// and longitude count as not given.
met_station at(float x, float y, float power = 1.0f) {
    met_station s;
    s.sta_x = x;
    s.sta_y = y;
    s.sta_power = power;
    return s;
}

TEST(MetStationWeights, InverseDistanceWithPowerAndCoincidentCell) {
    struct c {
        float power, w1, w2;
    };
    // The stations are 10 and 20 km from the cell. The weights go as 1 / distance^power and are
    // scaled to sum to 1: power 1 gives 1 : 1/2, so 2/3 and 1/3; power 2 gives 1 : 1/4, so 0.8 and
    // 0.2.
    for (const c k : {c{1.0f, 2.0f / 3.0f, 1.0f / 3.0f}, c{2.0f, 0.8f, 0.2f}}) {
        const qel::grid_geom g = point_grid({{0.0f, 0.0f}});
        met_state ms;
        ms.metsta = {at(10000.0f, 0.0f, k.power), at(0.0f, -20000.0f, k.power)};
        // metsta_weights is called directly here, so the count is set by hand to match the vector.
        // The tests that go through metsta_init leave it alone.
        ms.nmetsta = 2;
        qel::metsta_weights(g, ms);
        EXPECT_NEAR(ms.metsta_wt(1, 1), k.w1, 1e-6f);
        EXPECT_NEAR(ms.metsta_wt(2, 1), k.w2, 1e-6f);
    }
    // A cell centre on a station takes that station alone.
    const qel::grid_geom g = point_grid({{5.0f, 5.0f}, {5.0004f, 5.0f}});
    met_state ms;
    // The second station lies on cell 1 and 0.0004 from cell 2. Both distances count as
    // coincident, since 1 / distance would be infinite or huge. The weights are then set to
    // exactly 0 and 1, which is why they are compared without a tolerance.
    ms.metsta = {at(100.0f, 0.0f), at(5.0f, 5.0f)};
    ms.nmetsta = 2;
    qel::metsta_weights(g, ms);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(ms.metsta_wt(1, i), 0.0f);
        EXPECT_EQ(ms.metsta_wt(2, i), 1.0f);
    }
}

class MetStations : public qel::mettest::MetFiles {
protected:
    // The base class is set up first. The clock then covers 48 hours from 1 June 2005, and a ramp
    // of 1 leaves the winds unscaled unless a test changes it.
    void SetUp() override {
        MetFiles::SetUp();
        clk.start_day = qel::julian_date(2005, 6, 1, 0, 0, 0);
        clk.run_duration = 48.0f;
        clk.ramp = 1.0f;
    }
    met_clock clk;
};

TEST_F(MetStations, YearlyFileWindowSkipsAndMissingValues) {
    std::string body = yearly_head;
    body += rec(2005, 5, 31, 22, 0, 10, 1);  // two hours early: left out
    body += rec(2005, 5, 31, 23, 0, 20, 2);  // one hour early: time 0
    body += rec(2005, 6, 1, 0, 0, 999, 3);   // direction missing
    body += rec(2005, 6, 1, 1, 0, 30, 99);   // speed missing
    body += rec(2005, 6, 1, 2, 0, 40, -99);  // read; calm after the missing-value rule
    for (int m = 0; m < 60; m += 10) body += rec(2005, 6, 2, 3, m, 50, 5);  // ten-minute data
    body += rec(2005, 6, 3, 1, 0, 60, 6);                                   // one hour after the end: taken
    body += rec(2005, 6, 3, 2, 0, 70, 7);                                   // beyond: reading stops
    // The reader builds the name from the station, the letter h, the year and .txt. The folder is
    // put directly in front, so it must end in a slash.
    write("sta/buoyh2005.txt", body);
    int n = 0;
    qel::vec1<float> t, s, d;
    qel::metsta_file_read("buoy", folder() + "sta/", clk.start_day, clk.start_day + 2.0, n, t, s, d);
    // Kept are 31 May 23:00, 1 June 02:00, the six ten-minute records and 3 June 01:00. The window
    // reaches one hour beyond the run at both ends, and a direction of 999 or a speed of 99 drops
    // the record.
    ASSERT_EQ(n, 1 + 1 + 6 + 1);
    // The record lies an hour before the start, but its time is raised from -1 to 0, so the series
    // begins with the run.
    EXPECT_NEAR(t(1), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(d(1), 20.0f);
    EXPECT_NEAR(t(2), 2.0f, 1e-3f);
    // The reader stores -99 as it stands; its missing mark for speed is 99, with the positive
    // sign.
    EXPECT_FLOAT_EQ(s(2), -99.0f);
    // The end is not cut back as the start is: 3 June 01:00 stays at 48 + 1 = 49 hours.
    EXPECT_NEAR(t(n), 49.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s(n), 6.0f);
}

TEST_F(MetStations, MissingFilesAndEmptyWindowsAreFatal) {
    EXPECT_TRUE(contains(fatal_text([&] {
                             int n;
                             qel::vec1<float> t, s, d;
                             qel::metsta_file_read("none", folder(), clk.start_day, clk.start_day + 1, n, t,
                                                   s, d);
                         }),
                         "Could not find Met Station File: " + folder() + "noneh2005.txt"));
    // The file for 2005 exists but holds a record of 2004. It falls outside the window, so no
    // record is left and the run must end rather than go on with an empty series.
    write("emptyh2005.txt", yearly_head + rec(2004, 1, 1, 0, 0, 0, 1));
    EXPECT_TRUE(
        contains(fatal_text([&] {
                     int n;
                     qel::vec1<float> t, s, d;
                     qel::metsta_file_read("empty", folder(), clk.start_day, clk.start_day + 1, n, t, s, d);
                 }),
                 "No valid data found for Met Station: empty Remove station or replace with another"));

    const qel::grid_geom g = point_grid({{0.0f, 0.0f}});
    met_state ms;
    ms.metsta_on = true;
    ms.metsta.push_back(at(0.0f, 0.0f));
    ms.metsta[0].sta_file = "nofile.tsd";
    EXPECT_TRUE(contains(fatal_text([&] { qel::metsta_init(g, clk, folder(), ms); }),
                         "Could not Find Meteorological File: " + folder() + "nofile.tsd"));
    ms.metsta[0].sta_file = write("wind.csv", "1\n");
    EXPECT_TRUE(contains(fatal_text([&] { qel::metsta_init(g, clk, folder(), ms); }), "wind.csv"));
}

// One projection places every station: latitude and longitude once one
// station gives them (or the stations' projection is geographic), COORDINATES
// otherwise. A station without a place of that kind ends the run; a place
// given the other way is named as not used.
TEST_F(MetStations, EveryStationIsPlacedTheWayOfTheStationsProjection) {
    // Gives a station its latitude and longitude only; its coordinates stay at the defaults, which
    // count as not given.
    const auto geo = [](float lat, float lon) {
        met_station s;
        s.sta_lat = lat;
        s.sta_lon = lon;
        return s;
    };
    met_station both = geo(40.8f, 72.5f);
    both.sta_x = 100.0f;
    both.sta_y = 200.0f;
    // With a name the message adds it in brackets after the number, as in "2 (pier)". A station
    // without one is known by its number alone.
    met_station named = at(100.0f, 200.0f);
    named.sta_name = "pier";
    struct place_case {
        const char* what;
        bool geographic;
        std::vector<met_station> stations;
        // An empty text means that no error, or no warning, is expected.
        std::string error, warning;
    };
    // Stations are numbered from 1 in the messages. With several stations each needs a place,
    // because the weights depend on distance. A single station may go without, as its wind holds
    // for every cell.
    const std::vector<place_case> table{
        {"latitude and longitude beside coordinates",
         true,
         {geo(40.8f, 72.5f), named},
         "ERROR: Met station 2 (pier) has no LATITUDE and LONGITUDE",
         ""},
        {"a latitude alone",
         true,
         {geo(40.8f, -999.0f)},
         "ERROR: Met station 1 has no LATITUDE and LONGITUDE",
         ""},
        {"both places, geographic",
         true,
         {geo(40.8f, 72.5f), both},
         "",
         "WARNING: Met station 2: its COORDINATES are not used"},
        {"latitude and longitude under a later projection in metres",
         false,
         {at(0.0f, 0.0f), geo(40.8f, 72.5f)},
         "ERROR: Met station 2 has no COORDINATES",
         ""},
        {"both places, projection in metres",
         false,
         {at(0.0f, 0.0f), both},
         "",
         "WARNING: Met station 2: its LATITUDE and LONGITUDE are not used"},
        {"two stations, one without a place",
         false,
         {at(0.0f, 0.0f), met_station{}},
         "ERROR: Met station 2 has no COORDINATES",
         ""},
        {"one station without a place gives its wind everywhere", false, {met_station{}}, "", ""},
        {"coordinates only", false, {at(0.0f, 0.0f), named}, "", ""},
    };
    for (const place_case& c : table) {
        SCOPED_TRACE(c.what);
        // The log outlives a case, so without this a warning from an earlier row would be found in
        // a later one.
        std::filesystem::remove(dir_ / "QEL_DIAG.txt");
        met_state ms;
        ms.metsta = c.stations;
        if (c.geographic) {
            // These two settings make the stations' projection geographic; in the other cases it
            // keeps its defaults.
            ms.wnd_proj.hsystem = 0;
            ms.wnd_proj.hunits = 4;
        }
        const std::string msg = fatal_text([&] { qel::metsta_places(ms); });
        if (c.error.empty()) {
            // "no error" is what fatal_text returns when the call finishes normally.
            EXPECT_EQ(msg, "no error");
        } else {
            EXPECT_TRUE(contains(msg, c.error));
        }
        // If no log was written the stream fails to open and the text is empty, which is right for
        // the cases that expect no warning.
        std::ifstream in(dir_ / "QEL_DIAG.txt");
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c.warning.empty())
            EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
        else
            EXPECT_TRUE(contains(log, c.warning));
    }
}

TEST_F(MetStations, RunAcrossTheYearEndReadsTwoFiles) {
    // Replaces the June start: two days from 31 December touch both 2005 and 2006, so the reader
    // needs one file for each year.
    clk.start_day = qel::julian_date(2005, 12, 31, 0, 0, 0);
    write("ah2005.txt", yearly_head + rec(2005, 12, 31, 0, 0, 0, 1));
    write("ah2006.txt", yearly_head + rec(2006, 1, 1, 12, 0, 0, 2));
    int n = 0;
    qel::vec1<float> t, s, d;
    qel::metsta_file_read("a", folder(), clk.start_day, clk.start_day + 2.0, n, t, s, d);
    ASSERT_EQ(n, 2);
    // The records of both files form one series on one clock: 1 January 12:00 is 36 hours after
    // the start.
    EXPECT_NEAR(t(2), 36.0f, 1e-3f);
}

TEST_F(MetStations, TsdStationTimesAndComponentsAtTheCells) {
    // Times in the file are seconds after its own start date, 2 June, which is a day after the run
    // start. They become 24 and 24 + 3600 / 3600 = 25 hours.
    write("st.tsd", "TIME_SERIES\n\"st\" \"m/s deg\" 3 2 \"06/02/2005 00:00:00\"\n0 10 0\n3600 10 0\n");
    const qel::grid_geom g = point_grid({{0.0f, 0.0f}, {50.0f, 0.0f}});
    met_state ms;
    ms.metsta_on = true;
    ms.metsta.push_back(at(0.0f, 0.0f));
    ms.metsta[0].sta_file = "st.tsd";
    // The control blocks are filled by lambdas called on the spot. wind_init then does the whole
    // chain that other tests call in steps: read the series, set the weights, and evaluate wind
    // and stress.
    qel::wind_init(
        g,
        [&] {
            qel::flow_ctrl fc;
            fc.start_jday = clk.start_day;
            fc.run_duration = clk.run_duration;
            fc.ramp = 1.0f;
            return fc;
        }(),
        [&] {
            qel::run_control rc;
            rc.flow_path = folder();
            return rc;
        }(),
        1025.0f, ms);
    const met_station& st = ms.metsta[0];
    ASSERT_EQ(st.nrec, 2);
    EXPECT_NEAR(st.sta_t(1), 24.0f, 1e-3f);
    EXPECT_NEAR(st.sta_t(2), 25.0f, 1e-3f);
    // 10 m/s from the north at every cell; the Eulerian stress follows.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_NEAR(ms.wndvelx(i), 0.0f, 1e-5f);
        EXPECT_NEAR(ms.wndvely(i), -10.0f, 1e-5f);
        // The stress is 0.0012 x speed x drag coefficient x component. The first 10 is the speed
        // and the second the size of the component, with the minus sign of v in front.
        EXPECT_NEAR(ms.tauwindy(i), -0.0012f * 10.0f * qel::wind_drag_coef(10.0f) * 10.0f, 1e-9f);
    }
}

TEST_F(MetStations, AnemometerHeightScalesTheSpeed) {
    write("s.xys", "XYS 1 2\n0 10\n100 10\n");
    write("d.xys", "XYS 1 2\n0 90\n100 90\n");
    const qel::grid_geom g = point_grid({{1.0f, 1.0f}});
    met_state ms;
    ms.metsta_on = true;
    ms.metsta.push_back(at(0.0f, 0.0f));
    ms.metsta[0].sta_file = "s.xys";
    // A speed file of this kind holds one value per time, so the direction comes from a second
    // file, named in sta_path.
    ms.metsta[0].sta_path = folder() + "d.xys";
    ms.metsta[0].sta_anemht = 2.0f;
    // wind_init is not called in this test, so the arrays that metsta_eval fills are sized here
    // for the one cell.
    ms.wndvelx.assign(1, 0.0f);
    ms.wndvely.assign(1, 0.0f);
    qel::metsta_init(g, clk, folder(), ms);
    qel::metsta_eval(g, clk, ms);
    // A speed measured at 2 m is raised to 10 m: (10 / 2)^(1/7) = 1.2585. From 90 degrees the wind
    // blows towards negative x.
    EXPECT_NEAR(ms.wndvelx(1), -10.0f * 1.2585f, 1e-3f);
    EXPECT_NEAR(ms.wndvely(1), 0.0f, 1e-4f);
    // The ramp scales the station winds.
    clk.ramp = 0.5f;
    // The ramp is read from the clock at each evaluation, so no new metsta_init is needed after it
    // changes.
    qel::metsta_eval(g, clk, ms);
    EXPECT_NEAR(ms.wndvelx(1), -5.0f * 1.2585f, 1e-3f);
}

TEST(MetLagrangian, NoWindKeepsTheStartCoefficient) {
    const qel::grid_geom g = point_grid({{0.0f, 0.0f}, {1.0f, 0.0f}});
    met_state ms;
    ms.wndframe = 1;
    qel::wind_init(g, ms);
    qel::flow_state fs;
    fs.u.assign(2, 1.0f);
    fs.v.assign(2, 0.0f);
    qel::flow_ctrl fc;
    fc.ramp = 1.0f;
    qel::wind_lagrangian_update(g, fc, fs, ms);
    // The water moves at 1 m/s, yet without a wind the update must not build a coefficient from
    // that motion alone, so both cells keep the 0.001 set by wind_init.
    EXPECT_FLOAT_EQ(ms.wndcoef(1), 0.001f);
    EXPECT_FLOAT_EQ(ms.wndcoef(2), 0.001f);
    // In this frame the coefficient is kept per cell and no stress array is allocated.
    EXPECT_TRUE(ms.tauwindx.empty());
    // With a curve wind the coefficient follows the relative wind.
    ms.wnd_curve_on = true;
    ms.wndx = 11.0f;
    qel::wind_lagrangian_update(g, fc, fs, ms);
    // The relative wind is 11 - 1 = 10 m/s. The coefficient is the stress formula without its last
    // factor, the component.
    EXPECT_NEAR(ms.wndcoef(1), 0.0012f * 10.0f * qel::wind_drag_coef(10.0f), 1e-9f);
}

TEST(MetInit, StressFileRunsEulerianAndDropsTheWindOutputs) {
    const qel::grid_geom g = point_grid({{0.0f, 0.0f}});
    met_state ms;
    ms.wndframe = 1;
    ms.wndfld_on = true;
    ms.presfld_on = true;
    ms.wndtype = 7;
    // a stress file of one record on a 2 x 2 grid around the cell
    const std::filesystem::path dir = qel::testgrid::fresh_temp_dir("met_stress");
    // One line for each of the four grid points: two stress components and a pressure.
    std::ofstream(dir / "stress.txt") << "0.001 0 101000\n0.001 0 101000\n0.001 0 101000\n0.001 0 101000\n";
    ms.wnd_file = (dir / "stress.txt").string();
    ms.wgrid_ni = ms.wgrid_nj = 2;
    // The points lie at x = -1 and 1, starting from y = 1, with a spacing of 2, so the cell at the
    // origin is in the middle.
    ms.wgrid_x0 = -1.0f;
    ms.wgrid_y0 = 1.0f;
    ms.wgrid_dx = ms.wgrid_dy = 2.0f;
    ms.wnd_dt = 1.0f;
    qel::output_ctl out;
    // Both outputs are switched on first so that their removal can be seen. A file of stresses
    // holds no wind velocity to write out.
    out.output_wind_velocity = true;
    out.wind_mag_output = true;
    qel::wind_init(g, qel::flow_ctrl{}, qel::run_control{}, 1025.0f, ms, &out);
    std::filesystem::remove_all(dir);
    // The Lagrangian frame asked for above is overruled: a given stress cannot be recomputed from
    // the wind relative to the water. The stress array is therefore allocated and the coefficient
    // is not.
    EXPECT_EQ(ms.wndframe, 0);
    EXPECT_EQ(ms.tauwindx.size(), 1u);
    EXPECT_TRUE(ms.wndcoef.empty());
    EXPECT_FALSE(out.output_wind_velocity);
    EXPECT_FALSE(out.wind_mag_output);
}

// The counterpart of the tests above: with no wind, pressure or station switched on, wind_init
// leaves the arrays empty, so code that uses them must check for that first.
TEST(MetInit, NoCardsAllocateNothing) {
    const qel::grid_geom g = point_grid({{0.0f, 0.0f}});
    met_state ms;
    qel::wind_init(g, ms);
    EXPECT_TRUE(ms.wndvelx.empty() && ms.tauwindx.empty() && ms.wndcoef.empty());
}

}  // namespace
