// Global model-data output of one output time on a 250,000-cell grid (500 x
// 500 Cartesian cells, a fifth of them dry): water level (WSE group) and
// current magnitude and velocity (VEL group), each dataset one time step
// appended to its file, without and with KOLF_COMPRESSION. Compare with
// BM_FlowStep (flow_step_bench.cpp) on the same grid size. Arg: threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <filesystem>
#include <random>
#include <string>

#include "control/messages.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "io/global_kolf_output.hpp"
#include "io/output_step.hpp"

namespace {

constexpr int n_side = 500;
constexpr int n_cells = n_side * n_side;

// Holds the fields, the output settings and a scratch folder that lives as long as the object. src
// points at this object's own g and fs, so a case has to stay where it was built: a copy would
// still point at the first one.
struct global_out_case {
    qel::grid_geom g;
    qel::flow_state fs;
    qel::output_ctl oc;
    qel::output_sources src;
    std::filesystem::path dir;

    explicit global_out_case(int compression) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        // No ghost and no inactive cells: the three counts agree and full2act maps each cell to
        // itself.
        g.ncells = g.ncells_total = g.ncells_full = n_cells;
        g.full2act.resize(n_cells);
        for (int i = 1; i <= n_cells; ++i) g.full2act(i) = i;
        for (qel::vec1<float>* a : {&fs.eta, &fs.u, &fs.v, &fs.uv, &fs.p, &fs.h}) {
            a->resize(n_cells);
            for (float& x : *a) x = d(rng);
        }
        fs.iwet.assign(n_cells, 1);
        for (int i = 1; i <= n_cells; i += 5) fs.iwet(i) = 0;
        // The seed is fixed, so each case draws the same fields and then the same folder name. The
        // destructor removes the folder before the next case is built.
        dir = std::filesystem::temp_directory_path() / ("qel_global_out_bench_" + std::to_string(rng()));
        std::filesystem::create_directories(dir);
        qel::diag_set_file((dir / "QEL_DIAG.txt").string());
        // The defaults come first, as they would otherwise overwrite the settings made below.
        qel::output_defaults(oc);
        oc.kolf_compression = compression;
        for (int grp : {qel::og_wse, qel::og_vel}) {
            qel::out_group& o = oc.group(grp);
            o.active = true;
            o.ntimes = 100000;
            o.times.resize(static_cast<std::size_t>(o.ntimes));
            // Output times 0, 1, 2, ... hours, matching the clock in run_case, so that each
            // iteration falls on an output time.
            for (int k = 0; k < o.ntimes; ++k) o.times[static_cast<std::size_t>(k)] = k;
            o.file = (dir / (grp == qel::og_wse ? "b_wse.h5" : "b_vel.h5")).string();
        }
        src.grid = &g;
        src.flow = &fs;
    }
    ~global_out_case() {
        // The diagnostic file is moved out of the folder before the folder goes. The error_code
        // form of remove_all keeps a failed removal from throwing out of the destructor.
        qel::diag_set_file("QEL_DIAG.txt");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void run_case(benchmark::State& state, int compression) {
    const int threads_before = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    global_out_case c(compression);
    qel::flow_ctrl fc;
    fc.dtime = 60.0f;
    int k = 0;
    for (auto _ : state) {
        fc.timehrs = static_cast<float>(k);
        // k is raised only after both clocks have used it: k = 3 gives 3 hours and 10800 seconds,
        // then becomes 4.
        fc.timesecs_dbl = 3600.0 * k++;
        qel::output_pass pass = qel::output_pass_of(fc);
        qel::write_global_kolf(c.oc, fc, c.src, pass);
    }
    // The sizes must be read while c lives, since its destructor deletes the files. Only the .h5
    // files count, not the diagnostic file beside them.
    std::uintmax_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(c.dir))
        if (e.path().extension() == ".h5") bytes += e.file_size();
    state.counters["MB_per_step"] = static_cast<double>(bytes) / 1e6 / static_cast<double>(k);
    state.SetItemsProcessed(state.iterations() * n_cells);
    omp_set_num_threads(threads_before);
}

void BM_GlobalOutputWseVel(benchmark::State& state) {
    run_case(state, 0);
}
void BM_GlobalOutputWseVelCompressed(benchmark::State& state) {
    run_case(state, 1);
}
BENCHMARK(BM_GlobalOutputWseVel)
    ->Arg(1)
    ->Arg(omp_get_num_procs())
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalOutputWseVelCompressed)
    ->Arg(1)
    ->Arg(omp_get_num_procs())
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
