// The per-iteration kernels of the implicit flow step on a 500 x 500
// Cartesian grid (250,000 cells) with a wave of water level and a current:
// momentum assembly, face fluxes by momentum interpolation, the pressure-
// correction assembly and the pressure-velocity correction.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_grids.hpp"
#include "boundary/boundary_hooks.hpp"
#include "flow/conv_functions.hpp"
#include "flow/face_fluxes.hpp"
#include "flow/face_values.hpp"
#include "flow/imp_state.hpp"
#include "flow/momentum_assembly.hpp"
#include "flow/pressure_correction.hpp"
#include "flow/pv_correction.hpp"
#include "forcing/met_state.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "hydro/flow_state_alloc.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/wetting_drying.hpp"
#include "numerics/der_setup.hpp"
#include "structures/struct_state.hpp"

namespace {

// One basin serves all four benchmarks, and each leaves its results in fs for the next. The
// constructor goes from grid to storage, then to interpolation and derivative coefficients, then
// to the fields, and last to the gradients, because each stage takes what the earlier ones made.
struct basin {
    qel::grid_geom g;
    qel::hydro_params hp;
    qel::flow_ctrl fc;
    qel::flow_state fs;
    qel::interp_state is;
    qel::der_settings dset;
    qel::der_state ds;
    qel::bnd_state bs;
    qel::struct_state ss;
    qel::imp_state st;
    qel::fric_state fr;
    qel::met_state met;
    qel::run_control rc;
    qel::fric_params fp;
    qel::wave_forcing waves;

    basin() {
        const int n = 500;
        qel::bench::square_basin(g, n);
        fc.dtime = 5.0f;
        // Set before der_coef_init, which takes it as an argument; it also agrees with the flux
        // kernel timed below, the one without skewness correction.
        fc.skewcor = false;
        rc.run_mode = 2;
        qel::hydro_alloc(g, hp, fc, fs);
        hp.fcor.assign(static_cast<std::size_t>(g.ncells_total), 1.0e-4f);
        // Ghost cells are dry at both time levels. This has to precede der_coef_init, which is
        // handed both sets of flags.
        for (int i = g.ncells + 1; i <= g.ncells_total; ++i) fs.iwet(i) = fs.iwet1(i) = 0;
        qel::node_interp_setup(g, is);
        qel::der_coef_init(dset, g, fc.skewcor, qel::wet_flags{fs.iwet, fs.iwet1}, is, ds);
        qel::bnd_init_closed(g, bs);
        qel::imp_alloc(g, st);
        const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
        // No friction routine runs here, so its results are filled in by hand as uniform values.
        fr.cfrict.assign(nt, 0.003f);
        fr.uelwc.assign(nt, 0.2f);
        fr.fric_term.assign(nt, 0.0f);
        fr.bedslope_fac.assign(nt, 1.0f);
        for (int i = 1; i <= g.ncells_total; ++i) {
            const float eta = 0.2f * std::sin(g.x(i) / 700.0f) * std::cos(g.y(i) / 900.0f);
            // p is the water level times 9.81, so the peak level of 0.2 gives 1.962, and the depth
            // is level minus bed: 0.2 over a bed at -10 gives 10.2. Old and new levels start
            // equal, so the flow has no change in time to begin with.
            fs.p(i) = fs.p1(i) = 9.81f * eta;
            fs.h(i) = fs.h1(i) = eta - g.zb(i);
            fs.u(i) = fs.u1(i) = 0.3f * std::cos(g.y(i) / 500.0f);
            fs.v(i) = fs.v1(i) = 0.1f;
        }
        // The bed at a face is the mean of the two cells that share it: -10 and -12 give -11.
        for (int i = 1; i <= g.ncells; ++i)
            for (int k = 1; k <= g.ncface(i); ++k) g.zbk(k, i) = 0.5f * (g.zb(i) + g.zb(g.cell2cell(k, i)));
        fs.visk.fill(0.5f);
        // Comes after the fields and the viscosity are filled, since the gradients are taken from
        // fs.
        qel::flow_grad_interp(g, hp, fc, is, ds, dset, fs);
        qel::flow_srcsnk_static(g, fc, rc, met, {}, {}, fs);
    }
};

basin& shared_basin() {
    static basin b;
    return b;
}

void BM_momentum_assembly(benchmark::State& state) {
    basin& b = shared_basin();
    for (auto _ : state) {
        qel::coeffsourcesink_uv(b.g, b.hp, b.rc, b.met, b.fr, b.fs, qel::conv_exponential);
        benchmark::DoNotOptimize(b.fs.su.data());
    }
    state.SetItemsProcessed(state.iterations() * b.g.ncells);
}
BENCHMARK(BM_momentum_assembly)->Unit(benchmark::kMillisecond);

void BM_face_fluxes(benchmark::State& state) {
    basin& b = shared_basin();
    // The face fluxes by momentum interpolation need the momentum coefficients, so these are
    // assembled once, untimed, and the boundary treatment is applied to them afterwards.
    qel::coeffsourcesink_uv(b.g, b.hp, b.rc, b.met, b.fr, b.fs, qel::conv_upwind);
    qel::bound_uv(b.g, qel::bnd_step_env{b.hp, b.fp, b.fr, b.met, b.waves, b.ds, 2, 1}, b.bs, b.fs);
    for (auto _ : state) {
        qel::imp_flux_prepare(b.g, b.fc, b.fs);
        qel::flow_imp_flux_noskew(b.g, b.is, b.fs);
        benchmark::DoNotOptimize(b.fs.flux.data());
    }
    state.SetItemsProcessed(state.iterations() * b.g.ncells);
}
BENCHMARK(BM_face_fluxes)->Unit(benchmark::kMillisecond);

void BM_pressure_correction_assembly(benchmark::State& state) {
    basin& b = shared_basin();
    for (auto _ : state) {
        // The momentum system is rebuilt before each timed call, so that no iteration starts from
        // what the last pressure-correction assembly left in fs. The pause keeps this work out of
        // the result.
        state.PauseTiming();
        qel::coeffsourcesink_uv(b.g, b.hp, b.rc, b.met, b.fr, b.fs, qel::conv_upwind);
        qel::bound_uv(b.g, qel::bnd_step_env{b.hp, b.fp, b.fr, b.met, b.waves, b.ds, 2, 1}, b.bs, b.fs);
        state.ResumeTiming();
        qel::coefsourcesink_pp(b.g, b.fc, b.is, b.ds, b.dset, b.bs, b.ss, b.st, b.fs);
        benchmark::DoNotOptimize(b.fs.su.data());
    }
    state.SetItemsProcessed(state.iterations() * b.g.ncells);
}
BENCHMARK(BM_pressure_correction_assembly)->Unit(benchmark::kMillisecond);

void BM_pressure_velocity_correction(benchmark::State& state) {
    basin& b = shared_basin();
    qel::coeffsourcesink_uv(b.g, b.hp, b.rc, b.met, b.fr, b.fs, qel::conv_upwind);
    qel::coefsourcesink_pp(b.g, b.fc, b.is, b.ds, b.dset, b.bs, b.ss, b.st, b.fs);
    for (auto _ : state) {
        // A made-up correction stands in for a solve: it runs from 0 to 0.0006 and repeats every 7
        // cells, tiny beside a p of up to 1.96. It is refilled in each iteration, so this loop is
        // part of the measured time.
        for (int i = 1; i <= b.g.ncells; ++i) b.fs.pp(i) = 1.0e-4f * static_cast<float>(i % 7);
        qel::pvfc(b.g, b.hp, b.fc, b.bs, b.ds, b.dset, b.fs);
        benchmark::DoNotOptimize(b.fs.p.data());
    }
    state.SetItemsProcessed(state.iterations() * b.g.ncells);
}
BENCHMARK(BM_pressure_velocity_correction)->Unit(benchmark::kMillisecond);

}  // namespace
