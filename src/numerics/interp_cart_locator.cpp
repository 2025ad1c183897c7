/*
 * Locates a point on the grid and gives the cells, with weights, to interpolate from. The
 * constructor bins widened cell rectangles in cells_, blocks of four neighbouring centres in
 * corners_ and the cell centres in active_. The queries take candidates from these and repeat the
 * precise test on the grid's own coordinates, the first candidate that passes being the answer.
 * The boxes are set once, so they describe the geometry as it was at construction.
 */
#include "numerics/interp_cart_locator.hpp"

#include <cmath>
#include <vector>

#include "control/team_region.hpp"
#include "numerics/cell_fan.hpp"
#include "numerics/interp_areas.hpp"
#include "numerics/interp_weights.hpp"

namespace qel {

namespace {

// A side can carry several faces, so the result may exceed 1.
int count_faces(const grid_geom& g, int c, int dir) {
    int n = 0;
    for (int k = 1; k <= g.ncface(c); ++k)
        if (g.face_dir(k, c) == dir) ++n;
    return n;
}

// A cell is a block corner when it has exactly one north and one east face
// (faces 1 and 2), its east neighbour E exists with exactly one north face,
// and E has a north neighbour.
bool is_corner(const grid_geom& g, int p) {
    if (count_faces(g, p, side_north) != 1 || count_faces(g, p, side_east) != 1) return false;
    const int e = g.cell2cell(2, p);
    // Must precede the use of e as a cell index below.
    if (e < 1 || e > g.ncells_total) return false;
    return count_faces(g, e, side_north) == 1 && g.cell2cell(1, e) >= 1;
}

float centre_distance(const grid_geom& g, int c, float xp, float yp) {
    const float dx = g.x(c) - xp, dy = g.y(c) - yp;
    // The 1e-15 keeps the distance above zero: at the centre itself it is about 3.2e-8.
    return std::sqrt(dx * dx + 1e-15f + dy * dy);
}

}  // namespace

cart_locator::cart_locator(const grid_geom& g) : g_(g) {
    const int n = g.ncells;
    std::vector<bin_box> boxes(static_cast<std::size_t>(n));
    each_cell(1, n, work_kind::light_cells, [&](int c) {
        // the rectangle, widened for the 1e-5 m of the fan pre-test, the
        // 1e-3 m of a distance match and single-precision rounding
        const double hx = 0.5 * g.cell_dx(c), hy = 0.5 * g.cell_dy(c);
        // For a 10 m square cell centred at (1000, 2000) the margin is 0.002 + 1e-6 * 3010, about
        // 0.005 m.
        const double m = 2e-3 + 1e-6 * (std::fabs(g.x(c)) + std::fabs(g.y(c)) + hx + hy);
        // An iteration writes only the slot of its own cell, so the threads do not collide.
        boxes[static_cast<std::size_t>(c - 1)] = {g.x(c) - hx - m, g.x(c) + hx + m, g.y(c) - hy - m,
                                                  g.y(c) + hy + m};
    });
    cells_.build(std::move(boxes));

    // A cell that is no corner keeps its default box, so that slot p - 1 still belongs to cell p.
    std::vector<bin_box> blocks(static_cast<std::size_t>(n));
    each_cell(1, n, work_kind::light_cells, [&](int p) {
        if (!is_corner(g, p)) return;
        const int nn = g.cell2cell(1, p), e = g.cell2cell(2, p);
        // is_corner accepts neighbours up to ncells_total; a block is kept only if its four cells
        // lie in 1..n, which lets the block query follow cell2cell without checks.
        if (nn < 1 || nn > n || e < 1 || e > n) return;
        const int ne = g.cell2cell(1, e);
        if (ne < 1 || ne > n) return;
        const double m = 1e-12 + 1e-7 * (std::fabs(g.x(p)) + std::fabs(g.y(p)));
        bin_box b{g.x(p) - m, g.x(e) + m, g.y(p) - m, g.y(nn) + m};
        if (!b.empty()) blocks[static_cast<std::size_t>(p - 1)] = b;
    });
    corners_.build(std::move(blocks));

    std::span<const float> xs(g.x.data(), g.x.size()), ys(g.y.data(), g.y.size());
    std::vector<int> act(static_cast<std::size_t>(n));
    for (int c = 1; c <= n; ++c) act[static_cast<std::size_t>(c - 1)] = c;
    if (!act.empty()) active_.build(xs, ys, act);
}

// In a cell 10 m wide the point must lie within 0.1 m of the centre along x, and likewise along y;
// 0 means no match, as cells count from 1.
int cart_locator::match_relative(float xp, float yp) const {
    for (int c : cells_.candidates(xp, yp))
        if (std::fabs(g_.x(c) - xp) <= 0.01f * g_.cell_dx(c) &&
            std::fabs(g_.y(c) - yp) <= 0.01f * g_.cell_dy(c))
            return c;
    return 0;
}

// tol selects among the candidates but does not widen the search for them.
int cart_locator::match_distance(float xp, float yp, float tol) const {
    for (int c : cells_.candidates(xp, yp))
        if (centre_distance(g_, c, xp, yp) < tol) return c;
    return 0;
}

bool cart_locator::block(float xp, float yp, float tol, bool clamp, int src[4], float wt[4]) const {
    for (int p : corners_.candidates(xp, yp)) {
        if (!corners_.box(p).contains(xp, yp)) continue;
        const int n = g_.cell2cell(1, p), e = g_.cell2cell(2, p), ne = g_.cell2cell(1, e);
        // This test comes on top of the box test, so tol admits points outside the block only as
        // far as the box margin reaches.
        if (!(xp + tol >= g_.x(p) && yp + tol >= g_.y(p) && g_.x(e) >= xp - tol && g_.y(n) >= yp - tol))
            continue;
        // s, t: position of the point across the block from P towards E and N
        float s = (xp - g_.x(p)) / (g_.x(e) - g_.x(p));
        // With P at (0,0), E at x = 10 and N at y = 20, the point (2.5, 5) has s = t = 0.25 and
        // weights 0.5625, 0.1875, 0.0625, 0.1875.
        float t = (yp - g_.y(p)) / (g_.y(n) - g_.y(p));
        // Unclamped, a point slightly outside the block gets a negative weight; the weights still
        // sum to 1 up to rounding.
        if (clamp) {
            s = std::fmin(std::fmax(s, 0.0f), 1.0f);
            t = std::fmin(std::fmax(t, 0.0f), 1.0f);
        }
        src[0] = p;
        src[1] = e;
        src[2] = ne;
        src[3] = n;
        wt[0] = (1.0f - s) * (1.0f - t);
        wt[1] = s * (1.0f - t);
        wt[2] = s * t;
        wt[3] = (1.0f - s) * t;
        return true;
    }
    return false;
}

bool cart_locator::fan(float xp, float yp, bool first_cell_only, bool loud, int src[3], float wt[3],
                       bool& wts_ok) const {
    // Set first so that a search without a hit does not report a failed weight check.
    wts_ok = true;
    for (int u : cells_.candidates(xp, yp)) {
        // Both sides are doubled half-widths; the slack lets a point on a shared edge pass for
        // either cell.
        if (!(2.0f * std::fabs(g_.x(u) - xp) <= g_.cell_dx(u) + 1e-5f &&
              2.0f * std::fabs(g_.y(u) - yp) <= g_.cell_dy(u) + 1e-5f))
            continue;
        if (cell_fan_triangle(g_, u, xp, yp, loud, src, wt, wts_ok)) return true;
        // Otherwise the next candidate whose rectangle also holds the point gets its turn.
        if (first_cell_only) return false;
    }
    return false;
}

int cart_locator::nearest_active(float xp, float yp, float& d) const {
    // Hands the index the same single-precision distance that match_distance compares with tol.
    return active_.nearest(
        xp, yp, [&](int c) { return centre_distance(g_, c, xp, yp); }, d);
}

}  // namespace qel
