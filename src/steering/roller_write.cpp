#include "steering/roller.hpp"
#include "steering/steer_records.hpp"

namespace qel {

void roller_write(roller_ctrl& /*rc*/, const steer_ctrl& /*sc*/, const wave_wgrid& /*wg*/,
                  const roller_output_ref& /*out*/) {}

}  // namespace qel
