// Structure cards a run cannot mean, each in a channel fed at its west end:
// the run stops with an error that names the block, the card, its line and
// the value or cell, before the first step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;

class StructureInputs : public qel::runtest::program_fixture {
protected:
    StructureInputs() : program_fixture("qel_structure_inputs_") {}
};

struct bad_structure {
    const char* name;
    std::string block;  // the structure cards
    Lines error;        // the error's lines, from its first
};

const std::string weir_head = "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 3\n";
const std::string weir_tail = "ORIENTATION 2\nTYPE 1\nCREST_ELEVATION -1\nMETH 1\nWEIR_END\n";
const std::string gate_head = "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 3\n";
const std::string gate_tail = "ORIENTATION 2\nBOTTOM_ELEVATION -2\nMETH 1\nTIDE_GATE_END\n";
const std::string culvert_tail =
    "TYPE BOX\nWIDTH 1\nHEIGHT 1\nLENGTH 20\nINVERT_ELEVATIONS -2 -2\nOUTFLOW_ANGLES 0 0\nCULVERT_END\n";

// The structure cards begin at line 17 of the card file (the run cards and
// the two boundary blocks take lines 1 to 16).
std::vector<bad_structure> bad_structures() {
    return {
        {"WeirCellListedTwice",
         weir_head + "CELLS 15 45 45\nDISTRIBUTION_COEFFICIENT 1 1 1\nFLOW_COEFFICIENT 0.5 0.5\n" + weir_tail,
         {"ERROR: Invalid Card Specification: CELLS 15 45 45",
          "  WEIR_BEGIN: cell 45 is listed twice (entries 2 and 3); a cell belongs to one structure once",
          "  Line 20 of chan.qecards"}},
        {"NegativeWeirFlowCoefficient",
         weir_head + "CELLS 15 35 55\nDISTRIBUTION_COEFFICIENT 1 1 1\nFLOW_COEFFICIENT -0.5 0.5\n" +
             weir_tail,
         {"ERROR: Invalid Card Specification: FLOW_COEFFICIENT -0.5 0.5",
          "  WEIR_BEGIN: FLOW_COEFFICIENT of weir 1 must be at least 0: -0.5", "  Line 22 of chan.qecards"}},
        {"NegativeWeirDistributionCoefficient",
         weir_head + "CELLS 15 35 55\nDISTRIBUTION_COEFFICIENT 1 -1 1\nFLOW_COEFFICIENT 0.5 0.5\n" +
             weir_tail,
         {"ERROR: Invalid Card Specification: DISTRIBUTION_COEFFICIENT 1 -1 1",
          "  WEIR_BEGIN: DISTRIBUTION_COEFFICIENT of cell 2 must be at least 0: -1.0",
          "  Line 21 of chan.qecards"}},
        {"NegativeGateOpenHeight",
         gate_head +
             "CELLS 15 35 55\nDISTRIBUTION_COEFFICIENT 1 1 1\nFLOW_COEFFICIENT 0.8 0.8\nOPEN_HEIGHT -0.5\n" +
             gate_tail,
         {"ERROR: Invalid Card Specification: OPEN_HEIGHT -0.5",
          "  TIDE_GATE_BEGIN: OPEN_HEIGHT of tide gate 1 must be above 0: -0.5",
          "  Line 23 of chan.qecards"}},
        {"NegativeGateFlowCoefficient",
         gate_head +
             "CELLS 15 35 55\nDISTRIBUTION_COEFFICIENT 1 1 1\nFLOW_COEFFICIENT 0.8 -0.8\nOPEN_HEIGHT 0.5\n" +
             gate_tail,
         {"ERROR: Invalid Card Specification: FLOW_COEFFICIENT 0.8 -0.8",
          "  TIDE_GATE_BEGIN: FLOW_COEFFICIENT of tide gate 1 must be at least 0: -0.8",
          "  Line 22 of chan.qecards"}},
        {"CulvertWithBothEndsInOneCell",
         "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nCELLS 46 46\n" + culvert_tail,
         {"ERROR: Invalid Card Specification: CELLS 46 46",
          "  CULVERT_BEGIN: culvert 1 has both ends in cell 46; its ends are two cells",
          "  Line 19 of chan.qecards"}},
        {"CulvertEndCellZero",
         "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nCELLS 0 46\n" + culvert_tail,
         {"ERROR: Invalid Card Specification: CELLS 0 46",
          "  CULVERT_BEGIN: end 1 of culvert 1 must be a cell id of 1 or more: 0",
          "  Line 19 of chan.qecards"}},
        {"WeirAndGateOnTheSameCells",
         weir_head + "CELLS 15 35 55\nDISTRIBUTION_COEFFICIENT 1 1 1\nFLOW_COEFFICIENT 0.5 0.5\n" +
             weir_tail + gate_head +
             "CELLS 15 35 55\nDISTRIBUTION_COEFFICIENT 1 1 1\nFLOW_COEFFICIENT 0.8 0.8\n"
             "OPEN_HEIGHT 0.5\n" +
             gate_tail,
         {"ERROR: Cell 15 is a cell of tide gate 1 and of weir 1",
          "  Tide gate: TIDE_GATE_BEGIN CELLS, line 31 of chan.qecards",
          "  Weir: WEIR_BEGIN CELLS, line 20 of chan.qecards", "  A cell is a cell of one gate or weir."}},
        {"OneLineWeirWithANegativeCoefficient",
         "WEIR 1 3 15 35 55 1 1 1 2 1 -0.5 0.5 -1 1\n",
         {"ERROR: Invalid Card Specification: WEIR 1 3 15 35 55 1 1 1 2 1 -0.5 0.5 -1 1",
          "  WEIR: FLOW_COEFFICIENT of weir 1 must be at least 0: -0.5", "  Line 17 of chan.qecards"}},
    };
}

TEST_F(StructureInputs, EachIsRefusedNamingItsBlockCardLineAndValue) {
    for (const bad_structure& c : bad_structures()) {
        SCOPED_TRACE(c.name);
        clear();
        const std::string ends = write_fed_channel();
        write("chan.qecards", "GRID_FILE chan.cart\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN 0.1 hrs\n" + ends +
                                  c.block + "END_PARAMETERS\n");
        ASSERT_EQ(run("chan.qecards"), 1) << "see " << (dir_ / "stdout.txt");
        const Lines l = lines("stdout.txt");
        const long k = find(l, c.error.front());
        ASSERT_GE(k, 0) << "see " << (dir_ / "stdout.txt");
        ASSERT_LE(static_cast<std::size_t>(k) + c.error.size(), l.size());
        EXPECT_EQ(Lines(l.begin() + k, l.begin() + k + static_cast<long>(c.error.size())), c.error);
        // no step was taken
        EXPECT_EQ(count("stdout.txt", "ntime=       1,  dt=  30.000, time= 3.00000E+01"), 0);
    }
}

}  // namespace
