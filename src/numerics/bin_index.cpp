/*
 * Sorts items into a regular grid of bins by counting sort, so that a query reads a few bins
 * instead of the whole set. Both builds take the extent of the items, let bin_grid choose the bin
 * counts, count the entries per bin, turn the counts into offsets and then drop the 1-based item
 * numbers into items_. Bin b = by * nbx_ + bx owns items_ from start_[b] up to, not including,
 * start_[b + 1]. A build with nothing to index leaves nbx_ at 0 and items_ empty, which the
 * queries test first.
 */
#include "numerics/bin_index.hpp"

#include <limits>

namespace qel {

namespace {

// Bin grid over the rectangle [x0, x1] x [y0, y1] for n items of typical
// size `typical`: about n bins, no smaller than half an item, and at most
// 4n + 64 of them.
void bin_grid(double x0, double x1, double y0, double y1, std::size_t n, double typical, double& bw, double& bh,
              int& nbx, int& nby) {
    const double w = std::max(x1 - x0, 0.0), h = std::max(y1 - y0, 0.0);
    const double nn = static_cast<double>(std::max<std::size_t>(n, 1));
    // Square bins of one item's share of the area: 100 items over 10 x 10 give s = 1 and 10 x 10
    // bins.
    double s = std::sqrt(std::max(w * h, 0.0) / nn);
    // Items on a horizontal or vertical line span no area, so the length is shared out instead: 50
    // x 0 with 10 items gives s = 5.
    if (s <= 0.0) s = std::max(w, h) / nn;
    s = std::max(s, 0.5 * typical);
    // Coincident points leave s at 0; 1.0 then yields a single bin, as count never returns less
    // than 1.
    if (!(s > 0.0) || !std::isfinite(s)) s = 1.0;
    auto count = [](double len, double sz) { return std::max(1.0, std::ceil(len / sz)); };
    // Thin rectangles need the cap: 1000 x 0.001 with 10 items starts at 3163 x 1 bins against a
    // cap of 104, and nine enlargements bring it to 83.
    const double cap = 4.0 * nn + 64.0;
    while (count(w, s) * count(h, s) > cap) s *= 1.5;
    nbx = static_cast<int>(count(w, s));
    nby = static_cast<int>(count(h, s));
    // Refitted so that nbx bins span the width; a zero width gets 1.0 because callers divide by
    // it.
    bw = w > 0.0 ? w / nbx : 1.0;
    bh = h > 0.0 ? h / nby : 1.0;
}

int clamp_bin(double v, int n) {
    if (!(v >= 0.0)) return 0;  // NaN too
    // Tested before the cast, since converting a double beyond the range of int is undefined.
    if (v >= n) return n - 1;
    return static_cast<int>(v);
}

}  // namespace

void box_bins::build(std::vector<bin_box> boxes) {
    boxes_ = std::move(boxes);
    start_.clear();
    items_.clear();
    nbx_ = nby_ = 0;
    double xlo = std::numeric_limits<double>::max(), ylo = xlo;
    double xhi = -xlo, yhi = -xlo;
    double size = 0.0;
    std::size_t n = 0;
    for (const bin_box& b : boxes_) {
        if (b.empty()) continue;
        xlo = std::min(xlo, b.xlo);
        xhi = std::max(xhi, b.xhi);
        ylo = std::min(ylo, b.ylo);
        yhi = std::max(yhi, b.yhi);
        size += std::max(b.xhi - b.xlo, b.yhi - b.ylo);
        ++n;
    }
    if (n == 0) return;
    bin_grid(xlo, xhi, ylo, yhi, n, size / static_cast<double>(n), bw_, bh_, nbx_, nby_);
    x0_ = xlo;
    y0_ = ylo;
    const std::size_t nb = static_cast<std::size_t>(nbx_) * nby_;
    // Two passes: count the entries of each bin, then fill them in item order.
    std::vector<std::size_t> count(nb + 1, 0);
    // A box is listed in each bin it overlaps, so items_ can hold more entries than there are
    // boxes.
    auto range = [&](const bin_box& b, int& i0, int& i1, int& j0, int& j1) {
        i0 = clamp_bin((b.xlo - x0_) / bw_, nbx_);
        i1 = clamp_bin((b.xhi - x0_) / bw_, nbx_);
        j0 = clamp_bin((b.ylo - y0_) / bh_, nby_);
        j1 = clamp_bin((b.yhi - y0_) / bh_, nby_);
    };
    for (const bin_box& b : boxes_) {
        if (b.empty()) continue;
        int i0, i1, j0, j1;
        range(b, i0, i1, j0, j1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) ++count[static_cast<std::size_t>(j) * nbx_ + i + 1];
    }
    // Counts sit one slot up, so the running sum gives the starts: bins with 2, 0 and 3 entries go
    // from {0, 2, 0, 3} to {0, 2, 2, 5}.
    for (std::size_t b = 0; b < nb; ++b) count[b + 1] += count[b];
    start_ = count;
    items_.assign(start_[nb], 0);
    // Next free slot of each bin; a copy, because start_ must keep the beginnings.
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        const bin_box& b = boxes_[k];
        if (b.empty()) continue;
        int i0, i1, j0, j1;
        range(b, i0, i1, j0, j1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                items_[fill[static_cast<std::size_t>(j) * nbx_ + i]++] = static_cast<int>(k + 1);
    }
}

std::span<const int> box_bins::candidates(double x, double y) const {
    if (nbx_ == 0) return {};
    // Keep this arithmetic the same as in range, or rounding could send a point to a bin that does
    // not list its box.
    const double u = (x - x0_) / bw_, v = (y - y0_) / bh_;
    // a point on the far edge of the covered rectangle belongs to the last bin
    if (!(u >= 0.0 && v >= 0.0 && u <= nbx_ && v <= nby_)) return {};
    const int i = std::min(static_cast<int>(u), nbx_ - 1), j = std::min(static_cast<int>(v), nby_ - 1);
    const std::size_t b = static_cast<std::size_t>(j) * nbx_ + i;
    return {items_.data() + start_[b], start_[b + 1] - start_[b]};
}

void point_bins::build_all(std::span<const float> x, std::span<const float> y) {
    build(x, y, {});
}

void point_bins::build(std::span<const float> x, std::span<const float> y, std::span<const int> which) {
    start_.clear();
    items_.clear();
    nbx_ = nby_ = 0;
    // Declared at function scope because `which` may become a view of it and is read until the
    // end.
    std::vector<int> all;
    // An empty list selects every point, not none.
    if (which.empty()) {
        all.resize(x.size());
        for (std::size_t k = 0; k < x.size(); ++k) all[k] = static_cast<int>(k + 1);
        which = all;
    }
    if (which.empty()) return;
    double xlo = std::numeric_limits<double>::max(), ylo = xlo;
    double xhi = -xlo, yhi = -xlo;
    for (int k : which) {
        const double a = x[static_cast<std::size_t>(k - 1)], b = y[static_cast<std::size_t>(k - 1)];
        xlo = std::min(xlo, a);
        xhi = std::max(xhi, a);
        ylo = std::min(ylo, b);
        yhi = std::max(yhi, b);
    }
    bin_grid(xlo, xhi, ylo, yhi, which.size(), 0.0, bw_, bh_, nbx_, nby_);
    x0_ = xlo;
    y0_ = ylo;
    const std::size_t nb = static_cast<std::size_t>(nbx_) * nby_;
    std::vector<std::size_t> count(nb + 1, 0);
    // Remembers each point's bin, so the second pass need not compute it again.
    std::vector<std::size_t> home(which.size());
    for (std::size_t n = 0; n < which.size(); ++n) {
        const auto k = static_cast<std::size_t>(which[n] - 1);
        int bx, by;
        // Reads the origin, bin sizes and bin counts, which must therefore be set by now.
        cell_of(x[k], y[k], bx, by);
        home[n] = static_cast<std::size_t>(by) * nbx_ + bx;
        ++count[home[n] + 1];
    }
    for (std::size_t b = 0; b < nb; ++b) count[b + 1] += count[b];
    start_ = count;
    items_.assign(which.size(), 0);
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t n = 0; n < which.size(); ++n) items_[fill[home[n]]++] = which[n];
}

// Positions outside the grid go to the closest edge bin, which gives nearest a valid starting bin
// for them.
void point_bins::cell_of(double x, double y, int& bx, int& by) const {
    bx = clamp_bin((x - x0_) / bw_, nbx_);
    by = clamp_bin((y - y0_) / bh_, nby_);
}

// Zero inside the bin, otherwise the distance to its closest edge or corner: from (6, 5) to a bin
// over [2, 3] x [0, 1], dx = 3 and dy = 4 give 5.
double point_bins::box_distance(double x, double y, int bx, int by) const {
    const double xl = x0_ + bx * bw_, xh = xl + bw_;
    const double yl = y0_ + by * bh_, yh = yl + bh_;
    const double dx = x < xl ? xl - x : (x > xh ? x - xh : 0.0);
    const double dy = y < yl ? yl - y : (y > yh ? y - yh : 0.0);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace qel
