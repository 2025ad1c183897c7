#include "sediment/sed_balance_log.hpp"

namespace qel {

void sed_balance_log(sed_step_env&, const sed_params&, sed_state&) {}

}  // namespace qel
