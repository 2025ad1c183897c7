// The ghost cells of a telescoping grid, as the card reference counts them
// (".tel: telescoping grid", "The grid summary"): one beyond each side of a
// water cell that has no water cell next to it, of the cell's size however
// many land records the side faces, and one of half its size beyond each
// half side that faces a land record where the other half faces water.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

class TelGhostCount : public program_fixture {
protected:
    TelGhostCount() : program_fixture("qel_tel_ghost_count_") {}
};

// Two cells of 200 m, one above the other, with four cells of 100 m east of
// them: the east side of the lower one faces a water cell (2) on its north
// half and a land record (3) on its south half, the east side of the upper
// one faces two land records (5 and 6). Worked by hand, the ghosts of each
// water cell:
//   cell 1 (200 m): the land half of its east side, its south and west sides: 3
//   cell 2 (100 m): its north side (land record 6), east side, south side (land record 3): 3
//   cell 4 (200 m): its north side, its east side (both halves land: one ghost), west side: 3
// 3 water cells and 9 ghosts, 12 cells in all; counting each land half of
// cell 4's east side apart would give 13.
TEST_F(TelGhostCount, ASideFacingTwoLandHalvesHasOneGhostAHalfSideBesideWaterOneOfItsOwn) {
    write("t.tel",
          "two 200 m cells and four 100 m cells east of them, three of them land\n"
          "0 0 0 6\n"
          "1 100 100 200 200  4 0 2 3 0 0 0 0  2.0\n"
          "2 250 150 100 100  6 0 0 0 3 0 1 0  2.0\n"
          "3 250  50 100 100  2 0 0 0 0 0 1 0  -999\n"
          "4 100 300 200 200  0 0 5 6 1 0 0 0  2.0\n"
          "5 250 350 100 100  0 0 0 0 6 0 4 0  -999\n"
          "6 250 250 100 100  5 0 0 0 2 0 4 0  -999\n");
    write("c.qecards",
          "TELESCOPING t.tel\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05 hrs\nMANNINGS_N_CONSTANT 0.025\n"
          "HOT_START_TIME 0.05\nEND_PARAMETERS\n");
    ASSERT_EQ(run("c.qecards"), 0) << (dir_ / "stdout.txt");
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "  Total cells:                      12"));
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "  Active cells:                      3"));
    // the hot start's arrays run over the active cells and the ghosts
    EXPECT_EQ(restart_array(dir_ / "Hot_Start.h5", "eta").size(), 12u);

    const std::string cards = doc_text("docs/CARDS.md");
    for (const char* words :
         {"one beyond each side of a water cell that has no water cell next to it, of the cell's size "
          "however "
          "many land records the side faces (a side facing two land records has one ghost, not two)",
          "and one of half the cell's size beyond each half side that faces a land record (−999) where the "
          "other half faces a water cell"})
        EXPECT_NE(cards.find(words), std::string::npos) << "docs/CARDS.md lacks: " << words;
}

}  // namespace
}  // namespace qel::runtest
