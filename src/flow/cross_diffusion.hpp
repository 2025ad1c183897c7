#pragma once
// Cross-diffusion terms of the momentum equations: the part of the
// divergence of the depth-integrated viscous stress that the assembled
// equations leave out,
//   u: d/dx(nu h du/dx) + d/dy(nu h dv/dx),  v: d/dx(nu h du/dy) + d/dy(nu h dv/dy),
// times the cell area, with the stencils of the wet-cell gradient operator.
// The implicit step does not add them at present.
#include "flow/imp_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "numerics/der_op.hpp"

namespace qel {

// Adds the terms to su and sv of the active cells. dux .. dvy, vis and h must
// hold the current values. A stencil cell that is a ghost or dry contributes
// the products of the cell itself. work holds the four products per cell
// (sized here on first use).
void flow_crossdiff(const grid_geom& g, const der_state& ds, crossdiff_work& work, flow_state& fs);

}  // namespace qel
