#pragma once
// Distance from every active cell to the nearest dry cell or wall (a dry
// ghost cell), for the mixing length of the MIXING-LENGTH turbulence model:
//   dist(i) = min over dry cells j != i of |c(i) - c(j)| - 0.5 sqrt(areap(j)),
// the distance to the dry cell's centre less half the side of a square of
// its area; 1.0e6 m when no cell is dry.
//
// The dry cells are put into a k-d tree once per call (boxes of cell centres
// with the largest half side inside each); each cell descends the tree,
// nearer half first, and skips every box that cannot hold a closer cell:
// the exact minimum without a scan of all cells per cell.
#include <vector>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// One box of the k-d tree: the dry cells perm[lo, hi), the box of their
// centres and their largest half side; children left and right, or -1 for
// a leaf.
struct wall_kd_node {
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f, rmax = 0.0f;
    int lo = 0, hi = 0, left = -1, right = -1;
};

// The tree of the dry cells, rebuilt at every call in storage kept here.
struct wall_work {
    std::vector<int> perm;            // dry cells, grouped by tree box
    std::vector<wall_kd_node> nodes;  // root first
};

// Fills dist(1..ncells) from the wet/dry flags of all cells (ghost cells
// included); dist must have at least ncells entries.
void distance2wall(const grid_geom& g, const vec1<int>& iwet, vec1<float>& dist, wall_work& work);

}  // namespace qel
