// End-to-end: the flow run writes its water level and current into
// model-data files at the listed output times, readable without QEL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class GlobalOutputRun : public qel::runtest::program_fixture {
protected:
    GlobalOutputRun() : program_fixture("qel_global_output_") {}
};

TEST_F(GlobalOutputRun, WaterLevelAndCurrentFilesAtTheListedTimes) {
    write("basin.cart", qel::runtest::basin_cart());
    // The first number of TIME_SERIES_1 counts the times after it, here 0, 0.5 and 1.0 in hours,
    // and both output cards pick that list by its number, 1.
    write("m.qecards",
          "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1.0\n"
          "RAIN_VALUE 0.1 m/hr\nTIME_SERIES_1 3 0 0.5 1.0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
          "TOTAL_DEPTH_OUTPUT ON\nEND_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 0);
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    // The listed 0.5 h appears in the log as 30 min; find gives -1 when no line matches.
    EXPECT_NE(find(log, " WRITING GLOBAL OUTPUT - 30 min,   0.000 s"), -1);

    int code = 0;
    const std::string wse = (dir_ / "m_wse.h5").string(), vel = (dir_ / "m_vel.h5").string();
    std::string out = h5dump("-d /Simulation/Water_Elevation/Times '" + wse + "'", code);
    ASSERT_EQ(code, 0) << out;
    // h5dump puts the index of the first element before the data, so this text matches only if the
    // records start with the three listed times.
    EXPECT_NE(out.find("(0): 0, 0.5, 1"), std::string::npos) << out;
    // With -H h5dump prints the structure without the values, which is enough to see that a group
    // exists; the total depth goes into the water level file.
    out = h5dump("-H '" + wse + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("GROUP \"Total_Water_Depth\""), std::string::npos);
    out = h5dump("-H '" + vel + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("GROUP \"Current_Velocity\""), std::string::npos);
    EXPECT_NE(out.find("GROUP \"Current_Magnitude\""), std::string::npos);
    // Under version 4.1 the outputs are split by quantity, so the combined file must be absent.
    EXPECT_FALSE(fs::exists(dir_ / "m_sol.h5"));
}

TEST_F(GlobalOutputRun, OldCardFileWritesOneSolutionFile) {
    write("basin.cart", qel::runtest::basin_cart());
    // Version 3.7 with the same two output cards gives the single m_sol.h5 instead; one output
    // time is enough, as only the groups are checked.
    write("m.qecards",
          "QEL_VERSION 3.7\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 0.2\n"
          "TIME_SERIES_1 1 0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 0);
    int code = 0;
    const std::string out = h5dump("-H '" + (dir_ / "m_sol.h5").string() + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("GROUP \"Water_Elevation\""), std::string::npos);
    EXPECT_NE(out.find("GROUP \"Current_Velocity\""), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "m_wse.h5"));
}

}  // namespace
