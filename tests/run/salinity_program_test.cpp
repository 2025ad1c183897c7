// End-to-end: a run with salinity on prints the salinity summary, reports
// every salinity step and writes "Salinity" into the "_salt.h5" file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

class SalinityProgram : public qel::runtest::program_fixture {
protected:
    SalinityProgram() : program_fixture("qel_salinity_") {}
};

TEST_F(SalinityProgram, ClosedBasinKeepsItsSalinityAndWritesTheSaltFile) {
    write("basin.cart", qel::runtest::basin_cart());
    write("m.qecards",
          "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN 1.0\n"
          "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nTIME_SERIES_1 3 0 0.5 1.0\nSALT_OUT_TIMES_LIST 1\n"
          "END_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 0);
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    const long on = find(log, "Salinity Transport:             ON");
    ASSERT_NE(on, -1);
    EXPECT_EQ(log[static_cast<std::size_t>(on + 1)], "  Initial Salinity:             30.000");
    EXPECT_EQ(log[static_cast<std::size_t>(on + 2)], "  Salinity Max Iterations:       30");
    // Six steps, each with its header, one iteration line and the statistics.
    int steps = 0;
    for (const std::string& l : log)
        if (l == "   salavg=30.000, salmax(     1)=30.000, salmin(     1)=30.000") ++steps;
    EXPECT_EQ(steps, 6);

    int code = 0;
    const std::string salt = (dir_ / "m_salt.h5").string();
    std::string out = h5dump("-d /Simulation/Salinity/Times '" + salt + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("(0): 0, 0.5, 1"), std::string::npos) << out;
    out = h5dump("-d /Simulation/Salinity/Values '" + salt + "'", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("30, 30, 30"), std::string::npos) << out;
}

}  // namespace
