// The inner loop of the sediment transport capacities: for every cell and
// size class of a 500 x 500 (250,000-cell) field with 3 classes (0.15, 0.3
// and 0.8 mm) and varied depth (1-20 m), current (0-2 m/s) and waves, the
// fall velocity, the critical Shields parameter, the four transport-rate
// functions, the wave-current stress with the Watanabe rate and both
// correction-table look-ups. Quantities of the class alone (fall velocity,
// critical Shields stress, the grain factors of the rates) are worked out
// once per class, as the capacity routines do. At 1 and 8 threads; compare
// with BM_FlowStep case 0 (the same grid size) of the same run:
//   build/bench/qel_bench --benchmark_filter='BM_FlowStep/0/|BM_SedFormulas'
// Counter s_each: seconds per cell and class.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "control/array1.hpp"
#include "sediment/btk_tables.hpp"
#include "sediment/sed_formulas.hpp"

namespace {

constexpr int n_cells = 250000;
constexpr int n_sed = 3;

struct sed_field {
    qel::vec1<float> h, u, uw, tp, phi, cd, ustar, eps;
    qel::vec1<float> d, dstar;
    qel::mat1<float> cap;  // (cell, class)
    qel::sed_consts c;
    qel::btk_tables texp, trouse;
    float rho_s = 2650.0f;
};

sed_field make_field() {
    sed_field f;
    for (auto* a : {&f.h, &f.u, &f.uw, &f.tp, &f.phi, &f.cd, &f.ustar, &f.eps}) a->assign(n_cells, 0.0f);
    for (int i = 1; i <= n_cells; ++i) {
        const float s = static_cast<float>(i % 997) / 996.0f;
        const float r = static_cast<float>(i % 613) / 612.0f;
        f.h(i) = 1.0f + 19.0f * s;
        f.u(i) = 2.0f * r;
        f.uw(i) = 0.8f * (1.0f - s);
        f.tp(i) = 6.0f + 4.0f * r;
        f.phi(i) = 1.5f * s;
        f.cd(i) = 0.002f + 0.002f * r;
        f.ustar(i) = std::sqrt(f.cd(i)) * f.u(i);
        f.eps(i) = 0.01f * f.h(i) * f.ustar(i);
    }
    const float rhow = 1025.0f, nu = 1.1812e-6f;
    f.c.rel_dens_g = (f.rho_s / rhow - 1.0f) * 9.81f;
    f.c.watanabe_a_eff = 0.5f / (rhow * 9.81f);
    f.c.rhow = rhow;
    f.c.viscos = nu;
    const float dstar_fac = std::cbrt(f.c.rel_dens_g) / std::pow(nu, 2.0f / 3.0f);
    f.d = qel::vec1<float>{0.00015f, 0.0003f, 0.0008f};
    f.dstar.assign(n_sed, 0.0f);
    for (int k = 1; k <= n_sed; ++k) f.dstar(k) = f.d(k) * dstar_fac;
    f.cap = qel::mat1<float>(n_cells, n_sed);
    qel::btk_tables_init(1, f.texp);
    qel::btk_tables_init(2, f.trouse);
    return f;
}

// Per-class quantities, worked out once per class as the capacity routines
// do: fall velocity, critical Shields stress and the grain factors of the
// transport rates.
struct sed_class {
    qel::sed_grain g;
    float ws = 0.0f;
    float taucr = 0.0f;
};

// One pass over every cell and class.
void sed_formulas_pass(sed_field& f) {
    const qel::sed_consts& c = f.c;
    sed_class cls[n_sed];
    for (int k = 1; k <= n_sed; ++k) {
        const float d = f.d(k), ds = f.dstar(k);
        sed_class& q = cls[k - 1];
        q.g = qel::sed_grain_of(c, d, 2.0f * d, ds);
        q.ws = qel::fallvel_soulsby(c.viscos, d, ds, 0.0f);
        q.taucr = qel::shields_crit_soulsby(ds) * (f.rho_s - c.rhow) * 9.81f * d;
    }
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n_cells; ++i) {
        const float h = f.h(i), u = f.u(i), cd = f.cd(i), us = f.ustar(i);
        const qel::sed_flow fl = qel::sed_flow_of(h, u);
        const qel::sed_wave wv = qel::sed_wave_of(f.uw(i), f.tp(i), f.phi(i));
        const float x = std::fmin(0.01f, std::exp(-1.0f - 0.4f / std::sqrt(cd)));
        const float tauc = c.rhow * cd * u * u;
        const float eps = std::fmax(f.eps(i), 1.0e-6f), kus = 0.4f * std::fmax(us, 1.0e-6f);
        for (int k = 1; k <= n_sed; ++k) {
            const sed_class& q = cls[k - 1];
            const qel::sed_current s = qel::sed_current_of(q.g, fl, 1.0f);
            const qel::sed_rates a = qel::sedtran_soulsby_c(q.g, s);
            const qel::sed_rates b = qel::sedtran_soulsby_wc(q.g, s, cd, 0.7071068f * wv.uw);
            const qel::sed_rates v = qel::sedtran_vanrijn_c(q.g, s);
            const qel::sed_rates w = qel::sedtran_vanrijn_wc(q.g, s, wv);
            const float tmax = qel::taumax_wave_current(c, q.g, wv, tauc);
            const float qw = qel::sedtran_watanabe(c, u, tmax, q.taucr, 1.0f);
            const float be = qel::btk_table_exp(f.texp, x, h * q.ws / eps);
            const float br = qel::btk_table_rouse(f.trouse, x, q.ws / kus);
            f.cap(i, k) = (a.qb + a.qs + b.qb + b.qs + v.qb + v.qs + w.qb + w.qs + qw) * (be + br);
        }
    }
}

void BM_SedFormulas(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const int saved = omp_get_max_threads();
    static sed_field f = make_field();
    omp_set_num_threads(threads);
    for (auto _ : state) {
        sed_formulas_pass(f);
        benchmark::DoNotOptimize(f.cap.data());
        benchmark::ClobberMemory();
    }
    omp_set_num_threads(saved);
    state.counters["threads"] = threads;
    state.counters["s_each"] =
        benchmark::Counter(static_cast<double>(n_cells) * n_sed,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SedFormulas)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
