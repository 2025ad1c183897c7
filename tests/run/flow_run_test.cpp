// End-to-end flow runs of the qel executable on a small closed basin in a
// scratch folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

using qel::runtest::basin_cart;

// Runs the executable on card files written into a scratch folder, then judges each run by its
// exit status and by the lines it left in its output and diagnostic log. The set-up writes one
// valid grid, so each test supplies only its cards, and a failing run can be traced to the one
// card that is wrong or absent.
class FlowRun : public qel::runtest::program_fixture {
protected:
    FlowRun() : program_fixture("qel_flow_") {}
    void SetUp() override {
        program_fixture::SetUp();
        write("basin.cart", basin_cart());
    }
};

TEST_F(FlowRun, ClosedBasinRunsToItsEndTimeWithProgressReports) {
    // The lower-case hydro_timestep is expected to be reported as unknown, so card names are
    // case-sensitive and the 60 s step stands: one hour takes 60 steps. Reading stops at
    // END_PARAMETERS, so the card after it must leave no message.
    write("basin.qecards",
          "QEL_VERSION 4.1\n"
          "! one hour of a basin at rest\n"
          "GRID_FILE basin.cart\n"
          "HYDRO_TIMESTEP 60 sec\n"
          "DURATION_RUN 1.0 hrs\n"
          "DURATION_RAMP 0.01 days\n"
          "NO_SUCH_CARD 5\n"
          "hydro_timestep 30\n"
          "END_PARAMETERS\n"
          "AFTER_THE_END 1\n");
    ASSERT_EQ(run("basin.qecards"), 0) << fs::path(dir_ / "stdout.txt");

    const auto out = lines("stdout.txt");
    EXPECT_NE(find(out, " Setting Module Defaults"), -1);
    EXPECT_NE(find(out, " Reading QEL-Flow Card File: basin.qecards"), -1);
    EXPECT_NE(find(out, " Reading Grid"), -1);
    EXPECT_NE(find(out, " Initializing Modules"), -1);

    const auto log = lines("QEL_DIAG.txt");
    EXPECT_NE(find(log, "           QEL2D, Version  4.10.46 RELEASE"), -1);
    EXPECT_EQ(count("QEL_DIAG.txt", " NO_SUCH_CARD not found"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", " hydro_timestep not found"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", " AFTER_THE_END not found"), 0);
    EXPECT_EQ(count("QEL_DIAG.txt", " QEL_VERSION not found"), 0);

    // Start block, progress at steps 11, 20, 40 and 60 (the time before each
    // of those steps), end block, in this order.
    const long start = find(log, "  START OF SIMULATION");
    ASSERT_NE(start, -1);
    long at = start;
    for (double t : {600.0, 1140.0, 2340.0, 3540.0}) {
        // The expected time goes through the program's own formatter, so this checks when reports
        // appear, not how times are written.
        const std::string line =
            "Elapsed Simulation Time:  " + std::string(qel::text_trimmed(qel::time_sec2str(t, 100)));
        const long k = find(log, line, at);
        ASSERT_NE(k, -1) << line;
        EXPECT_EQ(log[static_cast<std::size_t>(k - 1)], "");
        // Clock times and speed vary between machines, so only the labels are compared.
        EXPECT_EQ(log[static_cast<std::size_t>(k + 1)].rfind("Elapsed Clock Time:       ", 0), 0u);
        EXPECT_EQ(log[static_cast<std::size_t>(k + 2)].rfind("Computational Speed:      ", 0), 0u);
        EXPECT_EQ(log[static_cast<std::size_t>(k + 3)].rfind("Remaining Clock Time:     ", 0), 0u);
        // Searching on from the line after this match makes the reports appear in order.
        at = k + 1;
    }
    // The ordered search would miss an extra report, so the whole log is counted too.
    long reports = 0;
    for (const auto& l : log)
        if (l.rfind("Elapsed Simulation Time:", 0) == 0) ++reports;
    EXPECT_EQ(reports, 4);
    EXPECT_NE(find(log, "  END OF SIMULATION", at), -1);
    EXPECT_TRUE(lines("stderr.txt").empty());
}

TEST_F(FlowRun, GridFileOfAnUnsupportedKindEndsTheRun) {
    // Only the grid's extension is at fault here; basin.CART shows that its case matters. A count
    // of 1 on every pass also needs each run to start its log afresh.
    for (const char* grid : {"basin.txt", "basin.CART", "basin.H5"}) {
        write("basin.qecards", std::string("GRID_FILE ") + grid + "\nHYDRO_TIMESTEP 60\nDURATION_RUN 1\n");
        EXPECT_EQ(run("basin.qecards"), 1) << grid;
        EXPECT_EQ(count("QEL_DIAG.txt", "ERROR: Unsupported Input Grid Type"), 1) << grid;
    }
}

TEST_F(FlowRun, MissingTimeStepEndsTheRun) {
    write("basin.qecards", "GRID_FILE basin.cart\nDURATION_RUN 1\n");
    EXPECT_EQ(run("basin.qecards"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt", "ERROR: Invalid time step:"), 1);
}

// A run without a duration would end at once, reporting success after
// doing nothing: it is an error naming the card.
TEST_F(FlowRun, MissingDurationEndsTheRunNamingTheCard) {
    write("basin.qecards", "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60\n");
    EXPECT_EQ(run("basin.qecards"), 1);
    EXPECT_EQ(count("QEL_DIAG.txt",
                    "ERROR: No run duration: the run needs a DURATION_RUN card with a value above 0"),
              1);
    // Without the end block, the run stopped at the error instead of finishing an empty
    // simulation.
    EXPECT_EQ(count("QEL_DIAG.txt", "  END OF SIMULATION"), 0);
}

}  // namespace
