#pragma once
// Grid builders shared by the test fixtures of several subsystems: a fresh
// temporary folder, the Cartesian test grid (cart_grid, the one builder every
// test of a Cartesian grid calls), a telescoping layout of a square grid
// refined in one block, and a triangular 2dm mesh written to a temporary
// folder and read back.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/geometry_unstruct.hpp"
#include "grid/grid_defaults.hpp"
#include "grid/grid_geom.hpp"
#include "grid/mesh_reader.hpp"
#include "grid/telescoping_reader.hpp"

namespace qel::testgrid {

// A grid of nx x ny cells of 50 m whose depth (positive below the still
// water) in column i, row j (0-based) is depth(i, j), written with six
// decimals.
template <class Depth>
std::string cart_50m_text(int nx, int ny, Depth depth) {
    std::ostringstream t;
    t << "GRID_NUMBER_CELLS_X " << nx << "\nGRID_NUMBER_CELLS_Y " << ny << "\nGRID_RESOLUTION_X_BEGIN\n";
    for (int k = 0; k < nx; ++k) t << "50.0\n";
    t << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int k = 0; k < ny; ++k) t << "50.0\n";
    t << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    t.setf(std::ios::fixed);
    t.precision(6);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) t << depth(i, j) << "\n";
    t << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < nx * ny; ++k) t << "1\n";
    t << "GRID_ACTIVITY_END\n";
    return t.str();
}

// The text of a .cart file: a 4 x 3 grid of 100 m cells, 2 m deep, every
// cell active.
inline std::string basin_cart_text() {
    std::string t = "GRID_NUMBER_CELLS_X 4\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n";
    for (int k = 0; k < 4; ++k) t += "100\n";
    t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int k = 0; k < 3; ++k) t += "100\n";
    t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (int k = 0; k < 12; ++k) t += "2.0\n";
    t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < 12; ++k) t += "1\n";
    return t + "GRID_ACTIVITY_END\n";
}

// The text of a 2dm mesh: a strip of 20 x 2 quadrilaterals of 100 m, 2 m
// deep, along y = 0, with the nodes of its lower edge numbered 11 to 31 from
// west to east (nodes 1 to 10 are in the top row), followed by `strings`
// (its node string lines).
inline std::string strip_mesh(const std::string& strings) {
    auto id = [](int i, int j) {
        if (j == 0) return 11 + i;
        if (j == 1) return 32 + i;
        return i < 10 ? 1 + i : 43 + i;
    };
    std::string t = "MESH2D\n";
    int e = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 20; ++i)
            t += "E4Q " + std::to_string(++e) + " " + std::to_string(id(i, j)) + " " +
                 std::to_string(id(i + 1, j)) + " " + std::to_string(id(i + 1, j + 1)) + " " +
                 std::to_string(id(i, j + 1)) + " 1\n";
    for (int n = 1; n <= 63; ++n)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i <= 20; ++i)
                if (id(i, j) == n)
                    t += "ND " + std::to_string(n) + " " + std::to_string(100 * i) + " " +
                         std::to_string(100 * j) + " 2.0\n";
    return t + strings;
}

// A fresh folder under the system's temporary folder, named qel_<tag>_<n>.
inline std::filesystem::path fresh_temp_dir(const std::string& tag) {
    std::random_device rd;
    for (;;) {
        auto p = std::filesystem::temp_directory_path() / ("qel_" + tag + "_" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) return p;
    }
}

// Input arrays of a Cartesian grid of the given column widths and row
// heights: cell corners at the running sums, every cell of type 1, depth
// depth(k) for input cell k (column fastest). Connectivity is left to the
// caller.
inline void cart_input(grid_geom& g, const std::vector<float>& widths, const std::vector<float>& heights,
                       const std::function<float(int k)>& depth) {
    g.ncells_i = static_cast<int>(widths.size());
    g.ncells_j = static_cast<int>(heights.size());
    g.ncells_full = g.ncells_i * g.ncells_j;
    g.coords_i.assign(widths.size(), 0.0f);
    g.coords_j.assign(heights.size(), 0.0f);
    float s = 0.0f;
    for (int i = 1; i <= g.ncells_i; ++i) g.coords_i(i) = s += widths[static_cast<std::size_t>(i - 1)];
    s = 0.0f;
    for (int j = 1; j <= g.ncells_j; ++j) g.coords_j(j) = s += heights[static_cast<std::size_t>(j - 1)];
    g.celltype_full.assign(static_cast<std::size_t>(g.ncells_full), 1);
    g.depth_full.assign(static_cast<std::size_t>(g.ncells_full), 0.0f);
    for (int k = 1; k <= g.ncells_full; ++k) g.depth_full(k) = depth(k);
}

// A Cartesian test grid: nx x ny cells of dx x dy (or the given column
// widths and row heights), the lower-left corner at the origin.
struct cart_spec {
    int nx = 1, ny = 1;
    float dx = 10.0f, dy = 10.0f;
    std::vector<float> widths = {}, heights = {};  // when given, replace nx, dx and ny, dy
    float depth = 1.0f;                            // of every cell, positive down (bed at -depth)
    std::function<float(int k)> depth_of = {};     // when given, the depth of input cell k instead
    std::vector<int> inactive = {};                // input cells of type 0
    bool defaults = false;                         // grid_defaults first (the projection's defaults)
    bool geometry = true;                          // geometry_cart after the connectivity
};

// The grid of the spec as the Cartesian reader leaves it: input cells
// numbered with the column fastest, active cells in input order, faces 1
// north, 2 east, 3 south, 4 west, one ghost cell beyond every boundary face
// (after the active cells, with its cell's bed), and the geometry unless
// spec.geometry is false.
inline grid_geom cart_grid(const cart_spec& s) {
    grid_geom g;
    if (s.defaults) grid_defaults(g);
    const auto sizes = [](const std::vector<float>& given, int n, float d) {
        return given.empty() ? std::vector<float>(static_cast<std::size_t>(n), d) : given;
    };
    const float depth = s.depth;
    cart_input(
        g, sizes(s.widths, s.nx, s.dx), sizes(s.heights, s.ny, s.dy),
        s.depth_of ? s.depth_of : [depth](int) { return depth; });
    for (const int k : s.inactive) g.celltype_full(k) = 0;
    cart_connectivity(g);
    if (s.geometry) geometry_cart(g);
    return g;
}

// Cell of column i, row j of a cart_grid without inactive cells.
inline int cart_cell(const grid_geom& g, int i, int j) {
    return i + (j - 1) * g.ncells_i;
}

// Depth of the records of coarse cell (i, j) (1-based column and row); first
// is the number of records laid before them.
using tel_depth_fn = std::function<double(int i, int j, std::size_t first)>;

// Telescoping records of a coarse nx x ny grid of square cells of size h
// (lower-left corner at the origin, rows from the south, columns fastest)
// whose coarse cells inside the block [i0, i1] x [j0, j1] (1-based,
// inclusive) are split into four (south-west, south-east, north-west,
// north-east). Neighbour slots come from the geometry: cells whose sides touch
// along a stretch of positive length, two slots per side clockwise from the
// western half of the north side, ordered clockwise along the side, a lone
// neighbour in the side's first slot. A side without neighbours gets
// open_side in its first slot (0 leaves it empty).
inline vec1<tel_cell> tel_layout(int nx, int ny, float h, int i0, int i1, int j0, int j1,
                                 const tel_depth_fn& depth, int open_side = 0) {
    std::vector<tel_cell> c;
    for (int j = 1; j <= ny; ++j) {
        for (int i = 1; i <= nx; ++i) {
            const double xc = (i - 0.5) * h, yc = (j - 0.5) * h;
            const double d = depth(i, j, c.size());
            if (i >= i0 && i <= i1 && j >= j0 && j <= j1) {
                for (int q = 0; q < 4; ++q) {
                    tel_cell t;
                    t.x = xc + (q % 2 == 0 ? -0.25 : 0.25) * h;
                    t.y = yc + (q < 2 ? -0.25 : 0.25) * h;
                    t.dx = t.dy = h / 2.0;
                    t.depth = d;
                    c.push_back(t);
                }
            } else {
                tel_cell t;
                t.x = xc, t.y = yc, t.dx = t.dy = h, t.depth = d;
                c.push_back(t);
            }
        }
    }
    const double eps = 1e-6 * h;
    for (std::size_t a = 0; a < c.size(); ++a) {
        std::vector<std::pair<double, int>> side[5];
        for (std::size_t b = 0; b < c.size(); ++b) {
            if (a == b) continue;
            const auto &p = c[a], &q = c[b];
            const double ox =
                std::min(p.x + p.dx / 2, q.x + q.dx / 2) - std::max(p.x - p.dx / 2, q.x - q.dx / 2);
            const double oy =
                std::min(p.y + p.dy / 2, q.y + q.dy / 2) - std::max(p.y - p.dy / 2, q.y - q.dy / 2);
            const int id = static_cast<int>(b) + 1;
            if (ox > eps && std::fabs((q.y - q.dy / 2) - (p.y + p.dy / 2)) < eps)
                side[1].push_back({q.x, id});
            if (oy > eps && std::fabs((q.x - q.dx / 2) - (p.x + p.dx / 2)) < eps)
                side[2].push_back({-q.y, id});
            if (ox > eps && std::fabs((q.y + q.dy / 2) - (p.y - p.dy / 2)) < eps)
                side[3].push_back({-q.x, id});
            if (oy > eps && std::fabs((q.x + q.dx / 2) - (p.x - p.dx / 2)) < eps)
                side[4].push_back({q.y, id});
        }
        for (int s = 1; s <= 4; ++s) {
            std::sort(side[s].begin(), side[s].end());
            for (std::size_t m = 0; m < side[s].size(); ++m) c[a].nbr[2 * (s - 1) + m] = side[s][m].second;
            if (side[s].empty() && open_side != 0) c[a].nbr[2 * (s - 1)] = open_side;
        }
    }
    vec1<tel_cell> out(c.size());
    for (std::size_t k = 0; k < c.size(); ++k) out(static_cast<std::ptrdiff_t>(k) + 1) = c[k];
    return out;
}

// A triangular mesh of an nx x ny block of squares of side h.
struct tri_mesh_spec {
    float jitter = 0.25f;              // interior nodes moved by up to jitter h in x and y
    unsigned seed = 7;                 // of the random moves
    bool alternate_diagonals = false;  // split (i + j) odd squares along the other diagonal
    float depth = 1.0f;                // depth of every node, positive down
    int precision = 6;                 // significant digits of the node values
    bool defaults = false;             // grid_defaults before reading
};

// The mesh of a 2dm file, read by read_grid_2dm (after grid_defaults where
// `defaults`), with its geometry.
inline grid_geom mesh_grid_from_2dm(const std::filesystem::path& file, bool defaults) {
    grid_geom g;
    if (defaults) grid_defaults(g);
    g.grid_type = 2;
    g.grid_file = file.string();
    std::vector<node_str> strings;
    read_grid_2dm(g, strings);
    geometry_unstruct(g);
    return g;
}

// Writes the mesh as a 2dm file in a fresh temporary folder, reads it with
// read_grid_2dm, builds its geometry and removes the folder.
inline grid_geom tri_mesh_grid(int nx, int ny, float h, const tri_mesh_spec& spec) {
    const auto dir = fresh_temp_dir("test_mesh");
    const auto file = dir / "mesh.2dm";
    {
        std::ofstream f(file);
        f << "MESH2D\n";
        int e = 0;
        const auto node = [nx](int i, int j) { return 1 + i + j * (nx + 1); };
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
                if (spec.alternate_diagonals && (i + j) % 2 != 0) {
                    f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << d << " 1\n";
                    f << "E3T " << ++e << ' ' << b << ' ' << c << ' ' << d << " 1\n";
                } else {
                    f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
                    f << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << d << " 1\n";
                }
            }
        std::mt19937 rng(spec.seed);
        std::uniform_real_distribution<float> shift(-spec.jitter * h, spec.jitter * h);
        f.precision(spec.precision);
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                float x = h * static_cast<float>(i), y = h * static_cast<float>(j);
                if (i > 0 && i < nx && j > 0 && j < ny) {
                    x += shift(rng);
                    y += shift(rng);
                }
                f << "ND " << node(i, j) << ' ' << x << ' ' << y << ' ' << spec.depth << '\n';
            }
    }
    grid_geom g = mesh_grid_from_2dm(file, spec.defaults);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return g;
}

}  // namespace qel::testgrid
