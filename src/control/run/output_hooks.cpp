#include "control/run/output_hooks.hpp"

#include "io/output_step.hpp"

namespace qel {

void flow_output_block(model& m) {
    if (!(m.ctrl.timehrs > m.hotstart.last_out_time)) return;
    output_step(m.output, m.ctrl, output_sources_of(m));
    // Observation cells, save points and the statistics groups follow here.
}

}  // namespace qel
