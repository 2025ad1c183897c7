#pragma once
// Grids and operator set-ups for the gradient and interpolation tests:
// Cartesian and telescoping grids built in memory through the grid
// library's own connectivity and geometry builders, and small 2dm meshes
// written to a temporary folder and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "control/fatal.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/geometry_unstruct.hpp"
#include "grid/grid_defaults.hpp"
#include "grid/mesh_reader.hpp"
#include "grid/telescoping_reader.hpp"
#include "hydro/flow_state.hpp"
#include "numerics/der_setup.hpp"

namespace qel::dertest {

// The first message line a call ended the run with, or "no error".
inline std::string fatal_first_line(const std::function<void()>& f) {
    try {
        f();
    } catch (const fatal& e) {
        std::string s = e.what();
        return s.substr(0, s.find('\n'));
    }
    return "no error";
}

inline std::filesystem::path fresh_dir(const std::string& tag) {
    std::random_device rd;
    for (;;) {
        auto p = std::filesystem::temp_directory_path() / ("qel_" + tag + "_" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) return p;
    }
}

// Cartesian grid of the given column widths and row heights, all active.
inline grid_geom cart_grid(const std::vector<float>& widths, const std::vector<float>& heights) {
    grid_geom g;
    grid_defaults(g);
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
    g.depth_full.assign(static_cast<std::size_t>(g.ncells_full), 1.0f);
    cart_connectivity(g);
    geometry_cart(g);
    return g;
}

inline grid_geom uniform_cart(int nx, int ny, float dx, float dy) {
    return cart_grid(std::vector<float>(static_cast<std::size_t>(nx), dx),
                     std::vector<float>(static_cast<std::size_t>(ny), dy));
}

// Telescoping grid: nx x ny coarse square cells of size h whose coarse cells
// in the block [i0, i1] x [j0, j1] are split into four. Neighbour slots are
// found from the geometry; open sides get ghost cells.
inline grid_geom tel_grid(int nx, int ny, float h, int i0, int i1, int j0, int j1) {
    std::vector<tel_cell> c;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const double xc = (i - 0.5) * h, yc = (j - 0.5) * h;
            if (i >= i0 && i <= i1 && j >= j0 && j <= j1) {
                for (int q = 0; q < 4; ++q) {
                    tel_cell t;
                    t.x = xc + (q % 2 == 0 ? -0.25 : 0.25) * h;
                    t.y = yc + (q < 2 ? -0.25 : 0.25) * h;
                    t.dx = t.dy = h / 2.0;
                    t.depth = 2.0;
                    c.push_back(t);
                }
            } else {
                tel_cell t;
                t.x = xc, t.y = yc, t.dx = t.dy = h, t.depth = 2.0;
                c.push_back(t);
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
            if (side[s].empty()) c[a].nbr[2 * (s - 1)] = -99;  // open side: ghost cell
        }
    }
    vec1<tel_cell> cells(c.size());
    for (std::size_t k = 0; k < c.size(); ++k) cells(static_cast<std::ptrdiff_t>(k) + 1) = c[k];
    grid_geom g;
    grid_defaults(g);
    g.grid_type = 1;
    tel_connectivity(g, cells, "test.tel");
    geometry_cart(g);
    return g;
}

// Mesh of an nx x ny block of squares of side h, each split into two
// triangles (alternating diagonals), interior nodes moved by up to
// `jitter` h; written as a 2dm file and read back.
inline grid_geom tri_mesh(int nx, int ny, float h, float jitter, unsigned seed = 7) {
    const auto dir = fresh_dir("der_mesh");
    const auto file = dir / "mesh.2dm";
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-jitter * h, jitter * h);
    {
        std::ofstream f(file);
        f << "MESH2D\n";
        int e = 0;
        auto node = [&](int i, int j) { return 1 + i + j * (nx + 1); };
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
                if ((i + j) % 2 == 0) {
                    f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
                    f << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << d << " 1\n";
                } else {
                    f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << d << " 1\n";
                    f << "E3T " << ++e << ' ' << b << ' ' << c << ' ' << d << " 1\n";
                }
            }
        f.precision(9);
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                const bool inner = i > 0 && i < nx && j > 0 && j < ny;
                const float x = i * h + (inner ? u(rng) : 0.0f), y = j * h + (inner ? u(rng) : 0.0f);
                f << "ND " << node(i, j) << ' ' << x << ' ' << y << " -1.0\n";
            }
    }
    grid_geom g;
    grid_defaults(g);
    g.grid_type = 2;
    g.grid_file = file.string();
    std::vector<node_str> strings;
    read_grid_2dm(g, strings);
    geometry_unstruct(g);
    std::filesystem::remove_all(dir);
    return g;
}

// True when every face neighbour of active cell i is active.
inline bool interior(const grid_geom& g, int i) {
    for (int k = 1; k <= g.ncface(i); ++k)
        if (g.cell2cell(k, i) > g.ncells) return false;
    return true;
}

// A grid with its interpolation factors, an all-wet flow state and both
// gradient operators built with the given scheme.
struct der_case {
    grid_geom g;
    interp_state is;
    flow_state fs;
    der_settings s;
    der_state ds;

    explicit der_case(grid_geom grid) : g(std::move(grid)) {
        fs.iwet.assign(static_cast<std::size_t>(g.ncells_total), 1);
        fs.iwet1.assign(static_cast<std::size_t>(g.ncells_total), 1);
        node_interp_setup(g, is);
    }
    void build(int scheme, bool skewcor = true, int limiter = 0, int idw_power = 1) {
        s.der_scheme = scheme;
        s.slope_limiter = limiter;
        s.idw_power = idw_power;
        der_coef_init(s, g, skewcor, fs, is, ds);
    }
    vec1<float> field(const std::function<float(float, float)>& f) const {
        vec1<float> v(static_cast<std::size_t>(g.ncells_total));
        for (int i = 1; i <= g.ncells_total; ++i) v(i) = f(g.x(i), g.y(i));
        return v;
    }
    vec1<float> zeros() const { return vec1<float>(static_cast<std::size_t>(g.ncells_total), 0.0f); }
};

}  // namespace qel::dertest
