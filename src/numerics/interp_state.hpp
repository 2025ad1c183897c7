#pragma once
// Module data of the cell, face and node interpolation of the flow grid:
// the per-face linear interpolation factors and the node weights of meshes.
// Both are built once after the grid geometry (node_interp_setup) and only
// read afterwards.
#include "control/array1.hpp"

namespace qel {

enum face_side_code : signed char { face_unset = 0, face_owned = 1, face_neighbour = 2 };

struct interp_state {
    // fintp(k, P): weight of the neighbour's value in the face value of face
    // k of cell P; the cell's own value has weight 1 - fintp(k, P).
    // (nmaxfaces, ncells_total); entries no rule sets stay 0.
    mat1<float> fintp;
    // face_side(k, P): face_owned where active cell P owns its face k (the
    // face passes set both sides of it from P), face_neighbour where the
    // cell on the other side owns it, face_unset where no active cell does.
    // (nmaxfaces, ncells_total), built with fintp.
    mat1<signed char> face_side;
    // fline(k, P): share of the way from a polygonal cell P's centre to its
    // neighbour's, along the line of the centres, at which face k lies,
    // |rn(k, P)| / dn(k, P) (poly_face_share); built with fintp, and read by
    // the pressure gradient of every outer iteration. Empty on grids
    // without polygonal cells.
    mat1<float> fline;
    // nodewt(j, n): weight of cell node2cell(j, n) in the value at node n
    // (nmaxcells_node, nnodes); built on grids with polygonal cells only.
    mat1<float> nodewt;
    int node_setup_done = 0;  // 1 once node_interp_setup has run
};

}  // namespace qel
