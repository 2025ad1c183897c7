// Steering on a 500 x 500 (250,000-cell) basin of 10 m cells under a
// 500 x 500 wave grid of 10 m cells, offset by part of a cell (so that the
// tables interpolate rather than match):
//   BM_SetWave/<case>/<threads>   setwave: case 0 methods 0/0/0 (level, current,
//                                 bed), 1 methods 1/1/1, 2 methods 2/1/2,
//                                 3 methods 3/1/1 (the defaults);
//   BM_SetWaveTransfers/<threads> setwave with the defaults and eight
//                                 wave2flow_scal transfers, the flow-to-wave
//                                 and wave-to-flow work of one steering cycle;
//   BM_WaveSmooth/<threads>       the four wave-grid smoothings of a steering
//                                 cycle at their default pass counts
//                                 (breaking 3, dissipation 3, stress 1,
//                                 period 4);
//   BM_SteerTables/<case>/<threads> case 0 building both tables, case 1
//                                 reading them back from their caches;
//   BM_WaveWetdry/<threads>       the wave parameters of one flow step on
//                                 the flow grid, mass flux on;
//   BM_GetWave/<threads>          the wave-to-flow transfer after a wave run
//                                 (the run itself left out): the copy, the
//                                 mass-flux correction, the smoothing at the
//                                 default pass counts and the eight
//                                 transfers, roller off;
//   BM_WaveEval/<threads>         the per-step work of a run with waves:
//                                 the blend of the two steering levels, the
//                                 roller energy to the flow cells and the
//                                 ramp;
//   BM_SteeringWork/<threads>     the steering work of a cycle without its
//                                 wave run (the shift of the levels, setwave
//                                 and getwave on a record's fields), each
//                                 time after a 256 MB write has flushed the
//                                 caches, as a wave run leaves them; the
//                                 counters split it and count page faults;
//   BM_SteeringCycle/<threads>    one steering cycle: the shift of the
//                                 levels, setwave, a wave run of one record
//                                 (3 frequencies, 35 directions) on the
//                                 500 x 500 grid and getwave; the counters
//                                 give the wave run's and the steering's
//                                 seconds per cycle (steer_s; the first and
//                                 the last cycle apart), the page faults of
//                                 the steering and the wave run's share.
// Each at 1 and 8 threads. Compare with BM_FlowStep (case 0) of
// flow_step_bench.cpp on the same grid in the same run.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_grids.hpp"
#include "control/messages.hpp"
#include "grid/grid_defaults.hpp"
#include "hydro/flow_state.hpp"
#include "steering/getwave.hpp"
#include "steering/setwave.hpp"
#include "steering/smooth_wavegrid.hpp"
#include "steering/steer_coef.hpp"
#include "steering/steer_records.hpp"
#include "steering/wave_levels.hpp"
#include "steering/wave_wetdry.hpp"
#include "wave/wave_model.hpp"

namespace {

constexpr int n_side = 500;
constexpr float hdry = 0.05f;

struct steer_case {
    qel::grid_geom g;
    qel::run_control rc;
    qel::steer_ctrl sc;
    std::unique_ptr<qel::wave_model> wm = std::make_unique<qel::wave_model>();
    qel::wave_forcing wf;
    qel::wave_wgrid wg;
    qel::flow_state fs;
    std::filesystem::path dir;

    steer_case() {
        using namespace qel;
        grid_defaults(g);
        bench::square_basin(g, n_side);
        dir = std::filesystem::temp_directory_path() /
              ("qel_steer_bench_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        rc.flow_path = rc.wave_path = dir.string() + "/";
        rc.bed_method = 1;
        wave_grid& w = wm->grid;
        w.ni = w.nj = n_side;
        w.x0 = 3.0f;
        w.y0 = 4.0f;
        w.dx_arr.allocate(n_side, 1, 10.0f);
        w.dy_arr.allocate(n_side, 1, 10.0f);
        w.depth_still.allocate(n_side, n_side, 3.0f);
        for (auto* f : {&wm->cpl.cpl_depth, &wm->cpl.cpl_wl, &wm->cpl.cpl_u, &wm->cpl.cpl_v})
            f->allocate(n_side, n_side, -999.0f);
        quiet([&] {
            steer_init(rc, sc, g, hdry, true, *wm, wf, wg);
            tables();
        });
        const auto nt = static_cast<std::size_t>(g.ncells_total);
        fs.iwet.assign(nt, 1);
        for (qel::vec1<float>* a : {&fs.p, &fs.u, &fs.v, &fs.us, &fs.vs}) a->assign(nt, 0.0f);
        for (int c = 1; c <= g.ncells_total; ++c) {
            fs.p(c) = 9.81f * 0.001f * static_cast<float>(c % 100);
            fs.u(c) = 0.3f;
            fs.v(c) = -0.1f;
        }
        sc.tide_wave = 0.2f;
        // wave results of a run: some breaking near one edge, all wet
        for (int j = 1; j <= n_side; ++j)
            for (int i = 1; i <= n_side; ++i) {
                wg.whgt_wg(i, j) = 1.0f;
                wg.wper_wg(i, j) = 8.0f + 0.001f * static_cast<float>(i);
                wg.wbrkind_wg(i, j) = i > 450 ? 1.0f : 0.0f;
                wg.wdiss_wg(i, j) = i > 450 ? -50.0f : 0.0f;
                wg.wavestrx_wg(i, j) = 0.01f * static_cast<float>(j % 7);
                wg.wavestry_wg(i, j) = 0.0f;
                wg.htot_wg(i, j) = 3.0f;
            }
    }
    ~steer_case() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    template <class F>
    static void quiet(F&& f) {
        qel::diag_set_file("/dev/null");
        std::ostringstream sink;
        std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
        f();
        std::cout.rdbuf(saved);
        qel::diag_set_file("QEL_DIAG.txt");
    }
    void tables() {
        std::ostringstream sink;
        qel::intpcoef_flwav_init(sc, g, wg, sink);
        qel::intpcoef_wavfl_init(sc, g, wg, wf, sink);
    }
};

steer_case& shared_case() {
    static steer_case c;
    return c;
}

template <class F>
void threaded(benchmark::State& state, int thread_arg, F&& body) {
    steer_case& c = shared_case();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(thread_arg)));
    steer_case::quiet([&] {
        for (auto _ : state) body(c);
    });
    omp_set_num_threads(saved);
    state.counters["threads"] = static_cast<double>(state.range(thread_arg));
}

void set_methods(steer_case& c, int kase) {
    static const int methods[4][3] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 1}};
    c.rc.wse_method = methods[kase][0];
    c.rc.vel_method = methods[kase][1];
    c.rc.bed_method = methods[kase][2];
}

void BM_SetWave(benchmark::State& state) {
    set_methods(shared_case(), static_cast<int>(state.range(0)));
    std::ostringstream out;
    threaded(state, 1, [&](steer_case& c) {
        qel::setwave(c.rc, c.sc, c.g, c.fs, hdry, true, c.g.zb, c.wg, c.wf, c.wm->cpl, out);
        out.str("");
        benchmark::DoNotOptimize(c.wm->cpl.cpl_wl.data());
    });
}

void BM_SetWaveTransfers(benchmark::State& state) {
    set_methods(shared_case(), 3);
    std::ostringstream out;
    threaded(state, 0, [&](steer_case& c) {
        qel::setwave(c.rc, c.sc, c.g, c.fs, hdry, true, c.g.zb, c.wg, c.wf, c.wm->cpl, out);
        out.str("");
        qel::wave_wgrid& w = c.wg;
        qel::wave_forcing& f = c.wf;
        for (auto [from, to] : {std::pair{&w.whgt_wg, &f.whgt_w2},
                                {&w.wper_wg, &f.wper_w2},
                                {&w.wbrkind_wg, &f.wbrkind_w2},
                                {&w.wdiss_wg, &f.wdiss_w2},
                                {&w.wavestrx_wg, &f.wavestrx_w2},
                                {&w.wavestry_wg, &f.wavestry_w2},
                                {&w.wunitx_wg, &f.wunitx_w2},
                                {&w.wunity_wg, &f.wunity_w2}})
            qel::wave2flow_scal(f, w, *from, *to);
        benchmark::DoNotOptimize(f.whgt_w2.data());
    });
}

void BM_WaveSmooth(benchmark::State& state) {
    threaded(state, 0, [](steer_case& c) {
        qel::wave_wgrid& w = c.wg;
        const int nb = c.sc.nsmooth_break;
        // breaking: dry cells held at 1, then one pass, nsmooth_break times
        for (int k = 1; k <= nb; ++k) {
            float* b = w.wbrkind_wg.data();
            const float* h = w.htot_wg.data();
            const long n = static_cast<long>(w.wbrkind_wg.size());
            for (long t = 0; t < n; ++t)
                if (h[t] <= hdry) b[t] = 1.0f;
            qel::smooth_wavegrid_scal(w.wbrkind_wg, 1, 0, w.htot_wg, hdry, w.wave_smooth);
        }
        qel::smooth_wavegrid_scal(w.wdiss_wg, c.sc.nsmooth_diss, 0, w.htot_wg, hdry, w.wave_smooth);
        qel::smooth_wavegrid_vec(w.wavestrx_wg, w.wavestry_wg, c.sc.nsmooth_stress, w.wave_smooth);
        qel::smooth_wavegrid_scal(w.wper_wg, c.sc.nsmooth_period, 0, w.htot_wg, hdry, w.wave_smooth);
        benchmark::DoNotOptimize(w.wper_wg.data());
    });
}

void BM_SteerTables(benchmark::State& state) {
    const bool build = state.range(0) == 0;
    threaded(state, 1, [&](steer_case& c) {
        if (build) {
            // a changed distance makes both caches stale: the tables are built
            c.sc.extrap_flwav_set = c.sc.extrap_wavfl_set = 1;
            c.sc.extrap_flwav = c.sc.extrap_flwav == 20.0f ? 21.0f : 20.0f;
            c.sc.extrap_wavfl = c.sc.extrap_flwav;
        }
        c.tables();
        benchmark::DoNotOptimize(c.wg.coef_flwav.idx.data());
    });
}

// Flow cells of 2 to 4 m depth with a current, a few dry; waves of 0.5 to
// 1.5 m from varied directions; the wave mass flux on.
void BM_WaveWetdry(benchmark::State& state) {
    steer_case& c0 = shared_case();
    qel::flow_state& fs = c0.fs;
    qel::wave_forcing& wf = c0.wf;
    qel::hydro_params hp;
    hp.wave_flux = true;
    qel::roller_ctrl rc;
    const auto nt = static_cast<std::size_t>(c0.g.ncells_total);
    fs.h.assign(nt, 3.0f);
    for (int c = 1; c <= c0.g.ncells_total; ++c) {
        fs.h(c) = 2.0f + static_cast<float>(c % 200) * 0.01f;
        fs.iwet(c) = c % 97 == 0 ? 0 : 1;
    }
    // the level of the step, as the blend leaves it (a second call on the
    // fields it has adjusted does the same work)
    for (int i = 1; i <= c0.g.ncells; ++i) {
        const float s = static_cast<float>(i % 1000);
        wf.whgt(i) = 0.5f + 0.001f * s;
        wf.wper(i) = 6.0f + 0.002f * s;
        wf.wang(i) = 0.001f * s;
        wf.wunitx(i) = std::cos(wf.wang(i));
        wf.wunity(i) = std::sin(wf.wang(i));
    }
    threaded(state, 0, [&](steer_case& c) {
        qel::wave_wetdry(c.g, hp, rc, fs, wf);
        benchmark::DoNotOptimize(fs.us.data());
    });
}

// The wave model's fields of a record on the 500 x 500 grid (orientation
// 0): breaking over the last 50 columns, directions and forcing varying.
void wave_results(qel::wave_model& wm) {
    qel::wave_fields& f = wm.solver.fields;
    for (auto* a : {&f.wave_height, &f.wave_period, &f.wave_dir, &f.break_diss})
        a->allocate(n_side, n_side, 0.0f);
    f.break_flag.allocate(n_side, n_side, 0);
    for (auto* a : {&f.rs_grad_x, &f.rs_grad_y}) a->allocate(n_side + 1, n_side + 1, 0.0f);
    for (int j = 1; j <= n_side; ++j)
        for (int i = 1; i <= n_side; ++i) {
            const float s = static_cast<float>(i + 3 * j);
            f.wave_height(i, j) = 1.0f + 0.2f * std::sin(0.01f * s);
            f.wave_period(i, j) = 8.0f;
            f.wave_dir(i, j) = 10.0f * std::cos(0.02f * s);
            f.break_flag(i, j) = i > 450 ? 1 : 0;
            f.break_diss(i, j) = i > 450 ? -0.05f : 0.0f;
            f.rs_grad_x(i, j) = i > 450 ? 0.01f : 0.0f;
            f.rs_grad_y(i, j) = 0.001f * std::sin(0.05f * s);
        }
    wm.grid.imod = 0;
    wm.state.wave_index = 2010102312;
}

void BM_GetWave(benchmark::State& state) {
    steer_case& c0 = shared_case();
    wave_results(*c0.wm);
    qel::hydro_params hp;
    hp.hdry = hdry;
    hp.wave_flux = true;
    qel::roller_ctrl rc;
    rc.rol_dx2.assign(n_side, 20.0f);
    rc.rol_dy2.assign(n_side, 20.0f);
    std::ostringstream out;
    threaded(state, 0, [&](steer_case& c) {
        qel::getwave(c.g, hp, c.sc, *c.wm, rc, qel::roller_output_ref{}, c.wg, c.wf, out);
        out.str("");
        benchmark::DoNotOptimize(c.wf.whgt_w2.data());
    });
}

// Two steering levels of varied fields and a roller energy on the wave grid.
void BM_WaveEval(benchmark::State& state) {
    steer_case& c0 = shared_case();
    qel::wave_forcing& wf = c0.wf;
    for (int i = 1; i <= c0.g.ncells_total; ++i) {
        const float s = static_cast<float>(i % 1000);
        for (int lev = 1; lev <= 2; ++lev) {
            const qel::wave_level l = qel::wave_level_of(wf, lev);
            const float a = 0.001f * s + 0.3f * static_cast<float>(lev);
            l[qel::wf_hgt](i) = 0.5f + 0.001f * s * static_cast<float>(lev);
            l[qel::wf_per](i) = 6.0f + 0.002f * s;
            l[qel::wf_diss](i) = s > 900.0f ? 20.0f : 0.0f;
            l[qel::wf_brk](i) = s > 900.0f ? 1.0f : 0.0f;
            l[qel::wf_strx](i) = 0.01f * std::sin(a);
            l[qel::wf_stry](i) = 0.01f * std::cos(a);
            l[qel::wf_unitx](i) = std::cos(a);
            l[qel::wf_unity](i) = std::sin(a);
        }
    }
    qel::mat1<float> rol_e;
    rol_e.resize(n_side, n_side, 0.0f);
    for (int j = 1; j <= n_side; ++j)
        for (int i = 1; i <= n_side; ++i) rol_e(i, j) = i > 450 ? 30.0f : 0.0f;
    threaded(state, 0, [&](steer_case& c) {
        qel::wave_blend(1800.0f, 0.0f, 3600.0f, true, c.wf, c.g.ncells_total);
        qel::wave2flow_scal(c.wf, c.wg, rol_e, c.wf.rol_energy);
        qel::wave_ramp(0.8f, true, c.wf, c.g.ncells);
        benchmark::DoNotOptimize(c.wf.whgt.data());
    });
}

// The wave model of the steering cycle: its input files for the 500 x 500
// grid of the shared case (10 m cells, 3 m deep, origin (3, 4)), records of
// a 1 m swell along i, set up by its first coupled run.
struct wave_run_case {
    qel::run_control rc;
    std::unique_ptr<qel::wave_model> wm = std::make_unique<qel::wave_model>();
    explicit wave_run_case(const std::filesystem::path& dir) {
        const std::filesystem::path w = dir / "waves";
        std::filesystem::create_directories(w);
        std::ofstream(w / "b.sim") << "QEL       3.0 4.0 0.0\nOPTS  b.opt\nDEP   b.dep\nSPEC  b.spc\n";
        std::ofstream(w / "b.opt") << "0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 8 0 0\n0\n";
        {
            std::ofstream dep(w / "b.dep");
            dep << n_side << ' ' << n_side << " 10.0\n";
            for (int j = 1; j <= n_side; ++j)
                for (int i = 1; i <= n_side; ++i) dep << "3.0" << (i < n_side ? ' ' : '\n');
        }
        {
            std::ofstream spc(w / "b.spc");
            spc << "3 35\n0.08 0.1 0.12\n";
            for (int r = 1; r <= 400; ++r) {
                spc << r << " 0 0 0.1 0\n";
                for (int f = 1; f <= 3; ++f)
                    for (int k = 1; k <= 35; ++k)
                        spc << (k == 18 && f == 2 ? 3.2 : 0.0) << (k < 35 ? ' ' : '\n');
            }
        }
        rc.run_mode = 3;
        rc.wave_path = w.string() + "/";
        rc.sim_file = "b.sim";
        wm->cpl.wave_rec = 1;
        wm->cpl.steering_interval = 3600.0f;
        qel::wave_model_run(rc, *wm);
    }
};

void BM_SteeringCycle(benchmark::State& state) {
    steer_case& c0 = shared_case();
    static wave_run_case* wr = nullptr;
    steer_case::quiet([&] {
        if (!wr) wr = new wave_run_case(c0.dir);
    });
    qel::hydro_params hp;
    hp.hdry = hdry;
    qel::roller_ctrl rc;
    set_methods(c0, 3);
    std::ostringstream out;
    double wave_s = 0.0, total_s = 0.0;
    std::vector<double> steer;
    long faults = 0;
    threaded(state, 0, [&](steer_case& c) {
        using clock = std::chrono::steady_clock;
        rusage r0{}, r1{}, r2{}, r3{};
        getrusage(RUSAGE_SELF, &r0);
        const auto t0 = clock::now();
        qel::wave_shift_levels(c.wf, c.g.ncells_total);
        qel::setwave(c.rc, c.sc, c.g, c.fs, hdry, true, c.g.zb, c.wg, c.wf, wr->wm->cpl, out);
        const auto t1 = clock::now();
        getrusage(RUSAGE_SELF, &r1);
        ++wr->wm->cpl.wave_rec;
        qel::wave_model_run(wr->rc, *wr->wm);
        getrusage(RUSAGE_SELF, &r2);
        const auto t2 = clock::now();
        qel::getwave(c.g, hp, c.sc, *wr->wm, rc, qel::roller_output_ref{}, c.wg, c.wf, out);
        out.str("");
        const auto t3 = clock::now();
        getrusage(RUSAGE_SELF, &r3);
        const long f = (r1.ru_minflt - r0.ru_minflt) + (r3.ru_minflt - r2.ru_minflt);
        if (steer.empty()) state.counters["steer_first_faults"] = static_cast<double>(f);
        state.counters["steer_last_faults"] = static_cast<double>(f);
        faults += f;
        wave_s += std::chrono::duration<double>(t2 - t1).count();
        total_s += std::chrono::duration<double>(t3 - t0).count();
        steer.push_back(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
        benchmark::DoNotOptimize(c.wf.whgt_w2.data());
    });
    const double n = static_cast<double>(state.iterations());
    state.counters["wave_s"] = wave_s / n;
    state.counters["steer_s"] = (total_s - wave_s) / n;
    state.counters["steer_first_s"] = steer.empty() ? 0.0 : steer.front();
    state.counters["steer_last_s"] = steer.empty() ? 0.0 : steer.back();
    state.counters["steer_faults"] = static_cast<double>(faults) / n;
    state.counters["wave_share"] = total_s > 0.0 ? wave_s / total_s : 0.0;
}

// The steering work of one cycle without its wave run: the shift of the
// levels, setwave and getwave on the fields of a record, after the caches
// have been flushed (as a wave run leaves them); the counters split it.
void BM_SteeringWork(benchmark::State& state) {
    steer_case& c0 = shared_case();
    wave_results(*c0.wm);
    qel::hydro_params hp;
    hp.hdry = hdry;
    qel::roller_ctrl rc;
    set_methods(c0, 3);
    std::ostringstream out;
    std::vector<float> flush(std::size_t{64} << 20, 0.0f);
    double shift_s = 0.0, set_s = 0.0, get_s = 0.0;
    long faults = 0;
    threaded(state, 0, [&](steer_case& c) {
        using clock = std::chrono::steady_clock;
        state.PauseTiming();
        for (float& f : flush) f += 1.0f;
        benchmark::DoNotOptimize(flush.data());
        rusage r0{};
        getrusage(RUSAGE_SELF, &r0);
        state.ResumeTiming();
        const auto t0 = clock::now();
        qel::wave_shift_levels(c.wf, c.g.ncells_total);
        const auto t1 = clock::now();
        qel::setwave(c.rc, c.sc, c.g, c.fs, hdry, true, c.g.zb, c.wg, c.wf, c.wm->cpl, out);
        const auto t2 = clock::now();
        qel::getwave(c.g, hp, c.sc, *c.wm, rc, qel::roller_output_ref{}, c.wg, c.wf, out);
        out.str("");
        const auto t3 = clock::now();
        rusage r1{};
        getrusage(RUSAGE_SELF, &r1);
        faults += r1.ru_minflt - r0.ru_minflt;
        shift_s += std::chrono::duration<double>(t1 - t0).count();
        set_s += std::chrono::duration<double>(t2 - t1).count();
        get_s += std::chrono::duration<double>(t3 - t2).count();
        benchmark::DoNotOptimize(c.wf.whgt_w2.data());
    });
    const double n = static_cast<double>(state.iterations());
    state.counters["faults"] = static_cast<double>(faults) / n;
    state.counters["shift_s"] = shift_s / n;
    state.counters["setwave_s"] = set_s / n;
    state.counters["getwave_s"] = get_s / n;
}

void setwave_args(benchmark::internal::Benchmark* b) {
    for (int kase = 0; kase < 4; ++kase)
        for (int t : {1, 8}) b->Args({kase, t});
}
void table_args(benchmark::internal::Benchmark* b) {
    for (int kase = 0; kase < 2; ++kase)
        for (int t : {1, 8}) b->Args({kase, t});
}

BENCHMARK(BM_SetWave)->Apply(setwave_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetWaveTransfers)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveSmooth)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteerTables)->Apply(table_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveWetdry)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetWave)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveEval)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteeringWork)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteeringCycle)->Arg(1)->Arg(8)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
