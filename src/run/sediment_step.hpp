#pragma once
// The sediment step of the time loop, with what it reads of the flow model.
#include "run/model.hpp"
#include "sediment/sed_step.hpp"

namespace qel {

// What the sediment step reads and writes of the model's records (its
// debug dump writes the model's debug fields).
sed_step_env sediment_env(model& m);

// sed_imp on the model's records: the completed flow step's face fluxes,
// depths, face eddy viscosities and bed stresses, the boundaries, the
// structures, the wave fields and the solvers; on the flow step's team
// (flow_step_team).
void sediment_step(model& m);

}  // namespace qel
