#pragma once
// Outer iterations that would only repeat the previous one.
//
// An outer iteration of the implicit step is a function of the state it
// starts from: the fields it reads before it writes them (velocities,
// pressure and its correction, depths, face fluxes, face depths and
// pressures, gradients, including those a reconstructing gradient scheme
// starts from, face eddy viscosity, friction; not the gradients of dcoef
// on a grid without joint cells, which nothing else reads), the constant records of the
// step (grid, settings, wet flags, step-constant sources, gradient
// operators) and the solver's own state (the bookkeeping of the kept
// incomplete-LU factors, which are factored afresh only when it changes, and
// the inner iteration counts). Nothing in it depends on the iteration's
// number when the basin is closed, has no structures and no wind in the
// Lagrangian frame, and debug mode is off (open boundaries, structures, the
// Lagrangian wind and the debug checks keep state or counters of their own
// across iterations). When such an iteration ends in exactly the state it
// started from (every bit of every field), every later iteration of the
// step computes exactly the same systems, residuals and state again: the
// step then only repeats the residual lines and the convergence test of
// those iterations. In still water this is the case from the first or
// second iteration on.
//
// iter_start (imp_state.hpp) holds the starting state of the iteration being watched. The
// step watches an iteration when the previous one had residuals of exact
// zeros (or, for the first iteration, when the previous step ended
// repeating): otherwise it costs nothing.
#include "boundary/bnd_state.hpp"
#include "flow/imp_state.hpp"
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "numerics/solver.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// True when no record of the step keeps state across its outer iterations
// apart from the fields iter_start holds: no open boundary string, no
// structure, no wind in the Lagrangian frame, and debug mode off.
bool iter_repeat_allowed(const bnd_state& bs, const struct_state& ss, const met_state& met, bool debug);

// Stores the state the next outer iteration starts from.
void iter_start_take(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const fric_state& fr,
                     const solver_mod& sm, iter_start& st);

// True when the state now is bit for bit the one last stored.
bool iter_start_same(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const fric_state& fr,
                     const solver_mod& sm, const iter_start& st);

}  // namespace qel
