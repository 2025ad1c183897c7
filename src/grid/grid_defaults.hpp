#pragma once
// Defaults of the grid record, set before any card is read.
#include "grid/grid_geom.hpp"

namespace qel {

// Resets every field of the grid record to its default: counts 0,
// nmaxfaces 4, nmaxcells_axis 2, nmaxcells_node 4, grid_type 0, angle, origin,
// average latitude and modification number 0, texts blank, no arrays, and the
// local metric projection. grid_file and tel_file are kept: the input-file
// selection names them before the defaults run.
void grid_defaults(grid_geom& g);

}  // namespace qel
