// The meteorological settings summary, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcing/met_cards.hpp"
#include "forcing/met_init.hpp"

namespace {

using qel::met_state;
using lines = std::vector<std::string>;

// The state as it stands before any card is read. The tests switch on what they need, so lines
// they do not set show the default values.
met_state defaults() {
    met_state ms;
    qel::wind_default(ms);
    return ms;
}

TEST(MetSummary, NoMeteorologicalCards) {
    // The summary opens with an empty line. The wind section is printed even when it is off, while
    // pressure and precipitation do not appear at all.
    EXPECT_EQ(qel::wind_summary_lines(defaults()), (lines{"", "Wind Forcing:                   OFF"}));
}

TEST(MetSummary, WindCurveWithDefaultAndScaledDragLaw) {
    met_state ms = defaults();
    ms.wnd_curve_on = true;
    ms.wnd_file = "speed.xys";
    ms.wnd_path = "dir.xys";
    ms.nwndcrv = 24;
    // The whole list is compared, so order, spacing and number of decimals are fixed as well.
    // Texts start after a label field of 32 characters.
    EXPECT_EQ(qel::wind_summary_lines(ms),
              (lines{"", "Wind Forcing:                   ON", "  Wind Speed:                   speed.xys",
                     "  Wind Direction:               dir.xys", "    Length of Wind Data:             24",
                     "  Anemometer Height:            10.000 m", "  Drag Coefficient Factor:      1.000",
                     "  Reference frame:              EULERIAN"}));
    ms.dragfac = 0.44f;
    ms.wndframe = 1;
    const lines l = qel::wind_summary_lines(ms);
    // The printed factor is not the stored number: 0.44 appears as 1.100, which is 0.44 / 0.4. The
    // index counts the empty first line as 0.
    EXPECT_EQ(l[6], "  Drag Coefficient Factor:      1.100");
    EXPECT_EQ(l[7], "  Reference frame:              LAGRANGIAN");
}

TEST(MetSummary, PressureCurveAndRates) {
    met_state ms = defaults();
    ms.pres_curve_on = true;
    ms.prescrv_file = "pres.xys";
    ms.precip_on = true;
    ms.rain_rate = 0.01f;
    ms.rain_file = "rain.xys";
    EXPECT_EQ(
        qel::wind_summary_lines(ms),
        (lines{"", "Wind Forcing:                   OFF", "", "Atm Pressure Forcing:           ON",
               "  Pressure Curve:               pres.xys", "  Ambient Atm Pressure:         101325.00 Pa", "",
               "Precipitation/Evaporation:      ON", "  Precipitation:                0.01 m/hr",
               "  Evaporation:                  0.00 m/hr"}));
}

TEST(MetSummary, FieldProjectionLinesAndStationsInBlockOrder) {
    met_state ms = defaults();
    ms.wndfld_on = true;
    ms.wndtype = 3;
    ms.wnd_file = "data/storm.win";
    lines l = qel::wind_summary_lines(ms);
    // The folder is cut off and only the file name is shown.
    EXPECT_EQ(l[2], "  Wind Field:                   storm.win");
    // A local projection has no datum and no zone line.
    EXPECT_EQ(l[3], "    Horizontal Projection");
    EXPECT_EQ(l[4], "      Coordinate System:        LOCAL");
    EXPECT_EQ(l[5], "      Units:                    METERS");
    ms.wnd_proj.hsystem = 1;
    ms.wnd_proj.hdatum = 1;
    ms.wnd_proj.hzone = 18;
    l = qel::wind_summary_lines(ms);
    // Datum and zone come in after the coordinate system, so the datum now stands at index 5,
    // where the units were for the local projection.
    EXPECT_EQ(l[5], "      Datum:                    NAD83");
    EXPECT_EQ(l[6], "      Zone:                       18");

    met_state st = defaults();
    st.metsta_on = true;
    for (const char* name : {"north", "south"}) {
        qel::met_station s;
        s.sta_name = name;
        s.sta_x = 100.0f;
        s.sta_y = 200.5f;
        s.nrec = 48;
        st.metsta.push_back(s);
    }
    // The count printed in the summary is set by hand, to agree with the two stations added above.
    st.nmetsta = 2;
    // Only the second station gets a file and a path, so these two lines must close its block and
    // be absent from the first.
    st.metsta[1].sta_file = "south";
    st.metsta[1].sta_path = "met/";
    // The reference frame comes before the stations. The anemometer height is printed inside each
    // station's block here, not once for the whole wind as with a curve.
    EXPECT_EQ(qel::wind_summary_lines(st),
              (lines{"", "Wind Forcing:                   ON", "  Reference frame:              EULERIAN",
                     "  Number of Met Stations:           2", "  Met Station:                  north",
                     "    Anemometer Height:          10.000 m", "    Wind Scaling Factor:        1.000",
                     "    Coordinates:                  100.000     200.500 m",
                     "    Power Parameter:            1.000", "    Time Series Length:            48",
                     "  Met Station:                  south", "    Anemometer Height:          10.000 m",
                     "    Wind Scaling Factor:        1.000",
                     "    Coordinates:                  100.000     200.500 m",
                     "    Power Parameter:            1.000", "    Time Series Length:            48",
                     "    File:                       south", "    Path:                       met/"}));
}

}  // namespace
