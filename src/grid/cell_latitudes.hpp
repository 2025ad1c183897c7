#pragma once
// Latitudes of the cells from the grid's latitude dataset (CELL_LATITUDES).
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// Reads the real property "Lats" (one value per input-grid cell) from the
// group of g.lat_path (the path up to its last "/") in the model-data file
// g.lat_file and puts the value of each active input cell into cell_lat at
// its active number; ghost cells keep what cell_lat held. The first input
// cell takes the value of the second.
// A file, group or property that cannot be read, a count other than one per
// input cell, or a latitude outside -90..90 ends the run naming the file and
// the path ("Could not read cell latitudes (CELL_LATITUDES)").
void read_cell_lats(const grid_geom& g, vec1<float>& cell_lat);

}  // namespace qel
