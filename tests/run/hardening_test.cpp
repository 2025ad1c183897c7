// The program run on inputs a careless or demanding user may give it: each
// bad input ends the run with status 1 and a message naming the card, file,
// line or cell (or gives the stated warning and runs), never changes a file
// the run reads, and never hangs.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hardening_fixture.hpp"

namespace qel::runtest::hardening {

// A telescoping file of two 100 m cells side by side (cell 1 west of cell 2);
// `links` gives the eight neighbour slots of each cell (north, east, south,
// west, two slots a side) and `x2` the centre of cell 2.
std::string two_cell_tel(const std::string& links1, const std::string& links2, double x2 = 150.0) {
    // Cell 1 is centred at x = 50 and 100 wide, so it spans 0 to 100; with the default x2 of 150
    // cell 2 spans 100 to 200 and they touch at x = 100. The links that fit are cell 2 in an east
    // slot of cell 1 (3 or 4) and cell 1 in a west slot of cell 2 (7 or 8). Each case breaks the
    // first of these or moves cell 2.
    std::ostringstream t;
    t << "title\n0 0 0 2\n";
    // The links go into the line as they stand, so the string must hold eight numbers with spaces
    // between them. With one too few, the 2.0 would stand in the place of the last slot.
    t << "1 50 50 100 100 " << links1 << " 2.0\n";
    t << "2 " << x2 << " 50 100 100 " << links2 << " 2.0\n";
    return t.str();
}

// A strip of 11 quads, nodes 1..12 along the bottom and 13..24 along the
// top, 1 m deep, with `tail` (node strings) after it.
std::string quad_strip(const std::string& tail) {
    std::ostringstream t;
    t << "MESH2D\n";
    // Element k takes its two bottom nodes from left to right and its two top nodes back, which
    // goes round the quad counterclockwise: element 1 is 1 2 14 13 and element 11 is 11 12 24 23.
    // Neighbours have a whole side in common, such as nodes 2 and 14 for elements 1 and 2.
    for (int k = 1; k <= 11; ++k)
        t << "E4Q " << k << " " << k << " " << k + 1 << " " << k + 13 << " " << k + 12 << " 1\n";
    // Nodes stand 100 apart from x = 0, so node 12, the last bottom corner, is at x = 1100. The
    // cases that join an element to the strip at one node do it there.
    for (int k = 1; k <= 12; ++k) t << "ND " << k << " " << 100 * (k - 1) << " 0 1\n";
    for (int k = 1; k <= 12; ++k) t << "ND " << k + 12 << " " << 100 * (k - 1) << " 100 1\n";
    return t.str() + tail;
}

// Serves the cases of both groups, Inputs and Structures. The order of its steps matters: default
// grid, the case's own set-up, card file, snapshot, run, checks. Most checks are EXPECTs, so a
// wrong exit status still lets the missing lines and changed files be reported.
TEST_P(Hardening, BadInputIsRefusedNamingWhatIsWrongAndNoInputChanges) {
    const bad_input& c = GetParam();
    // Written before the set-up so that a case can put its own g.cart over it. Cases that use
    // another grid still have this one in the folder.
    write("g.cart", sloping_cart());
    // Cases with no set-up step leave the member empty, and an empty one must not be called. An
    // ASSERT inside a step, such as the one on mkfifo, ends that step only, not this body.
    if (c.setup) c.setup(dir_);
    if (!fs::exists(dir_ / c.card_file))
        write(c.card_file, c.cards_override.empty() ? c.before + base_cards + c.after + "END_PARAMETERS\n"
                                                    : c.cards_override);
    // Taken once the inputs are in place and before the program starts. Files the run creates are
    // not in this map, so writing them is no failure.
    const auto inputs = snapshot();

    EXPECT_EQ(run(c.card_file, 20), c.status);
    // A line may stand anywhere in the output: order and extra lines are not checked, so a case
    // can list just the lines that matter to it.
    for (const std::string& line : c.lines) EXPECT_TRUE(has_line("stdout.txt", line)) << line;
    // The closing block never shows a speed that is not a number (a message
    // before it may name such a value, as read from an input).
    const auto out = lines("stdout.txt");
    // Without the closing line, as in a run refused early, find gives end() and the loop does
    // nothing. The two checks below therefore bear only on runs that reach their end.
    for (auto l = std::find(out.begin(), out.end(), "  END OF SIMULATION"); l != out.end(); ++l) {
        EXPECT_EQ(l->find("Infinity"), std::string::npos) << *l;
        EXPECT_EQ(l->find("NaN"), std::string::npos) << *l;
    }

    const auto after = snapshot();
    for (const auto& [name, text] : inputs) {
        // An ASSERT, because at() below would throw for a name that is no longer in the map.
        ASSERT_TRUE(after.count(name)) << name << " was removed";
        EXPECT_EQ(after.at(name).size(), text.size()) << name << " changed size";
        // Compared inside EXPECT_TRUE so that a failure prints the file's name and not the whole
        // text of both versions.
        EXPECT_TRUE(after.at(name) == text) << name << " changed";
    }
}

// First line of both projection cases. They differ in the second: a block cut off by another card
// names that card, while one that runs to the end names the card file.
const std::string not_a_block_card =
    "ERROR: Projection block not ended: HORIZONTAL_PROJECTION_END is missing";

// Members go by position: name, cards before, cards after, status, lines, set-up, whole card file,
// card file name. Durations without a unit are in hours: 1e9 hrs at a step of 1e-3 sec is 3.6e12 /
// 1e-3 = 3.6e15 steps, and 9e34 hrs is 3.24e38 sec, just under the single-precision limit of about
// 3.4e38. In STARTING_JDATE 14400 the last three digits are the day, 400. The closing lambda puts
// `name` into the test's name, so googletest needs it to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Hardening,
    ::testing::Values(
        // ---- no file the run reads is ever written ----
        bad_input{"LogIsTheCardFile",
                  "",
                  "DIAGNOSTIC_FILE c.qecards\nFOO 1\n",
                  1,
                  {"ERROR: The diagnostic file would overwrite an input of the run: c.qecards",
                   "  It is the card file: c.qecards", "  Line 6 of c.qecards"},
                  {},
                  base_cards + "DIAGNOSTIC_FILE c.qecards\nFOO 1\n"},
        bad_input{"LogIsTheGridFile",
                  "",
                  "DIAGNOSTIC_FILE g.cart\n",
                  1,
                  {"ERROR: The diagnostic file would overwrite an input of the run: g.cart",
                   "  It is the grid file: g.cart"}},
        bad_input{"LogIsTheGridFileByAnotherSpelling",
                  "",
                  "DIAGNOSTIC_FILE ./g.cart\n",
                  1,
                  {"ERROR: The diagnostic file would overwrite an input of the run: ./g.cart"}},
        // The grid card comes after the log card and an unknown card whose
        // "not found" line would land in the log.
        bad_input{"LogNamedBeforeTheGrid",
                  "DIAGNOSTIC_FILE g.cart\nFOO 1\n",
                  "",
                  1,
                  {"ERROR: The diagnostic file would overwrite an input of the run: g.cart",
                   "  It is named on line 3 of c.qecards: GRID_FILE g.cart", "  Line 1 of c.qecards"}},

        // ---- wrong results without a word ----
        bad_input{"CartBlockWithMoreValuesThanItsCount",
                  "",
                  "",
                  1,
                  {"ERROR: Grid file block does not match its cell count: g.cart",
                   "  Block: GRID_RESOLUTION_X", "  GRID_NUMBER_CELLS_X: 4", "  Values in the block: 5"},
                  [](const fs::path& d) { put(d, "g.cart", sloping_cart("100\n100\n100\n100\n100\n")); }},
        bad_input{
            "ProjectionBlockWithoutEndBeforeOtherCards",
            "HORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\n",
            "",
            1,
            {not_a_block_card, "  Card found within the block: GRID_FILE g.cart", "  Line 3 of c.qecards"}},
        bad_input{"ProjectionBlockWithoutEndAtTheEndOfTheFile",
                  "",
                  "",
                  1,
                  {not_a_block_card, "  The file ends within the block: c.qecards"},
                  {},
                  base_cards + "HORIZONTAL_PROJECTION_BEGIN\nUNITS METERS\n"},
        bad_input{
            "TelescopingCellsEachOthersWestNeighbour",
            "TELESCOPING t.tel\n",
            "",
            1,
            {"ERROR: Neighbor does not touch its cell in telescoping file: t.tel",
             "  Cell 1, west side (slot 7): neighbor 2"},
            [](const fs::path& d) { put(d, "t.tel", two_cell_tel("0 0 0 0 0 0 2 0", "0 0 0 0 0 0 1 0")); }},
        bad_input{
            "TelescopingNeighbourInTheWrongSidesSlot",
            "TELESCOPING t.tel\n",
            "",
            1,
            {"ERROR: Neighbor does not touch its cell in telescoping file: t.tel",
             "  Cell 1, north side (slot 1): neighbor 2"},
            [](const fs::path& d) { put(d, "t.tel", two_cell_tel("2 0 0 0 0 0 0 0", "0 0 0 0 0 0 1 0")); }},
        bad_input{"TelescopingNeighbourFarAway",
                  "TELESCOPING t.tel\n",
                  "",
                  1,
                  {"ERROR: Neighbor does not touch its cell in telescoping file: t.tel",
                   "  Cell 1, east side (slot 3): neighbor 2"},
                  [](const fs::path& d) {
                      // The sides are right here, east for cell 1 and west for cell 2, and each
                      // cell names the other. Only the distance is wrong: cell 2 spans 89950 to
                      // 90050 while cell 1 ends at 100. A check of direction alone would let it
                      // through.
                      put(d, "t.tel", two_cell_tel("0 0 2 0 0 0 0 0", "0 0 0 0 0 0 1 0", 90000.0));
                  }},
        bad_input{"GridWithoutActiveCells",
                  "",
                  "",
                  1,
                  {"ERROR: The grid has no active cells: g.cart"},
                  [](const fs::path& d) { put(d, "g.cart", sloping_cart("100\n100\n100\n100\n", 0)); }},
        bad_input{"WaterDensityZero",
                  "",
                  "WATER_DENSITY 0\n",
                  1,
                  {"ERROR: Invalid Card Specification: WATER_DENSITY 0",
                   "  WATER_DENSITY must be greater than 0: 0", "  Line 6 of c.qecards"}},
        bad_input{"NegativeDryingDepth",
                  "",
                  "DRYING_DEPTH -0.05\n",
                  1,
                  {"  DRYING_DEPTH must be greater than 0: -0.05", "  Line 6 of c.qecards"}},
        bad_input{"ZeroDryingDepth", "", "DRYING_DEPTH 0\n", 1, {"  DRYING_DEPTH must be greater than 0: 0"}},
        bad_input{"NegativeMinimumDepth", "", "MIN_DEPTH -1 m\n", 1, {"  MIN_DEPTH must be at least 0: -1"}},
        bad_input{"NegativeManningsN",
                  "",
                  "MANNINGS_N_CONSTANT -0.02\n",
                  1,
                  {"  MANNINGS_N_CONSTANT must be at least 0: -0.02", "  Line 6 of c.qecards"}},
        bad_input{"TemperatureTooLargeForSinglePrecision",
                  "",
                  "WATER_TEMPERATURE 1e39\n",
                  1,
                  {"ERROR: Invalid Card Specification: WATER_TEMPERATURE 1e39"}},
        bad_input{"NoThreadsRunsOnOne",
                  "",
                  "NUM_THREADS 0\n",
                  0,
                  {"WARNING: NUM_THREADS 0 is not a number of threads", "  Using 1 thread",
                   "    Number of Threads used:       1"}},
        bad_input{
            "NegativeThreadsRunsOnOne",
            "",
            "NUM_THREADS -4\n",
            0,
            {"WARNING: NUM_THREADS -4 is not a number of threads", "    Number of Threads used:       1"}},
        bad_input{"DayOfTheYearPastTheYear",
                  "",
                  "STARTING_JDATE 14400\n",
                  1,
                  {"  STARTING_JDATE day of the year must be at most 365: 400"}},
        bad_input{"HourPastTheDay",
                  "",
                  "STARTING_JDATE_HOUR 24\n",
                  1,
                  {"  STARTING_JDATE_HOUR must be from 0 to 23: 24"}},

        // ---- runs that never end, or end after doing nothing ----
        bad_input{"PressureIterationsKeptToTheirCeiling",
                  "",
                  "PRESSURE_ITERATIONS 2147483647\nDURATION_RUN 60 sec\n",
                  0,
                  {"WARNING: PRESSURE_ITERATIONS 2147483647 is above its limit of 1000", "  Using 1000",
                   "  END OF SIMULATION"}},
        bad_input{"VelocityIterationsKeptToTheirCeiling",
                  "",
                  "VELOCITY_ITERATIONS 100000000\nDURATION_RUN 60 sec\n",
                  0,
                  {"WARNING: VELOCITY_ITERATIONS 100000000 is above its limit of 1000"}},
        bad_input{"DurationPastSinglePrecision",
                  "",
                  "DURATION_RUN 1e36\n",
                  1,
                  {"  DURATION_RUN must be greater than 0 and at most 9e+34: 1e+36"}},
        bad_input{"TooManySteps",
                  "",
                  "HYDRO_TIMESTEP 1e-3\nDURATION_RUN 1e9\n",
                  1,
                  {"ERROR: Too many time steps: DURATION_RUN / HYDRO_TIMESTEP is 3.6e+15"}},
        bad_input{"NegativeDuration",
                  "",
                  "DURATION_RUN -2\n",
                  1,
                  {"  DURATION_RUN must be greater than 0 and at most 9e+34: -2"}},
        bad_input{"NoDuration",
                  "",
                  "",
                  1,
                  {"ERROR: No run duration: the run needs a DURATION_RUN card with a value above 0",
                   "  Card file: c.qecards"},
                  {},
                  "GRID_FILE g.cart\nHYDRO_TIMESTEP 60\nEND_PARAMETERS\n"},
        bad_input{"StepLongerThanTheRun",
                  "",
                  "HYDRO_TIMESTEP 1e30\n",
                  1,
                  {"ERROR: Time step longer than the run", "  HYDRO_TIMESTEP: 1e+30 sec",
                   "  DURATION_RUN:   0.1 hrs"}},
        bad_input{"CardFileIsANamedPipe",
                  "",
                  "",
                  1,
                  {" ERROR: The QEL-Flow Card File is not a regular file: p.qecards"},
                  [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "p.qecards").c_str(), 0600), 0); },
                  "",
                  "p.qecards"},
        bad_input{"WaveSimFileMissing",
                  "",
                  "WAVE_SIM_FILE nothere.sim\n",
                  1,
                  {"ERROR: Could not find wave simulation file: nothere.sim",
                   "  Card: WAVE_SIM_FILE nothere.sim", "  Line 6 of c.qecards"}},
        // a coupled run whose simulation file names none of the wave inputs
        bad_input{"CoupledRunWithoutWaveInputs",
                  "",
                  "WAVE_SIM_FILE there.sim\n",
                  1,
                  {"ERROR: Simulation file there.sim, line 1: the header word garbage is not one the wave "
                   "model takes"},
                  [](const fs::path& d) { put(d, "there.sim", "garbage\n"); }},

        // ---- messages name what the user wrote ----
        bad_input{"TelescopingFileMissing",
                  "",
                  "TELESCOPING nothere.tel\n",
                  1,
                  {"ERROR: Could not find telescoping file: nothere.tel", "  Card: TELESCOPING nothere.tel",
                   "  Line 6 of c.qecards"}},
        bad_input{"GridFileMissing",
                  "",
                  "GRID_FILE nothere.cart\n",
                  1,
                  {"ERROR: Could not find grid file: nothere.cart", "  Card: GRID_FILE nothere.cart",
                   "  Line 6 of c.qecards"}},
        bad_input{"TelescopingFileIsAFolder",
                  "",
                  "TELESCOPING sub\n",
                  1,
                  {"ERROR: Could not find telescoping file: sub"},
                  [](const fs::path& d) { fs::create_directories(d / "sub"); }},
        bad_input{"EmptyCardFile",
                  "",
                  "",
                  1,
                  {" ERROR: The QEL-Flow Card File holds no readable cards: e.qecards", "   It is empty"},
                  [](const fs::path& d) { put(d, "e.qecards", ""); },
                  "",
                  "e.qecards"},
        bad_input{"Utf16CardFile",
                  "",
                  "",
                  1,
                  {" ERROR: The QEL-Flow Card File holds no readable cards: u.qecards",
                   "   It is not a text file (it holds NUL bytes: binary, or UTF-16 text)"},
                  [](const fs::path& d) { put(d, "u.qecards", std::string("\xFF\xFEG\0R\0I\0D\0\n\0", 12)); },
                  "",
                  "u.qecards"},
        bad_input{"CarriageReturnLineEnds",
                  "",
                  "",
                  1,
                  {"   Its lines end in carriage returns only: save it with LF or CR LF line ends"},
                  [](const fs::path& d) {
                      // The text holds no line feed, so a reader that splits at LF sees a single
                      // line. The last member names this file; the empty string before it is the
                      // unused cards_override.
                      put(d, "r.qecards", "GRID_FILE g.cart\rHYDRO_TIMESTEP 60\rEND_PARAMETERS\r");
                  },
                  "",
                  "r.qecards"},
        bad_input{"NoTimeStep",
                  "",
                  "",
                  1,
                  {"ERROR: Invalid time step:", "  No HYDRO_TIMESTEP card"},
                  {},
                  "GRID_FILE g.cart\nDURATION_RUN 1\nEND_PARAMETERS\n"},
        bad_input{"TimeStepInLowerCase",
                  "",
                  "",
                  1,
                  {" hydro_timestep not found", "  No HYDRO_TIMESTEP card"},
                  {},
                  "GRID_FILE g.cart\nhydro_timestep 60\nDURATION_RUN 1\nEND_PARAMETERS\n"},
        bad_input{
            "MeshEdgeSharedByThreeElements",
            "",
            "",
            1,
            {"ERROR: Problem calculating backwards cell to cell connectivity",
             "  In g.2dm: element 1 (nodes 1 2 3) has element 3 (nodes 1 2 5) across face 1, which does not "
             "have it back"},
            [](const fs::path& d) {
                // Nodes 1 and 2 form a side of all three elements: 1 and 3 lie above it and 2
                // below. A face joins two elements, so three cannot all be linked both ways. The
                // expected line names a one-way link: element 1 has element 3, and 3 does not have
                // it back.
                put(d, "g.2dm",
                    "MESH2D\nE3T 1 1 2 3 1\nE3T 2 2 1 4 1\nE3T 3 1 2 5 1\nND 1 0 0 2\nND 2 100 0 2\n"
                    "ND 3 50 80 2\nND 4 50 -80 2\nND 5 50 60 2\n");
            },
            "GRID_FILE g.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\nEND_PARAMETERS\n"},
        bad_input{"ConcaveQuad",
                  "",
                  "",
                  1,
                  {"ERROR: Problem calculating gradient coefficients",
                   "  In g.2dm: element 1 (nodes 1 2 3 4) is concave, degenerate or wrongly linked (its "
                   "faces do not "
                   "close around it)"},
                  [](const fs::path& d) {
                      // Node 3 at (20, 20) lies inside the triangle of the other three, as 20 + 20
                      // is below the 100 of the line from node 2 to node 4, so the quad turns
                      // inward there. Its signed area is still positive, 2000, and would not give
                      // the shape away.
                      put(d, "g.2dm",
                          "MESH2D\nE4Q 1 1 2 3 4 1\nND 1 0 0 2\nND 2 100 0 2\nND 3 20 20 2\nND 4 0 100 2\n");
                  },
                  "GRID_FILE g.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\nEND_PARAMETERS\n"},
        bad_input{
            "NegativeColumnWidth",
            "",
            "",
            1,
            {"ERROR: Problem in calculating cell face length at:",
             "  In g.cart: cell 1 (column 1, row 1) and cell 5 (column 1, row 2) share a face of zero or "
             "negative length (a column width or row height is not above 0)"},
            [](const fs::path& d) { put(d, "g.cart", sloping_cart("-100\n100\n100\n100\n")); }},
        bad_input{"NodeStringOfTwelveIdsOnOneLine",
                  "",
                  "",
                  0,
                  {"  END OF SIMULATION"},
                  [](const fs::path& d) { put(d, "g.2dm", quad_strip("NS 1 2 3 4 5 6 7 8 9 10 11 -12\n")); },
                  "GRID_FILE g.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05\nEND_PARAMETERS\n"},
        // An element that shares no side with another, alone or at a node,
        // holds its water apart (the run diverged in its first step); a
        // pair that shares a side is a water of its own, and an element
        // with an open boundary of its own is fed by it.
        bad_input{"MeshElementJoinedAtANodeOnly",
                  "",
                  "",
                  1,
                  {"ERROR: Element with no side on another element or on an open boundary in 2dm file: g.2dm",
                   "  element 12 (nodes 12 25 26), line 37: it touches the other elements at node 12 only",
                   "  Water passes between elements through the sides they share: an element without one"},
                  [](const fs::path& d) {
                      put(d, "g.2dm", quad_strip("E3T 12 12 25 26 1\nND 25 1200 0 1\nND 26 1200 100 1\n"));
                  },
                  "GRID_FILE g.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05\nEND_PARAMETERS\n"},
        bad_input{"MeshElementApart",
                  "",
                  "",
                  1,
                  {"ERROR: Element with no side on another element or on an open boundary in 2dm file: g.2dm",
                   "  element 12 (nodes 25 26 27), line 37: it touches no other element"},
                  [](const fs::path& d) {
                      // The triangle has three nodes of its own, the nearest at x = 1300 while the
                      // strip ends at 1100, so the message has no touching node to name.
                      put(d, "g.2dm",
                          quad_strip(
                              "E3T 12 25 26 27 1\nND 25 1300 0 1\nND 26 1400 0 1\nND 27 1300 100 1\n"));
                  },
                  "GRID_FILE g.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05\nEND_PARAMETERS\n"},
        bad_input{"MeshPairJoinedAtANodeIsAWaterOfItsOwn",
                  "",
                  "",
                  0,
                  {"  END OF SIMULATION"},
                  [](const fs::path& d) {
                      // Elements 12 and 13 share the side between nodes 12 and 26, which is enough
                      // for both to be accepted, though node 12 is still their only contact with
                      // the strip. Element 12 is the one refused in MeshElementJoinedAtANodeOnly;
                      // its partner makes the difference.
                      put(d, "g.2dm",
                          quad_strip(
                              "E3T 12 12 25 26 1\nE3T 13 12 26 27 1\nND 25 1200 0 1\nND 26 1200 100 1\n"
                              "ND 27 1150 200 1\n"));
                  },
                  "GRID_FILE g.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05\nEND_PARAMETERS\n"},
        bad_input{
            "MeshElementApartWithItsOwnBoundary",
            "",
            "",
            0,
            {"  END OF SIMULATION"},
            [](const fs::path& d) {
                // The triangle of MeshElementApart with a node string added: 25 -26, where the
                // negative id ends the string, is its bottom side. It is the only string in the
                // file, so NODESTRING g.2dm 1 picks it and the constant level acts on that side.
                put(d, "g.2dm",
                    quad_strip("E3T 12 25 26 27 1\nND 25 1300 0 1\nND 26 1400 0 1\nND 27 1300 100 1\n"
                               "NS 25 -26\n"));
            },
            "GRID_FILE g.2dm\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.05\nBOUNDARY_BEGIN\nNODESTRING g.2dm 1\n"
            "WSE_BEGIN\nWSE_CONSTANT 0.1\nEND\nBOUNDARY_END\nEND_PARAMETERS\n"},
        bad_input{"UnknownUnitWord",
                  "",
                  "DRYING_DEPTH 0.05 parsecs\n",
                  1,
                  {"ERROR: Unit conversion error", "    Unknown \"from\" unit type: parsecs",
                   "  Card: DRYING_DEPTH 0.05 parsecs", "  Line 6 of c.qecards"}}),
    [](const ::testing::TestParamInfo<bad_input>& info) { return info.param.name; });

}  // namespace qel::runtest::hardening
