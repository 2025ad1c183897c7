#include "control/temp_names.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/stop_signal.hpp"
#include "support/child_run.hpp"

namespace fs = std::filesystem;
using namespace qel;

namespace {

// The id of a process that has ended (a child that exited and was reaped).
long long gone_process() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int st = 0;
    ::waitpid(pid, &st, 0);
    return pid;
}

std::string pid_text(long long pid) {
    return std::to_string(pid);
}

std::string testfiles_text(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Each test runs in a scratch folder of its own as its working folder,
// empty when it starts and not the folder the test program started in.
TEST(ScratchFolder, EachTestStartsInAnEmptyFolderOfItsOwn) {
    static fs::path first;
    const fs::path here = fs::current_path();
    EXPECT_TRUE(fs::is_empty(here)) << here;
    EXPECT_NE(here, first);
    first = here;
    std::ofstream("Poly2cart.xyz") << "1 2 3\n";
}

TEST(ScratchFolder, AFileTheTestBeforeLeftIsNotSeen) {
    EXPECT_FALSE(fs::exists("Poly2cart.xyz"));
    EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

// A temporary file is made new: a file or link another user put under the
// name after it was chosen is passed over for the next name, and the file
// made is written through what was made, whatever the name leads to later.
TEST(TempNames, AreMadeNewAndWrittenOnlyThroughTheFileMade) {
    const std::string own = pid_text(::getpid());
    const std::string chosen = temp_name_beside(std::string("g.txt"));
    std::ofstream(chosen) << "another user's";
    const std::string made = temp_file_made(std::string("g.txt"));
    EXPECT_EQ(made, "g.txt." + own + "-1.tmp");
    EXPECT_EQ(testfiles_text(chosen), "another user's");
    {
        temp_file_held held(made);
        EXPECT_EQ(fs::file_size(made), 0u);
        // the name swapped for a link to another file while it is written
        fs::rename(made, "g.moved");
        fs::create_symlink("g.victim", made);
        std::ofstream("g.victim") << "kept";
        std::ofstream(temp_file_path(made)) << "written";
        const int fd = temp_file_open(made, O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "!", 1), 1);
        ::close(fd);
    }
    EXPECT_EQ(testfiles_text("g.victim"), "kept");
    EXPECT_EQ(testfiles_text("g.moved"), "written!");
    EXPECT_TRUE(fs::is_symlink(made));  // (not the file made: left as it is)
}

TEST(TempNames, LieBesideTheFileAndCarryTheProcessId) {
    const std::string own = pid_text(::getpid());
    EXPECT_EQ(temp_name_beside(std::string("Poly2cart.xyz")), "Poly2cart.xyz." + own + ".tmp");
    EXPECT_EQ(temp_name_beside(std::string("out/hs.h5"), "writing"), "out/hs.h5." + own + ".writing");
    EXPECT_EQ(fs::path(temp_name_beside(std::string("a/b.txt"), "part")).parent_path(), fs::path("a"));
}

// Leaves `names` as a run of this program stopped by kill -9 while it wrote
// them leaves them: a process records each as its temporary file, writes
// `text` into it and is killed.
void leave_as_killed_run(const std::vector<std::string>& names, const std::string& text = "partial") {
    const pid_t pid = ::fork();
    if (pid == 0) {
        temp_records_on();
        for (const auto& n : names) {
            new temp_file_held(n);  // (never released: the kill comes first)
            std::ofstream(n) << text;
        }
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
}

// A run still going that writes `names`, stopped as the object goes.
class run_going : public testsupport::child_run {
public:
    explicit run_going(const std::vector<std::string>& names)
        : child_run([&] {
              temp_records_on();
              for (const auto& n : names) {
                  new temp_file_held(n);
                  std::ofstream(n) << "a run still going";
              }
          }) {}
};

// Records switched on as the program switches them on, for one test.
struct records_on_here {
    records_on_here() { temp_records_on(); }
    ~records_on_here() {
        temp_records_close();
        temp_records_on(false);
    }
};

// A run stopped while it wrote leaves its temporary file; the next write of
// the same file takes it away, but not the temporary file of a run still
// going, nor files that only look alike: named so by a user, or left by a
// stopped run and replaced since.
TEST(TempNames, StaleTemporariesGoThoseOfALiveRunStay) {
    const records_on_here on;
    fs::create_directory("out");
    const std::string dead = pid_text(gone_process()), live = pid_text(::getppid()),
                      own = pid_text(::getpid());
    const std::vector<std::string> gone{"hs.h5." + dead + ".writing", "hs.h5." + own + ".writing"};
    const std::vector<std::string> kept{"hs.h5." + dead + ".part",     "hs.h5.writing", "hs.h5.12x4.writing",
                                        "xhs.h5." + dead + ".writing", "hs.h5",         "hs.h5.7.writing"};
    const std::vector<std::string> replaced{"hs.h5.8.writing", "hs.h5.9.writing"};
    std::vector<std::string> left;
    for (const auto& n : gone) left.push_back("out/" + n);
    for (const auto& n : replaced) left.push_back("out/" + n);
    left.push_back("out/hs.h5." + dead + ".part");
    leave_as_killed_run(left);
    for (const auto& n : kept) std::ofstream("out/" + n) << "other";
    // one renamed over by a user, one removed and made anew
    std::ofstream("out/mine") << "other";
    fs::rename("out/mine", "out/" + replaced[0]);
    fs::remove("out/" + replaced[1]);
    std::ofstream("out/" + replaced[1]) << "other";
    const run_going going({"out/hs.h5." + live + ".writing"});
    remove_stale_temps("out/hs.h5", "writing");
    for (const auto& n : gone) EXPECT_FALSE(fs::exists("out/" + n)) << n;
    for (const auto& n : kept) EXPECT_EQ(testfiles_text("out/" + n), "other") << n;
    for (const auto& n : replaced) EXPECT_EQ(testfiles_text("out/" + n), "other") << n;
    EXPECT_EQ(testfiles_text("out/hs.h5." + live + ".writing"), "a run still going");

    // a file in the working folder, named without a folder
    leave_as_killed_run({"Poly2cart.xyz." + dead + ".tmp"});
    remove_stale_temps("Poly2cart.xyz", "tmp");
    EXPECT_FALSE(fs::exists("Poly2cart.xyz." + dead + ".tmp"));
    // a folder that does not exist has nothing to remove
    remove_stale_temps("nowhere/hs.h5", "writing");
}

// Naming a temporary file of a file removes what stopped runs left of that
// file, of every kind and under the names earlier runs built on temporary
// names; the name says which file it is for. Files named so that no run
// recorded are kept.
TEST(TempNames, NamingATemporaryFileRemovesTheLeftoversOfItsFile) {
    const records_on_here on;
    const std::string dead = pid_text(gone_process()), live = pid_text(::getppid()),
                      own = pid_text(::getpid());
    const std::vector<std::string> gone{"x.txt." + dead + ".tmp",
                                        "x.txt." + dead + ".room",
                                        "x.txt." + dead + ".writing." + dead + ".part",
                                        "x.txt." + dead + ".part." + dead + ".room",
                                        "x.txt." + dead + ".writing." + dead + ".part." + dead + ".room",
                                        "x.txt." + own + ".tmp"};
    const std::vector<std::string> kept{"x.txt.tmp", "y.txt." + dead + ".tmp", "x.txt." + dead + ".tmp.bak",
                                        "x.txt.2023.tmp", "x.txt.5.writing"};
    leave_as_killed_run(gone);
    leave_as_killed_run({"y.txt." + dead + ".tmp", "x.txt." + dead + ".tmp.bak"}, "other");
    for (const auto& n : kept) std::ofstream(n) << "other";
    const run_going going({"x.txt." + live + ".tmp"});
    const std::string name = temp_name_beside(std::string("x.txt"));
    EXPECT_EQ(name, "x.txt." + own + ".tmp");
    for (const auto& n : gone) EXPECT_FALSE(fs::exists(n)) << n;
    for (const auto& n : kept) EXPECT_EQ(testfiles_text(n), "other") << n;
    EXPECT_EQ(testfiles_text("x.txt." + live + ".tmp"), "a run still going");
    EXPECT_EQ(temp_file_target(name), "x.txt");
    EXPECT_EQ(temp_file_shown(name), "x.txt (written as " + name + ")");
    EXPECT_EQ(temp_file_shown("x.txt"), "x.txt");
}

// The records: a run that ends leaves none; one killed leaves its own until
// no file it names is left, and the next run that looks removes it then. A
// file a run writes itself (temp_records_forget) is no leftover, whatever the
// records of a run stopped before say.
TEST(TempNames, RecordsGoWithTheRunOrWithTheirLastLeftover) {
    const auto records = [] {
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().filename().string().starts_with(".qel_temps.")) r.push_back(e.path().string());
        return r;
    };
    {
        const records_on_here on;
        temp_file_held held(temp_name_beside(std::string("a.txt")));
        EXPECT_EQ(records().size(), 1u);
        fs::rename(temp_name_beside(std::string("a.txt")), "a.txt");
        held.release();
    }
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(fs::exists("a.txt"));

    leave_as_killed_run({"b.txt.11.tmp", "c.txt.11.tmp", "d.txt.11.tmp"});
    ASSERT_EQ(records().size(), 1u);
    const records_on_here on;
    // d.txt.11.tmp is the log of a later run now
    temp_records_forget("d.txt.11.tmp");
    (void)temp_name_beside(std::string("b.txt"));
    EXPECT_FALSE(fs::exists("b.txt.11.tmp"));
    EXPECT_EQ(records().size(), 1u);  // (c.txt's is left)
    (void)temp_name_beside(std::string("d.txt"));
    EXPECT_TRUE(fs::exists("d.txt.11.tmp"));
    (void)temp_name_beside(std::string("c.txt"));
    EXPECT_FALSE(fs::exists("c.txt.11.tmp"));
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(fs::exists("d.txt.11.tmp"));
}

// A record file that another user owns (one put in a shared folder to name
// this user's files) removes nothing of this user's.
TEST(TempNames, ARecordFileOfAnotherUserRemovesNoFileOfThisOne) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user here";
    leave_as_killed_run({"e.txt.12.tmp", "f.txt.12.tmp"});
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().starts_with(".qel_temps.")) {
            ASSERT_EQ(::chown(e.path().c_str(), 4321, 4321), 0);
        }
    const records_on_here on;
    (void)temp_name_beside(std::string("e.txt"));
    EXPECT_EQ(testfiles_text("e.txt.12.tmp"), "partial");
    // the same record file of this user's own: the leftover goes
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().starts_with(".qel_temps.")) {
            ASSERT_EQ(::chown(e.path().c_str(), ::geteuid(), ::getegid()), 0);
        }
    (void)temp_name_beside(std::string("f.txt"));
    EXPECT_FALSE(fs::exists("f.txt.12.tmp"));
}

}  // namespace

// A temporary file held while it is written goes when the write ends
// without its rename (a fatal error on the way, a stop signal), and stays
// once it has been renamed; the stop signal still ends the program with its
// own status. A file or link that holds the name already is none of the
// run's: nothing is held, written through or removed.
TEST(TempNames, HeldFileGoesWhenTheWriteIsCutShort) {
    {
        const temp_file_held held("a.writing");
        std::ofstream(temp_file_path("a.writing")) << "half";
    }
    EXPECT_FALSE(fs::exists("a.writing"));
    {
        temp_file_held held("b.writing");
        std::ofstream(temp_file_path("b.writing")) << "whole";
        fs::rename("b.writing", "b");
        held.release();
        std::ofstream("b.writing") << "another run's";
    }
    EXPECT_TRUE(fs::exists("b.writing"));
    EXPECT_EQ(testfiles_text("b"), "whole");
    {
        std::ofstream("d.writing") << "another user's";
        fs::create_symlink("b", "e.writing");
        const temp_file_held d("d.writing");
        const temp_file_held e("e.writing");
        EXPECT_EQ(temp_file_path("d.writing"), "d.writing");
    }
    EXPECT_EQ(testfiles_text("d.writing"), "another user's");
    EXPECT_TRUE(fs::is_symlink("e.writing"));
    EXPECT_EQ(testfiles_text("b"), "whole");

    const pid_t pid = ::fork();
    if (pid == 0) {
        stop_signals_install();
        const temp_file_held held("c.writing");
        std::ofstream(temp_file_path("c.writing")) << "half";
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM);
    EXPECT_FALSE(fs::exists("c.writing"));
}
