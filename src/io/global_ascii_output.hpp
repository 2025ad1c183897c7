#pragma once
// ASCII output of the solution beside the card file: the ASCII twin of the
// global model-data output, one dataset file per field (prefix + "_" + short
// name + ".dat"), each listed in the super file when created. Tests the same
// groups; writes no magnitudes, bed-composition, size-fraction or friction
// datasets, and no units or cell flags.
#include "io/output_cards.hpp"
#include "io/output_sources.hpp"
#include "io/output_step.hpp"

namespace qel {

void write_global_ascii(output_ctl& oc, flow_ctrl& fc, const output_sources& src, output_pass& pass);

}  // namespace qel
