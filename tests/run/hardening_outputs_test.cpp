// No output of any kind overwrites an input or a file in its way that the
// program did not write, and what the hot start and the ASCII output leave
// undone is said: the observation-cell, save-point and super files are
// checked against the inputs before anything is written, a solution file
// the run does not write is left alone, a text file named like a model-data
// output stops a cold start, and a log through a link that points at an
// output is refused naming both.
#include <filesystem>
#include <string>

#include "hardening_fixture.hpp"

namespace qel::runtest::hardening {

namespace {

// A scatter set of the salinity start, as the SALINITY_IC_ASCII card reads it.
const std::string salt_points = "0 0 30\n400 0 30\n0 300 30\n400 300 30\n";

// A run with salinity whose start field is read from `file`, `outputs` asking
// for outputs one of which would be that file.
bad_input salt_file_is(const std::string& name, const std::string& file, const std::string& outputs,
                       int status, std::vector<std::string> lines) {
    return bad_input{name,
                     "",
                     "CALC_SALINITY ON\nSALINITY_IC_ASCII " + file + "\n" + outputs,
                     status,
                     std::move(lines),
                     [file](const fs::path& d) { put(d, file, salt_points); }};
}

const std::string save_point =
    "SAVE_POINT_BEGIN\nNAME p1\nCOORDINATES 150 150\nGROUPS HYDRO\nSAVE_POINT_END\n";
const std::string super_files = "GLOBAL_SUPER_FILES ON\nTIME_LIST_1 1 0.0 0.1 0.05\nWSE_OUT_TIMES_LIST 1\n";
const std::string level_list = "TIME_LIST_1 1 0.0 0.1 0.05\nWSE_OUT_TIMES_LIST 1\n";

std::vector<std::string> input_lines(const std::string& what, const std::string& file) {
    return {"ERROR: The " + what + " would overwrite an input of the run: " + file,
            "  It is the file of the SALINITY_IC_ASCII card: " + file};
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Outputs, Hardening,
    ::testing::Values(
        // ---- every file the run writes is checked against the inputs ----
        salt_file_is("ObservationFileIsTheSalinityStart", "c_eta.txt",
                     "ELEV_OBS_CELLS_BEGIN\n1\nELEV_OBS_CELLS_END\n", 1,
                     input_lines("observation-cell file", "c_eta.txt")),
        salt_file_is("SavePointFileIsTheSalinityStart", "c_eta.sp", save_point, 1,
                     input_lines("save-point file", "c_eta.sp")),
        // a file of a group the run does not write is no file of an earlier run
        salt_file_is("SavePointFileOfAGroupNotWrittenIsKept", "c_susp_conc.sp", save_point, 0, {}),
        salt_file_is("SuperFileIsTheSalinityStart", "c_sol.sup", super_files, 1,
                     input_lines("super file", "c_sol.sup")),
        salt_file_is("SuperPointFileIsTheSalinityStart", "c.xy", super_files, 1,
                     input_lines("super file's point file", "c.xy")),
        salt_file_is("AsciiLevelFileIsTheSalinityStart", "c_eta.dat", super_files, 1,
                     input_lines("ASCII dataset file", "c_eta.dat")),
        // the structure files are checked at set-up: the level file of an
        // earlier run is not started afresh by a run that is refused
        bad_input{"StructureFileIsTheSalinityStart", "QEL_VERSION 4.1\n",
                  "CALC_SALINITY ON\nSALINITY_IC_ASCII c_weir_meth1.txt\n" + level_list +
                      "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 3\nCELLS 2 6 10\n"
                      "DISTRIBUTION_COEFFICIENT 1 1 1\nORIENTATION 2\nTYPE 1\nFLOW_COEFFICIENT 0.5 0.5\n"
                      "CREST_ELEVATION -0.5\nMETH 1\nWEIR_END\n",
                  1, input_lines("structure output file", "c_weir_meth1.txt"),
                  [](const fs::path& d) {
                      put(d, "c_weir_meth1.txt", salt_points);
                      put(d, "c_wse.h5", "");
                  }},
        // ---- the solution file of a run of one file per group ----
        bad_input{"SolutionFileTheRunDoesNotWriteIsLeftAlone",
                  "QEL_VERSION 4.1\n",
                  level_list,
                  0,
                  {},
                  [](const fs::path& d) { put(d, "c_sol.h5", "notes of an earlier study\n"); }},
        bad_input{"HotStartNamedLikeTheSolutionFileIsWritten",
                  "QEL_VERSION 4.1\n",
                  level_list + "HOT_START_FILE c_sol.h5\nHOT_START_TIME 0.05\n",
                  0,
                  {}},
        // ---- a file in the way that no run of this program wrote ----
        bad_input{"TextFileNamedLikeAnOutputStopsTheRun",
                  "QEL_VERSION 4.1\n",
                  level_list,
                  1,
                  {"ERROR: Could not replace output file c_wse.h5",
                   "  It is no model-data file of this program, so no output of an earlier run",
                   "  Move it away, or start the run in another folder"},
                  [](const fs::path& d) { put(d, "c_wse.h5", "notes\n"); }},
        bad_input{"LogThroughALinkToAnOutputThatIsNotThereYet",
                  "QEL_VERSION 4.1\n",
                  level_list + "DIAGNOSTIC_FILE l.txt\n",
                  1,
                  {"ERROR: The output file would overwrite another output of the run: c_wse.h5",
                   "  It is also the diagnostic file: l.txt", "  Card: DIAGNOSTIC_FILE l.txt"},
                  [](const fs::path& d) { fs::create_symlink("c_wse.h5", d / "l.txt"); }},
        // ---- what the hot start does not do is said ----
        bad_input{"HotStartAtTheStartOfTheRun",
                  "",
                  "HOT_START_TIME 0\n",
                  0,
                  {"WARNING: HOT_START_TIME 0.0 hrs is not after the start of the run",
                   "  Hot start time: 0.0 hrs, start of the run: 0.0 hrs; no hot start is written"}}),
    [](const ::testing::TestParamInfo<bad_input>& info) { return info.param.name; });

class HardeningLog : public qel::runtest::program_fixture {
protected:
    HardeningLog() : program_fixture("qel_hlog_") {}
};

// A log named through a link whose output is not there yet writes nothing
// through it: the refusal goes to the log before the card.
TEST_F(HardeningLog, LogThroughALinkWritesNothingIntoTheOutput) {
    write("g.cart", sloping_cart());
    fs::create_symlink("c_wse.h5", dir_ / "l.txt");
    write("c.qecards",
          "QEL_VERSION 4.1\n" + base_cards + level_list + "DIAGNOSTIC_FILE l.txt\nEND_PARAMETERS\n");
    EXPECT_EQ(run("c.qecards", 20), 1);
    EXPECT_FALSE(fs::exists(dir_ / "c_wse.h5"));
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "  It is also the diagnostic file: l.txt"));
}

}  // namespace qel::runtest::hardening
