// Wind and pressure curves: reading by extension, the turn into grid axes,
// the uniform stress and the inverse-barometer rise.
#include "forcing/met_curves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control/time_calendar.hpp"
#include "forcing/met_init.hpp"
#include "forcing/wind_drag.hpp"
#include "met_fixture.hpp"

namespace {

using qel::met_clock;
using qel::met_state;
using qel::mettest::contains;
using qel::mettest::fatal_text;

class MetCurves : public qel::mettest::MetFiles {
protected:
    met_state wind_from(const std::string& speed, const std::string& dir, float angle = 0.0f) {
        met_state ms;
        ms.wnd_curve_on = true;
        ms.wnd_file = write("speed.xys", speed);
        ms.wnd_path = write("dir.xys", dir);
        qel::wind_curve_init(clk, angle, ms);
        return ms;
    }
    met_clock clk;
};

TEST_F(MetCurves, SinglePointHoldsAtAllTimes) {
    met_state ms = wind_from("XYS 1 1\n5 10\n", "XYS 1 1\n5 0\n");
    for (float t : {0.0f, 5.0f, 100.0f}) {
        clk.timehrs = t;
        qel::wind_curve_eval(clk, ms);
        EXPECT_NEAR(ms.wndx, 0.0f, 1e-5f);
        EXPECT_NEAR(ms.wndy, -10.0f, 1e-5f);
    }
}

TEST_F(MetCurves, DirectionsTurnIntoGridAxes) {
    struct c {
        float dir, angle, x, y;
    };
    // From the north: blowing towards -y; from the east: towards -x.
    for (const c k : {c{0, 0, 0, -10}, c{90, 0, -10, 0}, c{270, 0, 10, 0}, c{0, 90, -10, 0}}) {
        met_state ms = wind_from(
            "XYS 1 2\n0 10\n10 10\n",
            "XYS 1 2\n0 " + std::to_string(k.dir) + "\n10 " + std::to_string(k.dir) + "\n", k.angle);
        clk.timehrs = 3.0f;
        qel::wind_curve_eval(clk, ms);
        EXPECT_NEAR(ms.wndx, k.x, 1e-4f) << k.dir << " " << k.angle;
        EXPECT_NEAR(ms.wndy, k.y, 1e-4f) << k.dir << " " << k.angle;
    }
}

TEST_F(MetCurves, UniformStressFollowsTheDragLawAndTheRamp) {
    met_state ms = wind_from("XYS 1 1\n0 10\n", "XYS 1 1\n0 90\n");
    clk.ramp = 0.0f;
    qel::wind_curve_eval(clk, ms);
    EXPECT_EQ(ms.tauwx, 0.0f);
    EXPECT_EQ(ms.tauwy, 0.0f);
    clk.ramp = 1.0f;
    qel::wind_curve_eval(clk, ms);
    EXPECT_NEAR(ms.tauwx, -0.0012f * 10.0f * qel::wind_drag_coef(10.0f) * 10.0f, 1e-8f);
    // The Lagrangian frame forms no uniform stress.
    ms.tauwx = 0.0f;
    ms.wndframe = 1;
    qel::wind_curve_eval(clk, ms);
    EXPECT_EQ(ms.tauwx, 0.0f);
}

TEST_F(MetCurves, AnemometerHeightAndWindFactorScaleTheCurve) {
    met_state ms;
    ms.wnd_curve_on = true;
    ms.anemht = 2.0f;
    ms.windfac = 2.0f;
    ms.wnd_file = write("speed.xys", "XYS 1 1\n0 10\n");
    ms.wnd_path = write("dir.xys", "XYS 1 1\n0 0\n");
    qel::wind_curve_init(clk, 0.0f, ms);
    qel::wind_curve_eval(clk, ms);
    EXPECT_NEAR(ms.wndy, -10.0f * 2.0f * qel::wind_height_factor(2.0f), 1e-4f);
}

// A speed file and a direction file are one series: both must give the
// same times. Times written otherwise but equal are one time; a file whose
// times differ ends the run naming both files and the first point that
// differs, where it would otherwise put the speeds at the direction file's
// times (10 m/s at 0 h and 20 m/s at 3 h would blow 20 m/s at 1 h).
TEST_F(MetCurves, SpeedAndDirectionFilesMustGiveTheSameTimes) {
    met_state ms = wind_from("XYS 1 3\n0 10\n1.5 15\n3 20\n", "XYS 1 3\n0.0 0\n1.50 0\n3.0000 0\n");
    clk.timehrs = 1.0f;
    qel::wind_curve_eval(clk, ms);
    EXPECT_NEAR(ms.wndy, -10.0f - 10.0f / 3.0f, 1e-4f);  // the speed file's 13.33 m/s at 1 h

    met_state other;
    other.wnd_curve_on = true;
    other.wnd_file = write("speed.xys", "XYS 1 2\n0 10\n3 20\n");
    other.wnd_path = write("dir.xys", "XYS 1 2\n0 0\n1 0\n");
    EXPECT_EQ(fatal_text([&] { qel::wind_curve_init(clk, 0.0f, other); }),
              "ERROR: Wind speed and direction files have different times\n  Speed file: " + other.wnd_file +
                  "\n  Direction file: " + other.wnd_path +
                  "\n  Point 2: 3.0 hrs in the speed file, 1.0 hrs in the direction file"
                  "\n  Give both files the same times");
}

TEST_F(MetCurves, TsdWindCurveShiftsToTheRunStart) {
    clk.start_day = qel::julian_date(2020, 1, 1, 0, 0, 0);
    met_state ms;
    ms.wnd_curve_on = true;
    ms.wnd_file = write("wind.tsd",
                        "TIME_SERIES\n\"wind\" \"m/s deg\" 3 2 \"01/02/2020 00:00:00\"\n0 10 0\n3600 20 0\n");
    qel::wind_curve_init(clk, 0.0f, ms);
    ASSERT_EQ(ms.nwndcrv, 2);
    EXPECT_NEAR(ms.wndcrv_t(1), 24.0f, 1e-4f);
    EXPECT_NEAR(ms.wndcrv_t(2), 25.0f, 1e-4f);
}

TEST_F(MetCurves, FileErrorsEndTheRunNamingTheFile) {
    met_state ms;
    ms.wnd_curve_on = true;
    ms.wnd_file = write("speed.xys", "XYS 1 3\n0 1\n1 1\n2 1\n");
    ms.wnd_path = write("dir.xys", "XYS 1 2\n0 1\n1 1\n");
    EXPECT_EQ(fatal_text([&] { qel::wind_curve_init(clk, 0.0f, ms); }),
              "ERROR: Time series length in wind speed and direction\n  files do not match");

    met_state bad;
    bad.wnd_file = write("wind.dat", "0 1\n");
    const std::string t = fatal_text([&] { qel::wind_curve_init(clk, 0.0f, bad); });
    EXPECT_TRUE(contains(t, "Invalid file format for wind curve"));
    EXPECT_TRUE(contains(t, "wind.dat"));

    met_state p;
    p.prescrv_file = folder() + "missing.xys";
    EXPECT_TRUE(contains(fatal_text([&] { qel::pres_curve_init(clk, "", p); }),
                         "Could not find atmospheric pressure curve file: " + p.prescrv_file));
    p.prescrv_file = write("pres.dat", "1\n");
    EXPECT_TRUE(contains(fatal_text([&] { qel::pres_curve_init(clk, "", p); }),
                         "Invalid file format for pressure curve"));
}

TEST_F(MetCurves, YearlyFileLineThatIsNoRecordEndsTheRunNamingTheLine) {
    // A run from 1 June 2005 for a day: the file's own lines, not the
    // station's missing data, are what is wrong.
    clk.start_day = qel::julian_date(2005, 6, 1, 0, 0, 0);
    clk.run_duration = 24.0f;
    const std::string head = "YY MM DD hh mm WDIR WSPD GST WVHT DPD APD MWD PRES\n#units\n";
    const std::string good = "2005 05 31 12 00 90 5 0 0 0 0 0 1013\n";
    const std::string file = folder() + "home/42040h2005.txt";
    struct row {
        std::string line, expected;
    };
    for (const row& r : std::vector<row>{
             {"2005 06 01 12 99 90 5 0 0 0 0 0 1013",
              "  Line 4: 2005-06-01 12:99 (minute 99)"},
             {"2005 06 01 25 00 90 5 0 0 0 0 0 1013", "  Line 4: 2005-06-01 25:00 (hour 25)"},
             {"2005 06 00 12 00 90 5 0 0 0 0 0 1013", "  Line 4: 2005-06-00 12:00 (day 0 of month 6)"},
             {"2005 13 01 12 00 90 5 0 0 0 0 0 1013", "  Line 4: 2005-13-01 12:00 (month 13)"},
             {"station moved here", "ERROR: Problem reading Met Station File: " + file},
         }) {
        SCOPED_TRACE(r.line);
        write("home/42040h2005.txt", head + good + r.line + "\n2005 06 02 12 00 90 5 0 0 0 0 0 1013\n");
        met_state ms;
        ms.wnd_curve_on = true;
        ms.wnd_file = "42040h2005.txt";
        ms.wnd_path = folder() + "home/";
        EXPECT_TRUE(contains(fatal_text([&] { qel::wind_curve_init(clk, 0.0f, ms); }), r.expected));
    }
}

TEST_F(MetCurves, YearlyTextCurveAsksForTheStationFilesYearByYear) {
    // A run from 30 December 2005 for three days spans two years.
    clk.start_day = qel::julian_date(2005, 12, 30, 0, 0, 0);
    clk.run_duration = 72.0f;
    met_state ms;
    ms.wnd_curve_on = true;
    ms.wnd_file = "42040h2005.txt";
    ms.wnd_path = folder() + "home/";
    const std::string head = "YY MM DD hh mm WDIR WSPD GST WVHT DPD APD MWD PRES\n#units\n";
    EXPECT_TRUE(contains(fatal_text([&] { qel::wind_curve_init(clk, 0.0f, ms); }),
                         "Could not find Met Station File: " + folder() + "home/42040h2005.txt"));
    write("home/42040h2005.txt", head + "2005 12 30 00 00 0 5 0 0 0 0 0 0\n");
    EXPECT_TRUE(contains(fatal_text([&] { qel::wind_curve_init(clk, 0.0f, ms); }),
                         "Could not find Met Station File: " + folder() + "home/42040h2006.txt"));
    write("home/42040h2006.txt", head + "2006 01 01 00 00 0 7 0 0 0 0 0 0\n");
    qel::wind_curve_init(clk, 0.0f, ms);
    ASSERT_EQ(ms.nwndcrv, 2);
    EXPECT_NEAR(ms.wndcrv_t(2), 48.0f, 1e-3f);
    // A station name of a wind-curve block reads the same files.
    met_state named;
    named.wnd_curve_on = true;
    named.wnd_file = "42040";
    named.wnd_path = folder() + "home/";
    qel::wind_curve_init(clk, 0.0f, named);
    EXPECT_EQ(named.nwndcrv, 2);
    // A folder holding an "h" in the file's own name does not cut the station.
    met_state foldered;
    foldered.wnd_curve_on = true;
    foldered.wnd_file = folder() + "home/42040h2005.txt";
    qel::wind_curve_init(clk, 0.0f, foldered);
    EXPECT_EQ(foldered.nwndcrv, 2);
}

TEST_F(MetCurves, InverseBarometerRise) {
    met_state ms;
    ms.pres_curve_on = true;
    ms.prescrv_file = write("pres.xys", "XYS 1 2\n0 100325\n100 100325\n");
    qel::pres_curve_init(clk, "", ms);
    clk.ramp = 0.0f;
    EXPECT_EQ(qel::pres_curve_eval(clk, 1025.0f, ms), 0.0f);
    clk.ramp = 1.0f;
    clk.timehrs = 10.0f;
    const float d = qel::pres_curve_eval(clk, 1025.0f, ms);
    EXPECT_NEAR(d, 0.0994f, 1e-4f);
    // Added to a boundary refreshed every step, the rise does not pile up.
    for (int step = 0; step < 3; ++step) {
        std::vector<float> wsebnd(4, 0.5f);  // as the boundary update leaves it
        qel::ib_offset_add(wsebnd, qel::pres_curve_eval(clk, 1025.0f, ms));
        for (float w : wsebnd) EXPECT_NEAR(w, 0.5994f, 1e-4f);
    }
    ms.prescrv_p.assign(2, ms.patm_amb);
    EXPECT_EQ(qel::pres_curve_eval(clk, 1025.0f, ms), 0.0f);
}

TEST_F(MetCurves, PressureCurveNameCompletedWithTheCardFolder) {
    write("pres.xys", "XYS 1 1\n0 101325\n");
    met_state ms;
    ms.prescrv_file = "pres.xys";
    qel::pres_curve_init(clk, folder(), ms);
    EXPECT_EQ(ms.prescrv_file, folder() + "pres.xys");
    EXPECT_EQ(ms.nprescrv, 1);
}

}  // namespace
