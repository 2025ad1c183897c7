// Converting 2e5 points (a parent mesh or a wind grid brought onto the flow
// grid) between NAD83 geographic coordinates and a Lambert state-plane zone,
// a transverse Mercator zone and UTM, one point at a time through the series.
// The thread count is the benchmark's argument; the NAD27 path through the
// package runs on one thread whatever the argument.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <vector>

#include "grid/proj_convert.hpp"

namespace {

using namespace qel;

constexpr int n_points = 200000;

proj_record rec(int datum, int system, int zone, int units) {
    proj_record p;
    p.hdatum = datum;
    p.hsystem = system;
    p.hzone = zone;
    p.hunits = units;
    return p;
}

// Points over Long Island (about 74 W, 40.8 N).
void fill(std::vector<float>& x, std::vector<float>& y) {
    x.resize(n_points);
    y.resize(n_points);
    for (int i = 0; i < n_points; ++i) {
        x[i] = -74.0f + 0.00001f * static_cast<float>(i % 1000);
        y[i] = 40.6f + 0.002f * static_cast<float>(i / 1000);
    }
}

void run(benchmark::State& state, const proj_record& to) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const proj_record geo = rec(to.hdatum, 0, 0, 4);
    std::vector<float> x, y;
    for (auto _ : state) {
        state.PauseTiming();
        fill(x, y);
        state.ResumeTiming();
        proj_convert(geo, to, x, y, 40.8f);
        proj_convert(to, geo, x, y, 40.8f);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * n_points);
    omp_set_num_threads(saved);
}

void BM_proj_state_plane_lambert(benchmark::State& state) {
    run(state, rec(1, 2, 3104, 2));
}
void BM_proj_state_plane_tm(benchmark::State& state) {
    run(state, rec(1, 2, 3101, 2));
}
void BM_proj_utm(benchmark::State& state) {
    run(state, rec(1, 1, 18, 2));
}
void BM_proj_nad27_package(benchmark::State& state) {
    run(state, rec(0, 2, 3104, 1));
}

BENCHMARK(BM_proj_state_plane_lambert)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_proj_state_plane_tm)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_proj_utm)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_proj_nad27_package)->Arg(1)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
