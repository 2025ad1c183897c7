#pragma once
// The salinity step of the time loop, with what it reads of the flow model.
#include "run/model.hpp"

namespace qel {

// sal_imp on the model's records: the flow step's face fluxes, depths and
// end-of-step face eddy viscosities, the structures and the solvers; on the
// flow step's team (flow_step_team).
void salinity_step(model& m);

}  // namespace qel
