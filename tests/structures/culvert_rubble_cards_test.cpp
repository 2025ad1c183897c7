// Culvert and rubble-mound cards, and the Forchheimer coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "struct_test_support.hpp"
#include "structures/structure_card_blocks.hpp"
#include "structures/structures_cards.hpp"

namespace qel {
namespace {

using structtest::fatal_text;
using structtest::logged_lines;
using structtest::read_cards;

// The cards a block for two culverts needs besides its sizes. CELLS, INVERT_ELEVATIONS and
// OUTFLOW_ANGLES take two values per culvert, one for each end, and LENGTH takes one, so 1 2 are
// the cells of culvert 1 and 3 4 those of culvert 2. The error cases further down show that
// leaving out one of these cards ends the run.
const std::string culvert_needs =
    "CELLS 1 2 3 4\nLENGTH 10 20\nINVERT_ELEVATIONS -1 -2 -3 -4\nOUTFLOW_ANGLES 0 90 45 180\n";

TEST(CulvertCards, ABareBlockGivesBoxCulvertsWithTheStartValues) {
    struct_state ss;
    // read_cards returns the names of the cards that no reader claimed, so an empty result means
    // the block took every line up to CULVERT_END.
    EXPECT_TRUE(
        read_cards(
            "CULVERT_BEGIN\nNUMBER_CULVERTS 2\n" + culvert_needs + "WIDTH 2 3\nHEIGHT 1 1\nCULVERT_END\n", ss)
            .empty());
    const culvert& cv = ss.cv;
    ASSERT_EQ(cv.nculvert, 2);
    for (int j = 1; j <= 2; ++j) {
        // Type 2 is a box and flap 0 is no flap gate. WIDTH and HEIGHT stand in the cards above
        // because a box, the type a block starts with, is refused without a height.
        EXPECT_EQ(cv.cv_type(j), 2);
        EXPECT_EQ(cv.cv_flap(j), 0);
        EXPECT_EQ(cv.cv_darcy(j), 0.04f);
        EXPECT_EQ(cv.cv_manning(j), 0.02f);
        // The four loss arrays share one start value, so a pointer to each is enough to check them
        // in one loop.
        for (const vec1<float>* loss : {&cv.cv_entry1, &cv.cv_entry2, &cv.cv_exit1, &cv.cv_exit2})
            EXPECT_EQ((*loss)(j), 0.5f);
        EXPECT_EQ(cv.cv_q(j), 0.0f);
    }
    EXPECT_EQ(cv.cv_cell(1, 1), 1);
    EXPECT_EQ(cv.cv_cell(1, 2), 2);
    EXPECT_EQ(cv.cv_cell(2, 1), 3);
    EXPECT_EQ(cv.cv_cell(2, 2), 4);
    // Values are stored culvert by culvert, not end by end: of -1 -2 -3 -4 the second is end 2 of
    // culvert 1 and the third is end 1 of culvert 2.
    EXPECT_EQ(cv.cv_invert2(1), -2.0f);
    EXPECT_EQ(cv.cv_invert1(2), -3.0f);
    // Angles are given in degrees and kept in radians, 90 becoming pi/2. The conversion rounds,
    // hence the tolerant comparison here and the exact ones for values stored as read.
    EXPECT_FLOAT_EQ(cv.cv_angle2(1), 1.5707963f);
    // WIDTH also sets the radius to half of it, for a box too: 3 / 2 = 1.5.
    EXPECT_EQ(cv.cv_radius(2), 1.5f);
}

// Cards added to a block for one culvert, and the values expected of that culvert. The
// initialisers below follow the member order radius, width, darcy, entry1, height.
struct culvert_case {
    std::string cards;
    float radius, width, darcy, entry1, height;
};

class CulvertValues : public testing::TestWithParam<culvert_case> {};

TEST_P(CulvertValues, FollowTheLastSizeCardAndTheLimits) {
    struct_state ss;
    // END closes the block just as CULVERT_END does. The cards of the case come last, so their own
    // order decides the outcome.
    read_cards(
        "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nCELLS 1 2\nLENGTH 10\nINVERT_ELEVATIONS 0 0\n"
        "OUTFLOW_ANGLES 0 0\n" +
            GetParam().cards + "END\n",
        ss);
    EXPECT_EQ(ss.cv.cv_radius(1), GetParam().radius);
    EXPECT_EQ(ss.cv.cv_width(1), GetParam().width);
    EXPECT_EQ(ss.cv.cv_darcy(1), GetParam().darcy);
    EXPECT_EQ(ss.cv.cv_entry1(1), GetParam().entry1);
    EXPECT_EQ(ss.cv.cv_height(1), GetParam().height);
}

// Width and radius overwrite each other, the later card winning: RADIUS 0.5 then WIDTH 2 leaves
// radius 1 and width 2, while the reverse order leaves radius 0.5 and width 1. In the third case a
// friction factor of 0 is raised to 0.001 and an entry loss of -0.2 to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CulvertValues,
    testing::Values(culvert_case{"RADIUS 0.5\nHEIGHT 1\nWIDTH 2\n", 1.0f, 2.0f, 0.04f, 0.5f, 1.0f},
                    culvert_case{"WIDTH 2\nHEIGHT 1\nRADIUS 0.5\n", 0.5f, 1.0f, 0.04f, 0.5f, 1.0f},
                    culvert_case{"WIDTH 2\nHEIGHT 1\nDARCY_FRICTION_FACTOR 0\nENTRY_HEAD_LOSSES -0.2 0.3\n",
                                 1.0f, 2.0f, 0.001f, 0.0f, 1.0f},
                    // a circular barrel without a height takes its diameter
                    culvert_case{"TYPE CIRCULAR\nRADIUS 0.75\n", 0.75f, 1.5f, 0.04f, 0.5f, 1.5f}));

TEST(CulvertCards, TypeAndFlapWordsByTheirFirstLetters) {
    struct_state ss;
    read_cards(
        "CULVERT_BEGIN\nNUMBER_CULVERTS 3\nCELLS 1 2 3 4 5 6\nWIDTH 1 1 1\nHEIGHT 1 1 1\nLENGTH 1 1 1\n"
        "INVERT_ELEVATIONS 0 0 0 0 0 0\nOUTFLOW_ANGLES 0 0 0 0 0 0\nTYPE CIR BOX circular\n"
        "FLAP_GATE ON OFF on\nEND\n",
        ss);
    // The words are matched with their case: CIR gives 1, but lower-case circular leaves the box
    // type 2, and likewise lower-case on leaves the flap at 0. begin() starts at culvert 1, so
    // there is no unused slot in front.
    EXPECT_EQ(std::vector<int>(ss.cv.cv_type.begin(), ss.cv.cv_type.end()), std::vector<int>({1, 2, 2}));
    EXPECT_EQ(std::vector<int>(ss.cv.cv_flap.begin(), ss.cv.cv_flap.end()), std::vector<int>({1, 0, 0}));
}

TEST(CulvertCards, OneLineCardSetsEveryValue) {
    struct_state ss;
    // After the leading 1 come the two cells, type, flap, width, height, both inverts, length, the
    // losses, Darcy, Manning and both angles. The losses run end by end, entry 1, exit 1, entry 2,
    // exit 2, unlike the block, whose ENTRY_HEAD_LOSSES card holds entry losses together.
    read_cards("CULVERT 1 5 6 1 1 1.2 1.2 -1 -1.5 30 0.4 0.6 0.45 0.65 0.03 0.015 180 90\n", ss);
    const culvert& cv = ss.cv;
    EXPECT_EQ(cv.cv_cell(1, 1), 5);
    EXPECT_EQ(cv.cv_cell(1, 2), 6);
    EXPECT_EQ(cv.cv_type(1), 1);
    EXPECT_EQ(cv.cv_flap(1), 1);
    // Not on the card: it is derived as half the width, 1.2 / 2.
    EXPECT_EQ(cv.cv_radius(1), 0.6f);
    EXPECT_EQ(cv.cv_invert2(1), -1.5f);
    EXPECT_EQ(cv.cv_length(1), 30.0f);
    EXPECT_EQ(cv.cv_entry1(1), 0.4f);
    EXPECT_EQ(cv.cv_exit1(1), 0.6f);
    EXPECT_EQ(cv.cv_entry2(1), 0.45f);
    EXPECT_EQ(cv.cv_exit2(1), 0.65f);
    EXPECT_EQ(cv.cv_darcy(1), 0.03f);
    EXPECT_EQ(cv.cv_manning(1), 0.015f);
    EXPECT_FLOAT_EQ(cv.cv_angle1(1), 3.1415927f);
    EXPECT_FLOAT_EQ(cv.cv_angle2(1), 1.5707963f);
}

// The one-line card holds friction factors and head losses to the block's
// limits (at least 0.001, at least 0).
TEST(CulvertCards, OneLineCardHoldsFrictionAndLossesToTheBlocksLimits) {
    struct_state ss;
    read_cards("CULVERT 1 5 6 1 1 1.2 1.2 -1 -1.5 30 -0.4 0.6 0.45 0.65 0 0.015 180 90\n", ss);
    EXPECT_EQ(ss.cv.cv_entry1(1), 0.0f);
    EXPECT_EQ(ss.cv.cv_darcy(1), 0.001f);
    // The values next to the corrected ones must come through unchanged.
    EXPECT_EQ(ss.cv.cv_exit1(1), 0.6f);
    EXPECT_EQ(ss.cv.cv_manning(1), 0.015f);
}

TEST(CulvertCards, UnknownWordsAreWarnedAboutAndTheBlockGoesOn) {
    struct_state ss;
    const auto log = logged_lines([&] {
        // The unknown card is dropped inside the block and not handed back as unclaimed, so the
        // result is still empty.
        EXPECT_TRUE(read_cards("CULVERT_BEGIN\n! comment\nNUMBER_CULVERTS 1\nCELLS 1 2\nDIAMETER 2\nWIDTH 1\n"
                               "HEIGHT 1\nLENGTH 1\nINVERT_ELEVATIONS 0 0\nOUTFLOW_ANGLES 0 0\nCULVERT_END\n",
                               ss)
                        .empty());
    });
    EXPECT_EQ(log,
              std::vector<std::string>({" WARNING: Card DIAMETER not found", "",
                                        "WARNING: Card DIAMETER not recognised in block CULVERT_BEGIN; the "
                                        "line is ignored",
                                        "  Line 5 of case.qecards", ""}));
    // WIDTH follows the unknown card, so this shows that reading went on after the warning.
    EXPECT_EQ(ss.cv.cv_width(1), 1.0f);
}

// A rubble-mound block read before a culvert block stays in force.
TEST(RubbleCards, ABlockBeforeACulvertBlockIsKept) {
    struct_state ss;
    EXPECT_TRUE(read_cards("RUBBLE_MOUND_BEGIN\nRUBBLE_MOUND_DATASET mounds.h5 'Datasets/Mask'\n"
                           "ROCK_DIAMETER_CONSTANT 0.3\nRUBBLE_MOUND_END\n"
                           "CULVERT_BEGIN\nNUMBER_CULVERTS 0\nCULVERT_END\n",
                           ss)
                    .empty());
    // The block form sets rm_on to 1, while the one-line card leaves it at 0. A culvert block with
    // a count of 0 needs no further cards and must not reset any of this.
    EXPECT_EQ(ss.rm.rm_on, 1);
    EXPECT_EQ(ss.rm.rm_mask_dset.file, "mounds.h5");
    EXPECT_EQ(ss.rm.rm_mask_dset.path, "Datasets/Mask");
    EXPECT_EQ(ss.rm.rm_diam_const, 0.3f);
}

TEST(RubbleCards, BlockReadsEveryLineIncludingTheFirstAndWarnsOfUnknownOnes) {
    struct_state ss;
    std::vector<std::string> unclaimed;
    const auto log = logged_lines([&] {
        unclaimed = read_cards(
            "RUBBLE_MOUND_BEGIN\nROCK_DIAMETER_DATASET a.h5 'D/d'\nFOO 1\n"
            "RUBBLE_MOUND_DATASET b.h5 'D/m'\nSTRUCTURE_POROSITY_CONSTANT 0.4\n"
            "STRUCTURE_BASE_DEPTH_DATASET c.h5 'D/b'\nFORCHHEIMER_COEFF_METHOD 2\n"
            "STRUCTURE_POROSITY_DATASET e.h5 'D/p'\nFORCHHEIMER_COEFF_METHOD_DATASET f.h5 'D/f'\n"
            "STRUCTURE_BASE_DEPTH_CONSTANT 4\nRUBBLE_MOUND_END\nNEXT 1\n",
            ss);
    });
    // NEXT stands after RUBBLE_MOUND_END and goes back to the caller. FOO, inside the block, is
    // warned about instead.
    EXPECT_EQ(unclaimed, std::vector<std::string>({"NEXT"}));
    EXPECT_EQ(log,
              std::vector<std::string>({" WARNING: Card FOO not found", "",
                                        "WARNING: Card FOO not recognised in block RUBBLE_MOUND_BEGIN; the "
                                        "line is ignored",
                                        "  Line 3 of case.qecards", ""}));
    const rubblemound& rm = ss.rm;
    EXPECT_EQ(rm.rm_diam_dset.file, "a.h5");
    EXPECT_EQ(rm.rm_mask_dset.path, "D/m");
    EXPECT_EQ(rm.rm_basedep_dset.file, "c.h5");
    EXPECT_EQ(rm.rm_poros_dset.path, "D/p");
    EXPECT_EQ(rm.rm_method_dset.file, "f.h5");
    // A constant and a dataset for the same quantity are kept side by side; neither card clears
    // the other, whichever comes first. The method is held as a float like the other constants.
    EXPECT_EQ(rm.rm_poros_const, 0.4f);
    EXPECT_EQ(rm.rm_method_const, 2.0f);
    EXPECT_EQ(rm.rm_basedep_const, 4.0f);
}

TEST(RubbleCards, OneLineCardGivesMoundsWithTheirCells) {
    struct_state ss;
    // Two mounds, then the running cell totals 1 and 3, then the cells 7 8 9, then diameter,
    // porosity and method for each mound: 0.5 0.4 3 and 0.2 0.35 1.
    read_cards("RUBBLE_MOUND 2 1 3 7 8 9 0.5 0.4 3 0.2 0.35 1\n", ss);
    const rubblemound& rm = ss.rm;
    EXPECT_EQ(rm.nrubble, 2);
    EXPECT_EQ(rm.rm_on, 0);
    // Running totals with a leading 0: the cells of mound i are entries rm_ncell[i-1] + 1 to
    // rm_ncell[i] of rm_cell. Mound 1 has entry 1 (cell 7), mound 2 entries 2 and 3 (cells 8 and
    // 9).
    EXPECT_EQ(rm.rm_ncell, std::vector<int>({0, 1, 3}));
    EXPECT_EQ(rm.rm_cell(3), 9);
    EXPECT_EQ(rm.rm_diam(2), 0.2f);
    EXPECT_EQ(rm.rm_method(1), 3.0f);
}

// a and b of each formula set against the formulas evaluated by hand.
TEST(Forchheimer, CoefficientsOfTheFourFormulaSets) {
    // In the set 2 formulas below 0.6 is 1 - n, 0.064 is n^3 and 0.25 is d^2, so b = 1.2 / (9.81 x
    // 0.064 x 0.5) = 3.82. Changing d or n here means changing those numbers too.
    const float d = 0.5f, n = 0.4f, nu = 1.0e-6f;
    struct expect_ab {
        int set;
        double a, b;
    } const cases[] = {
        {1, 0.00333 * std::pow(0.5, -1.5) * std::pow(0.4, 0.06),
         0.194 * std::pow(0.5, -1.265) * std::pow(0.4, -1.14)},
        {2, 255e-6 * 0.6 / (9.81 * std::pow(0.4, 3.7) * 0.25), 2 * 0.6 / (9.81 * 0.064 * 0.5)},
        {3, 1.468e-4, 2.12844},
        {4, 1e-6 * 0.4 / 0.5, 0.16 / std::sqrt(0.5)},
    };
    for (const auto& c : cases) {
        // Both results come back through reference arguments. The negative start values cannot
        // pass for a coefficient if a set leaves one unwritten.
        float a = -1.0f, b = -1.0f;
        forchheimer_coefs(c.set, d, n, nu, a, b);
        // The tolerances are relative, as a is some four orders smaller than b. They also leave
        // room for the rounded figures of set 3, four digits for a and six for b.
        EXPECT_NEAR(a, c.a, 1e-3 * c.a) << "set " << c.set;
        EXPECT_NEAR(b, c.b, 1e-5 * c.b) << "set " << c.set;
    }
}

// The message is a fragment of the expected fatal text; the name only labels a failure.
struct fatal_case {
    std::string name;
    std::string text;
    std::string message;
};

class CulvertRubbleErrors : public testing::TestWithParam<fatal_case> {};

TEST_P(CulvertRubbleErrors, EndTheRunNamingTheCardAndTheValue) {
    struct_state ss;
    const std::string msg = fatal_text([&] { read_cards(GetParam().text, ss); });
    // A search, not an equality, so text around the fragment may differ. The leading blanks in the
    // fragments are part of the match.
    EXPECT_NE(msg.find(GetParam().message), std::string::npos) << GetParam().name << "\n" << msg;
}

const std::string one_culvert = "CULVERT_BEGIN\nNUMBER_CULVERTS 1\n";

// Cards may come in any order, so the cases of a missing card run to END, while a wrong order or a
// second count fails at the card itself. Lower limits of culvert sizes are exclusive, a HEIGHT of
// 0 being refused, as is a porosity of exactly 1. The method is read as a real number, so 2.5 is
// reported and not cut to 2. The block and one-line rubble forms exclude each other in both
// orders, even when the block is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, CulvertRubbleErrors,
    testing::Values(
        fatal_case{"one-line type", "CULVERT 1 5 6 3 1 1 1 -1 -1 30 0.4 0.6 0.4 0.6 0.03 0.015 0 0\n",
                   "  TYPE of culvert 1 must be 1 (circular) or 2 (box): 3"},
        fatal_case{"cells before the count", "CULVERT_BEGIN\nCELLS 1 2\n", "  CELLS before NUMBER_CULVERTS"},
        fatal_case{"second count", one_culvert + "NUMBER_CULVERTS 1\n", "  The culverts are already defined"},
        fatal_case{
            "no cells",
            one_culvert + "WIDTH 1\nHEIGHT 1\nLENGTH 1\nINVERT_ELEVATIONS 0 0\nOUTFLOW_ANGLES 0 0\nEND\n",
            "ERROR: Culvert 1 has no CELLS"},
        fatal_case{"no size",
                   one_culvert + "CELLS 1 2\nLENGTH 1\nINVERT_ELEVATIONS 0 0\nOUTFLOW_ANGLES 0 0\nEND\n",
                   "ERROR: Culvert 1 has no WIDTH or RADIUS"},
        fatal_case{
            "no length",
            one_culvert + "CELLS 1 2\nWIDTH 1\nHEIGHT 1\nINVERT_ELEVATIONS 0 0\nOUTFLOW_ANGLES 0 0\nEND\n",
            "ERROR: Culvert 1 has no LENGTH"},
        fatal_case{
            "one invert",
            one_culvert +
                "CELLS 1 2\nWIDTH 1\nHEIGHT 1\nLENGTH 1\nINVERT_ELEVATIONS 0 /\nOUTFLOW_ANGLES 0 0\nEND\n",
            "  INVERT_ELEVATIONS: value 2 of 2 is missing: a \"/\" ends the values before it"},
        fatal_case{"no inverts",
                   one_culvert + "CELLS 1 2\nWIDTH 1\nHEIGHT 1\nLENGTH 1\nOUTFLOW_ANGLES 0 0\nEND\n",
                   "ERROR: Culvert 1 has no INVERT_ELEVATIONS"},
        fatal_case{"no angles",
                   one_culvert + "CELLS 1 2\nWIDTH 1\nHEIGHT 1\nLENGTH 1\nINVERT_ELEVATIONS 0 0\nEND\n",
                   "ERROR: Culvert 1 has no OUTFLOW_ANGLES"},
        fatal_case{
            "box without height",
            one_culvert + "CELLS 1 2\nWIDTH 1\nLENGTH 1\nINVERT_ELEVATIONS 0 0\nOUTFLOW_ANGLES 0 0\nEND\n",
            "ERROR: Culvert 1 has no HEIGHT"},
        fatal_case{"negative width on the one-line card",
                   "CULVERT 1 5 6 2 0 -1.2 1.2 -1 -1.5 30 0.4 0.6 0.45 0.65 0.03 0.015 180 90\n",
                   "  CULVERT: WIDTH of culvert 1 must be above 0 and at most 100: -1.2"},
        fatal_case{"negative radius in the block",
                   one_culvert + "CELLS 1 2\nTYPE CIRCULAR\nRADIUS -0.5\nLENGTH 1\nINVERT_ELEVATIONS 0 "
                                 "0\nOUTFLOW_ANGLES 0 0\nEND\n",
                   "  CULVERT_BEGIN: RADIUS of culvert 1 must be above 0 and at most 50: -0.5"},
        fatal_case{
            "box of no height",
            one_culvert +
                "CELLS 1 2\nWIDTH 1\nHEIGHT 0\nLENGTH 1\nINVERT_ELEVATIONS 0 0\nOUTFLOW_ANGLES 0 0\nEND\n",
            "  CULVERT_BEGIN: HEIGHT of culvert 1 must be above 0 and at most 100: 0.0"},
        fatal_case{
            "negative length",
            one_culvert +
                "CELLS 1 2\nWIDTH 1\nHEIGHT 1\nLENGTH -30\nINVERT_ELEVATIONS 0 0\nOUTFLOW_ANGLES 0 0\nEND\n",
            "  CULVERT_BEGIN: LENGTH of culvert 1 must be above 0 and at most 10000: -30.0"},
        fatal_case{"rubble method", "RUBBLE_MOUND 2 1 2 7 8 0.5 0.4 3 0.5 0.4 2.5\n",
                   "  The coefficient method of rubble mound 2 must be 1, 2, 3 or 4: 2.5"},
        fatal_case{"rubble diameter", "RUBBLE_MOUND 1 1 7 0 0.4 3\n",
                   "  RUBBLE_MOUND: the rock diameter of rubble mound 1 must be from 0.001 to 10: 0.0"},
        fatal_case{"rubble porosity", "RUBBLE_MOUND 1 1 7 0.5 1 3\n",
                   "  The porosity of rubble mound 1 must lie between 0 and 1: 1"},
        fatal_case{"one-line after block", "RUBBLE_MOUND_BEGIN\nEND\nRUBBLE_MOUND 1 1 7 0.5 0.4 3\n",
                   "  The rubble mounds are already defined"},
        fatal_case{"block after one-line", "RUBBLE_MOUND 1 1 7 0.5 0.4 3\nRUBBLE_MOUND_BEGIN\n",
                   "  The rubble mounds are already defined by a RUBBLE_MOUND card"}));

}  // namespace
}  // namespace qel
