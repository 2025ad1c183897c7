// A long run among the people watching it: readers that open its model-data
// files while it writes them, and a stop by SIGINT or SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "run/program_fixture.hpp"

namespace qel::runtest {
namespace {

// The basin example's beach run with records every half hour for `hours`,
// 10-minute steps: a few hundred records written in a second or two.
std::vector<std::pair<std::string, std::string>> long_basin(int hours) {
    const std::string h = std::to_string(hours);
    return {{"HYDRO_TIMESTEP 60 sec", "HYDRO_TIMESTEP 600 sec"},
            {"DURATION_RUN 6.0 hrs", "DURATION_RUN " + h + ".0 hrs"},
            {"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 " + h + ".0 0.5"}};
}

class watched_run : public program_fixture {
protected:
    watched_run() : program_fixture("qel_watched_") {}

    // Starts qel on the card file in the scratch folder, its output in
    // stdout.txt; with `ignore_int` it starts with SIGINT ignored, as an
    // `&` job of a script does. `probe` (names and values) loads the probe
    // tests/tools/kill_at_write.c with those settings: what it does is done
    // at a chosen write, never after a chosen delay.
    pid_t start(const std::string& cards, bool ignore_int = false,
                const std::vector<std::pair<std::string, std::string>>& probe = {}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!probe.empty()) ::setenv("LD_PRELOAD", QEL_KILL_PROBE, 1);
            for (const auto& [name, value] : probe) ::setenv(name.c_str(), value.c_str(), 1);
            if (::chdir(dir_.c_str()) != 0) ::_exit(127);
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0) ::_exit(127);
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            ::signal(SIGINT, ignore_int ? SIG_IGN : SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            ::execl(QEL_EXE, QEL_EXE, cards.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }
    static int wait_for(pid_t pid) {
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        return st;
    }
    std::string python(const std::string& script, int& code) const {
        return testfiles::run_command("cd '" + dir_.string() + "' && /usr/bin/python3 " + script + " 2>&1",
                                      code);
    }
    // Whether every dataset of the two files holds the same bytes.
    void expect_same_values(const std::string& a, const std::string& b) const {
        int code = 0;
        const std::string out =
            testfiles::run_command("cd '" + dir_.string() + "' && h5diff '" + a + "' '" + b + "' 2>&1", code);
        EXPECT_EQ(code, 0) << a << " against " << b << ":\n" << out.substr(0, 2000);
    }
    // The unwatched run's files, moved into unwatched/.
    void run_unwatched() {
        ASSERT_EQ(run("basin.qecards"), 0);
        fs::create_directories(dir_ / "unwatched");
        for (const char* f : {"basin_wse.h5", "basin_vel.h5"}) fs::rename(dir_ / f, dir_ / "unwatched" / f);
        fs::remove(dir_ / "QEL_DIAG.txt");
    }
};

// Stops a run a failed check left behind.
struct child_guard {
    pid_t pid;
    ~child_guard() {
        int st = 0;
        if (pid > 0 && ::waitpid(pid, &st, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
        }
    }
};

bool has_h5py() {
    int code = 0;
    testfiles::run_command("/usr/bin/python3 -c 'import h5py' 2>/dev/null", code);
    return code == 0;
}

// The readers: h5py with HDF5's default file locking, as a user opens a
// file. Each waits for the file, reads it until the file "done" appears and
// prints what it saw.
const char* const reader_scripts = R"(
import os, sys, time, h5py

def wait_for(name):
    while not os.path.exists(name):
        time.sleep(0.005)

def read_all(f):
    n = 0
    for name in ("Water_Elevation", "Current_Velocity", "Current_Magnitude"):
        g = f.get("Simulation/" + name)
        if g is not None:
            g["Times"][:]
            g["Values"][:]
            n = g["Times"].shape[0]
    return n

def hold(name):
    # opens the file as soon as it is there and keeps it open to the end
    # (opened or read while a record goes in, it tries again)
    wait_for(name)
    while True:
        f = None
        try:
            f = h5py.File(name, "r")
            first = read_all(f)
            break
        except Exception:
            if f is not None:
                f.close()
            time.sleep(0.005)
    print("held", first, flush=True)
    open("holding", "w").close()
    wait_for("done")
    f.close()

def poll(name):
    wait_for(name)
    ok = refused = failed = 0
    while not os.path.exists("done"):
        try:
            with h5py.File(name, "r") as f:
                read_all(f)
            ok += 1
        except Exception as e:
            if "lock" in str(e):
                refused += 1
            else:
                failed += 1
        if ok + refused + failed == 5:
            open("polling", "w").close()
        time.sleep(0.02)
    print("polled", ok, refused, failed, flush=True)

print("ready", flush=True)
globals()[sys.argv[1]](sys.argv[2])
)";

// A reader started before the run: it says "ready" once h5py is loaded.
FILE* start_reader(const fs::path& dir, const std::string& how, const std::string& file) {
    FILE* p = ::popen(
        ("cd '" + dir.string() + "' && /usr/bin/python3 readers.py " + how + " " + file + " 2>&1").c_str(),
        "r");
    char line[256];
    if (p != nullptr && std::fgets(line, sizeof line, p) == nullptr) {
        ::pclose(p);
        return nullptr;
    }
    return p;
}
std::string rest_of(FILE* p) {
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

// A reader that holds a file open across the records after it, and one that
// opens and reads the files every 0.02 s: the run goes on to its end and its
// files hold the values of a run nobody watched. Half way through (at its
// 15th of 31 progress reports, between two steps) the run waits until the
// reader has the file open, or has made five reads: the reads fall within
// the run on any machine, however its load holds the reader back.
TEST_F(watched_run, ReadersNeitherStopTheRunNorChangeItsRecords) {
    if (!has_h5py()) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    copy_example("basin", "basin.qecards", long_basin(100));
    write("readers.py", reader_scripts);
    run_unwatched();
    int code = 0;
    const std::string records = python(
        "-c 'import h5py; "
        "print(h5py.File(\"unwatched/basin_wse.h5\")[\"Simulation/Water_Elevation/Times\"].shape[0])'",
        code);
    ASSERT_EQ(code, 0) << records;
    const int all_records = std::stoi(records);
    ASSERT_EQ(all_records, 201);

    struct watch {
        const char* how;
        const char* file;
    };
    for (const watch w : {watch{"hold", "basin_wse.h5"}, watch{"poll", "basin_vel.h5"}}) {
        SCOPED_TRACE(w.how);
        fs::remove(dir_ / "done");
        const std::string sign = std::string(w.how) == "hold" ? "holding" : "polling";
        fs::remove(dir_ / sign);
        FILE* reader = start_reader(dir_, w.how, w.file);
        ASSERT_NE(reader, nullptr);
        // (a reader that never gives its sign is waited for a minute)
        const int st = wait_for(start(
            "basin.qecards", false,
            {{"QEL_KILL_FILE", "QEL_DIAG.txt"},
             {"QEL_KILL_TEXT", "Elapsed Simulation Time"},
             {"QEL_KILL_AT", "15"},
             {"QEL_KILL_COMMAND",
              "k=0; while [ ! -e " + sign + " ] && [ $k -lt 6000 ]; do sleep 0.01; k=$((k+1)); done"}}));
        write("done", "");
        const std::string seen = rest_of(reader);
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
            << "status " << st << "\n"
            << lines("stdout.txt").back() << "\nreader: " << seen;
        EXPECT_TRUE(fs::exists(dir_ / sign)) << seen;
        std::smatch m;
        if (std::string(w.how) == "hold") {
            // it opened the file while the run had records still to write
            ASSERT_TRUE(std::regex_search(seen, m, std::regex("held (\\d+)"))) << seen;
            EXPECT_LT(std::stoi(m[1]), all_records) << seen;
        } else {
            ASSERT_TRUE(std::regex_search(seen, m, std::regex("polled (\\d+) (\\d+) (\\d+)"))) << seen;
            // it read while the run wrote (whole, refused by the lock while a
            // record went in, or failing on a dataset the run was appending to)
            EXPECT_GE(std::stoi(m[1]) + std::stoi(m[2]) + std::stoi(m[3]), 5) << seen;
            std::printf(
                "[ reader  ] polling every 0.02 s: %s reads whole, %s refused by the lock, %s failed\n",
                m[1].str().c_str(), m[2].str().c_str(), m[3].str().c_str());
        }
        for (const char* f : {"basin_wse.h5", "basin_vel.h5"})
            expect_same_values(std::string("unwatched/") + f, f);
    }
}

// SIGINT and SIGTERM: one line on the console and in the log naming the
// signal, the model time and each file's last record; the program ends by
// the signal, and each file holds its records up to the one named. The
// signal comes at the 200th write to the velocities' file (the probe), some
// ten records into the run.
TEST_F(watched_run, SignalStopIsSaidAndKeepsTheRecords) {
    copy_example("basin", "basin.qecards", long_basin(5000));
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        fs::remove(dir_ / "QEL_DIAG.txt");
        fs::remove(dir_ / "basin_wse.h5");
        fs::remove(dir_ / "basin_vel.h5");
        const pid_t pid = start("basin.qecards", false,
                                {{"QEL_KILL_FILE", "basin_vel.h5*"},
                                 {"QEL_KILL_AT", "200"},
                                 {"QEL_KILL_SIGNAL", sig == SIGINT ? "INT" : "TERM"}});
        const child_guard guard{pid};
        const int st = wait_for(pid);
        ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
        EXPECT_EQ(WTERMSIG(st), sig);

        const std::string name =
            sig == SIGINT ? "SIGINT \\(interrupt\\)" : "SIGTERM \\(termination request\\)";
        const std::regex said(
            "\\*\\*\\* Run stopped by signal " + name +
            " at model time ([0-9.]+) hrs; last records written: basin_wse\\.h5 at ([0-9.]+) "
            "hrs, basin_vel\\.h5 at ([0-9.]+) hrs \\*\\*\\*");
        const auto console = lines("stdout.txt");
        const auto log = lines("QEL_DIAG.txt");
        ASSERT_GE(console.size(), 2u);
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(console[console.size() - 2], " ");
        EXPECT_EQ(console.back(), log.back());
        std::smatch m;
        ASSERT_TRUE(std::regex_match(console.back(), m, said)) << console.back();
        const double model = std::stod(m[1]), wse = std::stod(m[2]), vel = std::stod(m[3]);
        EXPECT_GE(model, wse);
        EXPECT_GE(wse, vel);

        // Every listed time up to the one named is in the file, readable; a
        // record being written when the signal came may follow it.
        if (!has_h5py()) continue;
        write("times.py",
              "import sys, h5py\n"
              "s = h5py.File(sys.argv[1], 'r')['Simulation']\n"
              "t = [s[k]['Times'][:] for k in s]\n"
              "print(min(len(x) for x in t), max(x[-1] for x in t))\n");
        for (const auto& [file, last] : {std::pair{"basin_wse.h5", wse}, std::pair{"basin_vel.h5", vel}}) {
            int code = 0;
            const std::string out = python(std::string("times.py ") + file, code);
            ASSERT_EQ(code, 0) << file << ": " << out;
            std::istringstream in(out);
            int n = 0;
            double t_last = 0.0;
            in >> n >> t_last;
            EXPECT_GE(n, static_cast<int>(last / 0.5 + 0.5) + 1) << file;
            EXPECT_LE(t_last, last + 0.5 + 1e-6) << file;
        }
    }
}

// One dry marker: in every record a cell is −999 in all the datasets written
// for wet cells or in none, and a cell left unmarked holds water of at least
// the drying depth (the beach column at exactly that depth is wet in each).
TEST_F(watched_run, DryCellIsDryInEveryDatasetOfARecord) {
    if (!has_h5py()) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    copy_example("basin", "basin.qecards", {{"END_PARAMETERS", "TOTAL_DEPTH_OUTPUT ON\nEND_PARAMETERS"}});
    ASSERT_EQ(run("basin.qecards"), 0);
    write("dry.py", R"(
import h5py, numpy as np
w = h5py.File("basin_wse.h5", "r")["Simulation"]
v = h5py.File("basin_vel.h5", "r")["Simulation"]
sets = {"Water_Elevation": w, "Total_Water_Depth": w, "Current_Velocity": v, "Current_Magnitude": v}
vals = {k: g[k]["Values"][:] for k, g in sets.items()}
h = vals["Total_Water_Depth"]
for r in range(h.shape[0]):
    marks = {k: (x[r] == -999.0) if x.ndim == 2 else np.all(x[r] == -999.0, axis=-1) for k, x in vals.items()}
    first = marks["Water_Elevation"]
    for k, m in marks.items():
        if not np.array_equal(m, first):
            print("record", r, k, int(m.sum()), "marked against", int(first.sum()))
    if np.any(h[r][~first] < 0.05 - 1e-6):
        print("record", r, "an unmarked cell shallower than the drying depth")
print("dry", int((h[0] == -999.0).sum()), int((h[-1] == -999.0).sum()))
)");
    int code = 0;
    const std::string out = python("dry.py", code);
    ASSERT_EQ(code, 0) << out;
    // the three western columns start dry; the rain wets one of them
    EXPECT_EQ(out, "dry 30 20\n");
}

// A signal the run was started ignoring stays ignored; SIGTERM still stops it.
// At the 200th write to its levels' file (the probe) the run is sent SIGINT
// and then SIGTERM, both pending when the write goes on: a SIGINT taken
// would be taken first (the lower number) and end the run by it.
TEST_F(watched_run, SigintIgnoredAtStartStaysIgnored) {
    copy_example("basin", "basin.qecards", long_basin(5000));
    const pid_t pid = start("basin.qecards", true,
                            {{"QEL_KILL_FILE", "basin_wse.h5*"},
                             {"QEL_KILL_AT", "200"},
                             {"QEL_KILL_COMMAND", "kill -INT $PPID; kill -TERM $PPID"}});
    const child_guard guard{pid};
    const int st = wait_for(pid);
    ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
    EXPECT_EQ(WTERMSIG(st), SIGTERM) << "the run ended on an ignored SIGINT";
    EXPECT_NE(lines("stdout.txt").back().find("signal SIGTERM"), std::string::npos);
}

}  // namespace
}  // namespace qel::runtest
