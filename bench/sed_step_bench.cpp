// The sediment step (sed_imp) on the 500 x 500 (250,000-cell) basin, 3 m
// deep, under a circulating current of up to about 0.6 m/s (face fluxes of a
// transport stream function, the bed stress of that current): three size
// classes (0.15, 0.3 and 0.8 mm) in a graded bed of five layers, LUND-VARL
// capacity, the exponential total-load correction, slope diffusion and
// avalanching on, the iteration limit the set-up gives this grid. At 1 and
// 8 threads; compare with BM_FlowStep/0/1 and /0/8 of the same run.
// Counters: seconds per step, iterations per step, class solves per step
// (and how many of them were refined in mixed precision)
// and the shares of the step: class solves, work before the iteration, bed
// terms of the iterations, the iterations' other work, work after them.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <numbers>
#include <sstream>

#include "../tests/support/stream_current.hpp"
#include "bench_grids.hpp"
#include "bench_model.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/debug_cards.hpp"
#include "control/messages.hpp"
#include "flow/deferred_correction.hpp"
#include "flow/face_values.hpp"
#include "flow/imp_state.hpp"
#include "forcing/met_cards.hpp"
#include "grid/grid_defaults.hpp"
#include "hydro/bed_stress.hpp"
#include "hydro/face_flux_init.hpp"
#include "hydro/hydro_defaults.hpp"
#include "hydro/hydro_init.hpp"
#include "hydro/wetting_drying.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/der_setup.hpp"
#include "numerics/interp_face.hpp"
#include "run/flow_update.hpp"
#include "run/model.hpp"
#include "run/sediment_step.hpp"
#include "run/time_step_control.hpp"
#include "sediment/sed_init.hpp"

namespace {

constexpr int basin_cells = 500;
constexpr int timed_steps = 3;

// psi = Q sin(pi x/L) sin(pi y/L) (m^3/s), zero on the walls.
double psi(double x, double y) {
    constexpr double len = 10.0 * basin_cells, q = 2500.0;
    return q * std::sin(std::numbers::pi * x / len) * std::sin(std::numbers::pi * y / len);
}

// Face fluxes psi(b) - psi(a) along each face (outward normal on the right)
// and the cell velocities of the same current.
void circulating_current(const qel::grid_geom& g, qel::flow_state& fs) {
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) {
            const double nx = g.fnx(k, i), ny = g.fny(k, i), hl = 0.5 * g.ds(k, i);
            const double mx = g.x(i) + 0.5 * nx * g.cell_dx(i), my = g.y(i) + 0.5 * ny * g.cell_dy(i);
            fs.flux(k, i) =
                static_cast<float>(psi(mx - ny * hl, my + nx * hl) - psi(mx + ny * hl, my - nx * hl));
        }
    qel::testcurrent::stream_velocities(g, psi, fs, 0.5);
}

std::unique_ptr<qel::model> sediment_basin() {
    using namespace qel;
    auto mp = std::make_unique<model>();
    model& m = *mp;
    bench::model_defaults(m, 10.0f);
    grid_geom& g = m.grid;
    grid_defaults(g);
    bench::square_basin(g, basin_cells);
    bench::closed_basin_init(m);
    flow_state& fs = m.flow;
    bench::flow_operators_init(m);
    fs.iwet1 = fs.iwet;
    der_grad_eval(m.ders, m.ders.grad_op_all, g, 0, g.zb, g.dzbx, g.dzby);
    interp_scal_cell2face(g, m.interp, fs.iwet, m.ctrl.skewcor, g.zb, face_interp_linear, g.zbk, &g.dzbx,
                          &g.dzby);
    flow_grad_interp(g, m.hydro, m.ctrl, m.interp, m.ders, m.der, fs);
    circulating_current(g, fs);
    fric_eval(g, m.hydro, m.fric, m.run.run_mode, false, m.waves, fs, m.fricst);
    flow_eddyvis(g, m.hydro, m.fricst, m.waves, m.run.run_mode, m.interp, m.ev_links, fs, m.ev_work);
    m.imp.visk_face = fs.visk;
    fs.p1 = fs.p;
    fs.h1 = fs.h;

    sed_params& sp = m.sed;
    bench::three_class_bed(sp, 5);
    for (int l = 1; l <= sp.nlayers; ++l) {
        sp.layer(l).thick_mode = 1;
        sp.layer(l).thickness = 0.2f;
    }
    sp.sed_formula = sedform_lundvarl;
    sp.btk_method = 1;
    sp.slope_diff_on = true;
    sp.aval_on = true;
    sed_init({g, m.hydro, m.ctrl, m.structs, m.run, m.waves, fs.h, m.bnd}, sp, m.sedst);
    return mp;
}

void BM_SedStep(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const int saved_threads = omp_get_max_threads();
    qel::diag_set_file("/dev/null");
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    double step_s = 0.0, solve_s = 0.0, solves = 0.0, refined = 0.0, iters = 0.0, steps = 0.0;
    double setup_s = 0.0, iter_s = 0.0, bed_s = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = sediment_basin();
        omp_set_num_threads(threads);
        state.ResumeTiming();
        for (int s = 0; s < timed_steps; ++s) {
            qel::time_step_control(m->ctrl, m->run, m->progress, m->solver.solver_status);
            qel::sediment_step(*m);
            iters += m->sedst.step_iters;
            qel::flow_update(m->grid, m->ctrl, m->flow, m->sed, m->sedst, m->sal, m->salst);
            sink.str("");
        }
        steps += timed_steps;
        step_s += m->sedst.step_seconds;
        solve_s += m->sedst.solve_seconds;
        setup_s += m->sedst.setup_seconds;
        iter_s += m->sedst.iter_seconds;
        bed_s += m->sedst.bed_seconds;
        solves += static_cast<double>(m->sedst.class_solves);
        refined += static_cast<double>(m->sedst.refine.refinements);
        state.counters["maxiter"] = m->sed.sed_maxiter;
    }
    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    omp_set_num_threads(saved_threads);
    state.counters["threads"] = threads;
    state.counters["s_per_step"] = step_s / steps;
    state.counters["iters_per_step"] = iters / steps;
    state.counters["solves_per_step"] = solves / steps;
    // class solves refined in mixed precision (none with the default tolerance)
    state.counters["refined_per_step"] = refined / steps;
    const auto share = [step_s](double t) { return step_s > 0.0 ? t / step_s : 0.0; };
    state.counters["solve_share"] = share(solve_s);
    // the rest of the step: capacities and corrections before the iteration;
    // the bed terms of every iteration; the iteration's other work (sources,
    // corrections, bounds, gradients); the bed update and totals after it
    state.counters["setup_share"] = share(setup_s);
    state.counters["bed_share"] = share(bed_s);
    state.counters["iter_other_share"] = share(iter_s - solve_s - bed_s);
    state.counters["after_share"] = share(step_s - setup_s - iter_s);
}

BENCHMARK(BM_SedStep)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
