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

    // The run of `cards` stops at set-up with `error`, line for line, before
    // its first step.
    void expect_refused(const std::string& cards, const Lines& error) {
        ASSERT_EQ(run(cards), 1) << "see " << (dir_ / "stdout.txt");
        const Lines l = lines("stdout.txt");
        const long k = find(l, error.front());
        ASSERT_GE(k, 0) << "see " << (dir_ / "stdout.txt");
        ASSERT_LE(static_cast<std::size_t>(k) + error.size(), l.size());
        EXPECT_EQ(Lines(l.begin() + k, l.begin() + k + static_cast<long>(error.size())), error);
        EXPECT_EQ(count("stdout.txt", "ntime=       1,  dt=  30.000, time= 3.00000E+01"), 0);
    }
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
          "  WEIR_BEGIN: FLOW_COEFFICIENT of weir 1 must be 0 or from 0.001 to 10: -0.5", "  Line 22 of chan.qecards"}},
        {"NegativeWeirDistributionCoefficient",
         weir_head + "CELLS 15 35 55\nDISTRIBUTION_COEFFICIENT 1 -1 1\nFLOW_COEFFICIENT 0.5 0.5\n" +
             weir_tail,
         {"ERROR: Invalid Card Specification: DISTRIBUTION_COEFFICIENT 1 -1 1",
          "  WEIR_BEGIN: DISTRIBUTION_COEFFICIENT of cell 2 must be 0 or from 0.001 to 10: -1.0",
          "  Line 21 of chan.qecards"}},
        {"NegativeGateOpenHeight",
         gate_head +
             "CELLS 15 35 55\nDISTRIBUTION_COEFFICIENT 1 1 1\nFLOW_COEFFICIENT 0.8 0.8\nOPEN_HEIGHT -0.5\n" +
             gate_tail,
         {"ERROR: Invalid Card Specification: OPEN_HEIGHT -0.5",
          "  TIDE_GATE_BEGIN: OPEN_HEIGHT of tide gate 1 must be above 0 and at most 100: -0.5",
          "  Line 23 of chan.qecards"}},
        {"NegativeGateFlowCoefficient",
         gate_head +
             "CELLS 15 35 55\nDISTRIBUTION_COEFFICIENT 1 1 1\nFLOW_COEFFICIENT 0.8 -0.8\nOPEN_HEIGHT 0.5\n" +
             gate_tail,
         {"ERROR: Invalid Card Specification: FLOW_COEFFICIENT 0.8 -0.8",
          "  TIDE_GATE_BEGIN: FLOW_COEFFICIENT of tide gate 1 must be 0 or from 0.001 to 10: -0.8",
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
          "  WEIR: FLOW_COEFFICIENT of weir 1 must be 0 or from 0.001 to 10: -0.5", "  Line 17 of chan.qecards"}},
    };
}

TEST_F(StructureInputs, EachIsRefusedNamingItsBlockCardLineAndValue) {
    for (const bad_structure& c : bad_structures()) {
        SCOPED_TRACE(c.name);
        clear();
        const std::string ends = write_fed_channel();
        write("chan.qecards", "GRID_FILE chan.cart\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN 0.1 hrs\n" + ends +
                                  c.block + "END_PARAMETERS\n");
        expect_refused("chan.qecards", c.error);
    }
}

}  // namespace

namespace {

// A basin of 4 x 2 square elements of 100 m, 5 m deep, as a 2dm mesh.
std::string basin_mesh() {
    std::string f = "MESH2D\n";
    int e = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) {
            const int a = 1 + i + 5 * j;
            f += "E4Q " + std::to_string(++e) + " " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                 std::to_string(a + 6) + " " + std::to_string(a + 5) + " 1\n";
        }
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 4; ++i)
            f += "ND " + std::to_string(1 + i + 5 * j) + " " + std::to_string(100 * i) + " " +
                 std::to_string(100 * j) + " 5\n";
    return f;
}

// A gate or a weir works across the side codes of its cells' faces, which a
// mesh has not: on a mesh the run stops naming the structure's cells card
// and its line, before the first step. A culvert runs there (see the
// structure water tests).
TEST_F(StructureInputs, GateOrWeirOnAMeshIsRefusedNamingItsCard) {
    const std::string why =
        "  A tide gate or weir passes water across the ORIENTATION face of its cells and the opposite face, "
        "which only the cells of a Cartesian or telescoping grid have; on a mesh join the two sides by a "
        "culvert.";
    const std::vector<bad_structure> cases = {
        {"GateBlock",
         "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 2\nCELLS 2 6\nDISTRIBUTION_COEFFICIENT 1 "
         "1\n"
         "FLOW_COEFFICIENT 0.8 0.8\nOPEN_HEIGHT 0.5\nORIENTATION 2\nBOTTOM_ELEVATION -2\nMETH 1\n"
         "TIDE_GATE_END\n",
         {"ERROR: Tide gate 1 cannot sit on an unstructured mesh",
          "  Card: TIDE_GATE_BEGIN CELLS, line 7 of mesh.qecards", why}},
        {"OneLineWeir",
         "WEIR 1 2 2 6 1 1 2 1 0.5 0.5 -1 1\n",
         {"ERROR: Weir 1 cannot sit on an unstructured mesh", "  Card: WEIR, line 4 of mesh.qecards", why}},
    };
    for (const bad_structure& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        write("basin.2dm", basin_mesh());
        write("mesh.qecards", "GRID_FILE basin.2dm\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN 0.1 hrs\n" + c.block +
                                  "END_PARAMETERS\n");
        expect_refused("mesh.qecards", c.error);
    }
}

// A culvert joins two cells, which a mesh has as any grid: it runs there
// (the set-up once stopped with a crash mapping its cells), and in still
// water it passes nothing in every step.
TEST_F(StructureInputs, CulvertOnAMeshRunsAndStillWaterStaysStill) {
    write("basin.2dm", basin_mesh());
    write("mesh.qecards",
          "GRID_FILE basin.2dm\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN 0.1 hrs\nCULVERT_BEGIN\n"
          "NUMBER_CULVERTS 1\nCELLS 1 8\nTYPE BOX\nWIDTH 1\nHEIGHT 1\nLENGTH 20\n"
          "INVERT_ELEVATIONS -5 -5\nOUTFLOW_ANGLES 0 0\nCULVERT_END\nEND_PARAMETERS\n");
    ASSERT_EQ(run("mesh.qecards"), 0) << "see " << (dir_ / "stdout.txt");
    // 0.1 h of 30 s steps
    EXPECT_EQ(count("stdout.txt", "   Culvert    1 Flow     0.00000 m^3/s"), 12);
}

}  // namespace
