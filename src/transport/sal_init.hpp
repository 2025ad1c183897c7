#pragma once
// Salinity initialisation: the salinity boundaries, the salinity arrays and
// the initial field from a constant, a model-data dataset or a scatter set
// of measured points, the previous time levels and the start salinity of
// every boundary cell.
//
// Scatter set: a text file whose first line is a header, then one point
// "x y salinity" per line in the map coordinates of the grid origin. Every
// point is moved into the grid frame and placed in its cell (Cartesian and
// telescoping grids: the first cell in index order whose extent holds it,
// edges included; meshes: the first cell whose polygon holds it). A first
// field by inverse-distance weighting is relaxed into the discrete harmonic
// field (Laplace equation with the face factors dsxy) that holds the
// measured values in their cells and zero in dry cells. The cells of an open
// boundary are cells of that field like any other (their open faces carry
// nothing in the fill): the start salinity there is what the points give,
// and the boundary's series is a change from it, as with any other start.
#include "boundary/bnd_state.hpp"
#include "control/run_control.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/solver.hpp"
#include "transport/sal_state.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {

// Runs after the hydrodynamic initialisation (time, time levels, first
// wet/dry state) and only with salinity on. Uses fs.acoef, su, sp as the
// scratch of the scatter fill. Fatal: a scatter file that is missing, holds
// no point, a value that is not a number, or a point outside every active
// cell; a dataset that cannot be read.
void sal_init(const grid_geom& g, const bnd_state& bs, flow_ctrl& ctrl, flow_state& fs, const run_control& rc,
              solver_mod& sm, sal_params& sp, sal_state& ss);

// The scatter points of `file`, header skipped, into ss.sal_scat (columns
// x, y, salinity; column 4 -1) and ss.nsalpts, x and y turned into the grid
// frame.
void sal_scatter_read(const grid_geom& g, const std::string& file, sal_state& ss);

// Column 4 of every scatter point := its cell; one console line per point
// (cell, column, row).
void sal_scatter_place(const grid_geom& g, sal_state& ss);

// The fixed cells of the scatter fill applied to the system being assembled:
// dry cells 0 and uncoupled, wet cells cut from dry neighbours, open
// boundary faces cut from their ghost cells, point cells at the point's
// value (the later point decides).
void sal_mat_drycells(const grid_geom& g, const vec1<int>& iwet, const sal_params& sp, sal_state& ss,
                      mat1<float>& acoef, vec1<float>& su, vec1<float>& spc);

}  // namespace qel
