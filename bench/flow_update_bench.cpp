// The close of a flow time step (copy of the previous time levels) on a
// Cartesian grid of 400 x 300 = 1.2e5 cells, with the two-level and the
// three-level scheme.
#include <benchmark/benchmark.h>

#include "hydro/flow_state_alloc.hpp"
#include "run/flow_update.hpp"

namespace {

using namespace qel;

struct update_case {
    grid_geom g;
    hydro_params hp;
    flow_ctrl fc;
    flow_state fs;
    sed_params sp;
    sed_state ss;
    sal_params salp;
    sal_state sal;

    explicit update_case(float weighting) {
        const int n = 400 * 300;
        g.ncells = n;
        g.ncells_total = n + 2 * (400 + 300);
        g.nmaxfaces = 4;
        fc.weighting = weighting;
        fc.dtime = 2.0f;
        hydro_alloc(g, hp, fc, fs);
        for (int i = 1; i <= g.ncells_total; ++i) {
            fs.u(i) = 0.001f * static_cast<float>(i % 97);
            fs.p(i) = 9.81f;
            fs.h(i) = 2.0f;
        }
    }
};

void BM_flow_update_two_level(benchmark::State& state) {
    update_case c(-1.0f);
    for (auto _ : state) {
        flow_update(c.g, c.fc, c.fs, c.sp, c.ss, c.salp, c.sal);
        benchmark::DoNotOptimize(c.fs.u1.data());
    }
    state.SetItemsProcessed(state.iterations() * c.g.ncells_total);
}
BENCHMARK(BM_flow_update_two_level);

void BM_flow_update_three_level(benchmark::State& state) {
    update_case c(0.5f);
    for (auto _ : state) {
        flow_update(c.g, c.fc, c.fs, c.sp, c.ss, c.salp, c.sal);
        benchmark::DoNotOptimize(c.fs.u2.data());
    }
    state.SetItemsProcessed(state.iterations() * c.g.ncells_total);
}
BENCHMARK(BM_flow_update_three_level);

}  // namespace
