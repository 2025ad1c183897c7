#pragma once
// The flow run's side of the wave coupling: the initial coupling step at the
// end of the flow set-up and the per-step update of the wave forcing.
//
// Run mode 3 (the wave model in the same process): the first wave run at
// the flow start, the steering records, the interpolation tables and the
// roller; then a steering cycle at the first step after each steering time
// T2 (the older level takes the newer one, T2 moves on by the steering
// interval, the flow's level, current and bed go to the wave grid, the
// wave model runs for T2 and its results become the newer level). The
// wave model's and the roller's datasets of a run stand at the steering
// time the run was made for.
//
// Run mode 4 (wave fields from datasets of the grid's model-data file): the
// first two records at the start, the next record once the flow time
// reaches the newer record's time; after the last record the forcing holds.
//
// Every step, in both modes: the blend of the two levels at the flow time,
// the roller energy (roller and wave mass flux on), and the ramp.
#include "control/run/model.hpp"

namespace qel {

// Once, at the end of the flow set-up; nothing outside run modes 3 and 4.
void steer_first_step(model& m);

// Once per time step of a run with waves, after the time-step control and
// before the hydrodynamic step.
void wave_eval(model& m);

// The steering cycle of run mode 3 alone (part of wave_eval).
void steering_cycle(model& m);

}  // namespace qel
