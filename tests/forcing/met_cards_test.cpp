// Meteorological cards and blocks read from small card files: what each
// card stores, how blocks end, and how stations accumulate.
#include "forcing/met_cards.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "control/free_reader.hpp"
#include "control/line_reader.hpp"

namespace {

using qel::met_state;

// The card loop in small: the first word of each line is offered to the
// module; the words it does not claim are collected.
struct card_run {
    // Starts from the wind_default values, then holds whatever the cards wrote over them, in file
    // order, so a later card of the same kind replaces an earlier one.
    met_state ms;
    // First words for which wind_cards returned false, in file order. A sub-card left behind by a
    // block would land here too, which is why the block cases check that it is empty.
    std::vector<std::string> not_found;
};

// Drives wind_cards the way a card file would. The reader itself is handed over, not just the
// word, so a block card can pull its own following lines from it; the loop then resumes at the
// line after those the block took.
card_run read_cards(const std::string& text) {
    card_run r;
    // Must come before the first card: some cards work on the default rather than replace it, such
    // as a drag scale of 1.1 turning 0.4 into 0.44.
    qel::wind_default(r.ms);
    qel::line_reader in = qel::line_reader::from_text(text, "case.qecards");
    while (in.next()) {
        const std::string line = in.line();
        // Looks at column one only. An indented comment inside a block, such as "  ! the grid", is
        // met by the block's own reading, not by this test.
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        qel::free_reader fr(line);
        std::string word;
        fr.read(word);
        // A line of blanks passes the empty-line test above but yields no word.
        if (word.empty()) continue;
        if (!qel::wind_cards(word, in, r.ms)) r.not_found.push_back(word);
    }
    return r;
}

// One row of the table: the card text and the check to run on the state it leaves.
struct card_case {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* text;
    std::function<void(const card_run&)> check;
};

// The two-line frame cases set LAGRANGIAN first, so that the expected 0 shows the second card
// acting and not just the default. Number cases pin units and limits: a bare time increment is in
// seconds (3600 gives 1 h), a bare pressure in millibar (1013.25 gives 101325 Pa), and smoothing
// counts are held to 0 through 100.
const card_case card_cases[] = {
    {"LagrangianFrame", "WIND_REFERENCE_FRAME LAGRANGIAN\n",
     [](const card_run& r) { EXPECT_EQ(r.ms.wndframe, 1); }},
    {"LowerCaseIsEulerian", "WIND_REFERENCE_FRAME LAGRANGIAN\nWIND_REFERENCE_FRAME lagrangian\n",
     [](const card_run& r) { EXPECT_EQ(r.ms.wndframe, 0); }},
    {"EulerianWord", "WIND_REFERENCE_FRAME LAGRANGIAN\nWIND_REFERENCE_FRAME EULERIAN\n",
     [](const card_run& r) { EXPECT_EQ(r.ms.wndframe, 0); }},
    {"RelativeVelocityOnIsEulerian", "WIND_RELATIVE_VELOCITY ON\n",
     [](const card_run& r) { EXPECT_EQ(r.ms.wndframe, 0); }},
    {"DragScaleFactor", "WIND_DRAG_SCALE_FACTOR 1.1\n",
     [](const card_run& r) { EXPECT_NEAR(r.ms.dragfac, 0.44f, 1e-6f); }},
    {"DragScaleFactorOneKeepsTheLaw", "WIND_DRAG_SCALE_FACTOR 1.0\n",
     [](const card_run& r) { EXPECT_FLOAT_EQ(r.ms.dragfac, 0.4f); }},
    {"AmbientPressureBareIsMillibar", "AMBIENT_ATM_PRESSURE 1013.25\n",
     [](const card_run& r) { EXPECT_NEAR(r.ms.patm_amb, 101325.0f, 0.01f); }},
    {"AmbientPressureInPascal", "AMB_ATM_PRES 101325 Pa\n",
     [](const card_run& r) { EXPECT_NEAR(r.ms.patm_amb, 101325.0f, 0.01f); }},
    {"TimeIncrementSeconds", "WIND_PRESSURE_TIME_INCREMENT 3600\n",
     [](const card_run& r) { EXPECT_NEAR(r.ms.wnd_dt, 1.0f, 1e-6f); }},
    {"TimeIncrementHours", "WIND_TIME_INCREMENT 6 hrs\n",
     [](const card_run& r) { EXPECT_NEAR(r.ms.wnd_dt, 6.0f, 1e-6f); }},
    {"SmoothingClampedBelow", "WIND_SPATIAL_SMOOTH_ITER -3\n",
     [](const card_run& r) { EXPECT_EQ(r.ms.wnd_smooth, 0); }},
    {"SmoothingClampedAbove", "ATM_PRES_SPATIAL_SMOOTH_ITER 250\n",
     [](const card_run& r) { EXPECT_EQ(r.ms.pres_smooth, 100); }},
    {"FleetThenOceanweatherPressure", "WIND_FLEET_FILE fleet.txt\nOCEANWEATHER_PRES_FILE storm.pre\n",
     [](const card_run& r) {
         EXPECT_EQ(r.ms.wndtype, 0);
         // The pressure card comes second and must add its field without switching the wind field
         // off.
         EXPECT_TRUE(r.ms.wndfld_on);
         EXPECT_TRUE(r.ms.presfld_on);
     }},
    {"StressFile", "STRESS_PRESSURE_SINGLE_FILE stress.dat\n",
     [](const card_run& r) {
         EXPECT_EQ(r.ms.wndtype, 7);
         EXPECT_EQ(r.ms.wnd_file, "stress.dat");
     }},
    {"XysSpeedAndDirection", "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n",
     [](const card_run& r) {
         EXPECT_TRUE(r.ms.wnd_curve_on);
         EXPECT_EQ(r.ms.wnd_file, "speed.xys");
         // With two curve files, wnd_path carries the direction file; in other cases the same
         // field holds a path inside the data file or a folder.
         EXPECT_EQ(r.ms.wnd_path, "dir.xys");
     }},
    {"SpeedCurveInModelData", "WIND_SPEED_CURVE met.h5 Wind/Station1\n",
     [](const card_run& r) {
         EXPECT_EQ(r.ms.wnd_file, "met.h5");
         EXPECT_EQ(r.ms.wnd_path, "Wind/Station1");
     }},
    {"GridParameters", "WIND_GRID_PARAMETERS 3 4 30.5 -80.25 0.5 0.25\n",
     [](const card_run& r) {
         // The card gives y before x for both corner and spacing. All six values differ, so a
         // swapped pair would fail.
         EXPECT_EQ(r.ms.wgrid_ni, 3);
         EXPECT_EQ(r.ms.wgrid_nj, 4);
         EXPECT_FLOAT_EQ(r.ms.wgrid_y0, 30.5f);
         EXPECT_FLOAT_EQ(r.ms.wgrid_x0, -80.25f);
         EXPECT_FLOAT_EQ(r.ms.wgrid_dy, 0.5f);
         EXPECT_FLOAT_EQ(r.ms.wgrid_dx, 0.25f);
     }},
    {"RainAndEvaporation", "RAIN_VALUE 0.01\nEVAPORATION 0.002\n",
     [](const card_run& r) {
         EXPECT_TRUE(r.ms.precip_on);
         EXPECT_FLOAT_EQ(r.ms.rain_rate, 0.01f);
         EXPECT_FLOAT_EQ(r.ms.evap_rate, 0.002f);
     }},
    {"RainCurveIsNotedWithItsCard", "RAIN_CURVE rain.xys\n",
     [](const card_run& r) {
         EXPECT_TRUE(r.ms.precip_on);
         EXPECT_EQ(r.ms.precip_curve_card, "RAIN_CURVE");
     }},
    {"WindCurveBlock",
     "WIND_CURVE_BEGIN\n  STATION_NAME 42040\n  STATION_PATH met/\n  ANEMOMETER_HEIGHT 5\n"
     "  WIND_FACTOR 1.2\n  WIND_REFERENCE_FRAME LAGRANGIAN\nWIND_CURVE_END\n",
     [](const card_run& r) {
         EXPECT_TRUE(r.ms.wnd_curve_on);
         // The station name goes where a file name would, and its folder goes to wnd_path.
         EXPECT_EQ(r.ms.wnd_file, "42040");
         EXPECT_EQ(r.ms.wnd_path, "met/");
         EXPECT_FLOAT_EQ(r.ms.anemht, 5.0f);
         EXPECT_FLOAT_EQ(r.ms.windfac, 1.2f);
         EXPECT_EQ(r.ms.wndframe, 1);
         EXPECT_TRUE(r.not_found.empty());
     }},
    {"OceanweatherBlockDefaultsToGeographic",
     "OCEANWEATHER_BEGIN\n  WIND_FILE data/storm.win\n  PRES_FILE data/storm.pre\nOCEANWEATHER_END\n",
     [](const card_run& r) {
         // The folder is split off each file name with its trailing slash kept, separately for
         // wind and pressure.
         EXPECT_EQ(r.ms.wnd_path, "data/");
         EXPECT_EQ(r.ms.pres_path, "data/");
         // The block has no projection card, so it replaces the default hsystem of 22 with 0 by
         // itself.
         EXPECT_EQ(r.ms.wnd_proj.hsystem, 0);
         EXPECT_EQ(r.ms.wnd_proj.hdatum, 1);
         EXPECT_EQ(r.ms.wnd_proj.hunits, 4);
         EXPECT_TRUE(r.not_found.empty());
     }},
    {"WindPressureBlockWhole",
     "WIND_PRESSURE_BEGIN\n  FILE single.dat\n  GRID_PARAMETERS 2 2 0 0 1 1\n  TIME_INCREMENT 3 hrs\n"
     "WIND_PRESSURE_END\n",
     [](const card_run& r) {
         EXPECT_EQ(r.ms.wndtype, 6);
         EXPECT_FLOAT_EQ(r.ms.wnd_dt, 3.0f);
         EXPECT_TRUE(r.not_found.empty());
     }},
    // read to its end card, however many lines it holds
    {"WindPressureBlockOfEveryWord",
     "WIND_PRESSURE_BEGIN\n  FILE single.dat\n  ! the grid\n  GRID_PARAMETERS 2 2 0 0 1 1\n"
     "  TIME_INCREMENT 3 hrs\n  XY_FILE xy.dat\n  UNDEFINED_VELOCITY -999\n  DEFAULT_VELOCITY 0\n"
     "  UNDEFINED_PRESSURE -999\n  DEFAULT_PRESSURE 101000\nWIND_PRESSURE_END\n",
     [](const card_run& r) {
         EXPECT_TRUE(r.ms.wgrid_xy_on);
         // Comes from the last line before the end card, so it is stored only if the block was
         // read that far.
         EXPECT_FLOAT_EQ(r.ms.pres_default, 101000.0f);
         EXPECT_TRUE(r.not_found.empty());
     }},
};

class MetCards : public ::testing::TestWithParam<card_case> {};

TEST_P(MetCards, StoresWhatTheCardSays) {
    const card_case& c = GetParam();
    // Adds the card text to a failure message, since the checks themselves show only field values.
    SCOPED_TRACE(c.text);
    c.check(read_cards(c.text));
}

// The suite is registered as Table/MetCards, apart from the plain MetCards tests below, which take
// no parameter.
INSTANTIATE_TEST_SUITE_P(Table, MetCards, ::testing::ValuesIn(card_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MetCards, UnknownCardIsDeclinedAndChangesNothing) {
    const card_run r = read_cards("GRID_ANGLE 30\n");
    ASSERT_EQ(r.not_found.size(), 1u);
    met_state ref;
    qel::wind_default(ref);
    // Compared with a fresh default state rather than a literal, so the test holds if the default
    // changes.
    EXPECT_EQ(r.ms.wndframe, ref.wndframe);
    EXPECT_FALSE(r.ms.wnd_curve_on || r.ms.metsta_on || r.ms.precip_on);
}

// The sign of an entered longitude is turned: 75.5 is stored as -75.5 and -75.5 as 75.5, while 200
// is kept as it is. Giving latitude and longitude also makes the projection geographic.
TEST(MetStationBlock, StationSubCardsAndLongitudeSign) {
    struct lon_case {
        float in, stored;
    };
    for (const lon_case c : {lon_case{75.5f, -75.5f}, lon_case{-75.5f, 75.5f}, lon_case{200.0f, 200.0f}}) {
        const card_run r = read_cards("MET_STATION_BEGIN\n  NAME buoy\n  LATITUDE 36.6\n  LONGITUDE " +
                                      std::to_string(c.in) + "\nMET_STATION_END\n");
        // Stops here if no station was added, since the lines below index the first one.
        ASSERT_EQ(r.ms.nmetsta, 1);
        EXPECT_NEAR(r.ms.metsta[0].sta_lon, c.stored, 1e-4f);
        EXPECT_FLOAT_EQ(r.ms.metsta[0].sta_lat, 36.6f);
        EXPECT_EQ(r.ms.wnd_proj.hsystem, 0);
        EXPECT_EQ(r.ms.wnd_proj.hunits, 4);
    }
}

// The power is held to 1 through 5, so 0.5 becomes 1 and 8 becomes 5. An odd smoothing width goes
// up to the next even number, 5 to 6, and an even 4 stays. Both blocks close with a bare END.
TEST(MetStationBlock, PowerClampAndEvenSmoothingWidth) {
    const card_run r = read_cards(
        "MET_STATION_BEGIN\n  POWER_PARAMETER 0.5\n  SMOOTHING_WIDTH 5\n  SMOOTHING_ITERATIONS 2\nEND\n"
        "MET_STATION_BEGIN\n  POWER_PARAMETER 8\n  TIME_SMOOTH_WIDTH 4\nEND\n");
    ASSERT_EQ(r.ms.nmetsta, 2);
    EXPECT_FLOAT_EQ(r.ms.metsta[0].sta_power, 1.0f);
    EXPECT_EQ(r.ms.metsta[0].sta_smooth_width, 6);
    EXPECT_EQ(r.ms.metsta[0].sta_smooth_iter, 2);
    EXPECT_FLOAT_EQ(r.ms.metsta[1].sta_power, 5.0f);
    EXPECT_EQ(r.ms.metsta[1].sta_smooth_width, 4);
}

// Each block appends a station. The two blocks use different spellings of the begin, end and name
// cards, and both must be accepted.
TEST(MetStationBlock, SecondBlockLeavesTheFirstStationUnchanged) {
    const card_run r = read_cards(
        "MET_STATION_BEGIN\n  NAME first\n  COORDINATES 100 200\n  ANEMOMETER_HEIGHT 2\n  FILE a.tsd\n"
        "MET_STATION_END\nMET_STA_BEGIN\n  STATION_NAME second\n  COORDINATES 300 400\n"
        "  WIND_CURVE s.xys d.xys\nMET_STA_END\n");
    ASSERT_EQ(r.ms.nmetsta, 2);
    const qel::met_station& a = r.ms.metsta[0];
    EXPECT_EQ(a.sta_name, "first");
    EXPECT_FLOAT_EQ(a.sta_x, 100.0f);
    EXPECT_FLOAT_EQ(a.sta_y, 200.0f);
    EXPECT_FLOAT_EQ(a.sta_anemht, 2.0f);
    EXPECT_EQ(a.sta_file, "a.tsd");
    const qel::met_station& b = r.ms.metsta[1];
    EXPECT_EQ(b.sta_name, "second");
    EXPECT_FLOAT_EQ(b.sta_x, 300.0f);
    // The second block gives no height, so it gets the default of 10, not the 2 set for the first
    // station.
    EXPECT_FLOAT_EQ(b.sta_anemht, 10.0f);
    // The two words of WIND_CURVE fill sta_file and sta_path, the same split as the speed and
    // direction files of the single wind curve.
    EXPECT_EQ(b.sta_file, "s.xys");
    EXPECT_EQ(b.sta_path, "d.xys");
    EXPECT_TRUE(r.not_found.empty());
}

// These are the values read_cards starts from, so the card cases above depend on them, the drag
// factor of 0.4 above all.
TEST(MetCards, DefaultsAreTheDocumentedOnes) {
    met_state ms;
    qel::wind_default(ms);
    EXPECT_FLOAT_EQ(ms.rhoa_rhow, 0.0012f);
    EXPECT_FLOAT_EQ(ms.dragfac, 0.4f);
    EXPECT_FLOAT_EQ(ms.patm_amb, 101325.0f);
    EXPECT_EQ(ms.pres_smooth, 5);
    EXPECT_EQ(ms.wgrid_outfile, "wind_grid.xyz");
    EXPECT_EQ(ms.wnd_proj.hsystem, 22);
}

}  // namespace
