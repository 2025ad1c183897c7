#pragma once
// Repeating a failed hydrodynamic step with a halved time step.
#include <functional>

#include "run/model.hpp"

namespace qel {

// The time step and time of the repeated step. Halves the step once more
// (ndt_halvings + 1 = k, dtime = dtime_base / 2^k), moves the time back to
// the start of the failed step, max(time_start, t - dtime_old), and on by the
// new step; switches to the two-level scheme and restarts the count of steps
// at this size. Returns false when the new step is dtime_base / 256 or less:
// the run cannot go on (the time fields already hold the halved step).
bool recalc_step_time(flow_ctrl& fc);

// What flow_recalculate needs from the caller: the dump of the solver fields
// written before a divergence stop.
using recalc_dump = std::function<void()>;

// After a failed step with the automatic time step on: recalc_step_time,
// then (at the halving limit) a message naming the step, the lengths it
// failed at (from `first`, the length of its first attempt, when that was
// shorter than the base step; 0: not known) and what failed its last
// attempt (the tally's last_failure), the dump and the fatal "Model is
// divergent";
// otherwise the console message " Time Step Reduced. Recalculating ...",
// the solution of the previous time level restored (flow, and sediment and
// salinity when they are on), and wetting and drying, the boundary face
// fluxes, the velocity gradients, face pressures, face depths and pressure
// gradient, friction and eddy viscosity evaluated again for it.
void flow_recalculate(model& m, const recalc_dump& dump, double first = 0.0);

// The fatal end of a diverging run (diag_error: the program exits with
// status 1).
[[noreturn]] void flow_divergent_stop();

}  // namespace qel
