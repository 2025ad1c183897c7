// One coupled wave run (run mode 3) as a steering cycle makes it, on an
// inlet-sized wave grid of 200 x 200 cells of 30 m (40,000 cells): a beach
// from 15 m deep to 2 m above the water, Hs 1.5 m and Tp 9 s from 10 deg off
// the shore normal on 34 frequencies and 35 direction bins, breaking and
// set-up on, on range(1) threads. range(0) = 1 hands the wave model a current: an ebb
// jet of 1.2 m/s leaving the middle of the beach seaward, a tidal current
// of 0.15 m/s along the coast and a longshore current of up to 0.4 m/s more
// in the surf zone; 0 hands it still water. The set-up is
// excluded; the console goes to /dev/null. Counters: the march's share.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/messages.hpp"
#include "control/run_control.hpp"
#include "quiet_stdout.hpp"
#include "wave/wave_model.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int NI = 200, NJ = 200;
constexpr float DX = 30.0f;

float depth_at(int I) {
    return 15.0f - 17.0f * static_cast<float>(I - 1) / static_cast<float>(NI - 1);
}

struct coupled_case {
    fs::path dir = fs::temp_directory_path() / ("qel_bench_wave_coupled_" + std::to_string(::getpid()));

    coupled_case() {
        fs::create_directories(dir);
        std::ofstream(dir / "inlet.sim")
            << "QEL       0.0 0.0 0.0\nOPTS  inlet.opt\nDEP   inlet.dep\nSPEC  inlet.spc\n";
        // irs 1, iwvb 2, isolv 0 (a coupled run keeps the threads of the flow run)
        std::ofstream(dir / "inlet.opt") << "0 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 4 0 0\n0\n";
        std::ofstream dep(dir / "inlet.dep");
        dep << NI << ' ' << NJ << ' ' << DX << '\n';
        for (int J = NJ; J >= 1; --J)
            for (int I = 1; I <= NI; ++I) dep << depth_at(I) << (I < NI ? ' ' : '\n');
        // JONSWAP-like peak at 1/9 Hz, cos^4 spreading about 10 deg, Hs 1.5 m
        std::ofstream spc(dir / "inlet.spc");
        spc << "34 35\n";
        float f[34], e[34], sum = 0.0f;
        for (int k = 0; k < 34; ++k) {
            f[k] = 0.04f + 0.01f * static_cast<float>(k);
            const float q = (1.0f / 9.0f) / f[k];
            e[k] = std::pow(f[k], -5.0f) * std::exp(-1.25f * q * q * q * q);
            spc << f[k] << (k < 33 ? ' ' : '\n');
            sum += e[k] * 0.01f;
        }
        const float dth = 5.0f * 0.017453292f;
        float wsum = 0.0f, w[36];
        for (int m = 1; m <= 35; ++m) {
            const float c = std::cos(static_cast<float>(m) * dth - 1.5707963f - 10.0f * 0.017453292f);
            w[m] = c > 0.0f ? c * c * c * c : 0.0f;
            wsum += w[m];
        }
        const float scale = (1.5f / 4.0f) * (1.5f / 4.0f) / (dth * sum * wsum);
        spc << "1 0 0 0.1111 0\n";
        for (int k = 0; k < 34; ++k)
            for (int m = 1; m <= 35; ++m) spc << scale * e[k] * w[m] << (m < 35 ? ' ' : '\n');
    }
    ~coupled_case() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The flow's fields on the wave grid as the steering hands them over.
void hand_over(qel::wave_coupling& c, bool current) {
    for (int J = 1; J <= NJ; ++J)
        for (int I = 1; I <= NI; ++I) {
            const float h = depth_at(I);
            c.cpl_depth(I, J) = h;
            c.cpl_wl(I, J) = 0.0f;
            float u = 0.0f, v = 0.0f;
            if (current && h > 0.0f) {
                // ebb jet: seaward (-I) in the rows about the middle, fading offshore
                const float y = (static_cast<float>(J) - 100.5f) / 12.0f;
                u = -1.2f * std::exp(-y * y) * std::exp(-static_cast<float>(NI - I) / 80.0f);
                // a tidal current of 0.15 m/s along the coast everywhere, and a
                // longshore current where the waves break (depth below 2.5 m)
                v = 0.15f;
                if (h < 2.5f) v += 0.4f * h / 2.5f;
            }
            c.cpl_u(I, J) = u;
            c.cpl_v(I, J) = v;
        }
}

void BM_WaveRunCoupled(benchmark::State& state) {
    const bool current = state.range(0) == 1;
    const int threads = static_cast<int>(state.range(1));
    omp_set_num_threads(threads);
    coupled_case c;
    const fs::path old = fs::current_path();
    fs::current_path(c.dir);
    qel::diag_set_file((c.dir / "QEL_DIAG.txt").string());
    qel::run_control rc;
    rc.run_mode = 3;
    rc.wave_path = c.dir.string() + "/";
    rc.sim_file = "inlet.sim";
    double march = 0.0;
    {
        quiet_stdout q;
        for (auto _ : state) {
            state.PauseTiming();
            qel::wave_model wm;
            wm.cpl.wave_rec = 1;
            wm.cpl.cold_start = true;
            wm.cpl.steering_interval = 3600.0f;
            qel::wave_model_setup(rc, wm);
            hand_over(wm.cpl, current);
            state.ResumeTiming();
            qel::wave_record(rc, wm);
            march += wm.calls.march_secs;
        }
    }
    fs::current_path(old);
    state.counters["march_s"] = march / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaveRunCoupled)->ArgsProduct({{0, 1}, {1, 4, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
