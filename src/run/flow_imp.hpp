#pragma once
// One hydrodynamic time step of the implicit flow solver.
#include <string>

#include "run/model.hpp"

namespace qel {

// Advances water level, velocities and face fluxes by one time step: the
// boundary update, wetting and drying and the step-constant terms, then
// outer iterations (momentum, pressure correction, corrections, gradients,
// friction, eddy viscosity) until the residual test (flow_conv_test) ends
// them, then precipitation, the end-of-step fields, friction, structures,
// the line of step extremes and, when switched on, the water balance.
// solver_status leaves as 2 (converged), 1 or 3 (iterations exhausted; 3
// asks the time-step control for a smaller step). A failed step is repeated
// from its start with a halved step (flow_recalculate) when the automatic
// time step is on; otherwise, or at the halving limit, the run ends with
// "Model is divergent" (diag_error), after a message that names what failed
// the step (the residual, its value and the target or limit of its card, a
// failed solve, or the water of the close), the step and its time. Every
// step accepted and every attempt repeated is counted in m.imp.tally.
// The step runs on at most one thread per flow_cells_per_thread active cells
// (flow_step_threads, hydro_init.hpp), never on more than the run's thread
// count.
void flow_imp(model& m);

// The team of the last flow step: one thread per flow_cells_per_thread
// active cells at most, fewer where other programs keep the cores busy.
// The sediment and salinity steps of the same time step run on it (their
// cell loops are of the flow's size, and a larger team would wait at every
// join for the cores the flow step left to the other programs). Before the
// first flow step, the team the grid allows.
int flow_step_team(const model& m);

// "ntime=" nstep (I8) ",  dt=" dtime (F8.3) ", time=" timesecs (ES12.5).
std::string flow_step_line(const flow_ctrl& fc);

// One blank, iter (I8), then the residual norms of the pressure correction,
// u and v, each after three blanks as ES12.4: 54 characters.
std::string flow_residual_line(int iter, const flow_ctrl& fc);

// The heading over the residual columns, in the same columns:
// "     iter  p-corr. res.    u-mom. res.    v-mom. res.". It follows the
// step line of the first step and of every step with a progress report.
std::string flow_residual_heading();

}  // namespace qel
