// The sediment set-up and the per-step constant-wave refresh on the
// 500 x 500 (250,000-cell) basin, at 1 and 8 threads:
//   BM_SedInit: sed_init with 10 classes of a log-normal bed (0.06-1.6 mm),
//     5 layers, layer 1 from D16, D50 and D84 datasets whose D50 runs from
//     0.15 to 0.4 mm across the basin (the datasets read from a model-data
//     file each time, as a run does once);
//   BM_ConstantWaves: const_wave_fields on depths sloping from 0.2 to 20 m.
// Compare with BM_FlowStep/0/1 and /0/8 of the same run.
// The set-up runs once in a run, on memory fresh from the system: its time
// is mostly first touches of new pages. BM_SedInit measures it so: it holds
// the C library's threshold for blocks of their own fixed at its starting
// value (128 KiB; left to itself the threshold rises after the first large
// block is freed and the next iterations would reuse warm memory), so every
// iteration gets its large blocks fresh and returns them. The setting stays
// for the benchmarks that follow in the same process. Its counters give,
// per set-up, the page faults and the processor seconds of all threads
// (user and system), figures that stay put when other work shares the
// machine.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <omp.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_grids.hpp"
#include "boundary/bnd_state.hpp"
#include "control/run_control.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/wave_forcing.hpp"
#include "kolf/kolf_model.hpp"
#include "sediment/const_waves.hpp"
#include "sediment/sed_init.hpp"
#include "structures/struct_state.hpp"

namespace {

constexpr int n_side = 500;

// The basin and the file of its percentile datasets, made once.
struct sed_bench_basin {
    qel::grid_geom g;
    std::filesystem::path file;
    sed_bench_basin() {
        qel::bench::square_basin(g, n_side);
        g.zb.assign(static_cast<std::size_t>(g.ncells_total), -3.0f);
        file = std::filesystem::temp_directory_path() / "qel_sed_init_bench.h5";
        const int n = g.ncells_full;
        std::vector<float> d16(static_cast<std::size_t>(n)), d50(d16.size()), d84(d16.size());
        for (int k = 0; k < n; ++k) {
            const float x = static_cast<float>(k % n_side) / static_cast<float>(n_side - 1);
            const float sg = 1.3f + 0.5f * static_cast<float>(k / n_side) / static_cast<float>(n_side - 1);
            d50[static_cast<std::size_t>(k)] = 0.15f + 0.25f * x;
            d16[static_cast<std::size_t>(k)] = d50[static_cast<std::size_t>(k)] / sg;
            d84[static_cast<std::size_t>(k)] = d50[static_cast<std::size_t>(k)] * sg;
        }
        int st = 0;
        qel::ko_initialize(st);
        hid_t f = -1;
        qel::ko_create_file(file.string(), 1, f, st);
        for (const auto& [path, v] : {std::pair{"Bed/D16", &d16}, {"Bed/D50", &d50}, {"Bed/D84", &d84}}) {
            hid_t grp = -1;
            qel::ko_create_scalar_dataset(f, path, "mm", "Hours", -1, grp, st);
            qel::ko_write_scalar_timestep(grp, 0.0, n, *v, st);
            qel::ko_close_group(grp, st);
        }
        qel::ko_close_file(f, st);
    }
    ~sed_bench_basin() {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
};

sed_bench_basin& basin() {
    static sed_bench_basin b;
    return b;
}

void graded_settings(qel::sed_params& sp, const std::string& file) {
    qel::sed_defaults(sp);
    sp.sed_on = true;
    sp.single_size = false;
    sp.nsed = 10;
    qel::sed_class_resize(sp);
    for (int k = 1; k <= sp.nsed; ++k) {
        sp.cls(k).diam_mode = 1;
        sp.cls(k).diameter = 0.06f * std::pow(1.44f, static_cast<float>(k - 1));
    }
    sp.nlayers = 5;
    qel::bed_layer_resize(sp);
    qel::sed_bed_layer& l = sp.layer(1);
    l.specified = true;
    for (int p : {16, 50, 84})
        l.pct_ds[static_cast<std::size_t>(sp.pct_slot[static_cast<std::size_t>(p)] - 1)] = {
            file, "Bed/D" + std::to_string(p), true};
}

void BM_SedInit(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    sed_bench_basin& b = basin();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    qel::hydro_params hp;
    qel::flow_ctrl fc;
    qel::struct_state st;
    qel::run_control rc;
    rc.run_mode = 2;
    qel::wave_forcing wf;
    qel::bnd_state bs;
    const qel::vec1<float> h(static_cast<std::size_t>(b.g.ncells_total), 3.0f);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const auto usage = [](long& faults, double& cpu_s) {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        faults = u.ru_minflt + u.ru_majflt;
        cpu_s = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };
    long faults = 0;
    double cpu_s = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        qel::sed_params sp;
        graded_settings(sp, b.file.string());
        qel::sed_state ss;
        long f0 = 0;
        double c0 = 0.0;
        usage(f0, c0);
        state.ResumeTiming();
        qel::sed_init({b.g, hp, fc, st, rc, wf, h, bs}, sp, ss);
        benchmark::DoNotOptimize(ss.d50.data());
        state.PauseTiming();
        long f1 = 0;
        double c1 = 0.0;
        usage(f1, c1);
        faults += f1 - f0;
        cpu_s += c1 - c0;
        ss = qel::sed_state{};  // released outside the timing
        state.ResumeTiming();
    }
    omp_set_num_threads(saved);
    state.counters["cells"] = b.g.ncells;
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    state.counters["cpu_s"] = benchmark::Counter(cpu_s, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SedInit)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConstantWaves(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const int n = n_side * n_side;
    qel::vec1<float> h(static_cast<std::size_t>(n), 0.0f);
    for (int i = 1; i <= n; ++i) h(i) = 0.2f + 19.8f * static_cast<float>((i - 1) % n_side) / (n_side - 1);
    qel::sed_params sp;
    qel::sed_defaults(sp);
    sp.const_wave_hgt = 1.0f;
    sp.const_wave_per = 8.0f;
    sp.const_wave_dir = 30.0f;
    qel::wave_forcing wf;
    qel::const_wave_fields(h, n, sp, wf);  // allocation outside the timing
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (auto _ : state) {
        qel::const_wave_fields(h, n, sp, wf);
        benchmark::DoNotOptimize(wf.worb.data());
    }
    omp_set_num_threads(saved);
    state.counters["cells"] = n;
}
BENCHMARK(BM_ConstantWaves)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
