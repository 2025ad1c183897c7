// A block or file the run does not read, or reads otherwise than it is
// written, is said: a tidal or harmonic sub-block without a constituent (the
// boundary would hold still water), a sub-block whose end card is missing
// (it took the boundary block's end, the time lists and END_PARAMETERS as
// lines of its own and the run "succeeded" without output), a salinity
// scatter file whose lines are short of their three values (read across the
// lines before), a grid angle or origin beyond single precision in a .cart
// file (a crash deep in the set-up), a card file without GRID_FILE (the
// refusal named a default file the user never wrote), and save points and
// statistics of a process the run does not have (dropped in silence). Each ends the run
// with status 1 naming the file or card and the line, or runs with the
// warning, and no file the run reads changes.
#include <string>
#include <vector>

#include "hardening_fixture.hpp"

namespace qel::runtest::hardening {

namespace {

// A water-level boundary on the west column (cells 1, 5, 9) of the base grid
// whose sub-block `sub` (lines 8 on) follows its string; `sub` brings its own
// end cards where the case has them.
bad_input tide_case(const std::string& name, const std::string& sub, std::vector<std::string> lines) {
    return bad_input{name,
                     "",
                     "BOUNDARY_BEGIN\nCELLSTRING w.bid 1\n" + sub +
                         "TIME_LIST_1 1 0.0 0.1 0.05\nWSE_OUT_TIMES_LIST 1\n",
                     1,
                     std::move(lines),
                     [](const fs::path& d) { put(d, "w.bid", "1\n3\n1\n5\n9\n"); }};
}

// A salinity run of the base grid (4 x 3 cells of 100 m) starting from the
// scatter file `points`.
bad_input scatter_case(const std::string& name, const std::string& points, int status,
                       std::vector<std::string> lines) {
    return bad_input{name,
                     "",
                     "CALC_SALINITY ON\nSALINITY_IC_ASCII s.txt\n",
                     status,
                     std::move(lines),
                     [points](const fs::path& d) { put(d, "s.txt", "x y salinity\n" + points); }};
}

// The base grid with `keyword` (a keyword line of the .cart file) first.
bad_input cart_keyword(const std::string& name, const std::string& keyword) {
    return bad_input{name,
                     "",
                     "",
                     1,
                     {"ERROR: Could not read value in grid file: g.cart", "  Line 1: " + keyword,
                      "  The value is beyond the largest single-precision number (3.4028235E+38)"},
                     [keyword](const fs::path& d) { put(d, "g.cart", keyword + "\n" + sloping_cart()); }};
}

const std::string still_water = "  The boundary would hold still water: give a constituent line in the block";

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Unread, Hardening,
    ::testing::Values(
        // ---- constituent sub-blocks: empty, or not ended ----
        tide_case("EmptyHarmonicBlock", "HARMONIC_BEGIN\nHARMONIC_END\nBOUNDARY_END\n",
                  {"ERROR: Block HARMONIC_BEGIN gives no constituent", still_water, "  Line 8 of c.qecards"}),
        tide_case("EmptyTidalBlock", "TIDAL_BEGIN\n! no constituent yet\nEND\nBOUNDARY_END\n",
                  {"ERROR: Block TIDAL_BEGIN gives no constituent", still_water, "  Line 8 of c.qecards"}),
        tide_case("HarmonicBlockTakingTheBoundaryEnd", "HARMONIC_BEGIN\nHARMONIC 28.984104 0.5 0\nBOUNDARY_END\n",
                  {"ERROR: Block HARMONIC_BEGIN not ended: HARMONIC_END is missing",
                   "  Card found within the block: BOUNDARY_END", "  Line 10 of c.qecards"}),
        tide_case("TidalBlockTakingEndParameters", "TIDAL_BEGIN\nCONSTITUENT M2 0.5 0\n",
                  {"ERROR: Block TIDAL_BEGIN not ended: TIDAL_END is missing",
                   "  Card found within the block: END_PARAMETERS"}),
        bad_input{"HarmonicBlockAtTheEndOfTheFile",
                  "",
                  "",
                  1,
                  {"ERROR: Block HARMONIC_CONSTITUENTS_BEGIN not ended: HARMONIC_CONSTITUENTS_END is missing",
                   "  The file ends within the block: c.qecards"},
                  [](const fs::path& d) { put(d, "w.bid", "1\n3\n1\n5\n9\n"); },
                  base_cards + "BOUNDARY_BEGIN\nCELLSTRING w.bid 1\nHARMONIC_CONSTITUENTS_BEGIN\n"
                               "HARMONIC 28.984104 0.5 0\n"},
        bad_input{"BoundaryBlockTakingEndParameters",
                  "",
                  "BOUNDARY_BEGIN\nCELLSTRING w.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\n",
                  1,
                  {"ERROR: Block BOUNDARY_BEGIN not ended: BOUNDARY_END is missing",
                   "  Card found within the block: END_PARAMETERS", "  Line 11 of c.qecards"},
                  [](const fs::path& d) { put(d, "w.bid", "1\n3\n1\n5\n9\n"); }},
        // ---- a salinity scatter file: one point per line ----
        scatter_case("ScatterPointRunningOverTwoLines", "50 50 30\n150 150\n30 250 20\n", 1,
                     {"ERROR: Salinity initial condition scatterset holds a line short of its values:", "s.txt",
                      "  Line 3 holds 2 of the values x y salinity: 150 150",
                      "  Each point stands on a line of its own"}),
        scatter_case("ScatterShortLastLine", "50 50 30\n150 150 25\n250 250\n", 1,
                     {"  Line 4 holds 2 of the values x y salinity: 250 250"}),
        scatter_case("ScatterValuesAfterThePoint", "50 50 30\n150 150 25 0.5\n", 0,
                     {"WARNING: Salinity initial condition scatterset holds values after x y salinity: s.txt",
                      "  Line 3: 0.5 is not read", "  (the first such line of the file)"}),
        // ---- .cart keywords beyond single precision ----
        cart_keyword("CartAngleBeyondSinglePrecision", "GRID_ANGLE 3.4e39"),
        cart_keyword("CartOriginXBeyondSinglePrecision", "GRID_ORIGIN_X 3.4e39"),
        cart_keyword("CartOriginYBeyondSinglePrecision", "GRID_ORIGIN_Y -3.4e39"),
        // ---- no GRID_FILE card: the card is named, not the default file ----
        bad_input{"NoGridFileCard",
                  "",
                  "",
                  1,
                  {"ERROR: Missing Card GRID_FILE: the card file names no grid",
                   "  Give the grid on a GRID_FILE card (a .cart, .h5 or .2dm file) or on a TELESCOPING card",
                   "  Without either the grid is the model-data file c_grid.h5, which is not there either"},
                  {},
                  "HYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\nEND_PARAMETERS\n"},
        // ---- a grid file of a kind GRID_FILE does not take: what does ----
        bad_input{"GridFileOfAnAdcircMesh",
                  "",
                  "",
                  1,
                  {"ERROR: Unsupported Input Grid Type", "  Grid file: fort.14",
                   "  GRID_FILE takes a .cart, .h5 or .2dm file (the extension in lower case but .2dm's);",
                   "  an ADCIRC mesh (fort.14) enters as the .2dm that scripts/fort14_to_2dm.py writes of it"},
                  [](const fs::path& d) { put(d, "fort.14", "mesh\n1 3\n1 0 0 1\n2 1 0 1\n3 0 1 1\n1 3 1 2 3\n"); },
                  "GRID_FILE fort.14\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\nEND_PARAMETERS\n"},
        // ---- save points and statistics of a process the run does not have ----
        bad_input{"SavePointGroupsOfProcessesTheRunDoesNotHave",
                  "",
                  "SAVE_POINT_BEGIN\nNAME p\nCOORDINATES 150 150\nGROUPS \"HYDRO SEDIMENT SALINITY\"\n"
                  "SAVE_POINT_END\nHYDRO_OUTPUT_INTERVAL 0.05 hrs\n",
                  0,
                  {"WARNING: Save-point group SEDIMENT is not written: the run has no sediment transport",
                   "  Save points of the group: \"p\"",
                   "WARNING: Save-point group SALINITY is not written: the run has no salinity transport"}},
        bad_input{"StatisticsOfProcessesTheRunDoesNotHave",
                  "",
                  "WAVE_STATISTICS 0 0.1 0.05\nSEDIMENT_STATISTICS 0 0.1 0.05\nSALINITY_STATISTICS 0 0.1 0.05\n",
                  0,
                  {"WARNING: Wave statistics are not computed",
                   "  WAVE_STATISTICS 0 0.1 0.05 is not used: the run has no waves", "  Line 6 of c.qecards",
                   "WARNING: SEDIMENT_STATISTICS 0 0.1 0.05: the run has no sediment transport",
                   "  Line 7 of c.qecards",
                   "WARNING: SALINITY_STATISTICS 0 0.1 0.05: the run has no salinity transport",
                   "  Line 8 of c.qecards"}}),
    [](const ::testing::TestParamInfo<bad_input>& info) { return info.param.name; });

}  // namespace qel::runtest::hardening
