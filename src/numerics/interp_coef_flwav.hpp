#pragma once
// Flow-to-wave coefficients: for every cell of the wave grid, the flow cells
// and weights its value is taken from, as a source-list set (intp_coef) with
// one entry per wave cell, entry t = i + ni (j - 1).
//
// interp_coef_tel2cart (Cartesian and telescoping flow grids) serves a wave
// cell by the first of: a flow cell whose centre matches (code 1), a bilinear
// block of four cells (code 4), a triangle of a containing cell's centre fan
// (code 3), the flow cell whose rectangle holds the wave cell's centre, at
// the grid's edge beyond the cell centres (code 1), or, outside the grid,
// whatever its edge (open, cross-shore or closed), its nearest active cell
// (code 0, the taper as weight).
//
// interp_coef_poly2cart (unstructured meshes) serves it by a matching cell
// (code 1), a triangle of any cell's centre fan (code 3), the polygon of the
// active cells around a mesh node (code np), the cell that holds the centre
// (code 1), or outside the mesh the nearest active cell (code 0, the taper
// as weight); it writes a table of the four counts to the console and the
// method of every wave cell to "Poly2cart.xyz" (1 matching, 2 triangle, 3
// polygon, 4 beyond the cell centres: the holding cell or, outside the
// mesh, the nearest one).
//
// So on every grid kind a wave cell outside the flow grid carries code 0:
// the evaluators' extrapolation rule decides what it takes from its nearest
// cell (steering gives it that cell's water level at any distance and the
// current tapered over D).
//
// Every search takes the first qualifying candidate in index order; bin
// indexes keep that order, so a build costs about one bin look-up per wave
// cell. The wave cells are built in blocks between two progress lines, each
// block on all threads.
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "grid/grid_geom.hpp"
#include "numerics/interp_weights.hpp"
#include "numerics/wave_grid_frame.hpp"

namespace qel {

// set is sized to (max(nmaxcells_node, 4), ni nj) unless it already has that
// many targets and a width of at least 4. D: extrapolation distance (m, > 0).
void interp_coef_tel2cart(const grid_geom& g, const wave_grid_frame& w, float D, intp_coef& set,
                          std::ostream& out = std::cout);

// set is sized to (nmaxcells_node, ni nj) unless it already has that shape.
// xyz_path: the method listing, "Poly2cart.xyz" in the working directory.
void interp_coef_poly2cart(const grid_geom& g, const wave_grid_frame& w, float D, intp_coef& set,
                           std::ostream& out = std::cout, const std::string& xyz_path = "Poly2cart.xyz");

// The active flow cell whose area holds each map point (xm[k], ym[k]), 0
// where none does: on a Cartesian or telescoping grid the cell's rectangle
// in the grid's frame, on a mesh the polygon of its nodes, each widened by a
// millimetre and the float rounding of the coordinates, so that a point on a
// face shared by two cells finds one of them (the first in index order).
std::vector<int> flow_cells_at(const grid_geom& g, std::span<const double> xm, std::span<const double> ym);

// flow_cells_at for the centre of every wave cell, by t = i + ni (j - 1).
std::vector<int> holding_cells(const grid_geom& g, const wave_grid_frame& w);

// Which wave cells the flow grid covers, on every grid kind: 1 where the
// wave cell's centre lies inside an active flow cell, 0 where it lies
// outside the flow grid (beyond its edges, on an island, in a hole of a
// mesh), by t = i + ni (j - 1), whatever the entry the set gives the cell (a
// fan triangle or a node polygon of mesh cell centres may reach across a
// shore onto land). Every cell counts as covered when the set does not
// match the wave grid.
void flow_cover_flwav(const grid_geom& g, const wave_grid_frame& w, const intp_coef& set,
                      std::vector<char>& covered);

}  // namespace qel
