// Per-step meteorological work on 4 x 10^5 cells: the station wind and
// Eulerian stress of every cell from four stations, and the Lagrangian
// coefficient from a curve wind, on 1, 2 and 4 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include "forcing/met_init.hpp"
#include "forcing/met_stations.hpp"

namespace {

using namespace qel;

struct met_case {
    grid_geom g;
    met_state ms;
    flow_state fs;
    flow_ctrl fc;
    met_clock clk;

    met_case() {
        const int nx = 800, ny = 500;
        g.ncells = g.ncells_total = nx * ny;
        g.x.assign(g.ncells, 0.0f);
        g.y.assign(g.ncells, 0.0f);
        g.areap.assign(g.ncells, 2500.0f);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // Cells count from 1 along x first: i = 0, j = 1 is cell 801, with its centre at
                // (25, 75).
                g.x(j * nx + i + 1) = 50.0f * i + 25.0f;
                g.y(j * nx + i + 1) = 50.0f * j + 25.0f;
            }
        for (int k = 0; k < 4; ++k) {
            met_station s;
            s.sta_x = 10000.0f * k;
            // The stations alternate between two rows: (0, 0), (10000, 5000), (20000, 0) and
            // (30000, 5000).
            s.sta_y = 5000.0f * (k % 2);
            s.nrec = 48;
            s.sta_t.assign(48, 0.0f);
            s.sta_wx.assign(48, 3.0f + k);
            s.sta_wy.assign(48, -2.0f);
            // Record r holds hour r - 1, so the series covers hours 0 to 47.
            for (int r = 1; r <= 48; ++r) s.sta_t(r) = static_cast<float>(r - 1);
            ms.metsta.push_back(s);
        }
        ms.nmetsta = 4;
        // Needs the cell centres, the station list and its count, all set above.
        metsta_weights(g, ms);
        ms.wndvelx.assign(g.ncells, 0.0f);
        ms.wndvely.assign(g.ncells, 0.0f);
        ms.tauwindx.assign(g.ncells, 0.0f);
        ms.tauwindy.assign(g.ncells, 0.0f);
        ms.wndcoef.assign(g.ncells, 0.001f);
        fs.u.assign(g.ncells, 0.3f);
        fs.v.assign(g.ncells, -0.1f);
        // Halfway between records 13 and 14. The clock never moves, so every pass does the same
        // work.
        clk.timehrs = 12.5f;
        fc.ramp = 1.0f;
    }
};

// One case serves both benchmarks and is built on first use, before any timed loop.
met_case& shared_case() {
    static met_case c;
    return c;
}

void BM_metsta_eval(benchmark::State& state) {
    met_case& c = shared_case();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        metsta_eval(c.g, c.clk, c.ms);
        benchmark::DoNotOptimize(c.ms.tauwindx.data());
    }
    // The thread count is process state; without this the next benchmark would inherit it.
    omp_set_num_threads(saved);
    state.SetItemsProcessed(state.iterations() * c.g.ncells);
}
BENCHMARK(BM_metsta_eval)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

void BM_wind_lagrangian_update(benchmark::State& state) {
    met_case& c = shared_case();
    // The case is shared, so the curve wind is switched on for this benchmark only and off again
    // after the loop. Otherwise a later BM_metsta_eval would find it on.
    c.ms.wnd_curve_on = true;
    c.ms.wndx = 8.0f;
    c.ms.wndy = 3.0f;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        wind_lagrangian_update(c.g, c.fc, c.fs, c.ms);
        benchmark::DoNotOptimize(c.ms.wndcoef.data());
    }
    omp_set_num_threads(saved);
    c.ms.wnd_curve_on = false;
    state.SetItemsProcessed(state.iterations() * c.g.ncells);
}
BENCHMARK(BM_wind_lagrangian_update)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

}  // namespace
