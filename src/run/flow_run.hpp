#pragma once
// The flow driver: flow set-up, the time loop and the end of the run log.
#include "run/model.hpp"

namespace qel {

// Runs the flow model (run modes 2 to 5): the set-up, the start of the run
// log, then time steps until the end time (each opened by the time-step
// control, advanced by the hydrodynamic step and closed by the copy of the
// previous time levels), the end of the run log and the release of the flow
// state. The last step is the first at or past the end time: where the
// steps do not reach it exactly, a warning at the start names the end the
// run uses.
void flow_run(model& m);

}  // namespace qel
