// Reading the wave model's depth grid with its water-level file, as a
// wave-only run does at set-up (and per record when the files are re-read):
// a 1000 x 1000 grid (10^6 cells) of free-format text.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "control/line_reader.hpp"
#include "wave/wave_depth.hpp"

namespace {

namespace fs = std::filesystem;

struct wave_depth_files {
    fs::path dir = fs::temp_directory_path() / "qel_bench_wave_depth";
    static constexpr int n = 1000;

    wave_depth_files() {
        fs::create_directories(dir);
        std::ofstream dep(dir / "case.dep");
        std::ofstream eta(dir / "eta.in");
        dep << n << ' ' << n << " 10.0\n";
        eta << "water levels\n0.0\n";
        for (int j = n; j >= 1; --j) {
            for (int i = 1; i <= n; ++i) {
                dep << 0.01f * static_cast<float>(i) - 1.0f << (i < n ? ' ' : '\n');
                eta << (i % 97 == 0 ? -999.0f : 0.25f) << (i < n ? ' ' : '\n');
            }
        }
    }
    ~wave_depth_files() { fs::remove_all(dir); }
};

void BM_WaveDepthRead(benchmark::State& state) {
    static wave_depth_files files;
    for (auto _ : state) {
        qel::line_reader in(files.dir / "case.dep");
        qel::wave_grid g;
        qel::wave_depth_read(in, (files.dir / "eta.in").string(), 0, 1, g);
        benchmark::DoNotOptimize(g.depth_in.data());
    }
    state.SetItemsProcessed(state.iterations() * wave_depth_files::n * wave_depth_files::n);
}
BENCHMARK(BM_WaveDepthRead)->Unit(benchmark::kMillisecond);

}  // namespace
