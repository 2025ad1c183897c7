// A region left out for a team of one must do the work of a region of one
// thread: every loop iteration once, barriers and sums that still hold, one
// execution of master code; inside an enclosing team the body keeps a team
// of its own and its loops are not shared out over the enclosing threads.
#include "control/team_region.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <string>
#include <vector>

#include "control/run_threads.hpp"
#include "control/team_size.hpp"

namespace {

struct team_case {
    int nthreads;  // asked of team_region
    int outer;     // threads of an enclosing region (0: none)
};

class TeamRegion : public ::testing::TestWithParam<team_case> {};

// One body: a shared loop that counts visits, a barrier, a loop that reads
// the neighbours' values written before the barrier, and a master count.
struct body_result {
    std::vector<int> visits;
    std::vector<int> second;
    int master_runs = 0;
    int team_size = 0;
};

void run_body(int nthreads, body_result& r) {
    const int n = 1000;
    r.visits.assign(n, 0);
    r.second.assign(n, 0);
    std::vector<int>& visits = r.visits;
    std::vector<int>& second = r.second;
    int& master_runs = r.master_runs;
    int& team_size = r.team_size;
    qel::team_region(nthreads, [&] {
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i) visits[static_cast<std::size_t>(i)] += 1;
            // After the loop's barrier every value is in place.
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i)
            second[static_cast<std::size_t>(i)] = visits[static_cast<std::size_t>((i + 1) % n)] +
                                                  visits[static_cast<std::size_t>((i + n - 1) % n)];
#pragma omp barrier
#pragma omp master
        {
            master_runs += 1;
            team_size = omp_get_num_threads();
        }
    });
}

TEST_P(TeamRegion, EveryIterationOnceAndMasterOnce) {
    const team_case c = GetParam();
    const int outer = c.outer > 0 ? c.outer : 1;
    std::vector<body_result> results(static_cast<std::size_t>(outer));
    if (c.outer > 0) {
        const int saved = omp_get_max_active_levels();
        omp_set_max_active_levels(2);
#pragma omp parallel num_threads(c.outer)
        run_body(c.nthreads, results[static_cast<std::size_t>(omp_get_thread_num())]);
        omp_set_max_active_levels(saved);
    } else {
        run_body(c.nthreads, results[0]);
    }
    for (const body_result& r : results) {
        for (std::size_t i = 0; i < r.visits.size(); ++i) {
            ASSERT_EQ(r.visits[i], 1) << "iteration " << i;
            ASSERT_EQ(r.second[i], 2) << "iteration " << i;
        }
        EXPECT_EQ(r.master_runs, 1);
        EXPECT_EQ(r.team_size, c.nthreads);
    }
}

INSTANTIATE_TEST_SUITE_P(Teams, TeamRegion,
                         ::testing::Values(team_case{1, 0}, team_case{2, 0}, team_case{4, 0}, team_case{1, 3},
                                           team_case{2, 3}),
                         [](const ::testing::TestParamInfo<team_case>& i) {
                             return "threads" + std::to_string(i.param.nthreads) + "_outer" +
                                    std::to_string(i.param.outer);
                         });

// The team of a loop from its work: below its kind's count the loop stays on
// the calling thread (a team_region then opens no region at all); from the
// count on it takes every thread of the run, and a run of one thread never
// gets more. Lighter work per cell needs more cells to pay for a team.
TEST(TeamSize, BelowTheCountOneThreadFromItTheRunsThreads) {
    using qel::work_kind;
    const qel::run_threads_scope threads(3);
    for (const work_kind k : {work_kind::heavy_cells, work_kind::solver_rows, work_kind::light_cells,
                              work_kind::copy_values, work_kind::wave_cells, work_kind::wave_bulk_values,
                              work_kind::wave_number_solves, work_kind::table_searches}) {
        const long min = qel::team_min_items(k);
        SCOPED_TRACE(min);
        ASSERT_GT(min, 1);
        EXPECT_FALSE(qel::team_pays(min - 1, k));
        EXPECT_TRUE(qel::team_pays(min, k));
        EXPECT_EQ(qel::team_size(min - 1, k), 1);
        EXPECT_EQ(qel::team_size(min, k), 3);
        int level = -1, team = 0;
        qel::team_region(qel::team_size(min - 1, k), [&] {
            level = omp_get_level();
            team = omp_get_num_threads();
        });
        EXPECT_EQ(level, 0);
        EXPECT_EQ(team, 1);
        qel::team_region(qel::team_size(min, k), [&] {
#pragma omp master
            team = omp_get_num_threads();
        });
        EXPECT_EQ(team, 3);
        {
            const qel::run_threads_scope one(1);
            EXPECT_EQ(qel::team_size(100 * min, k), 1);
        }
    }
    EXPECT_LT(qel::team_min_items(work_kind::heavy_cells), qel::team_min_items(work_kind::solver_rows));
    EXPECT_LT(qel::team_min_items(work_kind::solver_rows), qel::team_min_items(work_kind::light_cells));
    EXPECT_LT(qel::team_min_items(work_kind::light_cells), qel::team_min_items(work_kind::copy_values));
}

}  // namespace
