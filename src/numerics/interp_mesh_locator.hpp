#pragma once
// Searches of the flow-to-wave builder over an unstructured mesh, in map
// coordinates: the cell whose centre matches a point, the triangle of any
// cell's centre fan that holds it, the polygon of the active cells around a
// mesh node that holds it, and the nearest active cell. Each returns the
// first qualifying cell (or node) in index order, found through bin indexes
// built once for the mesh.
#include <span>

#include "grid/grid_geom.hpp"
#include "numerics/bin_index.hpp"

namespace qel {

class mesh_locator {
public:
    explicit mesh_locator(const grid_geom& g);

    // First active cell c with |x(c) - xp| < r and |y(c) - yp| < r; 0 if none.
    int match_square(float xp, float yp, float r) const;

    // First active cell U (in index order) one of whose fan triangles (U and
    // the centres across two consecutive faces, both active) holds the
    // point. wts_ok as for cart_locator::fan.
    bool fan(float xp, float yp, bool loud, int src[3], float wt[3], bool& wts_ok) const;

    // First node whose polygon of active cells (node2cell order) holds the
    // point by the crossing-number test: writes its np cells to src[0..np-1]
    // and their inverse-distance weights to w (w beyond np set to 0) and
    // returns np; 0 when no polygon holds the point.
    int node_polygon(float xp, float yp, bool loud, int* src, std::span<float> w, bool& wts_ok) const;

    int nearest_active(float xp, float yp, float& d) const;

private:
    const grid_geom& g_;
    point_bins active_;
    box_bins fans_;   // active cells: the box of their own and their active neighbours' centres
    box_bins nodes_;  // nodes: the box of the centres of their active cells
};

}  // namespace qel
