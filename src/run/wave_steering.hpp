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
#include "run/model.hpp"

namespace qel {

class state_list;

// The steering's part of a run's running state, which a hot-start file
// keeps beside the flow's (run modes 3 and 4): the wave record counter, the
// steering times T1 and T2 with the boundary levels of the last cycle and
// the record index of the last wave run (scalars), every wave field on the
// flow grid at its three levels, and in run mode 3 the wave results and the
// flow fields on the wave grid, the roller's fields with the energy its last
// run started from, and the flow fields the last wave run was given.
struct steer_saved {
    vec1<double> scalars = vec1<double>(8);
    void take(const steer_ctrl& sc);
    void give(steer_ctrl& sc) const;
};
void steer_state_arrays(model& m, steer_saved& saved, state_list& l);

// The wave fields on the flow grid alone, at their three levels (with
// constant waves, run mode 5, the fields the sediment step left for the
// next flow step).
void steer_wave_fields(wave_forcing& wf, state_list& l);

// Once, at the end of the flow set-up; nothing outside run modes 3 and 4.
// A run that continues a hot start whose file holds the steering's state
// goes on with that state: in run mode 3 the wave model passes over the
// records the runs up to T2 used and runs again, on the flow fields it was
// given then, the run made for T2 (its datasets at T2 are written again);
// then the two levels, T1, T2 and the roller are those of the run that
// wrote the file, and the first cycle comes at the first step after T2.
// An array of the steering's state the file holds but the run cannot take
// (of another length) is said with what the run uses instead; scalars that
// are no record count, time or level end the run naming them.
void steer_first_step(model& m);

// Once per time step of a run with waves, after the time-step control and
// before the hydrodynamic step.
void wave_eval(model& m);

// The steering cycle of run mode 3 alone (part of wave_eval).
void steering_cycle(model& m);

}  // namespace qel
