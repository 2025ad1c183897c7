// Structure cards no one can mean, in a channel fed at its west end: an
// unknown method or schedule type, an empty value or a "/" where a value is
// needed, a structure without one of its values, a cell given to two
// structures, a cell outside the grid and values no structure can have each
// stop the run naming the card, its line and the value (or the structure and
// the card that counts it), and change no file the run reads.
#include <string>
#include <vector>

#include "hardening_fixture.hpp"

namespace qel::runtest::hardening {

namespace {

// The run cards and the two boundary blocks take lines 1 to 16; the
// structure cards begin at line 17.
const std::string channel_head =
    "GRID_FILE chan.cart\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN 0.1 hrs\n"
    "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
    "FLUX_VALUE 30\nEND\nBOUNDARY_END\n"
    "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n";

// A 20 x 3 channel of 100 m cells, 2 m deep (cells 1 to 60), fed at its
// west end and held at level 0 at its east end.
void channel(const fs::path& d) {
    // Cells are numbered along each row from the west, 20 to a row, so cells 20 apart share a
    // column: column 15 holds 15, 35 and 55. With 3 rows the last cell is 60, and 61 is the first
    // number outside the grid. A change of size here means recounting the cells in the blocks
    // below and the "cells 1 to 60" text of the expected messages.
    put(d, "chan.cart", channel_cart(20, 3, 100.0f, 2.0f));
    // Two strings of three cells: 1 21 41 is the west column, 20 40 60 the east one. Their order
    // counts, since channel_head gives the flux to string 1 and the constant level to string 2.
    put(d, "str.bid", "2\n3\n1 21 41\n3\n20 40 60\n");
}

// The lines of a block; `with` replaces the line that begins with a card
// word (an empty line drops it).
struct block {
    std::vector<std::string> lines;

    // Works on a new block, so the shared constants can serve many cases. A replaced line keeps
    // its place and later cards keep their numbers; a dropped one moves the later cards up by one.
    // The cases that drop a card therefore expect the line of a card above it (17 or 18), which
    // does not move. A word that opens no line gives back an unchanged copy.
    block with(const std::string& word, const std::string& line) const {
        block b;
        for (const std::string& l : lines) {
            // rfind with position 0 looks only at the start of the line, and the added space makes
            // the word match whole: CELLS finds "CELLS 15 35 55" but would not find "CELLSTRING
            // str.bid 1". The second test takes a card that stands alone, such as WEIR_END, which
            // has no space after it.
            if (l.rfind(word + " ", 0) == 0 || l == word) {
                if (!line.empty()) b.lines.push_back(line);
            } else {
                b.lines.push_back(l);
            }
        }
        return b;
    }
    block then(const std::string& line) const {
        block b = *this;
        // end() - 1 is the END card and insert places the line before it. The block needs at least
        // one line, since stepping back from the end of an empty vector is undefined.
        b.lines.insert(b.lines.end() - 1, line);
        return b;
    }
    std::string text() const {
        std::string t;
        for (const std::string& l : lines) t += l + "\n";
        return t;
    }
};

// A weir across the channel at column 15: CELLS on line 20, METH on 26.
const block weir = {{"WEIR_BEGIN", "NUMBER_WEIRS 1", "NUM_CELL_WEIRS 3", "CELLS 15 35 55",
                     "DISTRIBUTION_COEFFICIENT 1 1 1", "ORIENTATION 2", "TYPE 1", "FLOW_COEFFICIENT 0.5 0.5",
                     "CREST_ELEVATION -1", "METH 1", "WEIR_END"}};

// A tide gate at column 15: CELLS on line 20, METH on 26, a schedule block
// from line 27.
const block gate = {{"TIDE_GATE_BEGIN", "NUMBER_TIDE_GATE 1", "NUM_CELL_TIDE_GATE 3", "CELLS 15 35 55",
                     "DISTRIBUTION_COEFFICIENT 1 1 1", "ORIENTATION 2", "FLOW_COEFFICIENT 0.8 0.8",
                     "OPEN_HEIGHT 0.5", "BOTTOM_ELEVATION -2", "METH 1", "TIDE_GATE_END"}};

// A box culvert from cell 14 to cell 16.
const block culvert = {{"CULVERT_BEGIN", "NUMBER_CULVERTS 1", "CELLS 14 16", "TYPE BOX", "WIDTH 1",
                        "HEIGHT 1", "LENGTH 20", "INVERT_ELEVATIONS -2 -2", "OUTFLOW_ANGLES 0 0",
                        "CULVERT_END"}};

// Rubble mounds of a dataset with every property a constant.
const block rubble = {{"RUBBLE_MOUND_BEGIN", "RUBBLE_MOUND_DATASET mounds.h5 Mask",
                       "ROCK_DIAMETER_CONSTANT 0.5", "STRUCTURE_POROSITY_CONSTANT 0.4",
                       "STRUCTURE_BASE_DEPTH_CONSTANT 2", "FORCHHEIMER_COEFF_METHOD 1", "RUBBLE_MOUND_END"}};

const std::string gate_line = "TIDE_GATE 1 3 15 35 55 1 1 1 2 0.8 0.8 0.5 -2 1";

// A case of the structure cards `cards` (from line 17): exit status and the
// whole lines the console shows.
bad_input structure(const std::string& name, const std::string& cards, int status,
                    std::vector<std::string> lines) {
    // The values fill bad_input by position. The two empty strings are the cards placed before and
    // after the default ones; they go unused because the last value, a complete card file, is not
    // empty and is written as it stands. channel is the set-up step that writes the grid and the
    // strings. `cards` must end with a newline, or END_PARAMETERS would run on from its last card.
    bad_input c{name, "", "", status, std::move(lines), channel, channel_head + cards + "END_PARAMETERS\n"};
    return c;
}

// "Invalid Card Specification" of the card line `card` on line `line`.
std::vector<std::string> invalid(const std::string& card, const std::string& why, int line) {
    // The lines are looked for one by one, so `card` must repeat the card just as the file has it
    // and `why` must bring its own two leading spaces. `line` counts from the top of the card
    // file, head included.
    return {"ERROR: Invalid Card Specification: " + card, why,
            "  Line " + std::to_string(line) + " of c.qecards"};
}

// Starts with a space and ends with ": " because it stands between the structure's name and the
// refused value: "  WEIR_BEGIN: METH of weir 1" + meth_why + "0" makes the whole line. The block
// cards and the one-line cards share it.
const std::string meth_why = " must be 1 (discharge formula) or 2 (open channel): ";
// The message lists the same cards whichever one is missing, so the four gate cases share this
// line and differ in the first, which names the missing card.
const std::string gate_needs =
    "  A tide gate needs NUM_CELL_TIDE_GATE, CELLS, DISTRIBUTION_COEFFICIENT, ORIENTATION, FLOW_COEFFICIENT, "
    "OPEN_HEIGHT, BOTTOM_ELEVATION and METH";
const std::string weir_needs =
    "  A weir needs NUM_CELL_WEIRS, CELLS, DISTRIBUTION_COEFFICIENT, ORIENTATION, FLOW_COEFFICIENT, "
    "CREST_ELEVATION and METH";
// First of the five lines of a mapping failure. The cell, the card that gave it and the grid file
// follow, and mapping_check closes. The first and last are the same for each case, so the middle
// three show which structure is at fault.
const std::string mapping = "ERROR: Problem mapping cell from full grid to active";
const std::string mapping_check = "  Check all cell references including cell strings and structures.";

// A schedule block inside the gate block (SCHEDULE_BEGIN on line 27).
std::string scheduled_gate(const std::vector<std::string>& schedule) {
    block b = gate.then("SCHEDULE_BEGIN");
    // Each call inserts in front of TIDE_GATE_END, so the cards keep the order given.
    // ScheduleValuesBeforeTheirTypes depends on this, as it is refused for its order.
    for (const std::string& l : schedule) b = b.then(l);
    return b.then("SCHEDULE_END").text();
}

}  // namespace

// These cases run through the TEST_P of the same Hardening suite; googletest joins the two by the
// suite name, even across source files. No name function is given, so it numbers the cases by
// position, and one added in the middle renumbers those after it. The two cases with status 0 show
// that the weir, culvert and gate blocks are accepted, so a refusal further down can be put down
// to the changed card. In the first of them the gate moves to column 8, off the weir's cells.
INSTANTIATE_TEST_SUITE_P(
    Structures, Hardening,
    ::testing::Values(
        // ---- the cards as written run ----
        structure("WeirGateCulvertAsWrittenRun",
                  weir.text() + culvert.with("CELLS", "CELLS 3 5").text() +
                      gate.with("CELLS", "CELLS 8 28 48").text(),
                  0, {"    Number of Weirs:  1"}),
        structure("ScheduledGateRuns",
                  scheduled_gate({"OPERATION_TYPE DESIGNATED", "NUM_CONTROL_ELEMENT 4",
                                  "DES_OPEN_DURATION 0.5 1", "DES_START_TIME 0 2"}),
                  0, {"    Number of Tidal Gates:  1"}),

        // ---- a method or schedule type no one can mean ----
        structure("WeirMethZero", weir.with("METH", "METH 0").text(), 1,
                  invalid("METH 0", "  WEIR_BEGIN: METH of weir 1" + meth_why + "0", 26)),
        structure("WeirMethThree", weir.with("METH", "METH 3").text(), 1,
                  invalid("METH 3", "  WEIR_BEGIN: METH of weir 1" + meth_why + "3", 26)),
        structure("GateMethMinusOne", gate.with("METH", "METH -1").text(), 1,
                  invalid("METH -1", "  TIDE_GATE_BEGIN: METH of tide gate 1" + meth_why + "-1", 26)),
        structure("GateMethNinetyNine", gate.with("METH", "METH 99").text(), 1,
                  invalid("METH 99", "  TIDE_GATE_BEGIN: METH of tide gate 1" + meth_why + "99", 26)),
        structure("WeirMethSlash", weir.with("METH", "METH /").text(), 1,
                  invalid("METH /", "  METH: value 1 of 1 is missing: a \"/\" ends the values before it",
                          26)),
        structure("OneLineWeirMethThree", "WEIR 1 3 15 35 55 1 1 1 2 1 0.5 0.5 -1 3\n", 1,
                  invalid("WEIR 1 3 15 35 55 1 1 1 2 1 0.5 0.5 -1 3",
                          "  WEIR: METH of weir 1" + meth_why + "3", 17)),
        structure("OneLineGateMethZero", "TIDE_GATE 1 3 15 35 55 1 1 1 2 0.8 0.8 0.5 -2 0\n", 1,
                  invalid("TIDE_GATE 1 3 15 35 55 1 1 1 2 0.8 0.8 0.5 -2 0",
                          "  TIDE_GATE: METH of tide gate 1" + meth_why + "0", 17)),
        structure(
            "OneLineScheduleTypeZero", gate_line + "\nTIDE_GATE_OPERATION_SCHEDULE 0 0\n", 1,
            invalid("TIDE_GATE_OPERATION_SCHEDULE 0 0",
                    "  TIDE_GATE_OPERATION_SCHEDULE: the operation type of tide gate 1 must be 1 (REGULAR), "
                    "2 (DESIGNATED), 3 (EBB) or 4 (always open): 0",
                    18)),
        structure(
            "OneLineScheduleTypeSeven", gate_line + "\nTIDE_GATE_OPERATION_SCHEDULE 7 0\n", 1,
            invalid("TIDE_GATE_OPERATION_SCHEDULE 7 0",
                    "  TIDE_GATE_OPERATION_SCHEDULE: the operation type of tide gate 1 must be 1 (REGULAR), "
                    "2 (DESIGNATED), 3 (EBB) or 4 (always open): 7",
                    18)),
        structure(
            "OneLineScheduleTypeMinusOne", gate_line + "\nTIDE_GATE_OPERATION_SCHEDULE -1 0\n", 1,
            invalid("TIDE_GATE_OPERATION_SCHEDULE -1 0",
                    "  TIDE_GATE_OPERATION_SCHEDULE: the operation type of tide gate 1 must be 1 (REGULAR), "
                    "2 (DESIGNATED), 3 (EBB) or 4 (always open): -1",
                    18)),

        // ---- an empty value or a "/" where a value is needed ----
        structure(
            "WeirDistributionWithAnEmptyValue",
            weir.with("DISTRIBUTION_COEFFICIENT", "DISTRIBUTION_COEFFICIENT 1,,1").text(), 1,
            invalid("DISTRIBUTION_COEFFICIENT 1,,1",
                    "  DISTRIBUTION_COEFFICIENT: value 2 of 3 is missing: nothing stands between two commas",
                    21)),
        structure("GateFlowCoefficientCutBySlash",
                  gate.with("FLOW_COEFFICIENT", "FLOW_COEFFICIENT 0.8 /").text(), 1,
                  invalid("FLOW_COEFFICIENT 0.8 /",
                          "  FLOW_COEFFICIENT: value 2 of 2 is missing: a \"/\" ends the values before it",
                          23)),
        structure("WeirCrestSlash", weir.with("CREST_ELEVATION", "CREST_ELEVATION /").text(), 1,
                  invalid("CREST_ELEVATION /",
                          "  CREST_ELEVATION: value 1 of 1 is missing: a \"/\" ends the values before it",
                          25)),
        structure("GateBottomElevationEmpty", gate.with("BOTTOM_ELEVATION", "BOTTOM_ELEVATION ,,-2").text(),
                  1,
                  invalid("BOTTOM_ELEVATION ,,-2",
                          "  BOTTOM_ELEVATION: value 1 of 1 is missing: nothing stands between two commas",
                          25)),
        structure("OneLineWeirWithAnEmptyCoefficient", "WEIR 1 3 15 35 55 1,,1 2 1 0.5 0.5 -1 1\n", 1,
                  invalid("WEIR 1 3 15 35 55 1,,1 2 1 0.5 0.5 -1 1",
                          "  WEIR: value 7 of 14 is missing: nothing stands between two commas", 17)),

        // ---- schedules read by card ----
        structure("RegularDurationBelowZero",
                  scheduled_gate({"OPERATION_TYPE REGULAR", "NUM_CONTROL_ELEMENT 3", "REG_START_TIME 0",
                                  "REG_OPEN_FREQUENCY 12", "REG_OPEN_DURATION -3"}),
                  1,
                  invalid("REG_OPEN_DURATION -3",
                          "  Tide gate 1: REG_OPEN_DURATION must be from 0 to 1000000: -3.0", 32)),
        structure("DesignatedDurationBelowZero",
                  scheduled_gate({"OPERATION_TYPE DESIGNATED", "NUM_CONTROL_ELEMENT 4", "DES_START_TIME 0 2",
                                  "DES_OPEN_DURATION 1 -1"}),
                  1,
                  invalid("DES_OPEN_DURATION 1 -1",
                          "  Tide gate 1: DES_OPEN_DURATION must be from 0 to 1000000: -1.0", 31)),
        structure("DesignatedGateWithoutControlElements",
                  scheduled_gate({"OPERATION_TYPE DESIGNATED", "NUM_CONTROL_ELEMENT 0"}), 1,
                  {"ERROR: Invalid tide-gate schedule in the SCHEDULE_BEGIN block",
                   "  Tide gate 1: a DESIGNATED schedule needs a start and a duration for each window, 2 or "
                   "more control elements in pairs: 0 given",
                   "  Line 27 of c.qecards"}),
        structure("RegularGateWithoutItsDuration",
                  scheduled_gate({"OPERATION_TYPE REGULAR", "NUM_CONTROL_ELEMENT 3", "REG_OPEN_FREQUENCY 12",
                                  "REG_START_TIME 0"}),
                  1,
                  {"ERROR: Invalid tide-gate schedule in the SCHEDULE_BEGIN block",
                   "  Tide gate 1: the REGULAR schedule has no REG_OPEN_DURATION", "  Line 27 of c.qecards"}),
        structure(
            "ScheduleValuesBeforeTheirTypes",
            scheduled_gate({"NUM_CONTROL_ELEMENT 4", "DES_START_TIME 0 2", "OPERATION_TYPE DESIGNATED"}), 1,
            invalid("DES_START_TIME 0 2",
                    "  DES_START_TIME before OPERATION_TYPE: the values go to the gates of their type", 29)),
        structure("OneLineScheduleDurationBelowZero", gate_line + "\nTIDE_GATE_OPERATION_SCHEDULE 2 2 5 -1\n",
                  1,
                  invalid("TIDE_GATE_OPERATION_SCHEDULE 2 2 5 -1",
                          "  Tide gate 1: DES_OPEN_DURATION must be from 0 to 1000000: -1.0", 18)),

        // ---- a structure without one of its values ----
        structure("GateWithoutFlowCoefficient", gate.with("FLOW_COEFFICIENT", "").text(), 1,
                  {"ERROR: Tide gate 1 has no FLOW_COEFFICIENT", gate_needs,
                   "  Card: NUMBER_TIDE_GATE, line 18 of c.qecards"}),
        structure("GateWithoutOpenHeight", gate.with("OPEN_HEIGHT", "").text(), 1,
                  {"ERROR: Tide gate 1 has no OPEN_HEIGHT", gate_needs,
                   "  Card: NUMBER_TIDE_GATE, line 18 of c.qecards"}),
        structure("GateWithoutBottomElevation", gate.with("BOTTOM_ELEVATION", "").text(), 1,
                  {"ERROR: Tide gate 1 has no BOTTOM_ELEVATION", gate_needs,
                   "  Card: NUMBER_TIDE_GATE, line 18 of c.qecards"}),
        structure("GateWithoutMeth", gate.with("METH", "").text(), 1,
                  {"ERROR: Tide gate 1 has no METH", gate_needs,
                   "  Card: NUMBER_TIDE_GATE, line 18 of c.qecards"}),
        structure("WeirWithoutCrest", weir.with("CREST_ELEVATION", "").text(), 1,
                  {"ERROR: Weir 1 has no CREST_ELEVATION", weir_needs,
                   "  Card: NUMBER_WEIRS, line 18 of c.qecards"}),
        structure("WeirWithoutFlowCoefficient", weir.with("FLOW_COEFFICIENT", "").text(), 1,
                  {"ERROR: Weir 1 has no FLOW_COEFFICIENT", weir_needs,
                   "  Card: NUMBER_WEIRS, line 18 of c.qecards"}),
        structure("WeirWithoutDistribution", weir.with("DISTRIBUTION_COEFFICIENT", "").text(), 1,
                  {"ERROR: Weir 1 has no DISTRIBUTION_COEFFICIENT", weir_needs,
                   "  Card: NUMBER_WEIRS, line 18 of c.qecards"}),
        structure("WeirWithoutCells", weir.with("CELLS", "").text(), 1,
                  {"ERROR: Weir 1 has no CELLS", weir_needs, "  Card: NUMBER_WEIRS, line 18 of c.qecards"}),

        // ---- a cell given to two structures ----
        structure(
            "RubbleMoundCellGivenTwice", "RUBBLE_MOUND 1 3 15 35 15 0.5 0.4 1\n", 1,
            invalid("RUBBLE_MOUND 1 3 15 35 15 0.5 0.4 1",
                    "  RUBBLE_MOUND: cell 15 is listed twice (in mound 1 and in mound 1); a cell belongs to "
                    "one mound once",
                    17)),
        structure(
            "RubbleMoundCellInTwoMounds", "RUBBLE_MOUND 2 2 4 15 35 35 55 0.5 0.4 1 0.5 0.4 1\n", 1,
            invalid("RUBBLE_MOUND 2 2 4 15 35 35 55 0.5 0.4 1 0.5 0.4 1",
                    "  RUBBLE_MOUND: cell 35 is listed twice (in mound 1 and in mound 2); a cell belongs to "
                    "one mound once",
                    17)),
        structure("WeirCellIsACulvertEnd", weir.text() + culvert.with("CELLS", "CELLS 14 15").text(), 1,
                  {"ERROR: Cell 15 is a cell of weir 1 and an end of culvert 1",
                   "  Weir: WEIR_BEGIN CELLS, line 20 of c.qecards",
                   "  Culvert: CULVERT_BEGIN CELLS, line 30 of c.qecards",
                   "  A culvert's ends are cells of the open channel, not cells of a gate or weir."}),
        structure("GateCellIsACulvertEnd", culvert.with("CELLS", "CELLS 55 14").text() + gate.text(), 1,
                  {"ERROR: Cell 55 is a cell of tide gate 1 and an end of culvert 1",
                   "  Tide gate: TIDE_GATE_BEGIN CELLS, line 30 of c.qecards",
                   "  Culvert: CULVERT_BEGIN CELLS, line 19 of c.qecards",
                   "  A culvert's ends are cells of the open channel, not cells of a gate or weir."}),

        // ---- rubble-mound blocks without what they need ----
        structure(
            "RubbleMoundDiameterConstantZero",
            rubble.with("ROCK_DIAMETER_CONSTANT", "ROCK_DIAMETER_CONSTANT 0").text(), 1,
            invalid("ROCK_DIAMETER_CONSTANT 0",
                    "  ROCK_DIAMETER_CONSTANT must be above 0 where no ROCK_DIAMETER_DATASET is given: 0.0",
                    19)),
        structure(
            "RubbleMoundPorosityConstantBelowZero",
            rubble.with("STRUCTURE_POROSITY_CONSTANT", "STRUCTURE_POROSITY_CONSTANT -0.4").text(), 1,
            invalid("STRUCTURE_POROSITY_CONSTANT -0.4",
                    "  STRUCTURE_POROSITY_CONSTANT must be above 0 where no STRUCTURE_POROSITY_DATASET is "
                    "given: -0.4",
                    20)),
        structure("RubbleMoundWithoutConstants",
                  "RUBBLE_MOUND_BEGIN\nRUBBLE_MOUND_DATASET mounds.h5 Mask\nRUBBLE_MOUND_END\n", 1,
                  {"ERROR: The rubble mounds have no rock diameter",
                   "  Give ROCK_DIAMETER_CONSTANT (above 0) or ROCK_DIAMETER_DATASET",
                   "  Block: RUBBLE_MOUND_BEGIN, line 17 of c.qecards"}),
        structure("RubbleMoundWithoutItsDataset", rubble.with("RUBBLE_MOUND_DATASET", "").text(), 1,
                  {"ERROR: The rubble mounds have no RUBBLE_MOUND_DATASET",
                   "  The dataset's cells above 0 are the mound cells",
                   "  Block: RUBBLE_MOUND_BEGIN, line 17 of c.qecards"}),

        // ---- a cell outside the grid ----
        // each named with the card that gave it and the grid file that has
        // no such active cell
        structure("WeirCellOutsideTheGrid", weir.with("CELLS", "CELLS 15 35 61").text(), 1,
                  {mapping, "  Cell: 61", "  Card: WEIR_BEGIN CELLS, line 20 of c.qecards",
                   "  Grid: chan.cart, cells 1 to 60: cell 61 is not one of them", mapping_check}),
        structure("CulvertEndOutsideTheGrid", culvert.with("CELLS", "CELLS 14 61").text(), 1,
                  {mapping, "  Cell: 61", "  Card: CULVERT_BEGIN CELLS, line 19 of c.qecards",
                   "  Grid: chan.cart, cells 1 to 60: cell 61 is not one of them", mapping_check}),
        structure("RubbleMoundCellOutsideTheGrid", "RUBBLE_MOUND 1 2 15 61 0.5 0.4 1\n", 1,
                  {mapping, "  Cell: 61", "  Card: RUBBLE_MOUND, line 17 of c.qecards",
                   "  Grid: chan.cart, cells 1 to 60: cell 61 is not one of them", mapping_check}),
        // the grid file made a gate's cell inactive
        [] {
            // A lambda called on the spot, because this case needs a set-up step of its own and
            // Values takes finished objects. structure() fills in the whole case with channel as
            // its set-up, and only that member is replaced afterwards. Cell 35 is the gate's
            // middle cell and lies within 1 to 60, so the grid line must say "is inactive" and not
            // "is not one of them".
            bad_input c = structure("GateCellInactiveInTheGrid", gate.text(), 1,
                                    {mapping, "  Cell: 35", "  Card: TIDE_GATE_BEGIN CELLS, line 20 of c.qecards",
                                     "  Grid: chan.cart, cells 1 to 60: cell 35 is inactive", mapping_check});
            c.setup = [](const fs::path& d) {
                // Needed for str.bid, which the boundary cards name. It has to come first: called
                // after the put below, it would write the plain grid over the edited one.
                channel(d);
                // The arguments must stay equal to those in channel(), so that the flag of cell 35
                // is the one difference from the grid of the other cases.
                std::string cart = channel_cart(20, 3, 100.0f, 2.0f);
                // the activity flags follow their begin card, cell 35 is the 35th
                std::size_t at = cart.find("GRID_ACTIVITY_BEGIN\n") + 20;
                // The 20 added above is the length of "GRID_ACTIVITY_BEGIN" with its newline, so
                // `at` begins on the flag of cell 1. Each pass steps to the start of the next
                // line, and the 34 passes from k = 1 to 34 end on the flag of cell 35. This needs
                // one flag to a line, in cell order.
                for (int k = 1; k < 35; ++k) at = cart.find('\n', at) + 1;
                // Replaces one character by one, so the flag must be a single digit; the number of
                // values in the block stays as it was.
                cart.replace(at, 1, "0");
                put(d, "chan.cart", cart);
            };
            return c;
        }(),

        // ---- values no structure can have ----
        structure("WeirCrestFarAbove", weir.with("CREST_ELEVATION", "CREST_ELEVATION 1e30").text(), 1,
                  invalid("CREST_ELEVATION 1e30",
                          "  WEIR_BEGIN: CREST_ELEVATION of weir 1 must be from -10000 to 10000: 1.0E+30",
                          25)),
        structure("GateBottomFarBelow", gate.with("BOTTOM_ELEVATION", "BOTTOM_ELEVATION -1e30").text(), 1,
                  invalid("BOTTOM_ELEVATION -1e30",
                          "  TIDE_GATE_BEGIN: BOTTOM_ELEVATION of tide gate 1 must be from -10000 to 10000: "
                          "-1.0E+30",
                          25)),
        structure(
            "GateOpenHeightHuge", gate.with("OPEN_HEIGHT", "OPEN_HEIGHT 1e30").text(), 1,
            invalid("OPEN_HEIGHT 1e30",
                    "  TIDE_GATE_BEGIN: OPEN_HEIGHT of tide gate 1 must be above 0 and at most 100: 1.0E+30",
                    24)),
        structure("GateFlowCoefficientHuge",
                  gate.with("FLOW_COEFFICIENT", "FLOW_COEFFICIENT 1e30 0.8").text(), 1,
                  invalid("FLOW_COEFFICIENT 1e30 0.8",
                          "  TIDE_GATE_BEGIN: FLOW_COEFFICIENT of tide gate 1 must be 0 or from 0.001 to 10: "
                          "1.0E+30",
                          23)),
        structure("WeirDistributionTiny",
                  weir.with("DISTRIBUTION_COEFFICIENT", "DISTRIBUTION_COEFFICIENT 1 1e-45 1").text(), 1,
                  invalid("DISTRIBUTION_COEFFICIENT 1 1e-45 1",
                          "  WEIR_BEGIN: DISTRIBUTION_COEFFICIENT of cell 2 must be 0 or from 0.001 to 10: "
                          "1.0E-45",
                          21)),
        structure("CulvertLengthHuge", culvert.with("LENGTH", "LENGTH 1e30").text(), 1,
                  invalid("LENGTH 1e30",
                          "  CULVERT_BEGIN: LENGTH of culvert 1 must be above 0 and at most 10000: "
                          "1.0E+30",
                          23)),
        structure(
            "CulvertInvertFarBelow", culvert.with("INVERT_ELEVATIONS", "INVERT_ELEVATIONS -2 -1e30").text(),
            1,
            invalid("INVERT_ELEVATIONS -2 -1e30",
                    "  CULVERT_BEGIN: INVERT_ELEVATIONS of culvert 1 must be from -10000 to 10000: -1.0E+30",
                    24)),
        structure("CulvertEntryLossHuge", culvert.then("ENTRY_HEAD_LOSSES 1e30 0.5").text(), 1,
                  invalid("ENTRY_HEAD_LOSSES 1e30 0.5",
                          "  CULVERT_BEGIN: ENTRY_HEAD_LOSSES of culvert 1 must be from 0 to 100: 1.0E+30",
                          26)),
        structure(
            "CulvertManningHuge", culvert.then("MANNINGS_COEFFICIENT 1e30").text(), 1,
            invalid("MANNINGS_COEFFICIENT 1e30",
                    "  CULVERT_BEGIN: MANNINGS_COEFFICIENT of culvert 1 must be from 0.001 to 1: 1.0E+30",
                    26)),
        structure(
            "OneLineRubbleDiameterTiny", "RUBBLE_MOUND 1 2 15 35 1e-45 0.4 1\n", 1,
            invalid("RUBBLE_MOUND 1 2 15 35 1e-45 0.4 1",
                    "  RUBBLE_MOUND: the rock diameter of rubble mound 1 must be from 0.001 to 10: 1.0E-45",
                    17)),
        structure("RubbleDiameterConstantHuge",
                  rubble.with("ROCK_DIAMETER_CONSTANT", "ROCK_DIAMETER_CONSTANT 1e30").text(), 1,
                  invalid("ROCK_DIAMETER_CONSTANT 1e30",
                          "  ROCK_DIAMETER_CONSTANT must be from 0.001 to 10: 1.0E+30", 19))));

}  // namespace qel::runtest::hardening
