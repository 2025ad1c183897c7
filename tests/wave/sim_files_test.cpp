// The simulation file: names, re-rooting, the model-data name, the banner
// and the opening of the main inputs.
#include "wave/sim_files.hpp"

#include <gtest/gtest.h>

#include "wave_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qel::sim_files;
using qel::wavetest::wave_fixture;

// Exercises how the simulation file is turned into input and output names, and how the set-up
// behaves when those files are long-named, missing or replaced. The first two tests call sim_read
// directly on small files they write, while most later ones go through setup() or setup_fatal()
// and check the returned console lines, the log and the model wm_. The run's settings sit in rc_
// and the files in the working folder, so a test changes either one before it calls the set-up.
// The last test takes the name helpers by themselves.
class SimFile : public wave_fixture {};

// The member pointer lets one table check different names of sim_files, so a row can also show
// that a keyword leaves another name alone, as SPEC2 does with spec_file.
struct sim_case {
    const char* name;
    std::string text;               // the simulation file
    std::string sim_files::*field;  // the name looked at
    std::string expected;           // "F/" stands for the simulation file's folder
};

TEST_F(SimFile, NamesFollowTheKeywordLinesAndTheFolderOfTheFile) {
    // The numbers start in column 11, after a header padded to ten characters. The "QEL 1 2 3"
    // rows break this: their DEP line has no effect and the names stay at defaults without a
    // folder.
    const std::string head = "QEL       1.0 2.0 30.0\n";
    // A name starts in column 7 of its line, so "OPTS case.opt", with its name in column 6, gives
    // "ase.opt". Without a KOLF line the output name comes from the last keyword line, cut at its
    // dot: "selhts.out" gives "selhts_out.h5", and "depth", having no dot, leaves just "_out.h5".
    // With no keyword lines at all, the simulation file's own name is used.
    const sim_case cases[] = {
        {"dep_backslashes", head + "DEP   ..\\other\\case.dep\n", &sim_files::dep_file, "F/case.dep"},
        {"dep_slashes", head + "DEP   ../other/case.dep\n", &sim_files::dep_file, "F/case.dep"},
        {"spec2_sets_spec2", head + "SPEC2 two.spc\n", &sim_files::spec2_file, "F/two.spc"},
        {"spec2_leaves_spec", head + "SPEC2 two.spc\n", &sim_files::spec_file, "F/spec.in"},
        {"spec_sets_spec", head + "SPEC  one.spc\n", &sim_files::spec_file, "F/one.spc"},
        {"single_blank_loses_a_letter", head + "OPTS case.opt\n", &sim_files::opts_file, "F/ase.opt"},
        {"surf_is_sur", head + "SURF  level.dat\n", &sim_files::eta_file, "F/level.dat"},
        {"eta_keyword", head + "ETA   level.dat\n", &sim_files::eta_file, "F/level.dat"},
        {"later_line_wins", head + "DEP   a.dep\nDEP   b.dep\n", &sim_files::dep_file, "F/b.dep"},
        {"unknown_keyword_ignored", head + "XYZ   a.dep\n", &sim_files::dep_file, "F/dep.in"},
        {"kolf_from_last_line", head + "DEP   a.dep\nSELHT selhts.out\n", &sim_files::kolf_file,
         "F/selhts_out.h5"},
        // the KOLF line names the output whatever lines follow it
        {"kolf_line_kept_after_later_lines", head + "KOLF  mine.h5\nDEP   run1.dep\nOBSE  obs_spec.out\n",
         &sim_files::kolf_file, "F/mine_out.h5"},
        {"last_kolf_line_wins", head + "KOLF  a.h5\nKOLF  b/c.h5\nDEP   run1.dep\n", &sim_files::kolf_file,
         "F/c_out.h5"},
        // a KOLF name keeps its dots: only a final ".h5" is dropped
        {"kolf_name_keeps_dots", head + "KOLF  x_R0.3\n", &sim_files::kolf_file, "F/x_R0.3_out.h5"},
        {"kolf_name_keeps_inner_dots", head + "KOLF  x_R0.5.h5\n", &sim_files::kolf_file, "F/x_R0.5_out.h5"},
        {"kolf_name_without_dot_kept", head + "KOLF  run7\n", &sim_files::kolf_file, "F/run7_out.h5"},
        {"kolf_other_extension_kept", head + "KOLF  case.dat\n", &sim_files::kolf_file, "F/case.dat_out.h5"},
        {"kolf_mixed_separators", head + "DEP   a/b\\run2.dep\n", &sim_files::kolf_file, "F/run2_out.h5"},
        {"kolf_name_without_dot", head + "DEP   depth\n", &sim_files::kolf_file, "F/_out.h5"},
        {"kolf_without_keyword_lines", head, &sim_files::kolf_file, "F/case_out.h5"},
        // a header word in lower case ends the run (wave_input_files_test)
        {"kivor_header", "KIVOR     1.0 2.0 30.0\nDEP   a.dep\n", &sim_files::dep_file, "F/a.dep"},
        {"rondel_header", "RONDEL    1.0 2.0 30.0\nDEP   a.dep\n", &sim_files::dep_file, "F/a.dep"},
        {"numbers_in_first_columns", "QEL 1 2 3\nDEP   a.dep\n", &sim_files::dep_file, "dep.in"},
        {"numbers_in_first_columns_kolf", "QEL 1 2 3\nDEP   a.dep\n", &sim_files::kolf_file,
         "qel-wave_out.h5"},
        {"setup_file_never_rerooted", head + "DEP   a.dep\n", &sim_files::setup_file, "setup.wav"},
        {"name_to_the_end_of_the_line", head + "MUD   a b.dat   \n", &sim_files::mud_file, "F/a b.dat"},
    };
    for (const auto& c : cases) {
        write("F/case.sim", c.text);
        // Names and grid start afresh for each row, so a name set by an earlier row cannot make a
        // later one pass.
        sim_files f;
        qel::wave_grid g;
        qel::sim_read("F/case.sim", f, g);
        EXPECT_EQ(f.*c.field, c.expected) << c.name;
    }
}

TEST_F(SimFile, FirstLineGivesOriginAndAzimuth) {
    write("case.sim", "QEL       100.5 -20.0 90.0\n");
    sim_files f;
    qel::wave_grid g;
    qel::sim_read("case.sim", f, g);
    EXPECT_FLOAT_EQ(g.x0, 100.5f);
    EXPECT_FLOAT_EQ(g.y0, -20.0f);
    EXPECT_FLOAT_EQ(g.azimuth, 90.0f);
    // Sine and cosine are compared with a tolerance because 90 degrees has no exact radian value
    // in float, which leaves the cosine slightly off zero.
    EXPECT_NEAR(g.azimuth_sin, 1.0f, 1e-6f);
    EXPECT_NEAR(g.azimuth_cos, 0.0f, 1e-6f);
    // "none": the defaults as relative names.
    qel::sim_read("none", f, g);
    EXPECT_EQ(f.opts_file, "options.std");
    // The same f is used again, so this also shows that the second read replaces the output name
    // derived from case.sim.
    EXPECT_EQ(f.kolf_file, "qel-wave_out.h5");
}

TEST_F(SimFile, LongNamesAreUsedWhole) {
    // A folder path of about 300 characters: the set-up finds its files.
    std::string folder;
    while (folder.size() < 280) folder += std::string(60, 'f') + "/";
    // The case is first written under short names in the working folder, then copied file by file
    // into the long one.
    write_case("1 0 0 0 0 /\n0\n", qel::wavetest::flat_depth(3, 3, 10.0f, 2.0f));
    for (const char* n : {"case.sim", "case.opt", "case.dep", "case.spc"}) {
        write(folder + n, read(n));
    }
    rc_.wave_path = folder;
    // Each round adds 61 characters, so the loop stops at 5 x 61 = 305, and "case.dep" brings the
    // path to 313. The assertion keeps the test from passing on a path that is too short to
    // matter.
    ASSERT_GT((folder + "case.dep").size(), 300u);
    setup();
    EXPECT_EQ(wm_.files.dep_file, folder + "case.dep");
    EXPECT_EQ(wm_.grid.ni, 3);

    // A missing file of a long name is named whole.
    write(folder + "case.sim",
          "QEL       0 0 0\nOPTS  case.opt\nDEP   " + std::string(200, 'd') + ".dep\n" + "SPEC  case.spc\n");
    // The new simulation file names a depth file that was not written, 305 + 204 = 509 characters
    // long with its folder, and the message must hold all of it.
    const auto out = setup_fatal();
    EXPECT_TRUE(has(
        out, "ERROR: The wave model's depth file " + folder + std::string(200, 'd') + ".dep does not exist"));
}

TEST_F(SimFile, MissingSimulationFileEndsTheRun) {
    rc_.sim_file = "nope.sim";
    const auto out = setup_fatal();
    const std::string line = "ERROR: !ERROR - Simulation file \"nope.sim\" not found, use defaults.";
    EXPECT_TRUE(has(out, line));
    // The message must reach the log as well as the console, although the run ends there.
    EXPECT_TRUE(has(log(), line));
}

TEST_F(SimFile, MissingMainInputEndsTheRunNamingIt) {
    const struct {
        const char* missing;
        const char* line;
    } cases[] = {
        {"case.opt", "ERROR: The wave model's options file case.opt does not exist"},
        {"case.spc", "ERROR: The wave model's spectrum file case.spc does not exist"},
        {"case.dep", "ERROR: The wave model's depth file case.dep does not exist"},
    };
    for (const auto& c : cases) {
        // Writing the whole case again restores the file removed in the previous round, so just
        // one input is missing at a time.
        write_case("1 0 0 0 0 /\n0\n", qel::wavetest::flat_depth(3, 3, 10.0f, 2.0f));
        fs::remove(c.missing);
        EXPECT_TRUE(has(setup_fatal(), c.line)) << c.missing;
    }
}

TEST_F(SimFile, BannerComesFirstInAWaveOnlyRunOnly) {
    write_case("1 0 0 0 0 /\n0\n", qel::wavetest::flat_depth(3, 3, 10.0f, 2.0f));
    const auto out = setup();
    // Guards the indexing below, which reaches out[5].
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[0], "QEL-Wave V-3.2, last update 20 May 2013");
    // The rule of 39 stars is exactly as wide as the banner text.
    EXPECT_EQ(out[1], std::string(39, '*'));
    EXPECT_EQ(out[4], std::string(39, '*'));
    EXPECT_EQ(out[5], "");
    EXPECT_FALSE(has(log(), out[0]));

    rc_.run_mode = 3;
    // A new model keeps the second set-up, now a coupled run, from starting on the state left by
    // the first.
    wm_ = qel::wave_model{};
    EXPECT_FALSE(has(setup(), "QEL-Wave V-3.2, last update 20 May 2013"));
}

TEST_F(SimFile, StructDatOfTheWorkingFolderReplacesTheStructureFile) {
    // The structure file puts -2.0 in cell (1, 1) and struct.dat puts -3.0 in cell (2, 2), so the
    // two depths checked at the end tell which file was applied.
    write_case("1 0 0 0 0 /\n0\n", qel::wavetest::flat_depth(3, 3, 10.0f, 2.0f), "1\n1 1 1 -2.0\n");
    write("struct.dat", "1\n2 2 1 -3.0\n");
    const auto out = setup();
    const std::vector<std::string> found{" *** struct.dat FILE FOUND ***", "     Read struct.dat file", ""};
    EXPECT_EQ(block(out, found[0], 3), found);
    EXPECT_EQ(block(log(), found[0], 3), found);
    EXPECT_FLOAT_EQ(wm_.grid.depth_in(2, 2), -3.0f);
    // Cell (1, 1) keeps the flat depth of 2.0: struct.dat is read instead of the structure file,
    // not on top of it.
    EXPECT_FLOAT_EQ(wm_.grid.depth_in(1, 1), 2.0f);
}

TEST_F(SimFile, MissingStructureFileMeansNoStructuresAndIsNotCreated) {
    write_case("1 0 0 0 0 /\n0\n", qel::wavetest::flat_depth(3, 3, 10.0f, 2.0f));
    // Overwrites the simulation file from write_case with one whose STRUC line names an absent
    // file.
    write("case.sim", "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nSTRUC none.str\n");
    setup();
    // Guards against opening the file in a mode that would create it, which would leave an empty
    // none.str behind.
    EXPECT_FALSE(fs::exists("none.str"));
    EXPECT_TRUE(wm_.structs.features.empty());
}

TEST_F(SimFile, NameHelpers) {
    // The folder part keeps its closing separator, so joining it with a name needs none added.
    EXPECT_EQ(qel::sim_folder_part("C:\\runs\\a.sim"), "C:\\runs\\");
    EXPECT_EQ(qel::sim_folder_part("a.sim"), "");
    EXPECT_EQ(qel::sim_name_part("C:\\runs\\a.sim  "), "a.sim");
    EXPECT_EQ(qel::sim_name_part(" \ta.sim"), "a.sim");
    // Blanks are trimmed where the two parts meet; left in, they would end up inside the path.
    EXPECT_EQ(qel::sim_join_name("C:\\runs\\  ", "  a.sim"), "C:\\runs\\a.sim");
    // An empty file still counts as existing.
    write("x.sim", "");
    EXPECT_TRUE(qel::sim_file_exists("x.sim"));
    EXPECT_FALSE(qel::sim_file_exists("y.sim"));
}

}  // namespace
