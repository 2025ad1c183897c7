// What a storm's gridded wind and pressure do to a run, as the met-file and
// boundary sections of the card reference say it:
// - a water-level string with its forcing correction (WSE_ADJUSTMENT, on by
//   default) is tilted by the pressure along it, its cell n/2 held at the
//   card's level, the others at the inverse barometer d_eta = -dp / (rho g)
//   of the pressure difference to that cell; a pressure curve of that
//   cell's pressure lifts the whole string to the local inverse barometer;
// - the pressure smoothing passes act on the gradient that drives the water,
//   not on the written pressure;
// - a wind file ramps the wind (its stress grows about as the ramp squared),
//   a stress file and a wind curve ramp the stress; the written wind and
//   pressure are the ramped fields;
// - fleet winds are interpolated in their east and north components;
// - an Oceanweather file on a local grid stops the run naming the file and
//   both projections;
// - a coupled run's waves take their wind from the wave model's own
//   records, one record per wave run, never from the flow's met file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"
#include "wave/kolf_reader.hpp"

namespace qel::runtest {
namespace {

class StormForcing : public program_fixture {
protected:
    StormForcing() : program_fixture("qel_storm_forcing_") {}

    // A basin of 10 x 11 cells of 1 km, 10 m deep, whose west column (11
    // cells, listed from south to north) is a water-level string at 0 m,
    // under a single file whose pressure p(y) is the same in every column:
    // wind-grid rows every km from y = 11.5 km down to -0.5 km, two columns
    // beyond the basin's sides. Water density 1025 kg/m^3.
    void write_string_case(double (*p)(double), const std::string& more) {
        write("b.cart", channel_cart(nx, ny, 1000.0f, 10.0f));
        std::string bid = "1\n" + std::to_string(ny) + "\n";
        for (int j = 0; j < ny; ++j) bid += std::to_string(j * nx + 1) + (j + 1 < ny ? " " : "\n");
        write("s.bid", bid);
        std::ostringstream rec;
        for (int r = 0; r < ny + 2; ++r) {
            const double y = 11500.0 - 1000.0 * r;
            rec << "0 0 " << p(y) << "\n0 0 " << p(y) << "\n";
        }
        write("w.txt", rec.str() + rec.str());
        write("c.qecards",
              "GRID_FILE b.cart\nHYDRO_TIMESTEP 300\nDURATION_RUN 12\nDURATION_RAMP 0.0833\n"
              "STARTING_DATE_TIME 2020-01-01 00:00:00\nWATER_DENSITY 1025\n"
              "BOTTOM_FRICTION_COEF_CONSTANT 0.003\n"
              "WIND_PRESSURE_SINGLE_FILE w.txt\nWIND_PRESSURE_GRID_PARAM 13 2 11500 -500 1000 11000\n"
              "WIND_PRESSURE_TIME_INCREMENT 12 hrs\n"
              "TIME_SERIES_1 1 12\nWSE_OUT_TIMES_LIST 1\nWIND_OUT_TIMES_LIST 1\nATM_PRESS_OUTPUT ON\n" +
                  more + "END_PARAMETERS\n");
    }
    // The water levels of the string's cells and their pressures at 12 h,
    // south to north.
    void string_levels(std::vector<double>& eta, std::vector<double>& p) const {
        west_column_at(dir_ / "c_sol.h5", 12.0, nx, ny, eta, p);
        ASSERT_EQ(eta.size(), static_cast<std::size_t>(ny)) << "c_sol.h5 at 12 h";
    }
    static constexpr int nx = 10, ny = 11;
    static constexpr int anchor = ny / 2 - 1;  // the string's cell n/2 = 5, counted from 0
    static constexpr double rho_g = 1025.0 * 9.81;
    static constexpr double p_amb = 101325.0;
};

// 2 hPa along the string, 0.2 hPa per cell rising northwards, ambient at
// the basin's middle row.
double rising(double y) {
    return 101325.0 + 0.02 * (y - 5500.0);
}
// An eye of 960 hPa at the middle row (the string's 6th cell), 1010 hPa at
// its end cells, 10 hPa per km between.
double eye(double y) {
    return 96000.0 + std::fabs(y - 5500.0);
}

TEST_F(StormForcing, TheStringIsTiltedToTheInverseBarometerOfItsCellHalfway) {
    const std::string passes[] = {"ATM_PRES_SPATIAL_SMOOTHING_ITERATIONS 0\n", ""};
    for (const std::string& smooth : passes) {
        SCOPED_TRACE(smooth.empty() ? "5 passes" : "0 passes");
        std::vector<double> eta, p;
        // the correction alone: the 5th cell stays at 0 m, the others stand
        // at -(p - p5) / (rho g): +0.0080 m at the south end (0.8 hPa below
        // the 5th cell), -0.0119 m at the north end (1.2 hPa above it)
        clear();
        write_string_case(rising, smooth + "BOUNDARY_BEGIN\nCELLSTRING s.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\n"
                                           "BOUNDARY_END\n");
        ASSERT_EQ(run("c.qecards"), 0);
        // the log says which cell keeps its level, and what to give
        for (const char* l :
             {"WARNING: The gridded pressure does not lift the water levels of the open boundaries",
              "  Strings tilted by the pressure along them (WSE_ADJUSTMENT ON), each held at its level at its cell "
              "n/2: 1",
              "  Give the curve the pressure at that cell (docs/CARDS.md: \"The water-level forcing correction\")"})
            EXPECT_TRUE(has_line("QEL_DIAG.txt", l)) << l;
        string_levels(eta, p);
        ASSERT_EQ(eta.size(), static_cast<std::size_t>(ny));
        EXPECT_NEAR(p.back() - p.front(), 200.0, 0.01);
        for (int j = 0; j < ny; ++j)
            EXPECT_NEAR(eta[j], -(p[j] - p[anchor]) / rho_g, 1.0e-4) << "cell " << j + 1;
        EXPECT_NEAR(eta.front(), 80.0 / rho_g, 1.0e-4);
        EXPECT_NEAR(eta.back(), -120.0 / rho_g, 1.0e-4);

        // with a pressure curve of the 5th cell's pressure, every cell at
        // its own inverse barometer (p_amb - p) / (rho g)
        clear();
        write("p.xys", "XYS 1 2\n0 101305\n1000 101305\n");
        write_string_case(rising, smooth + "ATM_PRESSURE_INPUT_CURVE p.xys\n"
                                           "BOUNDARY_BEGIN\nCELLSTRING s.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\n"
                                           "BOUNDARY_END\n");
        ASSERT_EQ(run("c.qecards"), 0);
        string_levels(eta, p);
        ASSERT_EQ(eta.size(), static_cast<std::size_t>(ny));
        for (int j = 0; j < ny; ++j) EXPECT_NEAR(eta[j], (p_amb - p[j]) / rho_g, 1.0e-4) << "cell " << j + 1;
    }
}

// The eye on the string: the correction holds the 5th cell (970 hPa) at
// the card's level and puts the ends 40 hPa higher at -0.398 m, where their
// own inverse barometer is +0.032 m. The smoothing passes round the bend of
// the pressure gradient at the eye: the written pressure is the same with 0
// and 5 passes, the levels are not. A curve of the 5th cell's pressure lifts
// the string to within a few centimetres of the local inverse barometer.
TEST_F(StormForcing, AnEyeOnTheStringLowersItsEndsByTheEyesInverseBarometer) {
    const std::string string_at_0 =
        "BOUNDARY_BEGIN\nCELLSTRING s.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n";
    std::vector<double> eta0, p0, eta5, p5;
    write_string_case(eye, "ATM_PRES_SPATIAL_SMOOTHING_ITERATIONS 0\n" + string_at_0);
    ASSERT_EQ(run("c.qecards"), 0);
    string_levels(eta0, p0);
    ASSERT_EQ(eta0.size(), static_cast<std::size_t>(ny));
    EXPECT_NEAR(p0[anchor], 97000.0, 0.01);
    EXPECT_NEAR(p0.front(), 101000.0, 0.01);
    const double ends = -4000.0 / rho_g;  // -0.398 m
    EXPECT_NEAR(eta0.front(), ends, 0.003);
    EXPECT_NEAR(eta0.back(), ends, 0.003);
    EXPECT_NEAR(eta0[anchor], 0.0, 0.001);

    clear();
    write_string_case(eye, string_at_0);
    ASSERT_EQ(run("c.qecards"), 0);
    string_levels(eta5, p5);
    ASSERT_EQ(eta5.size(), static_cast<std::size_t>(ny));
    double dp = 0.0, deta = 0.0;
    for (int j = 0; j < ny; ++j) {
        dp = std::max(dp, std::fabs(p5[j] - p0[j]));
        deta = std::max(deta, std::fabs(eta5[j] - eta0[j]));
    }
    EXPECT_EQ(dp, 0.0);
    // the figures the card reference quotes: the ends at -0.35 m, 0.053 m
    // above where they stand without smoothing
    EXPECT_NEAR(deta, 0.053, 0.005);
    EXPECT_NEAR(eta5.front(), -0.35, 0.01);
    EXPECT_NEAR(eta5.back(), -0.35, 0.01);

    clear();
    write("p.xys", "XYS 1 2\n0 97000\n1000 97000\n");
    write_string_case(eye, "ATM_PRES_SPATIAL_SMOOTHING_ITERATIONS 0\nATM_PRESSURE_INPUT_CURVE p.xys\n" + string_at_0);
    ASSERT_EQ(run("c.qecards"), 0);
    string_levels(eta0, p0);
    ASSERT_EQ(eta0.size(), static_cast<std::size_t>(ny));
    for (int j = 0; j < ny; ++j)
        EXPECT_NEAR(eta0[j], (p_amb - p0[j]) / rho_g, j == anchor + 1 ? 0.05 : 0.002) << "cell " << j + 1;
    // with the default 5 passes: 0.05 m at the ends, 0.07 m at the eye
    clear();
    write("p.xys", "XYS 1 2\n0 97000\n1000 97000\n");
    write_string_case(eye, "ATM_PRESSURE_INPUT_CURVE p.xys\n" + string_at_0);
    ASSERT_EQ(run("c.qecards"), 0);
    string_levels(eta5, p5);
    ASSERT_EQ(eta5.size(), static_cast<std::size_t>(ny));
    for (int j = 0; j < ny; ++j)
        EXPECT_NEAR(eta5[j], (p_amb - p5[j]) / rho_g, j == anchor + 1 ? 0.075 : 0.055) << "cell " << j + 1;
}

// Half-way through a ramp of 6 h (the half cosine at 1/2) a wind file of
// 20 m/s gives the stress of 10 m/s, 0.25 Cd(10) / Cd(20) = 0.185 of the
// full stress; a stress file and a wind curve give half of theirs. The
// basin's set-up follows its stress (the ramp is slow against the basin's
// response). The written wind is half the file's and the written pressure
// half-way between the ambient pressure and the file's.
TEST_F(StormForcing, AWindFileRampsTheWindAStressFileAndAWindCurveTheStress) {
    write("basin.cart", basin_cart());
    const auto cd = [](double w) { return std::pow(0.4 / (14.56 - 2.0 * std::log(w)), 2.0); };
    std::string wind, stress;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) {
            wind += "20 0 100325\n";
            stress += "0.001 0 100325\n";
        }
    write("wind.txt", wind);
    write("stress.txt", stress);
    write("speed.xys", "XYS 1 2\n0 20\n100 20\n");
    write("dir.xys", "XYS 1 2\n0 270\n100 270\n");
    const std::string head =
        "GRID_FILE basin.cart\nHYDRO_TIMESTEP 300\nDURATION_RUN 6\nDURATION_RAMP 0.25\n"
        "TIME_SERIES_1 2 3 6\nWSE_OUT_TIMES_LIST 1\nWIND_OUT_TIMES_LIST 1\n";
    const std::string grid = "WIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 600\nWIND_PRESSURE_TIME_INCREMENT 3 hrs\n";
    const std::string fields = "WIND_STRESS_OUTPUT ON\nATM_PRESS_OUTPUT ON\n";
    struct ramp_case {
        const char* name;
        std::string cards;
        double ratio;  // stress at 3 h over stress at 6 h
        bool file;
    } cases[] = {
        {"wind", "WIND_PRESSURE_SINGLE_FILE wind.txt\n" + grid + fields, 0.25 * cd(10.0) / cd(20.0), true},
        {"stress", "STRESS_PRESSURE_SINGLE_FILE stress.txt\n" + grid + fields, 0.5, true},
        {"curve", "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n", 0.5, false},
    };
    EXPECT_NEAR(cases[0].ratio, 0.185, 0.001);
    for (const ramp_case& c : cases) {
        SCOPED_TRACE(c.name);
        write(std::string(c.name) + ".qecards", head + c.cards + "END_PARAMETERS\n");
        ASSERT_EQ(run(std::string(c.name) + ".qecards"), 0);
        const fs::path out = dir_ / (std::string(c.name) + "_sol.h5");
        // the set-up from the west column to the east one, rows averaged
        const auto setup = [&](double t) {
            const std::vector<float> e = record(out, "Simulation/Water_Elevation", t);
            EXPECT_EQ(e.size(), 12u) << t;
            double s = 0.0;
            for (std::size_t j = 0; j < 3 && e.size() == 12; ++j) s += (e[4 * j + 3] - e[4 * j]) / 3.0;
            return s;
        };
        const double full_setup = setup(6.0);
        EXPECT_GT(full_setup, 0.005);
        EXPECT_NEAR(setup(3.0) / full_setup, c.ratio, 0.01);
        if (!c.file) continue;
        const std::vector<float> half = record(out, "Simulation/Wind_Stress", 3.0);
        const std::vector<float> full = record(out, "Simulation/Wind_Stress", 6.0);
        ASSERT_EQ(half.size(), 24u);
        ASSERT_EQ(full.size(), 24u);
        for (std::size_t k = 0; k < 24; k += 2) {
            ASSERT_GT(full[k], 1.0e-4f) << k / 2 + 1;
            EXPECT_NEAR(half[k] / full[k], c.ratio, 0.002) << "cell " << k / 2 + 1;
        }
        const std::vector<float> p = record(out, "Simulation/Atm_Pressure", 3.0);
        ASSERT_EQ(p.size(), 12u);
        for (std::size_t k = 0; k < 12; ++k)
            EXPECT_NEAR(p[k], 0.5f * (101325.0f + 100325.0f), 0.1f) << "cell " << k + 1;
        if (std::string(c.name) == "wind") {
            const std::vector<float> w = record(out, "Simulation/Wind_Velocity", 3.0);
            ASSERT_EQ(w.size(), 24u);
            for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(w[2 * k], 10.0f, 1.0e-3f) << "cell " << k + 1;
        }
    }
}

// An Oceanweather grid is longitude and latitude on NAD83, the points of its
// coordinate file included: on a grid of local metres the run stops naming
// the file and both projections.
TEST_F(StormForcing, OceanweatherFilesOnALocalGridNameTheFileAndBothProjections) {
    write("basin.cart", basin_cart());
    const std::string header =
        "iLat=   2iLong=   3DX=0.5000DY=0.5000SWLat=40.000  SWLon=-76.00  DT=2020091000";
    write("storm.win", "Oceanweather WIN file\n" + header + "00\n 10 10 10\n 6 6 6\n 0 0 0\n 0 0 0\n" + header +
                           "01\n 10 10 10\n 6 6 6\n 0 0 0\n 0 0 0\n");
    write("points.xy", "-100 400\n200 400\n500 400\n-100 -100\n200 -100\n500 -100\n");
    const std::string head =
        "GRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1\nSTARTING_DATE_TIME 2020-09-10 00:00:00\n"
        "OCEANWEATHER_WIND_FILE storm.win\n";
    const std::string projections[] = {
        "ERROR: Cannot convert between different Horizontal Projections",
        "  To DATUM LOCAL, SYSTEM LOCAL, UNITS METERS (the grid)",
        "  Points are not moved from one horizontal datum to another",
        "  An Oceanweather grid, the points of OCEANWEATHER_XY_FILE included, is longitude and latitude in "
        "degrees on NAD83: give the grid a NAD83 projection (GEOGRAPHIC, UTM or STATE_PLANE)"};
    write("plain.qecards", head + "END_PARAMETERS\n");
    EXPECT_EQ(run("plain.qecards"), 1);
    for (const std::string& l : projections) EXPECT_TRUE(has_line("stdout.txt", l)) << l;
    EXPECT_TRUE(has_line("stdout.txt",
                         "  From DATUM NAD83, SYSTEM GEOGRAPHIC, UNITS DEGREES (the Oceanweather wind file "
                         "storm.win)"));
    write("xy.qecards", head + "OCEANWEATHER_XY_FILE points.xy\nEND_PARAMETERS\n");
    EXPECT_EQ(run("xy.qecards"), 1);
    for (const std::string& l : projections) EXPECT_TRUE(has_line("stdout.txt", l)) << l;
    EXPECT_TRUE(has_line("stdout.txt",
                         "  From DATUM NAD83, SYSTEM GEOGRAPHIC, UNITS DEGREES (the Oceanweather wind file "
                         "storm.win with its points in points.xy)"));
}

// A coupled run under a flow wind of 20 m/s from a single file: the wave
// runs take no wind from it. Their wind is that of the wave model's own
// records, one spectrum record per wave run in the file's order: the run
// made for the steering time k h (1 h steps) takes record k + 1, so the
// header wind of 20 m/s in record 3 makes the waves of 2 h, and those of the
// other times are the calm record's whether the flow has its wind file or
// not (the flow's level and current, which its wind moves, are not handed
// to the waves here).
TEST_F(StormForcing, ACoupledRunsWavesTakeTheirWindFromTheSpectrumRecordsNotTheMetFile) {
    write("basin.cart", basin_cart());
    write_calm_sea("0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n0\n", "KOLF  w.h5\n");
    std::string spc = "3 35\n0.08 0.1 0.12\n";
    for (int r = 1; r <= 8; ++r) {
        spc += std::to_string(r) + (r == 3 ? " 20" : " 0") + " 0 0.1 0\n";
        for (int f = 1; f <= 3; ++f) spc += value_rows(1, 35, "0.0");
    }
    write("waves/m.spc", spc);
    std::string wind;
    for (int r = 0; r < 6; ++r) wind += value_rows(4, 1, "20 0 101325");
    write("wind.txt", wind);
    const std::string head =
        "GRID_FILE basin.cart\nHYDRO_TIMESTEP 300\nDURATION_RUN 4\nSTARTING_DATE_TIME 2020-01-01 00:00:00\n"
        "WAVE_SIM_FILE waves/m.sim\nSTEERING_INTERVAL 1\nWAVE_WATER_LEVEL NONE\nWAVE_CURRENT_VELOCITY NONE\n";
    write("storm.qecards", head +
                               "WIND_PRESSURE_SINGLE_FILE wind.txt\nWIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 600\n"
                               "WIND_PRESSURE_TIME_INCREMENT 1 hrs\nEND_PARAMETERS\n");
    write("calm.qecards", head + "END_PARAMETERS\n");
    std::vector<std::vector<float>> heights[2];
    int k = 0;
    for (const char* name : {"storm", "calm"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run(std::string(name) + ".qecards", 120), 0);
        const h5_records h = all_records(dir_ / "waves/w_out.h5", "Dataset/Height");
        ASSERT_EQ(h.t, (std::vector<double>{0.0, 1.0, 2.0, 3.0, 4.0}));
        heights[k++] = h.v;
    }
    EXPECT_EQ(heights[0], heights[1]);
    const std::vector<std::vector<float>>& h = heights[0];
    for (std::size_t t = 0; t < h.size(); ++t) {
        ASSERT_EQ(h[t].size(), 48u) << t;
        const float top = *std::max_element(h[t].begin(), h[t].end());
        // the figures of docs/coupled-runs.md: 0.0017 m of a calm record, 0.015 m of record 3
        if (t == 2)
            EXPECT_NEAR(top, 0.015f, 0.001f) << "2 h: the wind of record 3";
        else
            EXPECT_NEAR(top, 0.0017f, 0.0002f) << t << " h: a calm record, whatever the flow's wind";
    }
}

// Fleet speeds and directions are turned into east and north components at
// the wind-grid points and interpolated as such: two columns of 10 m/s, from
// the west and from the east, 500 m apart, give 0 m/s half-way between them
// (a speed interpolated alone would give 10 m/s) and 4 m/s towards the east
// at 0.3 of the way, 0.7 x 10 - 0.3 x 10.
TEST_F(StormForcing, FleetWindsAreInterpolatedInTheirComponents) {
    write("basin.cart", basin_cart());
    const auto rec = [](const std::string& date) { return date + "\n10\n10\n10\n10\n270\n90\n270\n90\n"; };
    write("fleet.txt", rec("2020010100") + rec("2020010102"));
    write("c.qecards",
          "GRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1\nSTARTING_DATE_TIME 2020-01-01 00:00:00\n"
          "WIND_FLEET_FILE fleet.txt\nWIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 500\n"
          "TIME_SERIES_1 1 1\nWIND_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0);
    const std::vector<float> w = record(dir_ / "c_sol.h5", "Simulation/Wind_Velocity", 1.0);
    ASSERT_EQ(w.size(), 24u);
    // cell centres at x = 50, 150, 250, 350 m: 0.3, 0.5, 0.7, 0.9 of the way
    const float u[] = {4.0f, 0.0f, -4.0f, -8.0f};
    for (std::size_t c = 0; c < 12; ++c) {
        EXPECT_NEAR(w[2 * c], u[c % 4], 1.0e-4f) << "cell " << c + 1;
        EXPECT_NEAR(w[2 * c + 1], 0.0f, 1.0e-4f) << "cell " << c + 1;
    }
}

}  // namespace
}  // namespace qel::runtest
