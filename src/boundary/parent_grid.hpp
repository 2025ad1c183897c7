#pragma once
// A parent simulation of this model: its card file (grid, frame, start,
// projection, label and solution files) and its grid, read into the parent
// record at the boundary initialisation.
//
// parent_ctl_read reads the card file named by ctlfile and fills pgridfile,
// pcelltypes, ptel, pproj (the projection blocks overwrite what the PARENT
// block gave), pxorig, pyorig, pangle (360 minus the card's angle) and the
// water-level and velocity files and dataset paths; it returns the parent's
// start day number, or bnd_unset when the card file gives none. A grid or
// output file named without a folder lies in the folder of the card file.
//
// parent_grid_read_text reads a telescoping grid text file, parent_grid_read_kolf
// a Cartesian grid from a model-data file (CellTypes at pcelltypes, CoordsI
// and CoordsJ in the group before its first "/"). Cartesian cells are
// numbered row by row, I fastest; a neighbour slot across the grid's edge,
// also at the ends of a row, holds 0.
#include <string>

#include "boundary/bnd_state.hpp"
#include "grid/proj_record.hpp"

namespace qel {

double parent_ctl_read(const proj_record& child_proj, parent_sim& p);

void parent_grid_read_text(const std::string& file, parent_grid& pg);
void parent_grid_read_kolf(const std::string& file, const std::string& celltypes, parent_grid& pg);

}  // namespace qel
