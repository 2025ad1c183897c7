#pragma once
// What the output step and the debug dump read of the model, gathered from
// the model's records for one call.
#include "control/run/model.hpp"
#include "io/output_sources.hpp"

namespace qel {

output_sources output_sources_of(model& m);

// The flow driver's output block: the output step, once before the first
// time step and after every step, while the time is past the time of the
// initial-condition file read at set-up.
void flow_output_block(model& m);

// The solver fields of the model written before a failed solution stops the run.
void model_debug_fields(model& m);

}  // namespace qel
