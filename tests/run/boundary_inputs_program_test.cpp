// Boundaries, their strings and their series do what the card file and its
// files say, or the run says what it does instead: each row runs qel on a
// small basin with one change and finds the message with its card or file
// and line on the console; a harmonic boundary under TIDAL_CORRECTIONS ON
// keeps its tide.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "boundary/boundary_hooks.hpp"
#include "model_setup.hpp"
#include "program_fixture.hpp"
#include "run/model.hpp"

namespace qel::runtest {
namespace {

class BoundaryInputs : public program_fixture {
protected:
    BoundaryInputs() : program_fixture("qel_bndinputs_") {}
};

// The 4 x 3 basin, 2 m deep; its west column (cells 1, 5, 9) is string 1.
const std::string west_bid = "1\n3\n1\n5\n9\n";
const std::string level_curve = "XYS 1 2\n0 0.1\n100 0.1\n";

// The card file: three cards, the boundary lines from line 4 on.
std::string cards(const std::string& before, const std::string& boundary) {
    return before + "GRID_FILE g.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\n" + boundary +
           "END_PARAMETERS\n";
}

std::string block(const std::string& body, const std::string& string_line = "CELLSTRING w.bid 1\n") {
    return "BOUNDARY_BEGIN\n" + string_line + body + "BOUNDARY_END\n";
}

const std::string level_block = block("WSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\n");

struct row {
    const char* what;
    std::string card_text;
    int status;
    std::vector<std::string> lines;  // whole lines of the console
    std::string bid = west_bid;
    std::string curve = level_curve;
};

TEST_F(BoundaryInputs, EachFaultIsNamedWithItsCardOrFileAndLine) {
    const row rows[] = {
        // ---- constituents ----
        {"constituent outside the table",
         cards("", block("TIDAL_BEGIN\nCONSTITUENT M2 0.5 0.0\nCONSTITUENT K1X 0.1 30.0\nEND\n")),
         1,
         {"ERROR: Tidal constituent not in the constituent table: K1X", "  Line 8 of c.qecards"}},
        {"constituent given twice",
         cards("", block("TIDAL_BEGIN\nCONSTITUENT M2 0.5 0.0\nCONSTITUENT M2 0.3 0.0\nEND\n")),
         1,
         {"ERROR: Tidal constituent given twice: M2", "  Line 7 of c.qecards", "  Line 8 of c.qecards"}},
        // ---- nodal corrections never remove a tide ----
        {"corrections after harmonics",
         cards("", block("HARMONIC_BEGIN\nHARMONIC 28.984104 0.5 0.0\nEND\n") + "TIDAL_CORRECTIONS ON\n"),
         0,
         {"WARNING: TIDAL_CORRECTIONS ON applies to constituents of the tidal table only",
          "  TIDAL_CORRECTIONS at line 10 of c.qecards", "    Harmonic Boundary:          1"}},
        // ---- one forcing per boundary ----
        {"harmonics and a water level",
         cards(
             "",
             block(
                 "HARMONIC_BEGIN\nHARMONIC 28.984104 0.5 0.0\nEND\nWSE_BEGIN\nWSE_CONSTANT 0.1\nWSE_END\n")),
         1,
         {"ERROR: Boundary block with two forcings: HARMONIC_BEGIN and WSE_CONSTANT",
          "  HARMONIC_BEGIN at line 6 of c.qecards", "  WSE_CONSTANT at line 10 of c.qecards"}},
        {"a level curve and a constant",
         cards("", block("WSE_BEGIN\nWSE_CURVE tide.xys\nWSE_CONSTANT 0.2\nWSE_END\n")),
         1,
         {"ERROR: Boundary block with two forcings: WSE_CURVE and WSE_CONSTANT",
          "  WSE_CURVE at line 7 of c.qecards", "  WSE_CONSTANT at line 8 of c.qecards"}},
        {"two blocks on one string",
         cards("", level_block + level_block),
         1,
         {"ERROR: Two boundaries on one string: w.bid, string 1",
          "  CELLSTRING at line 5 of c.qecards (boundary block at line 4)",
          "  CELLSTRING at line 11 of c.qecards (boundary block at line 10)"}},
        // Two strings of one file naming the same cells: each boundary
        // would force the ghost cells beyond them, the later one in place
        // of the earlier.
        {"two strings of the same cells",
         cards("", level_block + block("WSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\n", "CELLSTRING w.bid 2\n")),
         1,
         {"ERROR: Two boundaries on the same cells: cell 1 (column 1, row 1)",
          "  CELLSTRING at line 5 of c.qecards (boundary block at line 4): w.bid, string 1",
          "  CELLSTRING at line 11 of c.qecards (boundary block at line 10): w.bid, string 2",
          "  Both would force the cell through the same face: give each cell one boundary"},
         "2\n3\n1\n5\n9\n3\n1\n5\n9\n"},
        {"a discharge on part of a level string",
         cards("", level_block + block("FLUX_BEGIN\nFLUX_VALUE 0.1\nFLUX_END\n", "CELLSTRING w.bid 2\n")),
         1,
         {"ERROR: Two boundaries on the same cells: cell 1 (column 1, row 1)",
          "  CELLSTRING at line 11 of c.qecards (boundary block at line 10): w.bid, string 2",
          "  CELLSTRING at line 5 of c.qecards (boundary block at line 4): w.bid, string 1"},
         "2\n3\n1\n5\n9\n2\n1\n5\n"},
        // The corner cell 9 is on both strings, through its west face on
        // the one and its north face on the other.
        {"a corner cell on two strings through two faces",
         cards("", level_block + block("FLUX_BEGIN\nFLUX_VALUE 0.1\nFLUX_END\n", "CELLSTRING w.bid 2\n")),
         0,
         {" Warnings: none. Diagnostic log: QEL_DIAG.txt"},
         "2\n3\n1\n5\n9\n3\n9\n10\n11\n"},
        {"two strings in one block",
         cards("",
               block("WSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\n", "CELLSTRING w.bid 1\nCELLSTRING w.bid 2\n")),
         1,
         {"ERROR: Boundary block with two strings", "  CELLSTRING at line 5 of c.qecards",
          "  CELLSTRING at line 6 of c.qecards"}},
        // ---- series ----
        {"a curve of three points under a count of two",
         cards("", level_block),
         1,
         {"ERROR: Problem reading data in XYS file:", "tide.xys",
          "  The header (line 1) counts 2 points; the file holds 3"},
         west_bid,
         "XYS 1 2\n0 0.1\n1 0.1\n100 0.1\n"},
        {"a curve that ends before the run",
         cards("", level_block),
         0,
         {"WARNING: Boundary series does not cover the run: tide.xys", "  Water level of boundary 1",
          "  Series (hrs): 0 to 0.05, run (hrs): 0 to 0.1",
          "  Before its first time its first value is held, after its last time its last value"},
         west_bid,
         "XYS 1 2\n0 0.1\n0.05 0.1\n"},
        {"a discharge curve that starts after the run",
         cards("", block("FLUX_BEGIN\nFLUX_CURVE q.xys\nFLUX_END\n")),
         0,
         {"WARNING: Boundary series does not cover the run: q.xys", "  Discharge of boundary 1",
          "  Series (hrs): 0.02 to 100, run (hrs): 0 to 0.1"},
         west_bid,
         level_curve},
        // ---- boundary-ID files ----
        {"a string count smaller than its ids",
         cards("", level_block),
         1,
         {"ERROR: Could not read Boundary ID File:", "w.bid",
          "  String 1 counts 2 ids on line 2; line 3 takes it to 3", "  Line 3: 1 5 9"},
         "1\n2\n1 5 9\n"},
        // Every cell written is read: a "/" or an empty value among the ids
        // would drop the cells after it.
        {"a slash among the ids of a string",
         cards("", level_block),
         1,
         {"ERROR: Could not read Boundary ID File:", "w.bid",
          "  value 3 is missing: a \"/\" ends the values before it on line 3 of w.bid"},
         "1\n4\n1 5 / 9 10\n"},
        {"an empty value among the ids of a string",
         cards("", level_block),
         1,
         {"ERROR: Could not read Boundary ID File:", "w.bid",
          "  value 2 is missing: nothing stands between two commas on line 3 of w.bid"},
         "1\n3\n1,,5 9\n"},
        {"a header of more strings than the file holds",
         cards("", level_block),
         1,
         {"ERROR: Could not read Boundary ID File:", "w.bid", "  Line 1 counts 2 strings; the file holds 1"},
         "2\n3\n1\n5\n9\n"},
        {"a count line with a value left over",
         cards("", level_block),
         1,
         {"ERROR: Could not read Boundary ID File:", "w.bid",
          "  Line 2 holds more than the count of string 1: 3 5"},
         "1\n3 5\n1\n5\n9\n"},
        {"a cell listed twice",
         cards("", level_block),
         1,
         {"ERROR: A boundary cell string lists a cell twice", "   Cell: 1",
          "  Boundary ID file: w.bid, string 1", "   Places in the string: 1 and 3"},
         "1\n3\n1\n5\n1\n"},
        {"a string that skips a cell along the edge",
         cards("", level_block),
         0,
         {"WARNING: A boundary cell string skips cells along the edge",
          "  Cells 2 and 4 (places 2 and 3 of the string) are not neighbours", "  Gaps in the string: 1",
          "  Boundary ID file: w.bid, string 1",
          "  The edge cells between them are walls, not part of the boundary"},
         "1\n3\n1\n2\n4\n"},
        // ---- values cut into their range, values not used ----
        {"damping above its range",
         cards("BOUNDARY_VELOCITY_DAMPING 500\n", level_block),
         0,
         {"WARNING: BOUNDARY_VELOCITY_DAMPING 500 is above its limit of 100", "  Using 100",
          "  Line 1 of c.qecards", "    Open WSE Boundary Velocity Damping:  0.100E+03"}},
        {"conveyance above its range",
         cards("", block("FLUX_BEGIN\nFLUX_VALUE 1\nCONVEYANCE_COEFFICIENT 3.0\nFLUX_END\n")),
         0,
         {"WARNING: CONVEYANCE_COEFFICIENT 3 is above its limit of 1", "  Using 1", "  Line 8 of c.qecards",
          "      Conveyance Coefficient:      1.000"}},
        {"order above its range and above its points",
         cards("", block("WSE_BEGIN\nWSE_CURVE tide.xys\nTIME_INTERP_ORDER 9\nWSE_END\n")),
         0,
         {"WARNING: TIME_INTERP_ORDER 9 is above its limit of 3", "  Using 3", "  Line 8 of c.qecards",
          "WARNING: Interpolation order 3 of the boundary series tide.xys is above its limit of 1 for 2 "
          "points",
          "  Using 1"}},
        {"interpolation method",
         cards("", block("WSE_BEGIN\nWSE_CURVE tide.xys\nINTERPOLATION_METHOD LINEAR\nWSE_END\n")),
         0,
         {"WARNING: INTERPOLATION_METHOD is read and not used",
          "  The series are interpolated in time by TIME_INTERP_ORDER", "  Line 8 of c.qecards"}},
        // ---- the summary shows the boundary's name; a sound case warns of nothing ----
        {"the name in the summary",
         cards("", block("NAME \"West edge\"\nWSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\n")),
         0,
         {"      Name:                     West edge", " Warnings: none. Diagnostic log: QEL_DIAG.txt"}},
    };
    for (const row& r : rows) {
        clear();
        write("g.cart", basin_cart());
        write("w.bid", r.bid);
        write("tide.xys", r.curve);
        write("q.xys", "XYS 1 2\n0.02 1\n100 1\n");
        write("c.qecards", r.card_text);
        EXPECT_EQ(run("c.qecards", 60), r.status) << r.what;
        for (const std::string& line : r.lines)
            EXPECT_TRUE(has_line("stdout.txt", line)) << r.what << ": " << line;
    }
}

// A harmonic boundary with TIDAL_CORRECTIONS ON after it, set up as the
// program sets it up for a start in 2020 (whose M2 nodal factor is 1.005):
// at every time of two tidal cycles its boundary cells take the same level
// as without the card, 0.5 cos(w t - 30 deg).
TEST_F(BoundaryInputs, HarmonicBoundaryUnderTidalCorrectionsKeepsItsTide) {
    write("g.cart", basin_cart());
    write("w.bid", west_bid);
    const std::string head =
        "GRID_FILE g.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 25 hrs\n"
        "STARTING_DATE_TIME 2020-03-01 00:00:00\n" +
        block("HARMONIC_BEGIN\nHARMONIC 28.984104 0.5 30.0\nEND\n");
    write("plain.qecards", head + "END_PARAMETERS\n");
    write("corrected.qecards", head + "TIDAL_CORRECTIONS ON\nEND_PARAMETERS\n");
    const auto plain = set_up_from_cards((dir_ / "plain.qecards").string());
    const auto corrected = set_up_from_cards((dir_ / "corrected.qecards").string());
    ASSERT_EQ(bnd_count(corrected->bnd.tidestr), 1);
    EXPECT_FALSE(corrected->bnd.tidestr(1).nodalcor);
    const float w = 28.984104f * 0.017453292f, phase = 30.0f * 0.017453292f;
    for (float t = 0.0f; t <= 25.0f; t += 0.25f) {
        for (model* m : {plain.get(), corrected.get()}) {
            flow_ctrl fc = m->ctrl;
            fc.timehrs = t;
            fc.ramp = 1.0f;
            bnd_update(m->grid, fc, m->bnd);
        }
        const bnd_tide& a = plain->bnd.tidestr(1);
        const bnd_tide& b = corrected->bnd.tidestr(1);
        ASSERT_EQ(a.nbcells, b.nbcells);
        for (int c = 1; c <= a.nbcells; ++c) {
            EXPECT_EQ(b.wsebnd(c), a.wsebnd(c)) << "t = " << t << " h, cell " << c;
            EXPECT_NEAR(b.wsebnd(c), 0.5f * std::cos(w * t - phase), 2e-5f)
                << "t = " << t << " h, cell " << c;
        }
    }
}

}  // namespace
}  // namespace qel::runtest
