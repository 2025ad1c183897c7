#pragma once
// Smoothing of wave fields on the wave grid, (ni, nj) arrays with i fastest.
// One pass of the five-point average of a cell and its four neighbours,
//   a'(i,j) = (2 a(i,j) + a(i+1,j) + a(i-1,j) + a(i,j+1) + a(i,j-1)) / 6,
// with neighbour indices clamped to the grid (on the edge the missing
// neighbour is the cell itself). Mode 0 smooths every cell; mode 1 only the
// wet cells (htot > hdry), a dry neighbour standing in by the cell's own
// value, dry cells kept. Every pass reads the values of the previous pass
// (two buffers). npass <= 0, or another mode, leaves the field unchanged.
#include <string_view>

#include "control/array1.hpp"

namespace qel {

// Work copies of the passes, sized at the first call and reused.
struct wave_smooth_work {
    mat1<float> x, y;
};

void smooth_wavegrid_scal(mat1<float>& a, int npass, int mode, const mat1<float>& htot, float hdry,
                          wave_smooth_work& w);
// Both components by themselves, mode 0.
void smooth_wavegrid_vec(mat1<float>& fx, mat1<float>& fy, int npass, wave_smooth_work& w);

// Sets every NaN of the field to 0 and reports it, one line with the field's
// name, i, j and the value on the console and in the diagnostic log. True
// when a NaN was found. Never waits for a key.
bool wavegrid_nan_check(mat1<float>& a, std::string_view name);

}  // namespace qel
