#pragma once
// One hydrodynamic time step of the implicit flow solver.
#include "control/run/model.hpp"

namespace qel {

// Advances the flow state by one time step (outer iterations of momentum
// and pressure correction) and reports how the step went in
// solver_status (2 converged, 3 accepted without full convergence) and the
// residual norms in ctrl.resnorm. A step that cannot be solved is repeated
// with a smaller time step or ends the run through diag_error.
void flow_imp(model& m);

}  // namespace qel
