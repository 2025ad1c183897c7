// Whole hydrodynamic time steps (flow_imp in the time loop) with the default
// settings (GMRES, default iteration limits, exponential convection, subgrid
// turbulence, bed roughness) on closed basins 3 m deep:
//   case 0: a 500 x 500 (250,000-cell) grid of 10 m cells, 10 s steps,
//           started from a water surface tilted by 0.1 m (moving flow);
//   case 1: the same grid with the water at rest;
//   case 2: a triangular mesh of 2 x 54 x 54 (5,832) skewed elements of
//           about 40 m, 60 s steps, tilted surface (moving flow);
//   case 3: the same mesh at rest.
// The counters give seconds per step, outer iterations per step, the shares
// of assembly and linear solves, the peak resident memory, and the processor
// seconds per step of all threads together (on one thread the measure that
// stays put when other work shares the machine), and the wall time per step
// and GMRES cycles per solve of the pressure-correction solves and of the
// u, v pairs. Each case runs at 1 thread
// and at all, case 0 also at 2, 4, ... threads. With QEL_BENCH_DUMP set to a
// folder, the water levels and velocities after the last step are written
// there
// (case<c>_t<threads>.bin: ncells, then eta, u, v as 32-bit reals) for
// bench/compare_states.py. The steps run on no more threads than other
// programs leave cores free, as in a run of the program; with
// QEL_BENCH_FIXED_TEAM set they keep the benchmark's count, so that two runs
// on a shared machine give the same bits.
// BM_FlowStepBusy runs the moving mesh case and the moving 500 x 500 case at
// 1 and at all threads while as many busy processes as there are processors
// run beside it: a run with more threads must not be much slower than one
// with a single thread.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_grids.hpp"
#include "bench_model.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/debug_cards.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "flow/deferred_correction.hpp"
#include "flow/face_values.hpp"
#include "flow/imp_state.hpp"
#include "forcing/met_cards.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/geometry_unstruct.hpp"
#include "grid/grid_defaults.hpp"
#include "grid/mesh_reader.hpp"
#include "hydro/bed_stress.hpp"
#include "hydro/face_flux_init.hpp"
#include "hydro/hydro_defaults.hpp"
#include "hydro/hydro_init.hpp"
#include "hydro/wetting_drying.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/der_setup.hpp"
#include "numerics/interp_face.hpp"
#include "numerics/solver.hpp"
#include "run/flow_imp.hpp"
#include "run/flow_update.hpp"
#include "run/model.hpp"
#include "run/time_step_control.hpp"

namespace {

constexpr int n_side = 500;
constexpr int mesh_side = 54;
constexpr float mesh_h = 40.0f;

bool is_mesh(int kase) {
    return kase >= 2;
}
bool is_moving(int kase) {
    return kase == 0 || kase == 2;
}
int steps_of(int kase) {
    return kase == 1 ? 5 : 20;
}

// The mesh as a 2dm file: squares of mesh_h split into two triangles,
// interior nodes moved by up to a quarter cell, depth 3 m.
void mesh_grid(qel::grid_geom& g) {
    const int n = mesh_side;
    const float h = mesh_h;
    const auto file = std::filesystem::temp_directory_path() /
                      ("qel_flow_step_bench_" + std::to_string(std::random_device{}()) + ".2dm");
    {
        std::ofstream f(file);
        f << "MESH2D\n";
        const auto node = [n](int i, int j) { return 1 + i + j * (n + 1); };
        int e = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j) << ' ' << node(i + 1, j + 1)
                  << " 1\n";
                f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j + 1) << ' ' << node(i, j + 1)
                  << " 1\n";
            }
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> shift(-0.25f * h, 0.25f * h);
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                float x = h * static_cast<float>(i), y = h * static_cast<float>(j);
                if (i > 0 && i < n && j > 0 && j < n) {
                    x += shift(rng);
                    y += shift(rng);
                }
                f << "ND " << node(i, j) << ' ' << x << ' ' << y << " 3\n";
            }
    }
    g.grid_type = 2;
    g.grid_file = file.string();
    std::vector<qel::node_str> strings;
    qel::read_grid_2dm(g, strings);
    qel::geometry_unstruct(g);
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

std::unique_ptr<qel::model> make_basin(int kase) {
    using namespace qel;
    auto mp = std::make_unique<model>();
    model& m = *mp;
    // As in a run of the program: the step's team leaves the cores of other
    // programs to them (unless QEL_BENCH_FIXED_TEAM is set).
    m.imp.cores.on = std::getenv("QEL_BENCH_FIXED_TEAM") == nullptr;
    const float dt = is_mesh(kase) ? 60.0f : 10.0f;
    bench::model_defaults(m, dt);

    grid_geom& g = m.grid;
    grid_defaults(g);
    if (is_mesh(kase)) {
        mesh_grid(g);
    } else {
        qel::bench::square_basin(g, n_side);
    }

    bench::closed_basin_init(m);

    flow_state& fs = m.flow;
    // Still water, or a surface tilted by 0.1 m across the basin.
    const float len = is_mesh(kase) ? mesh_h * mesh_side : 10.0f * n_side;
    const float tilt = is_moving(kase) ? 0.05f : 0.0f;
    for (int i = 1; i <= g.ncells_total; ++i) fs.p(i) = 9.81f * tilt * (g.x(i) - 0.5f * len) / (0.5f * len);
    bench::flow_operators_init(m);
    for (int i = 1; i <= g.ncells_total; ++i) {
        fs.iwet1(i) = fs.iwet(i);
        fs.eta(i) = fs.iwet(i) == 1 ? fs.p(i) * flow_grav_inv : -999.0f;
    }
    der_grad_eval(m.ders, m.ders.grad_op_all, g, 0, g.zb, g.dzbx, g.dzby);
    interp_scal_cell2face(g, m.interp, fs.iwet, m.ctrl.skewcor, g.zb, face_interp_linear, g.zbk, &g.dzbx,
                          &g.dzby);
    flow_grad_interp(g, m.hydro, m.ctrl, m.interp, m.ders, m.der, fs);
    flow_convflux(g, m.interp.fintp, fs);
    fric_eval(g, m.hydro, m.fric, m.run.run_mode, false, m.waves, fs, m.fricst);
    flow_eddyvis(g, m.hydro, m.fricst, m.waves, m.run.run_mode, m.interp, m.ev_links, fs, m.ev_work);
    fs.p1 = fs.p;
    fs.h1 = fs.h;
    return mp;
}

// Processor time of the whole process (every thread), s.
double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1.0e-9 * static_cast<double>(ts.tv_nsec);
}

double peak_memory_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// eta, u and v of the active cells to QEL_BENCH_DUMP/case<c>_t<threads>.bin.
void dump_state(const qel::model& m, int kase, int threads) {
    const char* dir = std::getenv("QEL_BENCH_DUMP");
    if (dir == nullptr || *dir == '\0') return;
    const auto file =
        std::filesystem::path(dir) / ("case" + std::to_string(kase) + "_t" + std::to_string(threads) + ".bin");
    std::ofstream f(file, std::ios::binary);
    const std::int32_t n = m.grid.ncells;
    f.write(reinterpret_cast<const char*>(&n), sizeof n);
    for (const qel::vec1<float>* a : {&m.flow.eta, &m.flow.u, &m.flow.v})
        f.write(reinterpret_cast<const char*>(a->data()), static_cast<std::streamsize>(n) * 4);
}

void BM_FlowStep(benchmark::State& state) {
    const int kase = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const int saved_threads = omp_get_max_threads();
    qel::diag_set_file("/dev/null");
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    qel::imp_timing t;
    double cpu = 0.0;
    int team = 0;
    // The pressure-correction solves and the u, v pairs: wall time, solves
    // and GMRES cycles.
    double pp_s = 0.0, uv_s = 0.0, pp_n = 0.0, pp_c = 0.0, uv_n = 0.0, uv_c = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = make_basin(kase);
        // The hydrodynamic initialisation sets the thread count of the
        // settings (1 by default): the benchmark's count is set after it.
        omp_set_num_threads(threads);
        state.ResumeTiming();
        const double cpu0 = process_cpu_seconds();
        for (int s = 0; s < steps_of(kase); ++s) {
            qel::time_step_control(m->ctrl, m->run, m->progress, m->solver.solver_status);
            qel::flow_imp(*m);
            qel::flow_update(m->grid, m->ctrl, m->flow, m->sed, m->sedst, m->sal, m->salst);
            sink.str("");
        }
        cpu += process_cpu_seconds() - cpu0;
        dump_state(*m, kase, threads);
        pp_s += m->solver.set_seconds[0];
        uv_s += m->solver.set_seconds[1];
        pp_n += static_cast<double>(m->solver.set_solves[0]);
        pp_c += static_cast<double>(m->solver.set_cycles[0]);
        uv_n += static_cast<double>(m->solver.set_solves[1]);
        uv_c += static_cast<double>(m->solver.set_cycles[1]);
        t.assembly += m->imp_time.assembly;
        t.solves += m->imp_time.solves;
        t.total += m->imp_time.total;
        team = m->imp.cores.team;
        t.steps += m->imp_time.steps;
        t.iterations += m->imp_time.iterations;
    }
    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    omp_set_num_threads(saved_threads);
    const double steps = static_cast<double>(t.steps > 0 ? t.steps : 1);
    state.counters["case"] = kase;
    state.counters["threads"] = threads;
    state.counters["team_last_step"] = team;
    state.counters["s_per_step"] = t.total / steps;
    state.counters["cpu_s_per_step"] = cpu / steps;
    state.counters["outer_it_per_step"] = static_cast<double>(t.iterations) / steps;
    state.counters["assembly_share"] = t.total > 0.0 ? t.assembly / t.total : 0.0;
    state.counters["solve_share"] = t.total > 0.0 ? t.solves / t.total : 0.0;
    state.counters["rest_share"] = t.total > 0.0 ? 1.0 - (t.assembly + t.solves) / t.total : 0.0;
    state.counters["peak_MB"] = peak_memory_mb();
    state.counters["pp_solve_s_per_step"] = pp_s / steps;
    state.counters["uv_solve_s_per_step"] = uv_s / steps;
    state.counters["pp_cycles_per_solve"] = pp_n > 0.0 ? pp_c / pp_n : 0.0;
    state.counters["uv_cycles_per_solve"] = uv_n > 0.0 ? uv_c / uv_n : 0.0;
}

// Busy processes beside the benchmark, ended when the object ends.
class busy_processes {
public:
    explicit busy_processes(int count) {
        for (int k = 0; k < count; ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~busy_processes() {
        for (const pid_t pid : pids_) kill(pid, SIGKILL);
        for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    busy_processes(const busy_processes&) = delete;
    busy_processes& operator=(const busy_processes&) = delete;

private:
    std::vector<pid_t> pids_;
};

void BM_FlowStepBusy(benchmark::State& state) {
    const int kase = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const int saved_threads = omp_get_max_threads();
    qel::diag_set_file("/dev/null");
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    double total = 0.0;
    int steps = 0;
    int team = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = make_basin(kase);
        omp_set_num_threads(threads);
        busy_processes busy(omp_get_num_procs());
        state.ResumeTiming();
        for (int s = 0; s < 10; ++s) {
            qel::time_step_control(m->ctrl, m->run, m->progress, m->solver.solver_status);
            qel::flow_imp(*m);
            qel::flow_update(m->grid, m->ctrl, m->flow, m->sed, m->sedst, m->sal, m->salst);
            sink.str("");
        }
        total += m->imp_time.total;
        steps += m->imp_time.steps;
        team = m->imp.cores.team;
    }
    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    omp_set_num_threads(saved_threads);
    state.counters["case"] = kase;
    state.counters["threads"] = threads;
    state.counters["team_last_step"] = team;
    state.counters["s_per_step"] = total / (steps > 0 ? steps : 1);
}

BENCHMARK(BM_FlowStepBusy)
    ->ArgsProduct({{2, 0}, {1, omp_get_num_procs()}})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The price of a thread team: an empty parallel region (fork and join) and
// a barrier inside a running region, by team size. With sleeping waits (the
// program's default) the threads are woken for every region, which sets
// how much work a region must hold to pay for its team.
void BM_ForkJoin(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const bool barrier = state.range(1) != 0;
    int sink = 0;
    for (auto _ : state) {
        if (barrier) {
#pragma omp parallel num_threads(threads)
            {
                for (int k = 0; k < 100; ++k) {
#pragma omp barrier
                }
            }
        } else {
            for (int k = 0; k < 100; ++k) {
#pragma omp parallel num_threads(threads)
                {
                    if (omp_get_thread_num() == threads) sink = sink + 1;
                }
            }
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["threads"] = threads;
    // Seconds per region or barrier (100 of them an iteration).
    state.counters["s_each"] = benchmark::Counter(100.0 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ForkJoin)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void flow_step_args(benchmark::internal::Benchmark* b) {
    for (int kase = 0; kase < 4; ++kase) {
        b->Args({kase, 1});
        b->Args({kase, omp_get_num_procs()});
    }
    // The thread scaling of the large grid in between.
    for (int threads = 2; threads < omp_get_num_procs(); threads *= 2) b->Args({0, threads});
}

BENCHMARK(BM_FlowStep)->Apply(flow_step_args)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
