#pragma once
// The flow set-up: everything a flow run does before its first time step,
// in one fixed order.
#include "run/model.hpp"

namespace qel {

// Prepares a flow run (run modes 2 to 5) from the card file named in
// m.run.card_file:
//   1. the version card;
//   2. the defaults of every module ("Setting Module Defaults");
//   3-4. the card loop ("Reading QEL-Flow Card File: <name>");
//   5. grid reading and geometry ("Reading Grid");
//   6. module initialisation ("Initializing Modules");
//   7. the settings summaries, then, on a hot start, the initial
//      condition (hotstart_init);
//   8. wetting and drying (again with water ponding when every cell is
//      dry), the initial water level and previous levels;
//   9. bed gradients and face values, face fluxes, bottom friction and
//      eddy viscosity.
// An existing hot-start file is never removed here: it is replaced only
// when the run writes a new one.
void flow_setup(model& m);

}  // namespace qel
