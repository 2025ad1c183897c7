#pragma once
// Cell and face geometry of Cartesian and telescoping grids.
#include "grid/grid_geom.hpp"

namespace qel {

// Computes, from the connectivity, sizes and centres that the Cartesian or
// telescoping reader left in g: cell areas and their statistics, the face
// seen from the neighbour (cell2cell_back), face lengths and normals, centre
// distances and face vectors, the regular and joint cell lists, the owned-
// face lists, the map coordinates of the centres, the projection texts and
// zeroed bed gradients. Per-face values are set on the faces of active cells
// and stay 0 on ghost cells. Inconsistent connectivity ends the run through
// diag_error.
void geometry_cart(grid_geom& g);

}  // namespace qel
