#pragma once
// Cartesian grids: a rectangle of ncells_i columns by ncells_j rows whose
// widths and heights may vary. Input cell k = (j-1)*ncells_i + i, i fastest;
// cells of type 1 or more are active.
#include <string>

#include "grid/grid_geom.hpp"

namespace qel {

// Reads the ASCII Cartesian grid file g.grid_file (keyword lines and
// resolution, depth and activity blocks), sets grid_angle and grid_origin
// when the file gives them, and builds the connectivity. Every count in the
// file is checked against the data it announces; a short, inconsistent or
// unreadable file ends the run through diag_error naming the file and line.
void read_grid_cart(grid_geom& g);

// Ends the run when an active cell of depth_full has a depth that is not a
// finite number or lies beyond 100 km of the datum, naming the file, the
// input cell, its column and row.
void check_cart_depths(const grid_geom& g, const std::string& file);

// Builds the active cells, their neighbours, face sides and ghost cells from
// ncells_i, ncells_j, coords_i, coords_j, celltype_full and depth_full, and
// releases celltype_full and depth_full. Active cells follow the input order;
// ghost cells are numbered after them, by active cell and then by face 1..4.
void cart_connectivity(grid_geom& g);

}  // namespace qel
