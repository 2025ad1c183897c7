// A region left out for a team of one must do the work of a region of one
// thread: every loop iteration once, barriers and sums that still hold, one
// execution of master code; inside an enclosing team the body keeps a team
// of its own and its loops are not shared out over the enclosing threads.
#include "control/team_region.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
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
        qel::team_for(0, n - 1, [&](int i) { visits[static_cast<std::size_t>(i)] += 1; });
        // After the loop's barrier every value is in place.
        qel::team_for_nowait(0, n - 1, [&](int i) {
            second[static_cast<std::size_t>(i)] = visits[static_cast<std::size_t>((i + 1) % n)] +
                                                  visits[static_cast<std::size_t>((i + n - 1) % n)];
        });
        qel::team_barrier();
        qel::team_master([&] {
            master_runs += 1;
            team_size = omp_get_num_threads();
        });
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
                              work_kind::wave_number_solves, work_kind::table_searches, work_kind::flow_cells,
                              work_kind::row_chunks}) {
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
        qel::team_region(qel::team_size(min, k), [&] { qel::team_master([&] { team = omp_get_num_threads(); }); });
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

// A flow step's loops take a team exactly when the step has one: the step
// gives a grid one thread per flow_cells_per_thread active cells.
TEST(TeamSize, FlowCellsPayWhereTheStepHasATeam) {
    for (const int ncells : {100, 1399, 1400, 5832, 250000}) {
        SCOPED_TRACE(ncells);
        EXPECT_EQ(qel::team_pays(ncells, qel::work_kind::flow_cells), qel::flow_step_threads(ncells, 8) > 1);
    }
}

// each_cell: every item once, on a team where the work pays for one and
// on the calling thread (no region) where it does not; inside an enclosing
// region the loop stays on the calling thread, which does every item.
TEST(EachCell, EveryItemOnceWhereverItRuns) {
    using qel::work_kind;
    const qel::run_threads_scope threads(3);
    const long min = qel::team_min_items(work_kind::light_cells);
    for (const long n : {0L, 5L, min - 1, min, 3 * min + 1}) {
        SCOPED_TRACE(n);
        std::vector<int> visits(static_cast<std::size_t>(n) + 1, 0);
        std::vector<int> level(static_cast<std::size_t>(n) + 1, -1);
        qel::each_cell(1L, n, work_kind::light_cells, [&](long i) {
            visits[static_cast<std::size_t>(i)] += 1;
            level[static_cast<std::size_t>(i)] = omp_get_level();
        });
        for (long i = 1; i <= n; ++i) {
            ASSERT_EQ(visits[static_cast<std::size_t>(i)], 1) << i;
            ASSERT_EQ(level[static_cast<std::size_t>(i)], n >= min ? 1 : 0) << i;
        }
    }
    // The work of a loop over groups of items: the items decide the team.
    int teams = 0;
    qel::each_cell(0, 1, qel::loop_work{min, work_kind::light_cells}, [&](int) {
#pragma omp atomic
        teams += omp_get_num_threads();
    });
    EXPECT_EQ(teams, 2 * 3);
    // Items shared one at a time to the threads as they come free.
    std::vector<int> blocks(40, 0);
    qel::each_cell<qel::shares::as_free>(0, 39, qel::loop_work{min, work_kind::light_cells},
                                          [&](int b) { blocks[static_cast<std::size_t>(b)] += 1; });
    for (const int v : blocks) EXPECT_EQ(v, 1);
    // Inside a region of 2: each thread does all the items itself.
    std::vector<int> inner(static_cast<std::size_t>(min) + 1, 0);
#pragma omp parallel num_threads(2)
    qel::each_cell(1L, min, work_kind::light_cells, [&](long i) {
#pragma omp atomic
        inner[static_cast<std::size_t>(i)] += 1;
    });
    for (long i = 1; i <= min; ++i) ASSERT_EQ(inner[static_cast<std::size_t>(i)], 2) << i;
}

// Region forms: a single section runs once and its barrier holds; a flag
// raised by any one thread is seen after the region.
TEST(TeamRegionForms, SingleOnceFlagSeen) {
    for (const int nthreads : {1, 2, 4}) {
        SCOPED_TRACE(nthreads);
        const int n = 500;
        std::vector<int> a(n, 0), b(n, 0);
        int singles = 0, nowait_singles = 0;
        qel::team_flag odd, never;
        qel::team_region(nthreads, [&] {
            qel::team_single([&] {
                singles += 1;
                for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i)] = i;
            });
            // Every value the single section wrote is in place.
            qel::team_for_nowait(0, n - 1, [&](int i) {
                b[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(n - 1 - i)];
                if (i == 333) odd.raise();
            });
            qel::team_single_nowait([&] { nowait_singles += 1; });
        });
        EXPECT_EQ(singles, 1);
        EXPECT_EQ(nowait_singles, 1);
        for (int i = 0; i < n; ++i) ASSERT_EQ(b[static_cast<std::size_t>(i)], n - 1 - i);
        EXPECT_TRUE(odd.raised());
        EXPECT_FALSE(never.raised());
    }
}

// Reductions: counts, extremes, an or and an extreme with its cell give the
// serial answer on any team (one larger than the merge slots included), with
// either sharing of the items.
TEST(ReduceCells, SameAnswerOnAnyTeam) {
    using qel::work_kind;
    const long n = 3 * qel::team_min_items(work_kind::heavy_cells) + 7;
    const auto value = [](long i) { return static_cast<int>((i * 7919) % 1000) - 500; };
    struct extreme {
        int v = 0;
        long at = 0;
    };
    for (const int threads : {1, 3, qel::reduce_slots + 1}) {
        SCOPED_TRACE(threads);
        const qel::run_threads_scope scope(threads);
        const auto count = qel::reduce_cells(
            1L, n, work_kind::heavy_cells, 0L, [&](long& c, long i) { c += value(i) > 0 ? 1 : 0; }, qel::add_into);
        const int hi = qel::reduce_cells(
            1L, n, work_kind::heavy_cells, -1000, [&](int& m, long i) { m = std::max(m, value(i)); }, qel::max_into);
        const int lo = qel::reduce_cells<qel::shares::as_free>(
            1L, n, work_kind::heavy_cells, 1000, [&](int& m, long i) { m = std::min(m, value(i)); }, qel::min_into);
        const bool found = qel::reduce_cells(
            1L, n, work_kind::heavy_cells, false, [&](bool& f, long i) { f = f || value(i) == 499; }, qel::or_into);
        const bool none = qel::reduce_cells(
            1L, n, work_kind::heavy_cells, false, [&](bool& f, long i) { f = f || value(i) == 500; }, qel::or_into);
        // The largest value at its first cell.
        const extreme top = qel::reduce_cells(
            1L, n, work_kind::heavy_cells, extreme{},
            [&](extreme& e, long i) {
                if (value(i) > e.v) e = extreme{value(i), i};
            },
            [](extreme& r, const extreme& e) {
                if (e.v > r.v || (e.v == r.v && e.at < r.at)) r = e;
            });
        long want_count = 0, want_at = 0;
        int want_hi = -1000, want_lo = 1000;
        for (long i = 1; i <= n; ++i) {
            want_count += value(i) > 0 ? 1 : 0;
            if (value(i) > want_hi) {
                want_hi = value(i);
                want_at = i;
            }
            want_lo = std::min(want_lo, value(i));
        }
        EXPECT_EQ(count, want_count);
        EXPECT_EQ(hi, want_hi);
        EXPECT_EQ(lo, want_lo);
        EXPECT_TRUE(found);
        EXPECT_FALSE(none);
        EXPECT_EQ(top.v, want_hi);
        EXPECT_EQ(top.at, want_at);
    }
}

}  // namespace
