// Tide-gate operation and the wet/dry state of gate and weir cells.
#include "structures/tidegate_status.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hydro/flow_state_alloc.hpp"
#include "struct_test_support.hpp"
#include "structures/struct_dry_side.hpp"
#include "structures/structures_cards.hpp"

namespace qel {
namespace {

using structtest::read_cards;

// One gate at the middle cell of a 3 x 1 channel, its schedule given.
struct schedule_case {
    std::string schedule;  // TIDE_GATE_OPERATION_SCHEDULE values
    double t;              // hours
    bool open;
};

class GateSchedules : public testing::TestWithParam<schedule_case> {};

TEST_P(GateSchedules, OpenAndCloseByTheClock) {
    grid_geom g = testgrid::cart_grid({.nx = 3, .ny = 1, .depth = 2.0f, .geometry = false});
    struct_state ss;
    read_cards(
        "TIDE_GATE 1 1 2 1 2 1 1 1 -3 1\n" +
            (GetParam().schedule.empty() ? "" : "TIDE_GATE_OPERATION_SCHEDULE " + GetParam().schedule + "\n"),
        ss);
    struct_init(g, ss, 1.0e-6f);
    flow_state fs;
    fs.p.assign(static_cast<std::size_t>(g.ncells_total), 0.0f);
    fs.iwet.assign(static_cast<std::size_t>(g.ncells_total), 1);
    tidegate_status(g, 0.05f, GetParam().t, ss, fs);
    EXPECT_EQ(ss.tg.tg_open(1), GetParam().open ? 1 : 0) << GetParam().schedule << " at t = " << GetParam().t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GateSchedules,
    testing::Values(schedule_case{"1 3 0 12 3", 2.0, true}, schedule_case{"1 3 0 12 3", 11.99, false},
                    schedule_case{"1 3 0 12 3", 12.0, true}, schedule_case{"1 3 0 12 3", 15.0, true},
                    schedule_case{"1 3 0 12 3", 15.01, false},
                    // before the start the pattern runs on backwards
                    schedule_case{"1 3 10 12 3", 0.0, true}, schedule_case{"1 3 10 12 3", 3.0, false},
                    schedule_case{"2 4 10 2 30 4", 10.0, true}, schedule_case{"2 4 10 2 30 4", 12.0, true},
                    schedule_case{"2 4 10 2 30 4", 12.01, false}, schedule_case{"2 4 10 2 30 4", 20.0, false},
                    schedule_case{"2 4 10 2 30 4", 30.0, true}, schedule_case{"2 4 10 2 30 4", 34.0, true},
                    schedule_case{"2 4 10 2 30 4", 9.99, false},
                    // (an unpaired last value, a window without its
                    // duration, is refused by the cards)
                    // no schedule: always open
                    schedule_case{"", 5.0, true}, schedule_case{"4 0", 100.0, true}));

// A level-controlled gate facing east (ORIENTATION 2) at the middle of a
// 3 x 3 grid: west neighbour cell 4, east neighbour cell 6.
struct level_case {
    float west, east;
    bool open;
};

class LevelControlledGate : public testing::TestWithParam<level_case> {};

TEST_P(LevelControlledGate, OpensWhenTheLevelOppositeTheOrientationFaceIsHigher) {
    grid_geom g = testgrid::cart_grid({.nx = 3, .ny = 3, .depth = 2.0f, .geometry = false});
    struct_state ss;
    read_cards("TIDE_GATE 1 1 5 1 2 1 1 1 -3 1\nTIDE_GATE_OPERATION_SCHEDULE 3 0\n", ss);
    struct_init(g, ss, 1.0e-6f);
    flow_state fs;
    fs.p.assign(static_cast<std::size_t>(g.ncells_total), 0.0f);
    fs.iwet.assign(static_cast<std::size_t>(g.ncells_total), 1);
    fs.p(4) = 9.81f * GetParam().west;
    fs.p(6) = 9.81f * GetParam().east;
    tidegate_status(g, 0.05f, 0.0, ss, fs);
    EXPECT_EQ(ss.tg.tg_open(1), GetParam().open ? 1 : 0) << GetParam().west << " " << GetParam().east;
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelControlledGate,
                         testing::Values(level_case{0.5f, 0.2f, true}, level_case{0.2f, 0.5f, false},
                                         level_case{0.3f, 0.3f, false}, level_case{-0.1f, -0.2f, true}));

// Wet/dry flags of gate and weir cells in a 4 x 1 channel: gate at cell 2,
// weir at cell 3 (both facing east), bed -3 at the gate, -1 at the weir.
struct wet_case {
    std::string name;
    int gate_meth, weir_meth;
    std::string schedule;  // of the gate
    float level1;          // level of cell 1 (west of the gate)
    int wet1;              // flag of cell 1
    float level4;          // level of cell 4 (east of the weir)
    int gate_wet, weir_wet;
};

class StructureCellFlags : public testing::TestWithParam<wet_case> {};

TEST_P(StructureCellFlags, FollowTheMethodTheGateAndTheWetNeighbours) {
    const wet_case& c = GetParam();
    grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 1, .depth = 5.0f, .geometry = false});
    struct_state ss;
    read_cards("TIDE_GATE 1 1 2 1 2 1 1 1 -3 " + std::to_string(c.gate_meth) + "\n" +
                   "TIDE_GATE_OPERATION_SCHEDULE " + c.schedule + "\n" + "WEIR 1 1 3 1 2 1 1 1 -1 " +
                   std::to_string(c.weir_meth) + "\n",
               ss);
    struct_init(g, ss, 1.0e-6f);
    flow_state fs;
    fs.p.assign(static_cast<std::size_t>(g.ncells_total), 0.0f);
    fs.iwet.assign(static_cast<std::size_t>(g.ncells_total), 0);
    // Every other cell, ghosts included, stands dry and low.
    for (int i = 1; i <= g.ncells_total; ++i) fs.p(i) = 9.81f * -4.0f;
    fs.p(1) = 9.81f * c.level1;
    fs.iwet(1) = c.wet1;
    fs.p(4) = 9.81f * c.level4;
    fs.iwet(4) = 1;
    fs.iwet(2) = fs.iwet(3) = 1;  // whatever they were, the call decides
    tidegate_status(g, 0.05f, 1.0, ss, fs);
    EXPECT_EQ(fs.iwet(2), c.gate_wet) << c.name;
    EXPECT_EQ(fs.iwet(3), c.weir_wet) << c.name;
    EXPECT_EQ(fs.iwet(1), c.wet1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StructureCellFlags,
    testing::Values(wet_case{"METH 1 cells are always dry", 1, 1, "4 0", 1.0f, 1, 1.0f, 0, 0},
                    wet_case{"open METH 2 gate, wet neighbour above bed + hmin", 2, 1, "4 0", -2.9f, 1, 1.0f,
                             1, 0},
                    wet_case{"open METH 2 gate, neighbour within hmin", 2, 1, "4 0", -2.96f, 1, 1.0f, 0, 0},
                    wet_case{"open METH 2 gate, only higher neighbour dry", 2, 1, "4 0", 1.0f, 0, 1.0f, 0, 0},
                    wet_case{"closed METH 2 gate", 2, 1, "2 2 5 1", 1.0f, 1, 1.0f, 0, 0},
                    wet_case{"METH 2 weir, wet neighbour above the crest", 1, 2, "4 0", 1.0f, 1, -0.5f, 0, 1},
                    wet_case{"METH 2 weir, neighbour below the crest", 1, 2, "4 0", 1.0f, 1, -1.5f, 0, 0},
                    // the weir sees the gate cell with the flag just given to it
                    wet_case{"wet gate cell below the weir crest", 2, 2, "4 0", 1.0f, 1, -4.0f, 1, 0}));

TEST(StructureCellFlags, ProgressiveWettingUsesTheGateFlagOfThisPass) {
    // Gate cell 2 wet through cell 1; weir cell 3 has only the gate cell as a
    // wet neighbour, whose level p(2) stands above the weir crest.
    grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 1, .depth = 5.0f, .geometry = false});
    struct_state ss;
    read_cards("TIDE_GATE 1 1 2 1 2 1 1 1 -3 2\nWEIR 1 1 3 1 2 1 1 1 -1 2\n", ss);
    struct_init(g, ss, 1.0e-6f);
    flow_state fs;
    fs.p.assign(static_cast<std::size_t>(g.ncells_total), 9.81f * -4.0f);
    fs.iwet.assign(static_cast<std::size_t>(g.ncells_total), 0);
    fs.p(1) = 9.81f * 1.0f;
    fs.iwet(1) = 1;
    fs.p(2) = 9.81f * 0.5f;
    tidegate_status(g, 0.05f, 0.0, ss, fs);
    EXPECT_EQ(fs.iwet(2), 1);
    EXPECT_EQ(fs.iwet(3), 1);
}

// A dry cell beside an open METH-1 gate takes water across it from the
// other side (the wetting and drying wets it at the level of the water it
// holds), but an EBB gate passes water towards its ORIENTATION face only: it
// never wets a dry cell on side B from side A, whatever level that cell's
// pressure stands at while it is dry. Gate at cell 2 of a 3 x 1 channel
// facing east: side B cell 1, side A cell 3; the dry cell's bed -0.2 m,
// holding 0.05 m, its pressure at 0.6 m.
struct feed_case {
    const char* name;
    std::string schedule;
    int dry;  // the dry cell (1 or 3); the other flow side is wet at 0.5 m
    int fed;  // 1 when the dry cell is to be wetted
};

class DryCellBesideAGate : public testing::TestWithParam<feed_case> {};

TEST_P(DryCellBesideAGate, IsFedOnlyInTheGatesDirection) {
    const feed_case& c = GetParam();
    grid_geom g = testgrid::cart_grid({.nx = 3, .ny = 1, .depth = 5.0f, .geometry = false});
    struct_state ss;
    read_cards("TIDE_GATE 1 1 2 1 2 1 1 1 -3 1\n" + c.schedule, ss);
    struct_init(g, ss, 1.0e-6f);
    const auto n = static_cast<std::size_t>(g.ncells_total);
    flow_state fs;
    fs.p.assign(n, 9.81f * 0.5f);
    fs.h.assign(n, 5.5f);
    fs.h1.assign(n, 5.5f);
    fs.iwet.assign(n, 1);
    fs.iwet1.assign(n, 1);
    g.zb(c.dry) = -0.2f;
    fs.p(c.dry) = 9.81f * 0.6f;
    fs.h(c.dry) = fs.h1(c.dry) = 0.05f;
    fs.iwet(c.dry) = fs.iwet1(c.dry) = 0;
    fs.iwet(2) = 0;
    ss.tg.tg_open(1) = 1;
    vec1<int> held(n, 0);
    struct_feed_dry(g, 0.05f, ss, fs, held);
    EXPECT_EQ(fs.iwet(c.dry), c.fed) << c.name;
    if (c.fed == 1) {
        EXPECT_NEAR(fs.p(c.dry) / 9.81f, -0.15f, 1e-5f) << c.name;
    } else {
        EXPECT_EQ(fs.p(c.dry), 9.81f * 0.6f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DryCellBesideAGate,
    testing::Values(feed_case{"ebb, dry side A", "TIDE_GATE_OPERATION_SCHEDULE 3 0\n", 3, 1},
                    feed_case{"ebb, dry side B", "TIDE_GATE_OPERATION_SCHEDULE 3 0\n", 1, 0},
                    feed_case{"always open, dry side B", "", 1, 1}));

TEST(StructurePonding, StructureCellsAndTheirWetNeighboursAreMarked) {
    grid_geom g = testgrid::cart_grid({.nx = 5, .ny = 1, .depth = 5.0f, .geometry = false});
    struct_state ss;
    read_cards("WEIR 1 1 2 1 2 1 1 1 -1 1\nCULVERT 1 4 5 2 0 1 1 -2 -2 5 .5 .5 .5 .5 .04 .02 0 0\n", ss);
    struct_init(g, ss, 1.0e-6f);
    vec1<int> src(static_cast<std::size_t>(g.ncells_total), 0),
        dst(static_cast<std::size_t>(g.ncells_total), 0);
    src(1) = 1;  // wet neighbour of the weir
    src(3) = 0;  // dry neighbour of the weir
    src(4) = 1;
    src(5) = 0;
    dst(5) = 1;
    struct_wetdry(g, ss, src, dst);
    EXPECT_EQ(dst(1), 1);
    EXPECT_EQ(dst(2), 0);
    EXPECT_EQ(dst(3), 0);
    EXPECT_EQ(dst(4), 1);
    EXPECT_EQ(dst(5), 0);  // culvert ends copy their own flag
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// The structure routines inside the wetting and drying of the flow model: a
// 5 x 1 channel open to the west, a METH-2 gate at cell 3 on a regular
// schedule (start 0, period 12 h, open 3 h).
TEST(StructureWetDry, GatesFollowTheFlowTimeAndWaterBehindAClosedGateIsNoPond) {
    grid_geom g = testgrid::cart_grid({.nx = 5, .ny = 1, .depth = 5.0f, .geometry = false});
    struct_state ss;
    read_cards("TIDE_GATE 1 1 3 1 2 1 1 1 -3 2\nTIDE_GATE_OPERATION_SCHEDULE 1 3 0 12 3\n", ss);
    struct_init(g, ss, 1.0e-6f);
    hydro_params hp;
    hp.hdry = hp.hmin = 0.05f;
    hp.narrowchannels = true;
    hp.waterponding = false;
    flow_ctrl fc;
    flow_state fs;
    hydro_alloc(g, hp, fc, fs);
    fs.p.fill(0.0f);
    wetdry_links links;
    links.obcells = vec1<int>{1};
    links.obfaces = vec1<int>{4};
    struct_link_wetdry(g, hp, fc, ss, links);
    wetdry_work work;

    fc.timehrs = 2.0f;
    flow_wetdry(g, hp, links, fs, work, 0);
    EXPECT_EQ(ss.tg.tg_open(1), 1);
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(fs.iwet(c), 1) << c;

    fc.timehrs = 5.0f;
    flow_wetdry(g, hp, links, fs, work, 0);
    EXPECT_EQ(ss.tg.tg_open(1), 0);
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(fs.iwet(c), c == 3 ? 0 : 1) << c;
}

}  // namespace
}  // namespace qel
