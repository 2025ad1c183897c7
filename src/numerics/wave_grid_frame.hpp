#pragma once
// Geometry of the wave model's rectangular grid as the interpolation
// builders need it: the origin and orientation on the map, the cell counts,
// the cell sizes and the distances of the cell centres from the origin. The
// builders take it as plain values, so they do not depend on the wave
// model's own records.
//
// With a = azimuth in radians, the i axis points along (cos a, sin a) and the
// j axis along (-sin a, cos a); the centre of wave cell (i, j) lies at
//   origin + xc(i) (cos a, sin a) + yc(j) (-sin a, cos a).
#include "control/array1.hpp"

namespace qel {

struct wave_grid_frame {
    int ni = 0, nj = 0;         // cells along i and j
    double x0 = 0.0, y0 = 0.0;  // map coordinates of the origin (m)
    float azimuth = 0.0f;       // degrees
    vec1<float> dx, dy;         // (ni), (nj): sizes of the columns and rows (m)
    vec1<float> xc, yc;         // (ni), (nj): centres from the origin (m)
};

// Fills xc and yc from the cell sizes: xc(1) = dx(1)/2,
// xc(i) = xc(i-1) + (dx(i-1) + dx(i))/2, and likewise yc from dy.
void wave_frame_centres(wave_grid_frame& w);

// Map coordinates of the centre of wave cell (i, j).
void wave_cell_map(const wave_grid_frame& w, int i, int j, double& xm, double& ym);
// Map coordinates of the point (xl, yl) of the wave grid's frame (m from the
// origin along i and j), inside the grid or beyond it.
void wave_point_map(const wave_grid_frame& w, double xl, double yl, double& xm, double& ym);

// Checks the frame before a build: at least one cell each way, sizes and
// centres given for every cell, centres strictly increasing along both axes.
// Ends the run with an error naming the routine and the offending value.
void wave_frame_check(const wave_grid_frame& w, const char* routine);

}  // namespace qel
