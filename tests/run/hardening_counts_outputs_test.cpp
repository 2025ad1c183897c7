// Hostile card values and files, second round: counts and widths that would
// overflow or allocate without bound, outputs named after inputs, grid files
// that are no regular file, and values outside any physical meaning. Each
// row runs qel; the fatal ones end with status 1 within seconds, and no file
// the run reads changes.
#include <sys/stat.h>

#include "hardening_fixture.hpp"

namespace qel::runtest::hardening {

namespace {

// The west column of the 4 x 3 grid as boundary string 1, and a water-level
// curve of 0.1 m.
void west_curve(const fs::path& d) {
    // The numbers are one string, its length of 3, then its cells. With 4 cells to a row, numbered
    // row by row, the first column is 1, 1 + 4 = 5 and 5 + 4 = 9; another grid width needs other
    // numbers here.
    put(d, "w.bid", "1\n3\n1\n5\n9\n");
    // The 2 in the header is the number of points that follow. Both points hold the same level, so
    // interpolating anywhere between 0 and 100 gives 0.1 and no row depends on the time step.
    put(d, "tide.xys", "XYS 1 2\n0 0.1\n100 0.1\n");
}

// A water-level boundary on the west column with `extra` card lines in its
// WSE block.
std::string wse_block(const std::string& extra) {
    return "BOUNDARY_BEGIN\nCELLSTRING w.bid 1\nWSE_BEGIN\nWSE_CURVE tide.xys\n" + extra +
           "WSE_END\nBOUNDARY_END\n";
}

// A wave-only case: the simulation file `sim` with an options, a depth and a
// spectrum file beside it.
std::function<void(const fs::path&)> wave_case(std::string sim, std::string extra = {}) {
    // Both strings are moved into the closure, which then owns them. The setup runs long after the
    // row was built, so a reference to the caller's text would dangle by then.
    return [sim = std::move(sim), extra = std::move(extra)](const fs::path& d) {
        // The text is written just as given, with nothing added, so an empty `sim` leaves an empty
        // file; the EmptySimulationFile row depends on that.
        put(d, "case.sim", sim);
        put(d, "case.opt", "0 0 0 0 0 /\n0\n");
        // The header announces 4 columns and 3 rows, and three lines of four depths follow. The
        // two must stay in step, or a row could fail on its depths instead of on the fault it is
        // meant to show.
        put(d, "case.dep", "4 3 10.0\n1 2 3 4\n1 2 3 4\n1 2 3 4\n");
        // This file and the depths have to exist even in the rows that name them as an output as
        // well: those rows test that an existing input is refused as a target.
        put(d, "case.spc", "1 1\n0.1\n");
        // Without structure text the name case.str stays free. structure_file_of_kind needs this,
        // since it puts a pipe or a folder there itself. It also means that an empty structure
        // file cannot be asked for through `extra`.
        if (!extra.empty()) put(d, "case.str", extra);
    };
}

// The three zeros of the first line are read as grid origin and azimuth, which is why the row with
// "nan" there writes its own first line instead of using this text. The last line ends in a
// newline so that a row can append one more card, such as "WAVE  case.dep", directly.
const std::string sim_head = "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n";

// Builds a row for a wave case that must end with status 1. `structures` becomes the content of
// case.str, but it adds no card: a row that wants the file read has to put "STRUC case.str" into
// `sim` too.
bad_input wave_row(std::string name, const std::string& sim, std::vector<std::string> lines,
                   const std::string& structures = {}) {
    // The two empty strings stand where other rows put their cards, because a wave case takes its
    // input from the simulation file named last. wave_case takes its strings by value, so `sim`
    // and `structures` may be temporaries of the caller.
    return bad_input{std::move(name), "", "", 1, std::move(lines), wave_case(sim, structures), "",
                     "case.sim"};
}

// A wave case whose structure file is a named pipe or a folder.
bad_input structure_file_of_kind(std::string name, bool pipe) {
    // The flag picks both the expected second line and the kind of entry made in the setup, so the
    // message and the file cannot drift apart: true gives "It is a named pipe" and a pipe, false
    // gives "It is a folder" and a folder.
    return bad_input{std::move(name),
                     "",
                     "",
                     1,
                     {"ERROR: Could not read the structure file case.str",
                      pipe ? "  It is a named pipe" : "  It is a folder"},
                     [pipe](const fs::path& d) {
                         // The ordinary files come first, through a setup made and called on the
                         // spot. No structure text is passed, so case.str does not exist yet; with
                         // a regular file there, mkfifo would fail with EEXIST. A pipe without a
                         // writer blocks whoever opens it for reading, so the run has to look at
                         // the kind of file before opening it to end in time.
                         wave_case(sim_head + "STRUC case.str\n")(d);
                         if (pipe)
                             ASSERT_EQ(::mkfifo((d / "case.str").c_str(), 0600), 0);
                         else
                             fs::create_directories(d / "case.str");
                     },
                     "",
                     "case.sim"};
}

// An initial-condition dataset file `file` of the 4 x 3 grid: one step of
// `name` holding `value` in every cell, lines ended by `eol`.
std::function<void(const fs::path&)> ic_file(std::string name, std::string value, std::string eol = "\n",
                                             std::string file = "ic.dat") {
    // All four strings are captured by value, since the closure is called after ic_file has
    // returned.
    return [=](const fs::path& d) {
        // The whole text is put together with `eol` after each line, the last one included. With
        // "\r" the file therefore holds no newline at all, and a reader that splits at "\n" sees
        // one single line; the carriage-return row expects that to be reported as a missing water
        // level.
        std::string t;
        for (const std::string& l :
             std::vector<std::string>{"DATASET", "OBJTYPE \"scat2d\"", "BEGSCL", "ND 12", "NC 12",
                                      "NAME \"" + name + "\"", "TIMEUNITS hours", "TS 0 0.0"})
            t += l + eol;
        // The 12 is 4 x 3 cells and has to agree with the ND and NC lines above it. `value` stays
        // text, so a row can hand over "1e38" as it is: that still fits a float, whose largest
        // value is about 3.4e38, and must be refused for its size as a level, not as a number that
        // cannot be read.
        for (int k = 0; k < 12; ++k) t += value + eol;
        // ENDDS closes the dataset after its one step at time 0. Most rows keep the default file
        // name; the structure-report row passes c_weir_meth1.txt, so that its initial condition
        // carries the name of a file the run would write.
        put(d, file, t + "ENDDS" + eol);
    };
}

// A named pipe `name` in place of a file.
std::function<void(const fs::path&)> pipe_named(std::string name) {
    // The closure owns its name, so the result can serve as the setup of a row or be called at
    // once inside a larger setup.
    return [name = std::move(name)](const fs::path& d) {
        // mkfifo does not replace an existing entry, so a regular file of that name has to go
        // first. Removing a name that does not exist is no error for fs::remove, so the same
        // helper also serves files that were not written before.
        fs::remove(d / name);
        // A failed ASSERT_EQ leaves just this closure, which must return void for the macro to
        // compile; a setup that called it carries on with its next step.
        ASSERT_EQ(::mkfifo((d / name).c_str(), 0600), 0);
    };
}

// A boundary on the west column taking its levels from the parent run of
// the PARENT block's `parent_cards`.
std::string nested_wse(const std::string& parent_cards) {
    // WSE_SOLUTION takes the place of a curve card, so the levels must come from the parent. The
    // PARENT block stands after WSE_END and still inside the boundary. Each line of `parent_cards`
    // needs its own newline, or the last one would merge with PARENT_END.
    return "BOUNDARY_BEGIN\nCELLSTRING w.bid 1\nWSE_BEGIN\nWSE_SOLUTION\nWSE_END\nPARENT_BEGIN\n" + parent_cards +
           "PARENT_END\nBOUNDARY_END\n";
}

// The child of an ADCIRC run: the child in UTM zone 18, the parent mesh
// two triangles over 2 x 1.5 degrees around it, a title-only control file.
std::function<void(const fs::path&)> adcirc_parent() {
    // The result captures nothing and is called as adcirc_parent()(d) at the start of other
    // setups, which then add or replace the one file their row is about.
    return [](const fs::path& d) {
        // Needed for w.bid, which the CELLSTRING card of nested_wse names. The tide curve comes
        // along with it, though no card of nested_wse refers to it.
        west_curve(d);
        // The line "2 4" gives elements, then nodes. Nodes 1 to 4 run round the rectangle from -76
        // to -74 and 40 to 41.5 degrees, and the triangles 1 2 3 and 1 3 4 share the diagonal from
        // node 1 to node 3, so they cover it without a gap. The closing zeros declare no open and
        // no land boundaries.
        put(d, "fort.14",
            "two triangles\n2 4\n1 -76.0 40.0 5.0\n2 -74.0 40.0 5.0\n3 -74.0 41.5 5.0\n4 -76.0 41.5 5.0\n"
            "1 3 1 2 3\n2 3 1 3 4\n0\n0\n0\n0\n");
        // The rows built on this setup expect a message about fort.63 or fort.14, so the control
        // file has to be present and must not be the reason the run stops.
        put(d, "fort.15", "run\n");
    };
}

// These cards go in the second value of a row, apart from the boundary cards. Easting 500000 is
// the central meridian of zone 18, 75 degrees west, and northing 4500000 lies near 40.65 degrees
// north, so the child's origin falls well inside the parent mesh. Moving the origin or the zone
// could put the child outside it.
const std::string utm_child =
    "GRID_ORIGIN_X 500000\nGRID_ORIGIN_Y 4500000\nHORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM UTM\n"
    "ZONE 18\nUNITS METERS\nHORIZONTAL_PROJECTION_END\nSTARTING_DATE_TIME 2020-01-01 00:00:00\n";

// One weir across cell 2 whose discharge is written by the formula.
const std::string one_weir =
    "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 1\nCELLS 2\nDISTRIBUTION_COEFFICIENT 1\nORIENTATION 2\nTYPE 1\n"
    "FLOW_COEFFICIENT 0.5 0.5\nCREST_ELEVATION -0.5\nMETH 1\nWEIR_END\n";

// A wind and pressure field from one file on a 2 x 2 grid over the basin.
std::string wind_field_from(const std::string& file) {
    // The first two grid numbers are the point counts: 2 x 2 makes four points per record, which
    // wind_records has to match. The text ends in a newline so that a row can append further
    // cards, and `file` must be the name the row's setup writes.
    return "WIND_PRESSURE_SINGLE_FILE " + file +
           "\nWIND_PRESSURE_GRID_PARAM 2 2 400 -100 500 600\nWIND_PRESSURE_TIME_INCREMENT 1 hrs\n";
}

// Three hourly records of that field.
void wind_records(const fs::path& d, const std::string& file) {
    // The records are gathered in one string and written once, so the file is complete when the
    // run starts.
    std::string t;
    // Each pass adds one record of four lines, one per point of the 2 x 2 grid. Wind is the same
    // at each point, while pressure alternates between 101500 and 101000 Pa. Three records at the
    // increment of 1 hour stand for hours 0, 1 and 2.
    for (int r = 0; r < 3; ++r) t += "5 0 101500\n5 0 101000\n5 0 101500\n5 0 101000\n";
    // The caller chooses the name because several rows need the wind file to collide with an
    // output, such as the interpolation cache Intpcoef_wndfl.bin. The content is text whatever the
    // extension says.
    put(d, file, t);
}

// Fits just the rows that keep the default name of ic_file, as ic.dat is part of the message. The
// rows that name the grid or the card file as initial condition spell out their own line.
const std::string no_level_in_ic = "ERROR: No water level in Initial Condition File: ic.dat";

// Builds a row for a single card that must stop the run with status 1. `card` comes without a
// newline because it serves twice, as the input line and as part of the message; `why` holds the
// lines expected besides the first.
bad_input fatal_card(std::string name, const std::string& card, std::vector<std::string> why) {
    // The card is expected back exactly as typed, while the reason may show the value reformatted:
    // "AVERAGE_LATITUDE 3.4e38" is repeated unchanged here, but its reason ends in "3.4e+38".
    std::vector<std::string> lines{"ERROR: Invalid Card Specification: " + card};
    // The reasons go behind the error line, in the order in which the message has them.
    lines.insert(lines.end(), why.begin(), why.end());
    // The newline that `card` lacks is added here. No setup function is given, so a card that
    // needs a file of its own beside the grid cannot use this helper and has to be written out as
    // a full row.
    return bad_input{std::move(name), "", card + "\n", 1, lines};
}

}  // namespace

// Rows with status 0 expect "END OF SIMULATION" and, where a value is cut or ignored, its warning;
// those with status 1 expect the error. Widths and object counts out of range are fatal, while
// iteration counts are cut to 1000. Some numbers are derived: tide-gate cells are summed, so 1 +
// 2000000000 is reported as 2000000001, and a wind point takes 20 bytes, so 100000 x 100000 points
// need 200000 MB and 25000000 need 500 MB. The row's name becomes the test's name, so it must be
// unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    CountsAndOutputs, Hardening,
    ::testing::Values(
        // ---- counts and widths checked before arithmetic or allocation ----
        bad_input{"SpaceSmoothWidthThatWouldOverflow",
                  "",
                  wse_block("SMOOTH_WIDTH 2147483647\n"),
                  1,
                  {"ERROR: Invalid Card Specification: SMOOTH_WIDTH 2147483647",
                   "  SMOOTH_WIDTH must be from 0 to 100000: 2147483647", "  Line 10 of c.qecards"},
                  west_curve},
        bad_input{"SpaceSmoothIterationsCutToTheLimit",
                  "",
                  wse_block("SPACE_SMOOTH_ITER 2000000000\nSMOOTH_WIDTH 3\n"),
                  0,
                  {"WARNING: SPACE_SMOOTH_ITER 2000000000 is above its limit of 1000", "  Using 1000",
                   "  END OF SIMULATION"},
                  west_curve},
        bad_input{"MetStationSmoothingWidthThatWouldOverflow",
                  "",
                  "MET_STATION_BEGIN\nTIME_SMOOTH_WIDTH 2147483647\nMET_STATION_END\n",
                  1,
                  {"ERROR: Invalid Card Specification: TIME_SMOOTH_WIDTH 2147483647",
                   "  TIME_SMOOTH_WIDTH must be from 0 to 100000: 2147483647"}},
        bad_input{"SalinityIterationsCutToTheLimit",
                  "",
                  "SALINITY_MAX_ITERATIONS 2147483647\n",
                  0,
                  {"WARNING: SALINITY_MAX_ITERATIONS 2147483647 is above its limit of 1000", "  Using 1000",
                   "  END OF SIMULATION"}},
        fatal_card("WindGridOfTenBillionPoints", "WIND_PRESSURE_GRID_PARAM 100000 100000 0 0 1 1",
                   {"  A wind grid of 100000 by 100000 points would need 200000 MB; at most 25000000 points "
                    "(500 MB) are allowed"}),
        bad_input{"TwoBillionTideGates",
                  "",
                  "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 2000000000\nTIDE_GATE_END\n",
                  1,
                  {"ERROR: Invalid Card Specification: NUMBER_TIDE_GATE 2000000000",
                   "  The number of tide gates must be from 0 to 1000000: 2000000000"}},
        bad_input{"TideGateCellsOfTwoBillion",
                  "",
                  "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 2\nNUM_CELL_TIDE_GATE 1 2000000000\nTIDE_GATE_END\n",
                  1,
                  {"ERROR: Invalid Card Specification: NUM_CELL_TIDE_GATE 1 2000000000",
                   "  The number of tide-gate cells must be from 0 to 1000000: 2000000001"}},
        bad_input{"TwoBillionControlElements",
                  "",
                  "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nSCHEDULE_BEGIN\nNUM_CONTROL_ELEMENT 2000000000\n"
                  "SCHEDULE_END\nTIDE_GATE_END\n",
                  1,
                  {"ERROR: Invalid Card Specification: NUM_CONTROL_ELEMENT 2000000000",
                   "  The number of control elements must be from 0 to 1000000: 2000000000"}},
        bad_input{"TwoBillionWeirs",
                  "",
                  "WEIR_BEGIN\nNUMBER_WEIRS 2000000000\nWEIR_END\n",
                  1,
                  {"ERROR: Invalid Card Specification: NUMBER_WEIRS 2000000000",
                   "  The number of weirs must be from 0 to 1000000: 2000000000"}},
        bad_input{"TwoBillionCulvertsInTheBlock",
                  "",
                  "CULVERT_BEGIN\nNUMBER_CULVERTS 2000000000\nCULVERT_END\n",
                  1,
                  {"ERROR: Invalid Card Specification: NUMBER_CULVERTS 2000000000",
                   "  The number of culverts must be from 0 to 1000000: 2000000000"}},
        fatal_card("TwoBillionCulvertsOnOneLine", "CULVERT 2000000000",
                   {"  The number of culverts must be from 0 to 1000000: 2000000000"}),
        fatal_card("TwoBillionRubbleMounds", "RUBBLE_MOUND 2000000000",
                   {"  The number of rubble mounds must be from 0 to 1000000: 2000000000"}),
        fatal_card("RubbleMoundOfTwoBillionCells", "RUBBLE_MOUND 1 2000000000",
                   {"  The number of rubble-mound cells must be from 0 to 1000000: 2000000000"}),

        // ---- a grid file that is no regular file ----
        bad_input{"GridFileIsANamedPipe",
                  "",
                  "",
                  1,
                  {"ERROR: The grid file is not a regular file: g.cart", "  It is a named pipe"},
                  pipe_named("g.cart")},

        // ---- no output lands on an input ----
        bad_input{
            "HotStartFileIsTheBoundaryCurve",
            "",
            wse_block("") + "HOT_START_FILE tide.xys\nHOT_START_TIME 0.05\n",
            1,
            {"ERROR: The hot start file of the HOT_START_FILE card would overwrite an input of the run: "
             "tide.xys",
             "  It is the file of the WSE_CURVE card: tide.xys"},
            west_curve},

        // Whichever comes first, the output's card or the input's, the clash
        // ends the run before anything is written.
        bad_input{"WindGridOutputIsTheCardFile",
                  "",
                  wind_field_from("wind.dat") + "OUTPUT_WIND_PRESSURE_GRID_FILE c.qecards\n",
                  1,
                  {"ERROR: The wind grid file would overwrite an input of the run: c.qecards",
                   "  It is the card file: c.qecards", "  Card: OUTPUT_WIND_PRESSURE_GRID_FILE c.qecards"},
                  [](const fs::path& d) { wind_records(d, "wind.dat"); }},
        bad_input{"WindGridOutputOfTheBlockIsTheGridFile",
                  "",
                  "WIND_PRESSURE_SINGLE_BEGIN\nFILE wind.dat\nGRID_PARAM 2 2 400 -100 500 600\n"
                  "TIME_INCREMENT 1 hrs\nOUTPUT_GRID_FILE g.cart\nWIND_PRESSURE_SINGLE_END\n",
                  1,
                  {"ERROR: The wind grid file would overwrite an input of the run: g.cart",
                   "  It is the grid file: g.cart", "  Card: OUTPUT_GRID_FILE g.cart"},
                  [](const fs::path& d) { wind_records(d, "wind.dat"); }},
        bad_input{"HotStartFileIsTheWindFile",
                  "",
                  wind_field_from("wind.dat") + "HOT_START_FILE wind.dat\nHOT_START_TIME 0.05\n",
                  1,
                  {"ERROR: The hot start file of the HOT_START_FILE card would overwrite an input of the run: "
                   "wind.dat",
                   "  It is the wind/pressure file: wind.dat"},
                  [](const fs::path& d) { wind_records(d, "wind.dat"); }},
        bad_input{"HotStartFileIsTheWindSpeedCurve",
                  "",
                  "WIND_INPUT_CURVE speed.xys dir.xys\nHOT_START_FILE speed.xys\nHOT_START_TIME 0.05\n",
                  1,
                  {"ERROR: The hot start file of the HOT_START_FILE card would overwrite an input of the run: "
                   "speed.xys"},
                  [](const fs::path& d) {
                      // A valid curve, so that the clash of names is the one thing wrong with this
                      // row.
                      put(d, "speed.xys", "XYS 1 2\n0 5\n100 5\n");
                      // The times 0 and 100 are those of the speed curve. Other times would be an
                      // error of their own, as the row StationSpeedAndDirectionOfOtherTimes shows,
                      // and could hide the message expected here.
                      put(d, "dir.xys", "XYS 1 2\n0 90\n100 90\n");
                  }},
        bad_input{"HotStartFileIsAStationsYearlyFile",
                  "STARTING_DATE_TIME 2005-06-01 00:00:00\n",
                  "WIND_INPUT_CURVE 42040h2005.txt\nHOT_START_FILE 42040h2005.txt\nHOT_START_TIME 0.05\n",
                  1,
                  {"ERROR: The hot start file of the HOT_START_FILE card would overwrite an input of the run: "
                   "42040h2005.txt"},
                  [](const fs::path& d) {
                      // The name follows the pattern <station>h<year>.txt, here station 42040 and
                      // the year 2005 of the row's start date. The records of 31 May and 2 June
                      // enclose the start on 1 June. Each has 13 values, one for each column of
                      // the header: five for the time, then direction 90, speed 5, five zeros and
                      // a pressure of 1013.
                      put(d, "42040h2005.txt",
                          "YY MM DD hh mm WDIR WSPD GST WVHT DPD APD MWD PRES\n#units\n"
                          "2005 05 31 00 00 90 5 0 0 0 0 0 1013\n2005 06 02 00 00 90 5 0 0 0 0 0 1013\n");
                  }},
        // The output series of a boundary is no input: the curve stays the
        // boundary's levels.
        bad_input{"WseOutputFileKeepsTheBoundaryCurve",
                  "",
                  wse_block("WSE_OUTPUT_FILE other.xys\n"),
                  0,
                  {"WARNING: WSE_OUTPUT_FILE is read and not used", "      Water Level Data File:    tide.xys",
                   "  END OF SIMULATION"},
                  [](const fs::path& d) {
                      // Writes the curve tide.xys, which the run must still report as its
                      // water-level file.
                      west_curve(d);
                      // The second curve is well formed and exists, so taking it by mistake would
                      // not stop the run. What tells the two apart is the expected line naming
                      // tide.xys; the level of -1.0 also differs clearly from 0.1.
                      put(d, "other.xys", "XYS 1 2\n0 -1.0\n100 -1.0\n");
                  }},
        // A log named on the cards leaves an earlier run's log beside the
        // card file as it was.
        bad_input{"LogNamedOnTheCardsLeavesTheDefaultLogAlone",
                  "",
                  "DIAGNOSTIC_FILE other_DIAG.txt\n",
                  0,
                  {"  END OF SIMULATION"},
                  [](const fs::path& d) { put(d, "QEL_DIAG.txt", "the log of an earlier run\n"); }},

        // A block is read to its end card, whatever its length.
        bad_input{"WindPressureBlockOfTenLinesIsReadWhole",
                  "",
                  "WIND_PRESSURE_SINGLE_BEGIN\n! the field of one file\nFILE wind.dat\n"
                  "GRID_PARAM 2 2 400 -100 500 600\nTIME_INCREMENT 1 hrs\nUNDEFINED_VELOCITY -999\n"
                  "DEFAULT_VELOCITY 0\nUNDEFINED_PRESSURE -999\nDEFAULT_PRESSURE 101325\n"
                  "WIND_PRESSURE_SINGLE_END\n",
                  0,
                  {"  END OF SIMULATION"},
                  [](const fs::path& d) { wind_records(d, "wind.dat"); }},
        bad_input{"MetStationBlockWithoutItsEnd",
                  "",
                  "MET_STATION_BEGIN\nNAME a\nCOORDINATES 0 0\n",
                  1,
                  {"ERROR: Block MET_STATION_BEGIN not ended: MET_STATION_END is missing",
                   "  Card found within the block: END_PARAMETERS"}},

        // A station's speed and direction are one series, and no air has a
        // pressure of 0.
        bad_input{"StationSpeedAndDirectionOfOtherTimes",
                  "",
                  "MET_STATION_BEGIN\nNAME a\nCOORDINATES 0 0\nWIND_SPEED_CURVE speed.xys\n"
                  "WIND_DIRECTION_CURVE dir.xys\nMET_STATION_END\n",
                  1,
                  {"ERROR: Wind speed and direction files have different times",
                   "  Point 2: 100.0 hrs in the speed file, 50.0 hrs in the direction file"},
                  [](const fs::path& d) {
                      // Both files have two points, so the number of points agrees and the
                      // comparison has to look at the times themselves.
                      put(d, "speed.xys", "XYS 1 2\n0 5\n100 5\n");
                      // The first times agree at 0 and the second do not, 50 against 100, which is
                      // why the message speaks of point 2.
                      put(d, "dir.xys", "XYS 1 2\n0 90\n50 90\n");
                  }},
        bad_input{"PressureCurveOfNoPressure",
                  "",
                  "ATM_PRESSURE_INPUT_CURVE pres.xys\n",
                  1,
                  {"ERROR: Invalid pressure in atmospheric pressure curve file: pres.xys",
                   "  Point 2: 0 at 100 hrs",
                   "  The curve is in Pa: a pressure must be from 85000 to 110000 Pa (850 to 1100 hPa or mb)"},
                  [](const fs::path& d) { put(d, "pres.xys", "XYS 1 2\n0 101325\n100 0\n"); }},

        wave_row("WaveFieldOverTheSpectrum", sim_head + "WAVE  case.spc\n",
                 {"ERROR: The wave WAVE output of case.sim would overwrite an input of the run: case.spc",
                  "  It is the wave SPEC input of case.sim: case.spc"}),
        wave_row("WaveFieldOverTheDepths", sim_head + "WAVE  case.dep\n",
                 {"ERROR: The wave WAVE output of case.sim would overwrite an input of the run: case.dep",
                  "  It is the wave DEP input of case.sim: case.dep"}),
        wave_row("ObservedSpectraOverTheDepths", sim_head + "OBSE  case.dep\n",
                 {"ERROR: The wave OBSE output of case.sim would overwrite an input of the run: case.dep"}),
        wave_row("SelectedHeightsOverTheSimulationFile", sim_head + "SELHT case.sim\n",
                 {"ERROR: The wave SELHT output of case.sim would overwrite an input of the run: case.sim",
                  "  It is the wave simulation file: case.sim"}),
        bad_input{"StatisticsFileIsTheParametersFile",
                  "",
                  "PARAMS_FILE c_stat.h5\n",
                  1,
                  {"ERROR: The statistics file would overwrite an input of the run: c_stat.h5",
                   "  It is the model-parameters file: c_stat.h5"},
                  [](const fs::path& d) { put(d, "c_stat.h5", "not yet a model-data file\n"); }},
        bad_input{"StructureReportIsTheInitialCondition",
                  "",
                  "INITIAL_CONDITION_FILE c_weir_meth1.txt\n" + one_weir,
                  1,
                  {"ERROR: The structure output file would overwrite an input of the run: c_weir_meth1.txt",
                   "  It is the initial-condition file: c_weir_meth1.txt"},
                  ic_file("Water_Elevation", "0.1", "\n", "c_weir_meth1.txt")},
        bad_input{"WindCacheIsTheWindFile",
                  "",
                  wind_field_from("Intpcoef_wndfl.bin"),
                  1,
                  {"ERROR: The wind interpolation cache would overwrite an input of the run: Intpcoef_wndfl.bin",
                   "  It is the wind/pressure file: Intpcoef_wndfl.bin"},
                  [](const fs::path& d) { wind_records(d, "Intpcoef_wndfl.bin"); }},

        // ---- no input silently ignored ----
        bad_input{"InitialConditionWithCarriageReturnsOnly",
                  "",
                  "INITIAL_CONDITION_FILE ic.dat\n",
                  1,
                  {no_level_in_ic},
                  ic_file("Water_Elevation", "0.3", "\r")},
        bad_input{
            "InitialConditionOfAnUnknownDataset",
            "",
            "INITIAL_CONDITION_FILE ic.dat\n",
            1,
            {no_level_in_ic,
             "  Looked for a scalar dataset named Water_Elevation, Water_Surface_Elevation, Water_Level, "
             "wse or WSE with one step or more"},
            ic_file("Depth", "0.3")},
        bad_input{"InitialConditionLevelBeyondAnySea",
                  "",
                  "INITIAL_CONDITION_FILE ic.dat\n",
                  1,
                  {"ERROR: Invalid water level in Initial Condition File: ic.dat",
                   "  Dataset: Water_Elevation, cell 1: 1.0E+38"},
                  ic_file("Water_Elevation", "1e38")},
        bad_input{"InitialConditionIsTheGrid",
                  "",
                  "INITIAL_CONDITION_FILE g.cart\n",
                  1,
                  {"ERROR: No water level in Initial Condition File: g.cart"}},
        bad_input{"InitialConditionIsTheCardFile",
                  "",
                  "INITIAL_CONDITION_FILE c.qecards\n",
                  1,
                  {"ERROR: No water level in Initial Condition File: c.qecards"}},
        bad_input{"SalinityScatterValueOfMinusTenToThe38",
                  "",
                  "CALC_SALINITY ON\nSALINITY_IC_ASCII sal.txt\n",
                  1,
                  {"ERROR: Salinity initial condition scatterset holds a value out of range:", "sal.txt",
                   "  Line 2: 0.0 0.0 -1.0E+38",
                   "  Salinity must be from 0 to 1000.0 ppt and the coordinates finite"},
                  [](const fs::path& d) { put(d, "sal.txt", "x y s\n0 0 -1e38\n400 300 30\n"); }},
        bad_input{
            "DatabaseBlockInsideTheTidalBlock",
            "",
            "BOUNDARY_BEGIN\nCELLSTRING w.bid 1\nTIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nDATABASE_BEGIN\nEND\n"
            "BOUNDARY_END\n",
            1,
            {"ERROR: Block DATABASE_BEGIN begins inside block TIDAL_CONSTITUENTS_BEGIN",
             "  A sub-block ends with its end card before another begins", "  Line 10 of c.qecards"},
            west_curve},
        wave_row("StructureFileWithoutItsCount", sim_head + "STRUC case.str\n",
                 {"ERROR: Structure file case.str, line 1: expected the number of structure lines, found "
                  "\"x\""},
                 "x\n1 1 1\n"),
        wave_row("StructureFileOfANegativeCount", sim_head + "STRUC case.str\n",
                 {"ERROR: Structure file case.str, line 1: the number of structure lines must not be "
                  "negative: -2"},
                 "-2\n"),
        wave_row("StructureLineWithoutItsType", sim_head + "STRUC case.str\n",
                 {"ERROR: Structure file case.str, line 2: expected i j type [value], the type is missing"},
                 "1\n2 2\n"),
        structure_file_of_kind("StructureFileIsAFolder", false),
        structure_file_of_kind("StructureFileIsANamedPipe", true),

        // ---- messages that name what is wrong ----
        bad_input{"ParentCardOfACartesianGrid",
                  "",
                  nested_wse("CONTROL_FILE parent.qecards\n"),
                  1,
                  {"ERROR: Could not find Parent Grid File:", "parent_grid.h5",
                   "  The name is made from the parent control file parent.qecards: name the grid on the "
                   "PARENT_BEGIN block's GRID_FILE card"},
                  [](const fs::path& d) {
                      // Supplies w.bid for the CELLSTRING card, so the run gets past the boundary
                      // cells and on to the parent.
                      west_curve(d);
                      // The parent's grid does exist, but as a Cartesian file. The run is expected
                      // to look for parent_grid.h5, a name made from the control file's stem
                      // "parent" and "_grid.h5", and that file is not written here.
                      put(d, "parent.cart", sloping_cart());
                      // The control file names parent.cart, yet the expected message asks for
                      // parent_grid.h5 and points to the GRID_FILE card of the PARENT block. The
                      // two names must stay different for the row to show this.
                      put(d, "parent.qecards",
                          "GRID_FILE parent.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 1\nEND_PARAMETERS\n");
                  }},
        bad_input{"ParentSolutionIsAFolder",
                  "",
                  nested_wse("CONTROL_FILE parent.qecards\n"),
                  1,
                  {"ERROR: The parent wse solution file is not a regular file: parent_wse.h5", "  It is a folder"},
                  [](const fs::path& d) {
                      // As above, this is for w.bid; the levels are meant to come from the parent
                      // solution.
                      west_curve(d);
                      // The grid has to exist under the derived name, or the run would stop with
                      // the missing-grid message of the row before. Its content is plain text and
                      // no HDF5, so the row also depends on the solution being checked before the
                      // grid is opened.
                      put(d, "parent_grid.h5", "not read: the solution file is looked for first\n");
                      // Here the GRID_FILE card and the name derived from the control file agree,
                      // both being parent_grid.h5, which leaves the solution as the one fault.
                      put(d, "parent.qecards",
                          "GRID_FILE parent_grid.h5\nHYDRO_TIMESTEP 60\nDURATION_RUN 1\nEND_PARAMETERS\n");
                      // The solution's name is derived as well: the stem "parent" plus "_wse.h5".
                      // A folder there exists, so a mere test for existence would let it through;
                      // the run has to check the kind of file.
                      fs::create_directories(d / "parent_wse.h5");
                  }},
        bad_input{"MetStationWithoutCurves",
                  "",
                  "MET_STATION_BEGIN\nNAME a\nCOORDINATES 0 0\nMET_STATION_END\n",
                  1,
                  {"ERROR: Could not find Met Station File: ah1899.txt",
                   "  The yearly file of station \"a\" for 1899, looked for as <station>h<year>.txt",
                   "  A station without such files needs its curve files named on its cards"}},
        bad_input{"AdcircSolutionIsAFolder",
                  utm_child,
                  nested_wse("CONTROL_FILE fort.15\nWSE_FILE fort.63\nRELATIVE_START_TIME 0 hrs\n"),
                  1,
                  {"ERROR: The parent solution file is not a regular file: fort.63", "  It is a folder"},
                  [](const fs::path& d) {
                      // Writes the mesh and the control file as regular files, so that the
                      // solution is the first thing to be refused.
                      adcirc_parent()(d);
                      // The name must be the one on the row's WSE_FILE card. The setup before it
                      // writes no fort.63, so the folder can be made without removing anything.
                      fs::create_directories(d / "fort.63");
                  }},
        bad_input{"AdcircGridIsANamedPipe",
                  utm_child,
                  nested_wse("CONTROL_FILE fort.15\n"),
                  1,
                  {"ERROR: The parent grid file is not a regular file: fort.14", "  It is a named pipe"},
                  [](const fs::path& d) {
                      // This has to come first, as it writes fort.14 as a regular file. In the
                      // other order that write would go to the pipe, and opening a pipe for
                      // writing waits until somebody reads it.
                      adcirc_parent()(d);
                      // Takes away the mesh just written and puts the pipe in its place, while
                      // fort.15 and w.bid remain.
                      pipe_named("fort.14")(d);
                  }},
        bad_input{"InitialConditionIsANamedPipe",
                  "",
                  "INITIAL_CONDITION_FILE ic.dat\n",
                  1,
                  {"ERROR: The initial-condition file is not a regular file: ic.dat", "  It is a named pipe"},
                  pipe_named("ic.dat")},
        bad_input{"SimulationFileIsANamedPipe",
                  "",
                  "",
                  1,
                  {"ERROR: The simulation file is not a regular file: case.sim", "  It is a named pipe"},
                  pipe_named("case.sim"),
                  "",
                  "case.sim"},
        bad_input{"WindFileIsANamedPipe",
                  "",
                  wind_field_from("wind.txt"),
                  1,
                  {"ERROR: The wind/pressure file is not a regular file: wind.txt", "  It is a named pipe"},
                  pipe_named("wind.txt")},
        bad_input{"TidalStationDatabaseIsANamedPipe",
                  "",
                  "BOUNDARY_BEGIN\nCELLSTRING w.bid 1\nTIDAL_STATION_BEGIN\nDATABASE_NAME db.txt\nSTATION_NAME x\n"
                  "TIDAL_STATION_END\nBOUNDARY_END\n",
                  1,
                  {"ERROR: The tidal station database is not a regular file: db.txt", "  It is a named pipe"},
                  [](const fs::path& d) {
                      // The boundary cells have to be readable, as the CELLSTRING card comes
                      // before the station block.
                      west_curve(d);
                      // db.txt is the name on the DATABASE_NAME card. No regular file of that name
                      // was written before, which pipe_named accepts.
                      pipe_named("db.txt")(d);
                  }},
        wave_row("EmptySimulationFile", "", {"ERROR: The simulation file is empty: case.sim"}),
        bad_input{"SimulationFileIsAFolder",
                  "",
                  "",
                  1,
                  {"ERROR: The simulation file is not a regular file: case.sim", "  It is a folder"},
                  [](const fs::path& d) { fs::create_directories(d / "case.sim"); },
                  "",
                  "case.sim"},
        wave_row("SimulationFileOriginNotANumber", "QEL       nan 0 0\nDEP   case.dep\n",
                 {"ERROR: Could not read the grid origin and azimuth of simulation file: case.sim",
                  "  Line 1: QEL       nan 0 0"}),
        fatal_card("TimeListOfANegativeCount", "TIME_LIST_2 -3 0 0.1 0.05",
                   {"  The number of time ranges must not be negative: -3"}),

        // ---- values without a physical meaning ----
        fatal_card("LatitudeBeyondThePole", "AVERAGE_LATITUDE 3.4e38",
                   {"  AVERAGE_LATITUDE must be from -90 to 90: 3.4e+38"}),
        fatal_card("GridAngleNotFinite", "GRID_ANGLE inf", {"  Could not read \"inf\" as a number"}),
        fatal_card("BottomViscosityHugelyNegative", "EDDY_VISCOSITY_BOTTOM -3.4e38",
                   {"  EDDY_VISCOSITY_BOTTOM must be at least 0: -3.4e+38"}),
        fatal_card("HorizontalViscosityHugelyNegative", "EDDY_VISCOSITY_HORIZONTAL -3.4e38",
                   {"  EDDY_VISCOSITY_HORIZONTAL must be at least 0: -3.4e+38"}),
        fatal_card("DensityOfNoWater", "WATER_DENSITY 3.4e38",
                   {"  WATER_DENSITY must be at most 2000: 3.4e+38"}),
        fatal_card("DryingDepthOfTheOcean", "DRYING_DEPTH 3.4e38",
                   {"  DRYING_DEPTH must be at most 10: 3.4e+38"}),
        fatal_card("NegativeSchmidtNumber", "SALINITY_SCHMIDT_NUMBER -3.4e38",
                   {"  SALINITY_SCHMIDT_NUMBER must be greater than 0: -3.4e+38"}),
        bad_input{"WeightingFactorOutsideItsRangeIsSaidSo",
                  "",
                  "IMPLICIT_WEIGHTING_FACTOR 3.4e38\n",
                  0,
                  {"WARNING: IMPLICIT_WEIGHTING_FACTOR 3.4E+38 is outside 0 to 1", "  Using 1.0",
                   "  END OF SIMULATION"}}),
    [](const ::testing::TestParamInfo<bad_input>& info) { return info.param.name; });

}  // namespace qel::runtest::hardening
