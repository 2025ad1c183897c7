// Bed side of the sediment step on the 500 x 500 basin (250,000 cells),
// 3 classes and 5 bed layers: one graded bed change (bedchangesort, as run
// in every iteration of the step), the layer update after the iteration
// (bedgrad with the mixing layer before it), and avalanching of a bed of
// over-steep bumps (20 iterations a call). At 1 and 8 threads; compare with
// BM_FlowStep case 0 of the same run:
//   build/bench/qel_bench --benchmark_filter='BM_FlowStep/0/|BM_SedBed|BM_SedAval'
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "bench_grids.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "sediment/avalanche.hpp"
#include "sediment/bed_layers.hpp"
#include "sediment/mixing_layer.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"
#include "hydro/wave_forcing.hpp"

namespace {

// Times the bed routines on one made-up bed, built once by bench_state() and shared by the three
// benchmarks. Each passes its work to at_threads(), which fetches the bed before the timed loop,
// sets the thread count and restores it afterwards. The bed-change and layer benchmarks carry the
// sediment state on from call to call, while the avalanche benchmark puts its starting bed level
// back before each call.
constexpr int n_side = 500;
constexpr int n_sed = 3;
constexpr int n_lay = 5;

struct bed_bench {
    qel::grid_geom g;
    qel::flow_state fs;
    qel::flow_ctrl fc;
    qel::sed_params sp;
    qel::sed_state ss;
    qel::wave_forcing wf;
    qel::vec1<float> zb_bumps;
};

bed_bench& bench_state() {
    static bed_bench b = [] {
        bed_bench s;
        qel::bench::square_basin(s.g, n_side);
        const int nt = s.g.ncells_total;
        const auto unt = static_cast<std::size_t>(nt);
        qel::sed_defaults(s.sp);
        s.sp.nsed = n_sed;
        s.sp.single_size = false;
        s.sp.nlayers = n_lay;
        s.sp.morfac = 20.0f;
        // Holds the tangent of the angle, a slope of about 0.625 for 32 degrees, not the angle
        // itself.
        s.sp.repose_angle = std::tan(32.0f * 0.017453292f);
        s.sp.aval_maxiter = 20;
        s.fc.dtime = 5.0f;
        s.fs.iwet.assign(unt, 1);
        s.wf.worb.assign(unt, 0.2f);
        s.wf.wper.assign(unt, 7.0f);
        s.ss.wsfall.assign(n_sed, 0.0f);
        for (int k = 1; k <= n_sed; ++k) s.ss.wsfall(k) = 0.01f * static_cast<float>(k);
        s.ss.alphat.assign(unt, 1.0f);
        for (auto* m : {&s.ss.Ctk, &s.ss.Ctkstar, &s.ss.CtstarP, &s.ss.Sb, &s.ss.pbk1, &s.ss.pbk_work,
                        &s.ss.pbkx, &s.ss.dzbk})
            m->resize(unt, n_sed, 0.0f);
        for (int l = 1; l <= n_lay; ++l) s.ss.pbk.emplace_back(unt, n_sed, 1.0f / n_sed);
        s.ss.db.resize(unt, n_lay, 0.2f);
        s.ss.db1 = s.ss.db;
        s.ss.dzb.assign(unt, 0.0f);
        s.ss.d50.assign(unt, 0.0003f);
        s.ss.hb_zb.assign(unt, -999.0f);
        s.zb_bumps.assign(unt, 0.0f);
        for (int i = 1; i <= s.g.ncells; ++i) {
            // Two ramps from 0 to 1 with periods of 997 and 613 cells. Both are prime, so a pair
            // (a, r) recurs only after 611,161 cells and no two cells of this grid share one.
            const float a = static_cast<float>(i % 997) / 996.0f, r = static_cast<float>(i % 613) / 612.0f;
            for (int k = 1; k <= n_sed; ++k) {
                // The fractions of a cell add up to 1 because 0.6 is 3 x 0.2 and 6 is 1 + 2 + 3;
                // another n_sed needs another denominator. For a = 0.5 they are 0.194, 0.333 and
                // 0.472.
                const float p = (0.2f + a * static_cast<float>(k)) / (0.6f + 6.0f * a);
                s.ss.pbk1(i, k) = s.ss.pbk[0](i, k) = p;
                s.ss.CtstarP(i, k) = 0.1f + 0.2f * r / static_cast<float>(k);
                s.ss.Ctkstar(i, k) = s.ss.CtstarP(i, k) * p;
                // Ctk lies below Ctkstar in some cells and above it in others: at a = 0 it is 0
                // against at least 0.033, at a = 1 it is 0.15 against at most 0.081.
                s.ss.Ctk(i, k) = 0.15f * a;
            }
            // Both arrays get the same value, from 0.01 to 0.51, so that db and db1 still start
            // out equal.
            s.ss.db(i, 2) = s.ss.db1(i, 2) = 0.01f + 0.5f * r;
            // bumps of 20 m wavelength, 10 m high, on every 7th row
            const int row = (i - 1) / n_side;
            // Along a row the level climbs only about 0.01 m per cell; the steep drops, 3 to 13 m,
            // are towards the neighbouring rows at -3 m.
            s.zb_bumps(i) = row % 7 == 0 ? 10.0f * a : -3.0f;
        }
        return s;
    }();
    return b;
}

// Runs body(state, bench) at the thread count of the benchmark's argument.
template <class Body>
void at_threads(benchmark::State& state, Body&& body) {
    const int threads = static_cast<int>(state.range(0));
    const int saved = omp_get_max_threads();
    bed_bench& b = bench_state();
    omp_set_num_threads(threads);
    for (auto _ : state) {
        body(state, b);
        benchmark::ClobberMemory();
    }
    omp_set_num_threads(saved);
    state.counters["threads"] = threads;
    // Inverting the rate gives seconds per cell and call: 50 ms a call would show as 2e-7.
    state.counters["s_each"] =
        benchmark::Counter(static_cast<double>(n_side) * n_side,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SedBedChange(benchmark::State& state) {
    at_threads(state, [](benchmark::State&, bed_bench& b) {
        // errpbk sits in the shared settings, so it is cleared lest a call start from the value
        // left by the last one.
        b.sp.errpbk = 0.0f;
        qel::bedchangesort(b.g, b.fs, b.fc, b.sp, b.ss);
        benchmark::DoNotOptimize(b.ss.dzb.data());
    });
}

void BM_SedBedLayers(benchmark::State& state) {
    at_threads(state, [](benchmark::State&, bed_bench& b) {
        qel::mixing_layer(b.g, b.sp, b.wf, 3, b.ss);
        qel::bedgrad(b.g, b.fs, b.sp, b.ss);
        benchmark::DoNotOptimize(b.ss.db.data());
    });
}

void BM_SedAvalanche(benchmark::State& state) {
    at_threads(state, [](benchmark::State& st, bed_bench& b) {
        st.PauseTiming();
        // Without this copy the second call would get a bed that has already slid; the copy itself
        // is kept out of the time.
        b.g.zb = b.zb_bumps;
        st.ResumeTiming();
        qel::avalanche(b.g, b.sp, b.ss);
        benchmark::DoNotOptimize(b.g.zb.data());
    });
}

BENCHMARK(BM_SedBedChange)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SedBedLayers)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SedAvalanche)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
