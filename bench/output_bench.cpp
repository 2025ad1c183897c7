// Output writers on 160,000 cells: the Tecplot snapshot text (written every
// second step when Tecplot output is on), one ASCII dataset time step and
// one model-data time step of a scalar field.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "grid/grid_geom.hpp"
#include "io/ascii_dataset_writers.hpp"
#include "io/kolf_writers.hpp"
#include "io/tecplot_writers.hpp"

namespace {

// Times three output writers on the same made-up fields. Each benchmark builds its own case with a
// temporary folder, which the destructor removes. The Tecplot benchmark only builds text in
// memory, while the other two write files in that folder, so their times include the file system.
constexpr int n_cells = 160000;

struct out_bench_case {
    qel::grid_geom g;
    qel::vec1<int> iwet;
    qel::vec1<float> a, b;
    std::filesystem::path dir;

    out_bench_case() {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> d(-5.0f, 5.0f);
        g.ncells = g.ncells_total = g.ncells_full = n_cells;
        g.full2act.resize(n_cells);
        g.x.resize(n_cells);
        g.y.resize(n_cells);
        a.resize(n_cells);
        b.resize(n_cells);
        iwet.assign(n_cells, 1);
        for (int i = 1; i <= n_cells; ++i) {
            g.full2act(i) = i;
            // Points lie 400 to a row: i = 399 gives (3990, 0) and i = 400 gives (0, 10).
            g.x(i) = 10.0f * static_cast<float>(i % 400);
            g.y(i) = 10.0f * static_cast<float>(i / 400);
            a(i) = d(rng);
            b(i) = d(rng);
        }
        dir = std::filesystem::temp_directory_path() / ("qel_output_bench_" + std::to_string(rng()));
        std::filesystem::create_directories(dir);
    }
    ~out_bench_case() {
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_TecplotZoneText(benchmark::State& state) {
    out_bench_case c;
    qel::tecplot_fields f;
    f.n = n_cells;
    // The fields are pointers into c, which must outlive f; a and b each stand in for four
    // quantities.
    f.x = &c.g.x, f.y = &c.g.y, f.u = &c.a, f.v = &c.b, f.uv = &c.a, f.h = &c.b, f.p = &c.a, f.zb = &c.b;
    f.taub = &c.a, f.vis = &c.b, f.iwet = &c.iwet;
    for (auto _ : state) benchmark::DoNotOptimize(qel::tecplot_zone_text(f, false));
    state.SetItemsProcessed(state.iterations() * n_cells);
}
BENCHMARK(BM_TecplotZoneText)->Unit(benchmark::kMillisecond);

void BM_WriteDatScalar(benchmark::State& state) {
    out_bench_case c;
    const std::string prefix = (c.dir / "bench").string();
    qel::create_super_file(prefix);
    qel::dat_write_env env{n_cells, 0.0f, 0.0, 0.0f};
    // One untimed call comes first, so whatever only the first write to the data set does stays
    // out of the measurement.
    qel::write_dat_scalar(prefix, "Water_Elevation", "wse", c.a, env);
    env.timehrs = 1.0f;
    for (auto _ : state) qel::write_dat_scalar(prefix, "Water_Elevation", "wse", c.a, env);
    state.SetItemsProcessed(state.iterations() * n_cells);
}
// A fixed count bounds the output: 11 writes with the untimed one, 1,760,000 values.
BENCHMARK(BM_WriteDatScalar)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WriteKolfScalar(benchmark::State& state) {
    out_bench_case c;
    const std::string file = (c.dir / "bench.h5").string();
    const qel::kolf_write_env env{c.g, c.iwet, nullptr, 0, 0.0};
    float t = 0.0f;
    // Each write gets a later time than the last, from 0.1 to 2.0 over the 20 iterations.
    for (auto _ : state) qel::write_kolf_scalar(env, file, "Simulation/", "Water_Elevation", c.a, "m", t += 0.1f, 0);
    state.SetItemsProcessed(state.iterations() * n_cells);
}
BENCHMARK(BM_WriteKolfScalar)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
