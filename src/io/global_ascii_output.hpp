#pragma once
// ASCII output of the solution beside the card file: the ASCII twin of the
// global model-data output, one dataset file per field (prefix + "_" + short
// name + ".dat"), each listed in the super file when created. Tests the same
// groups; writes no magnitudes, bed-composition, size-fraction or friction
// datasets, and no units or cell flags.
#include <string>
#include <string_view>
#include <vector>

#include "io/output_cards.hpp"
#include "io/output_sources.hpp"
#include "io/output_step.hpp"

namespace qel {

// The dataset files write_global_ascii may write (prefix + "_" + short
// name + ".dat") for the groups the run writes and the dataset switches on,
// for the check against the inputs before anything is written.
std::vector<std::string> global_ascii_files(const output_ctl& oc, std::string_view prefix);

void write_global_ascii(output_ctl& oc, flow_ctrl& fc, const output_sources& src, output_pass& pass);

}  // namespace qel
