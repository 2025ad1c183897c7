#include "control/temp_names.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/stop_signal.hpp"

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

TEST(TempNames, LieBesideTheFileAndCarryTheProcessId) {
    const std::string own = pid_text(::getpid());
    EXPECT_EQ(temp_name_beside(std::string("Poly2cart.xyz")), "Poly2cart.xyz." + own + ".tmp");
    EXPECT_EQ(temp_name_beside(std::string("out/hs.h5"), "writing"), "out/hs.h5." + own + ".writing");
    EXPECT_EQ(temp_name_beside(fs::path("a/b.txt"), "part").parent_path(), fs::path("a"));
}

// A run stopped while it wrote leaves its temporary file; the next write of
// the same file takes it away, but not the temporary file of a run still
// going, nor files that only look alike.
TEST(TempNames, StaleTemporariesGoThoseOfALiveRunStay) {
    fs::create_directory("out");
    const std::string dead = pid_text(gone_process()), live = pid_text(::getppid()),
                      own = pid_text(::getpid());
    const std::vector<std::string> gone{"hs.h5." + dead + ".writing", "hs.h5." + own + ".writing"};
    const std::vector<std::string> kept{
        "hs.h5." + live + ".writing", "hs.h5." + dead + ".part",     "hs.h5.writing",
        "hs.h5.12x4.writing",         "xhs.h5." + dead + ".writing", "hs.h5"};
    for (const auto& n : gone) std::ofstream("out/" + n) << "partial";
    for (const auto& n : kept) std::ofstream("out/" + n) << "other";
    remove_stale_temps("out/hs.h5", "writing");
    for (const auto& n : gone) EXPECT_FALSE(fs::exists("out/" + n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(fs::exists("out/" + n)) << n;

    // a file in the working folder, named without a folder
    std::ofstream("Poly2cart.xyz." + dead + ".tmp") << "partial";
    remove_stale_temps("Poly2cart.xyz", "tmp");
    EXPECT_FALSE(fs::exists("Poly2cart.xyz." + dead + ".tmp"));
    // a folder that does not exist has nothing to remove
    remove_stale_temps("nowhere/hs.h5", "writing");
}

// Naming a temporary file of a file removes what stopped runs left of that
// file, of every kind and under the names earlier runs built on temporary
// names; the name says which file it is for.
TEST(TempNames, NamingATemporaryFileRemovesTheLeftoversOfItsFile) {
    const std::string dead = pid_text(gone_process()), live = pid_text(::getppid()),
                      own = pid_text(::getpid());
    const std::vector<std::string> gone{"x.txt." + dead + ".tmp",
                                        "x.txt." + dead + ".room",
                                        "x.txt." + dead + ".writing." + dead + ".part",
                                        "x.txt." + dead + ".part." + dead + ".room",
                                        "x.txt." + dead + ".writing." + dead + ".part." + dead + ".room",
                                        "x.txt." + own + ".tmp"};
    const std::vector<std::string> kept{"x.txt." + live + ".tmp", "x.txt.tmp", "y.txt." + dead + ".tmp",
                                        "x.txt." + dead + ".tmp.bak"};
    for (const auto& n : gone) std::ofstream(n) << "partial";
    for (const auto& n : kept) std::ofstream(n) << "other";
    const std::string name = temp_name_beside(std::string("x.txt"));
    EXPECT_EQ(name, "x.txt." + own + ".tmp");
    for (const auto& n : gone) EXPECT_FALSE(fs::exists(n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(fs::exists(n)) << n;
    EXPECT_EQ(temp_file_target(name), "x.txt");
    EXPECT_EQ(temp_file_shown(name), "x.txt (written as " + name + ")");
    EXPECT_EQ(temp_file_shown("x.txt"), "x.txt");
}

}  // namespace

// A temporary file held while it is written goes when the write ends
// without its rename (a fatal error on the way, a stop signal), and stays
// once it has been renamed; the stop signal still ends the program with its
// own status.
TEST(TempNames, HeldFileGoesWhenTheWriteIsCutShort) {
    {
        std::ofstream("a.writing") << "half";
        const temp_file_held held("a.writing");
    }
    EXPECT_FALSE(fs::exists("a.writing"));
    {
        std::ofstream("b.writing") << "whole";
        temp_file_held held("b.writing");
        fs::rename("b.writing", "b");
        held.release();
        std::ofstream("b.writing") << "another run's";
    }
    EXPECT_TRUE(fs::exists("b.writing"));

    const pid_t pid = ::fork();
    if (pid == 0) {
        stop_signals_install();
        std::ofstream("c.writing") << "half";
        const temp_file_held held("c.writing");
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM);
    EXPECT_FALSE(fs::exists("c.writing"));
}
