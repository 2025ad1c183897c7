// Output a run is asked for and will not write is named before the first
// step, in the log and on the console: a list choice without times, times
// after the end of the run, a list cut at the end, a hot start after the
// end, cards no module knows, and each output card of a process the run
// does not have. The settings summary lists only the files the run writes,
// and the last lines of the console count the warnings, name the log and
// recall each warning's first line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

// One row of the table at the end of the file. The rows are brace-initialised in field order, so a
// field that is added or moved changes the meaning of every row. A row expects either no warning
// at all or exactly one; the test has no way to describe two.
struct warning_case {
    const char* name;
    const char* cards;                 // after the grid and time cards
    // Empty when the run should give no warning. Otherwise the first entry has to start with
    // "WARNING: ", as closing_lines cuts off that many characters, and the entries must be
    // consecutive lines of the output. A first entry that ends with a colon needs a second entry
    // after it.
    std::vector<std::string> warning;  // the warning's lines, as they stand in the log
    // It is true in the rows where WSE_OUT_TIMES_LIST names a list with at least one time within
    // the run. The test holds both the summary line and the file on disk to it.
    bool wse_file;                     // the summary lists the water-level file
};

// GoogleTest builds a fresh fixture object for each row, and GetParam() hands the test its row.
class OutputWarnings : public qel::runtest::program_fixture,
                       public ::testing::WithParamInterface<warning_case> {
protected:
    OutputWarnings() : program_fixture("qel_outwarn_") {}
};

// The end of the run: the count of its warnings, the log, and each
// warning's first line (with the first entry where it announces a list).
std::vector<std::string> closing_lines(const std::vector<std::string>& warning) {
    // Returning here also keeps front() below from being called on an empty vector.
    if (warning.empty()) return {" Warnings: none. Diagnostic log: QEL_DIAG.txt"};
    // The closing lines repeat the title without its prefix: "WARNING: Cards not recognised:"
    // becomes "Cards not recognised:".
    std::string title = warning.front().substr(std::string("WARNING: ").size());
    // A trailing colon means the title says nothing without its list, so the first entry is joined
    // to it. warning[1] is read without a size check and relies on the row giving that second
    // line.
    if (title.ends_with(':')) {
        std::string next;
        for (const char ch : warning[1])
            if (ch != ' ' || (!next.empty() && next.back() != ' ')) next += ch;
        title += ' ' + next;
    }
    // The count is fixed at 1 because a row describes a single warning; a row with more would need
    // the count and one indented title for each.
    return {" Warnings: 1, each with its lines in the diagnostic log QEL_DIAG.txt:", "   " + title};
}

// Runs the program once for the row and compares three views of the same warning: its full lines
// in the log and on the console, its place ahead of the first step, and its title in the closing
// lines. The summary and the folder are then checked for the water-level file. The row's name is
// added to the failure messages.
TEST_P(OutputWarnings, EachSilentCaseGivesItsWarningBeforeTheFirstStep) {
    const warning_case& c = GetParam();
    write("basin.cart", qel::runtest::basin_cart());
    // The first literal is made a std::string so that + can join it to the row's char pointer; two
    // plain char pointers cannot be added.
    write("m.qecards", std::string("QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 600\n"
                                   "DURATION_RUN 1 hrs\n") +
                           c.cards + "END_PARAMETERS\n");
    // A warning must not turn into a failure: the exit code is 0 in every row, with or without
    // one.
    ASSERT_EQ(run("m.qecards"), 0) << c.name;
    const std::vector<std::string> log = lines("QEL_DIAG.txt");
    const std::vector<std::string> console = lines("stdout.txt");
    // -1 stands for "no step seen yet" and also ends the search at the first hit, so later steps
    // do not overwrite the index.
    long first_step = -1;
    for (std::size_t k = 0; k < log.size() && first_step < 0; ++k)
        if (log[k].starts_with("ntime=")) first_step = static_cast<long>(k);
    // Fails both when no step was logged (-1) and when a step is the very first line (0), which
    // would leave no room for a warning before it.
    ASSERT_GT(first_step, 0) << c.name;

    long warnings = 0;
    // Only lines that begin with the word count. The follow-up lines of a warning are indented, so
    // a warning of two lines still counts once.
    for (const std::string& l : log) warnings += l.starts_with("WARNING:") ? 1 : 0;
    if (c.warning.empty()) {
        EXPECT_EQ(warnings, 0) << c.name;
    } else {
        EXPECT_EQ(warnings, 1) << c.name;
        // Pointers let one loop body check both outputs without copying the vectors.
        for (const auto* where : {&log, &console}) {
            const long at = find(*where, c.warning.front());
            ASSERT_GE(at, 0) << c.name << ": " << c.warning.front();
            // Guards the range built below: if the output stopped in the middle of the warning,
            // begin() + at + size would lie past the end of the vector.
            ASSERT_LE(static_cast<std::size_t>(at) + c.warning.size(), where->size()) << c.name;
            // Comparing the whole block at once requires the lines to follow each other directly,
            // with nothing printed between them.
            EXPECT_EQ(std::vector<std::string>(where->begin() + at,
                                               where->begin() + at + static_cast<long>(c.warning.size())),
                      c.warning)
                << c.name;
        }
        // The order is checked in the log, where first_step was taken; an index into the console
        // lines could not be compared with it.
        EXPECT_LT(find(log, c.warning.front()), first_step) << c.name;
    }
    EXPECT_EQ(has_line("QEL_DIAG.txt", "  Water Level File:             m_wse.h5"), c.wse_file) << c.name;
    // Looking on disk as well catches a summary that names a file the run did not write, and a
    // file written without being named.
    EXPECT_EQ(std::filesystem::exists(dir_ / "m_wse.h5"), c.wse_file) << c.name;

    // the run's last lines recall the warning, after the end block and the
    // flow's one success line
    const std::vector<std::string> closing = closing_lines(c.warning);
    // Needed before the subtraction below, since end() minus more lines than the console has would
    // point before its start.
    ASSERT_GE(console.size(), closing.size()) << c.name;
    // The range is counted back from the end, so the closing lines must be the very last output;
    // one extra line after them fails the row.
    EXPECT_EQ(std::vector<std::string>(console.end() - static_cast<long>(closing.size()), console.end()),
              closing)
        << c.name;
    // The text has to match the program's message letter for letter, spelling included.
    EXPECT_EQ(count("stdout.txt", "*** QEL-Flow run succesful ***"), 1) << c.name;
    EXPECT_GT(find(console, "*** QEL-Flow run succesful ***"), find(console, "  END OF SIMULATION") - 4)
        << c.name;
}

// Each row becomes a test of its own, named by the lambda at the end from the row's name, so names
// must be unique and free of spaces and punctuation. The time rows are built around the 1 hour
// run: a list from 0 to 2 h is cut but still gives the file, while times of 5 and 6 h give none. A
// new row must trigger only the warning it lists, because the test counts every warning in the
// log.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputWarnings,
    ::testing::Values(
        warning_case{"ListWithTimes", "TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\n", {}, true},
        warning_case{"ListWithoutTimes",
                     "WSE_OUT_TIMES_LIST 2\n",
                     {"WARNING: WSE_OUT_TIMES_LIST 2: time list 2 has no times",
                      "  Give TIME_LIST_2 or TIME_SERIES_2; this output is not written"},
                     false},
        warning_case{"MisspeltCard",
                     "TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIME_LIST 1\n",
                     {"WARNING: Cards not recognised:", "  WSE_OUT_TIME_LIST   line 6"},
                     false},
        warning_case{"ListCutAtTheEnd",
                     "TIME_LIST_1 1 0 2 0.5\nWSE_OUT_TIMES_LIST 1\n",
                     {"WARNING: WSE_OUT_TIMES_LIST 1: time list 1 is cut at the end of the run",
                      "  Last time: 2.0 hrs, end of the run: 1.0 hrs; later times are not written"},
                     true},
        warning_case{"EveryTimeAfterTheEnd",
                     "TIME_SERIES_3 2 5 6\nWSE_OUT_TIMES_LIST 3\n",
                     {"WARNING: WSE_OUT_TIMES_LIST 3: every time of time list 3 is after the end of the run",
                      "  First time: 5.0 hrs, end of the run: 1.0 hrs; this output is not written"},
                     false},
        warning_case{"HotStartAfterTheEnd",
                     "HOT_START_TIME 48\n",
                     {"WARNING: HOT_START_TIME 48.0 hrs is after the end of the run",
                      "  Hot start time: 48.0 hrs, end of the run: 1.0 hrs; no hot start is written"},
                     false},
        warning_case{"HotStartIntervalLongerThanTheRun",
                     "HOT_START_INTERVAL 2\n",
                     {"WARNING: HOT_START_INTERVAL 2.0 hrs is longer than the run",
                      "  Interval: 2.0 hrs, end of the run: 1.0 hrs; no hot start is written"},
                     false},
        // each output card of a process the run does not have
        warning_case{"SedimentListWithoutSediment",
                     "TIME_LIST_1 1 0 1 0.5\nSED_OUT_TIMES_LIST 1\n",
                     {"WARNING: SED_OUT_TIMES_LIST 1: the run has no sediment transport",
                      "  Turn it on with CALC_SEDIMENT_TRANSPORT ON; this output is not written"},
                     false},
        warning_case{"MorphologyListWithoutSediment",
                     "TIME_LIST_1 1 0 1 0.5\nMORPH_OUT_TIMES_LIST 1\n",
                     {"WARNING: MORPH_OUT_TIMES_LIST 1: the run has no sediment transport",
                      "  Turn it on with CALC_SEDIMENT_TRANSPORT ON; this output is not written"},
                     false},
        warning_case{"BedCompositionListWithoutSediment",
                     "TIME_LIST_1 1 0 1 0.5\nBED_OUT_TIMES_LIST 1\n",
                     {"WARNING: BED_OUT_TIMES_LIST 1: the run has no sediment transport",
                      "  Turn it on with CALC_SEDIMENT_TRANSPORT ON; this output is not written"},
                     false},
        warning_case{"SedimentMixingListWithoutSediment",
                     "TIME_LIST_1 1 0 1 0.5\nSEDMIX_OUT_TIMES_LIST 1\n",
                     {"WARNING: SEDMIX_OUT_TIMES_LIST 1: the run has no sediment transport",
                      "  Turn it on with CALC_SEDIMENT_TRANSPORT ON; this output is not written"},
                     false},
        warning_case{"TransportListWithoutSedimentOrSalinity",
                     "TIME_LIST_1 1 0 1 0.5\nTRANS_OUT_TIMES_LIST 1\n",
                     {"WARNING: TRANS_OUT_TIMES_LIST 1: the run has neither sediment nor salinity transport",
                      "  This output is not written"},
                     false},
        warning_case{"SalinityListWithoutSalinity",
                     "TIME_LIST_1 1 0 1 0.5\nSALT_OUT_TIMES_LIST 1\n",
                     {"WARNING: SALT_OUT_TIMES_LIST 1: the run has no salinity transport",
                      "  Turn it on with CALC_SALINITY ON; this output is not written"},
                     false},
        warning_case{"WaveListWithoutWaves",
                     "TIME_LIST_1 1 0 1 0.5\nWAVE_OUT_TIMES_LIST 1\n",
                     {"WARNING: WAVE_OUT_TIMES_LIST 1: the run has no waves",
                      "  Waves come from WAVE_SIM_FILE, wave datasets or constant waves; this output is not "
                      "written"},
                     false},
        warning_case{"WaveDetailsListWithoutWaves",
                     "TIME_LIST_1 1 0 1 0.5\nWAVE_DETAILS_OUT_TIMES_LIST 1\n",
                     {"WARNING: WAVE_DETAILS_OUT_TIMES_LIST 1: the run has no waves",
                      "  Waves come from WAVE_SIM_FILE, wave datasets or constant waves; this output is not "
                      "written"},
                     false},
        warning_case{
            "WindListWithoutWind",
            "TIME_LIST_1 1 0 1 0.5\nWIND_OUT_TIMES_LIST 1\n",
            {"WARNING: WIND_OUT_TIMES_LIST 1: the run has no wind forcing", "  This output is not written"},
            false},
        warning_case{"WaveDatasetSwitchWithoutWaves",
                     "WAVE_RAD_OUTPUT ON\n",
                     {"WARNING: WAVE_RAD_OUTPUT ON: the run has no waves",
                      "  Waves come from WAVE_SIM_FILE, wave datasets or constant waves; this output is not "
                      "written"},
                     false},
        warning_case{"RollerSwitchWithoutRoller",
                     "ROLLER_DISSIPATION_OUTPUT ON\n",
                     {"WARNING: ROLLER_DISSIPATION_OUTPUT ON: the surface roller is off",
                      "  Turn it on with ROLLER ON; this output is not written"},
                     false},
        warning_case{"PressureSwitchWithoutPressure",
                     "TIME_LIST_1 1 0 1 0.5\nATM_PRESS_OUTPUT ON\n",
                     {"WARNING: ATM_PRESS_OUTPUT ON: the run has no atmospheric pressure forcing",
                      "  This output is not written"},
                     false},
        warning_case{"FluxVelocitySwitchWithoutWaveMassFlux",
                     "TIME_LIST_1 1 0 1 0.5\nVEL_OUT_TIMES_LIST 1\nTOTAL_VEL_OUTPUT ON\n",
                     {"WARNING: TOTAL_VEL_OUTPUT ON: the wave mass flux is off",
                      "  Turn it on with WAVE_MASS_FLUX ON; this output is not written"},
                     false},
        warning_case{
            "ResidualSwitchOutsideDebugMode",
            "TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\nPRESSURE_RESIDUALS_OUTPUT ON\n",
            {"WARNING: PRESSURE_RESIDUALS_OUTPUT ON: the residual datasets are written in debug mode only",
             "  This output is not written"},
            true},
        warning_case{"SedimentSwitchWithoutSediment",
                     "FRAC_SUSP_OUTPUT ON\n",
                     {"WARNING: FRAC_SUSP_OUTPUT ON: the run has no sediment transport",
                      "  Turn it on with CALC_SEDIMENT_TRANSPORT ON; this output is not written"},
                     false},
        warning_case{"DatasetSwitchWithoutItsGroupsList",
                     "TIME_LIST_1 1 0 1 0.5\nVEL_OUT_TIMES_LIST 1\nTOTAL_DEPTH_OUTPUT ON\n",
                     {"WARNING: TOTAL_DEPTH_OUTPUT ON: no time list is chosen for its output",
                      "  Choose one with WSE_OUT_TIMES_LIST; this output is not written"},
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
