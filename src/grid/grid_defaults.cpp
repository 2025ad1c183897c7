/*
 * Resets the grid record by assigning a fresh one, carrying the two file names across the reset.
 */
#include "grid/grid_defaults.hpp"

#include <utility>

namespace qel {

void grid_defaults(grid_geom& g) {
    std::string grid_file = std::move(g.grid_file);
    std::string tel_file = std::move(g.tel_file);
    g = grid_geom{};
    g.grid_file = std::move(grid_file);
    g.tel_file = std::move(tel_file);
    proj_defaults(g.grid_proj);
}

}  // namespace qel
