// End-to-end runs of the qel executable that exercise the hydrodynamic step:
// the iteration limit card, a run that diverges, and rain with the water
// balance report.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

using qel::runtest::basin_cart;

class FlowStepRun : public qel::runtest::program_fixture {
protected:
    FlowStepRun() : program_fixture("qel_flowstep_") {}
    void SetUp() override {
        program_fixture::SetUp();
        write("basin.cart", basin_cart());
    }
    long count_prefix(const std::string& name, const std::string& prefix) const {
        long n = 0;
        for (const auto& l : lines(name))
            if (l.rfind(prefix, 0) == 0) ++n;
        return n;
    }
};

TEST_F(FlowStepRun, IterationLimitBelowOneIsRejectedWhenTheCardIsRead) {
    write("basin.qecards",
          "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 1\nHYDRO_MAX_ITERATIONS 0\n");
    EXPECT_EQ(run("basin.qecards"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "ERROR: Invalid Card Specification: HYDRO_MAX_ITERATIONS 0"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "  The maximum number of outer iterations must be at least 1"), 1);
    EXPECT_EQ(count_prefix("QEL_DIAG.txt", "ntime="), 0);
}

TEST_F(FlowStepRun, RainOnAClosedBasinIsReportedBalancedEveryStep) {
    write("basin.qecards",
          "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 0.1 hrs\n"
          "RAIN_VALUE 0.06 m/hr\nWATER_BALANCE ON\nHYDRO_MAX_ITERATIONS 12\n");
    ASSERT_EQ(run("basin.qecards"), 0) << fs::path(dir_ / "stdout.txt");
    // Six steps, each with its step line, one residual line in the log and
    // the balance of 1 mm of rain on 12 cells of 100 m x 100 m.
    EXPECT_EQ(count_prefix("QEL_DIAG.txt", "ntime="), 6);
    EXPECT_EQ(count("QEL_DIAG.txt", "ntime=       1,  dt=  60.000, time= 6.00000E+01"), 1);
    // Storage and rain of every step are 120 m^3; what is left unexplained
    // is the rounding of single-precision depths of 2 m (about 0.03 m^3).
    const auto log = lines("QEL_DIAG.txt");
    long reports = 0;
    for (std::size_t k = 0; k + 1 < log.size(); ++k) {
        const std::string& l = log[k];
        if (l.rfind(" Current     1.200E+02   0.000E+00   0.000E+00     1.200E+02  ", 0) == 0) {
            ++reports;
            EXPECT_LT(std::fabs(std::stof(l.substr(64))), 0.05f) << l;
        }
        if (l.rfind(" Current Water Percent Mass Error:  ", 0) == 0) {
            EXPECT_LT(std::fabs(std::stof(l.substr(36))), 0.05f) << l;
        }
        if (l.rfind(" Cumulative Water Percent Mass Error:  ", 0) == 0) {
            EXPECT_LT(std::fabs(std::stof(l.substr(39))), 0.05f) << l;
        }
    }
    EXPECT_EQ(reports, 12);
    EXPECT_EQ(count_prefix("QEL_DIAG.txt", " Cumulative  7.200E+02   0.000E+00   0.000E+00     7.200E+02"),
              2);
    EXPECT_EQ(count("QEL_DIAG.txt", "  Precipitation:                0.06 m/hr"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "        6     0.0000E+00     0.0000E+00     0.0000E+00"), 6);
}

// The end of a run tells apart the steps accepted with a residual above its
// target from those that used every iteration with their residuals within
// the targets: a channel fed with 30 m^3/s, six iterations a step, its
// targets out of reach (every step is accepted above them), or the stall
// rule off (the residuals meet the targets and still fall).
TEST_F(FlowStepRun, StepsAcceptedAboveTheirTargetsAreToldApartFromThoseThatRanOutWithin) {
    struct limit_case {
        const char* name;
        const char* cards;
        bool above;
    };
    const std::string above = " flow steps were accepted with residuals above their targets";
    const std::string within =
        " flow steps used every outer iteration with their residuals within their targets";
    for (const limit_case& c :
         {limit_case{"targets out of reach",
                     "PRESSURE_TARGET_RESIDUAL 1e-12\nVELOCITY_TARGET_RESIDUAL 1e-12\n"
                     "PRESSURE_MIN_RESIDUAL 1e-14\nVELOCITY_MIN_RESIDUAL 1e-14\n",
                     true},
          limit_case{
              "stall rule off",
              "RESIDUAL_STALL_ITERATIONS 0\nPRESSURE_MIN_RESIDUAL 1e-14\nVELOCITY_MIN_RESIDUAL 1e-14\n",
              false}}) {
        SCOPED_TRACE(c.name);
        clear();
        const std::string bnd = write_fed_channel();
        write("chan.qecards",
              "GRID_FILE chan.cart\nHYDRO_TIMESTEP 300 sec\nDURATION_RUN 1 hrs\nHYDRO_MAX_ITERATIONS 6\n" +
                  std::string(c.cards) + bnd + "END_PARAMETERS\n");
        ASSERT_EQ(run("chan.qecards"), 0) << fs::path(dir_ / "stdout.txt");
        const std::string said = c.above ? above : within, not_said = c.above ? within : above;
        long notes = 0;
        for (const std::string& l : lines("QEL_DIAG.txt")) {
            EXPECT_EQ(l.find(not_said), std::string::npos) << l;
            if (l.find(said) == std::string::npos) continue;
            ++notes;
            // every step of the run, said as a note, not a warning
            std::istringstream words(l);
            long n = 0, of = 0;
            std::string w;
            words >> n >> w >> of;
            EXPECT_GE(n, 12) << l;
            EXPECT_EQ(l, " " + std::to_string(n) + " of " + std::to_string(n) + said);
        }
        EXPECT_EQ(notes, 1);
    }
}

// In debug mode a water level above WSE_MAX fails every attempt at a step;
// the step is halved until the limit and the run ends with status 1.
TEST_F(FlowStepRun, ModelThatKeepsDivergingStopsWithStatusOne) {
    write("basin.qecards",
          "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN 1 hrs\n"
          "RAIN_VALUE 0.06 m/hr\nDEBUG_MODE ON\nWSE_MAX 0.0\n");
    EXPECT_EQ(run("basin.qecards"), 1);
    const auto log = lines("QEL_DIAG.txt");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "ERROR: Model is divergent");
    EXPECT_EQ(log.back(), "  Please check model setup and restart run");
    // The first step and the second at 60 s and at seven halvings: 30 s down
    // to 60/128 s, each from 60 s.
    EXPECT_EQ(count_prefix("QEL_DIAG.txt", "ntime=       2,"), 8);
    EXPECT_EQ(count("QEL_DIAG.txt", "ntime=       2,  dt=  30.000, time= 9.00000E+01"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "ntime=       2,  dt=   0.469, time= 6.04688E+01"), 1);
    EXPECT_NE(lines("stdout.txt").size(), 0u);
    EXPECT_EQ(count("stdout.txt", " Time Step Reduced. Recalculating ..."), 7);
    // the stop says which step failed at every length, from when, and what
    // failed its last attempt: 60 s / 2^7 = 0.46875 s, from 60 s = 1/60 h
    const long at = find(log,
                         " Step 2 failed at every length down to 0.46875 s, HYDRO_TIMESTEP 60 s halved 7 "
                         "times, from 0.0166667 h");
    ASSERT_GE(at, 0);
    EXPECT_EQ(log[static_cast<std::size_t>(at + 1)],
              "  Its last attempt: a residual above 0.1, or a velocity or water level of the step beyond "
              "VELOCITY_MAX or WSE_MAX (DEBUG_MODE)");
    EXPECT_LT(at + 1, static_cast<long>(log.size()) - 2);
}

}  // namespace
