#pragma once
// The sediment volume balance of a morphology step, written to the log.
// Not built yet: writes nothing.
#include "sediment/sed_step.hpp"

namespace qel {

void sed_balance_log(sed_step_env& e, const sed_params& sp, sed_state& ss);

}  // namespace qel
