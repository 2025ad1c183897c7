// The innermost kernels of the wave solver: linear dispersion with and
// without a current over 10^5 components, and the kinematics of one
// 2,499-cell column with 35 direction bins (wave numbers of the cells and
// their upwind cells, node speeds on both node lines, per-cell kinematics
// and slope) on 1, 2 and 4 threads; and the breaking of such a column by
// each formula (serial).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "wave/wave_breaking.hpp"
#include "wave/wave_number.hpp"
#include "wave/wave_solver_state.hpp"

namespace {

using namespace qel;

// Times small kernels on made-up input that is built before the clock runs. The dispersion
// benchmarks share one loop over parallel arrays of components and differ in the current speed
// alone. The column benchmarks build a column_case, whose constructor fills depths, bins and wave
// heights, and the current when asked; they then call the kernels on column 2 over its full
// length, either wave numbers followed by celerity, or breaking by a chosen formula.
constexpr int ncomp = 100000;

struct components {
    std::vector<float> theta, h, u, v, sigma;
    // Entry n of the five vectors describes one component. The current has length cur for each n,
    // as cos and sin share their argument, and turns almost 16 times over the set; cur = 0 makes u
    // and v zero throughout.
    explicit components(float cur) {
        for (int n = 0; n < ncomp; ++n) {
            theta.push_back(-1.5f + 3.0f * static_cast<float>(n % 35) / 35.0f);
            // Depths climb from 0.05 in steps of 0.001 to about 20.05, then start again at n =
            // 20000, so the set runs through the whole range five times.
            h.push_back(0.05f + 0.001f * static_cast<float>(n % 20000));
            u.push_back(cur * std::cos(0.001f * static_cast<float>(n)));
            v.push_back(cur * std::sin(0.001f * static_cast<float>(n)));
            sigma.push_back(0.3f + 0.02f * static_cast<float>(n % 50));
        }
    }
};

void run_components(benchmark::State& st, const components& c) {
    for (auto _ : st) {
        // Summing k and passing the sum to DoNotOptimize keeps the compiler from dropping the
        // calls as unused.
        float acc = 0.0f;
        for (int n = 0; n < ncomp; ++n)
            acc += wavenumber_current(c.theta[n], c.h[n], c.u[n], c.v[n], c.sigma[n]).k;
        benchmark::DoNotOptimize(acc);
    }
    st.SetItemsProcessed(st.iterations() * ncomp);
}

void BM_WavenumberCurrent_NoCurrent(benchmark::State& st) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the vectors are then built just once.
    static const components c(0.0f);
    run_components(st, c);
}
void BM_WavenumberCurrent_WithCurrent(benchmark::State& st) {
    static const components c(0.8f);
    run_components(st, c);
}
BENCHMARK(BM_WavenumberCurrent_NoCurrent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavenumberCurrent_WithCurrent)->Unit(benchmark::kMillisecond);

// A 4 x 2499 grid on a sloping bed with (range(1) = 1) or without a current.
struct column_case {
    static constexpr int ncells = 2499, nbins = 35;
    wave_solver_state s;
    wave_array<float> depth_wl, dx_c, dy_c;
    wave_array<int> cell_type;
    explicit column_case(bool current) {
        wave_solver_allocate(s, 4, ncells, 20, nbins, 0, 0);
        depth_wl.allocate(4, ncells);
        dx_c.allocate(4, 1, 20.0f);
        dy_c.allocate(ncells, 1, 20.0f);
        cell_type.allocate(4, ncells, 1);
        // Nodes run one further than cells each way, 5 x 2500 against 4 x 2499. The depth stays
        // above zero: at i = 5 it is at least 15 - 10 - 3 = 2.
        for (int i = 1; i <= 5; ++i)
            for (int j = 1; j <= ncells + 1; ++j) {
                s.node_depth(i, j) = 15.0f - 2.0f * i + 3.0f * std::sin(0.01f * j);
                if (current) {
                    s.node_u(i, j) = 0.5f * std::cos(0.003f * j);
                    s.node_v(i, j) = 0.3f;
                }
            }
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= ncells; ++j) {
                depth_wl(i, j) = 15.0f - 2.0f * i + 3.0f * std::sin(0.01f * j);
                if (current) {
                    s.cell_u(i, j) = 0.5f * std::cos(0.003f * j);
                    s.cell_v(i, j) = 0.3f;
                }
            }
        s.dir_first = 1;
        s.dir_last = nbins;
        s.dth = 3.14159265f / (nbins + 1);
        for (int k = 1; k <= nbins; ++k) s.dir_angle[k] = k * s.dth - 1.5707963f;
        for (int f = 1; f <= 20; ++f) s.freq_bin[f] = 0.04f + 0.01f * f;
        s.fields.wave_period.fill(8.0f);
        s.peak_period = 8.0f;
        s.deep_wlen = 90.0f;
        s.step_dx = 20.0f;
        for (int j = 1; j <= ncells; ++j) {
            s.cell_dir[j] = 0.1f;
            // Rises along the column from 1.0005 at j = 1 to 2.2495 at j = 2499, so the cells do
            // not all carry the same height.
            s.last_col_height[j] = 1.0f + 0.0005f * j;
        }
    }
    wave_comp_grid grid() { return {depth_wl, dx_c, dy_c, cell_type, 15.0f}; }
};

void BM_ColumnKinematics(benchmark::State& st) {
    column_case c(st.range(1) == 1);
    omp_set_num_threads(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        wave_column_wavenum(c.s, c.grid(), 2, 1, column_case::ncells, 10);
        // Takes the frequency of the same bin 10 as the call above, 0.04 + 0.1 = 0.14 Hz; change
        // both together.
        wave_cell_celerity(c.s, c.grid(), 2, 1, column_case::ncells, c.s.freq_bin[10]);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * column_case::ncells * column_case::nbins);
    omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_ColumnKinematics)
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->ArgNames({"threads", "current"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_ColumnBreaking(benchmark::State& st) {
    column_case c(false);
    // Run once ahead of the loop, so its cost stays out of the breaking time.
    wave_cell_celerity(c.s, c.grid(), 2, 1, column_case::ncells, 0.1f);
    for (auto _ : st) {
        wave_break_column(c.s, c.cell_type, static_cast<int>(st.range(0)), 2, 1, column_case::ncells);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * column_case::ncells);
}
BENCHMARK(BM_ColumnBreaking)
    ->ArgsProduct({{0, 1, 2, 3, 4}})
    ->ArgNames({"iwvb"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
