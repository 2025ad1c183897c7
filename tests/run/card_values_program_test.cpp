// Card values the run cannot take as written, run through the whole card
// chain by the qel program on a small closed basin: each row is a short card
// file and the whole lines the console must show — the message with its card
// and line, and the summary line (or output) of the value the run uses.
//   - a value cut into its range keeps its cut and is named;
//   - a value no water has ends the run naming the card, value and range;
//   - unit words convert where the card shows a unit, and are refused where
//     it takes none;
//   - a card read and not used, or a value the set-up replaces, is named;
//   - a setting given by two cards does not depend on their order.
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

// A 4 x 3 basin of 100 m cells, 2 m deep; six steps of a minute. The lines
// of a row stand after these four (its first line is line 5), the lines
// `before` in front of them.
const std::string base_cards =
    "GRID_FILE g.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\nMANNINGS_N_CONSTANT 0.025\n";

// Rows are brace-initialised by position, so the order of the members is part of the table's
// format: moving or inserting one shifts the values of the rows. The last two have defaults, and a
// row that needs neither stops after `lines`. A row that needs only `absent` still has to fill the
// place of `before`, with {} or "", as RainPastTheSummaryField and WeightAfterTheTwoLevelScheme
// do.
struct value_row {
    // Goes into the failure trace only; the program under test does not see it.
    std::string name;
    std::string after;                     // card lines after the base cards (from line 5)
    // A warning leaves the status at 0, since the run goes on with the value it names; the rows
    // whose message starts with ERROR expect 1.
    int status;                            // exit status of the run
    // Looked up one by one, so neither their order nor their being neighbours is checked, unlike
    // the console_has check of the card rules test. Leading blanks and column padding belong to
    // the text: a summary line must be written with the spacing the console gives it.
    std::vector<std::string> lines;        // whole lines the console shows
    std::string before = {};               // card lines in front of the base cards
    // Used where a message could come up wrongly beside the right ones, such as a "Using the last"
    // line for two cards that are not one setting. Left empty, it checks nothing.
    std::vector<std::string> absent = {};  // lines the console must not show
};

// The number counts from 1 through the whole card file, the `before` and base cards included, so
// at(5) is the first line of `after` when `before` is empty. The file name has to stay the one
// run_row writes, and the two blanks in front are part of the console line.
std::string at(int line) {
    return "  Line " + std::to_string(line) + " of c.qecards";
}

// Builds the three lines expected of a card whose value ends the run, for rows with status 1.
// `card_line` is the card as the file has it, while `why` carries the value as the program prints
// it after reading and conversion: "WATER_TEMPERATURE 120 F" is reported as 48.88889, from (120 -
// 32) * 5 / 9, and -1e-6 comes back as -1e-06. The default line suits a card that stands first in
// `after`.
std::vector<std::string> refused(const std::string& card_line, const std::string& why, int line = 5) {
    // The indent of the reason is added here, so callers pass it without leading blanks; at()
    // brings its own.
    return {"ERROR: Invalid Card Specification: " + card_line, "  " + why, at(line)};
}

// Adds to the shared fixture only the steps that turn one row into a finished run. Both tests
// below use the class, but only the table goes through run_row; the observation test writes its
// own card file.
class CardValuesProgram : public program_fixture {
protected:
    CardValuesProgram() : program_fixture("qel_cardvalues_") {}

    // Runs one row in the emptied scratch folder; returns the console lines.
    std::vector<std::string> run_row(const value_row& r) {
        // All rows run inside one test and share one folder, so what an earlier row left there,
        // its console text above all, must go before the next run, or it could satisfy the next
        // row's checks. The entries are removed and the folder itself stays, ready for the writes
        // that follow.
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        // Written anew for each row because the emptying above took it away; the name is the one
        // the GRID_FILE card in base_cards gives.
        write("g.cart", basin_cart());
        // The order of the parts fixes the line numbers the rows expect. END_PARAMETERS comes last
        // because cards after it are not read. With one line in `before` and an empty `after`, the
        // file has 1 + 4 + 0 + 1 = 6 lines.
        write("c.qecards", r.before + base_cards + r.after + "END_PARAMETERS\n");
        // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which does not
        // compile in a function that returns the console lines. It also lets the caller go on to
        // compare the lines after a wrong status, which helps to show what the program did
        // instead.
        EXPECT_EQ(run("c.qecards"), r.status);
        // Read only after the run has ended; the ERROR lines of refused cards are looked for in
        // this same file.
        return lines("stdout.txt");
    }
};

// One test walks the whole table. Its checks are non-fatal, so a failing row does not keep the
// later ones from running. Rows that come in pairs, such as MixingOffBefore and MixingOffAfter,
// hold the same cards in opposite order and expect the same settings, with only the line numbers
// exchanged.
TEST_F(CardValuesProgram, EachValueIsUsedAsWrittenOrNamedWithTheValueUsed) {
    // Many expected numbers follow from the base cards, so a change there must be carried through
    // the table. One step of 60 s is 60 / 3600 = 0.01666667 hrs, the value used for a shorter ramp
    // or statistics interval. A hot start interval of 90 sec is 0.025 hrs, or 1.5 steps, so the
    // first one falls on step 2, at 0.03333333 hrs. The 0.00428 % of the day-long ramp agrees with
    // a half cosine at the run's end: (1 - cos(pi * 0.1 / 24)) / 2 = 0.0000428.
    const std::vector<value_row> rows = {
        // ---- values cut into a range: the warning and the value used ----
        {"WaterLevelLimitBelowZeroTakesItsSize",
         "WSE_MAX -5\n",
         0,
         {"WARNING: WSE_MAX -5 is below its limit of 0", "  Using 5, its size", at(5),
          "    Water Level Max:              5.000 m (not used)"}},
        {"VelocityLimitInOtherUnitsBelowZero",
         "VELOCITY_MAX -200 cm/s\n",
         0,
         {"WARNING: VELOCITY_MAX -2 is below its limit of 0", "  Using 2, its size", at(5),
          "    Velocity Max:                 2.000 m/s (not used)"}},
        {"StallWindowAboveEight",
         "RESIDUAL_STALL_ITERATIONS 12\n",
         0,
         {"WARNING: RESIDUAL_STALL_ITERATIONS 12 is above its limit of 8", "  Using 8", at(5)}},
        {"InverseDistancePowerBelowZero",
         "INVERSE_DISTANCE_POWER -1\n",
         0,
         {"WARNING: INVERSE_DISTANCE_POWER -1 is below its limit of 0", "  Using 0", at(5)}},
        {"WindSmoothingAboveOneHundred",
         "WIND_SPATIAL_SMOOTHING_ITERATIONS 500\n",
         0,
         {"WARNING: WIND_SPATIAL_SMOOTHING_ITERATIONS 500 is above its limit of 100", "  Using 100", at(5)}},
        {"PressureIterationsAboveTheCeiling",
         "PRESSURE_ITERATIONS 5000\n",
         0,
         {"WARNING: PRESSURE_ITERATIONS 5000 is above its limit of 1000", "  Using 1000", at(5)}},
        {"CulvertFrictionAndLossesBelowTheirLimits",
         "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nTYPE BOX\nCELLS 1 12\nWIDTH 1\nHEIGHT 1\nLENGTH 10\n"
         "INVERT_ELEVATIONS -1 -1\nDARCY_FRICTION_FACTOR 0\nENTRY_HEAD_LOSSES -0.5 0.5\nOUTFLOW_ANGLES 0 0\n"
         "CULVERT_END\n",
         0,
         {"WARNING: DARCY_FRICTION_FACTOR 0 is below its limit of 0.001", "  Using 0.001", at(13),
          "WARNING: ENTRY_HEAD_LOSSES -0.5 is below its limit of 0", "  Using 0", at(14)}},
        {"StatisticsIntervalShorterThanTheStep",
         "FLOW_STATISTICS 0 0.1 0.001\n",
         0,
         {"WARNING: FLOW_STATISTICS interval 0.001 hrs is shorter than the time step",
          "  Using 0.01666667 hrs, one step", at(5), "  Interval:                      0.02 hrs"}},

        // ---- values no water has: the card, the value and the range ----
        {"TemperatureBelowTheDensityFormula", "WATER_TEMPERATURE -60\n", 1,
         refused("WATER_TEMPERATURE -60", "WATER_TEMPERATURE must be from -2 to 40: -60")},
        {"TemperatureAboveTheDensityFormula", "WATER_TEMPERATURE 120 F\n", 1,
         refused("WATER_TEMPERATURE 120 F", "WATER_TEMPERATURE must be from -2 to 40: 48.88889")},
        {"NegativeSalinity", "WATER_SALINITY -10\n", 1,
         refused("WATER_SALINITY -10", "WATER_SALINITY must be at least 0: -10")},
        {"NegativeStartSalinity", "SALINITY_IC_CONSTANT -1\n", 1,
         refused("SALINITY_IC_CONSTANT -1", "SALINITY_IC_CONSTANT must be at least 0: -1")},
        {"NegativeViscosity", "WATER_VISCOSITY_KINEMATIC -1e-6\n", 1,
         refused("WATER_VISCOSITY_KINEMATIC -1e-6",
                 "WATER_VISCOSITY_KINEMATIC must be greater than 0: -1e-06")},
        {"NegativeEddyViscosity", "EDDY_VISCOSITY_CONSTANT -0.5\n", 1,
         refused("EDDY_VISCOSITY_CONSTANT -0.5", "EDDY_VISCOSITY_CONSTANT must be at least 0: -0.5")},
        {"NegativeWallFriction", "WALL_FRICTION_FACTOR -3\n", 1,
         refused("WALL_FRICTION_FACTOR -3", "WALL_FRICTION_FACTOR must be at least 0: -3")},
        {"NegativeRain", "RAIN_VALUE -0.1 m/hr\n", 1,
         refused("RAIN_VALUE -0.1 m/hr", "RAIN_VALUE must be at least 0: -0.1")},
        // a rate past the summary's field is summarised in full (it ended
        // the run with "ERROR: stod", naming no card)
        {"RainPastTheSummaryField", "RAIN_VALUE 1e10 m/hr\n", 0,
         {"  Precipitation:               1e+10 m/hr"},
         "",
         {"ERROR: stod"}},
        {"NegativeEvaporation", "EVAPORATION_VALUE -0.1\n", 1,
         refused("EVAPORATION_VALUE -0.1", "EVAPORATION_VALUE must be at least 0: -0.1")},
        {"NegativeRamp", "DURATION_RAMP -1 hrs\n", 1,
         refused("DURATION_RAMP -1 hrs", "DURATION_RAMP must be at least 0: -1")},
        {"PressureIterationsBelowOne", "PRESSURE_ITERATIONS -5\n", 1,
         refused("PRESSURE_ITERATIONS -5", "PRESSURE_ITERATIONS must be at least 1: -5")},
        {"NoVelocityIteration", "VELOCITY_ITERATIONS 0\n", 1,
         refused("VELOCITY_ITERATIONS 0", "VELOCITY_ITERATIONS must be at least 1: 0")},
        {"PressureRelaxationAboveOne", "PRESSURE_RELAXATION 5.0\n", 1,
         refused("PRESSURE_RELAXATION 5.0", "PRESSURE_RELAXATION must be greater than 0 and at most 1: 5")},
        {"OverRelaxationOfTwo", "SOR_CONSTANT 2\n", 1,
         refused("SOR_CONSTANT 2", "SOR_CONSTANT must be greater than 0 and less than 2: 2")},

        // ---- unit words ----
        {"HotStartIntervalInDays",
         "HOT_START_INTERVAL 3 days\n",
         0,
         {"  Hot Start Recurring Interval:  72.00 hrs"}},
        {"HotStartIntervalWithAnUnknownWord",
         "HOT_START_INTERVAL 2 xyzunit\n",
         1,
         {"ERROR: Unit conversion error", "    Unknown \"from\" unit type: xyzunit",
          "  Card: HOT_START_INTERVAL 2 xyzunit", at(5)}},
        {"HotStartIntervalNotOfWholeSteps",
         "HOT_START_INTERVAL 90 sec\n",
         0,
         {"WARNING: HOT_START_INTERVAL 0.025 hrs is not a whole number of time steps (60 s)",
          "  Interval used: 0.025 hrs, each hot start written at the first step that reaches it (the first "
          "at "
          "0.03333333 hrs)",
          at(5)}},
        {"FactorRefusesAUnitWord", "WALL_FRICTION_FACTOR 3 m\n", 1,
         refused("WALL_FRICTION_FACTOR 3 m", "WALL_FRICTION_FACTOR takes no unit word: m")},
        {"CountRefusesAUnitWord", "PRESSURE_ITERATIONS 20 sec\n", 1,
         refused("PRESSURE_ITERATIONS 20 sec", "PRESSURE_ITERATIONS takes no unit word: sec")},

        // ---- cards read and not used, values the set-up replaces ----
        {"SpinUpIterations",
         "SPIN_UP_ITERATIONS 5\n",
         0,
         {"WARNING: SPIN_UP_ITERATIONS is read and not used",
          "  The run makes no spin-up iterations (as with 0)", at(5)}},
        {"VolumeCorrection",
         "VOLUME_CONSERVATION_CORRECTION ON\n",
         0,
         {"WARNING: VOLUME_CONSERVATION_CORRECTION is read and not used",
          "  The run makes no volume correction (as with OFF)", at(5)}},
        {"CrossDiffusion",
         "EDDY_VISCOSITY_CROSS_DIFFUSION ON\n",
         0,
         {"WARNING: EDDY_VISCOSITY_CROSS_DIFFUSION is read and not used",
          "  The momentum equations take no cross-diffusion terms (as with OFF)", at(5)}},
        {"AverageLongitude",
         "AVERAGE_LONGITUDE -72.5\n",
         0,
         {"WARNING: AVERAGE_LONGITUDE is read and not used", "  Nothing of the run depends on the longitude",
          at(5)}},
        {"DiagnosticLevel",
         "DIAGNOSTIC_LEVEL 3\n",
         0,
         {"WARNING: DIAGNOSTIC_LEVEL is read and not used",
          "  The log holds the same lines at every level (as with 0)", at(5)}},
        {"ExplicitScheme",
         "SOLUTION_SCHEME EXPLICIT\n",
         0,
         {"WARNING: SOLUTION_SCHEME is read and not used", "  Every step is computed by the implicit scheme",
          at(5)}},
        {"OlderObservationSwitch",
         "U_TIME_SERIES_OUTPUT ON\nV_TIME_SERIES_OUTPUT OFF\n",
         0,
         {"WARNING: U_TIME_SERIES_OUTPUT is read and not used",
          "  The observation cell blocks (ELEV_OBS_CELLS_BEGIN, FLOW_OBS_CELLS_BEGIN, "
          "Q_TRANS_OBS_CELLS_BEGIN) "
          "decide what is written",
          at(5)},
         {},
         {"WARNING: V_TIME_SERIES_OUTPUT is read and not used"}},
        {"MinimumDepthIsTheDryingDepth",
         "MIN_DEPTH 0.1\n",
         0,
         {"WARNING: MIN_DEPTH 0.1 m is replaced by the drying depth", "  Using 0.05 m", at(5),
          "    Minimum Depth:              0.050 m"}},
        {"OneCellDepthWithNarrowChannelsOff",
         "DRYING_DEPTH_ONE_CELL 0.3\n",
         0,
         {"WARNING: DRYING_DEPTH_ONE_CELL 0.3 m is replaced: with narrow channels off it is 5 times the "
          "drying "
          "depth",
          "  Using 0.25 m", at(5), "    One-cell Drying Depth:    0.250 m",
          "    Two-cell Drying Depth:    0.100 m"}},
        {"TwoCellDepthWithNarrowChannelsOn",
         "ONE_CELL_WIDE_CHANNELS ON\nTWO_CELL_DRYING_DEPTH 0.2\n",
         0,
         {"WARNING: TWO_CELL_DRYING_DEPTH is read and not used",
          "  With narrow channels on, no drying rule takes it", at(6)}},
        {"SalinityBesideTheDensity",
         "WATER_SALINITY 30\nWATER_DENSITY 1025\n",
         0,
         {"WARNING: WATER_SALINITY does not set the water's density: WATER_DENSITY 1025 kg/m^3 does",
          "  Using 33.74 ppt, the salinity of that density, for the density and viscosity", at(5),
          "    Salinity:                   33.74 ppt"}},
        {"HorizontalShearOfZeroLeavesTheSubgridModel",
         "TURBULENCE_MODEL SUBGRID\nEDDY_VISCOSITY_HORIZONTAL 0\n",
         0,
         {"WARNING: TURBULENCE_MODEL SUBGRID needs a horizontal shear coefficient above 0: "
          "EDDY_VISCOSITY_HORIZONTAL is 0",
          "  Using PARABOLIC", at(5), "  Turbulence Model:             PARABOLIC"}},
        {"SchemeThatNeedsEddyViscosity",
         "ADVECTION_SCHEME HYBRID\nTURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0\n",
         0,
         {"WARNING: ADVECTION_SCHEME HYBRID needs an eddy viscosity: the run has none", "  Using UPWIND",
          at(5), "    Advection Scheme:           UPWIND"}},
        {"LimiterSchemeRunsAsUpwind",
         "ADVECTION_SCHEME MINMOD\n",
         0,
         {"WARNING: ADVECTION_SCHEME MINMOD has no advection terms of its own: it runs as first-order upwind",
          "  Using UPWIND", at(5), "    Advection Scheme:           UPWIND"}},
        {"LastLimiterSchemeRunsAsUpwind",
         "ADVECTION_SCHEME SMART\n",
         0,
         {"WARNING: ADVECTION_SCHEME SMART has no advection terms of its own: it runs as first-order upwind",
          "  Using UPWIND", at(5), "    Advection Scheme:           UPWIND"}},
        // the bounded schemes run as written, with no warning
        {"BoundedSchemeRunsAsWritten",
         "ADVECTION_SCHEME HOAB\n",
         0,
         {"    Advection Scheme:           HOAB", " Warnings: none. Diagnostic log: QEL_DIAG.txt"}},
        {"FirstBoundedSchemeRunsAsWritten",
         "ADVECTION_SCHEME GAMMA\n",
         0,
         {"    Advection Scheme:           GAMMA", " Warnings: none. Diagnostic log: QEL_DIAG.txt"}},
        {"AdiSweepsAreGaussSeidel",
         "MATRIX_SOLVER ADI\n",
         0,
         {"WARNING: MATRIX_SOLVER ADI has no solver of its own: its sweeps run as GAUSS-SEIDEL",
          "  Using GAUSS-SEIDEL sweeps, as many as ADI's inner iterations", at(5)}},
        {"RampLongerThanTheRun",
         "DURATION_RAMP 1.0 days\n",
         0,
         {"WARNING: DURATION_RAMP 24 hrs is longer than the run (0.1 hrs)",
          "  The forcing reaches 0.00428 % of its full strength by the end of the run", at(5),
          "    Ramp Duration:              24.000 hours"}},
        {"RampShorterThanAStep",
         "DURATION_RAMP 20 sec\n",
         0,
         {"WARNING: DURATION_RAMP 0.005555556 hrs is shorter than one time step",
          "  Using 0.01666667 hrs, one step: the forcing is at full strength from the first step", at(5),
          "    Ramp Duration:               0.017 hours"}},

        // ---- one setting, two cards: the same run in either order ----
        {"MixingOffAfterTheTurbulenceModel",
         "TURBULENCE_MODEL SUBGRID\nUSE_MIXING_TERMS OFF\n",
         0,
         {"WARNING: TURBULENCE_MODEL is not used: USE_MIXING_TERMS OFF turns the mixing off",
          "  Using CONSTANT with an eddy viscosity of 0 (USE_MIXING_TERMS OFF, line 6)", at(5),
          "  Turbulence Model:             CONSTANT", "    Constant:                   0.000E+00"}},
        {"MixingOffBeforeTheTurbulenceModel",
         "USE_MIXING_TERMS OFF\nTURBULENCE_MODEL SUBGRID\n",
         0,
         {"WARNING: TURBULENCE_MODEL is not used: USE_MIXING_TERMS OFF turns the mixing off",
          "  Using CONSTANT with an eddy viscosity of 0 (USE_MIXING_TERMS OFF, line 5)", at(6),
          "  Turbulence Model:             CONSTANT", "    Constant:                   0.000E+00"}},
        {"AdvectionOffBeforeTheScheme",
         "USE_ADVECTION_TERMS OFF\nADVECTION_SCHEME HLPA\n",
         0,
         {"WARNING: ADVECTION_SCHEME is not used: USE_ADVECTION_TERMS OFF turns advection off",
          "  Using NONE (USE_ADVECTION_TERMS OFF, line 5)", at(6), "    Advection Scheme:           NONE"}},
        {"AdvectionOffAfterTheScheme",
         "ADVECTION_SCHEME HLPA\nUSE_ADVECTION_TERMS OFF\n",
         0,
         {"WARNING: ADVECTION_SCHEME is not used: USE_ADVECTION_TERMS OFF turns advection off",
          "  Using NONE (USE_ADVECTION_TERMS OFF, line 6)", at(5), "    Advection Scheme:           NONE"}},
        {"WeightBeforeTheThreeLevelScheme",
         "IMPLICIT_WEIGHTING_FACTOR 0.5\nTEMPORAL_SCHEME THREE-LEVEL\n",
         0,
         {"    Temporal Scheme:            THREE-LEVEL", "    Implicit Weighting Factor:  0.500"}},
        {"WeightAfterTheThreeLevelScheme",
         "TEMPORAL_SCHEME THREE-LEVEL\nIMPLICIT_WEIGHTING_FACTOR 0.5\n",
         0,
         {"    Temporal Scheme:            THREE-LEVEL", "    Implicit Weighting Factor:  0.500"},
         {},
         {"  Using the last: IMPLICIT_WEIGHTING_FACTOR 0.5"}},
        {"WeightAfterTheTwoLevelScheme",
         "TEMPORAL_SCHEME TWO-LEVEL\nIMPLICIT_WEIGHTING_FACTOR 0.5\n",
         0,
         {"WARNING: IMPLICIT_WEIGHTING_FACTOR is not used: TEMPORAL_SCHEME TWO-LEVEL asks for two time "
          "levels",
          "  Using TWO-LEVEL (TEMPORAL_SCHEME TWO-LEVEL, line 5)", at(6),
          "    Temporal Scheme:            TWO-LEVEL"},
         {},
         // the scheme card and the factor set two things, not one setting
         {"  Using the last: IMPLICIT_WEIGHTING_FACTOR 0.5"}},
        {"WeightAloneChoosesThreeLevelsAndSaysSo",
         "IMPLICIT_WEIGHTING_FACTOR 0.6\n",
         0,
         {" IMPLICIT_WEIGHTING_FACTOR 0.6 without TEMPORAL_SCHEME: three time levels of the weight 0.6, as with "
          "TEMPORAL_SCHEME THREE-LEVEL",
          at(5), "    Temporal Scheme:            THREE-LEVEL", "    Implicit Weighting Factor:  0.600"}},
        {"WeightOfZeroAloneChoosesTwoLevelsAndSaysSo",
         "IMPLICIT_WEIGHTING_FACTOR 0\n",
         0,
         {" IMPLICIT_WEIGHTING_FACTOR 0 without TEMPORAL_SCHEME: two time levels, as with TEMPORAL_SCHEME "
          "TWO-LEVEL",
          at(5), "    Temporal Scheme:            TWO-LEVEL"}},
        {"FrictionMethodAfterTheValue",
         "BOTTOM_ROUGHNESS_METHOD COEFFICIENT\n",
         0,
         {"WARNING: BOTTOM_ROUGHNESS_METHOD COEFFICIENT is not used: MANNINGS_N_CONSTANT gives the bottom "
          "friction",
          "  Using Manning's n (MANNINGS_N_CONSTANT 0.025, line 4)", at(5),
          "    Constant Mannings N:        0.025"}},
        {"FrictionMethodBeforeTheValue",
         "",
         0,
         {"WARNING: BOTTOM_ROUGHNESS_METHOD COEFFICIENT is not used: MANNINGS_N_CONSTANT gives the bottom "
          "friction",
          "  Using Manning's n (MANNINGS_N_CONSTANT 0.025, line 5)", at(1),
          "    Constant Mannings N:        0.025"},
         "BOTTOM_ROUGHNESS_METHOD COEFFICIENT\n"},
    };
    // Rows do not depend on one another, since run_row starts from an emptied folder; they can be
    // added, moved or taken out freely.
    for (const value_row& r : rows) {
        // Set before run_row is called, so that a wrong exit status reported inside it also
        // carries the row's name.
        SCOPED_TRACE(r.name);
        // The program runs once per row, and both loops below search this one copy of its output.
        const std::vector<std::string> out = run_row(r);
        // find gives -1 for a line that is not there; the missing line is added to the failure
        // text, as the comparison alone would show only the index.
        for (const std::string& line : r.lines) EXPECT_NE(find(out, line), -1) << line;
        // The opposite check: here -1 is the wanted result. The text must follow the program's
        // wording exactly, or its absence says nothing about the message meant.
        for (const std::string& line : r.absent) EXPECT_EQ(find(out, line), -1) << line;
    }
}

// An observation interval with a unit word is converted: half-hourly records
// over an hour of minute steps are three, at 0, 0.5 and 1 h (taken as 30
// seconds, they were one a step).
TEST_F(CardValuesProgram, ObservationIncrementInMinutesWritesHalfHourlyRecords) {
    // run_row is not used here because the base cards fix a run of 0.1 hrs, which ends before the
    // first half-hour record is due.
    write("g.cart", basin_cart());
    // The hour is 60 steps of 60 s and the increment of 30 min is 30 of them, so records fall due
    // at steps 0, 30 and 60. The increment stands before the observation block, which has an END
    // line of its own, apart from END_PARAMETERS.
    write("c.qecards",
          "GRID_FILE g.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 1 hrs\nMANNINGS_N_CONSTANT 0.025\n"
          "TIME_SERIES_INCREMENT 30 min\nELEV_OBS_CELLS_BEGIN\n5\nEND\nEND_PARAMETERS\n");
    // Fatal here, unlike in run_row: after a failed run there would be no sound output file to
    // read below.
    ASSERT_EQ(run("c.qecards"), 0);
    // Collects the time column only; the water levels themselves are not part of this test.
    std::vector<std::string> times;
    // Lines that start with % are headings. The time fills the first 11 characters, five blanks
    // and "0.0000" for the start. For a shorter line substr returns what there is and does not
    // throw, so a stray blank line would show up as an extra entry and fail the comparison.
    for (const std::string& l : lines("c_eta.txt"))
        if (!l.starts_with("%")) times.push_back(l.substr(0, 11));
    // Comparing the whole vector checks the number of records, their order and the padding of the
    // column together; one record too many fails as surely as a wrong time.
    EXPECT_EQ(times, (std::vector<std::string>{"     0.0000", "     0.5000", "     1.0000"}));
    // The unit word has to be accepted as well as converted: a warning about the increment, or
    // about any other card of this file, would change this closing line.
    EXPECT_TRUE(has_line("stdout.txt", " Warnings: none. Diagnostic log: QEL_DIAG.txt"));
}

}  // namespace
}  // namespace qel::runtest
