#pragma once
// Gradient operator applied to single cells or, for second derivatives, to
// gradient fields; no limiter. An empty stencil gives 0.
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "numerics/der_op.hpp"

namespace qel {

// d(phi)/dx and d(phi)/dy of cell i.
float der_gradx_cell(const der_op& op, int i, const vec1<float>& phi);
float der_grady_cell(const der_op& op, int i, const vec1<float>& phi);

// ox(i) = d(fx)/dx, oy(i) = d(fy)/dy at every active cell; with (fx, fy) a
// gradient these are the second derivatives along x and along y.
void curvxy(const der_op& op, const grid_geom& g, const vec1<float>& fx, const vec1<float>& fy,
            vec1<float>& ox, vec1<float>& oy);

// a = d(fa)/dx, b = d(fb)/dy of cell i.
void grad_mag_stats(const der_op& op, int i, const vec1<float>& fa, const vec1<float>& fb, float& a,
                    float& b);

// Both derivatives of phi at cell i.
void der_grad_alt(const der_op& op, int i, const vec1<float>& phi, float& gx, float& gy);

// Derivative of phi normal to face k of cell i: the two-point difference
// over the normal distance dn, each cell value first moved along its
// correction vector (rpx, rpy) with the gradient (gx, gy); a ghost
// neighbour enters with its plain value.
float der_dnface(const grid_geom& g, int i, int k, const vec1<float>& phi, const vec1<float>& gx,
                 const vec1<float>& gy);

}  // namespace qel
