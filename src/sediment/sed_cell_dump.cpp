#include "sediment/sed_cell_dump.hpp"

namespace qel {

void sed_cell_dump(sed_step_env&, const sed_params&, const sed_state&, int, int) {}

}  // namespace qel
