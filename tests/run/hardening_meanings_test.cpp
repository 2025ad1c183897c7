// Values that have no meaning where they stand, each taken before without a
// word: a pressure curve in mb where it is read in Pa, a wind of 150 or -20
// m/s, a gate or weir on the cells of an open boundary or of a rubble mound,
// a culvert barrel wider than the cells it joins, structure values after a
// count of 0, a schedule block without its end, a statistics time that is not
// a number, a label that is a path, wave options outside their lists, a kout
// whose magnitude is no int, a depth grid of cells of 1e-30 m, structure
// lines of a type no structure has or after their count, nested spectra of
// another record or of a position that is no number, a spectrum file cut
// inside a record, a mud viscosity below 0 and a file named twice in the
// simulation file. Each ends the run with status 1 naming the file or card
// and the value (or warns where the value can still be used), and no file
// the run reads changes.
#include <string>
#include <vector>

#include "hardening_fixture.hpp"

namespace qel::runtest::hardening {

namespace {

// ---- the flow model ----

const std::string pressure_curve = "ATM_PRESSURE_INPUT_CURVE pres.xys\n";

std::function<void(const fs::path&)> file(const std::string& name, const std::string& text) {
    return [name, text](const fs::path& d) { put(d, name, text); };
}

// A wind curve of two points of `speed` m/s from the west.
std::function<void(const fs::path&)> wind_of(const std::string& speed) {
    return [speed](const fs::path& d) {
        put(d, "speed.xys", "XYS 1 2\n0 5\n100 " + speed + "\n");
        put(d, "dir.xys", "XYS 1 2\n0 270\n100 270\n");
    };
}
const std::string wind_curve = "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n";

// A 20 x 3 channel of `size` m cells, 2 m deep (cells 1 to 60), fed at its
// west end and held at level 0 at its east end; structure cards from line 17.
const std::string channel_head =
    "GRID_FILE chan.cart\nHYDRO_TIMESTEP 30 sec\nDURATION_RUN 0.1 hrs\n"
    "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
    "FLUX_VALUE 30\nEND\nBOUNDARY_END\n"
    "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n";

bad_input channel_case(const std::string& name, const std::string& cards, int status,
                       std::vector<std::string> lines, float size = 100.0f) {
    return bad_input{name,
                     "",
                     "",
                     status,
                     std::move(lines),
                     [size](const fs::path& d) {
                         put(d, "chan.cart", channel_cart(20, 3, size, 2.0f));
                         put(d, "str.bid", "2\n3\n1 21 41\n3\n20 40 60\n");
                     },
                     channel_head + cards + "END_PARAMETERS\n"};
}

std::string weir_at(const std::string& cells, const std::string& count = "1") {
    return "WEIR_BEGIN\nNUMBER_WEIRS " + count +
           "\nNUM_CELL_WEIRS 3\nCELLS " + cells +
           "\nDISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nTYPE 1\nFLOW_COEFFICIENT 0.5 0.5\n"
           "CREST_ELEVATION -1\nMETH 1\nWEIR_END\n";
}

std::string gate_at(const std::string& cells, const std::string& schedule_end = "SCHEDULE_END\n") {
    return "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 3\nCELLS " + cells +
           "\nDISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nFLOW_COEFFICIENT 0.8 0.8\nOPEN_HEIGHT 0.5\n"
           "BOTTOM_ELEVATION -2\nMETH 1\nSCHEDULE_BEGIN\nOPERATION_TYPE DESIGNATED\nNUM_CONTROL_ELEMENT 4\n"
           "DES_OPEN_DURATION 0.5 1\nDES_START_TIME 0 2\n" +
           schedule_end + "TIDE_GATE_END\n";
}

std::string culvert_of(const std::string& width, const std::string& count = "1") {
    return "CULVERT_BEGIN\nNUMBER_CULVERTS " + count + "\nCELLS 14 16\nTYPE BOX\nWIDTH " + width +
           "\nHEIGHT 1\nLENGTH 20\nINVERT_ELEVATIONS -2 -2\nOUTFLOW_ANGLES 0 0\nCULVERT_END\n";
}

const std::string string_note =
    "  A boundary sets the level or flow of its string's cells; a tide gate or weir passes water between "
    "the cells on its two sides. Put the structure inside the grid, off the string.";

// ---- the wave model ----

const std::string sim_head = "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n";
const std::string dep_4x3 = "4 3 10.0\n1 2 3 4\n1 2 3 4\n1 2 3 4\n";
// A plain spectrum file of one frequency and one direction bin, two records.
const std::string spc_two = "1 1\n0.1\n1 0 0 0 0\n0.5\n2 0 0 0 0\n0.5\n";
// The nested form: two spectra per record at the grid's corners.
std::string nested(int nspec, const std::string& x2 = "0", const std::string& h2 = "0") {
    return "1 1 " + std::to_string(nspec) + " 0\n0.1\n1 0 0 0 0 0 0 0\n0.5\n1 0 0 0 0 " + x2 + " 30 " + h2 +
           "\n0.5\n2 0 0 0 0 0 0 0\n0.5\n2 0 0 0 0 40 30 0\n0.5\n";
}

bad_input wave_case(const std::string& name, int status, std::vector<std::string> lines, const std::string& opt,
                    const std::string& spc = spc_two, const std::string& dep = dep_4x3,
                    const std::string& sim_more = {}, const std::string& str = {},
                    const std::string& str_name = "case.str") {
    return bad_input{name,
                     "",
                     "",
                     status,
                     std::move(lines),
                     [=](const fs::path& d) {
                         put(d, "case.sim", sim_head + sim_more);
                         put(d, "case.opt", opt);
                         put(d, "case.dep", dep);
                         put(d, "case.spc", spc);
                         if (!str.empty()) put(d, str_name, str);
                     },
                     "",
                     "case.sim"};
}

// A positional options line: the 25 options with option `n` (from 1) set to `v`.
std::string options_with(int n, const std::string& v) {
    const char* given[25] = {"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1.0", "0.0", "0.5",
                             "0.3", "2", "0", "0", "0", "0", "0", "0", "0", "1", "0", "0"};
    std::string line;
    for (int k = 1; k <= 25; ++k) line += (k == 1 ? "" : " ") + (k == n ? v : std::string(given[k - 1]));
    return line + "\n0\n";
}

bad_input option_case(const std::string& name, int n, const std::string& v, const std::string& title,
                      const std::string& values) {
    return wave_case(name, 1, {"ERROR: Wave option " + title, values, "  Line 1 of case.opt"}, options_with(n, v));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Meanings, Hardening,
    ::testing::Values(
        // ---- meteorological curves ----
        bad_input{"PressureCurveInMillibars",
                  "",
                  pressure_curve,
                  1,
                  {"ERROR: Invalid pressure in atmospheric pressure curve file: pres.xys",
                   "  Point 1: 1013.25 at 0 hrs",
                   "  The curve is in Pa: a pressure must be from 85000 to 110000 Pa (850 to 1100 hPa or mb)",
                   "  A curve in hPa or mb is written in Pa by multiplying its values by 100"},
                  file("pres.xys", "XYS 1 2\n0 1013.25\n100 1000\n")},
        bad_input{"PressureCurveInPascalsRuns", "", pressure_curve, 0, {},
                  file("pres.xys", "XYS 1 2\n0 101325\n100 100000\n")},
        bad_input{"WindCurveOf150MetresASecond",
                  "",
                  wind_curve,
                  1,
                  {"ERROR: Invalid wind in wind curve file: speed.xys",
                   "  Point 2: speed 150 m/s, direction 270 deg at 100 hrs",
                   "  A wind speed must be from 0 to 100 m/s and a direction a number of degrees"},
                  wind_of("150")},
        bad_input{"WindCurveOfANegativeSpeed",
                  "",
                  wind_curve,
                  1,
                  {"ERROR: Invalid wind in wind curve file: speed.xys",
                   "  Point 2: speed -20 m/s, direction 270 deg at 100 hrs"},
                  wind_of("-20")},
        bad_input{"WindCurveOf30MetresASecondRuns", "", wind_curve, 0, {}, wind_of("30")},
        bad_input{"WindCurveBlockWithoutItsEnd",
                  "",
                  "WIND_CURVE_BEGIN\nWIND_FILE speed.xys dir.xys\n",
                  1,
                  {"ERROR: Block WIND_CURVE_BEGIN not ended: WIND_CURVE_END is missing",
                   "  Card found within the block: END_PARAMETERS"},
                  wind_of("5")},

        // ---- cards of the output ----
        bad_input{"StatisticsStartNotANumber",
                  "",
                  "GLOBAL_STATISTICS nan 1.0 0.1\n",
                  1,
                  {"ERROR: Invalid Card Specification: GLOBAL_STATISTICS nan 1.0 0.1",
                   "  GLOBAL_STATISTICS: the start time is not a number: nan", "  Line 6 of c.qecards"}},
        bad_input{"SimulationLabelThatIsAPath",
                  "",
                  "SIMULATION_LABEL a/b/../c\n",
                  1,
                  {"ERROR: Invalid Card Specification: SIMULATION_LABEL a/b/../c",
                   "  SIMULATION_LABEL is the name of one group of the output files: it holds no \"/\" or "
                   "\"\\\": a/b/../c",
                   "  Line 6 of c.qecards"}},

        // ---- structures ----
        channel_case("WeirOnAWaterLevelString", weir_at("20 40 60"), 1,
                     {"ERROR: Weir 1 stands on a cell of an open boundary string: cell 20",
                      "  Weir: WEIR_BEGIN CELLS, line 20 of c.qecards", "  Boundary: the wse string 2 of str.bid",
                      string_note}),
        channel_case("WeirOnAFluxString", weir_at("1 21 41"), 1,
                     {"ERROR: Weir 1 stands on a cell of an open boundary string: cell 1",
                      "  Boundary: the flux string 1 of str.bid"}),
        channel_case("GateOnAWaterLevelString", gate_at("20 40 60"), 1,
                     {"ERROR: Tide gate 1 stands on a cell of an open boundary string: cell 20",
                      "  Tide gate: TIDE_GATE_BEGIN CELLS, line 20 of c.qecards",
                      "  Boundary: the wse string 2 of str.bid"}),
        channel_case("WeirOnARubbleMound", "RUBBLE_MOUND 1 2 15 16 0.5 0.4 1\n" + weir_at("15 35 55"), 1,
                     {"ERROR: Cell 15 is a cell of weir 1 and of rubble mound 1",
                      "  Weir: WEIR_BEGIN CELLS, line 21 of c.qecards",
                      "  Rubble mound: RUBBLE_MOUND, line 17 of c.qecards",
                      "  A cell is a cell of a gate or weir, or of a rubble mound, not of both."}),
        channel_case("GateOnARubbleMound", gate_at("15 35 55") + "RUBBLE_MOUND 1 1 35 0.5 0.4 1\n", 1,
                     {"ERROR: Cell 35 is a cell of tide gate 1 and of rubble mound 1"}),
        channel_case("WeirsCountedZeroThenDefined", weir_at("15 35 55", "0"), 1,
                     {"ERROR: Invalid Card Specification: NUM_CELL_WEIRS 3",
                      "  NUMBER_WEIRS is 0: the block defines no weir, and NUM_CELL_WEIRS would be passed over; "
                      "give the number of weirs",
                      "  Line 19 of c.qecards"}),
        channel_case("CulvertsCountedZeroThenDefined", culvert_of("1", "0"), 1,
                     {"ERROR: Invalid Card Specification: CELLS 14 16",
                      "  NUMBER_CULVERTS is 0: the block defines no culvert, and CELLS would be passed over; "
                      "give the number of culverts",
                      "  Line 19 of c.qecards"}),
        channel_case("ScheduleWithoutItsEnd", gate_at("15 35 55", ""), 1,
                     {"ERROR: Block SCHEDULE_BEGIN not ended: SCHEDULE_END is missing",
                      "  Card found within the block: TIDE_GATE_END", "  Line 32 of c.qecards"}),
        channel_case("WeirBlockWithoutItsEnd", "WEIR_BEGIN\nNUMBER_WEIRS 0\n", 1,
                     {"ERROR: Block WEIR_BEGIN not ended: WEIR_END is missing",
                      "  Card found within the block: END_PARAMETERS", "  Line 19 of c.qecards"}),
        channel_case("CulvertWiderThanItsCells", culvert_of("60"), 1,
                     {"ERROR: Culvert 1 is wider than the cell of its end 1: cell 14",
                      "  Barrel width: 60.0 m (WIDTH), width of the cell: 20.0 m (the square root of its area)",
                      "  Culvert: CULVERT_BEGIN CELLS, line 19 of c.qecards",
                      "  A barrel is at most as wide as the cells it joins: give several culverts, or ends in "
                      "larger cells."},
                     20.0f),
        channel_case("CulvertAsWideAsItsCellsRuns", culvert_of("20"), 0, {}, 20.0f),
        // A circular barrel's height is its diameter: another HEIGHT (the
        // box's card kept when the TYPE was changed) made a barrel with the
        // flow area of the circle that runs full at the height given, and
        // the channel diverged.
        channel_case("CircularCulvertOfAnotherHeight",
                     "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nCELLS 14 16\nTYPE CIRCULAR\nRADIUS 10\nHEIGHT 1\n"
                     "LENGTH 20\nINVERT_ELEVATIONS -2 -2\nOUTFLOW_ANGLES 0 0\nCULVERT_END\n",
                     1,
                     {"ERROR: Culvert 1 is circular and its HEIGHT is not its diameter",
                      "  HEIGHT: 1.0 m, diameter: 20.0 m (twice the RADIUS)",
                      "  A circular barrel is as high as it is wide: give it no HEIGHT (on the one-line CULVERT "
                      "card, its diameter as both width and height), or make it a BOX",
                      "  Card: NUMBER_CULVERTS, line 18 of c.qecards"},
                     20.0f),
        channel_case("OneLineCircularCulvertOfAnotherHeight",
                     "CULVERT 1 14 16 1 0 10 1 -2 -2 20 0.5 1 0.5 1 0.04 0.02 0 0\n", 1,
                     {"ERROR: Culvert 1 is circular and its HEIGHT is not its diameter",
                      "  HEIGHT: 1.0 m, diameter: 10.0 m (twice the RADIUS)"},
                     20.0f),
        // A culvert end cell whose bed (-2 m) stands above its invert (-3 m)
        // is lowered to it: the summary names the cell, its bed before and
        // after, and the water that adds at the start level 0, 50 m x 50 m
        // x 1 m (the other end, whose invert is above its bed, is kept).
        channel_case("CulvertEndLoweredToItsInvertIsSaid",
                     "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nCELLS 14 16\nTYPE BOX\nWIDTH 1\nHEIGHT 1\n"
                     "LENGTH 20\nINVERT_ELEVATIONS -3 -1\nOUTFLOW_ANGLES 0 0\nCULVERT_END\n",
                     0,
                     {"    Number of Culverts:  1",
                      "    Culvert 1, end 1: cell 14 lowered to the invert, bed -2.000 m to -3.000 m, 2500.0 m^3 "
                      "of water added at the start"},
                     50.0f),
        // A channel fed far past what it can carry: the stop names the
        // culverts, the first thing that couples two cells of the grid.
        [] {
            bad_input c = channel_case("DivergenceNamesTheCulverts", culvert_of("1"), 1,
                                       {" Culverts of the run (the flow of the last iteration):",
                                        "ERROR: Model is divergent"},
                                       20.0f);
            c.cards_override.replace(c.cards_override.find("FLUX_VALUE 30"), 13, "FLUX_VALUE 300000");
            return c;
        }(),

        // ---- wave options ----
        option_case("WaveDiffractionBelowZero", 11, "-0.1", "akap -0.1 is below 0",
                    "  akap is the diffraction coefficient, 0 (off) to 4"),
        option_case("WaveSolverThree", 21, "3", "isolv 3 is not one of its values",
                    "  isolv, the column solver, takes 0, 1, 2"),
        option_case("WaveSolverMinusOne", 21, "-1", "isolv -1 is not one of its values",
                    "  isolv, the column solver, takes 0, 1, 2"),
        option_case("WaveOutputsMinusOne", 22, "-1", "ikolf -1 is not one of its values",
                    "  ikolf, the outputs, takes 0, 1, 2"),
        option_case("WaveForwardReflectionThree", 9, "3", "iark 3 is not one of its values",
                    "  iark, the forward reflection, takes 0, 1, 2"),
        option_case("WaveFrictionFour", 8, "4", "ibf 4 is not one of its values",
                    "  ibf, the bottom friction, takes 0, 1, 2, 3"),
        option_case("WaveInfragravityThree", 17, "3", "igrav 3 is not one of its values",
                    "  igrav, the infragravity switch, takes 0, 1, 2"),
        option_case("WaveRunUpThree", 18, "3", "irunup 3 is not one of its values",
                    "  irunup, the run-up cells, takes 0, 1, 2"),
        option_case("WaveSecondPassThree", 24, "3", "iview 3 is not one of its values",
                    "  iview, the second pass for the opposite half plane, takes 0, 1, 2"),
        option_case("WaveDryRuleMinusFour", 7, "-4", "iwet -4 is not one of its values",
                    "  iwet, the dry-cell rule and the sea and swell files, takes -3, -2, -1, 0, 1"),
        option_case("WaveRollerBelowZero", 25, "-1", "iroll -1 is below 0",
                    "  iroll is the roller's strength, 0 (off) or more"),
        wave_case("WaveObservationCountOfNoInt", 1,
                  {"ERROR: Wave option kout -2147483648 asks for 2147483648 observation cells; at most 4000 are "
                   "allowed",
                   "  Line 2 of case.opt"},
                  "1 !iprp\n-2147483648 !kout\n1 1\n"),
        wave_case("WaveObservationCountOfNoIntInTheFirstLine", 1,
                  {"ERROR: Wave option kout -2147483648 asks for 2147483648 observation cells; at most 4000 are "
                   "allowed",
                   "  Line 1 of case.opt"},
                  options_with(5, "-2147483648")),
        wave_case("WaveOptionsInTheirListsRun", 0, {}, options_with(21, "2")),

        // ---- wave input files ----
        wave_case("DepthGridOfTinyCells", 1,
                  {"ERROR: Depth file case.dep, line 1: the cell size dx must be at least 0.01 m, found 1.0E-30"},
                  options_with(1, "1"), spc_two, "4 3 1e-30\n1 2 3 4\n1 2 3 4\n1 2 3 4\n"),
        wave_case("StructureOfTypeEight", 1,
                  {"ERROR: Structure file case.str, line 2: structure type 8 is none of the wave model's"},
                  options_with(1, "1"), spc_two, dep_4x3, "STRUC case.str\n", "1\n2 2 8 1.0\n"),
        wave_case("StructureLinesAfterTheirCount", 1,
                  {"ERROR: Structure file case.str: line 1 announces 1 structure lines, line 3 holds another one",
                   "  Line 3: 3 2 1 -1.0"},
                  options_with(1, "1"), spc_two, dep_4x3, "STRUC case.str\n", "1\n2 2 1 -1.0\n3 2 1 -1.0\n4 2 1 -1.0\n"),
        wave_case("SpectrumCutInsideItsSecondRecord", 0,
                  {"WARNING: The spectrum file case.spc ends inside a record",
                   "  The records before it are computed; the cut record is not"},
                  options_with(1, "1"), "1 2\n0.1\n1 0 0 0 0\n0.5 0.5\n2 0 0 0 0\n0.5\n"),
        wave_case("NestedFileOfMoreSpectraThanItsRecordsHold", 1,
                  {"ERROR: The spectrum file case.spc, line 7: spectrum 3 of record id 1 has the id of another "
                   "record: record id 2"},
                  options_with(6, "1"), nested(3)),
        wave_case("NestedHeaderPositionNotANumber", 1,
                  {"ERROR: The spectrum file case.spc, line 5: the x of the spectrum header is no number: could "
                   "not read \"nan\" as a real number"},
                  options_with(6, "1"), nested(2, "nan")),
        wave_case("NestedHeaderHeightNotANumber", 1,
                  {"ERROR: The spectrum file case.spc, line 5: the h of the spectrum header is no number: could "
                   "not read \"nan\" as a real number"},
                  options_with(6, "1"), nested(2, "0", "nan")),
        wave_case("NestedHeaderHeightBelowZero", 1,
                  {"ERROR: The spectrum file case.spc, line 5: the h -1.0 of record id 1 is below 0"},
                  options_with(6, "1"), nested(2, "0", "-1")),
        wave_case("NestedFileOfTwoSpectraARecordRuns", 0, {}, options_with(6, "1"), nested(2)),
        wave_case("MudViscosityBelowZero", 1,
                  {"ERROR: Mud field file case.mud, line 3: the value -0.5 (cell i = 2 of row j = 2) is outside "
                   "0.0 to 100.0 m2/s"},
                  options_with(1, "1"), spc_two, dep_4x3, "MUD   case.mud\n",
                  "4 3 10.0\n0 0 0 0\n0 -0.5 0 0\n0 0 0 0\n", "case.mud"),
        wave_case("DepthFileNamedTwice", 0,
                  {"WARNING: The simulation file case.sim names the DEP file twice: case.dep on line 3 and "
                   "case.dep on line 5",
                   "  Using case.dep, the later line"},
                  options_with(1, "1"), spc_two, dep_4x3, "DEP   case.dep\n")));

// A hot start whose time is at or after the end of the run computes no step:
// it is refused, and the hot start stays as it was.
class HotStartEnd : public qel::runtest::program_fixture {
protected:
    HotStartEnd() : program_fixture("qel_hse_") {}
};

TEST_F(HotStartEnd, HotStartAtOrAfterTheEndOfTheRunIsRefused) {
    write("g.cart", sloping_cart());
    write("first.qecards", base_cards + "HOT_START_FILE hs.h5\nHOT_START_TIME 0.05\nEND_PARAMETERS\n");
    ASSERT_EQ(run("first.qecards", 20), 0);
    std::string kept;
    {
        std::ifstream f(dir_ / "hs.h5", std::ios::binary);
        std::ostringstream t;
        t << f.rdbuf();
        kept = t.str();
    }
    ASSERT_FALSE(kept.empty());
    for (const char* duration : {"0.04", "0.05"}) {
        std::string cards = base_cards + "INITIAL_CONDITION_FILE hs.h5\nEND_PARAMETERS\n";
        cards.replace(cards.find("DURATION_RUN 0.1"), 16, std::string("DURATION_RUN ") + duration);
        write("second.qecards", cards);
        EXPECT_EQ(run("second.qecards", 20), 1) << duration;
        EXPECT_TRUE(has_line("stdout.txt", "ERROR: The hot start time is not before the end of the run: hs.h5"));
        EXPECT_TRUE(has_line("stdout.txt", std::string("  Hot start time: 0.05 hrs, end of the run: ") + duration +
                                               " hrs (DURATION_RUN)"));
        EXPECT_FALSE(has_line("stdout.txt", "run succesful"));
        std::ifstream f(dir_ / "hs.h5", std::ios::binary);
        std::ostringstream t;
        t << f.rdbuf();
        EXPECT_TRUE(t.str() == kept) << "the hot start changed";
    }
}

}  // namespace qel::runtest::hardening
