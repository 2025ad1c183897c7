/*
 * Computes interpolation weights for intervals, triangles, quadrilaterals and polygons, and sizes
 * and checks the coefficient sets that store them. Triangle weights are barycentric;
 * quadrilaterals and polygons share one inverse-distance routine. Both work in coordinates scaled
 * to the bounding box of the vertices, so the tolerances do not depend on map units. The weights
 * are normalised and their sum is tested: the plain forms end the run on failure, while the _ok
 * forms return false so that a loop over many targets can carry on and report later.
 */
#include "numerics/interp_weights.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "control/fatal.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"

namespace qel {

// Storage is replaced when the size changes, which invalidates earlier pointers from data(); with
// an equal size the same memory is zeroed again and pointers stay valid.
template <class T>
void coef_array<T>::assign_zero(std::size_t n) {
    if (n != n_) {
        p_.reset(n ? new T[n] : nullptr);  // not initialised here: zeroed below
        n_ = n;
    }
    const auto nn = static_cast<long long>(n);
    T* p = p_.get();
    each_cell(0LL, nn - 1, work_kind::copy_values, [&](long long i) { p[i] = T{}; });
}
// The member is defined in this source file, so other files can link against it for int and float
// because of these two instantiations.
template class coef_array<int>;
template class coef_array<float>;

// With w = 3 each target takes 4 integers and 3 reals, so source 1 of target 2 is idx[5] and its
// weight is wt[3].
void intp_coef::allocate(int w, int n) {
    width = w;
    ntarget = n;
    idx.assign_zero(static_cast<std::size_t>(n) * static_cast<std::size_t>(w + 1));
    wt.assign_zero(static_cast<std::size_t>(n) * static_cast<std::size_t>(w));
}

// Keeps the width and target count. A zeroed entry reads as code 0 with source 0, which
// intp_coef_first_bad rejects, so targets must be filled again before evaluation.
void intp_coef::clear_all() {
    idx.assign_zero(idx.size());
    wt.assign_zero(wt.size());
}

void intp_coef_ij::allocate(int n) {
    ntarget = n;
    intp_ij.resize(2, static_cast<std::size_t>(n), 0);
    intp_wt.resize(4, static_cast<std::size_t>(n), 0.0f);
}

// The code is compared with the width before any source is read, which keeps the inner loop inside
// the entry. A set of width 0 fails at its first target, since even codes 0 and -1 own one source
// slot.
int intp_coef_first_bad(const intp_coef& set, int nsource) {
    for (int t = 1; t <= set.ntarget; ++t) {
        const int m = set.intp_idx(0, t);
        if (m > set.width) return t;
        const int nsrc = m >= 1 ? m : 1;  // codes 0 and -1 carry one source
        if (set.width < 1) return t;
        for (int k = 1; k <= nsrc; ++k) {
            const int s = set.intp_idx(k, t);
            // a code -1 entry may name no ghost cell (0); it is never read
            if (m < 0 && s == 0) continue;
            if (s < 1 || s > nsource) return t;
        }
    }
    return 0;
}

int intp_coef_ij_first_bad(const intp_coef_ij& set, int ni, int nj) {
    for (int c = 1; c <= set.ntarget; ++c) {
        const int i = set.intp_ij(1, c), j = set.intp_ij(2, c);
        if (i == 0 && j == 0) continue;
        const int ia = std::abs(i), ja = std::abs(j);
        // Both indices must share a sign: (3, -4) fails the first test, and (0, -2) passes it but
        // fails ia < 1. The pair (-3, -4) is accepted when the grid has at least 3 by 4 cells.
        if ((i > 0) != (j > 0) || ia < 1 || ia > ni || ja < 1 || ja > nj) return c;
    }
    return 0;
}

void check_extrap_distance(float D, const char* routine) {
    // Written as a negated comparison so that a NaN distance is caught along with zero and
    // negative ones.
    if (!(D > 0.0f))
        diag_error("Extrapolation distance must be positive", std::string("  in ") + routine,
                   free_line("  distance =", D));
}

float interp_lin2pt(std::span<const float, 2> x, std::span<const float, 2> y, float xi) {
    // The two abscissae must differ. Clamping t gives the end values: x = (2, 4) with xi = 6
    // yields t = 2, cut to 1, hence y[1].
    float t = (xi - x[0]) / (x[1] - x[0]);
    t = std::min(t, 1.0f);
    t = std::max(t, 0.0f);
    return (1.0f - t) * y[0] + t * y[1];
}

float interp_quad3pt(std::span<const float, 3> x, std::span<const float, 3> y, float xi) {
    if (xi <= x[0]) return y[0];
    if (xi >= x[2]) return y[2];
    // Newton's divided differences
    const float f1 = (y[1] - y[0]) / (x[1] - x[0]);
    // For x = (0, 1, 2) and y = (0, 1, 4), f1 = 1 and f2 = (3 - 1) / 2 = 1, so xi = 1.5 gives 1.5
    // * (1 + 0.5) = 2.25.
    const float f2 = ((y[2] - y[1]) / (x[2] - x[1]) - f1) / (x[2] - x[0]);
    return y[0] + (xi - x[0]) * (f1 + f2 * (xi - x[1]));
}

namespace {

// Coordinates scaled to the bounding box of the vertices: X = (x - xmin)/(xmax - xmin),
// Y likewise, x and y separately.
struct box_scale {
    // sx and sy are the box's width and height. If either is 0, scaling the vertices divides 0 by
    // 0, and the resulting NaN travels through the weights into their sum, where the checks detect
    // it. The vertex list must not be empty, because the extremes are dereferenced.
    float xmin, ymin, sx, sy;
    box_scale(std::span<const float> x, std::span<const float> y) {
        const auto [x0, x1] = std::minmax_element(x.begin(), x.end());
        const auto [y0, y1] = std::minmax_element(y.begin(), y.end());
        xmin = *x0;
        ymin = *y0;
        sx = *x1 - *x0;
        sy = *y1 - *y0;
    }
    float X(float v) const { return (v - xmin) / sx; }
    float Y(float v) const { return (v - ymin) / sy; }
};

// A failed weight check ends the run through diag_error: the first line is
// the title (its " ERROR: " is diag_error's own), the others the dump.
[[noreturn]] void weights_failed(std::vector<std::string> lines) {
    const std::string tag = " ERROR: ";
    if (lines.front().starts_with(tag)) lines.front().erase(0, tag.size());
    diag_error_lines(lines);
}

// Free-form values after a label: " label v1 v2 ...".
template <class T>
std::string labelled(const char* label, std::span<const T> v) {
    std::string s = free_line(label);
    for (const T& a : v) s += ' ' + free_number(a);
    return s;
}

// s is the weight sum before normalisation, the quantity the checks test; d is kept for the error
// dump.
struct tri_result {
    float s, d;
};

// Scaling x and y separately leaves barycentric weights unchanged. For the triangle (0,0), (1,0),
// (0,1) and the point (0.25, 0.25), d = 1 and the weights are 0.5, 0.25 and 0.25. A point outside
// gets at least one negative weight; that is not tested here.
tri_result tri_weights(float xi, float yi, std::span<const float, 3> xt, std::span<const float, 3> yt,
                       std::span<float, 3> w) {
    const box_scale b(xt, yt);
    const float X1 = b.X(xt[0]), X2 = b.X(xt[1]), X3 = b.X(xt[2]);
    const float Y1 = b.Y(yt[0]), Y2 = b.Y(yt[1]), Y3 = b.Y(yt[2]);
    const float X = b.X(xi), Y = b.Y(yi);
    // d = twice the signed area of the normalised triangle
    const float d = X1 * (Y2 - Y3) + X2 * (Y3 - Y1) + X3 * (Y1 - Y2);
    w[0] = ((Y2 - Y3) * X + X2 * Y3 + (X3 - X2) * Y - Y2 * X3) / d;
    w[1] = ((Y3 - Y1) * X - Y3 * X1 + (X1 - X3) * Y + X3 * Y1) / d;
    w[2] = (Y2 * X1 + (X2 - X1) * Y + (Y1 - Y2) * X - X2 * Y1) / d;
    // The sum is taken before the division, since afterwards it would be close to 1 and hide a
    // poor result.
    const float s = w[0] + w[1] + w[2];
    for (float& v : w) v /= s;
    return {s, d};
}

// Inverse-distance weights of n vertices into w(0..n-1); returns their sum.
float idw_weights(float xi, float yi, std::span<const float> xv, std::span<const float> yv,
                  std::span<float> w) {
    const std::size_t n = xv.size();
    const box_scale b(xv, yv);
    const float X = b.X(xi), Y = b.Y(yi);
    // w_k = (1/d_k) / sum_j (1/d_j), d_k >= 1e-6 in normalised units
    float sinv = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        const float dx = b.X(xv[k]) - X, dy = b.Y(yv[k]) - Y;
        // The floor stops a division by zero when the point sits on a vertex: that vertex gets 1e6
        // and dominates the rest. Scaled distances 0.5 and 1 give 2 and 1, normalised to 2/3 and
        // 1/3.
        w[k] = 1.0f / std::max(std::sqrt(dx * dx + dy * dy), 1e-6f);
        sinv += w[k];
    }
    // Added up after normalising, so it departs from 1 through rounding or NaN and serves as a
    // check on the arithmetic.
    float sum = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        w[k] /= sinv;
        sum += w[k];
    }
    return sum;
}

}  // namespace

bool interp_tri_wts_ok(float xi, float yi, std::span<const float, 3> xt, std::span<const float, 3> yt,
                       std::span<float, 3> w) {
    const tri_result r = tri_weights(xi, yi, xt, yt, w);
    // a NaN sum (a degenerate triangle) fails as well
    return std::fabs(r.s - 1.0f) <= 1e-5f;
}

void interp_tri_wts(float xi, float yi, std::span<const float, 3> xt, std::span<const float, 3> yt,
                    std::span<float, 3> w) {
    const tri_result r = tri_weights(xi, yi, xt, yt, w);
    if (std::fabs(r.s - 1.0f) <= 1e-5f) return;
    weights_failed({free_line("ERROR: Problem calculating interpolation coefficients"),
                    labelled<float>("w = ", w), free_line("sum = w(1:3) = ", r.s),
                    labelled<float>("xt(1:3) = ", xt), labelled<float>("yt(1:3) = ", yt),
                    free_line("xi = ", xi), free_line("yi = ", yi), free_line("d = ", r.d)});
}

// The weights depend on distances alone, so the corners may come in any order as long as w is read
// in that same order.
void interp_quad_wts(float xi, float yi, std::span<const float, 4> xq, std::span<const float, 4> yq,
                     std::span<float, 4> w) {
    const float sum = idw_weights(xi, yi, xq, yq, w);
    if (std::fabs(sum - 1.0f) <= 1e-4f) return;
    weights_failed({free_line("ERROR: Problem calculating quadrilateral interpolation coefficients"),
                    labelled<float>("w(1:4) = ", w), free_line("wsum = ", sum),
                    labelled<float>("xq(1:4) = ", xq), labelled<float>("yq(1:4) = ", yq),
                    free_line("xi = ", xi), free_line("yi = ", yi)});
}

namespace {
float poly_weights(float xi, float yi, int np, std::span<const float> xp, std::span<const float> yp,
                   std::span<float> w) {
    // Clearing all of w first leaves zeros beyond np: 3 vertices in a span of 5 leave the last two
    // at 0. np must not exceed the length of w, xp or yp.
    std::fill(w.begin(), w.end(), 0.0f);
    // The returned 0 misses 1 by far more than the tolerance, so both callers treat an empty
    // polygon as a failure, and box_scale never sees an empty list.
    if (np < 1) return 0.0f;
    const auto n = static_cast<std::size_t>(np);
    return idw_weights(xi, yi, xp.first(n), yp.first(n), w.first(n));
}
}  // namespace

bool interp_poly_wts_ok(float xi, float yi, int np, std::span<const float> xp, std::span<const float> yp,
                        std::span<float> w) {
    return std::fabs(poly_weights(xi, yi, np, xp, yp, w) - 1.0f) <= 1e-4f;
}

void interp_poly_wts(float xi, float yi, int np, std::span<const float> xp, std::span<const float> yp,
                     std::span<float> w) {
    const float sum = poly_weights(xi, yi, np, xp, yp, w);
    if (std::fabs(sum - 1.0f) <= 1e-4f) return;
    // np can be negative when the check fails, so it is raised to 0 before the conversion to an
    // unsigned size, and the dump is cut to the spans' lengths.
    const auto n = static_cast<std::size_t>(std::max(np, 0));
    weights_failed({free_line("ERROR: Problem calculating polygon interpolation coefficients"),
                    labelled<float>("w(1:np) = ", w), free_line("wsum = ", sum),
                    labelled<float>("xp(1:np) = ", xp.first(std::min(n, xp.size()))),
                    labelled<float>("yp(1:np) = ", yp.first(std::min(n, yp.size()))), free_line("xi = ", xi),
                    free_line("yi = ", yi)});
}

}  // namespace qel
