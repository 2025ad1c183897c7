#pragma once
// Grids the benchmarks share.
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/grid_geom.hpp"

namespace qel::bench {

// An n x n Cartesian basin of 10 m cells, 3 m deep, every cell active, with
// its connectivity and geometry.
inline void square_basin(grid_geom& g, int n) {
    g.ncells_i = g.ncells_j = n;
    g.ncells_full = n * n;
    g.coords_i.assign(n, 0.0f);
    g.coords_j.assign(n, 0.0f);
    for (int i = 1; i <= n; ++i) g.coords_i(i) = g.coords_j(i) = 10.0f * static_cast<float>(i);
    g.celltype_full.assign(static_cast<std::size_t>(g.ncells_full), 1);
    g.depth_full.assign(static_cast<std::size_t>(g.ncells_full), 3.0f);
    cart_connectivity(g);
    geometry_cart(g);
}

}  // namespace qel::bench
