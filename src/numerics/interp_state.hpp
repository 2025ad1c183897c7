#pragma once
// Module data of the cell, face and node interpolation of the flow grid:
// the per-face linear interpolation factors and the node weights of meshes.
// Both are built once after the grid geometry (node_interp_setup) and only
// read afterwards.
#include "control/array1.hpp"

namespace qel {

struct interp_state {
    // fintp(k, P): weight of the neighbour's value in the face value of face
    // k of cell P; the cell's own value has weight 1 - fintp(k, P).
    // (nmaxfaces, ncells_total); entries no rule sets stay 0.
    mat1<float> fintp;
    // nodewt(j, n): weight of cell node2cell(j, n) in the value at node n
    // (nmaxcells_node, nnodes); built on grids with polygonal cells only.
    mat1<float> nodewt;
    int node_setup_done = 0;  // 1 once node_interp_setup has run
};

}  // namespace qel
