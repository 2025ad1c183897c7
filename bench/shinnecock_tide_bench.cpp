// The three-day M2 tide on the Shinnecock Inlet mesh: the cards of
// examples/inlet (an M2 tide of 0.5 m on the ocean boundary, ramped in over
// two hours, 180 s steps, tidal flats that wet and dry) run for 72 hours
// from rest on the 5,780 triangles of the ADCIRC mesh in the shared data
// (adcirc-shinnecock/fort.14, converted by scripts/fort14_to_2dm.py), as a
// run of the program takes its steps, without its output block.
//
// The mesh is looked for in QEL_BENCH_FORT14 (a file), else in
// shared/data/adcirc-shinnecock/ beside the source tree or beside the
// folder holding it (a worktree); without it the benchmark is skipped with
// a message. The set-up and the conversion are not timed.
//
// BM_ShinnecockTide/<threads>: 1 and 8 threads (the step's team leaves the
// cores of other programs to them unless QEL_BENCH_FIXED_TEAM is set). The
// machine's speed swings with other work: compare medians of interleaved
// repetitions, e.g.
//   qel_bench --benchmark_filter=ShinnecockTide --benchmark_repetitions=5
//             --benchmark_enable_random_interleaving=true
// or count instructions (valgrind --tool=callgrind, one thread). Counters:
// seconds per step, outer iterations per step, milliseconds per outer
// iteration (the figure to compare between two versions of the program whose
// answers, and so their iteration counts, differ), and the split of a step's
// time: the momentum assembly and the pressure-correction assembly
// (assembly_share), the momentum and pressure-correction solves
// (uv_solve_share, pp_solve_share), the correction of the velocities and
// fluxes with the gradients and the eddy viscosity after each solve
// (correction_share), the work after the iterations (close_share: drain to
// the floor, face velocities, bed stress, step statistics) and the rest
// (forcing, residuals and convergence tests).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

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
#include "run/flow_update.hpp"
#include "run/model.hpp"
#include "run/time_step_control.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

// The run's length: three days, or the hours in QEL_BENCH_TIDE_HOURS (a
// shorter run, e.g. 6 or 12 hours, for interleaved repetitions on a busy
// machine or for a profiler).
float tide_hours() {
    if (const char* h = std::getenv("QEL_BENCH_TIDE_HOURS"); h != nullptr && *h != '\0') {
        char* end = nullptr;
        const float v = std::strtof(h, &end);
        if (end != h && *end == '\0' && v > 0.0f && v <= 72.0f) return v;
    }
    return 72.0f;
}

// The Shinnecock mesh, converted once per process; empty (with the reason
// in `why`) when the ADCIRC mesh is not at hand or cannot be converted.
fs::path shinnecock_mesh(std::string& why) {
    static fs::path made;
    static std::string reason;
    static bool tried = false;
    if (tried) {
        why = reason;
        return made;
    }
    tried = true;
    const fs::path root(QEL_SOURCE_DIR);
    const fs::path in_data = fs::path("shared/data/adcirc-shinnecock/fort.14");
    fs::path fort14;
    if (const char* f = std::getenv("QEL_BENCH_FORT14"); f != nullptr && *f != '\0') {
        fort14 = f;
    } else {
        for (const fs::path& p : {root / ".." / in_data, root / "../.." / in_data})
            if (fs::is_regular_file(p)) {
                fort14 = p;
                break;
            }
    }
    if (fort14.empty() || !fs::is_regular_file(fort14)) {
        why = reason =
            "no Shinnecock mesh (adcirc-shinnecock/fort.14 in the shared data, or QEL_BENCH_FORT14)";
        return made;
    }
    // Not the run's scratch folder, which is emptied for every run.
    const fs::path dir =
        fs::temp_directory_path() / ("qel_bench_shinnecock_mesh_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "inlet.2dm";
    const std::string cmd = "python3 '" + (root / "scripts/fort14_to_2dm.py").string() + "' '" +
                            fort14.string() + "' '" + out.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 || !fs::is_regular_file(out)) {
        why = reason = "could not convert " + fort14.string() + " with scripts/fort14_to_2dm.py";
        return made;
    }
    return made = out;
}

// The example's cards with the run made three days long; empty when the
// example is not where the source tree keeps it.
std::string tide_cards() {
    std::ifstream in(fs::path(QEL_SOURCE_DIR) / "examples/inlet/inlet.qecards");
    std::ostringstream out;
    bool duration = false;
    for (std::string l; std::getline(in, l);) {
        if (l.starts_with("DURATION_RUN")) {
            l = "DURATION_RUN 72.0 hrs";
            duration = true;
        }
        out << l << '\n';
    }
    return duration ? out.str() : std::string();
}

// A scratch folder with the cards and the mesh, the working folder while
// it lives (the run writes its diagnostic file beside the cards).
class scratch_tide {
public:
    scratch_tide(const fs::path& mesh, const std::string& cards) : folder_("qel_bench_shinnecock") {
        fs::copy_file(mesh, folder_.path() / "inlet.2dm");
        std::ofstream(folder_.path() / "inlet.qecards") << cards;
    }

private:
    scratch_folder folder_;
};

void BM_ShinnecockTide(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    std::string why;
    const fs::path mesh = shinnecock_mesh(why);
    if (mesh.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const std::string cards = tide_cards();
    if (cards.empty()) {
        state.SkipWithError("no DURATION_RUN in examples/inlet/inlet.qecards");
        return;
    }
    const int saved_threads = omp_get_max_threads();
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    qel::imp_timing t;
    double pp_s = 0.0, uv_s = 0.0;
    int team = 0;
    bool failed = false;
    const float hours = tide_hours();
    for (auto _ : state) {
        state.PauseTiming();
        scratch_tide copy(mesh, cards);
        auto m = std::make_unique<qel::model>();
        m->imp.cores.on = std::getenv("QEL_BENCH_FIXED_TEAM") == nullptr;
        try {
            qel::bench::card_file_model(*m, "inlet.qecards", sink, threads);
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
        state.ResumeTiming();
        while (m->ctrl.timehrs < hours) {
            qel::time_step_control(m->ctrl, m->run, m->progress, m->solver.solver_status);
            qel::flow_imp(*m);
            qel::flow_update(m->grid, m->ctrl, m->flow, m->sed, m->sedst, m->sal, m->salst);
            sink.str("");
        }
        state.PauseTiming();
        pp_s += sm.set_seconds[0];
        uv_s += sm.set_seconds[1];
        const qel::imp_timing& s = m->imp_time;
        t.assembly += s.assembly;
        t.solves += s.solves;
        t.correction += s.correction;
        t.close += s.close;
        t.total += s.total;
        t.steps += s.steps;
        t.iterations += s.iterations;
        team = m->imp.cores.team;
        m.reset();
        state.ResumeTiming();
    }
    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    omp_set_num_threads(saved_threads);
    if (failed) {
        state.SkipWithError("the Shinnecock run stopped in its set-up (see its messages)");
        return;
    }
    const double steps = static_cast<double>(t.steps > 0 ? t.steps : 1);
    const auto share = [&t](double s) { return t.total > 0.0 ? s / t.total : 0.0; };
    state.counters["threads"] = threads;
    state.counters["hours"] = hours;
    state.counters["team_last_step"] = team;
    state.counters["s_per_step"] = t.total / steps;
    state.counters["outer_it_per_step"] = static_cast<double>(t.iterations) / steps;
    state.counters["ms_per_outer_it"] =
        t.iterations > 0 ? 1000.0 * t.total / static_cast<double>(t.iterations) : 0.0;
    state.counters["assembly_share"] = share(t.assembly);
    state.counters["uv_solve_share"] = share(uv_s);
    state.counters["pp_solve_share"] = share(pp_s);
    state.counters["correction_share"] = share(t.correction);
    state.counters["close_share"] = share(t.close);
    state.counters["rest_share"] = share(t.total - t.assembly - t.solves - t.correction - t.close);
}

BENCHMARK(BM_ShinnecockTide)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
