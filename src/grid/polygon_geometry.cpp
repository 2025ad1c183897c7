/*
 * Computes area, centroid and face vectors of a polygon, orders vertices by angle, tests whether a
 * point lies inside, and intersects two segments, all in single precision. The polygon routines
 * move the vertices so that their smallest x and y become 0 before forming products, and
 * polygon_props adds the offset back to the centroid alone. The inside test runs on vertices in
 * angular order, whereas areas and faces follow the order given by the caller. No state is kept
 * between calls; scratch arrays live for one call.
 */
#include "grid/polygon_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "control/math_functions.hpp"

namespace qel {

namespace {

// Scratch of one call: on the stack for the polygons of a mesh (at most six
// vertices), on the heap only for unusually large polygons.
template <class T>
class work_array {
public:
    // p_ already points at local_ through its member initializer, so only sizes above 16 redirect
    // it to the heap.
    explicit work_array(std::size_t n) : n_(n) {
        if (n > small) {
            heap_.resize(n);
            p_ = heap_.data();
        }
    }
    // A copied p_ would still point into the source object's local_, so copying is ruled out.
    work_array(const work_array&) = delete;
    work_array& operator=(const work_array&) = delete;
    T& operator[](std::size_t i) { return p_[i]; }
    std::span<T> span() { return {p_, n_}; }

private:
    static constexpr std::size_t small = 16;
    std::array<T, small> local_{};
    std::vector<T> heap_;
    std::size_t n_;
    T* p_ = local_.data();
};

// The vertices (u, v) in angular order around their mean.
void angular_order(std::span<const float> x, std::span<const float> y, std::span<float> u,
                   std::span<float> v) {
    const std::size_t n = x.size();
    float xm = 0.0f, ym = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        xm += x[k];
        ym += y[k];
    }
    xm /= static_cast<float>(n);
    ym /= static_cast<float>(n);
    work_array<float> key(n);
    work_array<int> order(n);
    // The arguments are x first, then y, so the angle is measured from the +y axis and grows
    // clockwise: offsets (-1,-1), (-1,1), (1,1), (1,-1) give -135, -45, 45 and 135 degrees.
    for (std::size_t k = 0; k < n; ++k) key[k] = std::atan2(x[k] - xm, y[k] - ym);
    index_sort(key.span(), order.span());
    for (std::size_t k = 0; k < n; ++k) {
        // index_sort delivers indices counted from 1. Since the inputs are read here while u and v
        // are being written, the outputs must not share storage with them.
        const std::size_t from = static_cast<std::size_t>(order[k] - 1);
        u[k] = x[from];
        v[k] = y[from];
    }
}

// Crossing-number test against the closed chain of vertices (u, v).
bool crossing_inside(float px, float py, std::span<const float> u, std::span<const float> v) {
    const std::size_t n = u.size();
    bool inside = false;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = k + 1 < n ? k + 1 : 0;
        // Each edge includes its lower end and excludes its upper one, so a ray through a vertex
        // is not counted twice. For the triangle (0,0), (2,1), (0,2) and the point (1,1), only the
        // edge from (2,1) to (0,2) toggles the result, giving inside. Horizontal edges fail both
        // conditions, which also keeps the division below from a zero divisor.
        if ((v[k] <= py && py < v[j]) || (v[j] <= py && py < v[k])) {
            if (px < u[k] + (py - v[k]) * (u[j] - u[k]) / (v[j] - v[k])) inside = !inside;
        }
    }
    return inside;
}

}  // namespace

bool polygon_props(std::span<const float> x, std::span<const float> y, float& area, float& xc, float& yc,
                   std::span<polygon_face> faces) {
    const std::size_t n = std::min(x.size(), y.size());
    // Cleared before any early return, so a false result leaves default faces rather than values
    // from an earlier call.
    for (std::size_t k = 0; k < std::min(n, faces.size()); ++k) faces[k] = polygon_face{};
    area = xc = yc = 0.0f;
    if (n == 0) return false;

    float xmin = x[0], ymin = y[0];
    for (std::size_t k = 1; k < n; ++k) {
        xmin = std::min(xmin, x[k]);
        ymin = std::min(ymin, y[k]);
    }
    // Near 500000 the shoelace products reach 2.5e11, where neighbouring floats are 16384 apart;
    // unshifted, the area of a small cell would vanish in rounding.
    work_array<float> xs(n), ys(n);
    for (std::size_t k = 0; k < n; ++k) {
        xs[k] = x[k] - xmin;
        ys[k] = y[k] - ymin;
    }

    // Shoelace sums on the shifted coordinates.
    float a = 0.0f, sx = 0.0f, sy = 0.0f, lmax = 0.0f;
    bool faces_ok = true;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = k + 1 < n ? k + 1 : 0;
        const float c = xs[k] * ys[j] - xs[j] * ys[k];
        a += c;
        sx += 0.5f * (xs[k] + xs[j]) * c;
        sy += 0.5f * (ys[k] + ys[j]) * c;
        const float dx = xs[j] - xs[k], dy = ys[j] - ys[k];
        const float len = std::sqrt(dx * dx + dy * dy);
        if (!(len > 0.0f)) faces_ok = false;  // also a NaN coordinate
        lmax = std::max(lmax, len);
    }
    // Still signed here: positive for counterclockwise vertices, negative for clockwise. The
    // centroid division needs this sign, because sx and sy carry the same one.
    a *= 0.5f;
    area = std::fabs(a);

    // The area limit scales with the longest side: at a side of 100 the area must exceed 0.1.
    // Writing it as a negated comparison also rejects a NaN area. The fallback centre is the plain
    // mean of the vertices, and a finite area is still handed back.
    if (n < 3 || faces.size() < n || !faces_ok || !(area > 1e-5f * lmax * lmax)) {
        float xm = 0.0f, ym = 0.0f;
        for (std::size_t k = 0; k < n; ++k) {
            xm += xs[k];
            ym += ys[k];
        }
        xc = xm / static_cast<float>(n) + xmin;
        yc = ym / static_cast<float>(n) + ymin;
        if (!std::isfinite(area)) area = 0.0f;
        return false;
    }

    // Centroid in the shifted frame.
    const float xcs = (sx / a) / 3.0f, ycs = (sy / a) / 3.0f;
    xc = xcs + xmin;
    yc = ycs + ymin;

    // The vertices in angular order, once for every face.
    work_array<float> u(n), v(n);
    angular_order(xs.span(), ys.span(), u.span(), v.span());

    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = k + 1 < n ? k + 1 : 0;
        const float dx = xs[j] - xs[k], dy = ys[j] - ys[k];
        const float len = std::sqrt(dx * dx + dy * dy);
        // 0 - v and v + 0 give +0 where v is 0, so that no -0 reaches the
        // listings.
        float nx = 0.0f - dy / len, ny = dx / len + 0.0f;
        const float mx = 0.5f * (xs[k] + xs[j]), my = 0.5f * (ys[k] + ys[j]);
        const float rx = mx - xcs, ry = my - ycs;
        float d = nx * rx + ny * ry;
        // The normal first points to the left of the edge, which is inward for counterclockwise
        // vertices; a negative d reveals this and turns it outward. nx and d change sign together,
        // so the products nx * d stored below are the same either way.
        if (d < 1e-7f) {
            nx = 0.0f - nx;
            ny = 0.0f - ny;
            d = -d;
        }
        polygon_face& f = faces[k];
        f.fnx = nx;
        f.fny = ny;
        f.ds = len;
        f.dsx = nx * len;
        f.dsy = ny * len;
        f.rx = rx;
        f.ry = ry;
        // Splits the vector from centroid to face midpoint into a part along the normal (rnx, rny)
        // and a remainder along the face (rpx, rpy); the two add up to (rx, ry).
        f.rnx = nx * d;
        f.rny = ny * d;
        f.rpx = rx - nx * d;
        f.rpy = ry - ny * d;

        // Foot of the perpendicular from the midpoint onto the line through
        // the centroid parallel to the face. Outside the cell, the split is
        // taken where the path from the midpoint towards it leaves the cell.
        const float px = xcs + f.rpx, py = ycs + f.rpy;
        if (crossing_inside(px, py, u.span(), v.span())) continue;
        for (std::size_t e = 0; e < n; ++e) {
            // The path starts at the midpoint of face k itself, so that face cannot be where it
            // leaves.
            if (e == k) continue;
            const std::size_t e2 = e + 1 < n ? e + 1 : 0;
            const segment_hit hit = segment_intersect(mx, my, px, py, xs[e], ys[e], xs[e2], ys[e2]);
            if (hit.code == 0) {
                // Both parts are replaced together, so their sum remains (rx, ry). The first edge
                // hit in face order is taken; if none is hit, the perpendicular split stands.
                f.rpx = hit.x - xcs;
                f.rpy = hit.y - ycs;
                f.rnx = mx - hit.x;
                f.rny = my - hit.y;
                break;
            }
        }
    }
    return true;
}

void sort_by_angle(std::span<float> x, std::span<float> y) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0) return;
    // The ordered vertices go to scratch first, since writing straight into x and y would
    // overwrite values still to be read. Entries beyond the shorter span stay untouched.
    work_array<float> u(n), v(n);
    angular_order(x.first(n), y.first(n), u.span(), v.span());
    for (std::size_t k = 0; k < n; ++k) {
        x[k] = u[k];
        y[k] = v[k];
    }
}

bool point_in_poly(float xp, float yp, std::span<const float> x, std::span<const float> y) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 1) return false;
    float xmin = x[0], ymin = y[0];
    for (std::size_t k = 1; k < n; ++k) {
        xmin = std::min(xmin, x[k]);
        ymin = std::min(ymin, y[k]);
    }
    work_array<float> xs(n), ys(n), u(n), v(n);
    for (std::size_t k = 0; k < n; ++k) {
        xs[k] = x[k] - xmin;
        ys[k] = y[k] - ymin;
    }
    // The caller's vertex order has no influence on the outline tested, which joins the vertices
    // by angle around their mean. The point must be shifted by the same offsets.
    angular_order(xs.span(), ys.span(), u.span(), v.span());
    return crossing_inside(xp - xmin, yp - ymin, u.span(), v.span());
}

segment_hit segment_intersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                              float y4) {
    segment_hit hit;
    const float det = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    // Parallel or nearly parallel lines return the default hit, before det is used as a divisor.
    if (std::fabs(det) < 1e-10f) return hit;
    const float d1 = x1 * y2 - y1 * x2;
    const float d2 = x3 * y4 - y3 * x4;
    // This is the crossing of the infinite lines, filled in even when code becomes 1. For
    // (0,0)-(2,2) and (0,2)-(2,0), det is -8, d1 is 0 and d2 is -4, giving (1,1).
    hit.x = ((x3 - x4) * d1 - (x1 - x2) * d2) / det;
    hit.y = ((y3 - y4) * d1 - (y1 - y2) * d2) / det;
    auto strictly_between = [](float p, float a, float b) {
        return std::min(a, b) < p && p < std::max(a, b);
    };
    // The comparisons are strict, so segments that merely touch at an endpoint get code 1.
    const bool inside = strictly_between(hit.x, x1, x2) && strictly_between(hit.y, y1, y2) &&
                        strictly_between(hit.x, x3, x4) && strictly_between(hit.y, y3, y4);
    hit.code = inside ? 0 : 1;
    return hit;
}

}  // namespace qel
