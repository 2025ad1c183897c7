/*
 * Averages a two-component cell field with its face neighbours in place: each pass fills the
 * scratch arrays from the old values, then copies them back before the next pass starts.
 */
#include "steering/smooth_flowgrid.hpp"

namespace qel {

namespace {
constexpr int parallel_cells = 4096;
}

void smooth_flowgrid_vec(const grid_geom& g, vec1<float>& x, vec1<float>& y, int npass, smooth_work& w) {
    const int n = g.ncells;
    if (npass <= 0 || n <= 0) return;
    if (w.x.size() != x.size()) w.x.resize(x.size());
    if (w.y.size() != y.size()) w.y.resize(y.size());
    for (int pass = 1; pass <= npass; ++pass) {
#pragma omp parallel for schedule(static) if (n >= parallel_cells)
        for (int i = 1; i <= n; ++i) {
            // phi'(i) = (phi(i) + sum of the active neighbours) / (1 + their number)
            float sx = x(i), sy = y(i);
            int cnt = 1;
            for (int k = 1; k <= g.ncface(i); ++k) {
                const int nb = g.cell2cell(k, i);
                // Neighbour numbers outside 1 to n are left out of both sum and count: a value of
                // 4 with active neighbours 1 and 7 and one ghost gives (4 + 1 + 7) / 3 = 4.
                if (nb < 1 || nb > n) continue;
                sx += x(nb);
                sy += y(nb);
                ++cnt;
            }
            w.x(i) = sx / static_cast<float>(cnt);
            w.y(i) = sy / static_cast<float>(cnt);
        }
#pragma omp parallel for schedule(static) if (n >= parallel_cells)
        for (int i = 1; i <= n; ++i) {
            x(i) = w.x(i);
            y(i) = w.y(i);
        }
    }
}

}  // namespace qel
