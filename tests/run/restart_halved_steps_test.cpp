// A hot start written inside a run of halved steps: the run continued from
// it in a copy of the folder leaves every record the first run wrote before
// the hot-start time as it stood, and writes those after it as the first run
// did (a restart equals the run that was not stopped).
#include <filesystem>
#include <string>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {

namespace {

class RestartHalvedSteps : public program_fixture {
protected:
    RestartHalvedSteps() : program_fixture("qel_rhalf_") {}
};

// A channel of 20 x 3 cells of 100 m, 2 m deep with a bank 0.3 m deep
// across columns 9 to 12; 1000 m^3/s enter at its west end, its east end is
// held at 0. Steps of 1800 s fail at the start and go on at 450 s, then
// 900 s, then 1800 s again (from 1 h on).
std::string channel_with_bank() {
    std::string t = "GRID_NUMBER_CELLS_X 20\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n";
    for (int k = 0; k < 20; ++k) t += "100\n";
    t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n100\n100\n100\nGRID_RESOLUTION_Y_END\nGRID_DEPTHS_"
         "BEGIN\n";
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 20; ++i) t += (i >= 8 && i <= 11 ? "0.3\n" : "2.0\n");
    t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < 60; ++k) t += "1\n";
    return t + "GRID_ACTIVITY_END\n";
}

}  // namespace

TEST_F(RestartHalvedSteps, RecordsBeforeTheHotStartStayAsTheFirstRunWroteThem) {
    write("chan.cart", channel_with_bank());
    write("str.bid", "2\n3\n1 21 41\n3\n20 40 60\n");
    const std::string cards =
        "QEL_VERSION 4.1\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 1800 sec\nDURATION_RUN 1.5 hrs\n"
        "DURATION_RAMP 0.5 hrs\n"
        "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
        "FLUX_VALUE 1000\nEND\nBOUNDARY_END\n"
        "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
        "TIME_LIST_1 1 0.0 1.5 0.5\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
        "ELEV_OBS_CELLS_BEGIN\n5\n30\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 1800\n";
    write("c.qecards", cards + "HOT_START_TIME 0.625\nEND_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    // the hot start at 0.625 h lies in the steps of 450 s, the record of
    // 0.5 h three of them before it
    ASSERT_TRUE(has_line("stdout.txt", "ntime=       4,  dt= 450.000, time= 2.25000E+03"));
    ASSERT_TRUE(fs::exists(dir_ / "Hot_Start.h5"));

    const fs::path first = dir_ / "first";
    fs::create_directories(first);
    for (const char* f : {"c_wse.h5", "c_vel.h5", "c_eta.txt", "c_u.txt"}) fs::copy_file(dir_ / f, first / f);
    write("c.qecards", cards + "INITIAL_CONDITION_FILE Hot_Start.h5\nEND_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0) << "see " << (dir_ / "stdout.txt");

    for (const auto& [file, group] : {std::pair{"c_wse.h5", "Simulation/Water_Elevation"},
                                      std::pair{"c_vel.h5", "Simulation/Current_Velocity"}}) {
        SCOPED_TRACE(file);
        const h5_records want = all_records(first / file, group);
        const h5_records got = all_records(dir_ / file, group);
        ASSERT_EQ(want.t.size(), 4u);  // 0, 0.5, 1.0 and 1.5 h
        ASSERT_EQ(got.t, want.t);
        for (std::size_t k = 0; k < want.v.size(); ++k)
            EXPECT_EQ(got.v[k], want.v[k]) << "record of " << want.t[k] << " h";
    }
    for (const char* f : {"c_eta.txt", "c_u.txt"})
        EXPECT_EQ(testfiles::file_text(dir_ / f), testfiles::file_text(first / f)) << f;
}

}  // namespace qel::runtest
