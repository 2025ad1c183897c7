// Every block reader of the card file names a line whose first word it does
// not take: the word, the block (as its begin card wrote it) and the line.
// The cards go through the flow card loop with the whole chain of card
// routines, as in a run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/tide_table.hpp"
#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "run/card_loop.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

class BlockUnknownCards : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qel_blockcards_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        diag_set_console_input(nullptr, false);
        put("str.bid", "1\n2\n1 2\n");
        put("coarse_grid.h5", "");
        put("coarse_grid.qecards", "");
        put("stations.txt", station_file());
    }
    void TearDown() override {
        diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }

    void put(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A station database of one station (id 101) with every constituent.
    static std::string station_file() {
        std::ostringstream s;
        s << "Station database\nheader 2\nheader 3\n1 \"Sandy Hook\" 101 40.0 -74.0";
        for (int k = 1; k <= ntide_const; ++k) s << " " << 10 * k << " 0.1";
        s << "\n";
        return s.str();
    }

    // Runs the card loop on the text (the log afresh); true when it ended
    // without a fatal error.
    bool run(const std::string& text) {
        fs::remove(dir_ / "QEL_DIAG.txt");
        put("case.qecards", text);
        auto m = std::make_unique<model>();
        m->run.flow_path = dir_.string() + "/";
        std::ostringstream out;
        auto* old = std::cout.rdbuf(out.rdbuf());
        bool ok = true;
        try {
            card_loop(path("case.qecards"), flow_card_chain(), *m);
        } catch (const fatal&) {
            ok = false;
        }
        std::cout.rdbuf(old);
        return ok;
    }

    std::vector<std::string> log() const { return testfiles::text_lines(dir_ / "QEL_DIAG.txt"); }
    // True when the log holds these lines one after the other.
    bool log_has(const std::vector<std::string>& lines) const { return testfiles::holds_run(log(), lines); }
    std::string log_text() const {
        std::string s;
        for (const std::string& l : log()) s += l + "\n";
        return s;
    }

    // "  Line <n> of <card file>"
    std::string at(int line) const {
        return "  Line " + std::to_string(line) + " of " + path("case.qecards");
    }
    // The warning of a block reader for an unknown word.
    std::vector<std::string> unknown(const std::string& word, const std::string& block, int line) const {
        return {"WARNING: Card " + word + " not recognised in block " + block + "; the line is ignored",
                at(line)};
    }

    fs::path dir_;
};

// A boundary block on the string of str.bid around the lines given.
std::string boundary(const std::string& dir, const std::string& body) {
    return "BOUNDARY_BEGIN\nCELLSTRING " + dir + "/str.bid 1\n" + body + "BOUNDARY_END\n";
}

TEST_F(BlockUnknownCards, EveryBlockReaderWarnsOfAWordItDoesNotTake) {
    const std::string d = dir_.string();
    const std::string level = "WSE_BEGIN\nWSE_CONSTANT 0.0\nEND\n";
    struct reader_case {
        std::string block;  // the block as the message names it
        std::string text;   // the card file
        std::string word;   // the misspelt word
        int line;           // its line
    };
    const reader_case cases[] = {
        {"BOUNDARY_BEGIN", boundary(d, "NAM north\n" + level), "NAM", 3},
        {"FLUX_BEGIN", boundary(d, "FLUX_BEGIN\nFLUX_VALUE 10\nFLUX_UNIT m^3/s\nEND\n"), "FLUX_UNIT", 5},
        {"VEL_BEGIN", boundary(d, "VEL_BEGIN\nVEL_DATTA vel.tsd\nEND\n" + level), "VEL_DATTA", 4},
        {"TIDAL_BEGIN", boundary(d, "TIDAL_BEGIN\nCONSTITUENT M2 0.5 10\nCONSTITUANT S2 0.1 20\nEND\n"),
         "CONSTITUANT", 5},
        {"HARMONIC_BEGIN", boundary(d, "HARMONIC_BEGIN\nHARMONIC 28.984104 1.0 0.0\nHARMONIK 14.5 0.2 0\nEND\n"),
         "HARMONIK", 5},
        {"TIDAL_STATION_BEGIN",
         boundary(d, "TIDAL_STATION_BEGIN\nDATABASE_NAME " + d +
                         "/stations.txt\nSTATION_ID 101\nLATTITUDE 40\nEND\n"),
         "LATTITUDE", 6},
        {"PARENT_BEGIN",
         boundary(
             d, "WSE_BEGIN\nWSE_NEST\nEND\nPARENT_BEGIN\nGRID_FILE " + d + "/coarse_grid.h5\nORDR 2\nEND\n"),
         "ORDR", 8},
        {"TIDAL_DATABASE_BEGIN",
         boundary(d,
                  "WSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nEND\nTIDAL_DATABASE_BEGIN\nNAME EC2001\n"
                  "CONSTITUENT 1 M2\nEND\n"),
         "CONSTITUENT", 8},
        {"TIDAL_CONSTITUENTS_BEGIN",
         // (a TIDAL_CONSTITUENT_ line naming no constituent of the table ends the run)
         "TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 10\nTIDAL_CONST_K1 1 2\n"
         "TIDAL_CONSTITUENTS_END\n",
         "TIDAL_CONST_K1", 3},
        {"WIND_CURVE_BEGIN", "WIND_CURVE_BEGIN\nWIND_FACTR 1.2\nWIND_CURVE_END\n", "WIND_FACTR", 2},
        {"OCEANWEATHER_BEGIN", "OCEANWEATHER_BEGIN\nPRESURE_FILE p.dat\nEND\n", "PRESURE_FILE", 2},
        {"WIND_PRESSURE_BEGIN", "WIND_PRESSURE_BEGIN\nFIEL w.dat\nEND\n", "FIEL", 2},
        {"MET_STATION_BEGIN", "MET_STATION_BEGIN\nNAME a\nCOORDINATS 1 2\nEND\n", "COORDINATS", 3},
        {"SALINITY_BOUNDARY_BEGIN", "SALINITY_BOUNDARY_BEGIN\nSALINITY_CONSTNT 30\nEND\n", "SALINITY_CONSTNT",
         2},
        {"SAVE_POINT_BEGIN", "SAVE_POINT_BEGIN\nNAME p\nCEL 3\nEND\n", "CEL", 3},
        // The structure blocks write their console line first (below).
        {"TIDE_GATE_BEGIN", "TIDE_GATE_BEGIN\nNUMBER_GATES 1\nEND\n", "NUMBER_GATES", 2},
        {"SCHEDULE_BEGIN", "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nSCHEDULE_BEGIN\nOPERATION_TYP 1\nSCHEDULE_END\nEND\n",
         "OPERATION_TYP", 4},
        {"WEIR_BEGIN", "WEIR_BEGIN\nNUMBER_WEIRS 1\nCREST 2\nWEIR_END\n", "CREST", 3},
        {"CULVERT_BEGIN", "CULVERT_BEGIN\nNUMBER_CULVERTS 0\nDIAMETR 2\nCULVERT_END\n", "DIAMETR", 3},
        {"RUBBLE_MOUND_BEGIN", "RUBBLE_MOUND_BEGIN\nFOO 1\nRUBBLE_MOUND_END\n", "FOO", 2},
    };
    for (const reader_case& c : cases) {
        EXPECT_TRUE(run(c.text)) << c.block << "\n" << log_text();
        EXPECT_TRUE(log_has(unknown(c.word, c.block, c.line))) << c.block << "\n" << log_text();
    }
}

// Readers with a message of their own: the sediment blocks keep theirs and
// add the line; the observation lists name the word that ended them; the old
// harmonic block ends at a line it cannot read; the structure blocks write
// their console line; a projection block refuses a foreign line.
TEST_F(BlockUnknownCards, ReadersWithTheirOwnMessageNameTheWord) {
    struct own_case {
        std::string what;
        std::string text;
        bool runs;
        std::vector<std::string> lines;
    };
    const own_case cases[] = {
        {"size class",
         "SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETR 0.3\nDIAMETER 0.2\nEND\n",
         true,
         {"WARNING: Invalid Card:", "DIAMETR", "  Found in block:", "    SEDIMENT_SIZE_CLASS_BEGIN", at(2)}},
        {"bed layer",
         "BED_LAYER_BEGIN\nTHICKNES 0.1\nEND\n",
         true,
         {"WARNING: Invalid Card:", "   THICKNES", " Found in block:", "   BED_LAYER_BEGIN", at(2)}},
        {"observation cells",
         "ELEV_OBS_CELLS_BEGIN\n1\n2\nELEV_OBS_CELL_END\n",
         true,
         {"WARNING: Card ELEV_OBS_CELL_END not recognised in block ELEV_OBS_CELLS_BEGIN; the list of cells "
          "ends there",
          at(4)}},
        {"older harmonic block",
         "HARMONIC_BEGIN\nHARMONIC 0.5 120.0 0.16\nHARMONIC_ED\nHARMONIC_END\n",
         true,
         {"WARNING: Card HARMONIC_ED not recognised in block HARMONIC_BEGIN; the block ends there",
          "  A component line is a name followed by three numbers", at(3)}},
        {"weir",
         "WEIR_BEGIN\nNUMBER_WEIRS 1\nCREST 2\nWEIR_END\n",
         true,
         {" WARNING: Card CREST                              not found"}},
        {"rubble mound",
         "RUBBLE_MOUND_BEGIN\nFOO 1\nRUBBLE_MOUND_END\n",
         true,
         {" WARNING: Card FOO not found"}},
        {"projection",
         "HORIZONTAL_PROJECTION_BEGIN\nDATUMM NAD83\nHORIZONTAL_PROJECTION_END\n",
         false,
         {"ERROR: Projection block not ended: HORIZONTAL_PROJECTION_END is missing",
          "  Card found within the block: DATUMM NAD83", at(2)}},
    };
    for (const own_case& c : cases) {
        EXPECT_EQ(run(c.text), c.runs) << c.what << "\n" << log_text();
        EXPECT_TRUE(log_has(c.lines)) << c.what << "\n" << log_text();
    }
}

// The boundary cases: a misspelt level card leaves the block without forcing,
// which stops the run naming the block's first line; a misspelt constituent
// line that leaves a tidal sub-block empty stops it naming the line; a
// misspelt sub-block begin card is named itself, not the end card after it.
TEST_F(BlockUnknownCards, BoundaryBlocksThatLoseTheirForcingStopTheRun) {
    const std::string d = dir_.string();
    EXPECT_FALSE(run("HYDRO_TIMESTEP 60\n" + boundary(d, "WSE_BEGIN\nWSE_CONSTNT 0.0\nEND\n")));
    EXPECT_TRUE(log_has(unknown("WSE_CONSTNT", "WSE_BEGIN", 5))) << log_text();
    EXPECT_TRUE(log_has({"ERROR: Boundary block without forcing",
                         "  None of its sub-blocks gives a discharge, water level, velocity, tide,",
                         "  parent simulation or tidal database (a card of it misspelt?)",
                         "  Boundary block at line 2 of " + path("case.qecards")}))
        << log_text();

    // A constituent sub-block left without a constituent by a line it did
    // not take would hold the water still.
    struct still_case {
        std::string block, body, word;
    };
    for (const still_case& c : {still_case{"HARMONIC_BEGIN", "HARMONIC_BEGIN\nHARMONIK 28.984104 1.0 0.0\nEND\n",
                                           "HARMONIK"},
                                still_case{"TIDAL_CONSTITUENTS_BEGIN",
                                           "TIDAL_CONSTITUENTS_BEGIN\nCONSTITUANT M2 0.5 10\nEND\n", "CONSTITUANT"}}) {
        EXPECT_FALSE(run(boundary(d, c.body)));
        EXPECT_TRUE(log_has(unknown(c.word, c.block, 4))) << log_text();
        EXPECT_TRUE(log_has({"ERROR: Card " + c.word + " not recognised in block " + c.block,
                             "  The block gives no constituent without it: the boundary would hold still water",
                             at(4)}))
            << log_text();
    }

    // A sub-block's begin card misspelt is refused as itself, also where the
    // block has forcing from another sub-block.
    for (const std::string& body :
         {std::string("WSE_BEGN\nWSE_CONSTANT 0.0\nEND\n"),
          std::string("VEL_BEGN\nVEL_DATA vel.tsd\nEND\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\n")}) {
        EXPECT_FALSE(run(boundary(d, body)));
        const std::string word = body.substr(0, 8);
        EXPECT_TRUE(log_has({"ERROR: Card " + word + " not recognised in block BOUNDARY_BEGIN",
                             "  Is it " + word.substr(0, 4) +
                                 "BEGIN misspelt? The lines of its block would be read "
                                 "as lines of BOUNDARY_BEGIN",
                             at(3)}))
            << log_text();
        for (const std::string& l : log()) EXPECT_EQ(l.find("BOUNDARY_END"), std::string::npos) << l;
    }

    // A word that begins a block where none may begin is refused at once.
    EXPECT_FALSE(run(boundary(d, "WSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nHORIZ_PROJ_BEGIN\nDATUM NAD83\nEND\n")));
    EXPECT_TRUE(log_has({"ERROR: Card HORIZ_PROJ_BEGIN not recognised in block BOUNDARY_BEGIN",
                         "  No block can begin inside it: its lines would be read as lines of BOUNDARY_BEGIN",
                         at(6)}))
        << log_text();
}

}  // namespace
}  // namespace qel
