#pragma once
// The wind grid of the gridded wind and pressure files and its
// interpolation to the flow cells.
//
// The grid is a logically rectangular array of wgrid_ni rows and wgrid_nj
// columns: from the first Oceanweather record header, from the wind-grid
// card, or point by point from a coordinates file. Row 1 is the top row (at
// wgrid_y0), column 1 the left column (at wgrid_x0). Its points are brought
// into the flow grid's projection when the coordinate systems differ.
//
// Every flow cell gets the wind-grid quadrilateral holding its centre and the
// four bilinear weights of its corners. They are kept across runs in the
// cache "Intpcoef_wndfl.bin" beside the wind file (a wind file named without
// a folder lies in the card file's folder, and so does its cache). The cache
// is sequential binary records, little-endian:
//   1      format number 4
//   2      ncells, ncells_total, wgrid_ni, wgrid_nj
//   3, 4.. per cell: the row and column, then the four weights
//   last   fingerprint: a 64-bit checksum of the flow cell centres, then
//          the wind-grid x and y of every point (as used, after projection)
// A cache is used only when every record reads, the sizes agree, its
// indices lie inside the wind grid and the fingerprint is that of this run's
// grids; otherwise the coefficients are computed again and the cache is
// written to a temporary name and renamed over the old one.
//
// Active cells outside the wind grid get no quadrilateral (row 0): they take
// the default wind and, while the default pressure is the no-data value,
// the ambient pressure. Ghost cells outside it take the nearest grid point.
#include <cstdint>
#include <string>

#include "control/array1.hpp"
#include "forcing/met_curves.hpp"
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

struct der_state;

// The most points a wind grid may have: each holds five single-precision
// values (x, y, u, v, p), so the ceiling is 500 MB.
inline constexpr long long wind_grid_max_points = 25000000;

// Empty when a wind grid of ni rows and nj columns lies under the ceiling;
// otherwise the line saying so:
//   "  A wind grid of <ni> by <nj> points would need <N> MB; at most
//    25000000 points (500 MB) are allowed"
std::string wind_grid_size_problem(long long ni, long long nj);

// The set-up of the gridded fields, ending with the first update at the
// start time. `ders` (with grad_op_all) gives the pressure gradient; without
// it the gradient is left at zero.
void windpres_field_init(const grid_geom& g, const met_clock& clk, const std::string& flow_path,
                         der_state* ders, met_state& ms);

// Grid size, layout, projection and the coordinates wgrid_x, wgrid_y.
void wind_grid_read(const grid_geom& g, const std::string& flow_path, met_state& ms);
// wgrid_cell, wgrid_wt from the cache or computed (and saved).
void wind_interp_coef(const grid_geom& g, met_state& ms);

// A name without a folder is taken in the card file's folder.
std::string met_complete_name(const std::string& name, const std::string& flow_path);

}  // namespace qel
