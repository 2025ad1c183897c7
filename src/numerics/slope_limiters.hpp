#pragma once
// Slope limiters: scale down an evaluated cell gradient so that the linear
// reconstruction phi_P + grad(phi).r from the cell centre does not overshoot
// the values around the cell. They change gradients only, at active cells
// only, and never look at the wet/dry state.
//
//   limitslope  ratio of forward to backward differences per grid direction
//               (regular and joint cells; polygon cells are left alone)
//   bjlim       against the largest and smallest value of the cell and its
//               neighbours (Barth-Jespersen type)
//   lcdlim      against the difference to each face neighbour separately
//
// Each is parameterised by a limiter function psi(r); the vector forms limit
// each component by itself, exactly as the scalar form does.
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "numerics/der_op.hpp"

namespace qel {

using psi_fn = float (*)(float);

// Limiter functions; r+ = max(r, 0).
float psi_minmod(float r);     // min(2r+/(1+r+), 2/(1+r+))
float psi_vanleer(float r);    // 4r+/(1+r+)^2
float psi_vanalbada(float r);  // 2r+/(r+^2+1)
float psi_muscl(float r);      // min(4r+/(1+r+), 4/(1+r+), 1)
float psi_bj(float r);         // max(0, min(r, 1))
float psi_venkat(float r);     // max(0, (r^2+2r+0.001)/(r^2+r+2.001))

// ds supplies the spacing ratios of limitslope (1 where they are not built).
void limitslope(psi_fn psi, const grid_geom& g, const der_state& ds, const vec1<float>& phi, vec1<float>& gx,
                vec1<float>& gy);
void bjlim(psi_fn psi, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx, vec1<float>& gy);
void lcdlim(psi_fn psi, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx, vec1<float>& gy);

void limitslopevec(psi_fn psi, const grid_geom& g, const der_state& ds, const vec1<float>& u,
                   const vec1<float>& v, vec1<float>& ux, vec1<float>& uy, vec1<float>& vx, vec1<float>& vy);
void bjlimvec(psi_fn psi, const grid_geom& g, const vec1<float>& u, const vec1<float>& v, vec1<float>& ux,
              vec1<float>& uy, vec1<float>& vx, vec1<float>& vy);
void lcdlimvec(psi_fn psi, const grid_geom& g, const vec1<float>& u, const vec1<float>& v, vec1<float>& ux,
               vec1<float>& uy, vec1<float>& vx, vec1<float>& vy);

// Applies limiter number 1..8 (see slope_limiter_id) to a scalar gradient;
// any other number does nothing.
void der_limit_dispatch(const grid_geom& g, const der_state& ds, const vec1<float>& phi, int limiter,
                        vec1<float>& gx, vec1<float>& gy);
// The same for a vector gradient, numbers 1..6; any other number (7 and 8
// included) does nothing.
void der_limitvec_dispatch(const grid_geom& g, const der_state& ds, const vec1<float>& u,
                           const vec1<float>& v, int limiter, vec1<float>& ux, vec1<float>& uy,
                           vec1<float>& vx, vec1<float>& vy);

}  // namespace qel
