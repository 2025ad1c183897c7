#pragma once
// Transfer of fields between the cells, nodes and faces of an unstructured
// mesh: node values averaged onto cells and faces, cell values carried to
// the nodes with weights by inverse cell area, and two weight rules over
// per-target source lists (inverse distance and linear correction).
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// Value written at a node that has no wet active cell around it.
inline constexpr float node_no_data = -999.0f;

// A node value that stands for no data (-999, to a tolerance below the
// resolution of values read from text).
inline bool is_node_no_data(float v) {
    return v >= -999.0001f && v <= -998.9999f;
}

// Fills nodewt(j, n) with 1/areap of each active cell around node n,
// normalised to add up to 1 over the node's active cells; ghost cells get 0.
// A node with no active cell around it keeps an all-zero column (its value
// is then the no-data value, or 0 with option 1). ncells_total is not used.
void interp_node_wts_init(int nnodes, const vec1<int>& nncell, int nmaxcells_node, const mat1<int>& node2cell,
                          int ncells, int ncells_total, const vec1<float>& areap, mat1<float>& nodewt);

// Node values of a cell field. Option 1: the weighted sum over all cells
// around the node (dry cells included, not renormalised). Any other option:
// the weighted mean over the wet active cells, renormalised by their weights;
// a node whose weights add up to no more than 1e-5 gets node_no_data.
void interp_cell2node(const grid_geom& g, const mat1<float>& nodewt, const vec1<int>& iwet,
                      const vec1<float>& phi, vec1<float>& phin, int option);
// The same for both components of a vector; uvn(1, n), uvn(2, n) hold u, v.
void interp_cell2node_vec(const grid_geom& g, const mat1<float>& nodewt, const vec1<int>& iwet,
                          const vec1<float>& u, const vec1<float>& v, mat1<float>& uvn, int option);

// Cell values as the mean of the cell's node values, over the active cells.
// No-data nodes (node_no_data) are left out of the mean; a cell whose nodes
// are all no-data gets node_no_data. In the vector form a node is left out
// when either component is no-data.
void interp_node2cell(const grid_geom& g, const vec1<float>& phin, vec1<float>& phi);
void interp_node2cell_vec(const grid_geom& g, const mat1<float>& uvn, vec1<float>& u, vec1<float>& v);

// Face values as the mean of the face's two end nodes, over the active cells.
void interp_node2face(const grid_geom& g, const vec1<float>& phin, mat1<float>& phik);

// Inverse-distance weights. For target t = 1..ntargets, list(j, t),
// j = 1..nlist(t), are its sources; sources above m are not valid and get
// weight 0. Each valid source gets d^-q, and the column is normalised.
// A target that coincides with a valid source takes that source alone.
void interp_idw_wts_a(int ntargets, const vec1<int>& nlist, const mat1<int>& list, const vec1<float>& xt,
                      const vec1<float>& yt, int m, const vec1<float>& xs, const vec1<float>& ys, float q,
                      mat1<float>& wts);

// Linear-correction weights: each valid source gets 1 + lx*dx + ly*dy
// (dx = xt - xs, dy = yt - ys), with lx, ly chosen so that the normalised
// weights reproduce the target's own position (a linear field is then
// interpolated exactly); when the sources are collinear the plain mean is
// used.
void interp_lincor_wts(int ntargets, const vec1<int>& nlist, const mat1<int>& list, const vec1<float>& xt,
                       const vec1<float>& yt, int m, const vec1<float>& xs, const vec1<float>& ys,
                       mat1<float>& wts);

}  // namespace qel
