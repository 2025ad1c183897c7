// Every value of a wave input file is read as written: a "/" or an empty
// value between two commas where a depth, a density or a field value is due
// stops the run naming the file, the line and the value, and so does a value
// no sea holds (a depth, level, current or friction of 1e30, a negative
// friction, an energy density of 1e30, a record header's wind or water
// level of 1e30, a peak frequency outside the file's frequencies (0 takes
// the spectrum's peak), a reflection coefficient below 0). A water-level file of
// only its title line is refused, not taken as no file. Reflection
// coefficients above 1 take the constant coefficient, as the option's own
// would: the run says so and its waves are those of the constant.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

class WaveFileValues : public program_fixture {
protected:
    WaveFileValues() : program_fixture("qel_wave_values_") {}
};

// A 4 x 3 grid 2 m deep and one record of waves.
const std::string dep = "4 3 10.0\n2 2 2 2\n2 2 2 2\n2 2 2 2\n";
const std::string spc = "1 2\n0.1\n1 0 0 0.1 0\n1 1\n";

struct value_case {
    const char* what;
    std::string dep, spc;
    std::string sim_line, options, file;  // a field file and its .sim line
    std::vector<std::string> lines;       // whole lines of the console
};

TEST_F(WaveFileValues, ValuesLeftOutOrNoSeaHoldsStopTheRunNamingThem) {
    const std::string opts = "0 0 0 0 0 /";
    const value_case cases[] = {
        // ---- a value left out ----
        {"depth row with an empty value",
         "4 3 10.0\n2 2,,2 2\n2 2 2 2\n2 2 2 2\n",
         spc,
         "",
         opts,
         "",
         {"ERROR: Depth file case.dep, line 2: expected 4 depths of row j = 3, read 2; value 3 is missing: "
          "nothing stands between two commas"}},
        {"depth row ended by a slash",
         "4 3 10.0\n2 2 / 2\n2 2 2 2\n2 2 2 2\n",
         spc,
         "",
         opts,
         "",
         {"ERROR: Depth file case.dep, line 2: expected 4 depths of row j = 3, read 2; value 3 is missing: a "
          "\"/\" ends the values before it"}},
        {"densities with an empty value",
         dep,
         "1 3\n0.1\n1 0 0 0.1 0\n1,,1\n",
         "",
         opts,
         "",
         {"ERROR: The spectrum file case.spc, line 4: value 2 is missing: nothing stands between two commas "
          "in the 1 x 3 densities of record id 1",
          "  Every value of the block is needed: write each one"}},
        {"record header ended by a slash",
         dep,
         "1 2\n0.1\n1 0 /\n1 1\n",
         "",
         opts,
         "",
         {"ERROR: The spectrum file case.spc is not readable: value 3 is missing: a \"/\" ends the values "
          "before it, on line 3 of case.spc (the record header id wind_speed wind_dir peak_freq "
          "water_level)"}},
        {"water levels with an empty value",
         dep,
         spc,
         "ETA   f.txt",
         opts,
         "levels\n1\n0.1 0.1,,0.1\n" + value_rows(2, 4, "0.1"),
         {"ERROR: Water-level file f.txt, line 3: expected 4 levels of row j = 3, read 2; value 3 is "
          "missing: "
          "nothing stands between two commas"}},
        {"friction with an empty value",
         dep,
         spc,
         "FRIC  f.txt",
         "0 0 0 0 0 0 0 1 /",
         "4 3\n0.05,,0.05 0.05 0.05\n" + value_rows(2, 4, "0.05"),
         {"ERROR: Friction field file f.txt, line 2: expected 4 values of row j = 3, read 1; value 2 is "
          "missing: nothing stands between two commas"}},
        // ---- values no sea holds ----
        {"depth of 1e30",
         "4 3 10.0\n2 2 2 2\n2 1e30 2 2\n2 2 2 2\n",
         spc,
         "",
         opts,
         "",
         {"ERROR: Depth file case.dep, line 3: the value 1.0E+30 (cell i = 2 of row j = 2) is outside "
          "-12000.0 to 12000.0 m"}},
        {"energy density of 1e30",
         dep,
         "1 2\n0.1\n1 0 0 0.1 0\n1 1e30\n",
         "",
         opts,
         "",
         {"ERROR: The spectrum file case.spc, line 4: the energy density 1.0E+30 of record id 1 at "
          "frequency 1 (0.1 Hz), direction bin 2 is above 100000.0"}},
        {"water level of -1e30",
         dep,
         spc,
         "ETA   f.txt",
         opts,
         "levels\n1\n" + value_rows(2, 4, "0.1") + "0.1 -1e30 0.1 0.1\n",
         {"ERROR: Water-level file f.txt, line 5: the value -1.0E+30 (cell i = 2 of row j = 1) is "
          "outside -100.0 to 100.0 m"}},
        {"current of 1e30",
         dep,
         spc,
         "CURR  f.txt",
         "0 1 0 0 0 /",
         "4 3\n1\n" + value_rows(2, 8, "0.1") + "0.1 0.1 0.1 1e30 0.1 0.1 0.1 0.1\n",
         {"ERROR: Current file f.txt, line 5: the value 1.0E+30 (V of cell i = 2 of row j = 1) is "
          "outside -20.0 to 20.0 m/s"}},
        {"friction of 1e30",
         dep,
         spc,
         "FRIC  f.txt",
         "0 0 0 0 0 0 0 1 /",
         "4 3\n" + value_rows(2, 4, "0.05") + "0.05 0.05 0.05 1e30\n",
         {"ERROR: Friction field file f.txt, line 4: the value 1.0E+30 (cell i = 4 of row j = 1) is "
          "outside 0.0 to 1.0"}},
        {"negative friction",
         dep,
         spc,
         "FRIC  f.txt",
         "0 0 0 0 0 0 0 1 /",
         "4 3\n-0.05 0.05 0.05 0.05\n" + value_rows(2, 4, "0.05"),
         {"ERROR: Friction field file f.txt, line 2: the value -0.05 (cell i = 1 of row j = 3) is outside "
          "0.0 "
          "to 1.0"}},
        {"record water level of 1e30",
         dep,
         "1 2\n0.1\n1 0 0 0.1 1e30\n1 1\n",
         "",
         opts,
         "",
         {"ERROR: The spectrum file case.spc, line 3: the water level 1.0E+30 of record id 1 is outside "
          "-100.0 to 100.0 m",
          "  No sea holds it: give the record's water level within -100.0 to 100.0 m"}},
        {"record wind speed of 1e30",
         dep,
         "1 2\n0.1\n1 1e30 0 0.1 0\n1 1\n",
         "",
         opts,
         "",
         {"ERROR: The spectrum file case.spc, line 3: the wind speed 1.0E+30 of record id 1 is outside 0.0 "
          "to "
          "100.0 m/s"}},
        {"record wind speed below 0, the header over two lines",
         dep,
         "1 2\n0.1\n1 -5\n0 0.1 0\n1 1\n",
         "",
         opts,
         "",
         {"ERROR: The spectrum file case.spc, line 4: the wind speed -5.0 of record id 1 is outside 0.0 to "
          "100.0 m/s"}},
        {"record wind direction of 1e30 in the second record",
         dep,
         "1 2\n0.1\n1 0 0 0.1 0\n1 1\n2 5 1e30 0.1 0\n1 1\n",
         "",
         opts,
         "",
         {"ERROR: The spectrum file case.spc, line 5: the wind direction 1.0E+30 of record id 2 is outside "
          "-360.0 to 360.0 degrees"}},
        {"record peak frequency of 1e30",
         dep,
         "2 2\n0.08 0.12\n1 0 0 1e30 0\n1 1\n1 1\n",
         "",
         opts,
         "",
         {"ERROR: The spectrum file case.spc, line 3: the peak frequency 1.0E+30 of record id 1 is outside "
          "the file's frequencies 0.08 to 0.12 Hz",
          "  Give the record's peak frequency within 0.08 to 0.12 Hz, or 0 to take the spectrum's peak"}},
        {"record peak frequency below 0 in the second record",
         dep,
         "2 2\n0.08 0.12\n1 0 0 0.1 0\n1 1\n1 1\n2 0 0 -0.1 0\n1 1\n1 1\n",
         "",
         opts,
         "",
         {"ERROR: The spectrum file case.spc, line 6: the peak frequency -0.1 of record id 2 is below 0"}},
        {"record peak frequency above the last frequency",
         dep,
         "2 2\n0.08 0.12\n1 0 0 0.2 0\n1 1\n1 1\n",
         "",
         opts,
         "",
         {"ERROR: The spectrum file case.spc, line 3: the peak frequency 0.2 of record id 1 is outside the "
          "file's frequencies 0.08 to 0.12 Hz"}},
        {"forward reflection below 0",
         dep,
         spc,
         "FREF  f.txt",
         "0 0 0 0 0 0 0 0 2 /",
         "4 3 10.0\n-0.2 0.5 0.5 0.5\n" + value_rows(2, 4, "0.5"),
         {"ERROR: Field file f.txt, line 2: the reflection coefficient -0.2 (cell i = 1 of row j = 3) is "
          "below 0",
          "  A reflection coefficient is the ratio of the reflected to the incident height, 0 to 1 (a value "
          "above 1 takes the constant ark)"}},
        {"backward reflection of -1e30",
         dep,
         spc,
         "BREF  f.txt",
         "0 0 0 0 0 0 0 0 0 2 /",
         "4 3 10.0\n" + value_rows(2, 4, "0.3") + "0.3 0.3 -1e30 0.3\n",
         {"ERROR: Field file f.txt, line 4: the reflection coefficient -1.0E+30 (cell i = 3 of row j = 1) is "
          "below 0"}},
        {"reflection option ark below 0",
         dep,
         spc,
         "",
         "0 0 0 0 0 0 0 0 1 0 1.0 0.0 -0.5 /",
         "",
         {"ERROR: Wave option ark -0.5 is below 0",
          "  A reflection coefficient is the ratio of the reflected to the incident height, 0 to 1",
          "  Line 1 of case.opt"}},
        {"water-level file of its title line only",
         dep,
         spc,
         "ETA   f.txt",
         opts,
         "levels\n",
         {"ERROR: Water-level file f.txt ends after its title line",
          "  A water-level file holds a title line, then blocks of a line (its number first) and 3 rows of "
          "levels"}},
    };
    for (const value_case& c : cases) {
        clear();
        write("case.sim", "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n" + c.sim_line +
                              (c.sim_line.empty() ? "" : "\n"));
        write("case.opt", c.options + "\n0\n");
        write("case.dep", c.dep);
        write("case.spc", c.spc);
        if (!c.file.empty()) write("f.txt", c.file);
        EXPECT_EQ(run("case.sim"), 1) << c.what;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(has_line("stdout.txt", line)) << c.what << ": " << line;
        EXPECT_TRUE(has_line("QEL_DIAG.txt", c.lines.front())) << c.what;
    }
}

// The options file and the values that place the grid and its spectra are
// read as written: an options file without a line, an empty value among the
// options (which the free-form rules would pass over, leaving the default),
// a frequency above those of gravity waves and an azimuth beyond a turn stop
// the run naming the file, the line and the value.
TEST_F(WaveFileValues, OptionsAndGridValuesNoFileMeansStopTheRun) {
    const struct {
        const char* what;
        std::string sim_head, options, spc;
        std::vector<std::string> lines;  // whole lines of the console
    } cases[] = {
        {"an options file without a line",
         "0 0 0",
         "",
         spc,
         {"ERROR: Options file case.opt is empty",
          "  Line 1 holds the 25 options in their order (iprp icur ibre irs kout ibnd iwet ibf iark iarkr "
          "akap "
          "bf ark arkr iwvb nonln igrav irunup imud iwnd isolv ikolf iproc iview iroll),"}},
        {"an empty value among the positional options",
         "0 0 0",
         "0 0,,0 0 /\n0\n",
         spc,
         {"ERROR: Options file case.opt, line 1: the value of option 3 (ibre) is empty (nothing stands "
          "between "
          "two commas, or before the first)"}},
        {"an empty value in the keyword form",
         "0 0 0",
         "0 !iprp\n, !ark\n",
         spc,
         {"ERROR: Options file case.opt, line 2: the value of !ark is empty (nothing stands between two "
          "commas, or before the first)"}},
        {"a frequency of 1e30",
         "0 0 0",
         "0 0 0 0 0 /\n0\n",
         "2 2\n0.1 1e30\n1 0 0 0.1 0\n1 1\n1 1\n",
         {"ERROR: The spectrum file case.spc, line 2: frequency 2 = 1.0E+30 is above 10.0 Hz",
          "  Frequencies (Hz) are above 0 and at most 10.0 (periods of 0.1 s or more), each above the one "
          "before"}},
        {"frequencies that decrease",
         "0 0 0",
         "0 0 0 0 0 /\n0\n",
         "2 2\n0.1\n0.05\n1 0 0 0.1 0\n1 1\n1 1\n",
         {"ERROR: The spectrum file case.spc, line 3: frequency 2 = 0.05 is not positive and increasing"}},
        {"a grid azimuth of 1e30",
         "0 0 1e30",
         "0 0 0 0 0 /\n0\n",
         spc,
         {"ERROR: Simulation file case.sim, line 1: the azimuth 1.0E+30 is outside -360.0 to 360.0 degrees",
          "  Line 1: QEL       0 0 1e30"}},
        {"a nested file's azimuth of 1e30",
         "0 0 0",
         "0 0 0 0 0 1 /\n0\n",
         "1 2 1 1e30\n0.1\n1 0 0 0.1 0 0 0 0\n1 1\n",
         {"ERROR: The spectrum file case.spc, line 1: the azimuth 1.0E+30 of its header is outside -360.0 to "
          "360.0 degrees"}},
    };
    for (const auto& c : cases) {
        clear();
        write("case.sim", "QEL       " + c.sim_head + "\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n");
        write("case.opt", c.options);
        write("case.dep", dep);
        write("case.spc", c.spc);
        EXPECT_EQ(run("case.sim"), 1) << c.what;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(has_line("stdout.txt", line)) << c.what << ": " << line;
    }
}

// Files the simulation file names and the options leave unused are named:
// a mud file under imud 1, a mud file that is not there, the model-data
// output of a KOLF line under ikolf 0 (no file is written). The option table
// shows the values used, and what the options file gave where they differ.
TEST_F(WaveFileValues, FilesTheOptionsLeaveUnusedAreNamed) {
    const auto run_case = [&](const std::string& sim_lines, const std::string& options) {
        clear();
        write("case.sim", "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n" + sim_lines);
        write("case.opt", options + "\n0\n");
        write("case.dep", dep);
        write("case.spc", spc);
        write("mud.txt", "4 3 10.0\n" + value_rows(3, 4, "0.1"));
        EXPECT_EQ(run("case.sim"), 0) << sim_lines;
    };
    run_case("KOLF  waves.h5\nMUD   mud.txt\n", "0 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 /");
    for (const char* line :
         {"WARNING: Wave option imud 1: the mud field file mud.txt is not read",
          "  Using no mud (imud 0 or less reads the file)", "  Line 1 of case.opt",
          "WARNING: Simulation file case.sim, line 5: KOLF names the model-data output waves_out.h5, and "
          "option ikolf 0 writes no wave fields to it",
          "  Option ikolf 1 writes them", "  Not given in the options file case.opt: its default"})
        EXPECT_TRUE(has_line("stdout.txt", line)) << line;
    // the option table is the log's
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "Given in the options file: ark 0.5, arkr 0.3"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "waves_out.h5"));

    run_case("MUD   nomud.txt\n", "0 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 /");
    for (const char* line :
         {"WARNING: The mud field file nomud.txt does not exist", "  Named on line 5 of case.sim (MUD)",
          "  The run has no mud"})
        EXPECT_TRUE(has_line("stdout.txt", line)) << line;
    EXPECT_TRUE(has_line("QEL_DIAG.txt", "Given in the options file: ark 0.5, arkr 0.3, imud 0"));
    EXPECT_FALSE(has_line("stdout.txt", "  Option ikolf 1 writes them"));
}

// A reflection field of 1e30 in every cell reflects as the constant
// coefficients do, cell for cell: the wave field equals that of iark and
// iarkr 1, and the run names the values it replaced. The case has walls to
// reflect from (without reflection its waves differ).
TEST_F(WaveFileValues, ReflectionAboveOneTakesTheConstantAndIsSaid) {
    // 6 x 4 cells 5 m deep, a wall along the top row from i = 3 on and the
    // last column dry.
    const std::string walls = "6 4 10.0\n5 5 -2 -2 -2 -2\n5 5 5 5 5 -2\n5 5 5 5 5 -2\n5 5 5 5 5 -2\n";
    const std::string field = "6 4 10.0\n" + value_rows(4, 6, "1e30");
    const auto wave_field = [&](const std::string& options, bool files) {
        clear();
        write("case.sim", "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n" +
                              std::string(files ? "FREF  fref.txt\nBREF  bref.txt\n" : ""));
        write("case.opt", options + "\n0\n");
        write("case.dep", walls);
        write("case.spc", "1 3\n0.1\n1 0 0 0.1 0\n0.1 0.2 0.1\n");
        if (files) {
            write("fref.txt", field);
            write("bref.txt", field);
        }
        EXPECT_EQ(run("case.sim"), 0) << options;
        return lines("wavfld");
    };
    const std::vector<std::string> constant = wave_field("0 0 0 0 0 0 0 0 1 1 1.0 0.0 0.5 0.3 /", false);
    ASSERT_FALSE(constant.empty());
    EXPECT_NE(wave_field("0 0 0 0 0 0 0 0 0 0 /", false), constant) << "no wall reflects in the case";
    EXPECT_EQ(wave_field("0 0 0 0 0 0 0 0 2 2 1.0 0.0 0.5 0.3 /", true), constant);
    for (const char* line :
         {"WARNING: Field file fref.txt: 24 cell(s) hold a reflection coefficient above 1, the first 1.0E+30 "
          "(cell i = 1 of row j = 4, line 2)",
          "  The constant coefficient ark 0.5 takes their place where they reflect",
          "WARNING: Field file bref.txt: 24 cell(s) hold a reflection coefficient above 1, the first 1.0E+30 "
          "(cell i = 1 of row j = 4, line 2)",
          "  The constant coefficient arkr 0.3 takes their place where they reflect"})
        EXPECT_TRUE(has_line("stdout.txt", line)) << line;
}

}  // namespace
}  // namespace qel::runtest
