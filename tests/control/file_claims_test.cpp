#include "control/file_claims.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qel;

namespace {

// Claims on for one test, given back and off again at its end.
class FileClaims : public ::testing::Test {
protected:
    void SetUp() override { file_claims_on(); }
    void TearDown() override {
        file_claims_drop_all();
        file_claims_on(false);
    }
};

// Another process that takes the claims on `names` and holds them until it
// is killed; returns once it holds them.
pid_t other_run_holding(const std::vector<std::string>& names, const std::function<void()>& then = {}) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        file_claims_after_fork();
        file_claims_on();
        char ok = 1;
        for (const std::string& n : names)
            if (file_claim_take(n) != claim_answer::taken) ok = 0;
        if (then) then();
        if (::write(ready[1], &ok, 1) != 1 || ok == 0) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    const bool told = ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
    if (!told) ::waitpid(pid, nullptr, 0);
    return told ? pid : -1;
}

void end_process(pid_t pid, int sig) {
    ::kill(pid, sig);
    int st = 0;
    ::waitpid(pid, &st, 0);
}

}  // namespace

// A name another process holds is refused to this one, under every name of
// the same file; the system gives it back when that process is killed, and
// a name nobody holds is free.
TEST_F(FileClaims, ANameAnotherRunHoldsIsItsUntilThatRunEndsHoweverItEnds) {
    fs::create_directory("out");
    std::ofstream("out/hs.h5") << "x";
    fs::create_symlink("out/hs.h5", "link.h5");
    const pid_t other = other_run_holding({"out/hs.h5", "out/new.h5"});
    ASSERT_GT(other, 0);
    for (const std::string& n :
         std::vector<std::string>{"out/hs.h5", "./out/hs.h5", "out/../out/hs.h5", "link.h5", "out/new.h5",
                                  fs::absolute("out/new.h5").string()})
        EXPECT_EQ(file_claim_take(n), claim_answer::other_run) << n;
    EXPECT_EQ(file_claim_take("out/hs.h5.1.writing"), claim_answer::taken);
    EXPECT_EQ(file_claim_take("hs.h5"), claim_answer::taken);
    end_process(other, SIGKILL);
    EXPECT_EQ(file_claim_take("out/hs.h5"), claim_answer::taken);
    EXPECT_EQ(file_claim_take("link.h5"), claim_answer::taken);
    EXPECT_EQ(file_claim_take("out/new.h5"), claim_answer::taken);
    // a folder that is not there holds no claim
    EXPECT_EQ(file_claim_take("nowhere/a.h5"), claim_answer::not_claimed);
}

// A claim given back is free for another run; taken twice it is given back
// by the second drop only.
TEST_F(FileClaims, AClaimIsGivenBackByAsManyDropsAsTakes) {
    EXPECT_EQ(file_claim_take("a.h5"), claim_answer::taken);
    EXPECT_EQ(file_claim_take("a.h5"), claim_answer::taken);
    file_claim_drop("a.h5");
    const pid_t probe = ::fork();
    if (probe == 0) {
        // a process of its own: its answer is its status
        file_claims_after_fork();
        file_claims_on();
        ::_exit(file_claim_take("a.h5") == claim_answer::other_run ? 0 : 1);
    }
    int st = 0;
    ::waitpid(probe, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    file_claim_drop("a.h5");
    const pid_t other = other_run_holding({"a.h5"});
    EXPECT_GT(other, 0);
    if (other > 0) end_process(other, SIGKILL);
}

// The claim file goes with the last run in the folder that leaves; one left
// by a killed run is taken over and goes with the next.
TEST_F(FileClaims, TheClaimFileGoesWithTheLastRunThatLeaves) {
    const pid_t other = other_run_holding({"b.h5"});
    ASSERT_GT(other, 0);
    EXPECT_EQ(file_claim_take("a.h5"), claim_answer::taken);
    EXPECT_TRUE(fs::exists(".qel_runs.lock"));
    file_claims_drop_all();
    // the other run still holds one: the file stays
    EXPECT_TRUE(fs::exists(".qel_runs.lock"));
    end_process(other, SIGKILL);
    // left by the killed run
    EXPECT_TRUE(fs::exists(".qel_runs.lock"));
    EXPECT_EQ(file_claim_take("b.h5"), claim_answer::taken);
    file_claims_drop_all();
    EXPECT_FALSE(fs::exists(".qel_runs.lock"));
    // a run that left while this one had the file open but held nothing
    // in it: the claim is taken in the file that is there
    EXPECT_EQ(file_claim_take("c.h5"), claim_answer::taken);
    file_claim_drop("c.h5");
    fs::remove(".qel_runs.lock");
    EXPECT_EQ(file_claim_take("c.h5"), claim_answer::taken);
    EXPECT_TRUE(fs::exists(".qel_runs.lock"));
    // (a process refused the claim ends at once)
    const pid_t probe = other_run_holding({"c.h5"});
    EXPECT_EQ(probe, -1);
    if (probe > 0) end_process(probe, SIGKILL);
}

// Claims are off in a process that did not switch them on: nothing is
// claimed and no claim file is made.
TEST(FileClaimsOff, NothingIsClaimedWhereClaimsAreOff) {
    EXPECT_EQ(file_claim_take("a.h5"), claim_answer::not_claimed);
    EXPECT_FALSE(fs::exists(".qel_runs.lock"));
}

// A claim holds the file itself, whatever name it is reached by: another
// name (a hard link, in the folder or in another) of a file another run
// holds is refused, also when that run made the file after its claim or
// renamed a new file over it; the file a name no longer names is let go.
TEST_F(FileClaims, TwoNamesOfOneFileAreOneClaim) {
    fs::create_directory("sub");
    std::ofstream("a.log") << "x";
    fs::create_hard_link("a.log", "b.log");
    fs::create_hard_link("a.log", "sub/c.log");
    std::ofstream("old.h5") << "old";
    fs::create_hard_link("old.h5", "kept.h5");
    const pid_t other = other_run_holding({"a.log", "made.log", "old.h5"}, [] {
        // a file made under a claimed name, and one renamed over another
        std::ofstream("made.log") << "made";
        std::ofstream("new.h5.tmp") << "new";
        fs::rename("new.h5.tmp", "old.h5");
        file_claims_settle();
    });
    ASSERT_GT(other, 0);
    fs::create_hard_link("made.log", "made_too.log");
    fs::create_hard_link("old.h5", "new_too.h5");
    for (const char* n : {"b.log", "sub/c.log", "made_too.log", "new_too.h5"})
        EXPECT_EQ(file_claim_take(n), claim_answer::other_run) << n;
    // the file old.h5 named before is no longer the other run's
    EXPECT_EQ(file_claim_take("kept.h5"), claim_answer::taken);
    // this run's own two names of one file are one claim of its own
    std::ofstream("d.log") << "x";
    fs::create_hard_link("d.log", "e.log");
    EXPECT_EQ(file_claim_take("d.log"), claim_answer::taken);
    EXPECT_EQ(file_claim_take("e.log"), claim_answer::taken);
    file_claim_drop("d.log");
    EXPECT_EQ(file_claim_take("e.log"), claim_answer::taken);
    end_process(other, SIGKILL);
    for (const char* n : {"b.log", "sub/c.log", "made_too.log", "new_too.h5"})
        EXPECT_EQ(file_claim_take(n), claim_answer::taken) << n;
}

// The claim file is readable and writable by every user whatever the umask,
// and where it cannot be used (a folder, a link to nowhere, a named pipe)
// nothing is claimed, the caller learns why, and it is left as it is.
TEST_F(FileClaims, AClaimFileEveryRunCanUseOrTheCauseWhyNot) {
    const mode_t was = ::umask(077);
    EXPECT_EQ(file_claim_take("a.h5"), claim_answer::taken);
    ::umask(was);
    struct stat st {};
    ASSERT_EQ(::stat(".qel_runs.lock", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    file_claims_drop_all();
    ASSERT_FALSE(fs::exists(".qel_runs.lock"));

    struct bad {
        std::function<void()> make;
        std::string cause;
    };
    const std::vector<bad> rows{
        {[] { fs::create_directory(".qel_runs.lock"); }, "It is a folder"},
        {[] { fs::create_symlink("nowhere/x", ".qel_runs.lock"); }, "It is a link to nowhere (nowhere/x)"},
        {[] { ASSERT_EQ(::mkfifo(".qel_runs.lock", 0666), 0); }, "It is a named pipe"},
    };
    for (const bad& r : rows) {
        SCOPED_TRACE(r.cause);
        r.make();
        claim_fault fault;
        EXPECT_EQ(file_claim_take("a.h5", &fault), claim_answer::not_claimed);
        EXPECT_EQ(fault.claim_file, ".qel_runs.lock");
        EXPECT_EQ(fault.cause, r.cause);
        EXPECT_FALSE(fault.remedy.empty());
        EXPECT_TRUE(fs::exists(fs::symlink_status(".qel_runs.lock")));
        EXPECT_FALSE(fs::exists("nowhere"));
        fs::remove(".qel_runs.lock");
    }
    // in a folder below the working folder it is named from there
    fs::create_directories("out/.qel_runs.lock");
    claim_fault fault;
    EXPECT_EQ(file_claim_take("out/a.h5", &fault), claim_answer::not_claimed);
    EXPECT_EQ(fault.claim_file, "out/.qel_runs.lock");
}
