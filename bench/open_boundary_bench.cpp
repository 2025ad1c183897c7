// Open-boundary terms of the flow step on a 500 x 500 basin (250,000 cells)
// with a discharge string along its west edge and a tidal string along its
// east edge, one cell in twenty dry: the momentum conditions (bound_uv, whose
// dry-cell and wall-friction pass visits every cell), the pressure-correction
// conditions (bound_pp, dry-cell rows), the discharge distribution and the
// forcing update (eight constituents). Arguments: thread count.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "bench_grids.hpp"
#include "boundary/bnd_ghost.hpp"
#include "boundary/boundary_hooks.hpp"
#include "forcing/met_state.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "hydro/flow_state_alloc.hpp"
#include "numerics/der_setup.hpp"
#include "numerics/interp_face.hpp"

namespace {

// Times the open-boundary routines on one basin filled by hand. The constructor sizes the grid and
// flow arrays, sets simple fields, then describes the two boundary strings and builds the ghost
// lists; env() gathers what the boundary calls take besides grid, strings and flow state. The
// three benchmarks share the instance from shared() and do not reset it, so a call starts from the
// arrays the previous one left. The loops do not advance the time either, so the forcing keeps to
// the hour set here.
struct open_basin {
    qel::grid_geom g;
    qel::hydro_params hp;
    qel::flow_ctrl fc;
    qel::flow_state fs;
    qel::interp_state is;
    qel::der_settings dset;
    qel::der_state ds;
    qel::bnd_state bs;
    qel::fric_params fp;
    qel::fric_state fr;
    qel::met_state met;
    qel::wave_forcing waves;

    open_basin() {
        const int n = 500;
        qel::bench::square_basin(g, n);
        fc.dtime = 5.0f;
        fc.skewcor = false;
        qel::hydro_alloc(g, hp, fc, fs);
        hp.fcor.assign(static_cast<std::size_t>(g.ncells_total), 1.0e-4f);
        qel::node_interp_setup(g, is);
        qel::der_coef_init(dset, g, fc.skewcor, qel::wet_flags{fs.iwet, fs.iwet1}, is, ds);
        const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
        fr.cfrict.assign(nt, 0.003f);
        fr.rough_len.assign(nt, 0.001f);
        fr.manning_n.assign(nt, 0.025f);
        for (int i = 1; i <= g.ncells_total; ++i) {
            // Cells 20, 40, 60 and so on are dry, 12,500 of the 250,000; entries past ncells stay
            // wet.
            fs.iwet(i) = i <= g.ncells && i % 20 == 0 ? 0 : 1;
            // Gravity times a ripple of 0.1 m; its period of 2 pi / 0.001 is about 6283 cells, or
            // 12.6 rows.
            fs.p(i) = 9.81f * 0.1f * std::sin(0.001f * static_cast<float>(i));
            fs.h(i) = 3.0f;
            fs.u(i) = 0.2f;
            fs.v(i) = 0.05f;
        }
        fs.hk.fill(3.0f);
        fs.visk.fill(0.5f);
        fs.flux.fill(0.1f);
        fs.acoef.fill(1.0f);
        // West edge: discharge; east edge: eight constituents.
        bs.qstr.resize(1);
        bs.tidestr.resize(1);
        qel::bnd_flux& q = bs.qstr(1);
        qel::bnd_tide& t = bs.tidestr(1);
        q.nbcells = t.nbcells = n;
        // Faces count from 1, so a 0 left in bfaces means the search below found no face for that
        // row.
        for (qel::vec1<int>* a : {&q.bcells, &q.bfaces, &t.bcells, &t.bfaces}) a->assign(n, 0);
        for (int j = 1; j <= n; ++j) {
            // Cells are numbered row by row: row 2 has its west cell at 501 and its east cell at
            // 1000.
            const int w = 1 + (j - 1) * n, e = j * n;
            q.bcells(j) = w;
            t.bcells(j) = e;
            // The wanted face has a neighbour numbered past ncells and a normal pointing west. A
            // corner cell has a second boundary face, which the normal test rejects.
            for (int k = 1; k <= g.ncface(w); ++k)
                if (g.cell2cell(k, w) > g.ncells && g.fnx(k, w) < -0.99f) q.bfaces(j) = k;
            for (int k = 1; k <= g.ncface(e); ++k)
                if (g.cell2cell(k, e) > g.ncells && g.fnx(k, e) > 0.99f) t.bfaces(j) = k;
        }
        q.qconst = 500.0f;
        q.convcoef = 0.667f;
        q.qangle = q.qangle_card = qel::bnd_unset;
        t.nconst = 8;
        for (qel::vec1<float>* a : {&t.tcamp, &t.tcspeed, &t.tcphase, &t.tcfact, &t.tceqarg})
            a->assign(8, 0.1f);
        // One row per string cell and one column per constituent, so the 8 must agree with nconst
        // and the arrays above.
        t.tcphlag.resize(static_cast<std::size_t>(n), 8, 0.0f);
        for (qel::vec1<float>* a : {&t.wse0, &t.wsebnd, &t.wsegcell})
            a->assign(static_cast<std::size_t>(n), 0.0f);
        t.nodalcor = true;
        qel::bnd_ghost_lists(g, bs);
        fc.ramp = 1.0f;
        fc.timehrs = 3.0f;
    }
    qel::bnd_step_env env() const { return {hp, fp, fr, met, waves, ds, 2, 3}; }
};

open_basin& shared() {
    static open_basin b;
    return b;
}

void BM_bound_uv(benchmark::State& state) {
    open_basin& b = shared();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qel::bound_uv(b.g, b.env(), b.bs, b.fs);
        benchmark::DoNotOptimize(b.fs.spu.data());
    }
    state.SetItemsProcessed(state.iterations() * b.g.ncells);
}
// Wall-clock time shows the gain from threads; the default CPU time counts the main thread alone.
BENCHMARK(BM_bound_uv)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_bound_pp(benchmark::State& state) {
    open_basin& b = shared();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qel::bound_pp(b.g, b.env(), b.bs, b.fs);
        benchmark::DoNotOptimize(b.fs.su.data());
    }
    state.SetItemsProcessed(state.iterations() * b.g.ncells);
}
BENCHMARK(BM_bound_pp)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_flux_distribute_and_update(benchmark::State& state) {
    open_basin& b = shared();
    for (auto _ : state) {
        qel::bnd_update(b.g, b.fc, b.bs);
        qel::flux_distribute(b.g, b.fr, b.bs, b.fs);
        qel::flux_face_fluxes(b.g, b.bs, b.fs);
        benchmark::DoNotOptimize(b.fs.flux.data());
    }
    // Items here are string cells, 500 on each edge, so the rate is not comparable with the
    // per-cell rates above.
    state.SetItemsProcessed(state.iterations() * 2 * 500);
}
BENCHMARK(BM_flux_distribute_and_update)->Unit(benchmark::kMicrosecond);

}  // namespace
