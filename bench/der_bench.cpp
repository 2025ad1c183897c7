// Gradient evaluation, slope limiting and cell-to-face interpolation on a
// stretched Cartesian grid of 400 x 300 = 1.2e5 cells: the per-step hot
// routines of the spatial-derivative module. The gradient evaluation is also
// timed on 1000 x 1000 = 1e6 cells on one thread and on all threads, for the
// speed-up of its parallel loops.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/grid_defaults.hpp"
#include "hydro/flow_state.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/der_setup.hpp"
#include "numerics/interp_face.hpp"

namespace {

using namespace qel;

// Everything one timing needs: the grid, the operators built on it, the input fields and the
// result arrays, so that the timed loops hold only the call under test.
struct der_bench_case {
    grid_geom g;
    interp_state is;
    flow_state fs;
    der_settings s;
    der_state ds;
    vec1<float> phi, gx, gy, u, v, ux, uy, vx, vy;
    mat1<float> phik;

    der_bench_case(int nx, int ny, int scheme, int limiter) {
        // Comes first, so that the defaults cannot overwrite the sizes and coordinates set below.
        grid_defaults(g);
        g.ncells_i = nx;
        g.ncells_j = ny;
        g.ncells_full = nx * ny;
        g.coords_i.assign(static_cast<std::size_t>(nx), 0.0f);
        g.coords_j.assign(static_cast<std::size_t>(ny), 0.0f);
        float s0 = 0.0f;
        // s0 is a running sum of steps between 5 and 15 m, so the coordinates strictly increase:
        // the first is about 10.5 m, the second about 21.5 m.
        for (int i = 1; i <= nx; ++i) g.coords_i(i) = s0 += 10.0f + 5.0f * std::sin(0.1f * i);
        s0 = 0.0f;
        // The same sum with steps between 5 and 11 m; s0 has to be back at zero before it starts.
        for (int j = 1; j <= ny; ++j) g.coords_j(j) = s0 += 8.0f + 3.0f * std::cos(0.07f * j);
        g.celltype_full.assign(static_cast<std::size_t>(g.ncells_full), 1);
        g.depth_full.assign(static_cast<std::size_t>(g.ncells_full), 1.0f);
        cart_connectivity(g);
        geometry_cart(g);
        const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
        // All cells are wet, those past ncells included, in both flag arrays, so no dry cell
        // enters the operator setup.
        fs.iwet.assign(nt, 1);
        fs.iwet1.assign(nt, 1);
        // Has to precede der_coef_init, which takes the interpolation state as input, as it does
        // the scheme and limiter set in between.
        node_interp_setup(g, is);
        s.der_scheme = scheme;
        s.slope_limiter = limiter;
        der_coef_init(s, g, true, wet_flags{fs.iwet, fs.iwet1}, is, ds);
        for (auto* a : {&phi, &gx, &gy, &u, &v, &ux, &uy, &vx, &vy}) a->assign(nt, 0.0f);
        for (int i = 1; i <= g.ncells_total; ++i) {
            phi(i) = std::sin(0.01f * g.x(i)) * std::cos(0.013f * g.y(i));
            // u varies only with x and v only with y, so the exact cross derivatives uy and vx are
            // zero.
            u(i) = std::cos(0.02f * g.x(i));
            v(i) = std::sin(0.017f * g.y(i));
        }
        phik.resize(static_cast<std::size_t>(g.nmaxfaces), nt, 0.0f);
    }
};

void BM_der_grad_eval(benchmark::State& st) {
    // Setup is outside the timed loop; limiter 0 leaves the plain evaluation to compare with
    // BM_der_grad_eval_limited.
    der_bench_case c(400, 300, static_cast<int>(st.range(0)), 0);
    for (auto _ : st) {
        der_grad_eval(c.ds, c.ds.grad_op_wet, c.g, 0, c.phi, c.gx, c.gy);
        benchmark::DoNotOptimize(c.gx.data());
    }
    st.SetItemsProcessed(st.iterations() * c.g.ncells);
}
BENCHMARK(BM_der_grad_eval)->Arg(der_cbgg)->Arg(der_cbwlsfs)->Arg(der_cbfd);

// One grid of 1e6 cells per scheme, built on first use and kept.
der_bench_case& million_cell_case(int scheme) {
    static std::map<int, std::unique_ptr<der_bench_case>> cases;
    // A scheme not seen before gets an empty pointer here, which the next line fills. Later calls,
    // with whatever thread count, reuse the same grid.
    auto& c = cases[scheme];
    if (!c) c = std::make_unique<der_bench_case>(1000, 1000, scheme, 0);
    return *c;
}

// Arguments: scheme, threads (0: all the processors).
void BM_der_grad_eval_1e6(benchmark::State& st) {
    // Fetched before the thread count is changed, so a first build runs with the count in force on
    // entry, not the one being timed.
    der_bench_case& c = million_cell_case(static_cast<int>(st.range(0)));
    const int saved = omp_get_max_threads();
    const int threads = st.range(1) > 0 ? static_cast<int>(st.range(1)) : omp_get_num_procs();
    omp_set_num_threads(threads);
    for (auto _ : st) {
        der_grad_eval(c.ds, c.ds.grad_op_wet, c.g, 0, c.phi, c.gx, c.gy);
        benchmark::DoNotOptimize(c.gx.data());
    }
    // The OpenMP thread count outlives this function; without the reset the benchmarks that follow
    // would run with this one's setting.
    omp_set_num_threads(saved);
    st.SetLabel(std::to_string(threads) + " threads");
    st.SetItemsProcessed(st.iterations() * c.g.ncells);
}
// Wall time is the measure here, since processor time would not show the speed-up from sharing the
// loops among threads.
BENCHMARK(BM_der_grad_eval_1e6)
    ->Args({der_cbgg, 1})
    ->Args({der_cbgg, 2})
    ->Args({der_cbgg, 4})
    ->Args({der_cbgg, 0})
    ->Args({der_cbwlsfs, 1})
    ->Args({der_cbwlsfs, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_der_gradvec_eval(benchmark::State& st) {
    der_bench_case c(400, 300, der_cbgg, 0);
    for (auto _ : st) {
        der_gradvec_eval(c.ds, c.ds.grad_op_wet, c.g, 0, c.u, c.v, c.ux, c.uy, c.vx, c.vy);
        benchmark::DoNotOptimize(c.ux.data());
    }
    st.SetItemsProcessed(st.iterations() * c.g.ncells);
}
BENCHMARK(BM_der_gradvec_eval);

// Evaluation followed by each limiter family.
void BM_der_grad_eval_limited(benchmark::State& st) {
    const int limiter = static_cast<int>(st.range(0));
    der_bench_case c(400, 300, der_cbgg, limiter);
    for (auto _ : st) {
        // The limiter goes in twice, through the settings at setup and as an argument here, and
        // both come from the same variable. The der_cbgg run of BM_der_grad_eval has the same grid
        // and field, so the difference in time is the cost of limiting.
        der_grad_eval(c.ds, c.ds.grad_op_wet, c.g, limiter, c.phi, c.gx, c.gy);
        benchmark::DoNotOptimize(c.gx.data());
    }
    st.SetItemsProcessed(st.iterations() * c.g.ncells);
}
BENCHMARK(BM_der_grad_eval_limited)->Arg(limiter_minmod)->Arg(limiter_bj)->Arg(limiter_lcdv);

void BM_interp_scal_cell2face(benchmark::State& st) {
    der_bench_case c(400, 300, der_cbgg, 0);
    const int mode = static_cast<int>(st.range(0));
    for (auto _ : st) {
        // No gradient is evaluated beforehand, so gx and gy enter with the zeros from the
        // constructor; only the mode differs between the three runs.
        interp_scal_cell2face(c.g, c.is, c.fs.iwet, true, c.phi, mode, c.phik, &c.gx, &c.gy);
        benchmark::DoNotOptimize(c.phik.data());
    }
    st.SetItemsProcessed(st.iterations() * c.g.ncells);
}
BENCHMARK(BM_interp_scal_cell2face)->Arg(face_interp_linear)->Arg(face_interp_wetdry)->Arg(face_interp_recon);

}  // namespace
