// The run-up level of a record with run-up cells (the run-up onto land, the
// setup of cells whose still water lies below the bed) on a 1000 x 1000
// wave grid of a plane beach, in one pass and in the second of two passes
// (which meets the first pass's setup and run-up), at 1, 2 and 4 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>

#include "wave/setup_outputs.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_orient.hpp"

namespace {

constexpr int N = 1000;

// A beach from 10 m to 2 m of dry land, waves of half the depth with setup
// rising towards the shore.
qel::wave_model& beach() {
    static qel::wave_model wm = [] {
        qel::wave_model m;
        qel::wave_grid& g = m.grid;
        g.ni = g.nj = N;
        g.dx = 5.0f;
        g.dx_arr.allocate(N, 1, 5.0f);
        g.dy_arr.allocate(N, 1, 5.0f);
        g.depth_in.allocate(N, N);
        for (int j = 1; j <= N; ++j)
            for (int i = 1; i <= N; ++i) g.depth_in(i, j) = 10.0f - 0.012f * static_cast<float>(i);
        g.depth_still = g.depth_file = g.depth_in;
        g.eta_in.allocate(N, N, 0.0f);
        orient_working_grid(g, 0.0f);
        qel::wave_solver_allocate(m.solver, N, N, 4, 5, 0, 0);
        qel::wave_solver_shape(m.solver, N, N);
        m.opts.irs = 2;
        m.spc.hs0 = 1.0f;
        m.spc.water_level = 0.2f;
        m.state.itms = 1;
        return m;
    }();
    return wm;
}

void fill(qel::wave_model& m) {
    qel::wave_fields& f = m.solver.fields;
    for (int j = 1; j <= N; ++j)
        for (int i = 1; i <= N; ++i) {
            const float h = std::max(m.grid.depth_wl(i, j), 0.0f);
            f.wave_height(i, j) = 0.5f * h;
            f.march_setup(i, j) = h > 0.0f ? 0.02f * (10.0f - h) : 0.0f;
        }
}

void BM_WaveRunupLevel(benchmark::State& state) {
    qel::wave_model& m = beach();
    const bool second = state.range(0) == 1;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        fill(m);
        if (second) {
            m.state.npass = 1;
            qel::wave_runup_step(m);
            fill(m);
        }
        m.state.npass = second ? 2 : 0;
        state.ResumeTiming();
        qel::wave_runup_step(m);
        benchmark::DoNotOptimize(m.runup.runup_level.data());
    }
    omp_set_num_threads(threads);
    state.SetItemsProcessed(state.iterations() * N * N);
}
BENCHMARK(BM_WaveRunupLevel)
    ->ArgsProduct({{0, 1}, {1, 2, 4}})
    ->ArgNames({"second_pass", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
