// Structure initialisation: rubble-mound entries from their datasets, cell
// lists to active cells, the bed at structure cells and the flow sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "struct_test_support.hpp"
#include "structures/structures_cards.hpp"

namespace qel {
namespace {

using structtest::fatal_text;
using structtest::read_cards;
using structtest::temp_dir;

// Scalar datasets (one value per input cell) written with the model's own
// model-data library.
void write_scalars(const std::string& file,
                   const std::vector<std::pair<std::string, std::vector<float>>>& sets) {
    int st = 0;
    ko_initialize(st);
    hid_t f = -1;
    ko_create_file(file, 1, f, st);
    // A failed ASSERT leaves only this function, which must return void for that; the caller
    // carries on with the failure recorded.
    ASSERT_GE(st, 0);
    for (const auto& [path, v] : sets) {
        hid_t g = -1;
        ko_create_scalar_dataset(f, path, "m", "Hours", -1, g, st);
        ASSERT_GE(st, 0);
        // The length comes from the vector and not from a grid, so a set such as Datasets/Short
        // can be made too short on purpose.
        ko_write_scalar_timestep(g, 0.0, static_cast<int>(v.size()), v, st);
        ASSERT_GE(st, 0);
        ko_close_group(g, st);
    }
    ko_close_file(f, st);
    ASSERT_GE(st, 0);
}

// f gets the input cell number, counted from 1, and its result lands at index k - 1. The vector
// thus holds a value for every input cell, the inactive one included.
std::vector<float> per_cell(int n, const std::function<float(int)>& f) {
    std::vector<float> v;
    for (int k = 1; k <= n; ++k) v.push_back(f(k));
    return v;
}

// A 4 x 3 grid of 12 input cells, input cell 6 inactive: input cells 7..12
// are active cells 6..11. Bed -5 everywhere.
grid_geom grid_4x3() {
    return testgrid::cart_grid({.nx = 4, .ny = 3, .depth = 5.0f, .inactive = {6}, .geometry = false});
}

// Writes one file of good and broken datasets before each test. The broken values sit at cells the
// mask selects, so that they reach a mound entry: DiamBad is 0 at cell 5 and BaseBad is NaN at
// cell 9. Short stops after 5 of the 12 values.
class RubbleDatasets : public testing::Test {
protected:
    void SetUp() override {
        file_ = dir_.file("mounds.h5");
        // Mask positive at input cells 9, 2 and 5 (active 8, 2, 5).
        write_scalars(
            file_,
            {{"Datasets/Mask", per_cell(12, [](int k) { return k == 9 || k == 2 || k == 5 ? 1.0f : 0.0f; })},
             {"Datasets/Diam", per_cell(12, [](int k) { return 0.25f * static_cast<float>(k); })},
             {"Datasets/Poros", per_cell(12, [](int) { return 0.4f; })},
             {"Datasets/Base", per_cell(12, [](int k) { return static_cast<float>(k); })},
             {"Datasets/Method", per_cell(12, [](int k) { return k == 2   ? 1.0f
                                                                 : k == 5 ? 4.0f
                                                                          : 2.5f; })},
             {"Datasets/DiamBad", per_cell(12, [](int k) { return k == 5 ? 0.0f : 0.3f; })},
             {"Datasets/BaseBad",
              per_cell(12, [](int k) { return k == 9 ? std::numeric_limits<float>::quiet_NaN() : 2.0f; })},
             {"Datasets/Short", per_cell(5, [](int) { return 1.0f; })}});
    }
    // The text in more must end with a newline, because the closing card follows it directly.
    std::string block(const std::string& more) const {
        return "RUBBLE_MOUND_BEGIN\nRUBBLE_MOUND_DATASET " + file_ + " 'Datasets/Mask'\n" + more +
               "RUBBLE_MOUND_END\n";
    }
    std::string all_datasets() const {
        return "ROCK_DIAMETER_DATASET " + file_ + " 'Datasets/Diam'\n" + "STRUCTURE_POROSITY_DATASET " +
               file_ + " 'Datasets/Poros'\n" + "STRUCTURE_BASE_DEPTH_DATASET " + file_ +
               " 'Datasets/Base'\n" + "FORCHHEIMER_COEFF_METHOD_DATASET " + file_ + " 'Datasets/Method'\n";
    }
    temp_dir dir_;
    std::string file_;
};

// Values are looked up by input cell while rm_cell stores active cells. Input cell 9 becomes the
// third entry with rm_cell 8, diameter 0.25 * 9 = 2.25 and base depth 9; a lookup by active number
// would give 2.0 and 8. Cells 2 and 5 come before the inactive cell, so they cannot show the
// difference.
TEST_F(RubbleDatasets, OneEntryPerMaskCellInIndexOrderWithItsOwnValues) {
    grid_geom g = grid_4x3();
    struct_state ss;
    read_cards(block(all_datasets()), ss);
    struct_init(g, ss, 1.0e-6f);
    const rubblemound& rm = ss.rm;
    ASSERT_EQ(rm.nrubble, 3);
    // A running count of cells that starts at 0: three entries of one cell each give 0, 1, 2, 3.
    EXPECT_EQ(rm.rm_ncell, std::vector<int>({0, 1, 2, 3}));
    EXPECT_EQ(std::vector<int>(rm.rm_cell.begin(), rm.rm_cell.end()), std::vector<int>({2, 5, 8}));
    EXPECT_EQ(std::vector<float>(rm.rm_diam.begin(), rm.rm_diam.end()),
              std::vector<float>({0.5f, 1.25f, 2.25f}));
    // Bed at the base of each mound.
    EXPECT_EQ(g.zb(2), -2.0f);
    // The bed becomes minus the base depth, whether that raises or lowers it: cell 2 goes from -5
    // to -2 and cell 8 from -5 to -9. Cell 5 has base depth 5 and so stays level, and cell 1,
    // outside the mask, is left alone.
    EXPECT_EQ(g.zb(5), -5.0f);
    EXPECT_EQ(g.zb(8), -9.0f);
    EXPECT_EQ(g.zb(1), -5.0f);
    // Method values 1, 4 and 2.5 all give formula set 1.
    for (int k = 1; k <= 3; ++k) {
        const float d = rm.rm_diam(k);
        EXPECT_FLOAT_EQ(rm.rm_acoef(k), 0.00333f * std::pow(d, -1.5f) * std::pow(0.4f, 0.06f)) << k;
        EXPECT_FLOAT_EQ(rm.rm_bcoef(k), 0.194f * std::pow(d, -1.265f) * std::pow(0.4f, -1.14f)) << k;
    }
}

TEST_F(RubbleDatasets, PositiveConstantsTakeThePlaceOfTheirDatasets) {
    grid_geom g = grid_4x3();
    struct_state ss;
    // The datasets named here do not exist: reading one would end the run.
    read_cards(block("ROCK_DIAMETER_DATASET missing.h5 'X'\nROCK_DIAMETER_CONSTANT 0.3\n"
                     "STRUCTURE_POROSITY_CONSTANT 0.4\nSTRUCTURE_BASE_DEPTH_CONSTANT 4\n"
                     "FORCHHEIMER_COEFF_METHOD 3\n"),
               ss);
    struct_init(g, ss, 1.0e-6f);
    ASSERT_EQ(ss.rm.nrubble, 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(ss.rm.rm_diam(k), 0.3f);
        EXPECT_EQ(g.zb(ss.rm.rm_cell(k)), -4.0f);
        // Method 3 at porosity 0.4 gives 1.06422 divided by the diameter, here about 3.547.
        EXPECT_FLOAT_EQ(ss.rm.rm_bcoef(k), 1.06422f / 0.3f);
    }
}

// FILE in cards and message stands for the path of the dataset file, which is not known yet when
// the parameters are built, before any SetUp has run.
struct dataset_error {
    std::string name;
    std::string cards;
    std::string message;
};

// RubbleDatasets already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class RubbleDatasetErrors : public RubbleDatasets, public testing::WithParamInterface<dataset_error> {};

TEST_P(RubbleDatasetErrors, EndTheRunNamingTheFileOrTheCell) {
    grid_geom g = grid_4x3();
    struct_state ss;
    std::string cards = GetParam().cards;
    for (std::size_t at; (at = cards.find("FILE")) != std::string::npos;) cards.replace(at, 4, file_);
    read_cards(cards, ss);
    // Only struct_init runs inside fatal_text: the cards must be accepted by read_cards first, and
    // the error has to come from reading and checking the datasets.
    const std::string msg = fatal_text([&] { struct_init(g, ss, 1.0e-6f); });
    std::string want = GetParam().message;
    for (std::size_t at; (at = want.find("FILE")) != std::string::npos;) want.replace(at, 4, file_);
    EXPECT_NE(msg.find(want), std::string::npos) << GetParam().name << "\n" << msg;
}

// The grid count of 12 includes the inactive cell, so a dataset needs a value there too. The
// porosity case reuses the mask, which is 1 at mound cells and 0 elsewhere; the error names cell 2
// and not cell 1, so a porosity of 0 outside the mounds is no error. The base depth case names
// input cell 9, not its active number 8: messages speak of cells as the user numbers them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RubbleDatasetErrors,
    testing::Values(
        dataset_error{
            "mask of another length",
            "RUBBLE_MOUND_BEGIN\nRUBBLE_MOUND_DATASET FILE 'Datasets/Short'\nROCK_DIAMETER_CONSTANT 1\n"
            "STRUCTURE_POROSITY_CONSTANT 0.4\nSTRUCTURE_BASE_DEPTH_CONSTANT 1\n"
            "FORCHHEIMER_COEFF_METHOD 1\nEND\n",
            "ERROR: Dataset does not match the grid\n   File: FILE\n   Path: Datasets/Short\n  "
            "Values in the dataset: 5\n"
            "  Cells in the grid: 12"},
        dataset_error{
            "porosity of another length",
            "RUBBLE_MOUND_BEGIN\nRUBBLE_MOUND_DATASET FILE 'Datasets/Mask'\nROCK_DIAMETER_CONSTANT 1\n"
            "STRUCTURE_POROSITY_DATASET FILE 'Datasets/Short'\nSTRUCTURE_BASE_DEPTH_CONSTANT 1\n"
            "FORCHHEIMER_COEFF_METHOD 1\nEND\n",
            "ERROR: Dataset does not match the grid\n   File: FILE\n   Path: Datasets/Short\n  Values in the "
            "dataset: 5\n"
            "  Cells in the grid: 12"},
        dataset_error{"diameter zero at a mound cell",
                      "RUBBLE_MOUND_BEGIN\nRUBBLE_MOUND_DATASET FILE 'Datasets/Mask'\n"
                      "ROCK_DIAMETER_DATASET FILE 'Datasets/DiamBad'\nSTRUCTURE_POROSITY_CONSTANT 0.4\n"
                      "STRUCTURE_BASE_DEPTH_CONSTANT 1\nFORCHHEIMER_COEFF_METHOD 1\nEND\n",
                      "ERROR: Rubble-mound rock diameter must be from 0.001 to 10\n  Cell: 5\n  Diameter: 0"},
        dataset_error{
            "porosity one at a mound cell",
            "RUBBLE_MOUND_BEGIN\nRUBBLE_MOUND_DATASET FILE 'Datasets/Mask'\nROCK_DIAMETER_CONSTANT 1\n"
            "STRUCTURE_POROSITY_DATASET FILE 'Datasets/Mask'\nSTRUCTURE_BASE_DEPTH_CONSTANT 1\n"
            "FORCHHEIMER_COEFF_METHOD 1\nEND\n",
            "ERROR: Rubble-mound porosity must lie between 0 and 1\n  Cell: 2\n  Porosity: 1"},
        dataset_error{
            "base depth not a number at a mound cell",
            "RUBBLE_MOUND_BEGIN\nRUBBLE_MOUND_DATASET FILE 'Datasets/Mask'\nROCK_DIAMETER_CONSTANT 1\n"
            "STRUCTURE_POROSITY_CONSTANT 0.4\nSTRUCTURE_BASE_DEPTH_DATASET FILE 'Datasets/BaseBad'\n"
            "FORCHHEIMER_COEFF_METHOD 1\nEND\n",
            "ERROR: Rubble-mound base depth must be a finite number\n  Cell: 9\n  Base depth: NaN"}));

// Bed at gates, weirs and culvert ends.
TEST(StructInit, GatesAndWeirsRaiseTheBedCulvertEndsLowerIt) {
    // Input cell k has the bed given here (input cell 6 inactive).
    const float depth[13] = {0, 5, 2, 5, 2, 1, 0, 0, 1, 1, 5, 5, 5};
    // Cells count from 1, so depth[0] is only filler. The bed is minus the depth: depth[2] = 2
    // puts cell 2 at -2.
    grid_geom g = testgrid::cart_grid(
        {.nx = 4, .ny = 3, .depth_of = [&](int k) { return depth[k]; }, .inactive = {6}, .geometry = false});
    struct_state ss;
    read_cards(
        "TIDE_GATE 1 2 1 2 0.5 0.5 1 1 1 1 -3 1\n"              // input cells 1 (-5) and 2 (-2)
        "WEIR 1 2 3 4 0.5 0.5 2 1 1 1 -3 1\n"                   // input cells 3 (-5) and 4 (-2)
        "CULVERT 2 5 7 2 0 1 1 -2 0 5 .5 .5 .5 .5 .04 .02 0 0"  // cells 5 (-1), 7 (0)
        " 8 9 2 0 1 1 -2 0 5 .5 .5 .5 .5 .04 .02 0 0\n",        // cells 8 (-1), 9 (-1)
        ss);
    struct_init(g, ss, 1.0e-6f);
    // Active cells: input 1..5 are 1..5, input 7, 8, 9 are 6, 7, 8.
    EXPECT_EQ(std::vector<int>(ss.tg.tg_cell.begin(), ss.tg.tg_cell.end()), std::vector<int>({1, 2}));
    // The first index is the culvert and the second its end: culvert 1 joins input cells 5 and 7,
    // so its second end is active cell 6.
    EXPECT_EQ(ss.cv.cv_cell(1, 2), 6);
    EXPECT_EQ(ss.cv.cv_cell(2, 2), 8);
    // Gate and weir cells take the higher of bed and structure level, max(-5, -3) = -3, while
    // culvert ends take the lower of bed and invert, min(-1, -2) = -2. Each structure or culvert
    // here has one cell that moves and one that stays, so swapping the two rules would show.
    EXPECT_EQ(g.zb(1), -3.0f);  // -5 raised to the gate bottom
    EXPECT_EQ(g.zb(2), -2.0f);  // above it: kept
    EXPECT_EQ(g.zb(3), -3.0f);  // weir crest
    EXPECT_EQ(g.zb(4), -2.0f);
    EXPECT_EQ(g.zb(5), -2.0f);  // -1 lowered to the invert -2
    EXPECT_EQ(g.zb(6), 0.0f);   // 0 under an invert of 0: kept
    EXPECT_EQ(g.zb(7), -2.0f);
    EXPECT_EQ(g.zb(8), -1.0f);  // -1 under an invert of 0: kept
    EXPECT_EQ(g.zb(9), -5.0f);  // no structure
}

// A one-line card carries no base depth, so the bed stays at -5. The card names input cell 7,
// which is active cell 6.
TEST(StructInit, OneLineMoundsKeepTheirBedAndGetTheirCoefficients) {
    grid_geom g = grid_4x3();
    struct_state ss;
    read_cards("RUBBLE_MOUND 1 1 7 0.5 0.4 3\n", ss);
    struct_init(g, ss, 1.0e-6f);
    EXPECT_EQ(ss.rm.rm_cell(1), 6);
    EXPECT_EQ(g.zb(6), -5.0f);
    EXPECT_NEAR(ss.rm.rm_acoef(1), 1.468e-4f, 1e-7f);
    // The method 3 value again, at diameter 0.5: 1.06422 / 0.5 = 2.12844.
    EXPECT_NEAR(ss.rm.rm_bcoef(1), 2.12844f, 1e-5f);
}

TEST(StructInit, WithoutStructuresNothingChanges) {
    grid_geom g = grid_4x3();
    // Taken before struct_init, which changes the bed of g in place.
    const vec1<float> zb = g.zb;
    struct_state ss;
    read_cards("", ss);
    struct_init(g, ss, 1.0e-6f);
    EXPECT_TRUE(std::equal(zb.begin(), zb.end(), g.zb.begin()));
}

// change alters the grid before struct_init to reach states that cards cannot produce; nullptr
// leaves the grid as built.
struct init_error {
    std::string name;
    std::string cards;
    std::function<void(grid_geom&)> change;
    std::string message;
};

class StructInitErrors : public testing::TestWithParam<init_error> {};

TEST_P(StructInitErrors, EndTheRunNamingTheStructureAndTheCell) {
    grid_geom g = grid_4x3();
    if (GetParam().change) GetParam().change(g);
    struct_state ss;
    read_cards(GetParam().cards, ss);
    // The whole message must match, including the card's line number and the name case.qecards
    // that read_cards gives the text.
    EXPECT_EQ(fatal_text([&] { struct_init(g, ss, 1.0e-6f); }), GetParam().message) << GetParam().name;
}

// An inactive cell and a cell past the grid fail in the same mapping but differ in the Grid line.
// The gate with ORIENTATION 2 keeps its neighbour on side 2 and loses the one opposite, side 4;
// the link is cut at active cell 6, yet the message names input cell 7. Without face_dir no side
// can be found, so the weir already fails on its own orientation side, 1. The gate block without
// ORIENTATION passes the card reader and is refused only by struct_init.
INSTANTIATE_TEST_SUITE_P(
    Cases, StructInitErrors,
    testing::Values(
        init_error{"inactive cell", "WEIR 1 1 6 1 2 1 1 1 -3 1\n", nullptr,
                   "ERROR: Problem mapping cell from full grid to active\n  Cell: 6\n"
                   "  Card: WEIR, line 1 of case.qecards\n"
                   "  Grid: cells 1 to 12: cell 6 is inactive\n"
                   "  Check all cell references including cell strings and structures."},
        init_error{"cell past the grid", "CULVERT 1 1 13 2 0 1 1 -2 0 5 .5 .5 .5 .5 .04 .02 0 0\n", nullptr,
                   "ERROR: Problem mapping cell from full grid to active\n  Cell: 13\n"
                   "  Card: CULVERT, line 1 of case.qecards\n"
                   "  Grid: cells 1 to 12: cell 13 is not one of them\n"
                   "  Check all cell references including cell strings and structures."},
        init_error{"no neighbour on a flow side", "TIDE_GATE 1 1 7 1 2 1 1 1 -3 1\n",
                   [](grid_geom& g) { g.cell2cell(4, 6) = 0; },
                   "ERROR: Tide gate 1 has no neighbour on flow side 4 of a cell\n  Cell: 7\n"
                   "  Every tide-gate and weir cell needs neighbours across its ORIENTATION face "
                   "and the opposite face."},
        init_error{"grid without face sides", "WEIR 1 1 2 1 1 1 1 1 -3 1\n",
                   [](grid_geom& g) { g.face_dir.clear(); },
                   "ERROR: Weir 1 has no neighbour on flow side 1 of a cell\n  Cell: 2\n"
                   "  Every tide-gate and weir cell needs neighbours across its ORIENTATION face "
                   "and the opposite face."},
        init_error{"gate without orientation",
                   "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 1\nCELLS 1\n"
                   "DISTRIBUTION_COEFFICIENT 1\nEND\n",
                   nullptr,
                   "ERROR: Tide gate 1 has no ORIENTATION\n  A tide gate needs NUM_CELL_TIDE_GATE, "
                   "CELLS, DISTRIBUTION_COEFFICIENT, ORIENTATION, FLOW_COEFFICIENT, OPEN_HEIGHT, "
                   "BOTTOM_ELEVATION and METH\n  Card: NUMBER_TIDE_GATE, line 2 of case.qecards"}));

}  // namespace
}  // namespace qel
