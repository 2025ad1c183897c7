// End-to-end: a run driven by a wind and pressure single file writes the
// atmospheric pressure and its gradient into model-data files that open
// without QEL, and a wind from a curve or a station writes the wind velocity
// and speed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class MetFieldOutput : public qel::runtest::program_fixture {
protected:
    MetFieldOutput() : program_fixture("qel_met_field_output_") {}

    static std::string shell(const std::string& cmd, int& code) {
        return qel::testfiles::run_command(cmd + " 2>&1", code);
    }
};

TEST_F(MetFieldOutput, AtmosphericPressureAndItsGradientOpenInHdf5Tools) {
    write("basin.cart", qel::runtest::basin_cart());
    // a 2 x 2 wind grid around the 400 m x 300 m basin, pressure falling eastwards
    std::string single;
    for (int r = 0; r < 3; ++r) single += "5 0 101500\n5 0 101000\n5 0 101500\n5 0 101000\n";
    write("wind.txt", single);
    write("m.qecards",
          "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1.0\n"
          "WIND_PRESSURE_SINGLE_FILE wind.txt\nWIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 600\n"
          "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n"
          "TIME_SERIES_1 3 0 0.5 1.0\nWIND_OUT_TIMES_LIST 1\nATM_PRESS_OUTPUT ON\nATM_PRESS_GRAD_OUTPUT ON\n"
          "END_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 0);
    EXPECT_TRUE(fs::exists(dir_ / "Intpcoef_wndfl.bin"));
    std::string file;
    for (const auto& e : fs::directory_iterator(dir_)) {
        int code = 0;
        if (e.path().extension() != ".h5") continue;
        const std::string out = shell("h5dump -H '" + e.path().string() + "'", code);
        if (out.find("GROUP \"Atm_Pressure\"") != std::string::npos) file = e.path().string();
    }
    ASSERT_FALSE(file.empty()) << "no output file holds Atm_Pressure";
    int code = 0;
    const std::string out = shell("h5dump -H '" + file + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("GROUP \"Atm_Pressure_GradX\""), std::string::npos);
    EXPECT_NE(out.find("GROUP \"Atm_Pressure_GradY\""), std::string::npos);

    shell("/usr/bin/python3 -c 'import h5py'", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    const std::string py = shell(
        "/usr/bin/python3 -c \"import h5py\n"
        "f = h5py.File('" +
            file +
            "', 'r')\n"
            "for n in ('Atm_Pressure', 'Atm_Pressure_GradX'):\n"
            "    g = [k for k in f if n in f[k]][0]\n"
            "    print(n, f[g][n]['Values'].shape[0])\n\"",
        code);
    EXPECT_EQ(code, 0) << py;
    EXPECT_NE(py.find("Atm_Pressure 3"), std::string::npos) << py;
    EXPECT_NE(py.find("Atm_Pressure_GradX 3"), std::string::npos) << py;
}

}  // namespace

namespace {

// A wind from a curve (the speed and direction cards, or both files on
// WIND_INPUT_CURVE), and the same wind from a station, at the wind output
// times: the met group's "Wind_Velocity" and "Wind_Magnitude" open in h5py,
// a 10 m/s wind from the north standing as (0, -10) in every cell.
TEST_F(MetFieldOutput, WindVelocityAndMagnitudeOfCurveAndStationOpenInH5py) {
    write("basin.cart", qel::runtest::basin_cart());
    write("speed.xys", "XYS 1 2\n0 10\n100 10\n");
    write("dir.xys", "XYS 1 2\n0 0\n100 0\n");
    const std::string head =
        "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1.0\n"
        "TIME_SERIES_1 3 0 0.5 1.0\nWIND_OUT_TIMES_LIST 1\nWIND_MAG_OUTPUT ON\n";
    write("curve.qecards",
          head + "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\nEND_PARAMETERS\n");
    write("input.qecards", head + "WIND_INPUT_CURVE speed.xys dir.xys\nEND_PARAMETERS\n");
    write("station.qecards", head +
                                 "MET_STATION_BEGIN\nNAME centre\nCOORDINATES 200 150\n"
                                 "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\nMET_STATION_END\n"
                                 "END_PARAMETERS\n");
    int code = 0;
    shell("/usr/bin/python3 -c 'import h5py, numpy'", code);
    const bool have_h5py = code == 0;
    for (const char* run_name : {"curve", "input", "station"}) {
        SCOPED_TRACE(run_name);
        ASSERT_EQ(run(std::string(run_name) + ".qecards"), 0);
        const std::string file = (dir_ / (std::string(run_name) + "_met.h5")).string();
        std::string out = shell("h5dump -H '" + file + "'", code);
        ASSERT_EQ(code, 0) << out;
        EXPECT_NE(out.find("GROUP \"Wind_Velocity\""), std::string::npos) << out;
        EXPECT_NE(out.find("GROUP \"Wind_Magnitude\""), std::string::npos) << out;
        if (!have_h5py) continue;
        out = shell(
            "/usr/bin/python3 -c \"import h5py, numpy as np\n"
            "f = h5py.File('" +
                file +
                "', 'r')\n"
                "g = f['Simulation']\n"
                "w, s = g['Wind_Velocity/Values'][...], g['Wind_Magnitude/Values'][...]\n"
                "print('times', list(g['Wind_Velocity/Times'][...]))\n"
                "print('shape', w.shape, s.shape)\n"
                "print('north', bool(np.allclose(w[-1, :, 0], 0, atol=1e-4) and "
                "np.allclose(w[-1, :, 1], -10, atol=1e-4)))\n"
                "print('speed', bool(np.allclose(s[-1], 10, atol=1e-4)))\n\"",
            code);
        ASSERT_EQ(code, 0) << out;
        EXPECT_NE(out.find("times [0.0, 0.5, 1.0]"), std::string::npos) << out;
        EXPECT_NE(out.find("shape (3, 12, 2) (3, 12)"), std::string::npos) << out;
        EXPECT_NE(out.find("north True"), std::string::npos) << out;
        EXPECT_NE(out.find("speed True"), std::string::npos) << out;
    }
    if (!have_h5py) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
}

}  // namespace

namespace {

// A wind speed file without its direction file ends the run naming the speed
// file; a direction file that is not there is named too.
TEST_F(MetFieldOutput, WindSpeedCurveWithoutItsDirectionsIsNamed) {
    write("basin.cart", qel::runtest::basin_cart());
    write("speed.xys", "XYS 1 2\n0 10\n100 10\n");
    const std::string head = "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1.0\n";
    struct bad_case {
        const char* cards;
        const char* line;
    };
    for (const bad_case& c : {
             bad_case{"WIND_INPUT_CURVE speed.xys\n",
                      "ERROR: Wind speed file without a wind direction file: speed.xys"},
             bad_case{"WIND_INPUT_CURVE speed.xys nodir.xys\n", "ERROR: Could not find file: nodir.xys"},
             bad_case{"WIND_SPEED_CURVE speed.xys\n",
                      "ERROR: Wind speed file without a wind direction file: speed.xys"},
         }) {
        SCOPED_TRACE(c.cards);
        write("m.qecards", head + c.cards + "END_PARAMETERS\n");
        EXPECT_EQ(run("m.qecards"), 1);
        EXPECT_TRUE(has_line("stdout.txt", c.line));
        EXPECT_TRUE(has_line("QEL_DIAG.txt", c.line));
    }
}

}  // namespace

namespace {

// Speed and direction files with as many points but other times end the run
// naming both files and the first time that differs, whichever cards name
// them; the speeds are never put at the direction file's times.
TEST_F(MetFieldOutput, WindFilesWithOtherTimesEndTheRunNamingBoth) {
    write("basin.cart", qel::runtest::basin_cart());
    write("speed.xys", "XYS 1 2\n0 10\n3 20\n");
    write("dir.xys", "XYS 1 2\n0 0\n1 0\n");
    const std::string head = "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1.0\n";
    for (const char* cards : {"WIND_INPUT_CURVE speed.xys dir.xys\n",
                              "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n"}) {
        SCOPED_TRACE(cards);
        write("m.qecards", head + cards + "END_PARAMETERS\n");
        EXPECT_EQ(run("m.qecards"), 1);
        const std::vector<std::string> log = lines("QEL_DIAG.txt");
        const long at = find(log, "ERROR: Wind speed and direction files have different times");
        ASSERT_GE(at, 0);
        ASSERT_LE(static_cast<std::size_t>(at + 5), log.size());
        EXPECT_EQ(
            std::vector<std::string>(log.begin() + at + 1, log.begin() + at + 5),
            (std::vector<std::string>{std::string("  Speed file: speed.xys"), "  Direction file: dir.xys",
                                      "  Point 2: 3.0 hrs in the speed file, 1.0 hrs in the direction file",
                                      "  Give both files the same times"}));
        EXPECT_TRUE(has_line("stdout.txt", "ERROR: Wind speed and direction files have different times"));
    }
}

// A wind from curves is uniform: its stress is not written, and a card that
// asks for it is named before the first step; the curve's wind is.
TEST_F(MetFieldOutput, WindStressOfACurveIsNamedAsNotWritten) {
    write("basin.cart", qel::runtest::basin_cart());
    write("speed.xys", "XYS 1 2\n0 10\n100 10\n");
    write("dir.xys", "XYS 1 2\n0 0\n100 0\n");
    write("m.qecards",
          "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1.0\n"
          "TIME_SERIES_1 3 0 0.5 1.0\nWIND_OUT_TIMES_LIST 1\nWIND_STRESS_OUTPUT ON\n"
          "WIND_INPUT_CURVE speed.xys dir.xys\nEND_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 0);
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    const long at =
        find(log, "WARNING: WIND_STRESS_OUTPUT ON: the wind comes from curves, whose stress is not written");
    ASSERT_GE(at, 0);
    EXPECT_EQ(log[static_cast<std::size_t>(at + 1)],
              "  Wind_Velocity and Wind_Magnitude hold the curve's wind; this output is not written");
    const auto step =
        std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("ntime="); });
    EXPECT_LT(at, step - log.begin());
    int code = 0;
    const std::string out = shell("h5dump -H '" + (dir_ / "m_met.h5").string() + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("GROUP \"Wind_Velocity\""), std::string::npos) << out;
    EXPECT_EQ(out.find("Wind_Stress"), std::string::npos) << out;
}

}  // namespace
