// The salinity step sal_imp on a closed 500 x 500 (250,000-cell) basin of
// 10 m cells, 3 m deep, with a salinity front across it, a steady rotating
// current (face fluxes of a divergence-free stream function) and a face
// eddy viscosity of 0.5 m^2/s; GMRES, upwind advection (case 0) or HLPA
// (case 1). The tolerance is set below reach so that every step runs its
// full 30 iterations (at least six are always run). Counters: seconds per
// step, and the shares of the coefficient assembly with bound_sal and of
// the iterations. Each case runs at 1, 2, 4 and all threads.
// BM_SalCoefficients times the assembly and bound_sal alone.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "control/messages.hpp"
#include "control/run_control.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/grid_defaults.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/implicit/deferred_correction.hpp"
#include "numerics/der_op.hpp"
#include "numerics/interp_state.hpp"
#include "numerics/solver.hpp"
#include "transport/sal_step.hpp"

namespace {

constexpr int n_side = 500;
constexpr float cell = 10.0f;
constexpr float depth = 3.0f;

struct sal_basin {
    qel::grid_geom g;
    qel::flow_ctrl ctrl;
    qel::flow_state fs;
    qel::mat1<float> visk;
    qel::run_control rc;
    qel::solver_mod sm;
    qel::deferred_state defcor;
    qel::interp_state interp;
    qel::der_state ders;
    qel::sal_params sp;
    qel::sal_state ss;
};

std::unique_ptr<sal_basin> make_basin(int scheme) {
    auto b = std::make_unique<sal_basin>();
    qel::grid_geom& g = b->g;
    qel::grid_defaults(g);
    g.ncells_i = g.ncells_j = n_side;
    g.ncells_full = n_side * n_side;
    g.coords_i.assign(n_side, 0.0f);
    g.coords_j.assign(n_side, 0.0f);
    for (int i = 1; i <= n_side; ++i) g.coords_i(i) = g.coords_j(i) = cell * static_cast<float>(i);
    g.celltype_full.assign(static_cast<std::size_t>(g.ncells_full), 1);
    g.depth_full.assign(static_cast<std::size_t>(g.ncells_full), depth);
    qel::cart_connectivity(g);
    qel::geometry_cart(g);

    const std::size_t nt = static_cast<std::size_t>(g.ncells_total),
                      nf = static_cast<std::size_t>(g.nmaxfaces);
    qel::solver_default(b->ctrl, b->sm);
    b->ctrl.isolver = qel::solver_gmres;
    b->ctrl.nsweep(qel::var_sal) = 3;
    b->ctrl.advection_scheme = scheme;
    b->ctrl.time_levels = 1;
    b->ctrl.dtime = 10.0f;
    qel::solver_alloc(g, b->ctrl, b->sm);
    qel::flow_state& fs = b->fs;
    fs.iwet.assign(nt, 0);
    for (int i = 1; i <= g.ncells; ++i) fs.iwet(i) = 1;
    fs.h.assign(nt, depth);
    fs.h1.assign(nt, depth);
    fs.hk.resize(nf, nt, depth);
    fs.flux.resize(nf, nt, 0.0f);
    fs.acoef.resize(nf, nt, 0.0f);
    fs.su.assign(nt, 0.0f);
    fs.sp.assign(nt, 0.0f);
    b->visk.resize(nf, nt, 0.5f);
    qel::deferred_alloc(g, b->defcor);
    // Face flux from the stream function psi = A sin(pi x/L) sin(pi y/L):
    // the flux through a face is the difference of psi at its two ends, so
    // every cell's fluxes sum to zero and the walls carry none.
    const float len = cell * n_side, amp = 0.3f * depth * len / 3.14159265f;
    const auto psi = [&](float x, float y) {
        return amp * std::sin(3.14159265f * x / len) * std::sin(3.14159265f * y / len);
    };
    for (int i = 1; i <= g.ncells; ++i) {
        const float x0 = g.x(i) - 0.5f * cell, x1 = g.x(i) + 0.5f * cell;
        const float y0 = g.y(i) - 0.5f * cell, y1 = g.y(i) + 0.5f * cell;
        for (int k = 1; k <= g.ncface(i); ++k) {
            float q = 0.0f;
            switch (g.face_dir(k, i)) {
                case qel::side_north:
                    q = psi(x0, y1) - psi(x1, y1);
                    break;
                case qel::side_east:
                    q = psi(x1, y1) - psi(x1, y0);
                    break;
                case qel::side_south:
                    q = psi(x1, y0) - psi(x0, y0);
                    break;
                case qel::side_west:
                    q = psi(x0, y0) - psi(x0, y1);
                    break;
                default:
                    break;
            }
            fs.flux(k, i) = -q;
        }
    }
    qel::sal_default(b->sp);
    b->sp.calc_sal = true;
    b->sp.sal_tol = -1.0f;
    b->ss.sal.assign(nt, 0.0f);
    for (int i = 1; i <= g.ncells_total; ++i) b->ss.sal(i) = g.x(i) < 0.5f * len ? 30.0f : 10.0f;
    b->ss.sal1 = b->ss.sal;
    for (qel::vec1<float>* a : {&b->ss.dsalx, &b->ss.dsaly, &b->ss.susal, &b->ss.rssal}) a->assign(nt, 0.0f);
    return b;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Console and log quiet while a benchmark runs.
struct quiet {
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    quiet() { qel::diag_set_file("/dev/null"); }
    ~quiet() { std::cout.rdbuf(saved); }
};

void BM_SalImp(benchmark::State& state) {
    const int scheme = state.range(0) == 0 ? 1 : 5;
    const int threads = static_cast<int>(state.range(1));
    omp_set_num_threads(threads);
    quiet q;
    auto b = make_basin(scheme);
    double t_assembly = 0.0, t_total = 0.0;
    int steps = 0;
    for (auto _ : state) {
        const double t0 = now();
        qel::coeffsourcesink_sal(b->g, b->ctrl, b->fs, b->visk, qel::conv_upwind, 1.0f, b->ss, b->fs.acoef,
                                 b->fs.sp, b->ss.susal);
        qel::bound_sal(b->g, b->fs.iwet, b->fs.flux, b->sp, b->ss, b->fs.acoef, b->fs.sp);
        const double t1 = now();
        qel::sal_step_env e{b->g,      b->ctrl,   b->fs,   b->visk, b->rc,   b->sm,
                            b->defcor, b->interp, b->ders, 0,       nullptr, {}};
        qel::sal_imp(e, b->sp, b->ss);
        const double t2 = now();
        b->ss.sal1 = b->ss.sal;
        t_assembly += t1 - t0;
        t_total += t2 - t1;
        ++steps;
    }
    state.counters["s_per_step"] = t_total / steps;
    state.counters["iters"] = b->ss.last_iter;
    state.counters["assembly_ms"] = 1000.0 * t_assembly / steps;
}
BENCHMARK(BM_SalImp)
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}})
    ->ArgNames({"hlpa", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_SalCoefficients(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    quiet q;
    auto b = make_basin(1);
    for (auto _ : state) {
        qel::coeffsourcesink_sal(b->g, b->ctrl, b->fs, b->visk, qel::conv_upwind, 1.0f, b->ss, b->fs.acoef,
                                 b->fs.sp, b->ss.susal);
        qel::bound_sal(b->g, b->fs.iwet, b->fs.flux, b->sp, b->ss, b->fs.acoef, b->fs.sp);
        benchmark::DoNotOptimize(b->fs.acoef.data());
    }
}
BENCHMARK(BM_SalCoefficients)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
