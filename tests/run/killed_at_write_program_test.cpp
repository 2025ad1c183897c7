// End-to-end: runs killed with SIGKILL at a chosen write to a chosen file
// (the probe tests/tools/kill_at_write.c, loaded with LD_PRELOAD) leave every
// model-data and text file whole to its last finished record: each opens
// whole in h5dump and h5py, Times, Values, Maxs and Mins hold as many
// records, each record present is the uninterrupted run's record, and a text
// file ends with a whole record. The run continued from the hot start it
// left (or started again when it left none) then writes exactly the files
// of the uninterrupted run. The writes are counted, never timed: a kill
// falls at the same instant on any machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path checker = (fs::path(QEL_FIXTURES) / "../tools/check_killed_files.py").lexically_normal();

class KilledAtWrite : public qel::runtest::program_fixture {
protected:
    KilledAtWrite() : program_fixture("qel_killed_at_write_") {}

    fs::path ref() const { return dir_ / "ref"; }
    fs::path run_dir() const { return dir_ / "run"; }

    // The case's files (the scratch folder's, without ref/ and run/) copied
    // into `to`, emptied first.
    void lay_out(const fs::path& to) const {
        fs::remove_all(to);
        fs::create_directories(to);
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            if (n == "ref" || n == "run") continue;
            fs::copy(e.path(), to / n, fs::copy_options::recursive);
        }
    }

    // qel `args` in `where` under the probe; the status the shell shows
    // (137: killed by the probe). `counted` takes the number of writes to
    // `file` when the run ends of itself.
    // With `cut`, the kill falls inside the write (QEL_KILL_CUT: its first K
    // bytes, or up to a page boundary, "page<n>", are laid down).
    static int run_probed(const fs::path& where, const std::string& args, const std::string& file, long at,
                          long* counted = nullptr, const std::string& cut = "") {
        const fs::path count = where / "writes.txt";
        const std::string cmd = "cd '" + where.string() + "' && LD_PRELOAD='" + QEL_KILL_PROBE +
                                "' QEL_KILL_FILE='" + file + "' QEL_KILL_AT=" + std::to_string(at) +
                                " QEL_KILL_CUT='" + cut + "'" +
                                " QEL_KILL_COUNT='" + count.string() + "' timeout 300 '" + QEL_EXE + "' " +
                                args + " </dev/null >stdout.txt 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        if (counted != nullptr) {
            std::ifstream in(count);
            *counted = -1;
            in >> *counted;
        }
        fs::remove(count);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    static int run_plain(const fs::path& where, const std::string& args) {
        const std::string cmd = "cd '" + where.string() + "' && timeout 300 '" + QEL_EXE + "' " + args +
                                " </dev/null >stdout.txt 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    // The checker's account of `killed` against the uninterrupted run.
    std::string check(const fs::path& killed, const std::vector<std::string>& more, int& code) const {
        std::string cmd =
            "/usr/bin/python3 '" + checker.string() + "' '" + killed.string() + "' '" + ref().string() + "'";
        for (const std::string& m : more) cmd += " " + m;
        return qel::testfiles::run_command(cmd + " 2>&1", code);
    }

    // Every model-data file of the uninterrupted run in `sub` against the
    // same file in `where` (h5diff, values exactly).
    std::string differences(const fs::path& where, const std::string& sub = "") const {
        std::string out;
        for (const auto& e : fs::directory_iterator(ref() / sub)) {
            if (e.path().extension() != ".h5") continue;
            const fs::path other = where / sub / e.path().filename();
            int code = 0;
            const std::string d = qel::testfiles::run_command(
                "h5diff '" + e.path().string() + "' '" + other.string() + "' 2>&1 | head -5", code);
            if (!d.empty()) out += e.path().filename().string() + ": " + d;
        }
        return out;
    }

    // The card file made to start from ic.h5 (a copy of the hot start).
    static void continue_from(const fs::path& cards) {
        std::ifstream in(cards);
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        std::string t = text.str();
        const auto at = t.find("END_PARAMETERS");
        t.insert(at == std::string::npos ? t.size() : at, "INITIAL_CONDITION_FILE ic.h5\n");
        std::ofstream(cards) << t;
    }

    // The N the table kills at: the early writes, the issue's, the middle
    // and the last ones, within the `total` writes of the whole run.
    static std::vector<long> table(long total, std::vector<long> more) {
        std::set<long> at{1, 2, 3, 5, 8, 13, total / 3, total / 2, total - 1, total};
        at.insert(more.begin(), more.end());
        std::vector<long> out;
        for (long n : at)
            if (n >= 1 && n <= total) out.push_back(n);
        return out;
    }
};

// Kills inside one write, as when the kernel copying it page by page is
// stopped: a basin writing its levels and velocities, observation cells, a
// save point and ASCII datasets every 0.1 h and a hot start every 0.05 h,
// its writes cut after a few bytes or at a page boundary. Its model-data
// files keep `Times` counting whole records (the other datasets at most one
// whole record ahead), and the run continued from its hot start cuts back
// what the cut left and writes every file of the whole run.
TEST_F(KilledAtWrite, BasinKilledInsideAWriteContinuesToTheWholeRunsModelDataAndTextFiles) {
    copy_example("basin", "basin.qecards",
                 {{"DURATION_RUN 6.0 hrs", "DURATION_RUN 1.0 hrs"},
                  {"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 1.0 0.1"},
                  {"VEL_OUT_TIMES_LIST 1",
                   "VEL_OUT_TIMES_LIST 1\nHOT_START_INTERVAL 0.05 hrs\nGLOBAL_SUPER_FILES ON\n"
                   "TIME_SERIES_INCREMENT 360 sec\nELEV_OBS_CELLS_BEGIN\n1\n5\n9\nELEV_OBS_CELLS_END\n"
                   "HYDRO_OUTPUT_INTERVAL 0.1\nSAVE_POINT_BEGIN\nNAME p1\nCOORDINATES 150 150\nGROUPS HYDRO\n"
                   "SAVE_POINT_END"}});
    fs::rename(dir_ / "basin.qecards", dir_ / "cut.qecards");
    lay_out(ref());
    long wse_writes = 0;
    ASSERT_EQ(run_probed(ref(), "cut.qecards", "cut_wse.h5", 0, &wse_writes), 0);
    ASSERT_GT(wse_writes, 40);
    struct cut_case {
        std::string file;
        long at;
        std::string cut;
    };
    std::vector<cut_case> cases;
    // every write of a record in the middle of the run, cut at its first and
    // at its second page boundary
    for (long n = wse_writes / 2; n < wse_writes / 2 + 10; ++n)
        for (const char* cut : {"page1", "page2"}) cases.push_back({"cut_wse.h5", n, cut});
    // a record after the hot start of 0.45 h of the observation, save-point
    // and ASCII dataset files, cut inside its time or its values
    for (const char* f : {"cut_eta.txt", "cut_eta.sp", "cut_eta.dat"})
        for (const char* cut : {"5", "40"}) cases.push_back({f, 7, cut});
    const std::vector<std::string> texts{"cut_eta.txt", "cut_eta.sp", "cut_eta.dat", "cut_u.txt",
                                         "cut_uv.sp",   "cut_vel.dat", "cut_sol.sup"};
    for (const cut_case& c : cases) {
        SCOPED_TRACE("killed inside write " + std::to_string(c.at) + " to " + c.file + ", cut " + c.cut);
        lay_out(run_dir());
        ASSERT_EQ(run_probed(run_dir(), "cut.qecards", c.file, c.at, nullptr, c.cut), 137);
        int code = 0;
        const std::string out = check(run_dir(), {"--whole-only", "Hot_Start.h5", "--quiet"}, code);
        EXPECT_EQ(code, 0) << out;
        ASSERT_TRUE(fs::exists(run_dir() / "Hot_Start.h5"));
        fs::copy_file(run_dir() / "Hot_Start.h5", run_dir() / "ic.h5");
        continue_from(run_dir() / "cut.qecards");
        ASSERT_EQ(run_plain(run_dir(), "cut.qecards"), 0) << (run_dir() / "stdout.txt");
        EXPECT_EQ(differences(run_dir()), "");
        // (a save-point file keeps the minute its run began)
        const auto kept = [&](const std::string& t) {
            std::vector<std::string> l = lines(t);
            std::erase_if(l, [](const std::string& x) { return x.starts_with("CREATION_DATE"); });
            return l;
        };
        for (const std::string& t : texts) EXPECT_EQ(kept("run/" + t), kept("ref/" + t)) << t;
    }
}

// A basin writing its level, velocity and eddy viscosity, a hot start and
// its flow statistics every 0.05 h for 1 h.
TEST_F(KilledAtWrite, BasinKilledAtAnyWriteOfItsRecordsHotStartOrStatisticsContinuesToTheWholeRun) {
    copy_example("basin", "basin.qecards",
                 {{"DURATION_RUN 6.0 hrs", "DURATION_RUN 1.0 hrs"},
                  {"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 1.0 0.05"},
                  {"VEL_OUT_TIMES_LIST 1",
                   "VEL_OUT_TIMES_LIST 1\nEDDY_OUT_TIMES_LIST 1\nHOT_START_INTERVAL 0.05 hrs\n"
                   "FLOW_STATISTICS 0.0 1.0 0.05"}});
    fs::rename(dir_ / "basin.qecards", dir_ / "busy.qecards");
    long wse_writes = 0, stat_writes = 0, hs_writes = 0;
    // (each count from a fresh folder, as each kill starts)
    lay_out(ref());
    ASSERT_EQ(run_probed(ref(), "busy.qecards", "busy_stat.h5*", 0, &stat_writes), 0);
    lay_out(ref());
    ASSERT_EQ(run_probed(ref(), "busy.qecards", "Hot_Start.h5*", 0, &hs_writes), 0);
    lay_out(ref());
    ASSERT_EQ(run_probed(ref(), "busy.qecards", "busy_wse.h5", 0, &wse_writes), 0);
    ASSERT_GT(wse_writes, 140);
    ASSERT_GT(stat_writes, 0);
    struct kill_case {
        std::string file;
        long at;
    };
    std::vector<kill_case> cases;
    for (long n : table(wse_writes, {128, 136, 137, 138, 139, 140})) cases.push_back({"busy_wse.h5", n});
    for (long n : table(stat_writes, {})) cases.push_back({"busy_stat.h5*", n});
    for (long n : {hs_writes - 1, hs_writes}) cases.push_back({"Hot_Start.h5*", n});
    for (const kill_case& c : cases) {
        SCOPED_TRACE("killed at write " + std::to_string(c.at) + " to " + c.file);
        lay_out(run_dir());
        ASSERT_EQ(run_probed(run_dir(), "busy.qecards", c.file, c.at), 137);
        int code = 0;
        // (the statistics of the one window, which ends with the run, are
        // written whole or not at all)
        const std::string out =
            check(run_dir(), {"--whole-only", "Hot_Start.h5", "--equal", "busy_stat.h5", "--quiet"}, code);
        EXPECT_EQ(code, 0) << out;
        // Continued from the hot start it left, or started again.
        if (fs::exists(run_dir() / "Hot_Start.h5")) {
            fs::copy_file(run_dir() / "Hot_Start.h5", run_dir() / "ic.h5");
            continue_from(run_dir() / "busy.qecards");
        }
        ASSERT_EQ(run_plain(run_dir(), "busy.qecards"), 0) << (run_dir() / "stderr.txt");
        EXPECT_EQ(differences(run_dir()), "");
    }
}

// The basin with compressed model-data files (KOLF_COMPRESSION ON), its
// level and velocity written every 0.05 h for 1 h with a hot start at each.
// "Times", "Maxs" and "Mins" hold ten records to a deflated chunk, so each
// record rewrites their chunks at another size in another place: a kill at
// any write leaves every earlier record of every dataset readable and the
// uninterrupted run's, and the run continued from its hot start writes the
// whole run's files.
TEST_F(KilledAtWrite, CompressedFilesKilledAtAnyWriteKeepEveryEarlierRecordAndContinueToTheWholeRun) {
    copy_example(
        "basin", "basin.qecards",
        {{"DURATION_RUN 6.0 hrs", "DURATION_RUN 1.0 hrs"},
         {"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 1.0 0.05"},
         {"VEL_OUT_TIMES_LIST 1", "VEL_OUT_TIMES_LIST 1\nKOLF_COMPRESSION ON\nHOT_START_INTERVAL 0.05 hrs"}});
    fs::rename(dir_ / "basin.qecards", dir_ / "busy.qecards");
    struct kill_case {
        std::string file;
        long at;
    };
    std::vector<kill_case> cases;
    for (const std::string file : {"busy_wse.h5", "busy_vel.h5"}) {
        lay_out(ref());
        long writes = 0;
        ASSERT_EQ(run_probed(ref(), "busy.qecards", file, 0, &writes), 0);
        ASSERT_GT(writes, 100) << file;
        if (file == "busy_vel.h5") {
            for (long n : {writes / 3, writes / 2 + 1, writes - 1}) cases.push_back({file, n});
            continue;
        }
        std::vector<long> more;
        for (long n = 4; n < writes; n += 25) more.push_back(n);
        for (long n : table(writes, more)) cases.push_back({file, n});
    }
    for (const kill_case& c : cases) {
        SCOPED_TRACE("killed at write " + std::to_string(c.at) + " to " + c.file);
        lay_out(run_dir());
        ASSERT_EQ(run_probed(run_dir(), "busy.qecards", c.file, c.at), 137);
        int code = 0;
        const std::string out = check(run_dir(), {"--whole-only", "Hot_Start.h5", "--quiet"}, code);
        EXPECT_EQ(code, 0) << out;
        if (fs::exists(run_dir() / "Hot_Start.h5")) {
            fs::copy_file(run_dir() / "Hot_Start.h5", run_dir() / "ic.h5");
            continue_from(run_dir() / "busy.qecards");
        }
        ASSERT_EQ(run_plain(run_dir(), "busy.qecards"), 0) << (run_dir() / "stderr.txt");
        EXPECT_EQ(differences(run_dir()), "");
    }
}

// The wave model alone (examples/wave-beach, its model-data file and its
// text outputs) killed at writes to its model-data file and to its wave
// field and radiation-stress texts; the next run writes the whole files.
TEST_F(KilledAtWrite, WaveModelKilledAtAnyWriteLeavesWholeRecordsInItsModelDataAndTextFiles) {
    copy_example("wave-beach", "beach_h5.sim", {});
    // its model-data file (beach_h5.sim)
    lay_out(ref());
    long h5_writes = 0;
    ASSERT_EQ(run_probed(ref(), "beach_h5.sim", "beach_waves_out.h5", 0, &h5_writes), 0);
    ASSERT_GT(h5_writes, 2);
    int code = 0;
    for (long n : table(h5_writes, {67, 91})) {
        SCOPED_TRACE("killed at write " + std::to_string(n) + " to beach_waves_out.h5");
        lay_out(run_dir());
        ASSERT_EQ(run_probed(run_dir(), "beach_h5.sim", "beach_waves_out.h5", n), 137);
        const std::string out = check(run_dir(), {"--quiet"}, code);
        EXPECT_EQ(code, 0) << out;
        ASSERT_EQ(run_plain(run_dir(), "beach_h5.sim"), 0) << (run_dir() / "stderr.txt");
        EXPECT_EQ(differences(run_dir()), "");
    }

    // its field, radiation-stress and breaking texts (beach.sim), counted
    // under their temporary names too, which they hold until the first record
    const std::vector<std::string> text_files{"wavfld", "radstress", "break"};
    std::vector<long> text_writes;
    for (const std::string& t : text_files) {
        lay_out(ref());
        long n = 0;
        ASSERT_EQ(run_probed(ref(), "beach.sim", t + "*", 0, &n), 0);
        text_writes.push_back(n);
    }
    // each text holds a header line and its records, each beginning with
    // its number alone on a line in the field file
    long records = 0;
    for (const std::string& l : lines("ref/wavfld"))
        if (l.find_first_not_of(' ') != std::string::npos &&
            l.find_first_not_of(" 0123456789") == std::string::npos && l.find_first_not_of(' ') > 0)
            ++records;
    ASSERT_GE(records, 2);
    std::vector<std::string> texts{"--quiet"};
    for (const std::string& t : text_files) {
        const long all = static_cast<long>(lines("ref/" + t).size());
        ASSERT_EQ((all - 1) % records, 0) << t;
        texts.push_back("--text " + t + ":1:" + std::to_string((all - 1) / records));
    }
    for (std::size_t k = 0; k < text_files.size(); ++k)
        for (long n : table(text_writes[k], {})) {
            SCOPED_TRACE("killed at write " + std::to_string(n) + " to " + text_files[k]);
            lay_out(run_dir());
            ASSERT_EQ(run_probed(run_dir(), "beach.sim", text_files[k] + "*", n), 137);
            const std::string out = check(run_dir(), texts, code);
            EXPECT_EQ(code, 0) << out;
            ASSERT_EQ(run_plain(run_dir(), "beach.sim"), 0) << (run_dir() / "stderr.txt");
            for (const std::string& t : text_files)
                EXPECT_EQ(
                    qel::testfiles::run_command(
                        "cmp '" + (ref() / t).string() + "' '" + (run_dir() / t).string() + "' 2>&1", code),
                    "");
        }
}

// Flow and waves coupled (the plane beach, the wave model every 0.1 h, a hot
// start every 0.15 h), killed at writes to the wave model's model-data file;
// the run continued from its hot start writes the whole run's wave and flow
// files, Maxs and Mins included.
TEST_F(KilledAtWrite, CoupledRunKilledInAWaveRecordContinuesToTheWholeRunsWaveFiles) {
    copy_example("plane-beach", "plane_beach.qecards",
                 {{"DURATION_RUN 3.0 hrs", "DURATION_RUN 0.3 hrs"},
                  {"STEERING_INTERVAL 0.5 hrs", "STEERING_INTERVAL 0.1 hrs\nHOT_START_INTERVAL 0.15 hrs"},
                  {"TIME_LIST_1 1 0.0 3.0 0.5", "TIME_LIST_1 1 0.0 0.3 0.1"}});
    lay_out(ref());
    long writes = 0;
    ASSERT_EQ(run_probed(ref(), "plane_beach.qecards", "plane_beach_waves_out.h5", 0, &writes), 0);
    ASSERT_GT(writes, 10);
    for (long n : table(writes, {})) {
        SCOPED_TRACE("killed at write " + std::to_string(n) + " to waves/plane_beach_waves_out.h5");
        lay_out(run_dir());
        ASSERT_EQ(run_probed(run_dir(), "plane_beach.qecards", "plane_beach_waves_out.h5", n), 137);
        int code = 0;
        const std::string out = qel::testfiles::run_command("/usr/bin/python3 '" + checker.string() + "' '" +
                                                                (run_dir() / "waves").string() + "' '" +
                                                                (ref() / "waves").string() + "' --quiet 2>&1",
                                                            code);
        EXPECT_EQ(code, 0) << out;
        if (fs::exists(run_dir() / "Hot_Start.h5")) {
            fs::copy_file(run_dir() / "Hot_Start.h5", run_dir() / "ic.h5");
            continue_from(run_dir() / "plane_beach.qecards");
        }
        ASSERT_EQ(run_plain(run_dir(), "plane_beach.qecards"), 0) << (run_dir() / "stderr.txt");
        EXPECT_EQ(differences(run_dir()), "");
        EXPECT_EQ(differences(run_dir(), "waves"), "");
    }
}

}  // namespace
