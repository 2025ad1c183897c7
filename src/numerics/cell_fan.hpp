#pragma once
// The fan of triangles around a cell centre, shared by the locators of the
// Cartesian and the mesh grids.
#include <span>

#include "grid/grid_geom.hpp"
#include "numerics/interp_areas.hpp"
#include "numerics/interp_weights.hpp"

namespace qel {

// The first triangle (centre of u, centres of the neighbours across faces
// k and k+1, faces in order, both neighbours active cells) that holds the
// point (xp, yp): its three cells in src and their weights in wt. loud:
// weights by interp_tri_wts (which reports a degenerate triangle itself);
// otherwise by interp_tri_wts_ok, its verdict in wts_ok. False when no
// triangle of the fan holds the point.
inline bool cell_fan_triangle(const grid_geom& g, int u, float xp, float yp, bool loud, int src[3], float wt[3],
                              bool& wts_ok) {
    const int n = g.ncells;
    const int nf = g.ncface(u);
    for (int k = 1; k <= nf; ++k) {
        const int a = g.cell2cell(k, u);
        const int b = k == nf ? g.cell2cell(1, u) : g.cell2cell(k + 1, u);
        if (a < 1 || a > n || b < 1 || b > n) continue;
        const float xt[3] = {g.x(u), g.x(a), g.x(b)};
        const float yt[3] = {g.y(u), g.y(a), g.y(b)};
        if (!point_in_tri(xp, yp, xt, yt)) continue;
        src[0] = u;
        src[1] = a;
        src[2] = b;
        std::span<float, 3> w(wt, 3);
        if (loud)
            interp_tri_wts(xp, yp, xt, yt, w);
        else
            wts_ok = interp_tri_wts_ok(xp, yp, xt, yt, w);
        return true;
    }
    return false;
}

}  // namespace qel
