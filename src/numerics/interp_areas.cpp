/*
 * Measures shapes by cross products, tests points against them by area, and turns a point in a
 * quadrilateral into four vertex weights. The containment tests take the reference area from the
 * caller or from the matching area function, then add up shifted_tri_area over the edges. The
 * weights need two calls in order: bilin_coef makes a and b from the vertices, and
 * bilin_inverse_wts solves them for a point.
 */
#include "numerics/interp_areas.hpp"

#include <algorithm>
#include <cmath>

#include "control/math_constants.hpp"

namespace qel {

namespace {

// Half the absolute cross product of the triangle (x1,y1), (x2,y2), (x3,y3)
// on coordinates shifted by its own smallest x and y.
float shifted_tri_area(float x1, float y1, float x2, float y2, float x3, float y3) {
    // Near 1000000 a float steps by 0.0625, but products near 1e12 step by 65536, so unshifted
    // cross products would swamp a small area.
    const float xm = std::min({x1, x2, x3});
    const float ym = std::min({y1, y2, y3});
    x1 -= xm;
    x2 -= xm;
    x3 -= xm;
    y1 -= ym;
    y2 -= ym;
    y3 -= ym;
    // A = 1/2 |x1 (y2 - y3) + x2 (y3 - y1) + x3 (y1 - y2)|
    return 0.5f * std::fabs(x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
}

}  // namespace

float tri_area(std::span<const float, 3> x, std::span<const float, 3> y) {
    return shifted_tri_area(x[0], y[0], x[1], y[1], x[2], y[2]);
}

float quad_area(std::span<const float, 4> x, std::span<const float, 4> y) {
    const float xm = std::min({x[0], x[1], x[2], x[3]});
    const float ym = std::min({y[0], y[1], y[2], y[3]});
    float xs[4], ys[4];
    for (int k = 0; k < 4; ++k) {
        xs[k] = x[k] - xm;
        // Vertices must follow the boundary: the unit square in order gives 0.5 * |1 + 1| = 1, in
        // a crossed order the terms can cancel to 0.
        ys[k] = y[k] - ym;
    }
    // A = 1/2 |d13 x d24|, the cross product of the diagonals
    return 0.5f * std::fabs((xs[0] - xs[2]) * (ys[1] - ys[3]) + (xs[1] - xs[3]) * (ys[2] - ys[0]));
}

float poly_area(int n, std::span<const float> x, std::span<const float> y) {
    if (n < 1) return 0.0f;
    const auto nn = static_cast<std::size_t>(n);
    // The return above keeps this from dereferencing the minimum of an empty range.
    const float xm = *std::min_element(x.begin(), x.begin() + n);
    const float ym = *std::min_element(y.begin(), y.begin() + n);
    // A = 1/2 |sum_k (x_k y_k+1 - x_k+1 y_k)|, vertex n+1 = vertex 1
    float s = 0.0f;
    for (std::size_t k = 0; k < nn; ++k) {
        const std::size_t k1 = k + 1 == nn ? 0 : k + 1;
        s += (x[k] - xm) * (y[k1] - ym) - (x[k1] - xm) * (y[k] - ym);
    }
    // The sign of s tells only the direction of travel, so either vertex order gives the same
    // area.
    return 0.5f * std::fabs(s);
}

bool point_in_tri(float xp, float yp, std::span<const float, 3> x, std::span<const float, 3> y,
                  std::optional<float> ref_area) {
    const float s = ref_area ? *ref_area : tri_area(x, y);
    // Leaves before the division by s below.
    if (s <= 1e-15f) return false;
    const float a = shifted_tri_area(xp, yp, x[1], y[1], x[2], y[2]) +
                    shifted_tri_area(xp, yp, x[0], y[0], x[2], y[2]) +
                    shifted_tri_area(xp, yp, x[0], y[0], x[1], y[1]);
    // For (0,0), (1,0), (0,1) S is 0.5; the point (1,1) gives 1.5, a relative excess of 2, and is
    // outside.
    return std::fabs(a - s) / s <= 1e-4f;
}

bool point_in_quad(float xp, float yp, std::span<const float, 4> x, std::span<const float, 4> y,
                   std::optional<float> ref_area) {
    const float s = ref_area ? *ref_area : quad_area(x, y);
    const float a = shifted_tri_area(xp, yp, x[0], y[0], x[1], y[1]) +
                    shifted_tri_area(xp, yp, x[1], y[1], x[2], y[2]) +
                    shifted_tri_area(xp, yp, x[2], y[2], x[3], y[3]) +
                    shifted_tri_area(xp, yp, x[0], y[0], x[3], y[3]);
    // Comparing with a multiple of s avoids a division, and the strict sign makes a zero area
    // yield false.
    return std::fabs(a - s) < 1e-3f * s;
}

bool point_in_poly_area(float xp, float yp, int n, std::span<const float> x, std::span<const float> y,
                        std::optional<float> ref_area) {
    const float s = ref_area ? *ref_area : poly_area(n, x, y);
    float a = 0.0f;
    // Stays at -1 when n < 1, so the final test then returns false.
    float c = -1.0f;
    for (int k = 0; k < n; ++k) {
        const int k1 = k + 1 == n ? 0 : k + 1;
        a += shifted_tri_area(xp, yp, x[k], y[k], x[k1], y[k1]);
        c = (a - s) / s;
        // The terms added are never negative, so a sum already too large cannot come back within
        // the tolerance.
        if (c > 0.005f) return false;
    }
    return std::fabs(c) < 1e-3f;
}

void bilin_coef(std::span<const float, 4> x, std::span<const float, 4> y, std::span<float, 4> a,
                std::span<float, 4> b) {
    a[0] = x[0];
    a[1] = x[1] - x[0];
    a[2] = x[3] - x[0];
    // Zero, together with b[3], for a parallelogram; at l = m = 1 the four coefficients add up to
    // x[2].
    a[3] = x[0] - x[1] + x[2] - x[3];
    b[0] = y[0];
    b[1] = y[1] - y[0];
    b[2] = y[3] - y[0];
    b[3] = y[0] - y[1] + y[2] - y[3];
}

void bilin_inverse_wts(std::span<const float, 4> a, std::span<const float, 4> b, float xp, float yp,
                       std::span<float, 4> w) {
    // qa m^2 + qb m + qc = 0 from eliminating l between the two map equations
    const float qa = a[3] * b[2] - a[2] * b[3];
    const float qb = a[3] * (b[0] - yp) + b[3] * (xp - a[0]) + (a[1] * b[2] - a[2] * b[1]);
    const float qc = a[1] * (b[0] - yp) + b[1] * (xp - a[0]);
    // For (0,0), (2,0), (1,1), (0,1) and the point (0.75, 0.5), qa = -1, qb = 2.5 and qc = -1 give
    // m = (1.5 - 2.5) / -2 = 0.5, then l = 0.75 / 1.5 = 0.5 and four weights of 0.25.
    const float m = (std::sqrt(qb * qb - 4.0f * qa * qc) - qb) / (2.0f * qa);
    const float l = (xp - a[2] * m - a[0]) / (a[3] * m + a[1]);
    // NaN and infinities fail these comparisons
    if (l >= 0.0f && l <= 1.0f && m >= 0.0f && m <= 1.0f) {
        w[0] = (1.0f - l) * (1.0f - m);
        w[1] = l * (1.0f - m);
        w[2] = l * m;
        w[3] = (1.0f - l) * m;
    } else {
        w[0] = w[1] = w[2] = w[3] = 0.0f;
    }
}

float cos_taper(float x, float L) {
    // Without the min the cosine would rise again beyond L; L must not be zero.
    return 0.5f + 0.5f * std::cos(pi_f * std::min(x, L) / L);
}

}  // namespace qel
