// The sediment work at open boundaries and the wave-induced transport on
// the 500 x 500 (250,000-cell) basin, 3 m deep, with three size classes
// (0.15, 0.3 and 0.8 mm) in a graded bed, open on its west side (a flux
// boundary, water entering) and its east side (a water-level boundary,
// water leaving): 2 x 500 boundary cells. Constant waves (run mode 5) from
// a direction that turns across the basin and a potential wave-induced
// rate that varies over it. At 1 and 8 threads, one call of each:
//   the boundary inflow distribution (sed_inflow_dist),
//   the ghost cells' bed (sed_bnd_bedchange),
//   the wave-induced transport and its divergence (sed_wave_transport).
// Counters: seconds per call of each part. Compare with BM_FlowStep/0/1
// and /0/8 of the same run.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "bench_grids.hpp"
#include "bench_model.hpp"
#include "control/messages.hpp"
#include "grid/grid_defaults.hpp"
#include "run/model.hpp"
#include "run/sediment_step.hpp"
#include "sediment/sed_boundary_inflow.hpp"
#include "sediment/sed_init.hpp"
#include "sediment/sed_wave_transport.hpp"

namespace {

constexpr int basin_cells = 500;

// The two open strings: every cell of the west column (face 4) and of the
// east column (face 2), south to north.
void open_sides(const qel::grid_geom& g, qel::bnd_state& bs) {
    bs.nbndstr = 2;
    bs.bndstr.assign(2, qel::bnd_ghost{});
    const int side_face[2] = {4, 2}, side_col[2] = {1, basin_cells};
    const qel::bnd_kind kind[2] = {qel::bnd_kind::flux, qel::bnd_kind::wse};
    for (int s = 0; s < 2; ++s) {
        qel::bnd_ghost& r = bs.bndstr(s + 1);
        r.bkind = kind[s];
        r.nbcells = basin_cells;
        r.bcells.assign(basin_cells, 0);
        r.bfaces.assign(basin_cells, side_face[s]);
        int j = 0;
        for (int i = 1; i <= g.ncells; ++i)
            if (g.cell_i(i) == side_col[s]) r.bcells(++j) = i;
    }
}

std::unique_ptr<qel::model> boundary_basin() {
    using namespace qel;
    auto mp = std::make_unique<model>();
    model& m = *mp;
    bench::model_defaults(m, 10.0f);
    grid_geom& g = m.grid;
    grid_defaults(g);
    bench::square_basin(g, basin_cells);
    bench::closed_basin_init(m);
    open_sides(g, m.bnd);
    flow_state& fs = m.flow;
    bench::flow_operators_init(m);
    fs.iwet1 = fs.iwet;
    fs.h1 = fs.h;
    // 0.5 m/s from west to east through the open sides: 15 m^3/s per face;
    // the ghosts of open faces are wet
    for (int s = 1; s <= 2; ++s) {
        const bnd_ghost& r = m.bnd.bndstr(s);
        for (int j = 1; j <= r.nbcells; ++j) {
            fs.flux(r.bfaces(j), r.bcells(j)) = s == 1 ? -15.0f : 15.0f;
            fs.iwet(g.cell2cell(r.bfaces(j), r.bcells(j))) = 1;
        }
    }
    for (int i = 1; i <= g.ncells; ++i) {
        fs.u(i) = 0.5f;
        fs.v(i) = 0.0f;
        fs.uv(i) = 0.5f;
    }

    sed_params& sp = m.sed;
    bench::three_class_bed(sp, 3);
    sp.sed_formula = sedform_lundvarl;
    sp.const_wave_on = true;
    sp.const_wave_hgt = 1.0f;
    sp.const_wave_per = 8.0f;
    sp.wave_sed_on = true;
    sed_init({g, m.hydro, m.ctrl, m.structs, m.run, m.waves, fs.h, m.bnd}, sp, m.sedst);

    // Waves turning across the basin; a potential rate that varies over it.
    const float len = 10.0f * basin_cells;
    for (int i = 1; i <= g.ncells; ++i) {
        const float x = g.x(i) / len, y = g.y(i) / len;
        const float dir = 0.5f + 1.5f * x * y;
        m.waves.wunitx(i) = std::cos(dir);
        m.waves.wunity(i) = std::sin(dir);
        for (int k = 1; k <= 3; ++k)
            m.sedst.QwsP(i, k) = 0.01f * (1.0f + 0.5f * std::sin(6.0f * x) * std::cos(4.0f * y)) / k;
        m.sedst.CtstarP(i, 1) = 0.1f;
    }
    return mp;
}

void BM_SedBoundary(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const int saved_threads = omp_get_max_threads();
    qel::diag_set_file("/dev/null");
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    auto m = boundary_basin();
    qel::sed_step_env e = qel::sediment_env(*m);
    omp_set_num_threads(threads);
    double t_inflow = 0.0, t_bed = 0.0, t_wave = 0.0, calls = 0.0;
    for (auto _ : state) {
        const double t0 = omp_get_wtime();
        qel::sed_inflow_dist(e, m->sed, m->sedst);
        const double t1 = omp_get_wtime();
        qel::sed_bnd_bedchange(e, m->sed, m->sedst);
        const double t2 = omp_get_wtime();
        // Sb grows by the small divergence at each call; nothing resets it
        qel::sed_wave_transport(e, m->sed, m->sedst);
        const double t3 = omp_get_wtime();
        t_inflow += t1 - t0;
        t_bed += t2 - t1;
        t_wave += t3 - t2;
        calls += 1.0;
        sink.str("");
    }
    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    omp_set_num_threads(saved_threads);
    state.counters["threads"] = threads;
    state.counters["inflow_s"] = t_inflow / calls;
    state.counters["bedcopy_s"] = t_bed / calls;
    state.counters["wave_s"] = t_wave / calls;
}

}  // namespace

BENCHMARK(BM_SedBoundary)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
