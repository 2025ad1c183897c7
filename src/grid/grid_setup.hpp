#pragma once
// Reading the flow grid after the cards: the choice of the reader, the
// reader itself and the geometry builder.
#include <string>
#include <vector>

#include "grid/grid_geom.hpp"
#include "grid/mesh_reader.hpp"

namespace qel {

// Listings the grid set-up may write beside the card file: prefix is the
// flow folder and flow name.
struct grid_listings {
    std::string prefix;
    bool cell2cell = false;
    bool cell2node = false;
    bool node2cell = false;
    bool geometry = false;
};

// Decides the grid type and reads the grid, then builds its geometry:
//   - a telescoping file g.tel_file that exists makes the grid telescoping,
//     whatever the cards said, and is read by read_grid_tel;
//   - grid_type 0: the extension of g.grid_file, as written, selects the
//     reader: "cart..." the ASCII Cartesian reader, "h5..." the model-data
//     Cartesian reader; anything else is rejected;
//   - grid_type 2: the 2dm mesh reader, whose node strings are appended to
//     nodestr;
//   - any other grid type is rejected.
// Then geometry_cart, or geometry_unstruct for a mesh. Every rejection ends
// the run with "Unsupported Input Grid Type" and a line naming the file.
void grid_read_and_build(grid_geom& g, std::vector<node_str>& nodestr, const grid_listings& listings);

}  // namespace qel
