// Steps of a real inlet with and without sediment: the Shinnecock Inlet
// (5,780 triangles, converted from the ADCIRC mesh in ../shared/data by
// scripts/fort14_to_2dm.py) or, where that mesh is not at hand, the small
// inlet of our own (scripts/make_inlet_2dm.py, 1,500 triangles). An M2 tide
// of 0.75 m on the ocean boundary, ramped in over two hours, 180 s steps;
// with sediment one class of 0.2 mm sand, the LUND-VARL capacity, the
// inflow at capacity and a morphologic factor of 10. QEL_BENCH_INLET may
// name a folder holding an inlet.2dm to take instead (scripts/run-example
// makes build/example-inlet).
//
// BM_InletSed/<sediment 0 or 1>/<threads>: the first 12 hours of the run
// from rest (240 steps, a tide), each step the flow step and, with
// sediment, the sediment step after it, as in a run of the program (the
// step's team leaves the cores of other programs to them unless
// QEL_BENCH_FIXED_TEAM is set); the set-up is not timed. The machine's speed swings with
// other work: run the cases interleaved and repeated, e.g.
//   qel_bench --benchmark_filter=InletSed --benchmark_repetitions=5
//             --benchmark_enable_random_interleaving=true
// and compare medians. Counters: seconds per step (s_per_step) and their
// split between the flow step and the sediment step, the outer iterations
// of the flow and the sediment iterations per step, the team of the last
// step, the cells of the mesh.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include "bench_model.hpp"
#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "run/flow_imp.hpp"
#include "run/flow_setup.hpp"
#include "run/flow_update.hpp"
#include "run/input_selection.hpp"
#include "run/model.hpp"
#include "run/sediment_step.hpp"
#include "run/time_step_control.hpp"
#include "scratch_folder.hpp"
#include "steering/steering.hpp"

namespace {

namespace fs = std::filesystem;

constexpr float run_hours = 12.0f;

const char* const flow_cards =
    "QEL_VERSION 4.1\nGRID_FILE inlet.2dm\nHYDRO_TIMESTEP 180 sec\nDURATION_RUN 48.0 hrs\n"
    "DURATION_RAMP 2.0 hrs\nBOUNDARY_BEGIN\nNODESTRING inlet.2dm 1\nHARMONIC_BEGIN\n"
    "HARMONIC 28.984104 0.75 0.0\nEND\nBOUNDARY_END\n";
const char* const sediment_cards =
    "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\nTRANSPORT_FORMULA LUND-VARL\n"
    "SEDIMENT_INFLOW_BC CAPACITY\nMORPH_ACCEL_FACTOR 10\n";

// The mesh, made once per process in a folder of its own: the folder of
// QEL_BENCH_INLET, the Shinnecock mesh converted, or the inlet of our own.
// Empty (with the reason in `why`) when none can be made.
fs::path inlet_mesh(std::string& why) {
    static fs::path made;
    static std::string reason;
    static bool tried = false;
    if (tried) {
        why = reason;
        return made;
    }
    tried = true;
    if (const char* where = std::getenv("QEL_BENCH_INLET"); where != nullptr && *where != '\0') {
        if (fs::is_regular_file(fs::path(where) / "inlet.2dm")) return made = fs::path(where) / "inlet.2dm";
        why = reason = std::string("no inlet.2dm in QEL_BENCH_INLET ") + where;
        return made;
    }
    const fs::path root(QEL_SOURCE_DIR);
    const fs::path fort14 = root / "../shared/data/adcirc-shinnecock/fort.14";
    const fs::path dir = fs::temp_directory_path() / ("qel_bench_inlet_mesh_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "inlet.2dm";
    const std::string cmd =
        fs::is_regular_file(fort14)
            ? "python3 '" + (root / "scripts/fort14_to_2dm.py").string() + "' '" + fort14.string() + "' '" +
                  out.string() + "'"
            : "python3 '" + (root / "scripts/make_inlet_2dm.py").string() + "' '" + out.string() + "'";
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0 || !fs::is_regular_file(out)) {
        why = reason = "could not make the inlet mesh: " + cmd;
        return made;
    }
    std::cerr << "BM_InletSed: the mesh of "
              << (fs::is_regular_file(fort14) ? fort14.string() : "our own inlet") << '\n';
    return made = out;
}

// A scratch folder with the cards and the mesh, the working folder while
// it lives (the run writes its diagnostic file beside the cards).
class scratch_run {
public:
    scratch_run(const fs::path& mesh, bool sediment) : folder_("qel_bench_inlet_sed") {
        fs::copy_file(mesh, folder_.path() / "inlet.2dm");
        std::ofstream(folder_.path() / "inlet.qecards")
            << flow_cards << (sediment ? sediment_cards : "") << "END_PARAMETERS\n";
    }

private:
    scratch_folder folder_;
};

// One time step as the flow driver takes it (output left out); the wall
// time of the flow step and of the sediment step added to flow_s, sed_s.
void step(qel::model& m, double& flow_s, double& sed_s) {
    qel::time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
    const double t0 = omp_get_wtime();
    qel::flow_imp(m);
    const double t1 = omp_get_wtime();
    if (m.sed.sed_on) qel::sediment_step(m);
    const double t2 = omp_get_wtime();
    flow_s += t1 - t0;
    sed_s += t2 - t1;
    qel::flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
}

void BM_InletSed(benchmark::State& state) {
    const bool sediment = state.range(0) != 0;
    const int threads = static_cast<int>(state.range(1));
    std::string why;
    const fs::path mesh = inlet_mesh(why);
    if (mesh.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const int saved_threads = omp_get_max_threads();
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    double flow_s = 0.0, sed_s = 0.0, steps = 0.0, iters = 0.0, outer = 0.0;
    double solve_s = 0.0, setup_s = 0.0, iter_s = 0.0, bed_s = 0.0, krylov = 0.0, solves = 0.0, builds = 0.0;
    double defcor_s = 0.0, grad_s = 0.0;
    int team = 0, cells = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        scratch_run run(mesh, sediment);
        auto m = std::make_unique<qel::model>();
        m->imp.cores.on = std::getenv("QEL_BENCH_FIXED_TEAM") == nullptr;
        try {
            qel::steer_default(m->run, m->steer);
            qel::bench::card_file_model(*m, "inlet.qecards", sink, threads);
        } catch (const qel::fatal&) {
            failed = true;
        }
        if (failed) {
            state.ResumeTiming();
            break;
        }
        m->imp_time = qel::imp_timing{};
        const qel::sed_state& ss = m->sedst;
        const double solve0 = ss.solve_seconds, setup0 = ss.setup_seconds, iter0 = ss.iter_seconds,
                     bed0 = ss.bed_seconds, defcor0 = ss.defcor_seconds, grad0 = ss.grad_seconds;
        state.ResumeTiming();
        int taken = 0;
        for (; m->ctrl.timehrs < run_hours; ++taken) {
            step(*m, flow_s, sed_s);
            if (sediment) iters += m->sedst.step_iters;
            sink.str("");
        }
        state.PauseTiming();
        steps += taken;
        outer += static_cast<double>(m->imp_time.iterations);
        if (sediment && !ss.ilu.empty()) {
            krylov += static_cast<double>(ss.ilu[0].cycles);
            solves += static_cast<double>(ss.ilu[0].solves);
            builds += static_cast<double>(ss.ilu[0].builds);
        }
        solve_s += ss.solve_seconds - solve0;
        setup_s += ss.setup_seconds - setup0;
        iter_s += ss.iter_seconds - iter0;
        bed_s += ss.bed_seconds - bed0;
        defcor_s += ss.defcor_seconds - defcor0;
        grad_s += ss.grad_seconds - grad0;
        team = m->imp.cores.team;
        cells = m->grid.ncells;
        m.reset();
        state.ResumeTiming();
    }
    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    omp_set_num_threads(saved_threads);
    if (failed) {
        state.SkipWithError("the inlet run stopped in its set-up");
        return;
    }
    const double n = steps > 0.0 ? steps : 1.0;
    state.counters["threads"] = threads;
    state.counters["team_last_step"] = team;
    state.counters["cells"] = cells;
    state.counters["s_per_step"] = (flow_s + sed_s) / n;
    state.counters["flow_s_per_step"] = flow_s / n;
    state.counters["sed_s_per_step"] = sed_s / n;
    state.counters["flow_outer_it_per_step"] = outer / n;
    state.counters["sed_iters_per_step"] = iters / n;
    // GMRES cycles of a class solve, factorisations of the class's ILU per step
    state.counters["sed_cycles_per_solve"] = solves > 0.0 ? krylov / solves : 0.0;
    state.counters["sed_ilu_builds_per_step"] = builds / n;
    // the sediment step's parts: the work before its iteration, the class
    // solves, the deferred corrections and the concentration gradients of
    // the class systems, the bed terms, the iterations' other work, the work
    // after them (bed, depth, totals, balance); 0 without sediment
    const auto share = [sediment, sed_s](double t) { return sediment && sed_s > 0.0 ? t / sed_s : 0.0; };
    state.counters["sed_setup_share"] = share(setup_s);
    state.counters["sed_solve_share"] = share(solve_s);
    state.counters["sed_defcor_share"] = share(defcor_s);
    state.counters["sed_grad_share"] = share(grad_s);
    state.counters["sed_bed_share"] = share(bed_s);
    state.counters["sed_iter_other_share"] = share(iter_s - solve_s - defcor_s - grad_s - bed_s);
    state.counters["sed_after_share"] = share(sed_s - setup_s - iter_s);
}

void inlet_args(benchmark::internal::Benchmark* b) {
    for (int sed : {0, 1})
        for (int t : {1, 4, 8}) b->Args({sed, t});
}

BENCHMARK(BM_InletSed)->Apply(inlet_args)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
