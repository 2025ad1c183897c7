#pragma once
// A tide gate or weir on the cells of an open boundary string.
#include "boundary/bnd_state.hpp"
#include "grid/grid_geom.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// Ends the run when a cell of a tide gate or weir is a cell of an open
// boundary string, naming the structure, the cell and the string. Called
// once the boundaries and the structures are set up (active cell ids).
void check_structures_off_open_strings(const grid_geom& g, const bnd_state& bs, const struct_state& ss);

}  // namespace qel
