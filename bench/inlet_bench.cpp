// Flow steps of a real inlet: the Shinnecock Inlet example (examples/inlet,
// 5,780 triangles, an M2 tide of 0.5 m on the ocean boundary, 180 s steps,
// tidal flats that wet and dry), read from its own card file as a run of
// the program reads it.
//
// The example's mesh is converted from the ADCIRC mesh in the shared data
// by scripts/run-example (build/example-inlet); QEL_BENCH_INLET names a
// folder holding inlet.qecards and inlet.2dm (without it the benchmark is
// skipped with a message). The folder is copied to a scratch folder first:
// the run writes its diagnostic file beside the cards.
//
// BM_InletTide: the tide is ramped in over two hours; the first three hours
// run untimed, then the next 60 steps (three hours of the rising tide) are
// timed, on 1, 2, 4 and all the machine's threads. The counters are those
// of BM_FlowStep (seconds per step, outer iterations per step, the shares
// of assembly and solves, the team of the last step) and the seconds per
// simulated hour. Output is left out: the steps are the time loop of a run
// without its output block.
//
// BM_InletTideDays: the whole three-day tide from rest, at the cards' step,
// timed from the first step (a few minutes on one thread). It runs only
// when QEL_BENCH_LONG is set as well (with --benchmark_filter=InletTideDays
// for it alone); otherwise it is skipped with a message.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench_model.hpp"
#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "run/flow_imp.hpp"
#include "run/flow_setup.hpp"
#include "run/flow_update.hpp"
#include "run/input_selection.hpp"
#include "run/model.hpp"
#include "run/time_step_control.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

constexpr float spin_up_hours = 3.0f;
constexpr int timed_steps = 60;
constexpr float tide_days_hours = 72.0f;

// A scratch copy of the inlet folder, removed when the object ends; the
// working folder is the copy while it lives.
class scratch_inlet {
public:
    explicit scratch_inlet(const fs::path& from) : folder_("qel_bench_inlet") {
        for (const char* name : {"inlet.qecards", "inlet.2dm"})
            fs::copy_file(from / name, folder_.path() / name);
    }

private:
    scratch_folder folder_;
};

void step(qel::model& m) {
    qel::time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
    qel::flow_imp(m);
    qel::flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
}

// The hours of tide a case runs untimed and then timed: a number of steps
// after a spin-up, or (steps 0) all steps up to the given hour from rest.
struct tide_span {
    float spin_up_hours;
    int steps;
    float until_hours;
};

void run_inlet_tide(benchmark::State& state, const tide_span& span) {
    const int threads = static_cast<int>(state.range(0));
    const char* where = std::getenv("QEL_BENCH_INLET");
    if (where == nullptr || *where == '\0') {
        state.SkipWithError(
            "QEL_BENCH_INLET is not set: name a folder with inlet.qecards and inlet.2dm "
            "(scripts/run-example makes build/example-inlet)");
        return;
    }
    const fs::path from(where);
    if (!fs::is_regular_file(from / "inlet.qecards") || !fs::is_regular_file(from / "inlet.2dm")) {
        state.SkipWithError(("no inlet.qecards and inlet.2dm in " + from.string()).c_str());
        return;
    }
    const int saved_threads = omp_get_max_threads();
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    qel::imp_timing t;
    int team = 0;
    double step_seconds = 0.0;  // the cards' time step
    bool failed = false;
    // The pressure-correction solves and the u, v pairs of the timed steps:
    // wall time, solves and GMRES cycles.
    double pp_s = 0.0, uv_s = 0.0, pp_n = 0.0, pp_c = 0.0, uv_n = 0.0, uv_c = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        scratch_inlet copy(from);
        auto m = std::make_unique<qel::model>();
        // As in a run of the program: the step's team leaves the cores of
        // other programs to them (unless QEL_BENCH_FIXED_TEAM is set).
        m->imp.cores.on = std::getenv("QEL_BENCH_FIXED_TEAM") == nullptr;
        try {
            qel::bench::card_file_model(*m, "inlet.qecards", sink, threads);
            while (m->ctrl.timehrs < span.spin_up_hours) {
                step(*m);
                sink.str("");
            }
        } catch (const qel::fatal&) {
            failed = true;
        }
        if (failed) {
            state.ResumeTiming();
            break;
        }
        m->imp_time = qel::imp_timing{};
        const qel::solver_mod& sm = m->solver;
        pp_s -= sm.set_seconds[0];
        uv_s -= sm.set_seconds[1];
        pp_n -= static_cast<double>(sm.set_solves[0]);
        pp_c -= static_cast<double>(sm.set_cycles[0]);
        uv_n -= static_cast<double>(sm.set_solves[1]);
        uv_c -= static_cast<double>(sm.set_cycles[1]);
        state.ResumeTiming();
        for (int s = 0; span.steps > 0 ? s < span.steps : m->ctrl.timehrs < span.until_hours; ++s) {
            step(*m);
            sink.str("");
        }
        state.PauseTiming();
        pp_s += sm.set_seconds[0];
        uv_s += sm.set_seconds[1];
        pp_n += static_cast<double>(sm.set_solves[0]);
        pp_c += static_cast<double>(sm.set_cycles[0]);
        uv_n += static_cast<double>(sm.set_solves[1]);
        uv_c += static_cast<double>(sm.set_cycles[1]);
        t.assembly += m->imp_time.assembly;
        t.solves += m->imp_time.solves;
        t.total += m->imp_time.total;
        t.steps += m->imp_time.steps;
        t.iterations += m->imp_time.iterations;
        team = m->imp.cores.team;
        step_seconds = static_cast<double>(m->ctrl.dtime);
        m.reset();
        state.ResumeTiming();
    }
    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    omp_set_num_threads(saved_threads);
    if (failed) {
        state.SkipWithError("the inlet run stopped in its set-up or spin-up (see its messages)");
        return;
    }
    const double steps = static_cast<double>(t.steps > 0 ? t.steps : 1);
    state.counters["threads"] = threads;
    state.counters["team_last_step"] = team;
    state.counters["s_per_step"] = t.total / steps;
    // Wall time per simulated hour of the timed steps.
    state.counters["s_per_sim_hour"] = step_seconds > 0.0 ? t.total / (steps * step_seconds / 3600.0) : 0.0;
    state.counters["outer_it_per_step"] = static_cast<double>(t.iterations) / steps;
    state.counters["assembly_share"] = t.total > 0.0 ? t.assembly / t.total : 0.0;
    state.counters["solve_share"] = t.total > 0.0 ? t.solves / t.total : 0.0;
    state.counters["rest_share"] = t.total > 0.0 ? 1.0 - (t.assembly + t.solves) / t.total : 0.0;
    state.counters["pp_solve_s_per_step"] = pp_s / steps;
    state.counters["uv_solve_s_per_step"] = uv_s / steps;
    state.counters["pp_cycles_per_solve"] = pp_n > 0.0 ? pp_c / pp_n : 0.0;
    state.counters["uv_cycles_per_solve"] = uv_n > 0.0 ? uv_c / uv_n : 0.0;
}

void BM_InletTide(benchmark::State& state) {
    run_inlet_tide(state, {spin_up_hours, timed_steps, 0.0f});
}

void BM_InletTideDays(benchmark::State& state) {
    if (std::getenv("QEL_BENCH_LONG") == nullptr) {
        state.SkipWithError("the three-day tide runs only with QEL_BENCH_LONG set");
        return;
    }
    run_inlet_tide(state, {0.0f, 0, tide_days_hours});
}

// 1, 2, 4, ... threads up to the machine's count, and that count.
void thread_args(benchmark::internal::Benchmark* b) {
    const int all = omp_get_num_procs();
    for (int t = 1; t < all; t *= 2) b->Arg(t);
    b->Arg(all);
}

BENCHMARK(BM_InletTide)->Apply(thread_args)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_InletTideDays)->Apply(thread_args)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
