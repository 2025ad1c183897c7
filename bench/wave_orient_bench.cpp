// The working grid of a record (depth with water level on the turned grid,
// cell codes and sizes) on a 1000 x 1000 wave grid, unturned and turned a
// quarter, at 1, 2 and 4 threads; and the boundary weights of a nested
// record of 100 spectra along a boundary of 2500 cells.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "wave/spectrum_points.hpp"
#include "wave/wave_orient.hpp"

namespace {

qel::wave_grid make_grid(int ni, int nj) {
    qel::wave_grid g;
    g.ni = ni;
    g.nj = nj;
    g.dx_arr.allocate(ni, 1, 10.0f);
    g.dy_arr.allocate(nj, 1, 10.0f);
    g.depth_in.allocate(ni, nj, 0.0f);
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) g.depth_in(i, j) = 0.01f * static_cast<float>(i) - 1.0f;
    return g;
}

void BM_WaveWorkingGrid(benchmark::State& state) {
    static qel::wave_grid g = make_grid(1000, 1000);
    const int imod = static_cast<int>(state.range(0));
    const int threads = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        g.imod = imod;
        qel::orient_working_grid(g, 0.25f);
        benchmark::DoNotOptimize(g.depth_wl.data());
        qel::orient_restore(g);
    }
    omp_set_num_threads(threads);
    state.SetItemsProcessed(state.iterations() * 1000 * 1000);
}
BENCHMARK(BM_WaveWorkingGrid)
    ->ArgsProduct({{0, 1}, {1, 2, 4}})
    ->ArgNames({"imod", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_WaveBoundaryWeights(benchmark::State& state) {
    const int nspec = 100;
    qel::wave_grid g = make_grid(3, 2500);
    qel::wave_spectrum_in s;
    qel::spectrum_allocate(s);
    for (int k = 1; k <= nspec; ++k) {
        s.nest_x[static_cast<std::size_t>(k)] = 50.0f * std::sin(0.1f * static_cast<float>(k));
        s.nest_y[static_cast<std::size_t>(k)] = 250.0f * static_cast<float>(k);
        s.nest_e[static_cast<std::size_t>(k)] = 1.0f + 0.01f * static_cast<float>(k);
    }
    qel::spectrum_point_rules r;
    r.nspec = nspec - 2;  // the last two points stand for the corners
    r.nested = true;
    for (auto _ : state) {
        qel::spectrum_bnd_weights(r, g, s);
        benchmark::DoNotOptimize(s.bnd_weight.data());
    }
    state.SetItemsProcessed(state.iterations() * 2500 * nspec);
}
BENCHMARK(BM_WaveBoundaryWeights)->Unit(benchmark::kMicrosecond);

}  // namespace
