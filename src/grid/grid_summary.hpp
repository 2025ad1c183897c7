#pragma once
// The grid section of the settings summary.
#include <string>
#include <vector>

#include "grid/grid_geom.hpp"

namespace qel {

// The lines of the grid section: grid file, for Cartesian and telescoping
// grids the depth dataset, orientation and origin, the average latitude,
// the cell counts, telescoping with its regular and joint cells, and the
// horizontal projection.
std::vector<std::string> grid_summary_lines(const grid_geom& g);

// Writes those lines to the console and the diagnostic log.
void grid_summary(const grid_geom& g);

}  // namespace qel
