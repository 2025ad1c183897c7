// How far this machine lets a team speed up a loop the size of the inlet
// mesh's (5,780 cells), whatever the model does: a loop of pure arithmetic
// on a few arrays, one parallel region per pass, as the flow step's cell
// loops are. Its speed-up over one thread is the ceiling for the step's
// own loops of the same grain (the step's cell loops take 50 to 100
// microseconds each on one thread): the fork and join, and the slower clock
// a core runs at when its neighbours are busy, cost it as much as they cost
// the model. One thread and the team are timed in turns within the run, so
// the machine's swings of speed fall on both.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int mesh_cells = 5780;

struct ceiling_arrays {
    std::vector<float> b, c, d, x, y;
    explicit ceiling_arrays(int n) : b(n, 0.5f), c(n, 0.25f), d(n, 0.1f), x(n, 0.3f), y(n, 0.0f) {}
};

// x <- 0.5 x b + c sqrt(d + x^2), `work` times (a contraction: x stays near
// 0.1, never overflows or goes subnormal).
inline float ceiling_update(float x, float b, float c, float d, int work) {
    for (int k = 0; k < work; ++k) x = 0.5f * x * b + c * std::sqrt(d + x * x);
    return x;
}

// One pass over the cells, on the calling thread alone (team 1: no region,
// which would also shrink the runtime's thread pool) or on a team.
void ceiling_pass(ceiling_arrays& a, int work, int team) {
    const int n = static_cast<int>(a.x.size());
    const float* b = a.b.data();
    const float* c = a.c.data();
    const float* d = a.d.data();
    const float* x = a.x.data();
    float* y = a.y.data();
    if (team <= 1) {
        for (int i = 0; i < n; ++i) y[i] = ceiling_update(x[i], b[i], c[i], d[i], work);
    } else {
#pragma omp parallel for schedule(static) num_threads(team)
        for (int i = 0; i < n; ++i) y[i] = ceiling_update(x[i], b[i], c[i], d[i], work);
    }
    a.x.swap(a.y);
}

// Seconds per pass over `passes` passes on a team of `team`.
double seconds_per_pass(ceiling_arrays& a, int work, int team, int passes) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int p = 0; p < passes; ++p) ceiling_pass(a, work, team);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / passes;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

}  // namespace

// Arguments: team size, passes of the inner update per cell (the grain).
// Counters: microseconds per pass on one thread and on the team, and the
// team's speed-up (medians of seven turns of about 40 ms each).
void BM_TeamCeiling(benchmark::State& state) {
    const int team = static_cast<int>(state.range(0));
    const int work = static_cast<int>(state.range(1));
    ceiling_arrays a(mesh_cells);
    // Passes per turn: about 40 ms on one thread.
    const double one_pass = seconds_per_pass(a, work, 1, 20);
    const int passes = std::max(20, static_cast<int>(0.04 / std::max(one_pass, 1e-7)));
    std::vector<double> one, many;
    for (auto _ : state) {
        for (int turn = 0; turn < 7; ++turn) {
            one.push_back(seconds_per_pass(a, work, 1, passes));
            many.push_back(seconds_per_pass(a, work, team, passes));
        }
    }
    benchmark::DoNotOptimize(a.x.data());
    const double t1 = median(one);
    const double tt = median(many);
    state.counters["us_per_pass_1"] = 1e6 * t1;
    state.counters["us_per_pass_team"] = 1e6 * tt;
    state.counters["speedup"] = tt > 0.0 ? t1 / tt : 0.0;
}

BENCHMARK(BM_TeamCeiling)
    ->ArgsProduct({{2, 4, 8}, {1, 4, 16}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
