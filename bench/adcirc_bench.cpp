// ADCIRC parent records on a 200,000-node mesh: one water-level record and
// one velocity record, read whenever the model time passes the last parent
// record held (the file is reopened and its header passed over each time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/line_reader.hpp"
#include "io/adcirc_solution.hpp"

namespace {

// The headers written below, the number of node lines and the n_nodes passed to the read calls all
// use this one count, so the files and the reads stay in step.
constexpr int n_nodes = 200000;

struct adcirc_bench_files {
    std::filesystem::path dir, f63, f64;
    adcirc_bench_files() {
        dir = std::filesystem::temp_directory_path() / "qel_adcirc_bench";
        std::filesystem::create_directories(dir);
        f63 = dir / "fort.63";
        f64 = dir / "fort.64";
        // Both streams are locals of the constructor, so they are flushed and closed before
        // files() hands out the paths to a reader.
        std::ofstream a(f63), b(f64);
        a << "bench run\n 1 " << n_nodes << " 3600.0 360 1\n    3.6000000000E+003    360\n";
        b << "bench run\n 1 " << n_nodes << " 3600.0 360 2\n    3.6000000000E+003    360\n";
        // The longest line, in fort.64, takes 10 + 4 + 17 + 2 + 17 characters, the newline and the
        // terminator: 52 of the 96 bytes.
        char line[96];
        for (int k = 1; k <= n_nodes; ++k) {
            std::snprintf(line, sizeof line, "%10d    %17.10E\n", k, -0.25 + 1e-6 * k);
            a << line;
            std::snprintf(line, sizeof line, "%10d    %17.10E  %17.10E\n", k, 0.1 + 1e-7 * k, -0.2);
            b << line;
        }
    }
    ~adcirc_bench_files() {
        std::error_code ec;
        // With the error_code overload a failed removal is ignored instead of throwing out of the
        // destructor.
        std::filesystem::remove_all(dir, ec);
    }
};

const adcirc_bench_files& files() {
    // Built once, on the first call, and destroyed at normal program exit, which removes the
    // folder.
    static const adcirc_bench_files f;
    return f;
}

void BM_fort63_record(benchmark::State& state) {
    qel::vec1<float> eta(n_nodes);
    for (auto _ : state) {
        // A new reader starts at the top of the file; the two next() calls pass the title and the
        // count line, leaving the record's time line for the read.
        qel::line_reader in(files().f63);
        in.next();
        in.next();
        float t = 0.0f;
        int st = 0;
        qel::read_fort63_step(in, n_nodes, t, eta, st);
        benchmark::DoNotOptimize(eta.data());
    }
    state.SetItemsProcessed(state.iterations() * n_nodes);
}
BENCHMARK(BM_fort63_record)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_fort64_record(benchmark::State& state) {
    qel::vec1<float> u(n_nodes), v(n_nodes);
    for (auto _ : state) {
        qel::line_reader in(files().f64);
        in.next();
        in.next();
        float t = 0.0f;
        int st = 0;
        qel::read_fort64_step(in, n_nodes, t, u, v, st);
        benchmark::DoNotOptimize(u.data());
    }
    state.SetItemsProcessed(state.iterations() * n_nodes);
}
BENCHMARK(BM_fort64_record)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
