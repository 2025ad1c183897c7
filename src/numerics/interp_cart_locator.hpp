#pragma once
// Searches of the interpolation builders over a Cartesian or telescoping
// grid, in the grid's own frame: the cell whose centre matches a point, the
// bilinear block of four cell centres around it, the triangle of a
// containing cell's centre fan, and the nearest active cell. Each
// returns the first qualifying cell (or block corner) in index order, found
// through bin indexes built once for the grid.
#include "grid/grid_geom.hpp"
#include "numerics/bin_index.hpp"

namespace qel {

class cart_locator {
public:
    explicit cart_locator(const grid_geom& g);

    // First active cell c with |x(c) - xp| <= 0.01 cell_dx(c) and
    // |y(c) - yp| <= 0.01 cell_dy(c); 0 when none.
    int match_relative(float xp, float yp) const;
    // First active cell whose centre lies nearer than tol (tol <= 1e-3 m).
    int match_distance(float xp, float yp, float tol) const;

    // First block corner P (N, E and NE active) with x(P) <= xp <= x(E) and
    // y(P) <= yp <= y(N), compared with the tolerance tol. Sources (P, E, NE,
    // N) and bilinear weights, s and t clamped to [0, 1] when clamp is set.
    bool block(float xp, float yp, float tol, bool clamp, int src[4], float wt[4]) const;

    // Triangle of the centre fan of a cell U whose rectangle holds the point
    // within 1e-5 m (2|x(U) - xp| <= cell_dx(U) + 1e-5, likewise y): the first
    // such cell in index order, or only the very first containing cell when
    // first_cell_only. Returns false when no triangle holds the point;
    // wts_ok is false when the weight check of the triangle failed (and loud
    // ends the run with its dump instead).
    bool fan(float xp, float yp, bool first_cell_only, bool loud, int src[3], float wt[3], bool& wts_ok) const;

    // Nearest active cell by sqrt(dx^2 + 1e-15 + dy^2), ties to the
    // lower index; 0 and distance 1e20 when there is none.
    int nearest_active(float xp, float yp, float& d) const;

private:
    const grid_geom& g_;
    box_bins cells_;    // active cells: their rectangles with a small margin
    box_bins corners_;  // block corners: the rectangle of the block's centres
    point_bins active_;
};

}  // namespace qel
