// What a stop leaves, and the temporary files other users get in the way of.
//
// Every temporary file a run writes is made new by the run under a name no
// file or link holds: one another user put under the name after the set-up
// (a file, empty or not, or a link, in a folder of mode 1777) is passed
// over for the next name and never written, followed, renamed or removed.
// A stop of any kind (SIGTERM at any write of the run's records of its
// temporary files, SIGKILL before their first line or while the hot start
// is written) leaves nothing that the next run of the case, cold or
// continued from the hot start, does not remove and name; a run that cannot
// claim its files touches nothing of a stopped run's.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "claims_fixture.hpp"

namespace qel::runtest {

namespace {

namespace fs = std::filesystem;

// The basin example with a hot start every `interval` hours into hs.h5:
// `hours` long, levels and velocities every `out` hours.
std::vector<std::pair<std::string, std::string>> basin_with_hot_starts(const std::string& hours,
                                                                       const std::string& out,
                                                                       const std::string& interval) {
    return {
        {"DURATION_RUN 6.0 hrs", "DURATION_RUN " + hours + " hrs"},
        {"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 " + hours + " " + out},
        {"END_PARAMETERS", "HOT_START_FILE hs.h5\nHOT_START_INTERVAL " + interval + " hrs\nEND_PARAMETERS"}};
}

// A name a run gives a temporary file, or a run's record of them.
bool temporary_or_record(const std::string& name) {
    static const std::regex temp(
        R"(.+\.[0-9]+(-[0-9]+)?\.(tmp|writing|part|compacting|room)|temp\.[0-9]+(-[0-9]+)?\.h5)");
    return std::regex_match(name, temp) || name.starts_with(".qel_temps.");
}

class StopLeftovers : public claims_fixture {
protected:
    StopLeftovers() : claims_fixture("qel_leftovers_") {}

    std::string text(const fs::path& p) const {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // The temporary files and records of them in the folder (and in `sub`).
    std::set<std::string> leftovers(const std::string& sub = "") const {
        std::set<std::string> out;
        for (const fs::path& d : {dir_, sub.empty() ? dir_ : dir_ / sub})
            for (const auto& e : fs::directory_iterator(d)) {
                const std::string n = e.path().filename().string();
                if (temporary_or_record(n)) out.insert((d == dir_ ? "" : sub + "/") + n);
            }
        return out;
    }

    // qel on basin.qecards under the probe with `env` (its QEL_KILL_...
    // settings); the exit status, 128 + the signal of a stop.
    int run_probed(const std::string& env) {
        const std::string cmd = "cd '" + dir_.string() + "' && env LD_PRELOAD='" +
                                std::string(QEL_KILL_PROBE) + "' " + env + " timeout 60 '" + QEL_EXE +
                                "' basin.qecards </dev/null >stdout.txt 2>stderr.txt";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

}  // namespace

// User 65534 puts a file or link at the name the run writes its hot starts
// under, in a folder of mode 1777, after the first hot start and before the
// second: the run makes the second under the next name, renames it over
// hs.h5 (root's, as a run alone writes it), and leaves what the other user
// made as it was.
TEST_F(StopLeftovers, ATemporaryNameAnotherUserTakesAfterTheSetUpIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    struct planted {
        const char* name;
        const char* make;  // PID stands for the run's process id
        bool link;
        std::size_t size;
    };
    const std::vector<planted> rows{
        {"an empty file of mode 0666", "touch hs.h5.PID.writing && chmod 666 hs.h5.PID.writing", false, 0},
        {"a file with 11 bytes", "echo 0123456789 >hs.h5.PID.writing && chmod 666 hs.h5.PID.writing", false,
         11},
        {"a link to a file of root", "ln -s secret hs.h5.PID.writing", true, 6},
    };
    const auto edits = basin_with_hot_starts("0.5", "0.25", "0.25");
    copy_example("basin", "basin.qecards", edits);
    ASSERT_EQ(run_alone({"basin.qecards", "basin.cart"}, "basin.qecards"), 0);
    for (const planted& r : rows) {
        SCOPED_TRACE(r.name);
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "alone") fs::remove_all(e.path());
        copy_example("basin", "basin.qecards", edits);
        fs::permissions(dir_, fs::perms::all | fs::perms::sticky_bit);
        write("secret", "root's\n");
        fs::permissions(dir_ / "secret", fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::others_read);
        // planted as the run writes the line of its second hot start in its log
        write(
            "plant.sh",
            "cmd=$(printf '%s' \"$1\" | sed \"s/PID/$$/g\")\n"
            "exec env LD_PRELOAD=\"$2\" QEL_KILL_FILE=QEL_DIAG.txt QEL_KILL_TEXT='Writing Hotstart File at: "
            "0.5' QEL_KILL_AT=1 QEL_KILL_COMMAND=\"setpriv --reuid=65534 --regid=65534 --clear-groups sh -c "
            "'$cmd'\" \"$3\" basin.qecards </dev/null >stdout.txt 2>stderr.txt\n");
        const std::string cmd = "cd '" + dir_.string() + "' && sh plant.sh '" + r.make + "' '" +
                                std::string(QEL_KILL_PROBE) + "' '" + QEL_EXE + "'";
        const int st = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << text(dir_ / "stdout.txt");
        // what the other user made stays as it was, and so does root's file
        std::vector<fs::path> made;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().ends_with(".writing")) made.push_back(e.path());
        ASSERT_EQ(made.size(), 1u) << "the planted name is not there";
        struct stat ls {};
        ASSERT_EQ(::lstat(made[0].c_str(), &ls), 0);
        EXPECT_EQ(ls.st_uid, 65534u);
        EXPECT_EQ(S_ISLNK(ls.st_mode), r.link);
        EXPECT_EQ(static_cast<std::size_t>(ls.st_size), r.size);
        EXPECT_EQ(text(dir_ / "secret"), "root's\n");
        // the hot start is root's, of mode 0644, and that of the run alone
        struct stat hs {};
        ASSERT_EQ(::lstat((dir_ / "hs.h5").c_str(), &hs), 0);
        EXPECT_TRUE(S_ISREG(hs.st_mode));
        EXPECT_EQ(hs.st_uid, 0u);
        EXPECT_EQ(hs.st_mode & 07777, 0644u);
        int code = 0;
        const std::string diff = testfiles::run_command(
            "h5diff '" + (dir_ / "hs.h5").string() + "' '" + (dir_ / "alone" / "hs.h5").string() + "' 2>&1",
            code);
        EXPECT_EQ(code, 0) << diff;
        // no temporary file of the run's own is left, nor its records
        std::set<std::string> left = leftovers();
        left.erase(made[0].filename().string());
        EXPECT_TRUE(left.empty()) << *left.begin();
    }
}

// SIGTERM (and SIGINT) just before a chosen write to the run's records of
// its temporary files: the stopped run leaves no temporary file and no
// record, nor does the next whole run.
TEST_F(StopLeftovers, AStopSignalAtAnyWriteOfTheRecordsLeavesNoTemporaryFile) {
    struct stop_at {
        const char* signal;
        int write;
    };
    const std::vector<stop_at> rows{{"TERM", 1}, {"TERM", 26}, {"TERM", 101}, {"INT", 7}};
    for (const stop_at& r : rows) {
        SCOPED_TRACE(std::string(r.signal) + " at write " + std::to_string(r.write));
        clear();
        copy_example("basin", "basin.qecards", basin_with_hot_starts("6.0", "0.5", "0.5"));
        const int code = run_probed("QEL_KILL_FILE='.qel_temps.*' QEL_KILL_SIGNAL=" + std::string(r.signal) +
                                    " QEL_KILL_AT=" + std::to_string(r.write));
        ASSERT_EQ(code, 128 + (std::string(r.signal) == "TERM" ? SIGTERM : SIGINT))
            << text(dir_ / "stdout.txt");
        std::set<std::string> left = leftovers();
        EXPECT_TRUE(left.empty()) << "left by the stop: " << *left.begin();
        ASSERT_EQ(run("basin.qecards"), 0) << text(dir_ / "stdout.txt");
        left = leftovers();
        EXPECT_TRUE(left.empty()) << "left after the next run: " << *left.begin();
    }
}

// SIGKILL before the first line of the records, or at the first line, and
// while the hot start is written: the next run, cold or continued from the
// hot start as docs/restarts.md says (INITIAL_CONDITION_FILE hs.h5 in place of the
// hot-start cards), removes what the stop left and names it.
TEST_F(StopLeftovers, WhatAKillLeavesGoesWithTheNextRunColdOrContinued) {
    struct kill_at {
        const char* name;
        const char* file;
        int write;
        bool continued;
    };
    const std::vector<kill_at> rows{
        {"first write of the records, then a cold run", ".qel_temps.*", 1, false},
        {"hot start at its 200th write, then the continued run", "hs.h5.*.writing", 200, true},
        {"hot start at its 1000th write, then the continued run", "hs.h5.*.writing", 1000, true},
    };
    const auto edits = basin_with_hot_starts("6.0", "0.5", "0.5");
    for (const kill_at& r : rows) {
        SCOPED_TRACE(r.name);
        clear();
        copy_example("basin", "basin.qecards", edits);
        ASSERT_EQ(
            run_probed("QEL_KILL_FILE='" + std::string(r.file) + "' QEL_KILL_AT=" + std::to_string(r.write)),
            128 + SIGKILL);
        const std::set<std::string> stopped = leftovers();
        if (r.continued) {
            ASSERT_TRUE(fs::exists(dir_ / "hs.h5"));
            copy_example("basin", "basin.qecards",
                         {{"DURATION_RUN 6.0 hrs", "DURATION_RUN 6.0 hrs\nINITIAL_CONDITION_FILE hs.h5"}});
        }
        ASSERT_EQ(run("basin.qecards"), 0) << text(dir_ / "stdout.txt");
        const std::set<std::string> left = leftovers();
        EXPECT_TRUE(left.empty()) << "left after the next run: " << *left.begin();
        // each temporary file the stop left is named as it goes
        for (const std::string& n : stopped) {
            if (!n.starts_with(".qel_temps.")) {
                EXPECT_NE(text(dir_ / "stdout.txt").find("  Removed " + n + ": "), std::string::npos) << n;
            }
        }
    }
}

// A run that cannot claim the files of its output folder (its claim file
// there is a folder) stops at its set-up with exit 1 and leaves the records
// of a run killed before it, in every folder, as they were.
TEST_F(StopLeftovers, ARunThatCannotClaimLeavesTheRecordsOfAStoppedRun) {
    auto edits = basin_with_hot_starts("6.0", "0.5", "0.5");
    edits.emplace_back("VEL_OUT_TIMES_LIST 1", "VEL_OUT_TIMES_LIST 1\nOUTPUT_PATH out");
    copy_example("basin", "basin.qecards", edits);
    fs::create_directories(dir_ / "out");
    // killed as it says in its log that it writes its second hot start: the
    // records of the first are closed, those of the outputs open
    ASSERT_EQ(
        run_probed("QEL_KILL_FILE=QEL_DIAG.txt QEL_KILL_TEXT='Writing Hotstart File at: 1' QEL_KILL_AT=1"),
        128 + SIGKILL);
    std::vector<fs::path> records;
    for (const fs::path& d : {dir_, dir_ / "out"})
        for (const auto& e : fs::directory_iterator(d))
            if (e.path().filename().string().starts_with(".qel_temps.")) records.push_back(e.path());
    ASSERT_FALSE(records.empty());
    std::vector<std::string> before;
    for (const fs::path& p : records) before.push_back(text(p));
    fs::remove(dir_ / "out" / ".qel_runs.lock");
    fs::create_directory(dir_ / "out" / ".qel_runs.lock");
    EXPECT_EQ(run("basin.qecards"), 1);
    EXPECT_TRUE(has_line("stdout.txt", "ERROR: The run cannot claim the files it writes: out/.qel_runs.lock"))
        << text(dir_ / "stdout.txt");
    for (std::size_t k = 0; k < records.size(); ++k) {
        SCOPED_TRACE(records[k].string());
        ASSERT_TRUE(fs::exists(records[k]));
        EXPECT_EQ(text(records[k]), before[k]);
    }
}

}  // namespace qel::runtest
