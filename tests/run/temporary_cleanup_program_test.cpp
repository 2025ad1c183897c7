// Before a run writes an output it removes the temporary files of that
// output left by a run stopped while writing it ("<output>.<id>.writing",
// ".part", ".compacting" and the room probes ".room" that no run still going
// holds, in whatever process namespace it runs), and names each one it
// removes. A file the run reads or writes is never taken for one, whatever
// its name: an input, an output and the log keep their names and contents,
// also when the name carries the run's own process id (the run then writes
// under another temporary name).
//
// A run whose log cannot be written any more (here cut by the file-size
// limit of the process) ends with exit status 1 and the one error naming
// the log, the wave-only and the coupled run as the flow run: never an abort.
#include <fnmatch.h>
#include <sys/inotify.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "claims_fixture.hpp"
#include "control/file_claims.hpp"
#include "stopped_runs.hpp"

namespace qel::runtest {

namespace {

namespace fs = std::filesystem;

// A process id no process can have (above the largest the system gives).
const std::string gone = "99999999";

// The basin example cut to half an hour, levels and velocities every 15 min.
const std::vector<std::pair<std::string, std::string>> short_basin{
    {"DURATION_RUN 6.0 hrs", "DURATION_RUN 0.5 hrs"},
    {"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 0.5 0.25"}};

// A single wind file of three hourly records on a 2 x 2 grid over the basin.
std::string wind_records() {
    std::string t;
    for (int k = 0; k < 12; ++k) t += "5.0 0.0 101325\n";
    return t;
}

std::string wind_cards(const std::string& file) {
    return "WIND_PRESSURE_SINGLE_FILE " + file +
           "\nWIND_PRESSURE_GRID_PARAM 2 2 500 -100 500 2200\nWIND_PRESSURE_TIME_INCREMENT 1 hrs\n";
}

// A temporary name of a run: "<file>.<process id>[-<n>].<kind>", or the copy
// of an initial-condition file "temp.<process id>[-<n>].h5". `of` is the file
// whose temporary file it is.
bool temporary_name(const std::string& name, std::string* of = nullptr) {
    static const std::regex temp(R"((.+)\.[0-9]+(-[0-9]+)?\.(tmp|writing|part|compacting|room))");
    static const std::regex copy(R"((.*/)?temp\.[0-9]+(-[0-9]+)?\.h5)");
    std::smatch m;
    if (std::regex_match(name, m, temp)) {
        if (of != nullptr) *of = m[1].str();
        return true;
    }
    if (std::regex_match(name, m, copy)) {
        if (of != nullptr) *of = "temp.h5";
        return true;
    }
    return false;
}

// Every name made (created or renamed into) in the folders watched while it
// is alive.
class names_made {
public:
    explicit names_made(const std::vector<fs::path>& folders) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const fs::path& f : folders)
            watches_[::inotify_add_watch(fd_, f.c_str(), IN_CREATE | IN_MOVED_TO)] = f.filename().string();
    }
    ~names_made() { ::close(fd_); }
    names_made(const names_made&) = delete;
    names_made& operator=(const names_made&) = delete;

    // The names made so far, each with the folder's name in front but the first's.
    std::set<std::string> read(const fs::path& first) {
        alignas(inotify_event) char buf[1 << 16];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if ((e->mask & IN_Q_OVERFLOW) != 0) overflow_ = true;
                if (e->len > 0) {
                    const std::string folder = watches_[e->wd];
                    names_.insert((folder == first.filename().string() ? "" : folder + "/") + e->name);
                }
                p += sizeof(inotify_event) + e->len;
            }
        return names_;
    }
    bool overflow() const { return overflow_; }

private:
    int fd_ = -1;
    std::map<int, std::string> watches_;
    std::set<std::string> names_;
    bool overflow_ = false;
};

class TemporaryCleanup : public claims_fixture {
protected:
    TemporaryCleanup() : claims_fixture("qel_cleanup_") {}

    // qel started by a shell whose process id it keeps: `script` prepares
    // the folder with the id in $$ (the run's own) before qel starts.
    int run_as_shell(const std::string& script, const std::string& args) {
        const std::string cmd = "cd '" + dir_.string() + "' && sh -c '" + script + "; exec \"" + QEL_EXE +
                                "\" " + args + " </dev/null >stdout.txt 2>stderr.txt'";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    std::string text(const std::string& name) const {
        std::ifstream f(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // The basin example with `more` cards before END_PARAMETERS.
    void short_basin_with(const std::string& more) {
        auto edits = short_basin;
        edits.emplace_back("END_PARAMETERS", more + "END_PARAMETERS");
        copy_example("basin", "basin.qecards", edits);
    }

    // qel under a file-size limit of `kib` KiB; the console goes through
    // pipes, which the limit does not cut.
    int run_limited(const std::string& args, int kib) {
        const std::string cmd = "cd '" + dir_.string() + "' && bash -c '(ulimit -f " + std::to_string(kib) +
                                "; exec timeout 60 \"" + QEL_EXE + "\" " + args +
                                ") </dev/null 2>&1 >stdout.txt | cat >stderr.txt; exit ${PIPESTATUS[0]}'";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

struct named_like_temp {
    const char* name;
    const char* args;
    std::string file;  // the input or log named like a temporary file
    std::function<void()> setup;
    std::string written;  // the output the run writes beside it
    bool input;           // an input (kept as it was), else the log
};

}  // namespace

TEST_F(TemporaryCleanup, AFileTheRunReadsOrWritesIsNeverRemovedAsAnOldTemporary) {
    const std::string level_temp = "basin_wse.h5." + gone + ".writing";
    const std::string hs_temp = "Hot_Start.h5." + gone + ".writing";
    const std::string dep_temp = "beach_waves_out.h5." + gone + ".part";
    const std::vector<named_like_temp> rows{
        // the levels' file is there from a run before: the new run begins it afresh
        {"wind file named like the temporary file of the levels", "basin.qecards", level_temp,
         [&] {
             short_basin_with("");
             ASSERT_EQ(run("basin.qecards"), 0);
             ASSERT_TRUE(fs::exists(dir_ / "basin_wse.h5"));
             write(level_temp, wind_records());
             short_basin_with(wind_cards(level_temp));
         },
         "basin_wse.h5", true},
        {"wind file named like the temporary file of the hot start", "basin.qecards", hs_temp,
         [&] {
             write(hs_temp, wind_records());
             short_basin_with(wind_cards(hs_temp) + "HOT_START_TIME 0.25\n");
         },
         "Hot_Start.h5", true},
        {"depths of a wave-only run named like the temporary file of its output", "beach_h5.sim", dep_temp,
         [&] {
             copy_example("wave-beach", "beach_h5.sim", {{"DEP   beach.dep", "DEP   " + dep_temp}});
             fs::rename(dir_ / "beach.dep", dir_ / dep_temp);
         },
         "beach_waves_out.h5", true},
        {"log named like the temporary file of the hot start", "basin.qecards", hs_temp,
         [&] { short_basin_with("DIAGNOSTIC_FILE " + hs_temp + "\nHOT_START_TIME 0.25\n"); }, "Hot_Start.h5",
         false},
    };
    for (const named_like_temp& r : rows) {
        SCOPED_TRACE(r.name);
        clear();
        r.setup();
        const std::string before = text(r.file);
        EXPECT_EQ(run(r.args), 0);
        if (!fs::exists(dir_ / r.file)) {
            ADD_FAILURE() << r.file << " was removed";
            continue;
        }
        EXPECT_TRUE(fs::exists(dir_ / r.written));
        for (const std::string& l : lines("stdout.txt")) EXPECT_FALSE(l.starts_with("  Removed ")) << l;
        if (r.input) {
            EXPECT_EQ(text(r.file), before);
        }
    }
    // The log of the last row was not begun again at the hot-start write: it
    // holds the settings summary once, and the write after it.
    const std::vector<std::string> log = lines(hs_temp);
    EXPECT_EQ(count(hs_temp, "  Grid File:                    basin.cart"), 1);
    EXPECT_EQ(count(hs_temp, "             QEL Coastal Process Modelling"), 1);
    const long summary = find(log, "  Grid File:                    basin.cart");
    ASSERT_GE(summary, 0);
    EXPECT_GT(find(log, "Writing Hotstart File at: 0.25 hrs", summary), summary);
}

// A temporary file of a run that was stopped goes with the next write of
// its output, and the run says which file it removed: the levels' file
// begun afresh and the hot start.
TEST_F(TemporaryCleanup, AnOldTemporaryFileGoesAndIsNamed) {
    short_basin_with("HOT_START_TIME 0.25\n");
    ASSERT_EQ(run("basin.qecards"), 0);
    const std::vector<std::string> temps{"basin_wse.h5." + gone + ".writing",
                                         "Hot_Start.h5." + gone + ".writing"};
    leave_as_killed_run(dir_, {{temps[0], text("basin_wse.h5")}, {temps[1], text("Hot_Start.h5")}});
    // a file of another run still going stays
    const std::string live = "basin_wse.h5." + std::to_string(::getpid()) + ".writing";
    const run_still_going going(dir_, {{live, "another run's"}});
    ASSERT_EQ(run("basin.qecards"), 0);
    for (const std::string& t : temps) {
        EXPECT_FALSE(fs::exists(dir_ / t)) << t;
        const std::string said = "  Removed " + t + ": the temporary file of " +
                                 t.substr(0, t.find('.' + gone)) + " left by a run stopped while writing it";
        EXPECT_EQ(count("stdout.txt", said), 1) << said;
        EXPECT_EQ(count("QEL_DIAG.txt", said), 1) << said;
    }
    EXPECT_EQ(text(live), "another run's");
}

// A temporary file goes when no run still going holds it, whatever its
// process id says: one of a run in another process namespace (its id
// looks gone, or is that of another process here) stays; a leftover whose
// id is that of a live process goes. The leftovers of every kind beside an
// output that is there, the room probes of a run killed while it took
// room, and those of a continued run's files go at their next write.
TEST_F(TemporaryCleanup, ATemporaryFileGoesOnlyWhenNoRunStillGoingHoldsIt) {
    short_basin_with("HOT_START_TIME 0.25\n");
    ASSERT_EQ(run("basin.qecards"), 0);
    struct temp {
        std::string name;
        std::string of;
        bool held;
    };
    const std::vector<temp> temps{
        {"Hot_Start.h5." + gone + ".writing", "Hot_Start.h5", true},
        {"Hot_Start.h5.1.writing", "Hot_Start.h5", false},
        {"basin_wse.h5." + gone + ".part", "basin_wse.h5", false},
        {"basin_wse.h5." + gone + ".compacting", "basin_wse.h5", false},
        {"basin_wse.h5." + gone + ".room", "basin_wse.h5", false},
        {"basin_vel.h5." + gone + "-2.part", "basin_vel.h5", false},
        {"basin_vel.h5." + gone + ".part." + gone + ".room", "basin_vel.h5", false},
        {"basin_vel.h5.1.part", "basin_vel.h5", true},
    };
    std::optional<run_still_going> going;
    const auto place = [&] {
        named_texts left, held;
        for (const temp& t : temps) (t.held ? held : left).emplace_back(t.name, "left by another run");
        leave_as_killed_run(dir_, left);
        going.reset();
        going.emplace(dir_, held);
    };
    const auto check = [&] {
        for (const temp& t : temps) {
            SCOPED_TRACE(t.name);
            EXPECT_EQ(fs::exists(dir_ / t.name), t.held);
            const std::string said = "  Removed " + t.name + ": the temporary file of " + t.of +
                                     " left by a run stopped while writing it";
            EXPECT_EQ(count("stdout.txt", said), t.held ? 0 : 1);
            EXPECT_EQ(count("QEL_DIAG.txt", said), t.held ? 0 : 1);
        }
    };
    place();
    ASSERT_EQ(run("basin.qecards"), 0);
    check();
    file_claims_drop_all();

    // A run continued from the hot start goes on in the files that are there.
    for (const temp& t : temps) fs::remove(dir_ / t.name);
    short_basin_with("INITIAL_CONDITION_FILE Hot_Start.h5\n");
    place();
    ASSERT_EQ(run("basin.qecards"), 0) << testfiles::file_text(dir_ / "stdout.txt");
    for (const temp& t : temps) {
        // (the continued run writes no hot start)
        if (t.of == "Hot_Start.h5") continue;
        SCOPED_TRACE("continued: " + t.name);
        EXPECT_EQ(fs::exists(dir_ / t.name), t.held);
    }
    file_claims_drop_all();

    // A run in a process namespace of its own sees no process of this one.
    int code = 0;
    testfiles::run_command("unshare -p -f --mount-proc true 2>&1", code);
    if (code != 0) GTEST_SKIP() << "no process namespace can be made here";
    for (const temp& t : temps) fs::remove(dir_ / t.name);
    short_basin_with("HOT_START_TIME 0.25\n");
    const std::string mine = std::to_string(::getpid());
    const std::string held = "Hot_Start.h5." + mine + ".writing", left = "basin_wse.h5." + mine + ".writing";
    going.reset();
    going.emplace(dir_, named_texts{{held, "a run still going"}});
    leave_as_killed_run(dir_, {{left, "left by a run stopped"}});
    const std::string cmd = "cd '" + dir_.string() + "' && unshare -p -f --mount-proc '" + QEL_EXE +
                            "' basin.qecards </dev/null >stdout.txt 2>stderr.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(testfiles::file_text(dir_ / held), "a run still going");
    EXPECT_FALSE(fs::exists(dir_ / left));
    EXPECT_EQ(count("stdout.txt",
                    "  Removed " + left +
                        ": the temporary file of basin_wse.h5 left by a run stopped while writing it"),
              1);
}

// A name the run would write a temporary file under that is an input or the
// log, carrying the run's own process id, is left to that file: the run
// writes under another name, and the file keeps its name and content.
TEST_F(TemporaryCleanup, ARunNeverTakesAFileItReadsOrWritesForItsOwnTemporaryFile) {
    struct own_name {
        const char* name;
        std::string file;   // with the run's id for $$
        std::string cards;  // more cards of the run, the same
        std::string written;
        bool input;  // a wind file, else the log
    };
    const std::vector<own_name> rows{
        {"wind file named as the velocities' first write", "basin_vel.h5.$$.part",
         wind_cards("basin_vel.h5.$$.part"), "basin_vel.h5", true},
        {"wind file named as the hot start's write", "Hot_Start.h5.$$.writing",
         wind_cards("Hot_Start.h5.$$.writing") + "HOT_START_TIME 0.25\n", "Hot_Start.h5", true},
        {"log named as the levels' first write", "basin_wse.h5.$$.part",
         "DIAGNOSTIC_FILE basin_wse.h5.$$.part\n", "basin_wse.h5", false},
    };
    for (const own_name& r : rows) {
        SCOPED_TRACE(r.name);
        clear();
        short_basin_with("@MORE@");
        fs::rename(dir_ / "basin.qecards", dir_ / "basin.template");
        write("wind.txt", wind_records());
        // the card file and the wind file named with the id of the shell
        // that becomes qel
        std::string script =
            "echo $$ >pid.txt; sed \"s/@MORE@/" + r.cards + "/\" basin.template >basin.qecards";
        for (std::size_t p; (p = script.find('\n')) != std::string::npos;) script.replace(p, 1, "\\n");
        if (r.input) script += "; cp wind.txt " + r.file;
        EXPECT_EQ(run_as_shell(script, "basin.qecards"), 0) << testfiles::file_text(dir_ / "stdout.txt");
        std::string file = r.file;
        file.replace(file.find("$$"), 2, lines("pid.txt").at(0));
        ASSERT_TRUE(fs::exists(dir_ / file)) << file << " was removed";
        EXPECT_TRUE(fs::exists(dir_ / r.written));
        for (const std::string& l : lines("stdout.txt")) EXPECT_FALSE(l.starts_with("  Removed ")) << l;
        if (r.input) {
            EXPECT_EQ(testfiles::file_text(dir_ / file), wind_records());
        } else {
            EXPECT_EQ(count(file, "  Grid File:                    basin.cart"), 1);
        }
    }
}

// The log cut by the file-size limit at each KiB up to where an output is
// cut first: the set-up's messages, the wave model's set-up and its records
// (the log held open), each ends the run with status 1 and the one error.
TEST_F(TemporaryCleanup, ALogThatCannotBeWrittenEndsEveryRunWithStatusOne) {
    struct run_kind {
        const char* example;
        const char* args;
        int kib_to;
    };
    const std::string error = "ERROR: Could not write diagnostic file: QEL_DIAG.txt";
    for (const run_kind& k :
         {run_kind{"wave-beach", "beach.sim", 3}, run_kind{"plane-beach", "plane_beach.qecards", 16}}) {
        int log_cut = 0;
        for (int kib = 1; kib <= k.kib_to; ++kib) {
            SCOPED_TRACE(std::string(k.args) + " under " + std::to_string(kib) + " KiB");
            clear();
            copy_example(k.example, k.args, {});
            EXPECT_EQ(run_limited(k.args, kib), 1);
            const std::vector<std::string> err = lines("stderr.txt");
            // the error once, or none where an output was cut before the log
            EXPECT_LE(err.size(), 1u);
            if (!err.empty()) {
                EXPECT_EQ(err[0], error);
                ++log_cut;
            }
        }
        EXPECT_GE(log_cut, k.kib_to > 3 ? 8 : 3) << k.args;
    }
}

// The leftovers of every file a run writes go with its next write, each
// named, whatever the file: the super and ASCII dataset files, the point
// file, the observation files, the hot start (also under the names runs
// before this one built on its temporary name), the copy of the
// initial-condition file a continued run reads, the interpolation caches
// of a coupled run. A temporary file a run still going holds stays.
TEST_F(TemporaryCleanup, EveryKindOfLeftoverGoesWithTheNextWriteOfItsFile) {
    const std::string outputs =
        "GLOBAL_SUPER_FILES ON\nTIME_SERIES_INCREMENT 900 sec\n"
        "ELEV_OBS_CELLS_BEGIN\n150\nELEV_OBS_CELLS_END\n";
    short_basin_with(outputs + "HOT_START_TIME 0.25\n");
    ASSERT_EQ(run("basin.qecards"), 0);
    const std::string mine = std::to_string(::getpid());
    struct leftover {
        std::string name, of;
    };
    const auto check = [&](const std::vector<leftover>& left, const std::vector<std::string>& held,
                           const std::string& said_of_copy) {
        for (const leftover& l : left) {
            SCOPED_TRACE(l.name);
            EXPECT_FALSE(fs::exists(dir_ / l.name));
            const std::string said =
                "  Removed " + l.name + ": " +
                (l.of.empty() ? said_of_copy
                              : "the temporary file of " + l.of + " left by a run stopped while writing it");
            EXPECT_EQ(count("stdout.txt", said), 1) << said;
            EXPECT_EQ(count("QEL_DIAG.txt", said), 1) << said;
        }
        for (const std::string& h : held) EXPECT_EQ(testfiles::file_text(dir_ / h), "a run still going") << h;
    };
    std::optional<run_still_going> going;
    const auto place = [&](const std::vector<leftover>& left, const std::vector<std::string>& held,
                           named_texts more = {}) {
        for (const leftover& l : left) more.emplace_back(l.name, "left by a run killed while writing it");
        leave_as_killed_run(dir_, more);
        named_texts going_on;
        for (const std::string& h : held) going_on.emplace_back(h, "a run still going");
        going.reset();
        going.emplace(dir_, going_on);
    };

    // a cold run again, which writes every file anew
    std::vector<leftover> cold;
    for (const char* f : {"basin_sol.sup", "basin.xy", "basin_eta.txt", "basin_u.txt", "basin_v.txt",
                          "basin_eta.dat", "basin_vel.dat"})
        cold.push_back({std::string(f) + "." + gone + ".tmp", f});
    cold.push_back({"basin_eta.dat." + gone + "-3.writing", "basin_eta.dat"});
    cold.push_back({"Hot_Start.h5." + gone + ".writing." + gone + ".part", "Hot_Start.h5"});
    cold.push_back({"Hot_Start.h5." + gone + ".writing." + gone + ".room", "Hot_Start.h5"});
    cold.push_back({"Hot_Start.h5." + gone + ".writing." + gone + ".part." + gone + ".room", "Hot_Start.h5"});
    cold.push_back({"Hot_Start.h5." + gone + ".room", "Hot_Start.h5"});
    const std::vector<std::string> cold_held{"basin_sol.sup." + mine + ".tmp",
                                             "Hot_Start.h5." + mine + ".writing." + mine + ".part"};
    place(cold, cold_held);
    ASSERT_EQ(run("basin.qecards"), 0);
    check(cold, cold_held, "");
    file_claims_drop_all();
    going.reset();
    for (const std::string& h : cold_held) fs::remove(dir_ / h);

    // continued from the hot start: the copy of it that a run stopped while
    // reading it left, and the leftovers of the files it goes on in
    short_basin_with(outputs + "INITIAL_CONDITION_FILE Hot_Start.h5\n");
    const std::vector<leftover> continued{{"temp." + gone + ".h5", ""},
                                          {"temp." + gone + "-1.h5", ""},
                                          {"basin_eta.txt." + gone + ".writing", "basin_eta.txt"},
                                          {"basin_vel.dat." + gone + ".tmp", "basin_vel.dat"}};
    const std::vector<std::string> continued_held{"temp." + mine + ".h5"};
    place({continued.begin() + 1, continued.end()}, continued_held,
          {{"temp." + gone + ".h5", text("Hot_Start.h5")}});
    ASSERT_EQ(run("basin.qecards"), 0);
    check(continued, continued_held,
          "the copy of an initial condition file left by a run stopped while reading it");
    file_claims_drop_all();
    going.reset();

    // the coupled example's interpolation caches, in the flow's and the wave's folders
    clear();
    copy_example("plane-beach", "plane_beach.qecards", {{"DURATION_RUN 3.0 hrs", "DURATION_RUN 0.1 hrs"}});
    const std::vector<leftover> coupled{
        {"Intpcoef_flwav.bin." + gone + ".tmp", "Intpcoef_flwav.bin"},
        {"waves/Intpcoef_wavfl.bin." + gone + ".tmp", "waves/Intpcoef_wavfl.bin"}};
    place(coupled, {});
    ASSERT_EQ(run("plane_beach.qecards", 120), 0);
    check(coupled, {}, "");
}

// A run names no temporary file after another one (the datasets of a hot
// start are written into its temporary file as they are, and a probe of
// the room a record takes is named after the file the user asked for),
// and leaves none: flow, continued and coupled.
TEST_F(TemporaryCleanup, ARunNamesNoTemporaryFileAfterAnotherAndLeavesNone) {
    struct case_run {
        const char* name;
        std::function<void()> setup;
        const char* args;
    };
    const std::string outputs =
        "GLOBAL_SUPER_FILES ON\nTIME_SERIES_INCREMENT 900 sec\n"
        "ELEV_OBS_CELLS_BEGIN\n150\nELEV_OBS_CELLS_END\n";
    const std::vector<case_run> cases{
        {"cold with hot starts", [&] { short_basin_with(outputs + "HOT_START_INTERVAL 0.2\n"); },
         "basin.qecards"},
        {"continued", [&] { short_basin_with(outputs + "INITIAL_CONDITION_FILE Hot_Start.h5\n"); },
         "basin.qecards"},
        {"coupled",
         [&] {
             clear();
             copy_example("plane-beach", "plane_beach.qecards",
                          {{"DURATION_RUN 3.0 hrs", "DURATION_RUN 0.1 hrs"},
                           {"END_PARAMETERS", "HOT_START_TIME 0.05\nEND_PARAMETERS"}});
         },
         "plane_beach.qecards"},
    };
    for (const case_run& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        std::vector<fs::path> folders{dir_};
        if (fs::is_directory(dir_ / "waves")) folders.push_back(dir_ / "waves");
        names_made made(folders);
        ASSERT_EQ(run(c.args, 120), 0) << testfiles::file_text(dir_ / "stdout.txt");
        const std::set<std::string> names = made.read(dir_);
        ASSERT_FALSE(made.overflow());
        int temporaries = 0;
        for (const std::string& n : names) {
            std::string of;
            if (!temporary_name(n, &of)) continue;
            ++temporaries;
            EXPECT_FALSE(temporary_name(of)) << n << " is named after the temporary file " << of;
            EXPECT_FALSE(fs::exists(dir_ / n)) << n << " is left";
        }
        // (the run did write under temporary names)
        EXPECT_GT(temporaries, 3);
    }
}

// A copy of the initial-condition file that does not fit says why (the
// file-size limit of the process here, "File too large"; a full disk "No
// space left on device"), and a hot start that does not fit names the file
// the run was asked for and the temporary file it was written as; neither
// leaves a temporary file.
TEST_F(TemporaryCleanup, AWriteThatDoesNotFitSaysWhyAndNamesTheFileAskedFor) {
    short_basin_with("HOT_START_TIME 0.25\n");
    ASSERT_EQ(run("basin.qecards"), 0);
    const auto kib = static_cast<int>(fs::file_size(dir_ / "Hot_Start.h5") / 1024);
    ASSERT_GT(kib, 40);

    short_basin_with("INITIAL_CONDITION_FILE Hot_Start.h5\n");
    EXPECT_EQ(run_limited("basin.qecards", kib / 2), 1);
    const std::vector<std::string> out = lines("stdout.txt");
    const long at = find(out, "ERROR: Could not copy Initial Condition File: Hot_Start.h5");
    ASSERT_GE(at, 0) << testfiles::file_text(dir_ / "stdout.txt");
    ASSERT_LT(static_cast<std::size_t>(at + 2), out.size());
    EXPECT_TRUE(std::regex_match(out[at + 1], std::regex("  to: temp\\.[0-9]+\\.h5"))) << out[at + 1];
    EXPECT_EQ(out[at + 2], "  File too large");
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_FALSE(temporary_name(e.path().filename().string())) << e.path();

    // the hot start cut at each of a few sizes below its whole size
    short_basin_with("HOT_START_TIME 0.25\n");
    for (const int limit : {kib / 3, kib / 2, 2 * kib / 3, kib - 8}) {
        SCOPED_TRACE("limit " + std::to_string(limit) + " KiB");
        fs::remove(dir_ / "Hot_Start.h5");
        EXPECT_EQ(run_limited("basin.qecards", limit), 1);
        // (the error, or the line of it that names the file)
        const std::regex asked(".* Hot_Start\\.h5 \\(written as Hot_Start\\.h5\\.[0-9]+\\.writing\\)");
        int named = 0;
        for (const std::string& l : lines("stdout.txt")) {
            if (std::regex_match(l, asked))
                ++named;
            else
                EXPECT_EQ(l.find(".writing"), std::string::npos) << l;
        }
        EXPECT_EQ(named, 1) << testfiles::file_text(dir_ / "stdout.txt");
        for (const auto& f : fs::directory_iterator(dir_))
            EXPECT_FALSE(temporary_name(f.path().filename().string())) << f.path();
        EXPECT_FALSE(fs::exists(dir_ / "Hot_Start.h5"));
    }
}

// Files that only look like temporary files of the run's outputs or like the
// copy of its initial-condition file stay, whatever their process id says:
// the finished log and hot start of another run (its own card file, run
// before in the folder), a user's files, a leftover of a stopped run that a
// user has replaced since, and one that a later run wrote as its log. A
// leftover of a run killed while it wrote goes, in the same runs, named.
TEST_F(TemporaryCleanup, FilesThatOnlyLookLikeTemporariesStay) {
    short_basin_with("");
    const std::string basin = text("basin.qecards");
    const auto own_cards = [&](const std::string& name, const std::string& more) {
        std::string t = basin;
        t.replace(t.find("END_PARAMETERS"), 14, more + "END_PARAMETERS");
        write(name, t);
    };
    // a stopped run's leftovers: one that stays as it was, one a user renames
    // a file of his own over, one removed and made anew, one whose name the
    // log of a later run takes
    leave_as_killed_run(dir_, {{"basin_wse.h5." + gone + ".writing", "left by a run killed while writing it"},
                               {"basin_vel.h5." + gone + ".part", "left"},
                               {"Hot_Start.h5." + gone + ".writing", "left"},
                               {"temp." + gone + ".h5", "left"},
                               {"basin_wse.h5." + gone + ".tmp", "left"}});
    write("mine.txt", "a user's file");
    fs::rename(dir_ / "mine.txt", dir_ / ("basin_vel.h5." + gone + ".part"));
    fs::remove(dir_ / ("Hot_Start.h5." + gone + ".writing"));
    write("Hot_Start.h5." + gone + ".writing", "a user's file");
    fs::remove(dir_ / ("temp." + gone + ".h5"));
    write("temp." + gone + ".h5", "a user's file");
    // a user's files
    for (const char* n :
         {"temp.2023.h5", "basin_wse.h5.77.writing", "basin_vel.h5.4.part", "Hot_Start.h5.1.room"})
        write(n, "a user's file");
    // run B, of its own card file, and run C, whose log takes a leftover's name
    own_cards("b.qecards",
              "DIAGNOSTIC_FILE basin_wse.h5.5.tmp\nHOT_START_FILE temp.9.h5\nHOT_START_TIME 0.25\n");
    ASSERT_EQ(run("b.qecards"), 0) << text("stdout.txt");
    own_cards("c.qecards", "DIAGNOSTIC_FILE basin_wse.h5." + gone + ".tmp\n");
    ASSERT_EQ(run("c.qecards"), 0) << text("stdout.txt");
    ASSERT_TRUE(fs::exists(dir_ / "temp.9.h5"));
    const std::vector<std::string> kept{"basin_wse.h5.5.tmp",
                                        "temp.9.h5",
                                        "basin_wse.h5." + gone + ".tmp",
                                        "basin_vel.h5." + gone + ".part",
                                        "Hot_Start.h5." + gone + ".writing",
                                        "temp." + gone + ".h5",
                                        "temp.2023.h5",
                                        "basin_wse.h5.77.writing",
                                        "basin_vel.h5.4.part",
                                        "Hot_Start.h5.1.room"};
    std::map<std::string, std::string> before;
    for (const std::string& k : kept) before[k] = text(k);

    // the basin, cold with a hot start, then continued from it
    short_basin_with("HOT_START_TIME 0.25\n");
    ASSERT_EQ(run("basin.qecards"), 0) << text("stdout.txt");
    std::vector<std::string> removed;
    for (const std::string& l : lines("stdout.txt"))
        if (l.starts_with("  Removed ")) removed.push_back(l);
    short_basin_with("INITIAL_CONDITION_FILE Hot_Start.h5\n");
    ASSERT_EQ(run("basin.qecards"), 0) << text("stdout.txt");
    for (const std::string& l : lines("stdout.txt"))
        if (l.starts_with("  Removed ")) removed.push_back(l);
    for (const std::string& k : kept) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(fs::exists(dir_ / k));
        EXPECT_EQ(text(k), before[k]);
    }
    EXPECT_EQ(removed, std::vector<std::string>{"  Removed basin_wse.h5." + gone +
                                                ".writing: the temporary file of basin_wse.h5 left by a "
                                                "run stopped while writing it"});
    // no record of temporary files is left: the stopped run's went with its
    // last leftover
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_FALSE(e.path().filename().string().starts_with(".qel_temps.")) << e.path();
}

// A run killed at a chosen write or rename of one of its temporary files
// (kill -9 at that instant) leaves it; the next run removes it and names it,
// and leaves no temporary file and no record of one: the first records of
// the levels, the hot start (while it is written and as it is renamed), the
// super file, and the copy of the initial-condition file and a continued
// output of a continued run.
TEST_F(TemporaryCleanup, ALeftoverOfARunKilledAtAnyWriteOrRenameGoesNamed) {
    struct kill_at {
        const char* name;
        bool continued;
        const char* file;  // the pattern of the file's name
        int write;         // the n-th write, or
        int rename;        // the n-th rename
        std::string of;    // the file whose temporary file it is, none for the copy
    };
    const std::string outputs = "GLOBAL_SUPER_FILES ON\nHOT_START_TIME 0.25\n";
    const std::vector<kill_at> rows{
        {"levels, first record", false, "basin_wse.h5.*.part", 3, 0, "basin_wse.h5"},
        {"hot start, mid-write", false, "Hot_Start.h5.*.writing", 6, 0, "Hot_Start.h5"},
        {"hot start, at its rename", false, "Hot_Start.h5.*.writing", 0, 1, "Hot_Start.h5"},
        {"super file, at its rename", false, "basin_sol.sup.*.tmp", 0, 1, "basin_sol.sup"},
        {"copy of the initial-condition file", true, "temp.*.h5", 1, 0, ""},
        {"continued levels, at their rename", true, "basin_wse.h5.*.compacting", 0, 1, "basin_wse.h5"},
    };
    const fs::path probe = QEL_KILL_PROBE;
    ASSERT_TRUE(fs::exists(probe)) << probe;
    const std::regex temp_like(R"((.+)\.[0-9]+(-[0-9]+)?\.(tmp|writing|part|compacting|room|h5))");
    for (const kill_at& r : rows) {
        SCOPED_TRACE(r.name);
        clear();
        short_basin_with(outputs);
        if (r.continued) {
            ASSERT_EQ(run("basin.qecards"), 0);
            short_basin_with("GLOBAL_SUPER_FILES ON\nINITIAL_CONDITION_FILE Hot_Start.h5\n");
        }
        const std::string env = "LD_PRELOAD='" + probe.string() + "' QEL_KILL_FILE='" + r.file +
                                "' QEL_KILL_AT=" + std::to_string(r.write) +
                                " QEL_KILL_RENAME=" + std::to_string(r.rename);
        const std::string cmd = "cd '" + dir_.string() + "' && env " + env + " timeout 60 '" + QEL_EXE +
                                "' basin.qecards </dev/null >stdout.txt 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 128 + SIGKILL)
            << "not killed: " << text("stdout.txt");
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            if (::fnmatch(r.file, n.c_str(), 0) == 0 && std::regex_match(n, temp_like)) left.push_back(n);
        }
        ASSERT_EQ(left.size(), 1u);
        ASSERT_EQ(run("basin.qecards"), 0) << text("stdout.txt");
        const std::string said =
            "  Removed " + left[0] + ": " +
            (r.of.empty()
                 ? std::string("the copy of an initial condition file left by a run stopped while reading it")
                 : "the temporary file of " + r.of + " left by a run stopped while writing it");
        EXPECT_EQ(count("stdout.txt", said), 1) << said << "\n" << text("stdout.txt");
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            EXPECT_FALSE(temporary_name(n)) << n;
            EXPECT_FALSE(n.starts_with(".qel_temps.")) << n;
        }
    }
}

}  // namespace qel::runtest
