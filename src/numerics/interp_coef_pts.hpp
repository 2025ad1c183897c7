#pragma once
// Point-set coefficients: source-list sets (intp_coef) from a Cartesian or
// telescoping grid, or from the nodes of a triangle mesh, to a list of
// points (the cells of a nested or tidal boundary).
//
// From a grid (width 4): a cell centre within 1 mm (code 1), a bilinear
// block of centres (code 4, weights not clamped), a triangle of a containing
// cell's centre fan (code 3), else the nearest active cell (code 0, its
// taper as weight). interp_coef_grid2pts tries the fan of the first
// containing cell only; interp_coef_pts_a goes on through every containing
// cell and takes its targets from a list of points of a rotated frame.
//
// From a triangle mesh (width 3, or 4 for interp_coef_pts_b): the first
// triangle holding the point (code 3), else the nearest node (code 0).
//
// Every search takes the first qualifying candidate in index order through
// a bin index. Node numbers of the triangles are checked against the node
// count before use.
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "numerics/interp_weights.hpp"

namespace qel {

// A rotated frame of target points: map = origin + R(angle) (xt, yt).
struct point_frame {
    double x0 = 0.0, y0 = 0.0;
    float angle = 0.0f;  // degrees
};

// Targets (xp, yp), t = 1..npts, in map coordinates; src the source grid
// with its origin and angle. set is sized to (4, npts).
void interp_coef_grid2pts(const grid_geom& src, int npts, const vec1<float>& xp, const vec1<float>& yp, float D,
                          intp_coef& set);
// Targets list(t), t = 1..npts, of the points (xt, yt) of frame f.
void interp_coef_pts_a(const grid_geom& src, const point_frame& f, const vec1<float>& xt, const vec1<float>& yt,
                       float D, int npts, const vec1<int>& list, intp_coef& set);

// tri(1..3, e), e = 1..ntri: node numbers 1..nnodes. set is sized to (3, npts).
void interp_coef_tri2pts(int ntri, int nnodes, const vec1<float>& xn, const vec1<float>& yn, const mat1<int>& tri,
                         int npts, const vec1<float>& xp, const vec1<float>& yp, float D, intp_coef& set);
// As interp_coef_tri2pts for the listed points of frame f, with the triangle
// areas computed once; set is sized to (4, npts).
void interp_coef_pts_b(int ntri, int nnodes, const vec1<float>& xn, const vec1<float>& yn, const mat1<int>& tri,
                       const point_frame& f, const vec1<float>& xt, const vec1<float>& yt, float D, int npts,
                       const vec1<int>& list, intp_coef& set);

}  // namespace qel
