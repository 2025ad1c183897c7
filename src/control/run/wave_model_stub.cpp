#include "control/run/wave_model_stub.hpp"

namespace qel {

// The wave model is not part of the program yet: a wave-only run writes its
// banner and run log and computes nothing.
void wave_model_run(model& /*m*/) {}

}  // namespace qel
