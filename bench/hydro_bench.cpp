// Wetting and drying and the step statistics on a grid of 120,000 cells
// with a sloping beach, so that every rule has wet, dry and shallow cells.
#include <benchmark/benchmark.h>

#include <cmath>

#include "../tests/support/test_grids.hpp"
#include "hydro/flow_state_alloc.hpp"
#include "hydro/step_stats.hpp"
#include "hydro/wetting_drying.hpp"

namespace {

// Both benchmarks build their own beach, so neither sees the flags the other leaves. The
// constructor sets the bed, the velocity and the old wet flags; the water level stays as
// hydro_alloc leaves it.
struct beach {
    qel::grid_geom g = qel::testgrid::cart_grid({.nx = 400, .ny = 300});
    qel::hydro_params hp;
    qel::flow_ctrl fc;
    qel::flow_state fs;
    qel::wetdry_links links;
    qel::wetdry_work work;
    explicit beach(bool narrow) {
        hp.narrowchannels = narrow;
        fc.dtime = 10.0f;
        qel::hydro_alloc(g, hp, fc, fs);
        for (int i = 1; i <= g.ncells_total; ++i) {
            const float x = g.x(i), y = g.y(i);
            // The mean bed rises from -2 to 0 over 2000 of x, and the ripple of up to 0.3 makes
            // the zero line wander between about 1700 and 2300.
            g.zb(i) = -2.0f + x / 1000.0f + 0.3f * std::sin(y / 70.0f) * std::cos(x / 90.0f);
            fs.u(i) = 0.2f;
            // Cells 5, 10, 15, ... were dry at the previous level, wherever they lie on the slope.
            fs.iwet1(i) = (i % 5 == 0) ? 0 : 1;
        }
        // The western edge is open.
        const int n = g.ncells_j;
        links.obcells.assign(static_cast<std::size_t>(n), 0);
        links.obfaces.assign(static_cast<std::size_t>(n), 4);
        for (int j = 1; j <= n; ++j) links.obcells(j) = qel::testgrid::cart_cell(g, 1, j);
    }
};

void BM_flow_wetdry(benchmark::State& state) {
    beach b(state.range(0) != 0);
    for (auto _ : state) {
        qel::flow_wetdry(b.g, b.hp, b.links, b.fs, b.work, 0);
        benchmark::DoNotOptimize(b.fs.iwet.data());
    }
    state.SetItemsProcessed(state.iterations() * b.g.ncells);
}
BENCHMARK(BM_flow_wetdry)->Arg(0)->Arg(1)->ArgName("narrowchannels");

void BM_flow_step_stat(benchmark::State& state) {
    beach b(true);
    // One untimed pass sets the wet flags before the statistics are taken.
    qel::flow_wetdry(b.g, b.hp, b.links, b.fs, b.work, 0);
    qel::step_stats st;
    for (auto _ : state) {
        qel::flow_step_stat(b.g, b.fc, b.fs, st, 0);
        benchmark::DoNotOptimize(st.stat_cr);
    }
    state.SetItemsProcessed(state.iterations() * b.g.ncells);
}
BENCHMARK(BM_flow_step_stat);

}  // namespace
