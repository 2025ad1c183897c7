// A crew of two threads in a region of the caller's pool: the crew's two
// members run once each, the second on the thread at the middle of the team,
// and their chunks cover every chunk once; a region that is given a single
// thread does the crew's whole work on it.
#include <gtest/gtest.h>
#include <omp.h>

#include <vector>

#include "numerics/team_sums.hpp"

namespace qel {
namespace {

TEST(crew_of_two, members_and_chunks_for_any_pool) {
    constexpr int nch = 7;
    for (const int pool : {1, 2, 3, 4, 8}) {
        for (const int split : {0, 3}) {
            SCOPED_TRACE("pool " + std::to_string(pool) + ", split chunk " + std::to_string(split));
            solve_crew proto;
            proto.size = proto.loops = 2;
            proto.split_chunk = split;
            std::vector<int> covered(nch, 0), thread_of(2, -1), runs(2, 0);
            crew_of_two(pool, proto, [&](const solve_crew& c) {
                int lo = 0, hi = 0;
                c.chunks(nch, lo, hi);
#pragma omp critical
                {
                    ++runs[static_cast<std::size_t>(c.id)];
                    thread_of[static_cast<std::size_t>(c.id)] = omp_get_thread_num();
                    for (int ch = lo; ch < hi; ++ch) ++covered[static_cast<std::size_t>(ch)];
                }
            });
            for (int ch = 0; ch < nch; ++ch) EXPECT_EQ(covered[static_cast<std::size_t>(ch)], 1) << "chunk " << ch;
            EXPECT_EQ(runs[0], 1);
            EXPECT_EQ(thread_of[0], 0);
            if (pool >= 2) {
                EXPECT_EQ(runs[1], 1);
                EXPECT_EQ(thread_of[1], pool / 2);
            } else {
                EXPECT_EQ(runs[1], 0);
            }
        }
    }
}

// The work aside runs exactly once, on a thread outside the crew when the
// team has one to spare (its last), else on the crew's first before its part.
TEST(crew_of_two, work_aside_runs_once_outside_the_crew) {
    for (const int pool : {1, 2, 3, 4, 8}) {
        SCOPED_TRACE("pool " + std::to_string(pool));
        solve_crew proto;
        proto.size = proto.loops = 2;
        std::vector<int> member_thread(2, -1);
        int aside_runs = 0, aside_thread = -1;
        bool aside_before_first = false;
        crew_of_two(
            pool, proto,
            [&](const solve_crew& c) {
#pragma omp critical
                member_thread[static_cast<std::size_t>(c.id)] = omp_get_thread_num();
            },
            [&] {
#pragma omp critical
                {
                    ++aside_runs;
                    aside_thread = omp_get_thread_num();
                    aside_before_first = member_thread[0] < 0;
                }
            });
        EXPECT_EQ(aside_runs, 1);
        if (pool >= 3) {
            EXPECT_EQ(aside_thread, pool - 1);
            EXPECT_NE(aside_thread, member_thread[0]);
            EXPECT_NE(aside_thread, member_thread[1]);
        } else {
            EXPECT_EQ(aside_thread, 0);
            EXPECT_TRUE(aside_before_first);
        }
    }
}

}  // namespace
}  // namespace qel
