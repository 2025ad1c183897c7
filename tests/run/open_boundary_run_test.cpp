// A run of the qel program on a channel with a discharge string at its west
// end and a water-level string at its east end, both from card blocks and a
// boundary-ID file: the run completes, the discharge is delivered without a
// distribution warning and the water balance closes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class OpenBoundaryRun : public qel::runtest::program_fixture {
protected:
    OpenBoundaryRun() : program_fixture("qel_openbnd_") {}
};

TEST_F(OpenBoundaryRun, DischargeAndLevelStringsDriveAChannel) {
    const std::string ends = write_fed_channel();
    write("chan.qecards",
          "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 2 hrs\nDURATION_RAMP 0.5 hrs\n"
          "WATER_BALANCE ON\n" +
              ends + "END_PARAMETERS\n");
    ASSERT_EQ(run("chan.qecards"), 0) << fs::path(dir_ / "stdout.txt");
    const auto log = lines("QEL_DIAG.txt");
    long steps = 0, balances = 0;
    float last = 1.0f;
    for (const auto& l : log) {
        EXPECT_EQ(l.find("Problem distributing flow"), std::string::npos) << l;
        EXPECT_EQ(l.rfind("ERROR", 0), std::string::npos) << l;
        if (l.rfind("ntime=", 0) == 0) ++steps;
        if (l.rfind(" Cumulative Water Percent Mass Error:  ", 0) == 0) {
            ++balances;
            last = std::stof(l.substr(39));
            // Relative to the largest storage so far, small in the first steps.
            EXPECT_LT(std::fabs(last), 0.1f) << l;
        }
    }
    EXPECT_EQ(steps, 120);
    EXPECT_EQ(balances, 120);
    EXPECT_LT(std::fabs(last), 0.001f);
}

}  // namespace
