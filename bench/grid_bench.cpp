// Reading a 1000 x 1000 ASCII Cartesian grid (1e6 input cells, a few inactive
// blocks) and building its connectivity and geometry: the set-up cost of a
// large flow grid. The grid file is written once, before the first run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/grid_defaults.hpp"

namespace {

using namespace qel;

constexpr int grid_n = 1000;

// The grid file, written on first use and removed at exit.
class cart_file {
public:
    cart_file() {
        path_ = std::filesystem::temp_directory_path() /
                ("qel_grid_bench_" + std::to_string(::getpid()) + ".cart");
        std::ofstream out(path_);
        out << "GRID_TYPE RECTILINEAR\nGRID_ANGLE 25.0\nGRID_ORIGIN_X 400000.0\nGRID_ORIGIN_Y 3000000.0\n"
            << "GRID_NUMBER_CELLS_X " << grid_n << "\nGRID_NUMBER_CELLS_Y " << grid_n << "\n";
        out << "GRID_RESOLUTION_X_BEGIN\n";
        for (int i = 1; i <= grid_n; ++i) out << 10.0 + 5.0 * std::sin(0.01 * i) << "\n";
        out << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
        for (int j = 1; j <= grid_n; ++j) out << 8.0 + 3.0 * std::cos(0.013 * j) << "\n";
        out << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
        for (int j = 1; j <= grid_n; ++j)
            for (int i = 1; i <= grid_n; ++i) out << 2.0 + 0.01 * ((i + j) % 300) << "\n";
        out << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
        // Land in a band of blocks, so that ghost cells appear inside the grid.
        for (int j = 1; j <= grid_n; ++j)
            for (int i = 1; i <= grid_n; ++i) out << ((i / 50 + j / 50) % 7 == 3 ? 0 : 1) << "\n";
        out << "GRID_ACTIVITY_END\n";
    }
    ~cart_file() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    std::string name() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

const cart_file& bench_file() {
    static const cart_file f;
    return f;
}

void BM_ReadAndBuildCartesianGrid(benchmark::State& state) {
    const std::string file = bench_file().name();
    for (auto _ : state) {
        grid_geom g;
        g.grid_file = file;
        grid_defaults(g);
        read_grid_cart(g);
        geometry_cart(g);
        benchmark::DoNotOptimize(g.areap.data());
        state.counters["cells"] = g.ncells_total;
    }
}
BENCHMARK(BM_ReadAndBuildCartesianGrid)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
