#include "control/run/flow_run.hpp"

namespace qel {

// The flow set-up and the time loop are not built yet: a flow run ends
// right after the banner.
void flow_run(model& /*m*/) {}

}  // namespace qel
