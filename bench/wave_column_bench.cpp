// The column solve: one column of the benchmark beach (41 cells, 35
// direction bins, 34 frequency bins) and one of 2,499 cells, with each of
// the three solvers (isolv 0 gsr, 1 adi_solve, 2 gsm_solve) on 1 and 8
// threads; and the three solvers alone on the assembled system of the
// 2,499-cell column (87,465 unknowns).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "wave/column_solve.hpp"

namespace {

using namespace qel;

// Times the solve of one grid column, whole and in part. A beach holds the solver state, grid
// arrays and work space; its constructor fills everything but the incoming spectrum, which
// upwind() writes and which must be there before a solve. The first benchmark rewrites that
// spectrum with the clock stopped and times wave_solve_column. The second prepares one frequency's
// system once, in the order wave numbers, action, celerity, coefficients, and times the bare
// solver call.
constexpr int nbins = 35, nfreq = 34;

struct beach {
    int ncells;
    wave_solver_state s;
    wave_array<float> depth_wl, dx_c, dy_c;
    wave_array<int> cell_type;
    wave_options o;
    column_work w;
    explicit beach(int n) : ncells(n) {
        wave_solver_allocate(s, 3, n, nfreq, nbins, 0, 0);
        depth_wl.allocate(3, n);
        dx_c.allocate(3, 1, 20.0f);
        dy_c.allocate(n, 1, 20.0f);
        cell_type.allocate(3, n);
        // Over the indices used, h stays between 2 (12 - 8 - 2 at i = 4) and 12 (12 - 2 + 2 at i =
        // 1), so no node or cell falls dry; the 12.0f in grid() is that upper bound.
        auto h = [](int i, int j) { return 12.0f - 2.0f * i + 2.0f * std::sin(0.05f * j); };
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= n + 1; ++j) {
                s.node_depth(i, j) = h(i, j);
                s.node_u(i, j) = 0.2f * std::cos(0.01f * j);
            }
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= n; ++j) {
                depth_wl(i, j) = h(i, j);
                s.cell_u(i, j) = 0.2f * std::cos(0.01f * j);
                cell_type(i, j) = (j == 1 || j == n) ? 2 : 1;
            }
        s.col_depthvar.assign(s.col_depthvar.size(), 1);
        s.dir_first = 1;
        s.dir_last = nbins;
        // pi / 36 is 5 degrees, so bin 1 lies at -85, bin 18 at 0 and bin 35 at +85 degrees.
        // Leaving out -90 and +90 keeps each dir_cos above zero.
        s.dth = 3.14159265f / (nbins + 1);
        for (int k = 1; k <= nbins; ++k) {
            s.dir_angle[k] = k * s.dth - 1.5707963f;
            s.dir_cos[k] = std::cos(s.dir_angle[k]);
            s.dir_sin[k] = std::sin(s.dir_angle[k]);
        }
        for (int f = 1; f <= nfreq; ++f) {
            s.freq_bin[f] = 0.04f + 0.01f * f;
            s.freq_width[f] = 0.01f;
        }
        s.fields.wave_period.fill(8.0f);
        s.fields.march_height.fill(1.0f);
        s.peak_period = 8.0f;
        s.deep_wlen = 90.0f;
        s.step_dx = 20.0f;
        for (int j = 1; j <= n; ++j) s.last_col_height[j] = 1.0f;
    }
    // upwind spectrum: a peak at 0.1 Hz around the bin along +i
    void upwind() {
        for (int j = 1; j <= ncells; ++j)
            for (int f = 1; f <= nfreq; ++f)
                for (int k = 1; k <= nbins; ++k) {
                    // The largest value, 0.01, falls at f = 6 (0.10 Hz) and k = 18 (0 degrees). At
                    // f = 9 df is 1 and the value drops to 0.01 / e, about 0.0037.
                    const float df = (s.freq_bin[f] - 0.1f) / 0.03f, dk = (k - 18) / 6.0f;
                    s.col_spectrum(j, f, k) = 0.01f * std::exp(-df * df - dk * dk);
                }
    }
    wave_comp_grid grid() { return {depth_wl, dx_c, dy_c, cell_type, 12.0f}; }
};

void BM_ColumnSolve(benchmark::State& st) {
    beach b(static_cast<int>(st.range(0)));
    b.o.isolv = static_cast<int>(st.range(1));
    // The OpenMP setting outlives this function, so the old count is kept and put back after the
    // loop.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(st.range(2)));
    const wave_comp_grid g = b.grid();
    column_ctx c{b.s, g, b.o, b.w, 20.0f, 0.0f, 0.0f};
    for (auto _ : st) {
        st.PauseTiming();
        // Gives each iteration the same start, whatever the previous solve left in col_spectrum.
        b.upwind();
        st.ResumeTiming();
        wave_solve_column(c, 2, 0);
        benchmark::ClobberMemory();
    }
    omp_set_num_threads(threads);
    st.SetItemsProcessed(st.iterations() * b.ncells * nbins * nfreq);
}
BENCHMARK(BM_ColumnSolve)
    ->ArgsProduct({{41, 2499}, {0, 1, 2}, {1, 8}})
    ->ArgNames({"cells", "isolv", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The solvers alone, on the system of frequency bin 7 (0.11 Hz) of the
// 2,499-cell column.
void BM_ColumnSolver(benchmark::State& st) {
    beach b(2499);
    b.upwind();
    const wave_comp_grid g = b.grid();
    column_ctx c{b.s, g, b.o, b.w, 20.0f, 0.0f, 0.0f};
    const int f = 7;
    wave_column_wavenum(b.s, g, 2, 1, 2499, f);
    // Needs the spectrum from upwind() and a nonzero prev_sigma; the result is the array handed to
    // whichever solver is timed.
    for (int j = 1; j <= 2499; ++j)
        for (int k = 1; k <= nbins; ++k)
            b.s.col_action(j, k) = b.s.col_spectrum(j, f, k) / b.s.prev_sigma(j, k);
    wave_cell_celerity(b.s, g, 2, 1, 2499, b.s.freq_bin[f]);
    const int nunk = wave_column_coeffs(c, 2, 1, 2499, b.s.freq_bin[f], b.s.freq_width[f], f, 0);
    const int threads = omp_get_max_threads();
    // Set after the assembly, so range(1) governs the timed solver calls and not the preparation
    // above.
    omp_set_num_threads(static_cast<int>(st.range(1)));
    col_solve_cfg cfg{20.0f, 1, nbins, true};
    for (auto _ : st) {
        int status = 0;
        switch (st.range(0)) {
            case 0:
                gsr(b.w.sys.here(), b.s.col_action.here(), cfg, 2, 1, 2499, nunk, status);
                break;
            case 1:
                adi_solve(b.w.sys.here(), b.w.adi.here(), b.s.col_action.here(), cfg, 2, 1, 2499, nunk, status);
                break;
            default:
                gsm_solve(b.w.sys.here(), b.s.col_action.here(), cfg, 2, 1, 2499, nunk, status);
                break;
        }
        benchmark::DoNotOptimize(status);
    }
    omp_set_num_threads(threads);
    st.SetItemsProcessed(st.iterations() * nunk);
}
BENCHMARK(BM_ColumnSolver)
    ->ArgsProduct({{0, 1, 2}, {1, 8}})
    ->ArgNames({"isolv", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
