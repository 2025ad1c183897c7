#pragma once
// Wave-to-flow coefficients: for every flow cell (ghost cells included) the
// wave cell and weights its wave values are taken from, as a wave-cell set
// (intp_coef_ij). A flow cell is served by the first of: a wave cell whose
// centre lies within 1 mm (weights 1, 0, 0, 0), the bilinear box of four
// wave-cell centres around it, the wave cell that contains it (the half-cell
// margin along the grid's edge), or, outside the wave grid, the nearest cell
// of the grid's first or last column or row with the taper as weight
// (entry (-i, -j)). Ties go to the wave cell met first with i outer and j
// inner; the searches are binary searches along the increasing centres.
//
// interp_coef_cart2tel takes Cartesian and telescoping cell centres (grid
// frame, turned to the map by the grid origin and angle); interp_coef_cart2poly
// takes mesh centres (map coordinates). They differ in their progress lines.
#include <array>
#include <iostream>

#include "control/array1.hpp"
#include "numerics/interp_weights.hpp"
#include "numerics/wave_grid_frame.hpp"

namespace qel {

// Builds the entries of cells 1..ncount of x, y (arrays of ndim cells); set
// is sized to ndim targets unless it already is. D: extrapolation distance.
void interp_coef_cart2tel(const wave_grid_frame& w, int ncount, int ndim, std::array<double, 2> origin,
                          float grid_angle, const vec1<float>& x, const vec1<float>& y, float D, intp_coef_ij& set,
                          std::ostream& out = std::cout);
void interp_coef_cart2poly(const wave_grid_frame& w, int ncount, int ndim, const vec1<float>& x,
                           const vec1<float>& y, float D, intp_coef_ij& set, std::ostream& out = std::cout);

}  // namespace qel
