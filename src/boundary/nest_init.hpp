#pragma once
// Set-up of nesting inside the boundary initialisation.
//
// nest_parents_init: every parent simulation is read once: a card file with
// the extension "qecards" is a parent of this model (its card file and grid,
// start from its card file unless the PARENT block gave one, time scale 1),
// any other an ADCIRC parent (its mesh, geographic NAD83 degrees when no
// projection was given, times in seconds). Parent points go into the grid's
// projection and the snapshot windows are allocated. A parent whose start
// is given nowhere ends the run.
//
// nest_bnd_init: every nested boundary, its cells already read, gets its
// per-cell arrays, its snapshot caches and its stencil into the parent's
// points (4 points from a grid of this model, 3 from an ADCIRC mesh; from a
// grid of this model through that grid's own frame and projection).
//
// nest_release: the parent grid tables and meshes, needed only for the
// stencils, are released.
#include "boundary/bnd_state.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

void nest_parents_init(const grid_geom& g, double start_jday, bnd_state& bs);
void nest_bnd_init(const grid_geom& g, bnd_state& bs);
void nest_release(bnd_state& bs);

// The grid of a parent of this model as a flow grid of its active cells in
// the parent's own frame (for the interpolation builders), and the parent
// cell number of each of its cells.
void parent_grid_geom(const parent_sim& p, grid_geom& pg, vec1<int>& act2full);

}  // namespace qel
