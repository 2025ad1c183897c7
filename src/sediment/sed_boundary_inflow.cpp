#include "sediment/sed_boundary_inflow.hpp"

namespace qel {

void sed_inflow_dist(sed_step_env&, const sed_params&, sed_state&) {}

void sed_bnd_bedchange(sed_step_env&, const sed_params&, sed_state&) {}

}  // namespace qel
