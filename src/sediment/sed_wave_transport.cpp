#include "sediment/sed_wave_transport.hpp"

namespace qel {

void sed_wave_transport(sed_step_env&, const sed_params&, sed_state&) {}

}  // namespace qel
