#pragma once
// A 64-bit checksum of the flow cell centres on the map, the fingerprint by
// which the interpolation caches (wind grid, wave grid) recognise the grid
// they were built for: any moved, added or removed cell changes it.
#include <cstdint>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// Cell centres on the map: the global coordinates of Cartesian and
// telescoping grids, the cell centres of meshes.
const vec1<float>& cell_map_x(const grid_geom& g);
const vec1<float>& cell_map_y(const grid_geom& g);

// FNV-1a over the bits of every centre x, then every y, of all
// ncells_total cells.
std::uint64_t cell_centre_checksum(const grid_geom& g);

}  // namespace qel
