// Tide-gate, schedule and weir cards: one-line forms and blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "struct_test_support.hpp"
#include "structures/structures_cards.hpp"

namespace qel {
namespace {

using structtest::fatal_text;
using structtest::logged_lines;
using structtest::read_cards;
using V = std::vector<int>;
using F = std::vector<float>;

// Copies the elements in order into a plain std::vector, so that one EXPECT_EQ against a V or F
// literal checks the length and every element together, whatever index the array starts from.
template <class T>
std::vector<T> values(const vec1<T>& a) {
    return std::vector<T>(a.begin(), a.end());
}

// The counts of NUM_CELL_TIDE_GATE cut up the lists after it: 2 and 3 give cells 1 2 to the first
// gate and 3 4 5 to the second, and the distribution coefficients split the same way.
// FLOW_COEFFICIENT holds two values a gate, gate by gate. The designated gate's 4 control elements
// are two windows, whose starts and durations stand on separate cards.
const std::string gate_block =
    "TIDE_GATE_BEGIN\n"
    "  NUMBER_TIDE_GATE 2\n"
    "  NUM_CELL_TIDE_GATE 2 3\n"
    "  CELLS 1 2 3 4 5\n"
    "  DISTRIBUTION_COEFFICIENT 0.5 0.5 0.2 0.3 0.5\n"
    "  ORIENTATION 2 1\n"
    "  FLOW_COEFFICIENT 1.0 0.9 0.8 0.7\n"
    "  OPEN_HEIGHT 2 3\n"
    "  BOTTOM_ELEVATION -3 -4\n"
    "  METH 1 2\n"
    "  SCHEDULE_BEGIN\n"
    "    OPERATION_TYPE REGULAR DESIGNATED\n"
    "    NUM_CONTROL_ELEMENT 3 4\n"
    "    REG_START_TIME 0.5\n"
    "    REG_OPEN_FREQUENCY 12\n"
    "    REG_OPEN_DURATION 3\n"
    "    DES_START_TIME 10 30\n"
    "    DES_OPEN_DURATION 2 4\n"
    "  SCHEDULE_END\n"
    "TIDE_GATE_END\n";

// Here the counts are running totals, not counts per gate: "2 5" means cells up to the 2nd and up
// to the 5th, where the block says 2 3. After the cells and their coefficients each gate has six
// values: orientation, two flow coefficients, open height, bottom elevation and method. The
// schedule card likewise gives types 1 2, totals 3 7 and then the seven values, with each start
// beside its duration. A change to one of the two texts needs the same change in the other, as
// both meet the same expectations.
const std::string gate_line =
    "TIDE_GATE 2 2 5 1 2 3 4 5 0.5 0.5 0.2 0.3 0.5\n"
    "  2 1.0 0.9 2 -3 1   1 0.8 0.7 3 -4 2\n"
    "TIDE_GATE_OPERATION_SCHEDULE 1 2 3 7 0.5 12 3 10 2 30 4\n";

// The block and the one-line cards describe the same two gates.
class GateForms : public testing::TestWithParam<std::string> {};

TEST_P(GateForms, GiveTheSameGatesCellsFacesAndSchedule) {
    struct_state ss;
    // read_cards hands back the words of the cards that no reader claimed, so an empty list means
    // the whole text was taken.
    EXPECT_TRUE(read_cards(GetParam(), ss).empty());
    const tidegate& tg = ss.tg;
    EXPECT_EQ(tg.ntidegate, 2);
    // Running totals with a leading 0, one entry more than there are gates: gate 2 owns the cells
    // after the 2nd, up to and including the 5th.
    EXPECT_EQ(tg.tg_ncell, V({0, 2, 5}));
    EXPECT_EQ(values(tg.tg_cell), V({1, 2, 3, 4, 5}));
    EXPECT_EQ(values(tg.tg_distcoef), F({0.5f, 0.5f, 0.2f, 0.3f, 0.5f}));
    EXPECT_EQ(values(tg.tg_face), V({2, 1}));
    // The opposite face is not on any card but follows from the orientation, two places on among
    // the faces 1 to 4: 2 gives 4 and 1 gives 3.
    EXPECT_EQ(values(tg.tg_face_opp), V({4, 3}));
    EXPECT_EQ(tg.tg_flowcoef(1, 1), 1.0f);
    EXPECT_EQ(tg.tg_flowcoef(1, 2), 0.9f);
    EXPECT_EQ(tg.tg_flowcoef(2, 1), 0.8f);
    EXPECT_EQ(tg.tg_flowcoef(2, 2), 0.7f);
    EXPECT_EQ(values(tg.tg_openh), F({2.0f, 3.0f}));
    EXPECT_EQ(values(tg.tg_botelev), F({-3.0f, -4.0f}));
    EXPECT_EQ(values(tg.tg_meth), V({1, 2}));
    EXPECT_EQ(values(tg.tg_optype), V({1, 2}));
    // Totals again, now of control elements: 3 for the regular gate, then 3 + 4 = 7.
    EXPECT_EQ(tg.tg_nctl, V({0, 3, 7}));
    // The regular gate's values lie as start, period, duration. The designated gate's are woven
    // into start and duration pairs, so the block's "10 30" and "2 4" become 10 2 30 4.
    EXPECT_EQ(values(tg.tg_sched), F({0.5f, 12.0f, 3.0f, 10.0f, 2.0f, 30.0f, 4.0f}));
    // The open flags and the flow derivatives have one entry per gate cell, five here and not two,
    // and stand at zero after reading.
    EXPECT_EQ(values(tg.tg_open), V({0, 0, 0, 0, 0}));
    // The round brackets matter: F(5, 0.0f) is five zeros, while braces would make a list of the
    // two values 5 and 0.
    EXPECT_EQ(values(tg.tg_dq_dn), F(5, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(BlockAndLine, GateForms, testing::Values(gate_block, gate_line));

// A longer word that starts with a card word, or the same word in lower case, goes back to the
// caller as unclaimed; CULVERT and RUBBLE_MOUND are missing from the expected list because they
// are claimed.
TEST(StructureCards, OnlyExactCardWordsAreClaimed) {
    struct_state ss;
    EXPECT_EQ(read_cards("TIDE_GATES 1\ntide_gate 1\nWEIR_BEGINS\nCULVERT 0\nRUBBLE_MOUND 0\n", ss),
              std::vector<std::string>({"TIDE_GATES", "tide_gate", "WEIR_BEGINS"}));
    // A count below 1 on a one-line card is claimed and defines nothing.
    EXPECT_EQ(ss.cv.nculvert, 0);
    EXPECT_EQ(ss.rm.nrubble, 0);
}

// Three weirs need three counts, and the third is found past a comment line. The counts 1 1 2 add
// up to 4, so CELLS goes on over the blank line until it has four values. Commas and blanks both
// separate values.
TEST(StructureCards, ValueListsRunOnOverLinesThatBeginWithValues) {
    struct_state ss;
    EXPECT_TRUE(read_cards("WEIR_BEGIN\nNUMBER_WEIRS 3\nNUM_CELL_WEIRS 1 1\n! a comment between\n 2\n"
                           "CELLS 7, 8\n\n 9 10\nWEIR_END\n",
                           ss)
                    .empty());
    EXPECT_EQ(ss.wr.wr_ncell, V({0, 1, 2, 4}));
    EXPECT_EQ(values(ss.wr.wr_cell), V({7, 8, 9, 10}));
}

// Where each block ends and what the card loop is offered afterwards.
struct end_case {
    // Used only to label a failure.
    std::string name;
    std::string text;
    // First words of the cards left over once the block has ended, in file order. An end card
    // listed here was met after the block had already closed.
    std::vector<std::string> unclaimed;
    int ntidegate;
};

class BlockEnds : public testing::TestWithParam<end_case> {};

// Makes n comment lines, used to fill a block up to its limit of thirty lines.
std::string comments(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "! comment\n";
    return s;
}

TEST_P(BlockEnds, AtTheEndCardAtEndOrAfterThirtyLines) {
    struct_state ss;
    EXPECT_EQ(read_cards(GetParam().text, ss), GetParam().unclaimed) << GetParam().name;
    EXPECT_EQ(ss.tg.ntidegate, GetParam().ntidegate) << GetParam().name;
}

// The limit counts the lines after the BEGIN card, comments included. NUMBER_TIDE_GATE and 29
// comments make thirty, so the TIDE_GATE_END after them falls to the card loop. With 28 comments
// the end card is itself the thirtieth line and still closes the block, because the two blank
// lines are not counted. In the schedule case END closes just the inner block, and TIDE_GATE_END
// is still needed for the outer one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockEnds,
    testing::Values(
        end_case{"end card",
                 "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nTIDE_GATE_END\nNEXT_CARD 1\n",
                 {"NEXT_CARD"},
                 1},
        end_case{"END", "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nEND\nNEXT_CARD 1\n", {"NEXT_CARD"}, 1},
        end_case{"thirty lines",
                 "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\n" + comments(29) + "TIDE_GATE_END\n",
                 {"TIDE_GATE_END"},
                 1},
        end_case{"blank lines do not count",
                 "TIDE_GATE_BEGIN\n\n\nNUMBER_TIDE_GATE 1\n" + comments(28) + "TIDE_GATE_END\nNEXT 1\n",
                 {"NEXT"},
                 1},
        end_case{"schedule block",
                 "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nSCHEDULE_BEGIN\nEND\nTIDE_GATE_END\nNEXT 1\n",
                 {"NEXT"},
                 1},
        end_case{
            "weir block after thirty lines", "WEIR_BEGIN\n" + comments(30) + "WEIR_END\n", {"WEIR_END"}, 0}));

// OPERATION_TYPE words by their first three letters, upper case only.
TEST(StructureCards, OperationTypesByTheirFirstThreeLetters) {
    struct_state ss;
    read_cards(
        "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 5\nSCHEDULE_BEGIN\n"
        "OPERATION_TYPE REGULAR DESIGNATED EBB FLOOD regular\n"
        "NUM_CONTROL_ELEMENT 3 2 0 0 0\nREG_START_TIME 0\nREG_OPEN_FREQUENCY 12\nREG_OPEN_DURATION 3\n"
        "DES_START_TIME 1\nDES_OPEN_DURATION 2\nSCHEDULE_END\nTIDE_GATE_END\n",
        ss);
    // Lower-case "regular" matches none of the upper-case words and gets 4, as FLOOD does; it is
    // not an error.
    EXPECT_EQ(values(ss.tg.tg_optype), V({1, 2, 3, 4, 4}));
}

// The schedule's values go to the gates by their cards, not by the order the
// cards stand in: a designated gate before a regular one, the durations
// before the starts and the period first give the schedule of the cards in
// their usual order.
TEST(StructureCards, ScheduleValuesGoToTheirGatesByCardInAnyOrder) {
    // The gates come complete from the one-line card, so the block that follows adds nothing but
    // the schedule.
    const std::string gates = "TIDE_GATE 2 1 2 1 2 1 1 2 1 1 1 -3 1 2 1 1 1 -3 1\n";
    const std::string usual =
        "TIDE_GATE_BEGIN\nSCHEDULE_BEGIN\nOPERATION_TYPE DESIGNATED REGULAR\nNUM_CONTROL_ELEMENT 4 3\n"
        "DES_START_TIME 10 30\nDES_OPEN_DURATION 2 4\nREG_START_TIME 0.5\nREG_OPEN_FREQUENCY 12\n"
        "REG_OPEN_DURATION 3\nSCHEDULE_END\nTIDE_GATE_END\n";
    // NUM_CONTROL_ELEMENT and OPERATION_TYPE may change places with each other, but both still
    // stand before the first value card; a value card ahead of the count, or a type card after the
    // values, ends the run.
    const std::string shuffled =
        "TIDE_GATE_BEGIN\nSCHEDULE_BEGIN\nNUM_CONTROL_ELEMENT 4 3\nOPERATION_TYPE DESIGNATED REGULAR\n"
        "REG_OPEN_FREQUENCY 12\nDES_OPEN_DURATION 2 4\nREG_OPEN_DURATION 3\nREG_START_TIME 0.5\n"
        "DES_START_TIME 10 30\nSCHEDULE_END\nTIDE_GATE_END\n";
    // Each text needs a fresh state, since defining the gates or their schedule a second time is a
    // fatal error.
    for (const std::string& schedule : {usual, shuffled}) {
        struct_state ss;
        EXPECT_TRUE(read_cards(gates + schedule, ss).empty());
        EXPECT_EQ(values(ss.tg.tg_optype), V({2, 1}));
        EXPECT_EQ(ss.tg.tg_nctl, V({0, 4, 7}));
        // The designated gate stands first, so its two windows fill the first four places, and the
        // regular gate's start, period and duration follow from the fifth.
        EXPECT_EQ(values(ss.tg.tg_sched), F({10.0f, 2.0f, 30.0f, 4.0f, 0.5f, 12.0f, 3.0f}));
    }
}

TEST(StructureCards, GatesWithoutAScheduleAreAlwaysOpenGates) {
    struct_state ss;
    // Cuts the text just before the schedule card, which leaves the gate card alone.
    read_cards(gate_line.substr(0, gate_line.find("TIDE_GATE_OPERATION")), ss);
    EXPECT_EQ(values(ss.tg.tg_optype), V({4, 4}));
    // The totals are still there, all zero, so each gate has an empty range of schedule values.
    EXPECT_EQ(ss.tg.tg_nctl, V({0, 0, 0}));
}

// The totals 1 3 give the first weir cell 4 and the second cells 5 and 6. After the three
// coefficients each weir has six values: face, type, two flow coefficients, crest and method.
TEST(StructureCards, OneLineWeirCard) {
    struct_state ss;
    read_cards("WEIR 2 1 3 4 5 6 1.0 0.5 0.5 3 7 0.6 0.5 1.5 2 4 8 0.7 0.4 -0.5 1\n", ss);
    const weir& wr = ss.wr;
    EXPECT_EQ(wr.wr_ncell, V({0, 1, 3}));
    EXPECT_EQ(values(wr.wr_cell), V({4, 5, 6}));
    EXPECT_EQ(values(wr.wr_face), V({3, 4}));
    EXPECT_EQ(values(wr.wr_face_opp), V({1, 2}));
    EXPECT_EQ(values(wr.wr_type), V({7, 8}));
    EXPECT_EQ(values(wr.wr_crest), F({1.5f, -0.5f}));
    EXPECT_EQ(values(wr.wr_meth), V({2, 1}));
    EXPECT_EQ(wr.wr_flowcoef(2, 1), 0.7f);
    EXPECT_EQ(wr.wr_flowcoef(2, 2), 0.4f);
}

// A comment and an unknown word in a block: the warning line goes to the log
// and, with standard input closed, the block reads on.
TEST(StructureCards, UnknownWordsInABlockAreWarnedAboutAndPassedOver) {
    struct_state ss;
    const auto log = logged_lines([&] {
        EXPECT_TRUE(read_cards("WEIR_BEGIN\n# a comment\nNUMBER_WEIRS 1\nCREST 2\nWEIR_END\n", ss).empty());
    });
    EXPECT_EQ(log,
              std::vector<std::string>({" WARNING: Card CREST                              not found", "",
                                        "WARNING: Card CREST not recognised in block WEIR_BEGIN; the line is "
                                        "ignored",
                                        "  Line 4 of case.qecards", ""}));
    EXPECT_EQ(ss.wr.nweir, 1);
}

TEST(StructureCards, TheEndOfTheFileInsideABlockEndsItWithAWarning) {
    struct_state ss;
    const auto log = logged_lines(
        [&] { read_cards("TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nSCHEDULE_BEGIN\nOPERATION_TYPE EBB\n", ss); });
    // Two blocks are open when the text ends, yet there is one warning, and it names the inner
    // block.
    EXPECT_EQ(log,
              std::vector<std::string>({"", "WARNING: The card file ends inside the SCHEDULE_BEGIN block",
                                        "  The block is taken as ended there.", ""}));
    // What was read before the end is kept: EBB is stored as type 3 even without a
    // NUM_CONTROL_ELEMENT card.
    EXPECT_EQ(values(ss.tg.tg_optype), V({3}));
}

// Input that would index outside the records, or values that run into the
// next card, end the run naming the card and the value.
struct fatal_case {
    std::string name;
    std::string text;
    std::string message;  // a line of the error
};

class CardErrors : public testing::TestWithParam<fatal_case> {};

TEST_P(CardErrors, EndTheRunNamingTheCardAndTheValue) {
    struct_state ss;
    const std::string msg = fatal_text([&] { read_cards(GetParam().text, ss); });
    // The message has to occur somewhere in the error text, not be the whole of it, so other lines
    // around it may change freely.
    EXPECT_NE(msg.find(GetParam().message), std::string::npos) << GetParam().name << "\n" << msg;
}

const std::string two_gates = "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 2\n";

// Several cases rest on order: cell counts before cells, ORIENTATION before METH, gates before a
// schedule. Others rest on counts: 10 2 30 is a window and a start without its duration, and a
// second REG_START_TIME finds no second regular gate. In "1/ 2" the slash ends the values, so the
// 2 is not read. A cell count of -1 after 2 would bring the running total back to 1. An empty
// schedule block still counts as the one schedule allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardErrors,
    testing::Values(
        fatal_case{"card word while values are missing", two_gates + "ORIENTATION 2\nOPEN_HEIGHT 1 1\n",
                   "  ORIENTATION needs 2 values; found 1 before the card OPEN_HEIGHT on line 4"},
        fatal_case{"file ends while values are missing", two_gates + "BOTTOM_ELEVATION 2\n",
                   "  BOTTOM_ELEVATION needs 2 values; the card file ends after 1"},
        fatal_case{"orientation outside 1..4", two_gates + "ORIENTATION 2 5\n",
                   "  ORIENTATION of structure 2 must be 1 to 4: 5"},
        fatal_case{"one-line orientation", "TIDE_GATE 1 1 4 1.0 0 1 1 1 -1 1\n",
                   "  ORIENTATION of tide gate 1 must be 1 to 4: 0"},
        fatal_case{"cells before counts", two_gates + "CELLS 1 2\n", "  CELLS before NUM_CELL_TIDE_GATE"},
        fatal_case{"coefficients before counts", two_gates + "DISTRIBUTION_COEFFICIENT 1 1\n",
                   "  DISTRIBUTION_COEFFICIENT before NUM_CELL_TIDE_GATE"},
        fatal_case{"weir cells before counts", "WEIR_BEGIN\nNUMBER_WEIRS 1\nCELLS 3\n",
                   "  CELLS before NUM_CELL_WEIRS"},
        fatal_case{"METH before ORIENTATION", two_gates + "METH 1 1\n", "  METH comes before ORIENTATION"},
        fatal_case{"schedule card before any gate", "TIDE_GATE_OPERATION_SCHEDULE 4 0\n",
                   "  TIDE_GATE_OPERATION_SCHEDULE before any tide gate"},
        fatal_case{"schedule block before any gate", "TIDE_GATE_BEGIN\nSCHEDULE_BEGIN\n",
                   "  SCHEDULE_BEGIN before any tide gate"},
        fatal_case{"a designated gate's windows in an odd count",
                   two_gates + "SCHEDULE_BEGIN\nOPERATION_TYPE DES REG\nNUM_CONTROL_ELEMENT 3 3\n"
                               "DES_START_TIME 1\n",
                   "  Tide gate 1: a DESIGNATED schedule needs a start and a duration for each window, 2 or "
                   "more control elements in pairs: 3 given"},
        fatal_case{"a window without its duration on the one-line card",
                   "TIDE_GATE 1 1 4 1.0 2 1 1 1 -1 1\nTIDE_GATE_OPERATION_SCHEDULE 2 3 10 2 30\n",
                   "  Tide gate 1: a DESIGNATED schedule needs a start and a duration for each window, 2 or "
                   "more control elements in pairs: 3 given"},
        fatal_case{"regular gate with a count other than 3",
                   two_gates + "SCHEDULE_BEGIN\nOPERATION_TYPE REG EBB\nNUM_CONTROL_ELEMENT 1 0\n"
                               "REG_START_TIME 1\n",
                   "  Tide gate 1: a REGULAR schedule needs 3 control elements, 1 given"},
        fatal_case{"regular card for no regular gate",
                   two_gates + "SCHEDULE_BEGIN\nOPERATION_TYPE REG EBB\nNUM_CONTROL_ELEMENT 3 0\n"
                               "REG_START_TIME 1\nREG_START_TIME 2\n",
                   "  REG_START_TIME is given for more REGULAR gates than OPERATION_TYPE names"},
        fatal_case{"control elements of a gate that takes none",
                   two_gates + "SCHEDULE_BEGIN\nOPERATION_TYPE EBB FLOOD\nNUM_CONTROL_ELEMENT 0 2\nEND\n",
                   "  Tide gate 2: a gate that is always open takes no control elements: 2 given"},
        fatal_case{"values before the count",
                   two_gates + "SCHEDULE_BEGIN\nOPERATION_TYPE REG EBB\nREG_START_TIME 1\n",
                   "  REG_START_TIME before NUM_CONTROL_ELEMENT"},
        fatal_case{"type after the values",
                   two_gates + "SCHEDULE_BEGIN\nOPERATION_TYPE REG EBB\nNUM_CONTROL_ELEMENT 3 0\n"
                               "REG_START_TIME 1\nOPERATION_TYPE REG EBB\n",
                   "  OPERATION_TYPE after the schedule's values: give it before them"},
        fatal_case{"an empty operation word", two_gates + "SCHEDULE_BEGIN\nOPERATION_TYPE REG,,EBB\n",
                   "  OPERATION_TYPE: value 2 of 2 is missing: nothing stands between two commas"},
        fatal_case{"a slash glued to the last value read", two_gates + "OPEN_HEIGHT 1/ 2\n",
                   "  OPEN_HEIGHT: value 2 of 2 is missing: a \"/\" ends the values before it"},
        fatal_case{"second count card", two_gates + "NUMBER_TIDE_GATE 1\n",
                   "  The tide gates are already defined"},
        fatal_case{"block after one-line card", "TIDE_GATE 1 1 4 1.0 2 1 1 1 -1 1\n" + two_gates,
                   "  The tide gates are already defined"},
        fatal_case{"second cell count", two_gates + "NUM_CELL_TIDE_GATE 1 1\nNUM_CELL_TIDE_GATE 1 1\n",
                   "  The cells of the tide gates are already counted"},
        fatal_case{
            "second schedule",
            two_gates + "SCHEDULE_BEGIN\nSCHEDULE_END\nTIDE_GATE_END\nTIDE_GATE_OPERATION_SCHEDULE 4 4 0 0\n",
            "  The tide gates already have a schedule"},
        fatal_case{"second weir count", "WEIR_BEGIN\nNUMBER_WEIRS 1\nEND\nWEIR 1 1 3 1 1 1 1 1 0 1\n",
                   "  The weirs are already defined"},
        fatal_case{"regular period zero",
                   "TIDE_GATE 1 1 4 1.0 2 1 1 1 -1 1\nTIDE_GATE_OPERATION_SCHEDULE 1 3 0 0 3\n",
                   "  Tide gate 1: REG_OPEN_FREQUENCY must be above 0 and at most 1000000: 0.0"},
        fatal_case{
            "regular period negative in a block",
            "TIDE_GATE 1 1 4 1.0 2 1 1 1 -1 1\nTIDE_GATE_BEGIN\nSCHEDULE_BEGIN\nOPERATION_TYPE REG\n"
            "NUM_CONTROL_ELEMENT 3\nREG_START_TIME 0\nREG_OPEN_FREQUENCY -12\nREG_OPEN_DURATION 3\nEND\n",
            "  Tide gate 1: REG_OPEN_FREQUENCY must be above 0 and at most 1000000: -12.0"},
        fatal_case{"regular gate without its three values",
                   "TIDE_GATE 1 1 4 1.0 2 1 1 1 -1 1\nTIDE_GATE_OPERATION_SCHEDULE 1 2 0 12\n",
                   "  Tide gate 1: a REGULAR schedule needs 3 control elements, 2 given"},
        fatal_case{"negative cell count", two_gates + "NUM_CELL_TIDE_GATE 2 -1\n",
                   "  The cells of structure 2 end before they begin: -1"},
        fatal_case{"not a number", two_gates + "OPEN_HEIGHT 1 x2\n",
                   "  Could not read \"x2\" as a number for OPEN_HEIGHT"}));

TEST(StructureSummary, LinesComparedWhole) {
    struct_state ss;
    EXPECT_EQ(struct_summary_lines(ss), std::vector<std::string>({"  Structures:                   OFF"}));
    // With no cell totals set, the count of mounds itself is printed as the number of cells.
    ss.rm.nrubble = 4;  // rubble mounds alone are structures too
    EXPECT_EQ(struct_summary_lines(ss), std::vector<std::string>({"  Structures:                   ON",
                                                                  "    Number of Rubble Mound Cells:  4"}));
    // two mounds of the one-line card, of 3 and 8 cells: the cells are counted
    ss.rm.nrubble = 2;
    // The last running total, 11, is printed rather than the 2 mounds.
    ss.rm.rm_ncell = {0, 3, 11};
    EXPECT_EQ(struct_summary_lines(ss), std::vector<std::string>({"  Structures:                   ON",
                                                                  "    Number of Rubble Mound Cells: 11"}));
    // A zero count drops its line, even though the totals in rm_ncell are still set.
    ss.rm.nrubble = 0;
    ss.tg.ntidegate = 3;
    ss.cv.nculvert = 12;
    EXPECT_EQ(struct_summary_lines(ss),
              std::vector<std::string>({"  Structures:                   ON", "    Number of Tidal Gates:  3",
                                        "    Number of Culverts: 12"}));
    ss.tg.ntidegate = 0;
    ss.wr.nweir = 100;
    ss.cv.nculvert = 0;
    EXPECT_EQ(struct_summary_lines(ss),
              std::vector<std::string>(
                  {"  Structures:                   ON",
                   "    Number of Weirs: 100"}));  // a count wider than its field is shown whole
}

TEST(StructureSummary, GoesToTheLog) {
    struct_state ss;
    ss.wr.nweir = 2;
    // Default-made geometry and flow objects are enough here: the logged lines depend on the
    // structure counts.
    EXPECT_EQ(logged_lines([&] { struct_print(grid_geom{}, flow_state{}, ss, true); }),
              std::vector<std::string>({"  Structures:                   ON", "    Number of Weirs:  2"}));
}

}  // namespace
}  // namespace qel
