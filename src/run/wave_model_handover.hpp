#pragma once
// The hand-over from the flow run to the wave model: the wave model's run
// over all its records (run mode 1, and once per steering cycle in a coupled
// run) fills the wave model's coupling record from the flow run's records
// and calls the wave library's driver, which reads the simulation file named
// by wave_path and sim_file of run_control.
#include "run/model.hpp"

namespace qel {

// steer_time: in a coupled run, the steering time (s of simulation time) the
// run is made for, at which its model-data fields are written.
void wave_model_run(model& m, double steer_time = 0.0);

// The wave-only run (run mode 1): the set-up, its lines on the console, then
// every record, the records' lines (option table, record and column lines)
// going to the log only when `records_log_only` is set.
void wave_model_run_alone(model& m, bool records_log_only);

// The wave model's set-up alone, for a coupled run that continues a hot
// start: the simulation file, options, grids and spectrum files are read
// and the first `records_run` records passed over, as the runs before the
// hot start used them; no record is run. The runs that follow go on from
// there (steer wave_rec above 1).
void wave_model_prepare(model& m, int records_run);

}  // namespace qel
