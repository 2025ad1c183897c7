#pragma once
// Smoothing of wave fields on the flow cells by passes of the wet mean. Each
// pass replaces the value of every wet active cell by the mean of its own
// value and those of its wet active neighbours,
//   phi'(i) = (phi(i) + sum_n phi(n)) / (1 + N(i)),   n active with iwet(n) = 1,
// from the values of the previous pass (two buffers: the result does not
// depend on the order of the cells or the number of threads). A neighbour
// reached through two faces counts twice. Dry cells and ghost cells are
// never written, and ghost cells never take part; a wet cell without a wet
// neighbour keeps its value. 0 passes or fewer leave the field as it is.
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// Scratch of the passes, sized at the first call and reused.
struct smooth_work {
    vec1<float> x, y;
    vec1<int> all_wet;  // wet flags of a caller without the flow's: every cell wet
};

// The flags `iwet` when given, else flags of n cells that are all wet (held
// in w), for callers that smooth before the flow's wet flags exist.
const vec1<int>& smooth_wet_flags(const vec1<int>* iwet, int n, smooth_work& w);

void smooth_flowgrid_scal(const grid_geom& g, const vec1<int>& iwet, vec1<float>& a, int npass, smooth_work& w);
// Both components with one neighbour count.
void smooth_flowgrid_vec(const grid_geom& g, const vec1<int>& iwet, vec1<float>& x, vec1<float>& y, int npass,
                         smooth_work& w);

}  // namespace qel
