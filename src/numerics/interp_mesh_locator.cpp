/*
 * Finds which mesh cells surround or lie nearest to a point. The constructor builds three bin
 * indexes: one over active cell centres, one over the boxes of the cell fans and one over the
 * boxes of the node polygons. A query takes candidates from an index, rejects those whose box
 * misses the point, and then runs the exact geometric test. The mesh is held by reference, so it
 * must outlive the locator, and its centres and connectivity must not change after construction or
 * the boxes no longer match.
 */
#include "numerics/interp_mesh_locator.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/team_region.hpp"
#include "grid/polygon_geometry.hpp"
#include "numerics/cell_fan.hpp"
#include "numerics/interp_areas.hpp"
#include "numerics/interp_weights.hpp"

namespace qel {

namespace {

// Widens a box by 1 % of its size (the containment tests accept a thin band
// outside the shape) and by single-precision rounding of its coordinates.
bin_box widened(double xlo, double xhi, double ylo, double yhi) {
    // The largest side sets the relative margin: a box from 0 to 100 by 0 to 50 grows by 1 +
    // 0.00015 on each side. The final 1e-9 keeps the margin positive for a box of zero size at the
    // origin.
    const double m = 0.01 * std::max(xhi - xlo, yhi - ylo) +
                     1e-6 * (std::fabs(xlo) + std::fabs(xhi) + std::fabs(ylo) + std::fabs(yhi)) + 1e-9;
    return {xlo - m, xhi + m, ylo - m, yhi + m};
}

// Active cells around node n, in node2cell order.
int node_cells(const grid_geom& g, int n, int* cells) {
    // The caller's array needs room for nncell(n) entries. Indices outside 1..ncells are dropped
    // and the rest closed up, so np may be smaller than nncell(n).
    int np = 0;
    for (int k = 1; k <= g.nncell(n); ++k) {
        const int c = g.node2cell(k, n);
        if (c >= 1 && c <= g.ncells) cells[np++] = c;
    }
    return np;
}

}  // namespace

mesh_locator::mesh_locator(const grid_geom& g) : g_(g) {
    const int n = g.ncells;
    std::vector<int> act;
    act.reserve(static_cast<std::size_t>(n));
    for (int c = 1; c <= n; ++c) act.push_back(c);
    if (n > 0) active_.build({g.x.data(), g.x.size()}, {g.y.data(), g.y.size()}, act);

    // Box u - 1 belongs to cell u. Each pass writes just its own slot, so the passes do not depend
    // on each other.
    std::vector<bin_box> fans(static_cast<std::size_t>(n));
    each_cell(1, n, work_kind::light_cells, [&](int u) {
        double xlo = g.x(u), xhi = xlo, ylo = g.y(u), yhi = ylo;
        int na = 0;
        for (int k = 1; k <= g.ncface(u); ++k) {
            const int a = g.cell2cell(k, u);
            if (a < 1 || a > n) continue;
            ++na;
            xlo = std::min<double>(xlo, g.x(a));
            xhi = std::max<double>(xhi, g.x(a));
            ylo = std::min<double>(ylo, g.y(a));
            yhi = std::max<double>(yhi, g.y(a));
        }
        // A fan triangle needs two active neighbours besides the cell itself, so a cell with fewer
        // keeps its default-constructed box.
        if (na >= 2) fans[static_cast<std::size_t>(u - 1)] = widened(xlo, xhi, ylo, yhi);
    });
    fans_.build(std::move(fans));

    std::vector<bin_box> nodes(static_cast<std::size_t>(g.nnodes));
    std::vector<int> cells;
    for (int nd = 1; nd <= g.nnodes; ++nd) {
        cells.resize(static_cast<std::size_t>(std::max(g.nncell(nd), 1)));
        const int np = node_cells(g, nd, cells.data());
        // A node without active cells has no centre to start a box from; reading cells[0] would
        // give a meaningless index.
        if (np < 1) continue;
        double xlo = g.x(cells[0]), xhi = xlo, ylo = g.y(cells[0]), yhi = ylo;
        for (int k = 1; k < np; ++k) {
            xlo = std::min<double>(xlo, g.x(cells[static_cast<std::size_t>(k)]));
            xhi = std::max<double>(xhi, g.x(cells[static_cast<std::size_t>(k)]));
            ylo = std::min<double>(ylo, g.y(cells[static_cast<std::size_t>(k)]));
            yhi = std::max<double>(yhi, g.y(cells[static_cast<std::size_t>(k)]));
        }
        nodes[static_cast<std::size_t>(nd - 1)] = widened(xlo, xhi, ylo, yhi);
    }
    nodes_.build(std::move(nodes));
}

int mesh_locator::match_square(float xp, float yp, float r) const {
    int best = 0;
    // The search square is slightly larger than r so that rounding cannot lose a centre near the
    // rim; r = 10 at (1000, 0) searches 10.011. The strict tests on r then decide, and keeping the
    // smallest c makes the result independent of the visiting order.
    active_.in_square(xp, yp, 1.001 * r + 1e-6 * (std::fabs(xp) + std::fabs(yp)), [&](int c) {
        if ((best == 0 || c < best) && std::fabs(g_.x(c) - xp) < r && std::fabs(g_.y(c) - yp) < r) best = c;
    });
    return best;
}

bool mesh_locator::fan(float xp, float yp, bool loud, int src[3], float wt[3], bool& wts_ok) const {
    wts_ok = true;
    for (int u : fans_.candidates(xp, yp)) {
        if (!fans_.box(u).contains(xp, yp)) continue;
        // Returns at the first fan that holds the point, even if wts_ok came back false, so the
        // caller must check the flag as well as the result.
        if (cell_fan_triangle(g_, u, xp, yp, loud, src, wt, wts_ok)) return true;
    }
    return false;
}

int mesh_locator::node_polygon(float xp, float yp, bool loud, int* src, std::span<float> w,
                               bool& wts_ok) const {
    wts_ok = true;
    // per-thread work arrays, sized once to the longest node list
    thread_local std::vector<int> cell_buf;
    thread_local std::vector<float> x_buf, y_buf;
    for (int nd : nodes_.candidates(xp, yp)) {
        if (!nodes_.box(nd).contains(xp, yp)) continue;
        const auto need = static_cast<std::size_t>(std::max(g_.nncell(nd), 1));
        // The three buffers grow together and never shrink. Entries beyond np may be left from an
        // earlier node, which is why the spans below are cut to np.
        if (cell_buf.size() < need) {
            cell_buf.resize(need);
            x_buf.resize(need);
            y_buf.resize(need);
        }
        int* cells = cell_buf.data();
        float* xv = x_buf.data();
        float* yv = y_buf.data();
        const int np = node_cells(g_, nd, cells);
        // Skipping here, before src and w are written, keeps both within the set's width; the
        // search goes on with the next node.
        if (np > static_cast<int>(w.size())) continue;  // more cells than the set is wide
        for (int k = 0; k < np; ++k) {
            xv[k] = g_.x(cells[k]);
            yv[k] = g_.y(cells[k]);
        }
        const auto nn = static_cast<std::size_t>(np);
        if (!point_in_poly(xp, yp, std::span<const float>(xv, nn), std::span<const float>(yv, nn))) continue;
        for (int k = 0; k < np; ++k) src[k] = cells[k];
        // With loud set a failed weight check ends the run, so wts_ok stays true; otherwise the
        // failure is passed back in wts_ok while np is still returned.
        if (loud)
            interp_poly_wts(xp, yp, np, std::span<const float>(xv, nn), std::span<const float>(yv, nn), w);
        else
            wts_ok = interp_poly_wts_ok(xp, yp, np, std::span<const float>(xv, nn),
                                        std::span<const float>(yv, nn), w);
        return np;
    }
    return 0;
}

int mesh_locator::nearest_active(float xp, float yp, float& d) const {
    // The 1e-15 under the root keeps the distance above zero: a point exactly on a centre measures
    // about 3.2e-8.
    return active_.nearest(
        xp, yp,
        [&](int c) {
            const float dx = g_.x(c) - xp, dy = g_.y(c) - yp;
            return std::sqrt(dx * dx + 1e-15f + dy * dy);
        },
        d);
}

}  // namespace qel
