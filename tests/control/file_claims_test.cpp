#include "control/file_claims.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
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
pid_t other_run_holding(const std::vector<std::string>& names) {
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
