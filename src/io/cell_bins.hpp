#pragma once
// Bin index of cell centres for searches over cells: square bins over the
// bounding box of the points, about one point per bin, the points of a bin
// kept in index order. A point beyond ring r of bins around a bin lies at
// least r*h from any position inside that bin.
#include <algorithm>
#include <cmath>
#include <vector>

#include "control/array1.hpp"

namespace qel {

struct cell_bins {
    double x0 = 0.0, y0 = 0.0, h = 1.0;
    int nbx = 1, nby = 1;
    std::vector<int> start;  // first entry of each bin in `cells` (nbx*nby + 1)
    std::vector<int> cells;  // point numbers 1..n, bin by bin

    int bin_x(float x) const {
        const double b = std::floor((x - x0) / h);
        return static_cast<int>(std::clamp(b, 0.0, static_cast<double>(nbx - 1)));
    }
    int bin_y(float y) const {
        const double b = std::floor((y - y0) / h);
        return static_cast<int>(std::clamp(b, 0.0, static_cast<double>(nby - 1)));
    }
    int ring_max(int bx, int by) const { return std::max({bx, nbx - 1 - bx, by, nby - 1 - by}); }

    // Calls f(j) for every point of the bins at ring distance r around (bx, by).
    template <class F>
    void for_ring(int bx, int by, int r, F&& f) const {
        for (int yb = std::max(by - r, 0); yb <= std::min(by + r, nby - 1); ++yb) {
            const int step = (yb == by - r || yb == by + r || r == 0) ? 1 : 2 * r;
            for (int xb = bx - r; xb <= bx + r; xb += step) {
                if (xb < 0 || xb >= nbx) continue;
                const int b = yb * nbx + xb;
                for (int q = start[static_cast<std::size_t>(b)]; q < start[static_cast<std::size_t>(b + 1)];
                     ++q)
                    f(cells[static_cast<std::size_t>(q)]);
            }
        }
    }

    // Points 1..n at (x(i), y(i)).
    cell_bins(const vec1<float>& x, const vec1<float>& y, int n) {
        if (n < 1) {
            start.assign(2, 0);
            return;
        }
        double x1 = x(1), y1 = y(1);
        x0 = x1;
        y0 = y1;
        for (int i = 1; i <= n; ++i) {
            x0 = std::min(x0, static_cast<double>(x(i)));
            x1 = std::max(x1, static_cast<double>(x(i)));
            y0 = std::min(y0, static_cast<double>(y(i)));
            y1 = std::max(y1, static_cast<double>(y(i)));
        }
        h = std::max(x1 - x0, y1 - y0) / std::ceil(std::sqrt(static_cast<double>(n)));
        if (!(h > 0.0)) h = 1.0;
        nbx = static_cast<int>((x1 - x0) / h) + 1;
        nby = static_cast<int>((y1 - y0) / h) + 1;
        start.assign(static_cast<std::size_t>(nbx) * static_cast<std::size_t>(nby) + 1, 0);
        std::vector<int> bin(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) {
            const int b = bin_y(y(i)) * nbx + bin_x(x(i));
            bin[static_cast<std::size_t>(i - 1)] = b;
            ++start[static_cast<std::size_t>(b + 1)];
        }
        for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        cells.resize(static_cast<std::size_t>(n));
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = 1; i <= n; ++i)
            cells[static_cast<std::size_t>(
                fill[static_cast<std::size_t>(bin[static_cast<std::size_t>(i - 1)])]++)] = i;
    }
};

}  // namespace qel
