#pragma once
// The wave model's run over all its records (run mode 1, and once per
// steering cycle in a coupled run): fills the wave model's coupling record
// from the flow run's records and calls the wave library's driver, which
// reads the simulation file named by wave_path and sim_file of run_control.
#include "control/run/model.hpp"

namespace qel {

void wave_model_run(model& m);

}  // namespace qel
