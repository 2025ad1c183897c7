// Work handed from one thread of a team to a waiting second one
// (crew_handoff): the two do it as a crew, with the crew's sums giving both
// the same totals, and a close without work lets the waiting thread go.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <vector>

#include "numerics/team_sums.hpp"

namespace qel {
namespace {

TEST(crew_handoff, a_waiting_thread_joins_the_work_or_leaves_at_the_close) {
    constexpr int n = 5000;  // five chunks of rows
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i % 7) - 3.0f;
    float serial = 0.0f;
    for (int c = 0; c < row_chunks(n); ++c) {
        float part = 0.0f;
        for (int i = chunk_first(c); i <= chunk_last(c, n); ++i) part += x[static_cast<std::size_t>(i - 1)];
        serial = c == 0 ? part : serial + part;
    }

    for (const bool work : {true, false}) {
        SCOPED_TRACE(work ? "with work" : "closed without work");
        vec1<float> store;
        team_chunk_sums::size_store(store, n);
        solve_crew proto;
        proto.loops = 2;
        crew_handoff handoff(proto);
        float totals[2] = {-1.0f, -1.0f};
        std::atomic<int> members{0};
        // Each member adds its chunks and both take the total.
        const auto body = [&](const solve_crew& crew) {
            team_chunk_sums sums(store.data(), n, &crew);
            int c0 = 0, c1 = 0;
            crew.chunks(row_chunks(n), c0, c1);
            for (int c = c0; c < c1; ++c) {
                float part = 0.0f;
                for (int i = chunk_first(c); i <= chunk_last(c, n); ++i) part += x[static_cast<std::size_t>(i - 1)];
                sums.put(c, part);
            }
            totals[crew.id] = sums.total();
            members.fetch_add(1);
        };
        int threads = 0;
#pragma omp parallel num_threads(2)
        {
            if (omp_get_thread_num() == 0) {
                threads = omp_get_num_threads();
                if (work && threads == 2) handoff.lead(body);
                handoff.close();
            } else {
                handoff.serve();
            }
        }
        if (threads < 2) GTEST_SKIP() << "the runtime gave the region one thread";
        if (work) {
            EXPECT_EQ(members.load(), 2);
            EXPECT_EQ(totals[0], serial);
            EXPECT_EQ(totals[1], serial);
        } else {
            EXPECT_EQ(members.load(), 0);
        }
    }
}

}  // namespace
}  // namespace qel
