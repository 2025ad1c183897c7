#pragma once
// Bin indexes for the searches of the interpolation builders: which cells,
// triangles or polygons may contain a point, and which point of a set lies
// nearest to it. A regular grid of bins covers the items; each bin lists its
// items in ascending index order, so a search that scans a bin's list and
// stops at the first item that qualifies finds the same item as a scan of all
// items in index order.
//
// Items are numbered from 1. Built once; queries are read-only and may run on
// any number of threads at once.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace qel {

struct bin_box {
    double xlo = 1.0, xhi = 0.0, ylo = 1.0, yhi = 0.0;  // empty unless xlo <= xhi and ylo <= yhi
    bool empty() const { return !(xlo <= xhi && ylo <= yhi); }
    bool contains(double x, double y) const { return x >= xlo && x <= xhi && y >= ylo && y <= yhi; }
};

// Items with a bounding box each: a query returns, in ascending order, every
// item whose box holds the point (and perhaps a few more from the same bin).
class box_bins {
public:
    // boxes[k - 1] is the box of item k; items with an empty box are left out.
    void build(std::vector<bin_box> boxes);

    // Items listed in the bin of (x, y), ascending; empty outside every box.
    std::span<const int> candidates(double x, double y) const;
    // The box of item k.
    const bin_box& box(int k) const { return boxes_[static_cast<std::size_t>(k - 1)]; }
    std::size_t entries() const { return items_.size(); }

private:
    std::vector<bin_box> boxes_;
    double x0_ = 0.0, y0_ = 0.0, bw_ = 1.0, bh_ = 1.0;
    int nbx_ = 0, nby_ = 0;
    std::vector<std::size_t> start_;
    std::vector<int> items_;
};

// A set of points: the nearest point to a position (ties to the lowest
// index), and the points within a square around a position.
class point_bins {
public:
    // Points (x[k - 1], y[k - 1]) for the items k listed in `which` (ascending),
    // or every point when `which` is empty and all is true.
    void build(std::span<const float> x, std::span<const float> y, std::span<const int> which);
    void build_all(std::span<const float> x, std::span<const float> y);

    bool empty() const { return items_.empty(); }

    // The item k minimising dist(k), ties to the lowest k; dist(k) must not be
    // below the Euclidean distance from (x, y) to point k by more than rounding.
    // Returns 0 (and leaves best at start) when no item is nearer than start.
    template <class Dist>
    int nearest(double x, double y, Dist&& dist, float& best, float start = 1e20f) const;

    // Calls f(k) for every item whose point may lie within the square of
    // half-side r around (x, y) (bins overlapping it; not in index order).
    template <class F>
    void in_square(double x, double y, double r, F&& f) const;

private:
    void cell_of(double x, double y, int& bx, int& by) const;
    double box_distance(double x, double y, int bx, int by) const;
    std::span<const int> bin(int bx, int by) const {
        const std::size_t b = static_cast<std::size_t>(by) * nbx_ + bx;
        return {items_.data() + start_[b], start_[b + 1] - start_[b]};
    }
    double x0_ = 0.0, y0_ = 0.0, bw_ = 1.0, bh_ = 1.0;
    int nbx_ = 0, nby_ = 0;
    std::vector<std::size_t> start_;
    std::vector<int> items_;
};

template <class Dist>
int point_bins::nearest(double x, double y, Dist&& dist, float& best, float start) const {
    best = start;
    int kbest = 0;
    if (items_.empty()) return 0;
    int cx = 0, cy = 0;
    cell_of(x, y, cx, cy);
    const int rmax = std::max({cx, nbx_ - 1 - cx, cy, nby_ - 1 - cy});
    // Rings of bins around the query's bin: the distance to the bins of a ring
    // never falls below that of the ring inside it, so the search ends at the
    // first ring whose every bin lies farther than the best point so far.
    for (int r = 0; r <= rmax; ++r) {
        const double limit = static_cast<double>(best) * (1.0 + 1e-5) + 1e-9;
        bool any = false;
        auto visit = [&](int bx, int by) {
            if (bx < 0 || by < 0 || bx >= nbx_ || by >= nby_) return;
            if (box_distance(x, y, bx, by) > limit) return;
            any = true;
            for (int k : bin(bx, by)) {
                const float d = dist(k);
                if (d < best || (d == best && kbest != 0 && k < kbest)) {
                    best = d;
                    kbest = k;
                }
            }
        };
        if (r == 0) {
            visit(cx, cy);
        } else {
            for (int bx = cx - r; bx <= cx + r; ++bx) {
                visit(bx, cy - r);
                visit(bx, cy + r);
            }
            for (int by = cy - r + 1; by <= cy + r - 1; ++by) {
                visit(cx - r, by);
                visit(cx + r, by);
            }
        }
        if (!any && r > 0) break;
    }
    return kbest;
}

template <class F>
void point_bins::in_square(double x, double y, double r, F&& f) const {
    if (items_.empty()) return;
    const double xl = (x - r - x0_) / bw_, xh = (x + r - x0_) / bw_;
    const double yl = (y - r - y0_) / bh_, yh = (y + r - y0_) / bh_;
    if (xh < 0.0 || yh < 0.0 || xl > nbx_ || yl > nby_) return;
    const int bx0 = std::max(0, static_cast<int>(std::floor(xl)));
    const int bx1 = std::min(nbx_ - 1, static_cast<int>(std::floor(xh)));
    const int by0 = std::max(0, static_cast<int>(std::floor(yl)));
    const int by1 = std::min(nby_ - 1, static_cast<int>(std::floor(yh)));
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx)
            for (int k : bin(bx, by)) f(k);
}

}  // namespace qel
