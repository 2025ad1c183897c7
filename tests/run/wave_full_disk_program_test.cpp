// The wave model's files when a write does not fit (a full disk, here the
// file-size limit of the process): the run ends with exit 1 and a message
// naming the file, and the file holds, readable and as a free run wrote
// them, every record before the one that did not fit; no temporary file is
// left. And the output names of a simulation file are judged before
// anything is written.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {

namespace {

struct wave_cut {
    std::string name;
    std::string example, cards;      // the example folder and its card or simulation file
    int limit_kib;                   // the file-size limit of the run
    std::string file;                // the wave file cut
    std::vector<std::string> lines;  // whole lines of the console
    int records;                     // whole records the file keeps (0: no file)
};

void PrintTo(const wave_cut& c, std::ostream* os) {
    *os << c.name;
}

// The datasets of the wave model's model-data file in these examples.
const std::vector<std::string> beach_datasets = {"Wave",   "RadStress", "Height",
                                                 "Period", "Direction", "Breaking_Dissipation"};

class WaveFileRoom : public program_fixture {
protected:
    WaveFileRoom() : program_fixture("qel_wave_full_") {}

    // The example in the subfolder `sub`, the coupled one cut to its first
    // hour (three wave records).
    void copy_to(const std::string& sub, const wave_cut& c) {
        const fs::path src = (fs::path(QEL_FIXTURES) / "../../examples" / c.example).lexically_normal();
        fs::copy(src, dir_ / sub, fs::copy_options::recursive);
        if (c.example != "plane-beach") return;
        const std::vector<std::string> l = testfiles::text_lines(dir_ / sub / c.cards);
        std::ofstream out(dir_ / sub / c.cards);
        for (const std::string& x : l)
            out << (x == "DURATION_RUN 3.0 hrs" ? "DURATION_RUN 1.0 hrs" : x) << "\n";
    }

    // qel in `sub` under the limit (none when 0); the console goes through a
    // pipe, which the limit does not cut.
    int run_in(const std::string& sub, const std::string& cards, int limit_kib) {
        const std::string limit = limit_kib > 0 ? "ulimit -f " + std::to_string(limit_kib) + "; " : "";
        const std::string cmd = "cd '" + (dir_ / sub).string() + "' && bash -c '(" + limit +
                                "exec timeout 120 \"" + QEL_EXE + "\" " + cards +
                                ") </dev/null 2>stderr.txt | cat >stdout.txt; exit ${PIPESTATUS[0]}'";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

class WaveFullDisk : public WaveFileRoom, public ::testing::WithParamInterface<wave_cut> {};

}  // namespace

TEST_P(WaveFullDisk, RecordThatDoesNotFitEndsTheRunAndTheFileKeepsTheRecordsBeforeIt) {
    const wave_cut& c = GetParam();
    copy_to("free", c);
    copy_to("cut", c);
    ASSERT_EQ(run_in("free", c.cards, 0), 0);
    EXPECT_EQ(run_in("cut", c.cards, c.limit_kib), 1) << "see " << (dir_ / "cut/stdout.txt");
    for (const std::string& line : c.lines) EXPECT_TRUE(has_line("cut/stdout.txt", line)) << line;
    EXPECT_TRUE(lines("cut/stderr.txt").empty()) << "no crash on the way out";

    const fs::path cut = dir_ / "cut" / c.file, free = dir_ / "free" / c.file;
    if (c.records == 0) {
        EXPECT_FALSE(fs::exists(cut));
    } else if (c.file.ends_with(".h5")) {
        // every dataset opens with the free run's first records, value for value
        std::vector<std::string> sets = beach_datasets;
        if (c.example == "plane-beach") sets.insert(sets.end(), {"Water_Level", "Currents"});
        for (const std::string& ds : sets) {
            const h5_records a = all_records(cut, "Dataset/" + ds), b = all_records(free, "Dataset/" + ds);
            ASSERT_EQ(a.t.size(), static_cast<std::size_t>(c.records)) << ds;
            ASSERT_GT(b.t.size(), a.t.size()) << ds;
            for (std::size_t k = 0; k < a.t.size(); ++k) {
                EXPECT_EQ(a.t[k], b.t[k]) << ds;
                EXPECT_TRUE(a.v[k] == b.v[k]) << ds << " record " << k + 1;
            }
        }
    } else {
        // the text file is the free run's up to the header of the record cut off
        const std::vector<std::string> a = testfiles::text_lines(cut), b = testfiles::text_lines(free);
        ASSERT_LT(a.size(), b.size());
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
        EXPECT_EQ(b[a.size()], "       " + std::to_string(c.records + 1)) << "the next record's header";
    }
    // no temporary file is left
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "cut")) {
        const std::string n = e.path().filename().string();
        for (const char* kind : {".writing", ".part", ".tmp", ".room"}) EXPECT_FALSE(n.ends_with(kind)) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WaveFullDisk,
    ::testing::Values(
        // beach_waves_out.h5 takes 391,660 bytes with its first record, 707,928 with both
        wave_cut{
            "ModelDataSecondRecord",
            "wave-beach",
            "beach_h5.sim",
            488,
            "beach_waves_out.h5",
            {"ERROR: Could not write time step of dataset: Dataset", "  File: beach_waves_out.h5",
             "  No room for the record: File too large", "  The file keeps the records written before it"},
            1},
        wave_cut{"ModelDataFirstRecord",
                 "wave-beach",
                 "beach_h5.sim",
                 300,
                 "beach_waves_out.h5",
                 {"ERROR: Could not write time step of dataset: Dataset", "  File: beach_waves_out.h5",
                  "  No room for the record: File too large",
                  "  The file is not written; a file of that name stays as it was"},
                 0},
        // the wave model's file of the coupled run: about 147 KB with its
        // first record (0 h), 240 KB with three
        wave_cut{
            "CoupledModelData",
            "plane-beach",
            "plane_beach.qecards",
            195,
            "waves/plane_beach_waves_out.h5",
            {"ERROR: Could not write time step of dataset: Dataset", "  File: waves/plane_beach_waves_out.h5",
             "  No room for the record: File too large", "  The file keeps the records written before it"},
            1},
        // radstress: 183,544 bytes with its first record, 429,759 with both
        wave_cut{
            "TextRecord",
            "wave-beach",
            "beach.sim",
            195,
            "radstress",
            {"ERROR: Could not write the wave output file radstress",
             "  No room for the record: File too large", "  The file keeps the records written before it"},
            1}),
    [](const ::testing::TestParamInfo<wave_cut>& info) { return info.param.name; });

// The room a record asks for (docs/restarts.md "A full disk"): its values and 8 KB
// per dataset. The example's second record (six datasets, 316,192 bytes of
// values) after the first (391,660 bytes of file) asks for the file to
// reach 757,004 bytes: a limit of 740 KiB (757,760 bytes) takes it, one of
// 738 KiB (755,712 bytes) refuses it.
TEST_F(WaveFileRoom, RecordAsksForItsValuesAnd8KBPerDataset) {
    const wave_cut c{"", "wave-beach", "beach_h5.sim", 0, "beach_waves_out.h5", {}, 0};
    copy_to("takes", c);
    copy_to("refuses", c);
    EXPECT_EQ(run_in("takes", c.cards, 740), 0);
    EXPECT_EQ(run_in("refuses", c.cards, 738), 1);
    EXPECT_TRUE(has_line("refuses/stdout.txt", "  The file keeps the records written before it"));
    EXPECT_EQ(fs::file_size(dir_ / "refuses/beach_waves_out.h5"), 391660u);
    EXPECT_EQ(all_records(dir_ / "takes/beach_waves_out.h5", "Dataset/Height").t.size(), 2u);
    EXPECT_EQ(all_records(dir_ / "refuses/beach_waves_out.h5", "Dataset/Height").t.size(), 1u);
}

// ---- the output names of a simulation file ----

struct output_name {
    std::string name;
    std::string line;                // the keyword line added to beach.sim (line 5)
    std::vector<std::string> lines;  // whole lines of the console
};

void PrintTo(const output_name& c, std::ostream* os) {
    *os << c.name;
}

class WaveOutputNames : public program_fixture, public ::testing::WithParamInterface<output_name> {
protected:
    WaveOutputNames() : program_fixture("qel_wave_names_") {}
};

class WaveOutputNamesElsewhere : public program_fixture {
protected:
    WaveOutputNamesElsewhere() : program_fixture("qel_wave_names_") {}
};

TEST_P(WaveOutputNames, NameThatIsNoFileIsRefusedBeforeAnythingIsWritten) {
    const output_name& c = GetParam();
    copy_example("wave-beach", "beach.sim", {{"SPEC  beach.spc\n", "SPEC  beach.spc\n" + c.line + "\n"}});
    fs::create_directory(dir_ / "sub");
    const auto before = files_in(dir_, false);
    EXPECT_EQ(run("beach.sim"), 1);
    for (const std::string& line : c.lines) EXPECT_TRUE(has_line("stdout.txt", line)) << line;
    // nothing but the log is written, and no input changes
    for (const auto& [file, text] : files_in(dir_, false)) {
        if (file == "QEL_DIAG.txt" || file == "stdout.txt" || file == "stderr.txt") continue;
        ASSERT_TRUE(before.count(file)) << file << " was written";
        EXPECT_TRUE(before.at(file) == text) << file << " changed";
    }
}

// A KOLF name is judged in the simulation file's folder, where the
// model-data file is written: a folder of that name in the working folder
// stops nothing, one beside the simulation file stops the run.
TEST_F(WaveOutputNamesElsewhere, ModelDataNameIsJudgedInTheSimulationFilesFolder) {
    const fs::path src = (fs::path(QEL_FIXTURES) / "../../examples/wave-beach").lexically_normal();
    fs::copy(src, dir_ / "waves", fs::copy_options::recursive);
    std::ifstream in(dir_ / "waves/beach_h5.sim");
    std::stringstream sim;
    sim << in.rdbuf();
    in.close();
    std::ofstream(dir_ / "waves/beach_h5.sim")
        << std::regex_replace(sim.str(), std::regex("KOLF  beach_waves.h5"), "KOLF  sub");
    fs::create_directory(dir_ / "sub");
    EXPECT_EQ(run("waves/beach_h5.sim"), 0) << (dir_ / "stdout.txt");
    EXPECT_TRUE(fs::is_regular_file(dir_ / "waves/sub_out.h5"));
    fs::remove(dir_ / "waves/sub_out.h5");
    fs::create_directory(dir_ / "waves/sub");
    EXPECT_EQ(run("waves/beach_h5.sim"), 1);
    EXPECT_TRUE(
        has_line("stdout.txt",
                 "ERROR: Simulation file waves/beach_h5.sim, line 5: the KOLF output file sub cannot be "
                 "written"));
    EXPECT_TRUE(
        has_line("stdout.txt",
                 "  waves/sub is a folder: the model-data output is named after a file (<name>_out.h5)"));
    EXPECT_FALSE(fs::exists(dir_ / "waves/sub_out.h5"));
}

const std::string name_a_file =
    "  Name a file on the RADS line; it is written in the folder of the simulation file";
const std::string name_kolf =
    "  Name a file on the KOLF line; it is written in the folder of the simulation file";

INSTANTIATE_TEST_SUITE_P(
    Names, WaveOutputNames,
    ::testing::Values(
        output_name{
            "DepthFileWithASlash",
            "RADS  beach.dep/",
            {"ERROR: Simulation file beach.sim, line 5: the RADS output file beach.dep/ cannot be written",
             "  The name ends with a folder separator: it names a folder, not a file", name_a_file}},
        output_name{"FolderWithABackslash",
                    "RADS  sub\\",
                    {"ERROR: Simulation file beach.sim, line 5: the RADS output file sub\\ cannot be written",
                     "  The name ends with a folder separator: it names a folder, not a file", name_a_file}},
        output_name{"NoName",
                    "RADS",
                    {"ERROR: Simulation file beach.sim, line 5: the RADS line names no output file",
                     "  The line holds no file name after the keyword", name_a_file}},
        output_name{"Folder",
                    "RADS  sub",
                    {"ERROR: Simulation file beach.sim, line 5: the RADS output file sub cannot be written",
                     "  sub is a folder, not a file the run can replace", name_a_file}},
        output_name{"WaveFieldFolder",
                    "WAVE  sub/",
                    {"ERROR: Simulation file beach.sim, line 5: the WAVE output file sub/ cannot be written",
                     "  The name ends with a folder separator: it names a folder, not a file",
                     "  Name a file on the WAVE line; it is written in the folder of the simulation file"}},
        output_name{"ModelDataFolder",
                    "KOLF  out/",
                    {"ERROR: Simulation file beach.sim, line 5: the KOLF output file out/ cannot be written",
                     "  The name ends with a folder separator: it names a folder, not a file", name_kolf}},
        // The KOLF name is never written itself (the file is <name>_out.h5),
        // but a folder names no file to name it after: not a hidden
        // ._out.h5, nor sub_out.h5 beside the folder sub.
        output_name{"ModelDataThisFolder",
                    "KOLF  .",
                    {"ERROR: Simulation file beach.sim, line 5: the KOLF output file . cannot be written",
                     "  The name . is a folder, not a file", name_kolf}},
        output_name{"ModelDataFolderAbove",
                    "KOLF  ..",
                    {"ERROR: Simulation file beach.sim, line 5: the KOLF output file .. cannot be written",
                     "  The name .. is a folder, not a file", name_kolf}},
        output_name{"ModelDataSubfolderItself",
                    "KOLF  sub/.",
                    {"ERROR: Simulation file beach.sim, line 5: the KOLF output file sub/. cannot be written",
                     "  The name sub/. is a folder, not a file", name_kolf}},
        output_name{
            "ModelDataNamedAfterAFolder",
            "KOLF  sub",
            {"ERROR: Simulation file beach.sim, line 5: the KOLF output file sub cannot be written",
             "  sub is a folder: the model-data output is named after a file (<name>_out.h5)", name_kolf}},
        output_name{"FolderItself",
                    "RADS  .",
                    {"ERROR: Simulation file beach.sim, line 5: the RADS output file . cannot be written",
                     "  . is a folder, not a file the run can replace", name_a_file}}),
    [](const ::testing::TestParamInfo<output_name>& info) { return info.param.name; });

}  // namespace qel::runtest
