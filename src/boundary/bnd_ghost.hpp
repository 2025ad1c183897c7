#pragma once
// The open-boundary ghost lists (every open string of every kind as one list
// of cell-face pairs) and the closed-boundary faces, built as the last step
// of the boundary initialisation; and the zero-gradient copy of a cell field
// into the ghost cells of the open boundaries.
#include "boundary/bnd_state.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// Adds record number ++counter of bndstr (allocated by the caller): kind and
// copies of the n cells and faces.
void bnd_ghost_add(bnd_state& bs, int& counter, bnd_kind kind, int n, const vec1<int>& cells,
                   const vec1<int>& faces);

// Builds bndstr from the records of every kind, in kind order and each kind
// in record order, then the closed-boundary faces: every face of an
// active cell whose neighbour is a ghost cell beyond no open string, ordered
// by cell and face. A boundary face without a neighbour ends the run.
void bnd_ghost_lists(const grid_geom& g, bnd_state& bs);

// field(ghost) = field(boundary cell) for every pair of every open string;
// a ghost reached by two strings keeps the value written last.
void bnd_ghost_copy(const grid_geom& g, const bnd_state& bs, vec1<float>& field);

}  // namespace qel
