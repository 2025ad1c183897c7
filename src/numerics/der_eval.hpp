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

// Readies gx, gy for an evaluation of a field phi of which they hold no
// earlier gradient (a correction that is new at every call): on a grid of
// polygon cells or with joint cells, with an operator of the scheme CBGGCR,
// they take the plain Green-Gauss gradient of phi at the active cells, so
// that the next evaluation reconstructs phi's face values (at joint cells
// the cross terms) from phi's own gradient instead of another field's.
// Elsewhere (no reconstruction, or a Cartesian grid without joints) nothing
// is written.
void der_grad_prime(const der_op& op, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx,
                    vec1<float>& gy);

// der_grad_eval in a parallel region of the caller's, where it is the
// one-pass evaluation (a mesh of polygon cells without joint cells, an
// operator of the scheme CBGGCR whose x and y correction stencils share one
// list) and the limiter leaves the gradient as it is; elsewhere usable() is
// false and the caller evaluates with der_grad_eval. Made before the
// region; pass() is called by every thread of the team (a work-sharing loop
// with no barrier at its end) and forms the new gradient in the work arrays
// x(), y() at the active cells, which other threads may read after a
// barrier; finish() runs once, on one thread, after the region (or between
// two barriers): the ghost entries are carried over and the work arrays
// exchange their storage with gx, gy, which then hold exactly what
// der_grad_eval would have given. No other evaluation with ds may run
// between the two.
class der_grad_team {
public:
    der_grad_team(der_state& ds, const der_op& op, const grid_geom& g, int limiter, vec1<float>& gx,
                  vec1<float>& gy);
    bool usable() const { return usable_; }
    void pass(const vec1<float>& phi);
    // der_grad_prime followed by pass(phi), in the region: the plain
    // gradient of phi into gx, gy (a loop that ends with the team's
    // barrier), then the new gradient, each cell's plain sums taken from
    // there. The same values as the two apart.
    void pass_new(const vec1<float>& phi);
    const vec1<float>& x() const { return ds_.entry[0]; }
    const vec1<float>& y() const { return ds_.entry[1]; }
    void finish();

private:
    der_state& ds_;
    const der_op& op_;
    const grid_geom& g_;
    vec1<float>& gx_;
    vec1<float>& gy_;
    bool usable_ = false;
};

// The same for der_gradvec_eval: pass(u, v) forms ux, uy, vx, vy in the work
// arrays, finish() hands them to the four output arrays.
class der_gradvec_team {
public:
    der_gradvec_team(der_state& ds, const der_op& op, const grid_geom& g, int limiter, vec1<float>& ux,
                     vec1<float>& uy, vec1<float>& vx, vec1<float>& vy);
    bool usable() const { return usable_; }
    void pass(const vec1<float>& u, const vec1<float>& v);
    void finish();

private:
    der_state& ds_;
    const der_op& op_;
    const grid_geom& g_;
    vec1<float>& ux_;
    vec1<float>& uy_;
    vec1<float>& vx_;
    vec1<float>& vy_;
    bool usable_ = false;
};

}  // namespace qel
