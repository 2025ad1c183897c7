// Observation-cell lists and save points as the output cards read them.
#include "output_fixture.hpp"

namespace qel::outtest {
namespace {

using PointCards = OutputTest;

TEST_F(PointCards, ObservationListEndsAtItsEndCard) {
    EXPECT_TRUE(
        cards("TIME_SERIES_INCREMENT 600\nELEV_OBS_CELLS_BEGIN\n 12\n 40 extra\n\n 7\nELEV_OBS_CELLS_END\n"
              "VEL_MAG_OUTPUT OFF\n")
            .empty());
    const obs_group& o = oc_.obs[0];
    EXPECT_TRUE(o.on);
    EXPECT_EQ(o.name, "Time_Series");
    EXPECT_EQ(o.var_names, (Lines{"u", "v", "eta", "velpro"}));
    EXPECT_EQ(o.cells, (std::vector<int>{12, 40, 7}));
    EXPECT_EQ(o.ncells, 3);
    EXPECT_FLOAT_EQ(o.increment, 600.0f);
    EXPECT_TRUE(oc_.obs_cells_on);
    EXPECT_FALSE(oc_.vel_mag_output);
}

TEST_F(PointCards, ObservationListStops) {
    // A comment line ends the list and is used up; the ids after it reach the card loop.
    EXPECT_EQ(cards("FLOW_OBS_CELLS_BEGIN\n3\n! note\n4\nFLOW_OBS_CELLS_END\n"), Lines{"4"});
    EXPECT_EQ(oc_.obs[1].cells, std::vector<int>{3});
    // The id 0 ends the list and its line is read again as a card.
    EXPECT_EQ(cards("Q_TRANS_OBS_CELLS_BEGIN\n5\n0\n"), Lines{"0"});
    EXPECT_EQ(oc_.obs[2].cells, std::vector<int>{5});
    EXPECT_EQ(oc_.obs[2].var_names, (Lines{"Csus", "qtx", "qty", "sal", "Csuspro"}));
    // The end of the file ends the list; the ids read stay.
    EXPECT_TRUE(cards("BED_OBS_CELLS_BEGIN\n8\n9").empty());
    EXPECT_EQ(oc_.obs[3].cells, (std::vector<int>{8, 9}));
}

TEST_F(PointCards, ObservationListHoldsAtMostAThousandIds) {
    std::string text = "HYDRO_OBS_CELLS_BEGIN\n";
    for (int i = 1; i <= 1001; ++i) text += std::to_string(i) + "\n";
    text += "ELEV_OBS_CELLS_END\n";
    EXPECT_EQ(cards(text), Lines{"1001"});
    EXPECT_EQ(oc_.obs[0].ncells, 1000);
    EXPECT_EQ(oc_.obs[0].cells.back(), 1000);
}

TEST_F(PointCards, EmptyListLeavesTheKindOnWithoutCells) {
    EXPECT_TRUE(cards("FLOW_OBS_CELLS_BEGIN\nFLOW_OBS_CELLS_END\n").empty());
    EXPECT_TRUE(oc_.obs[1].on);
    EXPECT_EQ(oc_.obs[1].ncells, 0);
    EXPECT_FALSE(oc_.obs_cells_on);
    // A second begin card of a kind replaces its list.
    cards("FLOW_OBS_CELLS_BEGIN\n1\n2\nFLOW_OBS_CELLS_END\nFLOW_OBS_CELLS_BEGIN\n6\nFLOW_OBS_CELLS_END\n");
    EXPECT_EQ(oc_.obs[1].cells, std::vector<int>{6});
}

TEST_F(PointCards, SavePointCardAddsThePointToEachGroupNamed) {
    EXPECT_TRUE(cards("SAVE_POINT Gauge_1 17 1234.5 -20.0 SED WAVES\n").empty());
    EXPECT_TRUE(oc_.save_points_on);
    for (std::size_t a : {1u, 3u}) {
        const savept_group& g = oc_.savept[a];
        EXPECT_TRUE(g.on);
        ASSERT_EQ(g.npoints, 1);
        EXPECT_EQ(g.point_names[0], "\"Gauge_1\"");
        EXPECT_EQ(g.point_cells[0], 17);
        EXPECT_FLOAT_EQ(g.point_x[0], 1234.5f);
        EXPECT_FLOAT_EQ(g.point_y[0], -20.0f);
    }
    for (std::size_t a : {0u, 2u, 4u}) EXPECT_FALSE(oc_.savept[a].on);
}

TEST_F(PointCards, SavePointNamesAndKeywords) {
    // A 36-character name keeps the opening quote only (37 characters).
    const std::string name36(36, 'N');
    cards("SAVE_POINT " + name36 + " 1 0 0 HYDRO\n");
    EXPECT_EQ(oc_.savept[0].point_names[0], "\"" + name36);
    // A keyword given twice (or two of one group) adds the point twice; a
    // comment after the keywords ends them.
    cards("SAVE_POINT P 2 1 1 HYDRO FLOW ! the jetty\n");
    EXPECT_EQ(oc_.savept[0].npoints, 3);
    // A keyword of no group (letter case counts) ends the run naming it.
    testing::internal::CaptureStdout();
    EXPECT_THROW(cards("SAVE_POINT P 2 1 1 HYDRO hydro BOGUS\n"), fatal);
    EXPECT_EQ(
        text_lines(testing::internal::GetCapturedStdout()),
        (Lines{"", "ERROR: Invalid Card Specification: SAVE_POINT P 2 1 1 HYDRO hydro BOGUS",
               "  Unknown word for SAVE_POINT: hydro",
               "  It takes: HYDRO, FLOW, SEDIMENT, SED, SALINITY, SAL, SALT, WAVE, WAVES, MORPH, MORPHOLOGY",
               "  Line 1 of test.qecards"}));
    // Without both coordinates no point is added.
    cards("SAVE_POINT Q 3 1.0 SALT\n");
    EXPECT_FALSE(oc_.savept[2].on);
}

TEST_F(PointCards, SavePointBlock) {
    const Lines left = cards(
        "SAVE_POINT_LABEL \"Inlet gauges\"\n"
        "SAVE_POINT_BEGIN\n"
        "  NAME Jetty\n"
        "  ! a comment counts as a line\n"
        "  CELL 42\n"
        "  COORDINATES 10.5, 20.25\n"
        "  GROUPS \"HYDRO SEDIMENT\"\n"
        "SAVE_POINT_END\n"
        "SAVE_POINT_BEGIN\n"
        "  LABEL Pier\n"
        "  COORDINATES 1 2\n"
        "  GROUPS HYDRO SEDIMENT\n"
        "  UNKNOWN_LINE 1\n"
        "END\n");
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(oc_.savept_label, "Inlet gauges");
    ASSERT_EQ(oc_.savept[0].npoints, 2);
    EXPECT_EQ(oc_.savept[0].point_names, (Lines{"\"Jetty\"", "\"Pier\""}));
    EXPECT_EQ(oc_.savept[0].point_cells, (std::vector<int>{42, 0}));
    EXPECT_FLOAT_EQ(oc_.savept[0].point_y[0], 20.25f);
    // quoted or not, every group named takes the point
    ASSERT_EQ(oc_.savept[1].npoints, 2);
    EXPECT_EQ(oc_.savept[1].point_names, (Lines{"\"Jetty\"", "\"Pier\""}));
}

TEST_F(PointCards, SavePointBlockReadsAtMostTenLines) {
    std::string text = "SAVE_POINT_BEGIN\n NAME Long\n COORDINATES 0 0\n GROUPS WAVE\n";
    for (int i = 0; i < 8; ++i) text += " ! filler\n";  // lines 4..11
    text += "SAVE_POINT_END\nMORPH_OUTPUT OFF\n";
    // The eleventh line and the end card reach the card loop (which skips the comment).
    EXPECT_EQ(cards(text), (Lines{"!", "SAVE_POINT_END"}));
    EXPECT_EQ(oc_.savept[3].npoints, 1);
}

TEST_F(PointCards, IntervalCardsTakeHoursUnlessAUnitIsGiven) {
    cards("HYDRO_OUTPUT_INTERVAL 0.5\nSALT_OUTPUT_INTERVAL 0.5 sec\nMORPH_OUTPUT_INTERVAL 2 min\n");
    EXPECT_FLOAT_EQ(oc_.savept[0].interval, 1800.0f);
    EXPECT_FLOAT_EQ(oc_.savept[2].interval, 0.5f);
    EXPECT_FLOAT_EQ(oc_.savept[4].interval, 120.0f);
    EXPECT_THROW(cards("WAVE_OUTPUT_INTERVAL\n"), fatal);
    EXPECT_THROW(cards("FLOW_RATE_INCREMENT many\n"), fatal);
}

}  // namespace
}  // namespace qel::outtest
