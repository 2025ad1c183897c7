#pragma once
// The grid cards of the flow card file:
//   GRID_FILE <file>                        grid file; an extension beginning
//                                           with "2dm" (any letter case) makes
//                                           the grid an unstructured mesh
//   TELESCOPING / TELESCOPING_FILE <file>   telescoping grid file
//   GRID_MODIFICATION_NUMBER <integer>
//   BATHYMETRY_DATASET <file> <path>        depth dataset of a model-data
//                                           Cartesian grid (the file is not
//                                           used: depths come from the grid file)
//   GRID_CELL_TYPES <path>                  cell types of that grid
//   GRID_ANGLE <deg> [unit]                 stored as 360 - value
//   GRID_ORIGIN_X / GRID_ORIGIN_Y <m> [unit]
//   CELL_LATITUDES / CELL_LONGITUDES <dataset>   [file] path
//   AVERAGE_LATITUDE / LATITUDE_AVERAGE <deg> [unit]
//   AVERAGE_LONGITUDE ...                   accepted, not read
//   HORIZONTAL_PROJECTION_BEGIN / HORIZ_PROJ_BEGIN    projection blocks of
//   VERTICAL_PROJECTION_BEGIN / VERT_PROJ_BEGIN       the grid's coordinates
// A file name without a folder part is taken in the flow folder. A card given
// twice keeps its last value.
#include <string>
#include <string_view>

#include "control/run_control.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

class line_reader;

// Offered the card name of the line just read from the card file `cards`.
// For a grid card its values are read from that line (a projection block
// also from the lines after it) and true is returned; any other name reads
// nothing and gives false. Dataset paths given alone are taken in the
// model-parameters file rc.mp_file; names without a folder in rc.flow_path.
// A card whose values are missing or unreadable ends the run naming the card
// line and the file.
bool grid_cards(std::string_view name, line_reader& cards, const run_control& rc, grid_geom& g);

}  // namespace qel
