#pragma once
// Gradient evaluation with a prepared operator, followed by the slope
// limiter selected by a limiter number (0 none, 1..8 see slope_limiter_id).
//
// The evaluators write the gradient at the active cells 1..ncells only;
// ghost-cell entries keep what they held. With an operator of the scheme
// CBGGCR the gradient arrays are also inputs: the reconstruction correction
// at joint and polygon cells is computed from the gradient they hold on
// entry (normally the previous evaluation of the same field), so a caller
// must not reuse one gradient array for different fields. On a mesh with that
// scheme an evaluation may hand the output arrays new storage (exchanged with
// the work arrays of ds, same size, ghost entries carried over): a pointer
// to a gradient array's elements does not outlive the next evaluation.
//
// ds provides the work arrays of the correction and the limiters' spacing
// ratios; op is normally ds.grad_op_all or ds.grad_op_wet.
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "numerics/der_op.hpp"

namespace qel {

void der_grad_eval(der_state& ds, const der_op& op, const grid_geom& g, int limiter, const vec1<float>& phi,
                   vec1<float>& gx, vec1<float>& gy);

// Both components of a vector through the same stencils: ux, vx with the x
// stencils, uy, vy with the y stencils. Limiter numbers 1..6 apply the vector
// limiters; 7, 8 and all others leave the gradients unlimited.
void der_gradvec_eval(der_state& ds, const der_op& op, const grid_geom& g, int limiter, const vec1<float>& u,
                      const vec1<float>& v, vec1<float>& ux, vec1<float>& uy, vec1<float>& vx,
                      vec1<float>& vy);

// As der_grad_eval on grids with polygon cells; elsewhere it re-evaluates the
// joint cells only (with their correction), leaves every other cell as
// passed in and applies no limiter.
void der_grad_eval_recon(der_state& ds, const der_op& op, const grid_geom& g, int limiter,
                         const vec1<float>& phi, vec1<float>& gx, vec1<float>& gy);

// Same result as der_gradvec_eval.
void der_gradvec_eval_recon(der_state& ds, const der_op& op, const grid_geom& g, int limiter,
                            const vec1<float>& u, const vec1<float>& v, vec1<float>& ux, vec1<float>& uy,
                            vec1<float>& vx, vec1<float>& vy);

}  // namespace qel
