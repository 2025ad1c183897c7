// The wave march with the wave forcing on a 1:50 plane beach from 20 m:
// 241 x 41 cells of 5 m x 25 m (0.1 m shallower per column, the shoreline
// near column 201), 35 direction bins of 5 degrees over the half plane, all
// 34 frequency bins of a peaked spectrum (Hs 1 m, Tp 10 s) at normal
// incidence, breaking, no wind, the point solver; on 8 threads and on one.
// A grid of 1,001 x 101 cells of the same beach (1.25 m columns) shows the
// time on a grid above 1e5 cells. Items are cells x direction bins x
// frequency bins of the grid.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "control/messages.hpp"
#include "wave/boundary_spectrum.hpp"
#include "wave/wave_march.hpp"

namespace {

using namespace qel;

constexpr int nd = 35, nf = 34;

struct beach {
    int ni, nj;
    wave_solver_state s;
    wave_grid g;
    wave_options o;
    march_record r;
    march_work w;
    forcing_work fw;
    std::vector<float> spec;
    wave_array<float> depth0;
    wave_array<float> node0;

    beach(int ni_, int nj_, float dx)
        : ni(ni_), nj(nj_), spec(static_cast<std::size_t>(wave_bins_max) * wave_bins_max) {
        wave_solver_allocate(s, ni, nj, nf, nd, 1, 1);
        g.depth_wl.allocate(ni, nj);
        g.dx_c.allocate(ni, 1, dx);
        g.dy_c.allocate(nj, 1, 25.0f);
        g.cell_type.allocate(ni, nj);
        g.dx = dx;
        const float slope = 1.0f / 50.0f;
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                float d = 20.0f - slope * dx * static_cast<float>(i - 1);
                if (d <= -0.01f) d = -2.0002f;
                g.depth_wl(i, j) = d;
            }
        g.depth_max = 20.0f;
        auto d = [&](int i, int j) { return g.depth_wl(std::clamp(i, 1, ni), std::clamp(j, 1, nj)); };
        for (int j = 1; j <= nj + 1; ++j)
            for (int i = 1; i <= ni + 1; ++i)
                s.node_depth(i, j) =
                    std::max(0.01f, 0.25f * (d(i - 1, j - 1) + d(i, j - 1) + d(i - 1, j) + d(i, j)));
        depth0 = g.depth_wl;
        node0 = s.node_depth;
        s.dir_first = 1;
        s.dir_last = nd;
        s.dth = 3.14159265f / (nd + 1);
        for (int k = 1; k <= nd; ++k) {
            s.dir_angle[k] = k * s.dth - 1.5707963f;
            s.dir_cos[k] = std::cos(s.dir_angle[k]);
            s.dir_sin[k] = std::sin(s.dir_angle[k]);
        }
        // a peaked spectrum (JONSWAP shape, gamma 3.3) with cos^10 spreading, scaled to Hs 1 m
        float m0 = 0.0f;
        for (int f = 1; f <= nf; ++f) {
            const float fr = 0.04f + 0.01f * static_cast<float>(f - 1);
            s.freq_bin[f] = fr;
            s.freq_width[f] = 0.01f;
            const float fp = 0.1f, sg = fr <= fp ? 0.07f : 0.09f;
            const float x = (fr - fp) / (sg * fp);
            const float ef = std::pow(fr, -5.0f) * std::exp(-1.25f * std::pow(fp / fr, 4.0f)) *
                             std::pow(3.3f, std::exp(-0.5f * x * x));
            for (int k = 1; k <= nd; ++k) {
                const float e = ef * std::pow(std::cos(s.dir_angle[k]), 10.0f);
                spec[static_cast<std::size_t>(f - 1) * wave_bins_max + (k - 1)] = e;
                m0 += e;
            }
        }
        for (float& e : spec) e *= (1.0f / 16.0f) / m0;
        s.peak_bin = 7;
        s.peak_period = 10.0f;
        s.deep_wlen = 1.56f * (10.0f / 1.05f) * (10.0f / 1.05f);
        s.hs_in = 1.0f;
        s.peak_dir = 0.0f;
        std::fill(s.bnd_weight.begin(), s.bnd_weight.end(), 1.0f);
        std::fill(s.col_min_depth.begin(), s.col_min_depth.end(), 999.0f);
        std::fill(s.col_depthvar.begin(), s.col_depthvar.end(), 1);
        for (int j = 1; j <= nj; ++j) s.inc_height[j] = 1.0f;
        o.isolv = 0;
        o.irs = 1;
        o.ibre = 2;
        o.iwvb = 2;
    }
    // the driver's set-up of a pass, then the boundary, the march and the forcing
    void pass() {
        g.depth_wl = depth0;
        s.node_depth = node0;
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i)
                g.cell_type(i, j) = g.depth_wl(i, j) <= 0.0f ? 0 : (j == 1 || j == nj) ? 2 : 1;
        s.fields.break_flag.fill(0);
        wave_bnd_spectrum(s, 0, g.dx_c(1, 1), spec.data(), wave_bins_max);
        wave_propagate(s, g, o, r, w, 1);
        wave_setup(s, g, o, 0, fw);
    }
};

void BM_WaveMarch(benchmark::State& st) {
    const int ni = static_cast<int>(st.range(0)), nj = static_cast<int>(st.range(1));
    beach b(ni, nj, 1200.0f / static_cast<float>(ni - 1));
    diag_set_file("/dev/null");  // the march's log lines
    const int threads = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(st.range(2)));
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    for (auto _ : st) {
        b.pass();
        sink.str("");
        benchmark::ClobberMemory();
    }
    std::cout.rdbuf(old);
    omp_set_num_threads(threads);
    st.SetItemsProcessed(st.iterations() * static_cast<long>(ni) * nj * nd * nf);
    st.counters["ns_per_cell_bin_freq"] = benchmark::Counter(
        static_cast<double>(st.iterations()) * static_cast<double>(ni) * nj * nd * nf,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_WaveMarch)
    ->Args({241, 41, 8})
    ->Args({241, 41, 1})
    ->Args({1001, 101, 8})
    ->ArgNames({"ni", "nj", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
