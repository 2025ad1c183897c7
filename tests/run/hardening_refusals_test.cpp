// Refusals that must destroy nothing and say what is wrong: outputs that are
// one file with another output, a hot start file that cannot be written or
// is an input (named), and files whose faults are named with their file,
// string and line.
#include <filesystem>
#include <string>

#include "hardening_fixture.hpp"

namespace qel::runtest::hardening {

namespace {

// The cards of a water-level boundary on string `string` of a boundary-ID
// file (or mesh), held at 0 or following the curve `curve`.
std::string level_boundary(const std::string& string, const std::string& curve = "") {
    return "BOUNDARY_BEGIN\nCELLSTRING " + string + "\nWSE_BEGIN\n" +
           (curve.empty() ? "WSE_CONSTANT 0.0\n" : "WSE_CURVE " + curve + "\n") + "END\nBOUNDARY_END\n";
}

// A strip of 3 quads, nodes 1..4 along the bottom and 5..8 along the top,
// with `tail` (node strings) after it.
std::string quad_strip(const std::string& tail) {
    return "MESH2D\nE4Q 1 1 2 6 5 1\nE4Q 2 2 3 7 6 1\nE4Q 3 3 4 8 7 1\n"
           "ND 1 0 0 1\nND 2 100 0 1\nND 3 200 0 1\nND 4 300 0 1\n"
           "ND 5 0 100 1\nND 6 100 100 1\nND 7 200 100 1\nND 8 300 100 1\n" +
           tail;
}

const std::string level_output = "TIME_LIST_1 1 0.0 0.1 0.05\nWSE_OUT_TIMES_LIST 1\n";
const std::string xys_format = "  The header is XYS id count \"name\", then count lines of time and value";

bad_input bid_cell(const std::string& name, const std::string& id) {
    return bad_input{name,
                     "",
                     level_boundary("w.bid 1"),
                     1,
                     {"ERROR: A boundary cell string names a cell that is not in the grid: " + id,
                      "  Boundary ID file: w.bid, string 1", "  Line 5, place 3 in the string",
                      "  Cell ids count the cells of the grid file from 1 to 12; the cell must be active"},
                     [id](const fs::path& d) { put(d, "w.bid", "1\n3\n1\n5\n" + id + "\n"); }};
}

bad_input xys_header(const std::string& name, const std::string& text, const std::string& why) {
    return bad_input{name,
                     "",
                     level_boundary("w.bid 1", "t.xys"),
                     1,
                     {"ERROR: Problem reading header of XYS file:", "t.xys", why, xys_format},
                     [text](const fs::path& d) {
                         put(d, "w.bid", "1\n3\n1\n5\n9\n");
                         put(d, "t.xys", text);
                     }};
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Refusals, Hardening,
    ::testing::Values(
        // ---- two outputs of the run on one file ----
        bad_input{"HotStartOnTheLevelOutput",
                  "QEL_VERSION 4.1\n",
                  level_output + "HOT_START_FILE c_wse.h5\nHOT_START_TIME 0.05\n",
                  1,
                  {"ERROR: The output file would overwrite another output of the run: c_wse.h5",
                   "  It is also the hot start file of the HOT_START_FILE card: c_wse.h5"}},
        bad_input{"LogOnTheLevelOutput",
                  "QEL_VERSION 4.1\n",
                  level_output + "DIAGNOSTIC_FILE c_wse.h5\n",
                  1,
                  {"ERROR: The output file would overwrite another output of the run: c_wse.h5",
                   "  It is also the diagnostic file: c_wse.h5", "  Card: DIAGNOSTIC_FILE c_wse.h5",
                   "  Line 9 of c.qecards"}},
        bad_input{
            "LogOnTheHotStartFile",
            "",
            "HOT_START_FILE hs.h5\nHOT_START_TIME 0.05\nDIAGNOSTIC_FILE hs.h5\n",
            1,
            {"ERROR: The hot start file of the HOT_START_FILE card would overwrite another output of the "
             "run: hs.h5",
             "  It is also the diagnostic file: hs.h5", "  Card: DIAGNOSTIC_FILE hs.h5"}},
        // ---- the hot start file: which input it is, and a folder that is not there ----
        bad_input{"HotStartIsALinkToTheCardFile",
                  "",
                  "HOT_START_FILE link.h5\nHOT_START_TIME 0.05\n",
                  1,
                  {"ERROR: Invalid hot start file: link.h5", "  It is the card file of the run: c.qecards",
                   "  Name another file on the HOT_START_FILE card"},
                  [](const fs::path& d) { fs::create_symlink("c.qecards", d / "link.h5"); }},
        bad_input{"HotStartInAFolderThatIsNotThere",
                  "",
                  "HOT_START_FILE sub/hs.h5\nHOT_START_TIME 0.05\n",
                  1,
                  {"ERROR: Invalid hot start file: sub/hs.h5", "  Its folder does not exist: sub",
                   "  Name another file on the HOT_START_FILE card"}},
        // ---- faults of input files named with their file, string and line ----
        bid_cell("BoundaryCellZero", "0"), bid_cell("BoundaryCellBelowZero", "-40"),
        bid_cell("BoundaryCellPastTheGrid", "81"),
        bad_input{"TwoNodeStringsOnOneEdge",
                  "",
                  "",
                  1,
                  {"ERROR: Two node strings run over one edge", "  Nodes: 1 5",
                   "  Mesh file: m.2dm, node strings 1 and 2",
                   "  Each edge of the open boundary belongs to one node string, once"},
                  [](const fs::path& d) { put(d, "m.2dm", quad_strip("NS 1 -5\nNS 1 -5\n")); },
                  "GRID_FILE m.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\n" + level_boundary("m.2dm 1") +
                      "END_PARAMETERS\n"},
        xys_header("SeriesCountPastTheIntegers", "XYS 1 2147483648\n0 0\n1 0\n",
                   "  could not read \"2147483648\" as an integer on line 1 of t.xys (2 of the 3 header "
                   "values read)"),
        xys_header("SeriesFileEmpty", "", "  The file is empty"),
        xys_header("SeriesFileOfBlankLines", "\n\n", "  The file ends before its header"),
        xys_header("SeriesWithoutHeader", "0 0\n1 0\n",
                   "  The file begins with the number 0, not with the header")),
    [](const ::testing::TestParamInfo<bad_input>& info) { return info.param.name; });

}  // namespace qel::runtest::hardening
