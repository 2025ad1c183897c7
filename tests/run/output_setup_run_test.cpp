// End-to-end: the output cards of a card file reach the output set-up and
// the "Global Output" block of the settings summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class OutputSetupRun : public qel::runtest::program_fixture {
protected:
    OutputSetupRun() : program_fixture("qel_output_setup_") {}
};

TEST_F(OutputSetupRun, OutputCardsGiveTheSummaryAndTheSetUpFiles) {
    write("basin.cart", qel::runtest::basin_cart());
    write("m.qecards",
          "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\n"
          "SIMULATION_LABEL Basin\nTIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\nGLOBAL_SUPER_FILES ON\n"
          "CELL_AREA_OUTPUT ON\nTIME_SERIES_INCREMENT 600\nELEV_OBS_CELLS_BEGIN\n2\n5\nELEV_OBS_CELLS_END\n"
          "SAVE_POINT Gauge 3 250.0 150.0 HYDRO\nEND_PARAMETERS\n");
    ASSERT_EQ(run("m.qecards"), 0);
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    const long at = find(log, "Global Output");
    ASSERT_GE(at, 1);
    EXPECT_EQ(log[static_cast<std::size_t>(at - 1)], "");
    const std::vector<std::string> want{
        "Global Output",
        "  Simulation Label:             Basin",
        "  Water Level File:             m_wse.h5",
        // the cell areas, in the "_sol.h5" file of a version 4.1 run too
        "  Cell Area File:               m_sol.h5",
        "  Diagnostic File:              m_diag.h5 (written when a step fails)",
        "Observation Cells:              ON",
        "  Time series increment:       600.00 sec",
        "Save Points:                    ON",
        "  Group:                        HYDRO"};
    ASSERT_LE(static_cast<std::size_t>(at) + want.size(), log.size());
    EXPECT_EQ(std::vector<std::string>(log.begin() + at, log.begin() + at + static_cast<long>(want.size())),
              want);
    for (const std::string& l : log) EXPECT_EQ(l.find("not found"), std::string::npos) << l;
    // Set-up files: the super file lists the cell areas beside the point file,
    // then the water level written by the output step at time 0.
    const std::vector<std::string> sup = lines("m_sol.sup");
    ASSERT_EQ(sup.size(), 4u);
    EXPECT_EQ(sup[3], "DATA    \"m_eta.dat\"");  // the card file named without a folder
    EXPECT_TRUE(fs::exists(dir_ / "m_wse.h5"));
    EXPECT_EQ(sup[0], "SUPER");
    EXPECT_TRUE(fs::exists(dir_ / "m.xy"));
    EXPECT_TRUE(fs::exists(dir_ / "m_area.dat"));
    EXPECT_TRUE(fs::exists(dir_ / "m_sol.h5"));
}

}  // namespace
