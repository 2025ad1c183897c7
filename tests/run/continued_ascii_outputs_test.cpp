// A run continued from its hot start in the folder of the run it continues
// leaves the ASCII outputs of the uninterrupted run: the super file lists
// each dataset file once, in the order the whole run created them (the cell
// areas of CELL_AREA_OUTPUT among them), and every dataset file holds the
// whole run's steps, byte for byte, continued once and again. A group whose
// first output comes after the hot start, and whose file an earlier run left
// in the folder, begins that file afresh. The same holds wherever each part
// is started: from the card file's folder, the folder above it or by full
// path, the super file names each file once, from its own folder, and the
// continuation keeps every earlier record. A coupled run whose spectrum file
// wraps names, in its warning, the wave run the log names, as the
// uninterrupted run does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class ContinuedAscii : public qel::runtest::program_fixture {
protected:
    ContinuedAscii() : program_fixture("qel_contascii_") {}

    static std::string bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The ASCII outputs of the folder: the super file, the point file and the
    // dataset files, by name.
    std::map<std::string, std::string> ascii_outputs() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            if (e.is_regular_file() && (n.ends_with(".sup") || n.ends_with(".xy") || n.ends_with(".dat")))
                files[n] = bytes(e.path());
        }
        return files;
    }
    // Where two texts first differ: the line's number and both lines.
    static std::string first_difference(const std::string& a, const std::string& b) {
        std::istringstream x(a), y(b);
        std::string la, lb;
        for (int n = 1;; ++n) {
            const bool ra = static_cast<bool>(std::getline(x, la)),
                       rb = static_cast<bool>(std::getline(y, lb));
            if (!ra && !rb) return "same lines";
            if (!ra || !rb || la != lb)
                return "line " + std::to_string(n) + ": \"" + (ra ? la : "(end)") + "\" against \"" +
                       (rb ? lb : "(end)") + "\"";
        }
    }
    // The lines of the warning that starts with `head` in the log, itself
    // and the two after it; empty when the log has none.
    std::vector<std::string> warning(const std::string& head) const {
        const std::vector<std::string> l = lines("QEL_DIAG.txt");
        for (std::size_t k = 0; k + 2 < l.size(); ++k)
            if (l[k].starts_with(head)) return {l[k], l[k + 1], l[k + 2]};
        return {};
    }
};

// ---- a sediment flume with its super files ------------------------------------

// 40 x 3 cells of 10 m, 2 m deep, fed 60 m^3/s at its west end; one
// sediment class. Every half hour the levels, currents and sediment; the
// bed every half hour from 3 h on only (a group whose first output comes
// after the hot start).
std::string flume_cards(const std::string& duration, const std::string& hot) {
    std::ostringstream c;
    c << "QEL_VERSION 4.1\nGRID_FILE flume.cart\nHYDRO_TIMESTEP 60 sec\nDURATION_RUN " << duration
      << "\nDURATION_RAMP 0.5 hrs\nMANNINGS_N_CONSTANT 0.02\n"
      << "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
      << "FLUX_VALUE 60\nEND\nBOUNDARY_END\n"
      << "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
      << "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\nTRANSPORT_FORMULA LUND-VARL\n"
      << "MORPH_ACCEL_FACTOR 10\n"
      << "TIME_LIST_1 1 0.0 4.0 0.5\nTIME_LIST_2 1 3.0 4.0 0.5\n"
      << "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 2\n"
      << "CONC_OUTPUT ON\nMORPH_OUTPUT ON\nGLOBAL_SUPER_FILES ON\nCELL_AREA_OUTPUT ON\n"
      << hot << "END_PARAMETERS\n";
    return c.str();
}

struct restart_case {
    const char* name;
    const char* at;  // hours of the hot start
    // The whole run's files stay in the folder when its first part runs
    // (else the folder is emptied of them): the bed files, which the first
    // part does not write, are then those of another run.
    bool leftovers;
};

void PrintTo(const restart_case& c, std::ostream* os) {
    *os << c.name;
}

class FlumeSuperFiles : public ContinuedAscii, public testing::WithParamInterface<restart_case> {};

// The whole run, then in the same folder its first part (a cold run that
// ends at the hot start) and its continuation, run twice: after each
// continuation the folder holds the whole run's super, point and dataset
// files, byte for byte.
TEST_P(FlumeSuperFiles, ContinuedRunLeavesTheWholeRunsSuperAndDatasetFiles) {
    const restart_case& c = GetParam();
    write("flume.cart", qel::runtest::channel_cart(40, 3, 10.0f, 2.0f));
    write("str.bid", "2\n3\n1 41 81\n3\n40 80 120\n");

    write("flume.qecards", flume_cards("4 hrs", "HOT_START_FILE hs.h5\n"));
    ASSERT_EQ(run("flume.qecards"), 0) << (dir_ / "stdout.txt");
    const std::map<std::string, std::string> whole = ascii_outputs();
    // the areas, levels, currents, sediment and bed, each file listed once
    const std::string sup = whole.count("flume_sol.sup") ? whole.at("flume_sol.sup") : "";
    EXPECT_TRUE(sup.starts_with("SUPER\nSCAT2D\t\"flume.xy\"\nDATA    \"flume_area.dat\"\n")) << sup;
    for (const char* w : {"area", "eta", "vel", "Ct", "Qt", "dep", "dzb"}) {
        const std::string f = "flume_" + std::string(w) + ".dat";
        EXPECT_TRUE(whole.count(f)) << f;
        const std::string line = "DATA    \"" + f + "\"\n";
        std::size_t n = 0;
        for (std::size_t at = sup.find(line); at != std::string::npos; at = sup.find(line, at + 1)) ++n;
        EXPECT_EQ(n, 1u) << f << "\n" << sup;
    }

    if (!c.leftovers)
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            if (n.starts_with("flume") && n != "flume.cart") fs::remove(e.path());
        }
    write("flume.qecards", flume_cards(std::string(c.at) + " hrs",
                                       std::string("HOT_START_TIME ") + c.at + "\nHOT_START_FILE half.h5\n"));
    ASSERT_EQ(run("flume.qecards"), 0) << (dir_ / "stdout.txt");
    ASSERT_TRUE(fs::exists(dir_ / "half.h5"));
    write("flume.qecards", flume_cards("4 hrs", "INITIAL_CONDITION_FILE half.h5\nHOT_START_FILE hs.h5\n"));
    for (int k = 1; k <= 2; ++k) {
        ASSERT_EQ(run("flume.qecards"), 0) << (dir_ / "stdout.txt");
        const std::map<std::string, std::string> continued = ascii_outputs();
        std::vector<std::string> names, whole_names;
        for (const auto& [n, t] : continued) names.push_back(n);
        for (const auto& [n, t] : whole) whole_names.push_back(n);
        EXPECT_EQ(names, whole_names) << "continued " << k;
        for (const auto& [n, t] : whole) {
            const auto it = continued.find(n);
            if (it == continued.end()) continue;
            EXPECT_TRUE(it->second == t)
                << n << " continued " << k << " time(s), " << first_difference(it->second, t);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Restarts, FlumeSuperFiles,
                         testing::Values(restart_case{"AtAnOutputTime", "2", false},
                                         restart_case{"BetweenOutputTimes", "1.75", false},
                                         restart_case{"AfterTheWholeRunInTheFolder", "2", true}),
                         [](const testing::TestParamInfo<restart_case>& i) {
                             return std::string(i.param.name);
                         });

// ---- the flume started from another folder -------------------------------------

// Where a run of the flume (its files in run/) is started: in run/ itself
// (qel flume.qecards), in the folder above it (qel run/flume.qecards) or
// anywhere with the card file's full path.
enum class started { in_its_folder, from_above, by_full_path };

struct folder_case {
    const char* name;
    started first, second;  // the first part and its continuation
};

void PrintTo(const folder_case& c, std::ostream* os) {
    *os << c.name;
}

class FlumeStartedElsewhere : public ContinuedAscii, public testing::WithParamInterface<folder_case> {
protected:
    void SetUp() override {
        ContinuedAscii::SetUp();
        write("run/flume.cart", qel::runtest::channel_cart(40, 3, 10.0f, 2.0f));
        write("run/str.bid", "2\n3\n1 41 81\n3\n40 80 120\n");
    }
    // Runs the card file of run/ started as `how` says.
    int run_flume(started how) {
        const fs::path run_dir = dir_ / "run";
        const std::string where = how == started::from_above ? dir_.string() : run_dir.string();
        const std::string cards = how == started::in_its_folder ? "flume.qecards"
                                  : how == started::from_above  ? "run/flume.qecards"
                                                                : (run_dir / "flume.qecards").string();
        const std::string cmd = "cd '" + where + "' && timeout 60 '" + std::string(QEL_EXE) + "' '" + cards +
                                "' </dev/null >'" + (dir_ / "stdout.txt").string() + "' 2>'" +
                                (dir_ / "stderr.txt").string() + "'";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::map<std::string, std::string> run_ascii() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir_ / "run")) {
            const std::string n = e.path().filename().string();
            if (e.is_regular_file() && (n.ends_with(".sup") || n.ends_with(".xy") || n.ends_with(".dat")))
                files[n] = bytes(e.path());
        }
        return files;
    }
    // The levels and beds of the model-data files.
    std::vector<qel::runtest::h5_records> run_records() const {
        return {qel::runtest::all_records(dir_ / "run/flume_wse.h5", "Simulation/Water_Elevation"),
                qel::runtest::all_records(dir_ / "run/flume_morph.h5", "Simulation/Depth")};
    }
    // The names the super file gives, each of which a reader opens from the
    // super file's own folder.
    std::vector<std::string> super_names() const {
        std::vector<std::string> names;
        std::ifstream in(dir_ / "run/flume_sol.sup");
        for (std::string l; std::getline(in, l);) {
            const std::size_t a = l.find('"'), b = l.rfind('"');
            if (a != std::string::npos && b > a) names.push_back(l.substr(a + 1, b - a - 1));
        }
        return names;
    }
    void remove_outputs() {
        for (const auto& e : fs::directory_iterator(dir_ / "run")) {
            const std::string n = e.path().filename().string();
            if (n.starts_with("flume") && n != "flume.cart" && n != "flume.qecards") fs::remove(e.path());
        }
    }
    // The whole run of 4 h, started in its folder: its ASCII files and records.
    void whole_run() {
        write("run/flume.qecards", flume_cards("4 hrs", "HOT_START_FILE hs.h5\n"));
        ASSERT_EQ(run_flume(started::in_its_folder), 0) << (dir_ / "stdout.txt");
        whole_ = run_ascii();
        whole_records_ = run_records();
        ASSERT_EQ(whole_records_[0].t.size(), 9u);  // 0 to 4 h, every half hour
        remove_outputs();
    }
    void first_part(started how) {
        write("run/flume.qecards", flume_cards("2 hrs", "HOT_START_TIME 2\nHOT_START_FILE half.h5\n"));
        ASSERT_EQ(run_flume(how), 0) << (dir_ / "stdout.txt");
        ASSERT_TRUE(fs::exists(dir_ / "run/half.h5"));
        write("run/flume.qecards",
              flume_cards("4 hrs", "INITIAL_CONDITION_FILE half.h5\nHOT_START_FILE hs.h5\n"));
    }
    // The folder holds the whole run's ASCII files, byte for byte, and its records.
    void expect_whole_run(const std::string& after) const {
        const std::map<std::string, std::string> now = run_ascii();
        std::vector<std::string> names, whole_names;
        for (const auto& [n, t] : now) names.push_back(n);
        for (const auto& [n, t] : whole_) whole_names.push_back(n);
        EXPECT_EQ(names, whole_names) << after;
        for (const auto& [n, t] : whole_) {
            const auto it = now.find(n);
            if (it == now.end()) continue;
            EXPECT_TRUE(it->second == t) << n << " " << after << ", " << first_difference(it->second, t);
        }
        const std::vector<qel::runtest::h5_records> records = run_records();
        for (std::size_t k = 0; k < records.size(); ++k) {
            EXPECT_EQ(records[k].t, whole_records_[k].t) << after;
            EXPECT_TRUE(records[k].v == whole_records_[k].v) << after;
        }
    }
    std::map<std::string, std::string> whole_;
    std::vector<qel::runtest::h5_records> whole_records_;
};

// The first part of the run and its continuation, each started from its
// own folder or another, twice: the continuation keeps the first part's
// records and leaves the whole run's files, and the super file names each
// file once, as a reader opens it from the super file's folder.
TEST_P(FlumeStartedElsewhere, ContinuedRunKeepsTheRecordsWhereverEachPartIsStarted) {
    const folder_case& c = GetParam();
    whole_run();
    first_part(c.first);
    const std::vector<std::string> names = super_names();
    ASSERT_GE(names.size(), 2u);
    for (const std::string& n : names)
        EXPECT_TRUE(fs::is_regular_file(dir_ / "run" / n))
            << n << " does not open from the super file's folder";
    for (int k = 1; k <= 2; ++k) {
        ASSERT_EQ(run_flume(c.second), 0) << (dir_ / "stdout.txt");
        expect_whole_run("continued " + std::to_string(k) + " time(s)");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FlumeStartedElsewhere,
    testing::Values(folder_case{"ContinuedFromTheFolderAbove", started::in_its_folder, started::from_above},
                    folder_case{"BothFromTheFolderAbove", started::from_above, started::from_above},
                    folder_case{"StartedAboveContinuedInItsFolder", started::from_above,
                                started::in_its_folder},
                    folder_case{"BothByFullPath", started::by_full_path, started::by_full_path}),
    [](const testing::TestParamInfo<folder_case>& i) { return std::string(i.param.name); });

// A cold run started from the folder above its card file's: the super file
// and the save points' list name their files from their own folder, where a
// reader opens them.
TEST_F(FlumeStartedElsewhere, ListsNameTheirFilesFromTheirOwnFolder) {
    write("run/flume.qecards", flume_cards("1 hrs",
                                           "SAVE_POINT_BEGIN\nNAME mid\nCOORDINATES 200 15\n"
                                           "GROUPS HYDRO\nSAVE_POINT_END\nHYDRO_OUTPUT_INTERVAL 0.25\n"));
    ASSERT_EQ(run_flume(started::from_above), 0) << (dir_ / "stdout.txt");
    const std::vector<std::string> names = super_names();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "flume.xy");
    EXPECT_EQ(names[1], "flume_area.dat");
    EXPECT_EQ(names[2], "flume_eta.dat");
    for (const std::string& n : names) EXPECT_TRUE(fs::is_regular_file(dir_ / "run" / n)) << n;
    const std::vector<std::string> spx = lines("run/flume.spx");
    ASSERT_EQ(spx.size(), 6u);  // the heading, the label and the four HYDRO files
    for (std::size_t k = 2; k < spx.size(); ++k) {
        const std::string name = spx[k].substr(0, spx[k].find_last_not_of(' ') + 1);
        EXPECT_TRUE(name.starts_with("flume_") && fs::is_regular_file(dir_ / "run" / name)) << name;
    }
}

// A super file an earlier run left naming its files from the folder it was
// started in (run/flume_eta.dat), some of them twice: the continued run
// keeps their records and names each file once, from the super file's folder.
TEST_F(FlumeStartedElsewhere, ContinuedRunNamesTheFilesOfAnOlderSuperFileOnce) {
    whole_run();
    first_part(started::in_its_folder);
    std::istringstream was(bytes(dir_ / "run/flume_sol.sup"));
    std::string older;
    for (std::string l; std::getline(was, l);) {
        const std::size_t a = l.find('"');
        const std::string named = a == std::string::npos ? l : l.substr(0, a + 1) + "run/" + l.substr(a + 1);
        older += named + "\n";
        if (l.starts_with("DATA")) older += l + "\n";
    }
    std::ofstream(dir_ / "run/flume_sol.sup", std::ios::binary) << older;
    ASSERT_EQ(run_flume(started::from_above), 0) << (dir_ / "stdout.txt");
    expect_whole_run("continued from an older super file");
}

// ---- a coupled beach whose spectrum file wraps ---------------------------------

// 1:40 beach, 40 x 6 cells of 3 m across and 25 m along the shore, from 3 m
// depth to dry land; the wave model every hour, from a plain spectrum file of
// six records of different heights: the seventh wave run (the first is made
// at the start for 0 h, the seventh at 5 h for 6 h) takes the first record
// again.
class WrappingSpectrum : public ContinuedAscii {
protected:
    void SetUp() override {
        ContinuedAscii::SetUp();
        // the peak's energy grows from record to record
        std::vector<double> scales;
        for (int r = 1; r <= 6; ++r) scales.push_back(0.2 + 0.1 * r);
        for (const auto& [name, text] : qel::runtest::small_wave_beach_files(scales)) write(name, text);
    }
    static std::string cards(const std::string& duration, const std::string& hot) {
        std::ostringstream c;
        c << "QEL_VERSION 4.1\nGRID_FILE beach.cart\nHYDRO_TIMESTEP 10 sec\nDURATION_RUN " << duration
          << "\nDURATION_RAMP 0.75 hrs\nDRYING_DEPTH 0.05\nWAVE_SIM_FILE waves/beach.sim\n"
          << "STEERING_INTERVAL 1 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0.01\nWAVE-CURRENT_MEAN_STRESS QUAD\n"
          << "BOUNDARY_BEGIN\nCELLSTRING beach.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n"
          << "CROSS-SHORE_CELLSTRING beach.bid 2\nCROSS-SHORE_CELLSTRING beach.bid 3\n"
          << hot << "END_PARAMETERS\n";
        return c.str();
    }
    // A run of the card file with a log of its own.
    int run_alone() {
        fs::remove(dir_ / "QEL_DIAG.txt");
        return run("beach.qecards", 180);
    }
    bool logs_wave_run_7() const {
        const std::vector<std::string> l = lines("QEL_DIAG.txt");
        return std::any_of(l.begin(), l.end(),
                           [](const std::string& x) { return x.starts_with("  Wave run 7 for 6.00 h: "); });
    }
};

// The uninterrupted run of 6.5 h warns at its seventh wave run (the one
// made at 5 h for 6 h); the run continued from its hot start at 5.05 h makes
// that wave run again and warns in the same words, naming the seventh, the
// run its log names.
TEST_F(WrappingSpectrum, ContinuedRunNamesItsOwnWaveRunWhereTheRecordsWrap) {
    const std::string head = "WARNING: The spectrum file has no record left for wave run ";
    write("beach.qecards", cards("6.5 hrs", ""));
    ASSERT_EQ(run_alone(), 0) << (dir_ / "stdout.txt");
    const std::vector<std::string> whole = warning(head);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_EQ(whole[0], head + "7: it starts again from its first record");
    EXPECT_EQ(whole[2], "  The later wave runs take its records again in turn (said once)");
    EXPECT_TRUE(logs_wave_run_7());

    write("beach.qecards", cards("5.05 hrs", "HOT_START_TIME 5.05\nHOT_START_FILE half.h5\n"));
    ASSERT_EQ(run_alone(), 0) << (dir_ / "stdout.txt");
    EXPECT_EQ(warning(head), whole);  // its last wave run, at 5 h, is the seventh
    write("beach.qecards", cards("6.5 hrs", "INITIAL_CONDITION_FILE half.h5\n"));
    ASSERT_EQ(run_alone(), 0) << (dir_ / "stdout.txt");
    EXPECT_TRUE(logs_wave_run_7());
    EXPECT_EQ(warning(head), whole);
}

}  // namespace
