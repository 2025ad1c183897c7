#pragma once
// Maps between the input grid (every cell of the grid file, active or not,
// numbered as in the file) and the active cells, through full2act.
// Cartesian and telescoping grids only; the no-data value is -999.
#include <span>

#include "grid/grid_geom.hpp"

namespace qel {

inline constexpr float full_grid_nodata = -999.0f;

// Replaces each input-grid cell number in ids by its active number (on a
// mesh the element id, which is its active cell). An inactive cell, or a
// number outside 1..ncells_full (1..ncells on a mesh), ends the run naming
// the number; entries before it have already been replaced.
void map_full2active(const grid_geom& g, std::span<int> ids);

// The active cell of a cell id as the user counts cells: an input-grid
// cell id on a Cartesian or telescoping grid, an element id on a mesh (its
// elements are its active cells). 0 when the id names no active cell.
int active_of_cell_id(const grid_geom& g, int id);

// The cell id the user counts for active cell c (the inverse of the above).
int cell_id_of_active(const grid_geom& g, int c);

// Spreads an active-cell field over the input grid: dst (resized to
// ncells_full) is -999 everywhere, then src of each active cell. With mode 1
// every active cell is written, with any other mode only the wet ones
// (iwet = 1; iwet is read only then).
void act2full_scal(const grid_geom& g, const vec1<float>& src, vec1<float>& dst, int mode,
                   const vec1<int>& iwet);
void act2full_scal(const grid_geom& g, const vec1<float>& src, vec1<float>& dst);

// The same for a vector field; dst(1, k), dst(2, k) are the x and y
// components of input cell k, in the grid's own axes.
void act2full_vec(const grid_geom& g, const vec1<float>& u, const vec1<float>& v, mat1<float>& dst, int mode,
                  const vec1<int>& iwet);
void act2full_vec(const grid_geom& g, const vec1<float>& u, const vec1<float>& v, mat1<float>& dst);

// Gathers an input-grid field into the active cells; other entries of dst
// (ghost cells) keep their values.
void full2act_scal(const grid_geom& g, const vec1<float>& src, vec1<float>& dst);
void full2act_vec(const grid_geom& g, const mat1<float>& src, vec1<float>& u, vec1<float>& v);

}  // namespace qel
