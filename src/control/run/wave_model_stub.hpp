#pragma once
// The wave model's run over all its records (run mode 1, and once per
// steering cycle in a coupled run): fills the wave model's coupling record
// from the flow run's records and calls the wave library's driver, which
// reads the simulation file named by wave_path and sim_file of run_control.
#include "control/run/model.hpp"

namespace qel {

// steer_time: in a coupled run, the steering time (s of simulation time) the
// run is made for, at which its model-data fields are written.
void wave_model_run(model& m, double steer_time = 0.0);

}  // namespace qel
