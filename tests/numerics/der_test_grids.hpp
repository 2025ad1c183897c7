#pragma once
// Grids and operator set-ups for the gradient and interpolation tests:
// telescoping grids built in memory through the grid library's own
// connectivity and geometry builders, and small 2dm meshes written to a
// temporary folder and read back (Cartesian grids: testgrid::cart_grid).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "control/fatal.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/grid_defaults.hpp"
#include "grid/telescoping_reader.hpp"
#include "hydro/flow_state.hpp"
#include "numerics/der_setup.hpp"
#include "support/test_grids.hpp"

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

inline std::filesystem::path fresh_dir(const std::string& tag) { return testgrid::fresh_temp_dir(tag); }

// Telescoping grid: nx x ny coarse square cells of size h whose coarse cells
// in the block [i0, i1] x [j0, j1] are split into four. Neighbour slots are
// found from the geometry; open sides get ghost cells.
inline grid_geom tel_grid(int nx, int ny, float h, int i0, int i1, int j0, int j1) {
    const vec1<tel_cell> cells =
        testgrid::tel_layout(nx, ny, h, i0, i1, j0, j1, [](int, int, std::size_t) { return 2.0; }, -99);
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
    testgrid::tri_mesh_spec spec;
    spec.jitter = jitter;
    spec.seed = seed;
    spec.alternate_diagonals = true;
    spec.depth = -1.0f;
    spec.precision = 9;
    spec.defaults = true;
    return testgrid::tri_mesh_grid(nx, ny, h, spec);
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
        der_coef_init(s, g, skewcor, wet_flags{fs.iwet, fs.iwet1}, is, ds);
    }
    vec1<float> field(const std::function<float(float, float)>& f) const {
        vec1<float> v(static_cast<std::size_t>(g.ncells_total));
        for (int i = 1; i <= g.ncells_total; ++i) v(i) = f(g.x(i), g.y(i));
        return v;
    }
    vec1<float> zeros() const { return vec1<float>(static_cast<std::size_t>(g.ncells_total), 0.0f); }
};

}  // namespace qel::dertest
