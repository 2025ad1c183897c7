/*
 * Builds wave grid frames and brute-force coefficient sets that map a flow field to wave cells:
 * ref_tel2cart works on grids of rectangular cells, ref_poly2cart on polygon meshes. Both take
 * each wave cell's centre, try a chain of tests from exact match to nearest cell, and stop at the
 * first that succeeds, so the order of the steps and the ascending index decide the entry. In an
 * entry slot 0 is the number of sources, or 0 when slot 1 is an outside cell's nearest neighbour
 * with a tapered weight. Both builders share fan_of and nearest_in.
 */
#pragma once
// Reference builds of the flow-to-wave coefficients by plain scans of every
// cell in index order, as the builders are described, for checking that the
// bin-indexed builders pick the same first qualifying candidate. Test use
// only: each wave cell scans the whole grid.
#include <cmath>
#include <vector>

#include "grid/grid_geom.hpp"
#include "grid/polygon_geometry.hpp"
#include "numerics/interp_areas.hpp"
#include "numerics/interp_weights.hpp"
#include "numerics/wave_grid_frame.hpp"

namespace qel::reftest {

// Wave grid of ni x nj cells of size dx x dy.
inline wave_grid_frame wave_frame(int ni, int nj, float dx, float dy, double x0, double y0, float azimuth) {
    wave_grid_frame w;
    w.ni = ni;
    w.nj = nj;
    w.x0 = x0;
    w.y0 = y0;
    w.azimuth = azimuth;
    w.dx.assign(static_cast<std::size_t>(ni), dx);
    w.dy.assign(static_cast<std::size_t>(nj), dy);
    // Has to come last, since the centres follow from the cell sizes set above.
    wave_frame_centres(w);
    return w;
}

// Map point of the grid-frame point (x, y) of a grid with origin and angle.
inline void grid_to_map(const grid_geom& g, double x, double y, double& xm, double& ym) {
    // Turns by +angle and then shifts; ref_tel2cart undoes this with the same rounded degree
    // factor, shifting first and turning back.
    const double a = static_cast<double>(g.grid_angle) * 0.017453292;
    xm = g.grid_origin[0] + x * std::cos(a) - y * std::sin(a);
    ym = g.grid_origin[1] + x * std::sin(a) + y * std::cos(a);
}

inline float dist(const grid_geom& g, int c, float xp, float yp) {
    const float dx = g.x(c) - xp, dy = g.y(c) - yp;
    return std::sqrt(dx * dx + 1e-15f + dy * dy);
}

// The strict comparison gives a tie to the lowest index. An empty range returns 0 and leaves best
// at 1e20.
inline int nearest_in(const grid_geom& g, int c0, int c1, float xp, float yp, float& best) {
    best = 1e20f;
    int n = 0;
    for (int c = c0; c <= c1; ++c) {
        const float d = dist(g, c, xp, yp);
        if (d < best) {
            best = d;
            n = c;
        }
    }
    return n;
}

// Splits the surroundings of cell u into triangles between its own centre and the centres behind
// two successive faces, and writes entry t from the first triangle that holds the point. When none
// does, it returns false and leaves s unchanged, so the caller can go on to the next cell.
inline bool fan_of(const grid_geom& g, int u, float xp, float yp, intp_coef& s, int t) {
    const int nf = g.ncface(u);
    for (int k = 1; k <= nf; ++k) {
        // The last face pairs with the first to close the fan: four faces give the pairs 1-2, 2-3,
        // 3-4 and 4-1.
        const int a = g.cell2cell(k, u), b = k == nf ? g.cell2cell(1, u) : g.cell2cell(k + 1, u);
        // A triangle needs two active neighbours, so the fan has gaps along the grid's edge;
        // points there fall through to the later steps.
        if (a < 1 || a > g.ncells || b < 1 || b > g.ncells) continue;
        const float xt[3] = {g.x(u), g.x(a), g.x(b)}, yt[3] = {g.y(u), g.y(a), g.y(b)};
        if (!point_in_tri(xp, yp, xt, yt)) continue;
        float w[3];
        interp_tri_wts(xp, yp, xt, yt, w);
        s.intp_idx(0, t) = 3;
        const int src[3] = {u, a, b};
        for (int m = 0; m < 3; ++m) {
            s.intp_idx(m + 1, t) = src[m];
            s.intp_wt(m + 1, t) = w[m];
        }
        return true;
    }
    return false;
}

inline intp_coef ref_tel2cart(const grid_geom& g, const wave_grid_frame& w, float D) {
    intp_coef s;
    s.allocate(4, w.ni * w.nj);
    auto faces = [&](int c, int d) {
        int n = 0;
        for (int k = 1; k <= g.ncface(c); ++k) n += g.face_dir(k, c) == d;
        return n;
    };
    // Marks the cells that can be the lower left corner of a bilinear box: one north and one east
    // face, and an east neighbour with a single north face. Then p, e, ne and n are unique. Ghost
    // cells may still be among them and are rejected in the search itself.
    std::vector<char> corner(static_cast<std::size_t>(g.ncells) + 1, 0);
    for (int p = 1; p <= g.ncells; ++p) {
        if (faces(p, 1) != 1 || faces(p, 2) != 1) continue;
        const int e = g.cell2cell(2, p);
        if (e < 1) continue;
        corner[static_cast<std::size_t>(p)] = faces(e, 1) == 1 && g.cell2cell(1, e) >= 1;
    }
    const double ga = static_cast<double>(g.grid_angle) * 0.017453292;
    for (int i = 1; i <= w.ni; ++i)
        for (int j = 1; j <= w.nj; ++j) {
            // Storage runs with i fastest although the loops run j inside i: with ni = 4, cell (2,
            // 3) is stored at 2 + 4 * 2 = 10.
            const int t = i + w.ni * (j - 1);
            double xm, ym;
            wave_cell_map(w, i, j, xm, ym);
            const double dx = xm - g.grid_origin[0], dy = ym - g.grid_origin[1];
            // The origin is subtracted in double before narrowing, so large map coordinates do not
            // use up the digits of a float.
            const float xp = static_cast<float>(dx * std::cos(ga) + dy * std::sin(ga));
            const float yp = static_cast<float>(-dx * std::sin(ga) + dy * std::cos(ga));
            bool done = false;
            for (int c = 1; c <= g.ncells && !done; ++c)
                if (std::fabs(g.x(c) - xp) <= 0.01f * g.cell_dx(c) && std::fabs(g.y(c) - yp) <= 0.01f * g.cell_dy(c)) {
                    s.intp_idx(0, t) = 1, s.intp_idx(1, t) = c, s.intp_wt(1, t) = 1.0f;
                    done = true;
                }
            for (int p = 1; p <= g.ncells && !done; ++p) {
                if (!corner[static_cast<std::size_t>(p)]) continue;
                const int n = g.cell2cell(1, p), e = g.cell2cell(2, p), ne = g.cell2cell(1, e);
                if (n > g.ncells || e > g.ncells || ne > g.ncells || n < 1 || ne < 1) continue;
                // Tests only against the centres of p, e and n; a point on a shared border goes to
                // the lowest p.
                if (!(g.x(p) <= xp && xp <= g.x(e) && g.y(p) <= yp && yp <= g.y(n))) continue;
                const float sx = std::fmin(std::fmax((xp - g.x(p)) / (g.x(e) - g.x(p)), 0.0f), 1.0f);
                const float ty = std::fmin(std::fmax((yp - g.y(p)) / (g.y(n) - g.y(p)), 0.0f), 1.0f);
                const int src[4] = {p, e, ne, n};
                // Same order as src, counterclockwise from the lower left. For sx = 0.25 and ty =
                // 0.5 the weights are 0.375, 0.125, 0.125 and 0.375, with a sum of 1.
                const float wt[4] = {(1 - sx) * (1 - ty), sx * (1 - ty), sx * ty, (1 - sx) * ty};
                s.intp_idx(0, t) = 4;
                for (int m = 0; m < 4; ++m) s.intp_idx(m + 1, t) = src[m], s.intp_wt(m + 1, t) = wt[m];
                done = true;
            }
            for (int u = 1; u <= g.ncells && !done; ++u) {
                // Limits the fan search to cells whose rectangle holds the point. The small slack
                // lets both neighbours of a shared border qualify, and the scan moves on when the
                // fan of one of them has no triangle for the point.
                if (!(2 * std::fabs(g.x(u) - xp) <= g.cell_dx(u) + 1e-5f &&
                      2 * std::fabs(g.y(u) - yp) <= g.cell_dy(u) + 1e-5f))
                    continue;
                done = fan_of(g, u, xp, yp, s, t);
            }
            // inside a cell's rectangle at the grid's edge: that cell
            for (int c = 1; c <= g.ncells && !done; ++c)
                if (2 * std::fabs(g.x(c) - xp) <= g.cell_dx(c) &&
                    2 * std::fabs(g.y(c) - yp) <= g.cell_dy(c)) {
                    s.intp_idx(0, t) = 1, s.intp_idx(1, t) = c, s.intp_wt(1, t) = 1.0f;
                    done = true;
                }
            if (done) continue;
            // outside, whatever the edge: the nearest active cell, tapered
            float d;
            // The point is in no cell's rectangle here, so the weight is a taper over the distance
            // d and need not be 1.
            const int n = nearest_in(g, 1, g.ncells, xp, yp, d);
            s.intp_idx(0, t) = 0, s.intp_idx(1, t) = n, s.intp_wt(1, t) = cos_taper(d, D);
        }
    return s;
}

// The first active mesh cell whose node polygon holds (xp, yp), 0 if none.
inline int ref_mesh_holder(const grid_geom& g, float xp, float yp) {
    // A cell has as many nodes as faces, so ncface also bounds the node loop.
    for (int c = 1; c <= g.ncells; ++c) {
        std::vector<float> xv, yv;
        for (int k = 1; k <= g.ncface(c); ++k) {
            xv.push_back(g.node_x(g.cell2node(k, c)));
            yv.push_back(g.node_y(g.cell2node(k, c)));
        }
        if (point_in_poly(xp, yp, xv, yv)) return c;
    }
    return 0;
}

// Reference of the mesh builder; marks(k) by visiting order.
inline intp_coef ref_poly2cart(const grid_geom& g, const wave_grid_frame& w, float D, std::vector<int>& marks) {
    intp_coef s;
    s.allocate(g.nmaxcells_node, w.ni * w.nj);
    marks.assign(static_cast<std::size_t>(w.ni * w.nj) + 1, 0);
    // The matching radius is the same for the whole mesh, a tenth of the side of a square with the
    // smallest cell area: an area of 4 gives 0.2.
    const float r = 0.1f * std::sqrt(g.area_min);
    int k = 0;
    for (int i = 1; i <= w.ni; ++i)
        for (int j = 1; j <= w.nj; ++j) {
            // k counts visits while t is the storage position, and the two differ: on a 4 x 3 wave
            // grid cell (2, 1) is visited fourth but stored at t = 2. Marks go by k, entries by t.
            ++k;
            const int t = i + w.ni * (j - 1);
            double xm, ym;
            wave_cell_map(w, i, j, xm, ym);
            // The map point is used directly, without the shift and rotation of ref_tel2cart.
            const float xp = static_cast<float>(xm), yp = static_cast<float>(ym);
            int mark = 0;
            for (int c = 1; c <= g.ncells && !mark; ++c)
                if (std::fabs(g.x(c) - xp) < r && std::fabs(g.y(c) - yp) < r) {
                    s.intp_idx(0, t) = 1, s.intp_idx(1, t) = c, s.intp_wt(1, t) = 1.0f;
                    mark = 1;
                }
            for (int u = 1; u <= g.ncells && !mark; ++u)
                if (fan_of(g, u, xp, yp, s, t)) mark = 2;
            // Fills the gaps between the fans: the active cells around a node form a polygon of
            // centres, and its corners become the sources in node2cell order.
            for (int n = 1; n <= g.nnodes && !mark; ++n) {
                std::vector<int> cells;
                std::vector<float> xv, yv;
                for (int q = 1; q <= g.nncell(n); ++q) {
                    const int c = g.node2cell(q, n);
                    if (c < 1 || c > g.ncells) continue;
                    cells.push_back(c);
                    xv.push_back(g.x(c));
                    yv.push_back(g.y(c));
                }
                if (!point_in_poly(xp, yp, xv, yv)) continue;
                // Sized to the full width, not to the number of cells, because the copy below
                // reads all s.width weights.
                std::vector<float> wv(static_cast<std::size_t>(s.width));
                interp_poly_wts(xp, yp, static_cast<int>(cells.size()), xv, yv, wv);
                s.intp_idx(0, t) = static_cast<int>(cells.size());
                for (std::size_t q = 0; q < cells.size(); ++q) s.intp_idx(static_cast<int>(q) + 1, t) = cells[q];
                for (int q = 1; q <= s.width; ++q) s.intp_wt(q, t) = wv[static_cast<std::size_t>(q - 1)];
                mark = 3;
            }
            if (!mark) {
                // Mark 4 covers two outcomes, a cell that contains the point and the tapered
                // nearest cell; slot 0 of the entry, 1 or 0, tells them apart.
                mark = 4;
                if (const int c = ref_mesh_holder(g, xp, yp)) {
                    s.intp_idx(0, t) = 1, s.intp_idx(1, t) = c, s.intp_wt(1, t) = 1.0f;
                } else {
                    float d;
                    const int n = nearest_in(g, 1, g.ncells, xp, yp, d);
                    s.intp_idx(0, t) = 0, s.intp_idx(1, t) = n, s.intp_wt(1, t) = cos_taper(d, D);
                }
            }
            marks[static_cast<std::size_t>(k)] = mark;
        }
    return s;
}

}  // namespace qel::reftest
