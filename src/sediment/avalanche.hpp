#pragma once
// Avalanching: bed slopes steeper than the angle of repose relax by moving
// bed from the upper to the lower cell of each over-steep face.
#include "grid/grid_geom.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

// Relaxes the bed g.zb towards the angle of repose (tan phi =
// sp.repose_angle after the set-up) in at most sp.aval_maxiter iterations.
// An iteration judges every face between two active cells once, on the
// working bed of the previous iteration: a face whose slope passes
// tan phi + 1e-4, and whose upper cell lies above its hard bottom, exchanges
// the volume that would bring its slope back to tan phi,
//   A_P dz_P = -A_N dz_N = A_P A_N dcc (S -+ tan phi) / (A_P + A_N),
// of which the fraction sp.aval_relax is applied. Where the faces a cell
// gives through would take it below its hard bottom, their exchanges are
// scaled together, on both sides of each face, so that the cell reaches its
// hard bottom and volume is kept. Stops when no face is over-steep.
//
// The change of the bed is added to dzb and, with several classes, to dzbk
// in the proportions of the mixing layer, so that zb = zb1 + dzb still
// holds. Progress lines at the first iteration, every 50th and the last, and
// the largest change with its cell, go to the log. The working arrays live
// in ss (aval_zw, aval_fac, aval_e), sized at the first call.
void avalanche(grid_geom& g, const sed_params& sp, sed_state& ss);

}  // namespace qel
