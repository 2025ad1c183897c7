#pragma once
// Cells named as the user wrote them, for messages about a grid: the
// internal numbers (active cells first, ghost cells after them) mean nothing
// outside the program.
//
//   cell_text(g, 7)   "cell 15 (column 3, row 4)"          Cartesian grid
//                     "cell 15 of the telescoping file"     telescoping grid
//                     "element 7 (nodes 4 5 9 8)"           mesh
//                     "the ghost cell outside element 7"    any ghost cell
#include <string>

#include "grid/grid_geom.hpp"

namespace qel {

std::string cell_text(const grid_geom& g, int cell);

// The file the grid was read from (the telescoping file or the grid file).
std::string grid_source_file(const grid_geom& g);

}  // namespace qel
