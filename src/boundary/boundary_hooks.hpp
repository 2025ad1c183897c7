#pragma once
// Boundary conditions of the implicit flow step, in the order the step
// calls them. This is the closed-basin form: no open boundary kinds are
// applied yet, so a grid whose edges are all closed is treated completely,
// and the routines that handle open boundaries walk lists that are empty.
#include "boundary/bnd_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"

namespace qel {

// Fills the boundary lists of a closed basin: no open strings, and every
// face of an active cell toward a ghost cell is a closed edge (in cell and
// face order). The boundary records read from the cards are kept.
void bnd_init_closed(const grid_geom& g, bnd_state& bs);

// Brings the forcing of every boundary to the new time (start of the step).
void bnd_update(bnd_state& bs);

// Spreads the discharge of every flux boundary over its cells.
void flux_distribute(const grid_geom& g, bnd_state& bs, flow_state& fs);

// Sets the flux of the boundary face of every flux-boundary and cross-shore
// cell c from the ghost cell's velocity, iwet(c) ds hk (u(g) fnx + v(g) fny),
// with the opposite value on the ghost's side.
void flux_face_fluxes(const grid_geom& g, const bnd_state& bs, flow_state& fs);

// Boundary conditions of the two momentum systems. In a dry cell the
// equations become u = v = 0 (sources 0, implicit coefficients -1); in a wet
// cell spu and spv start from sp. Faces touching a dry cell or a closed edge
// (whose ghost is dry) carry no coefficient.
void bound_uv(const grid_geom& g, const bnd_state& bs, flow_state& fs);

// Boundary conditions of the pressure-correction system (water-level
// boundaries; none in a closed basin).
void bound_pp(const grid_geom& g, const bnd_state& bs, flow_state& fs);

}  // namespace qel
