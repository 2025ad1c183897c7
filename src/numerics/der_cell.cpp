/*
 * Evaluates derivatives at single cells from stencils that are already built. The gradient
 * functions and curvxy go through sum_x and sum_y, which add up weight times field value over the
 * slots stored for the cell in der_op. der_dnface uses no stencil: it needs the face geometry and
 * gradients already computed for both cells.
 */
#include "numerics/der_cell.hpp"

#include "control/team_region.hpp"

namespace qel {

namespace {

inline float sum_x(const der_op& op, int i, const vec1<float>& phi) {
    float s = 0.0f;
    for (int j = 1; j <= op.nstenx(i); ++j) s += op.wgx(j, i) * phi(op.istenx(j, i));
    return s;
}

inline float sum_y(const der_op& op, int i, const vec1<float>& phi) {
    float s = 0.0f;
    for (int j = 1; j <= op.nsteny(i); ++j) s += op.wgy(j, i) * phi(op.isteny(j, i));
    return s;
}

}  // namespace

float der_gradx_cell(const der_op& op, int i, const vec1<float>& phi) {
    return sum_x(op, i, phi);
}

float der_grady_cell(const der_op& op, int i, const vec1<float>& phi) {
    return sum_y(op, i, phi);
}

void curvxy(const der_op& op, const grid_geom& g, const vec1<float>& fx, const vec1<float>& fy,
            vec1<float>& ox, vec1<float>& oy) {
    const int n = g.ncells;
    // Two stencil sums per cell, the work of a gradient evaluation and its count.
    each_cell(1, n, work_kind::heavy_cells, [&](int i) {
        // The sums read fx and fy at neighbouring cells, so ox and oy must be arrays separate from
        // both.
        ox(i) = sum_x(op, i, fx);
        oy(i) = sum_y(op, i, fy);
    });
}

void grad_mag_stats(const der_op& op, int i, const vec1<float>& fa, const vec1<float>& fb, float& a,
                    float& b) {
    a = sum_x(op, i, fa);
    b = sum_y(op, i, fb);
}

void der_grad_alt(const der_op& op, int i, const vec1<float>& phi, float& gx, float& gy) {
    gx = sum_x(op, i, phi);
    gy = sum_y(op, i, phi);
}

float der_dnface(const grid_geom& g, int i, int k, const vec1<float>& phi, const vec1<float>& gx,
                 const vec1<float>& gy) {
    const int n = g.cell2cell(k, i);
    const float d = g.dn(k, i);
    // With a ghost neighbour phi(i) enters uncorrected too, and gx and gy are not read.
    if (n > g.ncells) return (phi(n) - phi(i)) / d;
    const int kb = g.cell2cell_back(k, i);
    const float ri = g.rpx(k, i) * gx(i) + g.rpy(k, i) * gy(i);
    // kb is the same face as numbered from cell n, so this is n's own correction vector. For phi 2
    // and 5, ri 0.5, rn 0.1 and d 2 the result is (5 - 2 - 0.5 + 0.1) / 2 = 1.3.
    const float rn = g.rpx(kb, n) * gx(n) + g.rpy(kb, n) * gy(n);
    return (phi(n) - phi(i) - ri + rn) / d;
}

}  // namespace qel
