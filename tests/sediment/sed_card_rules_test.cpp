// The sediment cards are taken as written, or the run says how it took
// them. Each row is a short card file set up as the program sets it up (the
// card loop, the end of the cards and the sediment initialisation on a
// basin of 4 x 3 cells); it names the messages the log must hold, each with
// its card and line, and checks what the run then uses: the classes and
// their order, the fractions of the layers, the layers, the values a card
// was cut to. A row whose card file cannot be run ends with its ERROR.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "sediment/sed_run_case.hpp"
#include "support/test_files.hpp"

namespace qel::sedtest {
namespace {

// The card file's header: the sediment cards of a row start on line 5.
const std::string header =
    "GRID_FILE g.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\nCALC_SEDIMENT_TRANSPORT ON\n";

using testgrid::basin_cart_text;

// A row is written as an aggregate in this member order, so members with a default may be left off
// its end, while a row that needs absent but has no check of the model must still pass an empty
// uses in between. The logs and the run flag are tested for each row, and uses only for a row that
// got through the set-up.
struct rule_case {
    // Also the last part of the gtest name of the row, through the name generator at the end of
    // the file. It must therefore be unique among the rows and hold only letters, digits and
    // underscores; a space or a hyphen would be refused by gtest.
    const char* name;
    std::string cards;  // after the header
    // Compared in both directions: a row marked true fails when the set-up throws, and a row
    // marked false fails when the set-up gets through.
    bool runs;          // false: the set-up ends with an ERROR
    // Runs of log lines the log must hold, each in order; "@" stands for the
    // card file.
    std::vector<std::vector<std::string>> logs;
    // Gets the model after set-up, read-only, with classes, layers and cells counted from 1. It
    // stays empty for rows that check the log alone, and the test body tests for that before
    // calling it.
    std::function<void(const model&)> uses = {};
    // Texts no line of the log may hold.
    std::vector<std::string> absent = {};
};
// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// rule_case. It makes a failing row print as its name; without it gtest would fall back to dumping
// the bytes of the struct.
void PrintTo(const rule_case& c, std::ostream* os) {
    *os << c.name;
}

// Size class k of the run: its diameter (mm) and fall velocity (m/s).
double diam_mm(const model& m, int k) {
    // The state holds metres and the cards millimetres. A tolerance of 1e-6 on this result is thus
    // 1e-9 m.
    return m.sedst.diam(k) * 1000.0;
}
// The fraction of class k in layer l (every cell holds the same).
double frac(const model& m, int l, int k) {
    // The layers sit in a container counted from 0, while the array inside it is indexed from 1 by
    // cell and class. The caller must pass l from 1 up to the number of layers: l = 0 would turn
    // into a huge index in the cast.
    return m.sedst.pbk[static_cast<std::size_t>(l - 1)](1, k);
}

const std::string three_classes_coarse_first = "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.3 0.1 0.15\n";

// Holds no state of its own: each row builds its run inside the test body, so rows don't depend on
// each other or on their order.
class SedCardRules : public ::testing::TestWithParam<rule_case> {};

// Writes the grid and the card file of the row, starts the run, then judges it by three things:
// whether the set-up ended with a fatal, what the log file holds and lacks, and, if the set-up got
// through, the values in the model. The checks after the start are all EXPECTs, so one failing row
// reports everything that is wrong with it.
TEST_P(SedCardRules, TheRunSaysHowItTookTheCards) {
    const rule_case& c = GetParam();
    // Must outlive all the checks below, as both the directory of the log and the model passed to
    // uses are reached through it.
    card_case run("sedrules");
    // The header names this file in GRID_FILE, so it has to be in the run's directory before the
    // start. Its text is the same for each row.
    run.write("g.cart", basin_cart_text());
    run.write("c.qecards", header + c.cards + "END_PARAMETERS\n");
    bool ran = true;
    // Only fatal counts as the set-up ending with an ERROR. Another exception type leaves the test
    // body and gtest reports it as a failure, so a row with runs false can't pass on an unrelated
    // throw.
    try {
        run.start("c.qecards");
    } catch (const fatal&) {
        // The exception itself isn't looked at; which ERROR it was is settled by the log lines of
        // the row.
        ran = false;
    }
    // Not an ASSERT: when the outcome is the wrong one, the log checks below still run and print
    // the whole log, which usually tells why.
    EXPECT_EQ(ran, c.runs);
    // Read only after the start has returned or thrown, and for both outcomes, since a row that
    // can't run has its ERROR in this file as well.
    const auto log = testfiles::text_lines(run.dir() / "QEL_DIAG.txt");
    // The log as one string serves twice: it is printed with a failing check, and the absent texts
    // are searched in it.
    std::string text;
    for (const std::string& l : log) text += l + "\n";
    // Messages name the card file with its directory, which is known only once the run exists. The
    // rows therefore write "@" and the path is put in here.
    const std::string file = (run.dir() / "c.qecards").string();
    // Taken by value because the placeholder is replaced in the lines, while the row itself is
    // const. The runs are checked one by one, so the order of two runs within the log isn't
    // tested. A row with an empty logs list skips the loop.
    for (std::vector<std::string> lines : c.logs) {
        for (std::string& l : lines)
            if (const auto at = l.find('@'); at != std::string::npos) l.replace(at, 1, file);
        // The failure text uses the first line of the run, so a run in a row must hold at least
        // one line.
        EXPECT_TRUE(testfiles::holds_run(log, lines)) << lines.front() << "\n" << text;
    }
    // A plain substring search over the whole log, not tied to a line start: the single text
    // "WARNING" forbids a warning from any part of the set-up. The placeholder "@" is not replaced
    // in these texts.
    for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    // After a fatal the model may be only partly set up, so it isn't inspected. The second
    // condition guards the rows without a check, such as GravelUnderTheWuFormula: calling an empty
    // std::function would throw.
    if (ran && c.uses) c.uses(run.m());
}

// When adding a row with several classes, mind the rule of five layers: cards that give fewer
// bring a WARNING. That is why ClassesGivenFinestFirstSayNothing, which forbids any warning, also
// writes BED_LAYERS_MAX_NUMBER 5.
INSTANTIATE_TEST_SUITE_P(
    Rows, SedCardRules,
    ::testing::Values(
        // ---- the classes keep what was written for them ----
        rule_case{"ClassesGivenCoarsestFirstKeepTheirFractionsAndFallVelocities",
                  three_classes_coarse_first +
                      "SEDIMENT_FALL_VELOCITIES 3 0.04 0.006 0.014\n"
                      "BED_LAYERS_MAX_NUMBER 5\nBED_LAYER_BEGIN\nTHICKNESS 0.2\nFRACTIONS 3 0.3 0.5 0.2\n"
                      "BED_LAYER_END\n",
                  true,
                  {{"WARNING: The size classes are numbered finest first, not in the order given",
                    "  Class 1: 0.1 mm, given as class 2 (SEDIMENT_SIZE_CLASS_DIAMETERS, line 5)",
                    "  Class 2: 0.15 mm, given as class 3 (SEDIMENT_SIZE_CLASS_DIAMETERS, line 5)",
                    "  Class 3: 0.3 mm, given as class 1 (SEDIMENT_SIZE_CLASS_DIAMETERS, line 5)",
                    "  Every value given per class (fractions of the bed layers, fall velocities, ...) stays "
                    "with its class"}},
                  [](const model& m) {
                      // An ASSERT, so that a wrong class count leaves the lambda before the loop
                      // reads classes that don't exist.
                      ASSERT_EQ(m.sed.nsed, 3);
                      // Expected values in the run's numbering, finest first. The cards give 0.3,
                      // 0.1 and 0.15 mm the fall velocities 0.04, 0.006 and 0.014 and the
                      // fractions 0.3, 0.5 and 0.2; sorted by diameter, each set becomes the one
                      // written here.
                      const double d[] = {0.1, 0.15, 0.3}, w[] = {0.006, 0.014, 0.04}, f[] = {0.5, 0.2, 0.3};
                      for (int k = 1; k <= 3; ++k) {
                          EXPECT_NEAR(diam_mm(m, k), d[k - 1], 1e-6) << k;
                          // A class left with the fall velocity of its place in the card would
                          // show here: class 1 would have 0.04 and not 0.006 m/s.
                          EXPECT_NEAR(m.sedst.wsfall(k), w[k - 1], 1e-7) << k;
                          // the 30 % written for 0.3 mm stays with 0.3 mm, in every layer
                          for (int l = 1; l <= 5; ++l)
                              EXPECT_NEAR(frac(m, l, k), f[k - 1], 1e-6) << l << " " << k;
                      }
                  }},
        rule_case{"ClassBlocksInAnyOrderKeepTheirOwnValues",
                  "SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.3\nFALL_VELOCITY 0.04\nEND\n"
                  "SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.1\nEND\n"
                  "SEDIMENT_SIZE_CLASS_FRACTIONS 2 0.7 0.3\nBED_LAYERS_MAX_NUMBER 5\n",
                  true,
                  {{"WARNING: The size classes are numbered finest first, not in the order given",
                    "  Class 1: 0.1 mm, given as class 2 (SEDIMENT_SIZE_CLASS_BEGIN block, line 9)",
                    "  Class 2: 0.3 mm, given as class 1 (SEDIMENT_SIZE_CLASS_BEGIN block, line 5)"}},
                  [](const model& m) {
                      // The second block, 0.1 mm, has become class 1.
                      EXPECT_NEAR(diam_mm(m, 1), 0.1, 1e-6);
                      // The velocity was written in the first block and has to move with its 0.3
                      // mm to class 2. The other block gives none, so class 1 has no written value
                      // to compare.
                      EXPECT_NEAR(m.sedst.wsfall(2), 0.04, 1e-7);
                      // The fractions card follows the order of the blocks, 0.7 for 0.3 mm and 0.3
                      // for 0.1 mm. After the renumbering class 1 must hold 0.3; a card read by
                      // final class number would give it 0.7.
                      EXPECT_NEAR(frac(m, 1, 1), 0.3, 1e-6);
                      EXPECT_NEAR(frac(m, 1, 2), 0.7, 1e-6);
                  }},
        rule_case{
            "ClassesGivenFinestFirstSayNothing",
            "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 0.3 0.5 0.2\n"
            "BED_LAYERS_MAX_NUMBER 5\n",
            true,
            {},
            [](const model& m) { EXPECT_NEAR(frac(m, 1, 3), 0.2, 1e-6); },
            {"WARNING"}},

        // ---- counts agree ----
        rule_case{"FallVelocitiesOfTwoForThreeClasses",
                  "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\nSEDIMENT_FALL_VELOCITIES 2 0.01 0.02\n",
                  false,
                  {{"ERROR: Number of sediment classes is defined incorrectly",
                    "  SEDIMENT_FALL_VELOCITIES gives a count of 2, and 3 size classes are defined before it",
                    "  Line 6 of @"}}},
        rule_case{"FallVelocitiesGivenBeforeMoreClasses",
                  "SEDIMENT_FALL_VELOCITIES 2 0.01 0.02\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\n",
                  false,
                  {{"ERROR: Number of sediment classes is defined incorrectly",
                    "  SEDIMENT_FALL_VELOCITIES gives a count of 2, and the cards give 3 size classes",
                    "  Line 5 of @"}}},
        rule_case{"DiametersLeftOverAfterTheCount",
                  "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.15 0.3\n",
                  false,
                  {{"ERROR: Invalid Card Specification: SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.15 0.3",
                    "  The count 2 is followed by more values: 0.3", "  Line 5 of @"}}},
        rule_case{"AClassBlockAfterTheLayerFractions",
                  "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\nBED_LAYER_BEGIN\nFRACTIONS 2 0.5 0.5\nEND\n"
                  "SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.4\nEND\n",
                  false,
                  {{"ERROR: Number of sediment classes is defined incorrectly",
                    "  FRACTIONS gives a count of 2, and the cards give 3 size classes", "  Line 7 of @"}}},
        rule_case{
            "AGrainSizeAfterTheClasses",
            "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\nSEDIMENT_GRAIN_SIZE 0.2\n",
            true,
            {{"WARNING: SEDIMENT_GRAIN_SIZE and SEDIMENT_SIZE_CLASS_DIAMETERS both set the size classes",
              "  SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3, line 5", "  SEDIMENT_GRAIN_SIZE 0.2, line 6",
              "  Using one grain size of 0.2 mm (SEDIMENT_GRAIN_SIZE), of the later card", "  Line 6 of @"}},
            [](const model& m) {
                // The later card replaces the whole set of classes and doesn't add a fourth one to
                // the three before it.
                EXPECT_EQ(m.sed.nsed, 1);
                // 0.2 mm is none of the three diameters of the earlier card, so this value can
                // only come from the grain size card.
                EXPECT_NEAR(diam_mm(m, 1), 0.2, 1e-6);
            }},
        rule_case{"ClassNumberOfTwoForThreeDiameters",
                  "SEDIMENT_SIZE_CLASS_NUMBER 2\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\n",
                  false,
                  {{"ERROR: Number of sediment classes is defined incorrectly",
                    "  SEDIMENT_SIZE_CLASS_NUMBER gives a count of 2, and the cards give 3 size classes",
                    "  Line 5 of @"}}},

        // ---- the layers are said ----
        rule_case{
            "TwoLayerBlocksOfAGradedBedBecomeFive",
            "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\n"
            "BED_LAYER_BEGIN\nLAYER 1\nTHICKNESS 0.2\nFRACTIONS 3 0.3 0.5 0.2\nBED_LAYER_END\n"
            "BED_LAYER_BEGIN\nLAYER 2\nTHICKNESS 0.5\nFRACTIONS 3 0.1 0.5 0.4\nBED_LAYER_END\n",
            true,
            {{"WARNING: Graded sediment takes at least 5 bed layers: the run uses 5, not the 2 of the cards",
              "  The cards give 2: BED_LAYER_BEGIN block, line 6; BED_LAYER_BEGIN block, line 11",
              "  Layers 3 to 5 take the thickness (0.5 m) and composition of layer 2",
              "  Give BED_LAYERS_MAX_NUMBER 5 or more, and their blocks, to give every layer yourself"},
             {"  Number of Bed Layers:          5",
              "    Layers 3 - 5 added (graded sediment takes at least 5): the thickness (0.5 m) and "
              "composition of layer 2"}},
            [](const model& m) {
                // Two blocks are given and three layers are added below them.
                EXPECT_EQ(m.sed.nlayers, 5);
                // Layer 1 keeps its own thickness; the filling concerns only the layers below the
                // last given one.
                EXPECT_FLOAT_EQ(m.sedst.db(1, 1), 0.2f);
                // Starts at 2 because layer 2 is the source of the copies: its own 0.5 m and the
                // three copied ones are held to the same values.
                for (int l = 2; l <= 5; ++l) {
                    EXPECT_FLOAT_EQ(m.sedst.db(1, l), 0.5f) << l;
                    // Class 3 tells the source apart: its fraction is 0.4 in layer 2 and 0.2 in
                    // layer 1, so a copy from the top layer would fail.
                    EXPECT_NEAR(frac(m, l, 3), 0.4, 1e-6) << l;
                }
            }},
        rule_case{
            "MaxNumberOfTwoIsRaisedAndSaid",
            "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\nSEDIMENT_SIZE_CLASS_FRACTIONS 2 0.5 0.5\n"
            "BED_LAYERS_MAX_NUMBER 2\nBED_LAYERS_CONSTANT_THICKNESS 30 cm\n",
            true,
            {{"WARNING: Graded sediment takes at least 5 bed layers: the run uses 5, not the 2 of the cards",
              "  BED_LAYERS_MAX_NUMBER 2 (line 7) gives 2",
              // the fractions card stood before the second layer was made: layer 1 gives them
              "  Layers 3 to 5 take the thickness of layer 2 (0.3 m) and the composition of layer 1"}},
            [](const model& m) {
                // The maximum of 2 is a number the cards ask for, yet it gives way to the minimum
                // for a graded bed, with the warning above.
                EXPECT_EQ(m.sed.nlayers, 5);
                // 30 cm is 0.3 m, and the constant thickness holds in the added layers 3 to 5 as
                // well as in the two the cards allow.
                for (int l = 1; l <= 5; ++l) EXPECT_FLOAT_EQ(m.sedst.db(1, l), 0.3f) << l;
            }},
        rule_case{
            "ALayerBetweenGivenLayersLeftAtItsDefaults",
            "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\nBED_LAYERS_MAX_NUMBER 5\n"
            "BED_LAYER_BEGIN\nTHICKNESS 0.2\nFRACTIONS 2 0.5 0.5\nEND\n"
            "BED_LAYER_BEGIN\nLAYER 3\nTHICKNESS 0.4\nFRACTIONS 2 0.2 0.8\nEND\n",
            true,
            {{"WARNING: Bed layer 2 is given by no card, between the given layers 1 and 3",
              "  It takes the thickness (0.2 m) and composition of layer 1",
              "  Layer 3: BED_LAYER_BEGIN block, line 11", "  Give it a BED_LAYER_BEGIN block with LAYER 2"}},
            [](const model& m) {
                // The first block has no LAYER line and is taken as layer 1, the second names
                // layer 3. The gap is filled from above: 0.2 m as in layer 1, not the 0.4 m of
                // layer 3.
                EXPECT_FLOAT_EQ(m.sedst.db(1, 2), 0.2f);
                // Likewise for the composition: 0.5 is the second fraction of layer 1, where layer
                // 3 has 0.8.
                EXPECT_NEAR(frac(m, 2, 2), 0.5, 1e-6);
                // Filling the gap must leave the given layer below it as its block wrote it.
                EXPECT_NEAR(frac(m, 3, 2), 0.8, 1e-6);
            }},
        rule_case{
            "ABlockBelowTheMaxNumberOfLayers",
            "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\nBED_LAYERS_MAX_NUMBER 2\nBED_LAYER_BEGIN\nLAYER 3\n",
            false,
            {{"ERROR: Invalid Card Specification: LAYER 3",
              "  Bed layer 3 lies below the BED_LAYERS_MAX_NUMBER 2 of BED_LAYERS_MAX_NUMBER, line 6",
              "  Line 8 of @"}}},
        rule_case{"AMaxNumberBelowAGivenLayer",
                  "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\nBED_LAYER_BEGIN\nLAYER 3\nEND\n"
                  "BED_LAYERS_MAX_NUMBER 2\n",
                  false,
                  {{"ERROR: Invalid Card Specification: BED_LAYERS_MAX_NUMBER 2",
                    "  BED_LAYERS_MAX_NUMBER 2 is below bed layer 3, given by BED_LAYER_BEGIN block, line 6",
                    "  Line 9 of @"}}},

        // ---- fractions: one rule for the card and the block ----
        rule_case{"BlockFractionsThatSumAbove1",
                  "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\nBED_LAYERS_MAX_NUMBER 5\n"
                  "BED_LAYER_BEGIN\nFRACTIONS 3 0.3 0.5 0.5\nEND\n",
                  true,
                  {{"WARNING: FRACTIONS: the size class fractions of bed layer 1 sum to 1.3, not 1",
                    "  Given: 0.3 0.5 0.5", "  Used:  0.2308 0.3846 0.3846 (each divided by the sum)",
                    "  Line 8 of @"}},
                  [](const model& m) {
                      // The sum is 0.3 + 0.5 + 0.5 = 1.3, so 0.3 becomes 0.2308. The log rounds to
                      // four digits, while the tolerance here asks for the unrounded quotient in
                      // the model.
                      EXPECT_NEAR(frac(m, 1, 1), 0.3 / 1.3, 1e-6);
                      // The last class is scaled like the others, to 0.3846. Cutting it to what is
                      // left below 1 would give 0.2 and fail.
                      EXPECT_NEAR(frac(m, 1, 3), 0.5 / 1.3, 1e-6);
                  }},
        rule_case{
            "CardFractionsThatSumAbove1",
            "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\nBED_LAYERS_MAX_NUMBER 5\n"
            "SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.3 0.5 0.5\n",
            true,
            {{"WARNING: SEDIMENT_SIZE_CLASS_FRACTIONS: the size class fractions of bed layer 1 sum to 1.3, "
              "not 1",
              "  Given: 0.3 0.5 0.5", "  Used:  0.2308 0.3846 0.3846 (each divided by the sum)",
              "  Line 7 of @"},
             // the summary shows the fractions used
             {"       1     0.082     0.122     0.100          23.08"}},
            [](const model& m) {
                // The card stands after BED_LAYERS_MAX_NUMBER 5 and so reaches all five layers,
                // although the warning names layer 1 alone. Each layer must hold the scaled 0.5 /
                // 1.3 = 0.3846, not the written 0.5.
                for (int l = 1; l <= 5; ++l) EXPECT_NEAR(frac(m, l, 2), 0.5 / 1.3, 1e-6) << l;
            }},
        rule_case{"FractionsWithinTheRoundingOfTheirDigits",
                  "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\nBED_LAYERS_MAX_NUMBER 5\n"
                  "SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.33 0.33 0.33\n",
                  true,
                  {},
                  [](const model& m) { EXPECT_NEAR(frac(m, 1, 1), 1.0 / 3.0, 1e-6); },
                  {"sum to"}},
        rule_case{
            "FractionsAsPercentages",
            "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\nBED_LAYERS_MAX_NUMBER 5\n"
            "SEDIMENT_SIZE_CLASS_FRACTIONS 2 30 70\n",
            true,
            {{"WARNING: SEDIMENT_SIZE_CLASS_FRACTIONS: the size class fractions of bed layer 1 sum to 100, "
              "not 1",
              "  Given: 30 70", "  Used:  0.3 0.7 (each divided by the sum)"}},
            [](const model& m) { EXPECT_NEAR(frac(m, 1, 2), 0.7, 1e-6); }},

        // ---- grain sizes the capacity formula is made for ----
        rule_case{"AGrainSizeInMetres",
                  "SEDIMENT_GRAIN_SIZE 0.15 m\n",
                  true,
                  {{"WARNING: Grain size outside the range of the LUND-VARL capacity formula",
                    "  SEDIMENT_GRAIN_SIZE, line 5: 150 mm",
                    "  The LUND-VARL formula (the default) is made for sand of 0.062 to 2 mm",
                    "  The run uses the size as given: check its unit (mm without a unit word)"}},
                  [](const model& m) { EXPECT_NEAR(diam_mm(m, 1), 150.0, 1e-3); }},
        rule_case{
            "ClassesOutsideTheSoulsbyRange",
            "TRANSPORT_FORMULA SOULSBY\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.08 0.2 3\nBED_LAYERS_MAX_NUMBER 5\n"
            "SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.2 0.5 0.3\n",
            true,
            {{"WARNING: Grain size outside the range of the SOULSBY capacity formula",
              "  SEDIMENT_SIZE_CLASS_DIAMETERS, line 6: 0.08 mm (class 1), 3 mm (class 3)",
              "  The SOULSBY formula (TRANSPORT_FORMULA, line 5) is made for sand of 0.1 to 2 mm"}}},
        rule_case{"GravelUnderTheWuFormula",
                  "TRANSPORT_FORMULA WU\nSEDIMENT_GRAIN_SIZE 3\n",
                  true,
                  {},
                  {},
                  {"Grain size outside"}},

        // ---- values cut into a range, values no sediment has, unit words ----
        rule_case{"HidingCoefficientCutToTen",
                  "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\nSEDIMENT_SIZE_CLASS_FRACTIONS 2 0.5 0.5\n"
                  "BED_LAYERS_MAX_NUMBER 5\nHIDING_EXPOSURE_COEFFICIENT 20\n",
                  true,
                  {{"WARNING: HIDING_EXPOSURE_COEFFICIENT 20 is above its limit of 10", "  Using 10",
                    "  Line 8 of @"},
                   {"    Coefficient:               10.00"}},
                  [](const model& m) { EXPECT_FLOAT_EQ(m.sed.hidexp_coef, 10.0f); }},
        rule_case{
            "SedimentIterationsBelowFiveRaised",
            "SEDIMENT_GRAIN_SIZE 0.2\nSEDIMENT_MAX_ITERATIONS 3\n",
            true,
            {{"WARNING: SEDIMENT_MAX_ITERATIONS 3 is below its limit of 5", "  Using 5", "  Line 6 of @"}},
            [](const model& m) { EXPECT_EQ(m.sed.sed_maxiter, 5); }},
        rule_case{"NoSedimentIterations",
                  "SEDIMENT_GRAIN_SIZE 0.2\nSEDIMENT_MAX_ITERATIONS 0\n",
                  false,
                  {{"ERROR: Invalid Card Specification: SEDIMENT_MAX_ITERATIONS 0",
                    "  SEDIMENT_MAX_ITERATIONS must be at least 1: 0", "  Line 6 of @"}}},
        rule_case{"AWaveHeightWithAnUnknownUnit",
                  "SEDIMENT_GRAIN_SIZE 0.2\nCONSTANT_WAVE_HEIGHT 0.5 xyzunit\n",
                  false,
                  {{"ERROR: Unit conversion error"},
                   {"  Card: CONSTANT_WAVE_HEIGHT 0.5 xyzunit", "  Line 6 of @"}}},
        rule_case{"AWaveHeightInCentimetres",
                  "SEDIMENT_GRAIN_SIZE 0.2\nCONSTANT_WAVE_HEIGHT 50 cm\nCONSTANT_WAVE_PERIOD 6 sec\n",
                  true,
                  {},
                  [](const model& m) { EXPECT_FLOAT_EQ(m.sed.const_wave_hgt, 0.5f); }},
        rule_case{"AScaleFactorWithAUnitWord",
                  "SEDIMENT_GRAIN_SIZE 0.2\nBED_LOAD_SCALE_FACTOR 2 m\n",
                  false,
                  {{"ERROR: Invalid Card Specification: BED_LOAD_SCALE_FACTOR 2 m",
                    "  BED_LOAD_SCALE_FACTOR takes no unit word: m", "  Line 6 of @"}}},
        rule_case{"AnInflowRateWithAnotherUnit",
                  "SEDIMENT_GRAIN_SIZE 0.2\nSEDIMENT_INFLOW_BC INFLOW_RATE\nSEDIMENT_INFLOW_TRANSPORT_RATE 5 "
                  "t/day\n",
                  false,
                  {{"ERROR: Invalid Card Specification: SEDIMENT_INFLOW_TRANSPORT_RATE 5 t/day",
                    "  SEDIMENT_INFLOW_TRANSPORT_RATE takes no unit word other than kg/s: t/day",
                    "  Line 7 of @"}}},

        // ---- cards read and not used, and what the summary shows ----
        rule_case{"CohesiveSediment",
                  "SEDIMENT_GRAIN_SIZE 0.2\nCOHESIVE_SEDIMENT 1\n",
                  true,
                  {{"WARNING: COHESIVE_SEDIMENT is read and not used",
                    "  The run has no cohesive sediment or consolidation: every size class is taken as "
                    "non-cohesive",
                    "  Line 6 of @"}}},
        rule_case{
            "CoreyShapeFactorOfWusFallVelocity",
            "SEDIMENT_GRAIN_SIZE 0.2\nSEDIMENT_FALL_VELOCITY_FORMULA WU\nSEDIMENT_COREY_SHAPE_FACTOR 0.4\n",
            true,
            {{"    Corey Shape Factor:         0.4000"}},
            [](const model& m) { EXPECT_FLOAT_EQ(m.sedst.sfk(1), 0.4f); },
            {"SEDIMENT_COREY_SHAPE_FACTOR is read and not used", "0.4000 (not used)"}},
        rule_case{
            "CoreyShapeFactorWithSoulsbysFallVelocity",
            "SEDIMENT_GRAIN_SIZE 0.2\nSEDIMENT_COREY_SHAPE_FACTOR 0.4\n",
            true,
            {{"WARNING: SEDIMENT_COREY_SHAPE_FACTOR is read and not used",
              "  The shape factor enters only the fall velocity of WU's formula, which no class without a "
              "shape factor of its own takes (SEDIMENT_FALL_VELOCITY_FORMULA WU)",
              "  Line 6 of @"},
             {"    Corey Shape Factor:         0.4000 (not used)"}}},
        rule_case{"InflowRateWithTheCapacityRule",
                  "SEDIMENT_GRAIN_SIZE 0.2\nSEDIMENT_INFLOW_BC CAPACITY\nSEDIMENT_INFLOW_TRANSPORT_RATE 5\n",
                  true,
                  {{"WARNING: SEDIMENT_INFLOW_TRANSPORT_RATE is read and not used",
                    "  The inflow rule is SEDIMENT_INFLOW_BC CAPACITY (line 6); the rate is used with "
                    "SEDIMENT_INFLOW_BC INFLOW_RATE only",
                    "  Line 7 of @"}}},
        rule_case{"WaveTransportWithoutWaves",
                  "SEDIMENT_GRAIN_SIZE 0.2\nWAVE_INDUCED_SED_TRANS ON\n",
                  true,
                  {{"WARNING: WAVE_INDUCED_SED_TRANS is read and not used",
                    "  The run has no waves (no WAVE_SIM_FILE, wave datasets or CONSTANT_WAVE_ cards): no "
                    "wave-induced transport",
                    "  Line 6 of @"}},
                  [](const model& m) { EXPECT_FALSE(m.sed.wave_sed_on); }},
        rule_case{"SedimentIntervalOtherThanTheFlowStep",
                  "SEDIMENT_GRAIN_SIZE 0.2\nSED_TRAN_CALC_INTERVAL 5 min\n",
                  true,
                  {{"WARNING: SED_TRAN_CALC_INTERVAL is read and not used",
                    "  Sediment and the bed are computed at every flow step of 60 s (HYDRO_TIMESTEP)",
                    "  Line 6 of @"}}},
        rule_case{
            "CapacityCeilingAboveTheBedsDensity",
            "SEDIMENT_GRAIN_SIZE 0.2\nCONCENTRATION_CAPACITY_MAX 2 'g/cm^3'\n",
            true,
            {{"WARNING: CONCENTRATION_CAPACITY_MAX 2000 is above its limit of 1590",
              "  Using 1590: the density of the bed, (1 - porosity) x sediment density", "  Line 6 of @"}},
            [](const model& m) { EXPECT_FLOAT_EQ(m.sed.cap_max, 1590.0f); }},
        rule_case{"LimitsOutOfOrder",
                  "SEDIMENT_SIZE_CLASS_LIMITS 3 0.4 0.1 0.2\nSEDIMENT_SIZE_CLASS_FRACTIONS 2 0.4 0.6\n"
                  "BED_LAYERS_MAX_NUMBER 5\n",
                  true,
                  {{"WARNING: SEDIMENT_SIZE_CLASS_LIMITS: the limits are taken in increasing order",
                    "  Class 1: 0.1 to 0.2 mm", "  Class 2: 0.2 to 0.4 mm",
                    "  Every value given per class is taken in this order, finest first", "  Line 5 of @"}},
                  [](const model& m) {
                      // Three limits bound two classes. Sorted they are 0.1, 0.2 and 0.4 mm, and
                      // the diameter of a class is the geometric mean of its limits: sqrt(0.1 x
                      // 0.2) = sqrt(0.02) = 0.1414 mm for class 1, where the arithmetic mean would
                      // be 0.15.
                      EXPECT_NEAR(diam_mm(m, 1), std::sqrt(0.02), 1e-6);
                      // Unlike fractions given with a list of diameters, these don't move with the
                      // sorting: limits out of order define no classes to follow, so the first
                      // fraction, 0.4, belongs to the finest class.
                      EXPECT_NEAR(frac(m, 1, 1), 0.4, 1e-6);
                  }},
        rule_case{"StandardDeviationCutToItsRange",
                  "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\nSEDIMENT_STANDARD_DEVIATION "
                  "25\nBED_LAYERS_MAX_NUMBER 5\n",
                  false,
                  {{"WARNING: SEDIMENT_STANDARD_DEVIATION 25 is above its limit of 10", "  Using 10",
                    "  Line 6 of @"},
                   {"ERROR: Bed layer 1: the composition D50_SIGMA needs a D50 dataset"}}},
        rule_case{"AvalanchingSwitchedByTwoCards",
                  "SEDIMENT_GRAIN_SIZE 0.2\nUSE_AVALANCHING ON\nREPOSE_ANGLE 90\n",
                  true,
                  {{"WARNING: REPOSE_ANGLE and USE_AVALANCHING both set avalanching",
                    "  USE_AVALANCHING ON, line 6", "  REPOSE_ANGLE 90, line 7",
                    "  Using OFF (no slope is steeper than 90 deg), of the later card", "  Line 7 of @"}},
                  [](const model& m) { EXPECT_FALSE(m.sed.aval_on); }},
        rule_case{
            "MorphologyStartingAfterTheRun",
            "SEDIMENT_GRAIN_SIZE 0.2\nMORPH_START_TIME 5 days\n",
            true,
            {{"WARNING: MORPH_START_TIME: the bed starts to change at 120 hrs, after the end of the run at "
              "0.1 hrs",
              "  The bed does not change in this run", "  Line 6 of @"}}},

        // ---- a card's effect does not depend on its place ----
        rule_case{"FallVelocityFormulaBeforeTheGrainSize",
                  "SEDIMENT_FALL_VELOCITY_FORMULA WU\nSEDIMENT_GRAIN_SIZE 0.15\n",
                  true,
                  {},
                  [](const model& m) {
                      // The formula card stands before any class exists, so its choice has to be
                      // kept and handed to the class that the grain size card makes afterwards.
                      EXPECT_EQ(m.sed.cls(1).fall_mode, 3);
                      // The tolerance of 0.0002 m/s is far below the gap of 0.0034 between the two
                      // formulas, so it leaves room for rounding but can't take one for the other.
                      EXPECT_NEAR(m.sedst.wsfall(1), 0.0104, 0.0002);  // Wu's, not Soulsby's 0.0138
                  }},
        rule_case{"FallVelocityFormulaAfterTheGrainSize",
                  "SEDIMENT_GRAIN_SIZE 0.15\nSEDIMENT_FALL_VELOCITY_FORMULA WU\n",
                  true,
                  {},
                  [](const model& m) { EXPECT_NEAR(m.sedst.wsfall(1), 0.0104, 0.0002); }},
        rule_case{
            "AdaptationMethodAndALengthOfAnotherMethod",
            "SEDIMENT_GRAIN_SIZE 0.2\nADAPTATION_METHOD_TOTAL CONSTANT_TIME\nADAPTATION_LENGTH_TOTAL 20\n",
            true,
            {{"WARNING: ADAPTATION_LENGTH_TOTAL and ADAPTATION_METHOD_TOTAL both set the total-load "
              "adaptation method",
              "  ADAPTATION_METHOD_TOTAL CONSTANT_TIME, line 6", "  ADAPTATION_LENGTH_TOTAL 20, line 7",
              "  Using CONSTANT_LENGTH, of the later card", "  Line 7 of @"}},
            [](const model& m) { EXPECT_EQ(m.sed.adapt_tot, 1); }}),
    [](const ::testing::TestParamInfo<rule_case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::sedtest
