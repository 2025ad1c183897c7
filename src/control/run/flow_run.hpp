#pragma once
// The flow driver: flow set-up, the time loop and the end of the run log.
#include "control/run/model.hpp"

namespace qel {

// Runs the flow model (run modes 2 to 5) from the set-up to the end time.
void flow_run(model& m);

}  // namespace qel
