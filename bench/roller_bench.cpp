// The surface roller on a 500 x 500 wave grid of 10 m cells: a plane beach
// along i (9 m deep offshore, dry beyond column 480), waves of 2 m coming in
// at 20 degrees to i, breaking where H > 0.6 h, and a weak alongshore
// current.
//   BM_RollerSolve/<threads>  rol_solve from a zero roller energy (the first
//                             wave run of a coupled run), the model-data
//                             output of the run included;
//   BM_RollerWrite/<threads>  the model-data output alone.
// The sweeps of the iteration run on one thread whatever the thread count
// (their result depends on the order the cells are visited in); the cell
// set-up, the force and the sums around them are shared out. Counters: the
// sweeps of a run (from the last iteration line).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "control/messages.hpp"
#include "steering/roller.hpp"
#include "steering/steer_records.hpp"

namespace {

constexpr int n_side = 500;
constexpr float cell = 10.0f;
constexpr float hdry = 0.05f;
constexpr float rhow = 1025.0f;

struct roller_case {
    qel::roller_ctrl rc;
    qel::steer_ctrl sc;
    qel::wave_wgrid wg;
    qel::roller_output_ref out;
    std::filesystem::path dir;

    roller_case() {
        using namespace qel;
        dir = std::filesystem::temp_directory_path() /
              ("qel_roller_bench_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        out.kolf_file = (dir / "waves.h5").string();
        sc.wave_ni = sc.wave_nj = n_side;
        sc.wave_ncells = n_side * n_side;
        wg.xc_wg.assign(n_side, 0.0f);
        wg.yc_wg.assign(n_side, 0.0f);
        wg.dx_wg.assign(n_side, cell);
        wg.dy_wg.assign(n_side, cell);
        for (int i = 1; i <= n_side; ++i) wg.xc_wg(i) = wg.yc_wg(i) = (static_cast<float>(i) - 0.5f) * cell;
        for (mat1<float>* a : {&wg.htot_wg, &wg.whgt_wg, &wg.wunitx_wg, &wg.wunity_wg, &wg.u_wg, &wg.v_wg,
                               &wg.wdiss_wg, &wg.wavestrx_wg, &wg.wavestry_wg})
            a->resize(n_side, n_side, 0.0f);
        const float a = 20.0f * 3.14159265f / 180.0f;
        for (int j = 1; j <= n_side; ++j)
            for (int i = 1; i <= n_side; ++i) {
                const float h = std::max(9.0f * (480.0f - static_cast<float>(i)) / 479.0f, 0.0f);
                wg.htot_wg(i, j) = h > hdry ? h : 1.0e-5f;
                wg.whgt_wg(i, j) = h > hdry ? std::min(2.0f, 0.6f * h) : 0.0f;
                wg.wunitx_wg(i, j) = std::cos(a);
                wg.wunity_wg(i, j) = std::sin(a);
                wg.v_wg(i, j) = h > hdry ? 0.3f : 0.0f;
            }
        rc.roller_on = true;
        roller_alloc(sc, wg, rc);
        reset();
    }
    ~roller_case() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The fields of a fresh wave run: breaking dissipation where H = 0.6 h,
    // 1/4 rho g (H/2)^2 over a period of 8 s per metre of depth, no roller yet.
    void reset() {
        for (int j = 1; j <= n_side; ++j)
            for (int i = 1; i <= n_side; ++i) {
                const float h = wg.htot_wg(i, j), H = wg.whgt_wg(i, j);
                wg.wdiss_wg(i, j) = (H > 0.0f && H >= 0.6f * h) ? 0.25f * rhow * 9.81f * H * H / 8.0f : 0.0f;
                wg.wavestrx_wg(i, j) = wg.wavestry_wg(i, j) = 0.0f;
            }
        rc.rol_e.fill(0.0f);
        rc.rol_diss.fill(0.0f);
        std::error_code ec;
        std::filesystem::remove(out.kolf_file, ec);
    }
};

roller_case& the_case() {
    static roller_case c;
    return c;
}

// Runs f with the console and the log silenced.
template <class F>
void quiet(F&& f) {
    std::ostringstream sink;
    qel::diag_set_file("/dev/null");
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    f();
    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
}

// The sweep count of the last iteration line ("   nnnn  d.dddE+xx").
int sweeps_of(const std::string& text) {
    std::istringstream in(text);
    int n = 0;
    for (std::string l; std::getline(in, l);)
        if (l.size() == 21 && l.compare(0, 3, "   ") == 0 && l[17] == 'E') {
            try {
                n = std::stoi(l.substr(3, 4));
            } catch (const std::exception&) {
            }
        }
    return n;
}

void BM_RollerSolve(benchmark::State& state) {
    roller_case& c = the_case();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    int sweeps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
        std::ostringstream sink;
        qel::diag_set_file("/dev/null");
        std::streambuf* saved_out = std::cout.rdbuf(sink.rdbuf());
        qel::rol_solve(c.rc, c.sc, hdry, rhow, c.wg, c.out);
        std::cout.rdbuf(saved_out);
        qel::diag_set_file("QEL_DIAG.txt");
        const std::string text = sink.str();
        sweeps = sweeps_of(text);
    }
    omp_set_num_threads(saved);
    state.counters["sweeps"] = sweeps;
}
BENCHMARK(BM_RollerSolve)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RollerWrite(benchmark::State& state) {
    roller_case& c = the_case();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove(c.out.kolf_file, ec);
        state.ResumeTiming();
        quiet([&] { qel::roller_write(c.rc, c.sc, c.wg, c.out); });
    }
    omp_set_num_threads(saved);
}
BENCHMARK(BM_RollerWrite)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
