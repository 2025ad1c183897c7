#pragma once
// Cartesian grids stored in a model-data file: the cell types as the integer
// property "CellTypes" (one per input cell) in the group of g.celltypes_path
// (the path up to its last "/"), the column and row edges as the real
// properties "CoordsI" and "CoordsJ" in the group of g.depth_dataset (the
// path up to its first "/"), and the depths as the first time step of the
// scalar dataset g.depth_dataset.
#include "grid/grid_geom.hpp"

namespace qel {

// Reads the model-data Cartesian grid g.grid_file and builds its
// connectivity (cart_connectivity). A "CellTypes" count other than the
// "CoordsI" count times the "CoordsJ" count ends the run with "Grid structure
// is not understood by this code". A file, group, property or dataset that
// the model-data library cannot read, and edges that do not increase from
// the origin, end the run naming the grid file and the item.
void read_grid_h5(grid_geom& g);

}  // namespace qel
