#pragma once
// Smoothing of a vector field on the flow cells by passes of neighbour
// averaging. Each pass replaces the value of every active cell by the mean of
// its own value and those of its active neighbours,
//   phi'(i) = (phi(i) + sum_n phi(n)) / (1 + N(i)),
// from the values of the previous pass (two buffers: the result does not
// depend on the order of the cells or the number of threads). Ghost cells
// and inactive neighbours take no part and keep their values. A uniform
// field, or a linear one away from the edges of a regular grid, is left
// unchanged; 0 passes leave the field as it is.
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// Scratch of the passes, sized at the first call and reused.
struct smooth_work {
    vec1<float> x, y;
};

void smooth_flowgrid_vec(const grid_geom& g, vec1<float>& x, vec1<float>& y, int npass, smooth_work& w);

}  // namespace qel
