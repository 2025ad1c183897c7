// Deferred corrections of the higher-order convection schemes, once per
// outer iteration on every face: the far-upwind and gradient forms on a
// 400 x 400 Cartesian grid (160,000 cells) and the polygon forms on a
// skewed triangular mesh of 2 x 225 x 225 elements (101,250 cells).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "flow/conv_functions.hpp"
#include "flow/deferred_correction.hpp"
#include "flow/offset_correction.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/geometry_unstruct.hpp"
#include "grid/mesh_reader.hpp"
#include "hydro/flow_state.hpp"
#include "numerics/interp_face.hpp"

namespace {

// The grid in g has to be complete before fill() is called, since the flow fields are sized by its
// cell and face counts and evaluated at its cell centres.
struct dc_bench_case {
    qel::grid_geom g;
    qel::flow_state fs;
    qel::interp_state is;
    qel::deferred_state st;

    // A current with shear and a smooth second component, face fluxes from
    // the face velocity, upwind coefficients, a few dry cells.
    void fill() {
        const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
        const std::size_t nf = static_cast<std::size_t>(g.nmaxfaces);
        fs.iwet.assign(nt, 1);
        // The cells numbered after ncells are marked dry; only 1 to ncells are active and counted
        // in the rates.
        for (int i = g.ncells + 1; i <= g.ncells_total; ++i) fs.iwet(i) = 0;
        // Cells 7, 104, 201 and so on are dry, 1,650 of the 160,000 on the Cartesian grid, so the
        // routines also meet wet cells with dry neighbours.
        for (int i = 7; i <= g.ncells; i += 97) fs.iwet(i) = 0;
        for (qel::vec1<float>* a : {&fs.u, &fs.v, &fs.su, &fs.sv, &fs.dux, &fs.duy, &fs.dvx, &fs.dvy})
            a->assign(nt, 0.0f);
        fs.flux.resize(nf, nt, 0.0f);
        fs.acoef.resize(nf, nt, 0.0f);
        // Runs to ncells_total, not ncells, so that a neighbour numbered past the active cells has
        // a velocity for the face means below.
        for (int i = 1; i <= g.ncells_total; ++i) {
            const float x = g.x(i), y = g.y(i);
            fs.u(i) = 0.5f * std::sin(x / 300.0f) + 0.2f * std::cos(y / 170.0f);
            fs.v(i) = 0.3f * std::cos(x / 250.0f) * std::sin(y / 410.0f);
            // The four gradients are the exact derivatives of the two formulas above, not the
            // result of a gradient operator. A change to u or v needs the matching change here.
            fs.dux(i) = 0.5f / 300.0f * std::cos(x / 300.0f);
            fs.duy(i) = -0.2f / 170.0f * std::sin(y / 170.0f);
            fs.dvx(i) = -0.3f / 250.0f * std::sin(x / 250.0f) * std::sin(y / 410.0f);
            fs.dvy(i) = 0.3f / 410.0f * std::cos(x / 250.0f) * std::cos(y / 410.0f);
        }
        for (int i = 1; i <= g.ncells; ++i)
            for (int k = 1; k <= g.ncface(i); ++k) {
                const int nb = g.cell2cell(k, i);
                const float uf = 0.5f * (fs.u(i) + fs.u(nb)), vf = 0.5f * (fs.v(i) + fs.v(nb));
                // Each face is visited from both of its cells, and the sign follows the area
                // components stored for the cell at hand.
                const float f = 2.0f * (uf * g.dsx(k, i) + vf * g.dsy(k, i));
                fs.flux(k, i) = f;
                // Only a negative flux adds to the coefficient: f = -3 gives 3.1, while f = 3
                // leaves 0.1, so the coefficient stays positive on every face set here.
                fs.acoef(k, i) = 0.1f + (f < 0.0f ? -f : 0.0f);
            }
        qel::interp_cell2face_init(g, is);
        qel::deferred_alloc(g, st);
    }
};

// Built on the first call and then shared by all the Cartesian benchmarks. The reference is not
// const because they pass su, sv and the work state to the routines; none of them resets these
// fields between iterations.
dc_bench_case& cartesian() {
    static dc_bench_case c = [] {
        dc_bench_case b;
        const int n = 400;
        b.g.ncells_i = b.g.ncells_j = n;
        b.g.ncells_full = n * n;
        b.g.coords_i.assign(n, 0.0f);
        b.g.coords_j.assign(n, 0.0f);
        // Both axes get the coordinates 10, 20, ... 4000 m. The vectors are indexed from 1 and
        // must have their length before this loop.
        for (int i = 1; i <= n; ++i) b.g.coords_i(i) = b.g.coords_j(i) = 10.0f * static_cast<float>(i);
        b.g.celltype_full.assign(static_cast<std::size_t>(b.g.ncells_full), 1);
        b.g.depth_full.assign(static_cast<std::size_t>(b.g.ncells_full), 3.0f);
        qel::cart_connectivity(b.g);
        qel::geometry_cart(b.g);
        // Comes last because it needs ncells, ncface, cell2cell and the face areas of the finished
        // grid.
        b.fill();
        return b;
    }();
    return c;
}

dc_bench_case& mesh() {
    static dc_bench_case c = [] {
        dc_bench_case b;
        const int n = 225;
        const float h = 10.0f;
        // The random number in the name keeps two benchmark processes running at once from writing
        // the same file.
        const auto file = std::filesystem::temp_directory_path() /
                          ("qel_deferred_bench_" + std::to_string(std::random_device{}()) + ".2dm");
        {
            // The enclosing block closes the stream, so the whole mesh is on disk before
            // read_grid_2dm opens it.
            std::ofstream f(file);
            f << "MESH2D\n";
            // The fixed seed gives the same node shifts in each run with the same standard
            // library, so timings refer to one mesh.
            std::mt19937 rng(3);
            // Shifts reach 2 m each way. Nodes 10 m apart stay at least 6 m apart along that axis
            // and drift at most 4 m across it, so twice a triangle's area is at least 6 x 6 - 4 x
            // 4 = 20 m2 and none turns over.
            std::uniform_real_distribution<float> shift(-0.2f * h, 0.2f * h);
            // Nodes are numbered from 1 along rows of n + 1 = 226: node(0, 0) is 1, node(0, 1) is
            // 227 and node(225, 225) is 51,076.
            const auto node = [n](int i, int j) { return i + j * (n + 1) + 1; };
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    float x = h * static_cast<float>(i), y = h * static_cast<float>(j);
                    // Nodes on the rim keep their place, so the outline remains an exact square.
                    if (i > 0 && i < n && j > 0 && j < n) {
                        x += shift(rng);
                        y += shift(rng);
                    }
                    f << "ND " << node(i, j) << ' ' << x << ' ' << y << " 3\n";
                }
            int e = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // Each square is cut along the diagonal from (i, j) to (i + 1, j + 1), with
                    // both triangles listed counter-clockwise. The first square gives 1, 2, 228
                    // and 1, 228, 227.
                    f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j) << ' '
                      << node(i + 1, j + 1) << " 1\n";
                    f << "E3T " << ++e << ' ' << node(i, j) << ' ' << node(i + 1, j + 1) << ' '
                      << node(i, j + 1) << " 1\n";
                }
        }
        b.g.grid_type = 2;
        b.g.grid_file = file.string();
        std::vector<qel::node_str> strings;
        qel::read_grid_2dm(b.g, strings);
        qel::geometry_unstruct(b.g);
        // The mesh now lives in b.g, so the file can go; an error in removing it is ignored and
        // does not stop the benchmark.
        std::error_code ec;
        std::filesystem::remove(file, ec);
        b.fill();
        return b;
    }();
    return c;
}

void BM_defcorhlpa_cart(benchmark::State& state) {
    auto& c = cartesian();
    for (auto _ : state) qel::defcorhlpa(c.g, c.fs, c.st, c.fs.u, c.fs.su);
    state.SetItemsProcessed(state.iterations() * c.g.ncells);
}
BENCHMARK(BM_defcorhlpa_cart)->Unit(benchmark::kMillisecond);

void BM_defcorhlpavec_cart(benchmark::State& state) {
    auto& c = cartesian();
    for (auto _ : state) qel::defcorhlpavec(c.g, c.fs, c.st, c.fs.u, c.fs.v, c.fs.su, c.fs.sv);
    // Counts cells, not components: two components in less than twice the time per cell of
    // BM_defcorhlpa_cart is the gain of handling them together.
    state.SetItemsProcessed(state.iterations() * c.g.ncells);
}
BENCHMARK(BM_defcorhlpavec_cart)->Unit(benchmark::kMillisecond);

void BM_defcorgammavec_cart(benchmark::State& state) {
    auto& c = cartesian();
    for (auto _ : state)
        qel::defcorgammavec(c.g, c.is, c.fs, c.st, qel::nvd_cubista, c.fs.u, c.fs.v, c.fs.su, c.fs.sv);
    state.SetItemsProcessed(state.iterations() * c.g.ncells);
}
BENCHMARK(BM_defcorgammavec_cart)->Unit(benchmark::kMillisecond);

void BM_defcorhlpagradvec_cart(benchmark::State& state) {
    auto& c = cartesian();
    // The gradients are those stored by fill(), so the time holds the correction alone and no
    // gradient evaluation.
    for (auto _ : state)
        qel::defcorhlpagradvec(c.g, c.fs, c.st, c.fs.u, c.fs.v, c.fs.dux, c.fs.duy, c.fs.dvx, c.fs.dvy,
                               c.fs.su, c.fs.sv);
    state.SetItemsProcessed(state.iterations() * c.g.ncells);
}
BENCHMARK(BM_defcorhlpagradvec_cart)->Unit(benchmark::kMillisecond);

void BM_defcorhlpagradvec_mesh(benchmark::State& state) {
    auto& c = mesh();
    for (auto _ : state)
        qel::defcorhlpagradvec(c.g, c.fs, c.st, c.fs.u, c.fs.v, c.fs.dux, c.fs.duy, c.fs.dvx, c.fs.dvy,
                               c.fs.su, c.fs.sv);
    state.SetItemsProcessed(state.iterations() * c.g.ncells);
}
BENCHMARK(BM_defcorhlpagradvec_mesh)->Unit(benchmark::kMillisecond);

void BM_defcorgammagradvec_mesh(benchmark::State& state) {
    auto& c = mesh();
    // Needs both the interpolation state and the gradients, and takes the limiter function as an
    // argument; a different function here changes the work per face.
    for (auto _ : state)
        qel::defcorgammagradvec(c.g, c.is, c.fs, c.st, qel::nvd_gamma, c.fs.u, c.fs.v, c.fs.dux, c.fs.duy,
                                c.fs.dvx, c.fs.dvy, c.fs.su, c.fs.sv);
    state.SetItemsProcessed(state.iterations() * c.g.ncells);
}
BENCHMARK(BM_defcorgammagradvec_mesh)->Unit(benchmark::kMillisecond);

void BM_defcorparagradvec_mesh(benchmark::State& state) {
    auto& c = mesh();
    for (auto _ : state)
        qel::defcorparagradvec(c.g, c.fs, c.st, c.fs.dux, c.fs.duy, c.fs.dvx, c.fs.dvy, c.fs.su, c.fs.sv);
    state.SetItemsProcessed(state.iterations() * c.g.ncells);
}
BENCHMARK(BM_defcorparagradvec_mesh)->Unit(benchmark::kMillisecond);

}  // namespace
