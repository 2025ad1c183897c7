// Gridded wind and pressure on a 500 x 500 (250,000-cell) closed basin of
// 10 m cells, fed from a single file on a 200 x 200 wind grid:
//   BM_MetFieldStep    the per-step update between records (time blend of
//                      wind and pressure, ramp, Eulerian stress, pressure
//                      gradient and its five smoothing passes);
//   BM_MetFieldBlend   its time blend of wind and pressure alone;
//   BM_MetFieldStress  its Eulerian stress alone;
//   BM_MetFieldGrad    its pressure gradient and smoothing alone;
//   BM_MetFieldRecord  the work of one new record on the cells (wind and
//                      pressure from the wind grid, rotation to grid axes).
// Each at 1, 2, 4 and 8 threads. Compare BM_MetFieldStep with BM_FlowStep
// (case 0, s_per_step) of flow_step_bench.cpp on the same grid.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "bench_grids.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/debug_cards.hpp"
#include "control/messages.hpp"
#include "control/team_size.hpp"
#include "forcing/met_cards.hpp"
#include "forcing/met_fields.hpp"
#include "forcing/met_stations.hpp"
#include "forcing/wind_drag.hpp"
#include "forcing/wind_grid.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/grid_defaults.hpp"
#include "hydro/hydro_defaults.hpp"
#include "hydro/hydro_init.hpp"
#include "hydro/wetting_drying.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/der_setup.hpp"
#include "numerics/interp_face.hpp"
#include "numerics/interp_wind.hpp"
#include "numerics/series_utils.hpp"
#include "numerics/smooth_flowgrid.hpp"
#include "run/model.hpp"

namespace {

constexpr int n_side = 500;
// Points per side of the wind grid, not gaps: the spacing below divides by w_side - 1.
constexpr int w_side = 200;

struct field_case {
    std::unique_ptr<qel::model> mp;
    std::filesystem::path dir;
    qel::met_clock clk;

    field_case() {
        using namespace qel;
        mp = std::make_unique<model>();
        model& m = *mp;
        m.run.run_mode = 2;
        debug_defaults(m.run);
        hydro_default(m.hydro, m.ctrl);
        der_default(m.der);
        wind_default(m.met);
        // The same step of 10 s is held in three fields, which must be changed together.
        m.ctrl.dtime = 10.0f;
        m.ctrl.dtime_dbl = 10.0;
        m.ctrl.dtime_base = 10.0f;
        m.ctrl.time_end = 1.0e9f;
        grid_geom& g = m.grid;
        grid_defaults(g);
        qel::bench::square_basin(g, n_side);
        bnd_init_closed(g, m.bnd);
        // The wall lists come from bnd_init_closed and must be copied before hydro_init and
        // flow_wetdry, which both receive wd_links.
        m.wd_links.wallcells = m.bnd.wallcells;
        m.wd_links.wallfaces = m.bnd.wallfaces;
        hydro_init(g, m.hydro, m.ctrl, m.flow, m.wd_links, m.wd_work, {});
        m.hydro.waterponding = true;
        // Sets the wet flags before der_coef_init takes them; node_interp_setup likewise has to
        // fill m.interp first.
        flow_wetdry(g, m.hydro, m.wd_links, m.flow, m.wd_work, 0);
        node_interp_setup(g, m.interp);
        der_coef_init(m.der, g, m.ctrl.skewcor, wet_flags{m.flow.iwet, m.flow.iwet1}, m.interp, m.ders);

        // a single file of three hourly records on a 200 x 200 grid over the basin
        dir = std::filesystem::temp_directory_path() /
              ("qel_met_field_bench_" + std::to_string(std::random_device{}()));
        // The random number in the name keeps two runs at the same time from writing to one
        // directory.
        std::filesystem::create_directories(dir);
        {
            // One line per wind point, j fastest, 120,000 lines in all. Wind x runs from 5.01 to
            // 7.02, wind y from -1.98 to 2, and pressure from 101003 to 101620, which the stream's
            // default six digits hold exactly. The block closes the file before
            // windpres_field_init needs it.
            std::ofstream f(dir / "single.txt");
            for (int r = 0; r < 3; ++r)
                for (int i = 1; i <= w_side; ++i)
                    for (int j = 1; j <= w_side; ++j)
                        f << 5.0f + 0.01f * static_cast<float>(i + r) << ' '
                          << -2.0f + 0.02f * static_cast<float>(j) << ' '
                          << 101000.0f + static_cast<float>(i * 2 + j + 10 * r) << '\n';
        }
        met_state& ms = m.met;
        ms.wndtype = 6;
        ms.wndfld_on = ms.presfld_on = true;
        ms.wnd_file = (dir / "single.txt").string();
        ms.wgrid_ni = ms.wgrid_nj = w_side;
        ms.wgrid_x0 = -20.0f;
        ms.wgrid_y0 = 5020.0f;
        // 199 gaps cover 5040 m, about 25.3 m each, so the wind grid reaches 20 m past the 5000 m
        // basin on either side.
        ms.wgrid_dx = ms.wgrid_dy = 5040.0f / static_cast<float>(w_side - 1);
        ms.wnd_dt = 1.0f;
        ms.wndvelx.assign(g.ncells_total, 0.0f);
        ms.wndvely.assign(g.ncells_total, 0.0f);
        clk.ramp = 1.0f;
        clk.timehrs = 0.0f;
        qel::diag_set_file("/dev/null");
        std::ostringstream sink;
        // Console output goes to sink during the set-up. The old buffer must be back before sink
        // is destroyed, or std::cout would point to freed memory.
        std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
        windpres_field_init(g, clk, dir.string() + "/", &m.ders, ms);
        std::cout.rdbuf(saved);
        qel::diag_set_file("QEL_DIAG.txt");
        // Set-up ran at hour 0. The clock now stands midway between the records of hours 0 and 1
        // and stays there, so each BM_MetFieldStep pass blends the same two records.
        clk.timehrs = 0.5f;
    }
    ~field_case() {
        std::error_code ec;
        // The error_code form reports a failure without throwing, which a destructor must not do.
        // For the shared case this runs at program exit.
        std::filesystem::remove_all(dir, ec);
    }
};

// All five benchmarks work on this one model, so arrays written by one are what the next one
// finds.
field_case& shared_case() {
    static field_case c;
    return c;
}

// Runs body once per pass with the thread count from the benchmark's argument, then restores the
// old count. The shared case is fetched first, so its set-up is neither timed nor run with the
// count under test.
template <class F>
void threaded(benchmark::State& state, F&& body) {
    field_case& c = shared_case();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) body(c);
    omp_set_num_threads(saved);
    state.counters["threads"] = static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations() * c.mp->grid.ncells);
}

void BM_MetFieldStep(benchmark::State& state) {
    threaded(state, [](field_case& c) {
        qel::model& m = *c.mp;
        qel::windpresfield_eval(m.grid, c.clk, &m.ders, m.met);
        benchmark::DoNotOptimize(m.met.dpatmx.data());
    });
}

void BM_MetFieldBlend(benchmark::State& state) {
    threaded(state, [](field_case& c) {
        qel::met_state& ms = c.mp->met;
        const int nt = c.mp->grid.ncells_total;
        // The literals repeat the clock's 0.5 h and the record hours 0 and 1, and must follow if
        // the set-up changes. Results go to separate arrays, so the records stay as they were and
        // every pass blends the same input.
        qel::interp_met2hr(0.5f, 0.0f, 1.0f, 1.0f, nt, ms.wndvelx, ms.wndx_prev, ms.wndx_next, ms.wndvely,
                           ms.wndy_prev, ms.wndy_next);
        qel::interp_met2hr(0.5f, 0.0f, 1.0f, 1.0f, nt, ms.pressatm, ms.patm_prev, ms.patm_next);
        benchmark::DoNotOptimize(ms.pressatm.data());
    });
}

void BM_MetFieldStress(benchmark::State& state) {
    threaded(state, [](field_case& c) {
        qel::met_state& ms = c.mp->met;
        const int n = c.mp->grid.ncells;
        const float ratio = ms.rhoa_rhow, df = ms.dragfac;
#pragma omp parallel for schedule(static) if (qel::team_pays(n, qel::work_kind::light_cells))
        for (int i = 1; i <= n; ++i) {
            // The wind is whatever the set-up or an earlier benchmark left in wndvelx and wndvely.
            // Components 3 and 4 give U = 5.
            const float U = std::sqrt(ms.wndvelx(i) * ms.wndvelx(i) + ms.wndvely(i) * ms.wndvely(i));
            // Holds one factor U; the wind component below supplies the other, so the stress grows
            // with U^2 times the drag coefficient and keeps the wind's direction. Calm air gives
            // zero without a division.
            const float k = ratio * U * qel::wind_drag_coef(U, df);
            // Each pass of the loop writes only its own cell, so the threads need no locking.
            ms.tauwindx(i) = ms.wndvelx(i) * k;
            ms.tauwindy(i) = ms.wndvely(i) * k;
        }
        benchmark::DoNotOptimize(ms.tauwindx.data());
    });
}

void BM_MetFieldGrad(benchmark::State& state) {
    threaded(state, [](field_case& c) {
        qel::model& m = *c.mp;
        qel::der_grad_eval(m.ders, m.ders.grad_op_all, m.grid, 0, m.met.pressatm, m.met.dpatmx, m.met.dpatmy);
        // Smooths the gradient in place, so it has to follow der_grad_eval, which renews dpatmx
        // and dpatmy on every pass. Without that, each pass would smooth an already smoothed
        // field.
        qel::smooth_flowgrid_vec(m.grid, m.flow.iwet, m.met.dpatmx, m.met.dpatmy, m.met.pres_smooth,
                                 m.met.smooth_scratch);
        benchmark::DoNotOptimize(m.met.dpatmx.data());
    });
}

void BM_MetFieldRecord(benchmark::State& state) {
    threaded(state, [](field_case& c) {
        qel::model& m = *c.mp;
        qel::met_state& ms = m.met;
        const int nt = m.grid.ncells_total;
        // Overwrites the later record of the shared case, which the step and blend benchmarks
        // read.
        qel::interp_vec_curv2tel(ms.wgrid_ni, ms.wgrid_nj, nt, nt, ms.wgrid_cell, ms.wgrid_wt,
                                 {ms.vel_undef, ms.vel_min, ms.vel_max, ms.vel_default}, ms.wgrid_u,
                                 ms.wndx_next, ms.wgrid_v, ms.wndy_next);
        // Turns the vectors in place, so they must be freshly interpolated on each pass or the
        // angle would add up. Pressure is a scalar and needs no turn.
        qel::rotate_vector(m.grid.ncells, m.grid.grid_angle, ms.wndx_next, ms.wndy_next);
        qel::interp_scal_curv2tel(ms.wgrid_ni, ms.wgrid_nj, nt, nt, ms.wgrid_cell, ms.wgrid_wt,
                                  {ms.pres_undef, ms.pres_min, ms.pres_max, qel::met_pres_default(ms)},
                                  ms.wgrid_p, ms.patm_next);
        benchmark::DoNotOptimize(ms.patm_next.data());
    });
}

BENCHMARK(BM_MetFieldStep)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetFieldBlend)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetFieldStress)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetFieldGrad)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
// Registered last: in the library's default order, the other four run before this one rewrites the
// later record.
BENCHMARK(BM_MetFieldRecord)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
