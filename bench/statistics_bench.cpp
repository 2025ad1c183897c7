// Statistics on 250,000 cells: one flow-statistics sample (taken at every
// sampling interval of the window), the grid smoothness field written at the
// window's end (a uniform grid with a refined block, where every cell's
// search stops after a few rings of bins), and the nearest-cell search of a
// save point.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <random>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "io/save_points.hpp"
#include "io/statistics_cards.hpp"
#include "io/statistics_flow.hpp"

namespace {

constexpr int side = 500;
constexpr int n_cells = side * side;

// Each benchmark builds its own case before its timing loop, so filling 250,000 cells is not
// timed.
struct stat_bench_case {
    qel::grid_geom g;
    qel::flow_state fs;
    qel::stat_ctl sc;

    stat_bench_case() {
        // The fixed seed gives the same fields in every run, which keeps timings comparable.
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        g.ncells = g.ncells_total = n_cells;
        g.x.resize(n_cells);
        g.y.resize(n_cells);
        g.areap.resize(n_cells);
        g.cell_dx.assign(n_cells, 10.0f);
        g.cell_dy.assign(n_cells, 10.0f);
        g.ncface.assign(n_cells, 0);
        // Up to four neighbours per cell; slots beyond ncface(i) stay 0, which is no cell number
        // since cells count from 1.
        g.cell2cell = qel::mat1<int>(4, n_cells, 0);
        for (qel::vec1<float>* a : {&fs.u, &fs.v, &fs.uv, &fs.eta, &fs.h, &fs.dpx, &fs.dpy, &fs.dux, &fs.duy,
                                    &fs.dvx, &fs.dvy, &fs.rsu, &fs.rsv, &fs.rsp})
            a->resize(n_cells);
        fs.iwet.assign(n_cells, 1);
        // Cells run along x first: cell 501 has col 0 and row 1, so it lies at (0, 10).
        for (int i = 1; i <= n_cells; ++i) {
            const int col = (i - 1) % side, row = (i - 1) / side;
            g.x(i) = 10.0f * static_cast<float>(col);
            g.y(i) = 10.0f * static_cast<float>(row);
            // The block differs in area alone; spacing and neighbours stay those of the uniform
            // grid.
            const bool fine = col >= 100 && col < 200 && row >= 100 && row < 200;
            g.areap(i) = fine ? 25.0f : 100.0f;
            // The count is raised before the write, so slots fill from 1 without gaps. Edge cells
            // skip the missing side: cell 1 gets just 2 and 501.
            if (col < side - 1) g.cell2cell(++g.ncface(i), i) = i + 1;
            if (col > 0) g.cell2cell(++g.ncface(i), i) = i - 1;
            if (row < side - 1) g.cell2cell(++g.ncface(i), i) = i + side;
            if (row > 0) g.cell2cell(++g.ncface(i), i) = i - side;
            for (qel::vec1<float>* a : {&fs.u, &fs.v, &fs.eta, &fs.dpx, &fs.dpy, &fs.dux, &fs.duy, &fs.dvx,
                                        &fs.dvy, &fs.rsu, &fs.rsv, &fs.rsp})
                (*a)(i) = d(rng);
            // The depth stays between 1 and 3, in keeping with iwet being 1 everywhere; uv is
            // derived from u and v so the speed matches its components.
            fs.h(i) = 2.0f + d(rng);
            fs.uv(i) = std::hypot(fs.u(i), fs.v(i));
        }
        // Defaults come first so that they cannot undo the settings below.
        qel::statistics_defaults(sc, "", "bench");
        sc.flow.on = true;
        sc.flow.t_start = 0.0f;
        sc.flow.t_end = 1.0e9f;
        sc.flow.t_interval = 60.0f;
        sc.flow_acc.assign(qel::n_flow_acc, qel::vec1<float>(n_cells, 0.0f));
    }
};

void BM_FlowStatSample(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    stat_bench_case c;
    float t = 0.0f;
    for (auto _ : state) {
        // Time moves on by one t_interval per pass, so a sample falls due each time, the first at
        // t = 60.
        t += 60.0f;
        benchmark::DoNotOptimize(
            qel::flow_stat_sample(c.sc, qel::flow_stat_inputs{c.g, c.fs, nullptr, t, t / 3600.0f, 60.0f}));
    }
    state.SetItemsProcessed(state.iterations() * n_cells);
}
BENCHMARK(BM_FlowStatSample)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_GridSmoothness(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    stat_bench_case c;
    qel::vec1<float> s;
    for (auto _ : state) {
        qel::grid_smoothness(c.g, s);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * n_cells);
}
BENCHMARK(BM_GridSmoothness)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_NearestCell(benchmark::State& state) {
    stat_bench_case c;
    // Built once outside the loop, so the search alone is timed.
    const qel::cell_bins bins(c.g.x, c.g.y, n_cells);
    float p = 0.0f;
    for (auto _ : state) {
        // The point moves along the falling diagonal, so successive searches hit different cells
        // and stay inside the grid. The first, (37.3, 4952.7), is nearest to col 4, row 495, which
        // is cell 247505.
        p = p > 4000.0f ? 0.0f : p + 37.3f;
        benchmark::DoNotOptimize(qel::nearest_cell(bins, c.g.x, c.g.y, p, 4990.0f - p));
    }
}
BENCHMARK(BM_NearestCell)->Unit(benchmark::kMicrosecond);

}  // namespace
