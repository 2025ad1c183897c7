#include "control/core_share.hpp"

#include <gtest/gtest.h>
#include <omp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

TEST(CoreShare, RunnableCountIsTheFourthFieldOfLoadavg) {
    struct row {
        const char* text;
        int running;
    };
    const row rows[] = {
        {"0.52 0.58 0.59 3/412 12345\n", 3},
        {"10.00 9.50 8.25 17/1024 99", 17},
        {"0.00 0.00 0.00 0/1 1", 0},
        {"0.52 0.58 0.59", -1},           // too few fields
        {"0.52 0.58 0.59 x/412 1", -1},   // not a number
        {"0.52 0.58 0.59 3 412 1", -1},   // no running/total pair
        {"", -1},
    };
    for (const row& r : rows) EXPECT_EQ(qel::runnable_from_loadavg(r.text), r.running) << r.text;
}

TEST(CoreShare, EstimateRisesAtOnceAndFallsOneTaskAStep) {
    int e = 0;
    e = qel::others_estimate(e, 6);
    EXPECT_EQ(e, 6);
    e = qel::others_estimate(e, 0);
    EXPECT_EQ(e, 5);
    e = qel::others_estimate(e, 2);
    EXPECT_EQ(e, 4);
    e = qel::others_estimate(e, -1);  // unknown: unchanged
    EXPECT_EQ(e, 4);
    e = qel::others_estimate(e, 7);
    EXPECT_EQ(e, 7);
}

TEST(CoreShare, TeamTakesTheCoresLeftOver) {
    struct row {
        int wanted, cores, others, team;
    };
    const row rows[] = {
        {8, 8, 0, 8}, {8, 8, 3, 5}, {8, 8, 8, 1}, {8, 8, 20, 1}, {4, 16, 3, 4}, {1, 8, 0, 1}, {8, 8, 7, 1},
    };
    for (const row& r : rows)
        EXPECT_EQ(qel::team_beside_others(r.wanted, r.cores, r.others), r.team)
            << r.wanted << " " << r.cores << " " << r.others;
}

// Busy child processes, ended with the object.
struct busy_children {
    std::vector<pid_t> pids;
    explicit busy_children(int n) {
        for (int k = 0; k < n; ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) pids.push_back(pid);
        }
    }
    ~busy_children() {
        for (const pid_t pid : pids) kill(pid, SIGKILL);
        for (const pid_t pid : pids) waitpid(pid, nullptr, 0);
    }
};

// Spinning processes are always runnable: the estimate sees them, and a step
// that may use every core is given only those they leave. The step asks for
// two threads at least, so that it looks at the others on a machine (or in a
// process held to processors) of one core too.
TEST(CoreShare, OtherProgramsTakeTheirCoresFromTheStep) {
    if (qel::others_running_now() < 0) GTEST_SKIP() << "the system does not tell its runnable tasks";
    constexpr int busy = 3;
    busy_children children(busy);
    ASSERT_EQ(static_cast<int>(children.pids.size()), busy);
    EXPECT_GE(qel::others_running_now(), busy);

    const int cores = omp_get_num_procs();
    const int wanted = std::max(cores, 2);
    qel::core_share share;
    EXPECT_EQ(qel::team_for_step(wanted, share), wanted);  // off: the team asked for
    EXPECT_EQ(share.team, wanted);
    share.on = true;
    EXPECT_EQ(qel::team_for_step(1, share), 1);  // one thread: nothing to look at
    EXPECT_EQ(share.others, 0);
    const int team = qel::team_for_step(wanted, share);
    EXPECT_GE(share.others, busy);
    EXPECT_LE(team, cores > busy ? cores - busy : 1);
    EXPECT_GE(team, 1);
    EXPECT_EQ(share.team, team);
}

}  // namespace
