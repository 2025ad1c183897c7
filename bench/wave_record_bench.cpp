// One record of the wave model through its driver, as users run it: the
// 1:50 plane beach from 20 m (241 x 41 cells of 5 m x 25 m), a peaked
// spectrum of Hs 1 m and Tp 10 s on 34 input frequencies and 35 direction
// bins (5 deg over the half plane the waves travel into), normal incidence,
// breaking, no wind, column solver 0, on 1 to 8 threads (option iproc).
// The record pass reduces the 34 bins about three to one before the march.
// The set-up (simulation, options, depth and spectrum files) is excluded;
// the console lines go to /dev/null. Counters: the march's share of the
// record (boundary spectrum and march) and the driver's own share.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "control/messages.hpp"
#include "control/run_control.hpp"
#include "quiet_stdout.hpp"
#include "wave/wave_model.hpp"

namespace {

namespace fs = std::filesystem;

struct beach_case {
    fs::path dir = fs::temp_directory_path() / ("qel_bench_wave_record_" + std::to_string(::getpid()));

    explicit beach_case(int threads) {
        fs::create_directories(dir);
        std::ofstream(dir / "beach.sim")
            << "QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\n";
        // iwvb 2 (breaking), isolv 0, iproc = threads
        std::ofstream(dir / "beach.opt")
            << "0 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 " << threads << " 0 0\n0\n";
        std::ofstream dep(dir / "beach.dep");
        dep << "241 41 5.0 25.0\n";
        for (int J = 41; J >= 1; --J)
            for (int I = 1; I <= 241; ++I)
                dep << 20.0f - 0.1f * static_cast<float>(I - 1) << (I < 241 ? ' ' : '\n');
        // Pierson-Moskowitz shape at fp = 0.1 Hz, cos^2 spreading about the
        // normal, scaled to Hs = 1 m.
        std::ofstream spc(dir / "beach.spc");
        spc << "34 35\n";
        float f[34], e[34], sum = 0.0f;
        for (int k = 0; k < 34; ++k) {
            f[k] = 0.04f + 0.01f * static_cast<float>(k);
            const float q = 0.1f / f[k];
            e[k] = std::pow(f[k], -5.0f) * std::exp(-1.25f * q * q * q * q);
            spc << f[k] << (k < 33 ? ' ' : '\n');
        }
        const float dth = 5.0f * 0.017453292f;
        float wsum = 0.0f, w[36];
        for (int m = 1; m <= 35; ++m) {
            const float th = static_cast<float>(m) * dth - 1.5707963f;
            w[m] = std::cos(th) * std::cos(th);
            wsum += w[m];
        }
        for (int k = 0; k < 34; ++k) sum += e[k] * 0.01f;
        const float scale = (1.0f / 4.0f) * (1.0f / 4.0f) / (dth * sum * wsum);
        spc << "1 0 0 0.1 0\n";
        for (int k = 0; k < 34; ++k)
            for (int m = 1; m <= 35; ++m) spc << scale * e[k] * w[m] << (m < 35 ? ' ' : '\n');
    }
    ~beach_case() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_WaveRecordBeach(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    // The options set the team only above one thread: one thread is set here.
    omp_set_num_threads(threads);
    beach_case c(threads);
    const fs::path old = fs::current_path();
    fs::current_path(c.dir);
    qel::diag_set_file((c.dir / "QEL_DIAG.txt").string());
    qel::run_control rc;
    rc.run_mode = 1;
    rc.sim_file = "beach.sim";
    double march = 0.0, total = 0.0;
    {
        quiet_stdout q;
        for (auto _ : state) {
            state.PauseTiming();
            qel::wave_model wm;
            qel::wave_model_setup(rc, wm);
            state.ResumeTiming();
            const auto t0 = std::chrono::steady_clock::now();
            qel::wave_record(rc, wm);
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            march += wm.calls.march_secs;
        }
    }
    fs::current_path(old);
    const double n = static_cast<double>(state.iterations());
    state.counters["march_s"] = march / n;
    state.counters["driver_s"] = (total - march) / n;
}
BENCHMARK(BM_WaveRecordBeach)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
