// Interpolation between grids: the coefficient builders (flow grid to a
// 2500 x 2500 wave grid and back, a wind grid to the flow cells) on grids of
// 1e6 flow cells, and the evaluators that apply the sets at every coupling
// step, on one thread and on all threads.
//
// The grids are built on first use and kept for the whole run.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/geometry_unstruct.hpp"
#include "grid/grid_defaults.hpp"
#include "grid/mesh_reader.hpp"
#include "numerics/interp_coef_flwav.hpp"
#include "numerics/interp_coef_wavfl.hpp"
#include "numerics/interp_grid_eval.hpp"
#include "numerics/interp_wind.hpp"

namespace {

using namespace qel;

// Cartesian flow grid of n x n cells of 10 m, origin (5e5, 4e6), turned 20 degrees.
grid_geom& cart_grid(int n) {
    // Only one grid is kept, and ncells_i tells its size. A call with another n frees it, so
    // references from earlier calls would dangle; every caller here asks for 1000.
    static std::unique_ptr<grid_geom> g;
    if (g && g->ncells_i == n) return *g;
    g = std::make_unique<grid_geom>();
    grid_defaults(*g);
    g->ncells_i = g->ncells_j = n;
    // The product is formed in int, so n may not exceed 46340; n = 1000 gives 1,000,000 cells.
    g->ncells_full = n * n;
    g->coords_i.assign(static_cast<std::size_t>(n), 0.0f);
    g->coords_j.assign(static_cast<std::size_t>(n), 0.0f);
    // The arrays count from 1: for n = 1000 the coordinates run from 10 to 10000 m in steps of 10
    // m.
    for (int i = 1; i <= n; ++i) g->coords_i(i) = g->coords_j(i) = 10.0f * i;
    g->celltype_full.assign(static_cast<std::size_t>(n) * n, 1);
    g->depth_full.assign(static_cast<std::size_t>(n) * n, 1.0f);
    g->grid_origin = {5.0e5, 4.0e6};
    g->grid_angle = 20.0f;
    cart_connectivity(*g);
    geometry_cart(*g);
    return *g;
}

// Triangle mesh of 2 n^2 cells over n x n squares of 10 m with jittered
// interior nodes, read from a 2dm file written for it.
grid_geom& mesh_grid(int n) {
    static std::unique_ptr<grid_geom> g;
    // Holds the n of the kept mesh, since the mesh itself has about 2 n^2 triangles and no side
    // count to compare. It is set last, after the mesh has been read and its geometry built.
    static int made = 0;
    if (g && made == n) return *g;
    const auto dir = std::filesystem::temp_directory_path() / "qel_bench_mesh";
    std::filesystem::create_directories(dir);
    const auto file = dir / "mesh.2dm";
    {
        // The stream lives in its own block so that the file is flushed and closed before
        // read_grid_2dm opens it.
        std::ofstream f(file);
        f << "MESH2D\n";
        // Nodes count from 1, row by row, with n + 1 nodes to a row: for n = 708, node(0, 1) is
        // 710.
        auto node = [n](int i, int j) { return 1 + i + j * (n + 1); };
        int e = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // Each square is cut along the diagonal from (i, j) to (i + 1, j + 1). Both
                // triangles list their nodes counter-clockwise, and n = 708 gives 1,002,528 of
                // them.
                f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j) << ' ' << node(i + 1, j + 1) << " 1\n";
                f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j + 1) << ' ' << node(i, j + 1) << " 1\n";
            }
        // The fixed seed gives the same jitter on every run with the same standard library, so
        // timings compare on one mesh.
        std::mt19937 rng(3);
        // Shifts of at most 2 m cannot turn a triangle over: in the worst case its area falls from
        // 50 to 10 m^2, so the node order written above stays counter-clockwise.
        std::uniform_real_distribution<float> shift(-2.0f, 2.0f);
        // Coordinates reach 7080 m for n = 708. The default six digits would round them to 1 cm;
        // nine keep 0.01 mm.
        f.precision(9);
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                // Border nodes keep their place, so the outline stays an exact square of side 10
                // n, and they draw nothing from rng.
                const bool inner = i > 0 && j > 0 && i < n && j < n;
                f << "ND " << node(i, j) << ' ' << 10.0 * i + (inner ? shift(rng) : 0.0f) << ' '
                  << 10.0 * j + (inner ? shift(rng) : 0.0f) << " 1\n";
            }
    }
    g = std::make_unique<grid_geom>();
    grid_defaults(*g);
    g->grid_type = 2;
    g->grid_file = file.string();
    std::vector<node_str> strings;
    read_grid_2dm(*g, strings);
    geometry_unstruct(*g);
    // The mesh is in memory by now, and later calls with the same n return it without a file.
    // grid_file still names the deleted file, so nothing may read it again.
    std::filesystem::remove_all(dir);
    made = n;
    return *g;
}

// Wave grid of m x m cells covering a square of side `side` (m) beyond the
// flow grid's corner, turned by 35 degrees.
wave_grid_frame wave(int m, float side, double x0, double y0) {
    wave_grid_frame w;
    w.ni = w.nj = m;
    w.x0 = x0;
    w.y0 = y0;
    w.azimuth = 35.0f;
    // All cells have the same size: a side of 9000 m with m = 2500 gives 3.6 m.
    w.dx.assign(static_cast<std::size_t>(m), side / m);
    w.dy.assign(static_cast<std::size_t>(m), side / m);
    // The centres depend on the counts, origin, azimuth and cell sizes, so this call follows them
    // all.
    wave_frame_centres(w);
    return w;
}

// arg is the position of the thread count among the benchmark's arguments; a count of 0 takes
// every processor. The setting outlives the benchmark, so callers save omp_get_max_threads() first
// and put it back after the loop.
int use_threads(benchmark::State& st, int arg) {
    const int threads = st.range(arg) > 0 ? static_cast<int>(st.range(arg)) : omp_get_num_procs();
    omp_set_num_threads(threads);
    st.SetLabel(std::to_string(threads) + " threads");
    return threads;
}

// Arguments: wave cells per side, threads (0: all).
void BM_interp_coef_tel2cart(benchmark::State& st) {
    const grid_geom& g = cart_grid(1000);
    const int m = static_cast<int>(st.range(0));
    // The start point lies 3000 m east and 2000 m south of the flow grid's origin, off the flow
    // grid, so wave cells fall both on and outside it.
    const wave_grid_frame w = wave(m, 9000.0f, 5.0e5 + 3000.0, 4.0e6 - 2000.0);
    const int saved = omp_get_max_threads();
    use_threads(st, 1);
    std::vector<int> open;  // the west edge is open
    for (int c = 1; c <= g.ncells; ++c)
        if (g.cell2cell(4, c) > g.ncells) open.push_back(c);
    intp_coef s;
    for (auto _ : st) {
        // A new stream on each pass keeps the builder's text from piling up; creating it is part
        // of the measured time.
        std::ostringstream out;
        interp_coef_tel2cart(g, w, 500.0f, s, out);
        benchmark::DoNotOptimize(s.idx.data());
    }
    omp_set_num_threads(saved);
    // The cast makes the product 64-bit before it grows: 2500 x 2500 is 6,250,000 items per pass.
    st.SetItemsProcessed(st.iterations() * static_cast<long long>(m) * m);
}
// Real time is reported because CPU time of the main thread alone would hide what the other
// threads cost or save. Iterations(1) fixes one build per case instead of letting the library
// choose the count.
BENCHMARK(BM_interp_coef_tel2cart)
    ->Args({2500, 1})
    ->Args({2500, 2})
    ->Args({2500, 4})
    ->Args({2500, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_interp_coef_poly2cart(benchmark::State& st) {
    const grid_geom& g = mesh_grid(708);  // 1.0e6 triangles
    const int m = static_cast<int>(st.range(0));
    // The mesh starts at (0, 0) and not at a map origin, hence the small offsets. The start point
    // lies 1500 m below the mesh's lower edge, and the cells are 2.4 m wide.
    const wave_grid_frame w = wave(m, 6000.0f, 2500.0, -1500.0);
    const int saved = omp_get_max_threads();
    use_threads(st, 1);
    const auto xyz = (std::filesystem::temp_directory_path() / "qel_bench_Poly2cart.xyz").string();
    intp_coef s;
    for (auto _ : st) {
        std::ostringstream out;
        interp_coef_poly2cart(g, w, 50.0f, s, out, xyz);
        benchmark::DoNotOptimize(s.idx.data());
    }
    // Runs after the timed loop; remove() just returns false if the file is not there.
    std::filesystem::remove(xyz);
    omp_set_num_threads(saved);
    st.SetItemsProcessed(st.iterations() * static_cast<long long>(m) * m);
}
BENCHMARK(BM_interp_coef_poly2cart)
    ->Args({2500, 1})
    ->Args({2500, 2})
    ->Args({2500, 4})
    ->Args({2500, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_interp_coef_cart2tel(benchmark::State& st) {
    const grid_geom& g = cart_grid(1000);
    const wave_grid_frame w = wave(2500, 9000.0f, 5.0e5 + 3000.0, 4.0e6 - 2000.0);
    const int saved = omp_get_max_threads();
    use_threads(st, 0);
    intp_coef_ij s;
    for (auto _ : st) {
        std::ostringstream out;
        // The flow cells are given by g.x and g.y together with the grid's origin and angle,
        // whereas the wind builder below takes the map positions xglobal and yglobal.
        interp_coef_cart2tel(w, g.ncells_total, g.ncells_total, g.grid_origin, g.grid_angle, g.x, g.y, 500.0f, s,
                             out);
        benchmark::DoNotOptimize(s.intp_ij.data());
    }
    omp_set_num_threads(saved);
    st.SetItemsProcessed(st.iterations() * g.ncells_total);
}
BENCHMARK(BM_interp_coef_cart2tel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The evaluators: 1e6 flow cells to 1500 x 1500 wave cells and back.
struct eval_case {
    intp_coef to_wave;
    intp_coef_ij to_flow;
    vec1<float> f, fu, fv;
    vec1<int> wet;
    mat1<float> wv, wu, wvv;
    mat1<int> wmask;
    eval_case() {
        const grid_geom& g = cart_grid(1000);
        const wave_grid_frame w = wave(1500, 9000.0f, 5.0e5 + 3000.0, 4.0e6 - 2000.0);
        std::ostringstream out;
        // Both coefficient sets are built here, once, so the evaluator benchmarks time only their
        // application.
        interp_coef_tel2cart(g, w, 500.0f, to_wave, out);
        interp_coef_cart2tel(w, g.ncells_total, g.ncells_total, g.grid_origin, g.grid_angle, g.x, g.y, 500.0f,
                             to_flow, out);
        const auto n = static_cast<std::size_t>(g.ncells_total);
        f.assign(n, 0.0f);
        fu.assign(n, 0.0f);
        fv.assign(n, 0.0f);
        // Every flow cell is wet, and wmask is 1 throughout, so no source cell is masked out.
        wet.assign(n, 1);
        // The field varies smoothly and stays between -2 and 2.
        for (int c = 1; c <= g.ncells_total; ++c) f(c) = std::sin(0.001f * g.x(c)) + std::cos(0.002f * g.y(c));
        wv.resize(1500, 1500, 0.5f);
        wu.resize(1500, 1500, 0.5f);
        wvv.resize(1500, 1500, 0.5f);
        wmask.resize(1500, 1500, 1);
    }
};
// Built on the first call, which the benchmarks make before their timed loops, and then shared.
// They overwrite only the output arrays wv, fu and fv, so either may run first.
eval_case& evals() {
    static eval_case c;
    return c;
}

void BM_interp_scal_tel2cart(benchmark::State& st) {
    eval_case& c = evals();
    const int saved = omp_get_max_threads();
    use_threads(st, 0);
    for (auto _ : st) {
        // The 1500 x 1500 must match the wave grid for which eval_case built to_wave and sized wv.
        interp_scal_tel2cart(static_cast<int>(c.f.size()), c.f, c.wet, 1500, 1500, c.to_wave, c.wv, -999.0f, 2);
        benchmark::DoNotOptimize(c.wv.data());
    }
    omp_set_num_threads(saved);
    st.SetItemsProcessed(st.iterations() * 1500LL * 1500);
}
BENCHMARK(BM_interp_scal_tel2cart)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_interp_vec_cart2tel(benchmark::State& st) {
    eval_case& c = evals();
    const int saved = omp_get_max_threads();
    use_threads(st, 0);
    const int n = static_cast<int>(c.f.size());
    for (auto _ : st) {
        interp_vec_cart2tel(1500, 1500, c.wu, c.wvv, c.wmask, c.to_flow, n, n, c.fu, c.fv, -999.0f, 2);
        benchmark::DoNotOptimize(c.fu.data());
    }
    omp_set_num_threads(saved);
    st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_interp_vec_cart2tel)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Wind grid of 400 x 300 curved rows over the 1e6 flow cells' map positions.
struct wind_case {
    // These must agree with the 400 x 300 given to the arrays in the constructor, because the
    // loops run from 1 to ni and nj.
    int ni = 400, nj = 300;
    mat1<float> X, Y, u, v;
    mat1<int> ij;
    mat1<float> w;
    vec1<float> ou, ov;
    int n;
    wind_case() : X(400, 300), Y(400, 300), u(400, 300), v(400, 300) {
        const grid_geom& g = cart_grid(1000);
        n = g.ncells_total;
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                // The sum is formed in double and narrowed once. Near 4e6 a float resolves only
                // 0.25 m, so adding the small terms in float would lose them. The bends of 3 and 2
                // m are far below the spacings of 40 and 55 m, so rows and columns keep their
                // order.
                X(i, j) = static_cast<float>(4.96e5 + 40.0 * i + 3.0 * std::sin(0.05 * j));
                Y(i, j) = static_cast<float>(3.9975e6 + 55.0 * j + 2.0 * std::cos(0.07 * i));
                u(i, j) = std::sin(0.1f * i);
                v(i, j) = std::cos(0.1f * j);
            }
        // Two indices and four weights per flow cell. The zero fill also means "not built yet" to
        // BM_interp_vec_curv2tel.
        ij.resize(2, static_cast<std::size_t>(n), 0);
        w.resize(4, static_cast<std::size_t>(n), 0.0f);
        ou.assign(static_cast<std::size_t>(n), 0.0f);
        ov.assign(static_cast<std::size_t>(n), 0.0f);
    }
};
wind_case& winds() {
    static wind_case c;
    return c;
}

void BM_interp_coef_wind2flow(benchmark::State& st) {
    wind_case& c = winds();
    const grid_geom& g = cart_grid(1000);
    for (auto _ : st) {
        // Fills the shared ij and w, which the evaluator benchmark below then reuses. No thread
        // count is set here, so the one in force applies.
        interp_coef_wind2flow(c.ni, c.nj, c.X, c.Y, c.n, c.n, g.xglobal, g.yglobal, c.ij, c.w);
        benchmark::DoNotOptimize(c.ij.data());
    }
    st.SetItemsProcessed(st.iterations() * c.n);
}
BENCHMARK(BM_interp_coef_wind2flow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_interp_vec_curv2tel(benchmark::State& st) {
    wind_case& c = winds();
    // Builds the coefficients when the benchmark above has not run, for example when a filter
    // leaves it out. This stays outside the timed loop.
    if (c.ij(1, 1) == 0) {
        const grid_geom& g = cart_grid(1000);
        interp_coef_wind2flow(c.ni, c.nj, c.X, c.Y, c.n, c.n, g.xglobal, g.yglobal, c.ij, c.w);
    }
    const int saved = omp_get_max_threads();
    use_threads(st, 0);
    // The order is undefined value, lowest, highest, default. The winds are sines and cosines
    // within -1 to 1, so all lie inside the limits.
    const curv_validity wind{-9999.0f, -100.0f, 100.0f, 0.0f};
    for (auto _ : st) {
        interp_vec_curv2tel(c.ni, c.nj, c.n, c.n, c.ij, c.w, wind, c.u, c.ou, c.v, c.ov);
        benchmark::DoNotOptimize(c.ou.data());
    }
    omp_set_num_threads(saved);
    st.SetItemsProcessed(st.iterations() * c.n);
}
BENCHMARK(BM_interp_vec_curv2tel)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
