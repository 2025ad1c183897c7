#pragma once
// The wave model's run over all its records (run mode 1, and once per
// steering cycle in a coupled run). It reads the simulation file named by
// sim_file, wave_path and wave_name of run_control.
#include "control/run/model.hpp"

namespace qel {

void wave_model_run(model& m);

}  // namespace qel
