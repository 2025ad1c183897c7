// The salinity step sal_imp on a closed 500 x 500 (250,000-cell) basin of
// 10 m cells, 3 m deep, with a salinity front across it, a steady rotating
// current (face fluxes of a divergence-free stream function) and a face
// eddy viscosity of 0.5 m^2/s; GMRES, upwind advection (case 0) or HLPA
// (case 1). The tolerance is set below reach so that every step runs its
// full 30 iterations (at least six are always run). Counters: seconds per
// step, and the shares of the coefficient assembly with bound_sal and of
// the iterations, and the GMRES cycles per solve on the field's kept
// factors. Each case runs at 1, 2, 4 and all threads.
// BM_SalStep runs the same steps with the cards' default tolerance, so that
// each stops when its residual is met, at 1 and all threads; run it beside
// BM_FlowStep (case 0, the same grid) to compare the two steps.
// BM_SalCoefficients times the assembly and bound_sal alone.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "../tests/transport/sal_case.hpp"
#include "control/messages.hpp"
#include "control/run_control.hpp"
#include "flow/deferred_correction.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/grid_defaults.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_op.hpp"
#include "numerics/interp_state.hpp"
#include "numerics/solver.hpp"
#include "transport/sal_step.hpp"

namespace {

constexpr int n_side = 500;
constexpr float cell = 10.0f;
constexpr float depth = 3.0f;

using sal_basin = qel::saltest::sal_case;

std::unique_ptr<sal_basin> make_basin(int scheme, bool below_reach = true) {
    qel::grid_geom grid;
    qel::grid_defaults(grid);
    grid.ncells_i = grid.ncells_j = n_side;
    grid.ncells_full = n_side * n_side;
    grid.coords_i.assign(n_side, 0.0f);
    grid.coords_j.assign(n_side, 0.0f);
    for (int i = 1; i <= n_side; ++i) grid.coords_i(i) = grid.coords_j(i) = cell * static_cast<float>(i);
    grid.celltype_full.assign(static_cast<std::size_t>(grid.ncells_full), 1);
    grid.depth_full.assign(static_cast<std::size_t>(grid.ncells_full), depth);
    qel::cart_connectivity(grid);
    qel::geometry_cart(grid);

    // Steps of 10 s, the given advection scheme, a face eddy viscosity of 0.5 m^2/s.
    auto b = std::make_unique<sal_basin>(std::move(grid), depth, 10.0f);
    b->ctrl.advection_scheme = scheme;
    b->visk.fill(0.5f);
    const qel::grid_geom& g = b->g;
    qel::flow_state& fs = b->fs;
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
    if (below_reach) b->sp.sal_tol = -1.0f;
    for (int i = 1; i <= g.ncells_total; ++i) b->ss.sal(i) = g.x(i) < 0.5f * len ? 30.0f : 10.0f;
    b->ss.sal1 = b->ss.sal;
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

void sal_steps(benchmark::State& state, bool below_reach) {
    const int scheme = state.range(0) == 0 ? 1 : 5;
    const int threads = static_cast<int>(state.range(1));
    omp_set_num_threads(threads);
    quiet q;
    auto b = make_basin(scheme, below_reach);
    double t_assembly = 0.0, t_total = 0.0;
    int steps = 0;
    for (auto _ : state) {
        // The assembly alone, for its counter: the step assembles again.
        state.PauseTiming();
        const double t0 = now();
        qel::coeffsourcesink_sal(b->g, b->ctrl, b->fs, b->visk, qel::conv_upwind, 1.0f, b->ss, b->fs.acoef,
                                 b->fs.sp, b->ss.susal);
        qel::bound_sal(b->g, b->fs.iwet, b->fs.flux, b->sp, b->ss, b->fs.acoef, b->fs.sp);
        const double t1 = now();
        state.ResumeTiming();
        qel::sal_step_env e = b->env();
        qel::sal_imp(e, b->sp, b->ss);
        const double t2 = now();
        state.PauseTiming();
        b->ss.sal1 = b->ss.sal;
        state.ResumeTiming();
        t_assembly += t1 - t0;
        t_total += t2 - t1;
        ++steps;
    }
    state.counters["s_per_step"] = t_total / steps;
    state.counters["iters"] = b->ss.last_iter;
    state.counters["cycles_per_solve"] =
        b->ss.ilu.solves > 0 ? static_cast<double>(b->ss.ilu.cycles) / static_cast<double>(b->ss.ilu.solves)
                             : 0.0;
    state.counters["assembly_ms"] = 1000.0 * t_assembly / steps;
}
void BM_SalImp(benchmark::State& state) {
    sal_steps(state, true);
}
BENCHMARK(BM_SalImp)
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}})
    ->ArgNames({"hlpa", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_SalStep(benchmark::State& state) {
    sal_steps(state, false);
}
BENCHMARK(BM_SalStep)
    ->ArgsProduct({{0, 1}, {1, omp_get_num_procs()}})
    ->ArgNames({"hlpa", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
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
