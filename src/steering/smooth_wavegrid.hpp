#pragma once
// Smoothing of wave fields on the wave grid, (ni, nj) arrays with i fastest.
// One pass of the five-point average of a cell and its four neighbours,
//   a'(i,j) = (2 a(i,j) + a(i+1,j) + a(i-1,j) + a(i,j+1) + a(i,j-1)) / 6,
// with neighbour indices clamped to the grid (on the edge the missing
// neighbour is the cell itself). Mode 0 smooths every cell; mode 1 only the
// wet cells (htot > hdry), a dry neighbour standing in by the cell's own
// value, dry cells kept. Every pass reads the values of the previous pass
// (two buffers). npass <= 0, or another mode, leaves the field unchanged.
//
// The passes of several fields run together in one parallel region, the
// fields of a pass side by side, each field ping-ponging between its own
// array and a work array of its own; a field whose last pass ends in the
// work array swaps storage with it, so the work arrays keep their size and
// no field is copied back.
#include <span>
#include <string_view>
#include <vector>

#include "control/array1.hpp"

namespace qel {

// Work copies of the passes, one per field smoothed at once, sized at the
// first call and reused.
struct wave_smooth_work {
    std::vector<mat1<float>> buf;
};

// How a field is smoothed.
enum class wave_smooth_kind {
    all,        // mode 0: every cell
    wet,        // mode 1: the wet cells only
    dry_as_one  // mode 0 on the field with every dry cell (htot <= hdry) set to 1 before each pass
};

// One field of a joint smoothing: npass passes of `kind`.
struct wave_smooth_job {
    mat1<float>* a = nullptr;
    int npass = 0;
    wave_smooth_kind kind = wave_smooth_kind::all;
};

// Every field by its own passes; the fields must have the shape of htot
// (htot is read by the wet and dry_as_one kinds only). At most eight fields.
void smooth_wavegrid_jobs(std::span<const wave_smooth_job> jobs, const mat1<float>& htot, float hdry,
                          wave_smooth_work& w);

void smooth_wavegrid_scal(mat1<float>& a, int npass, int mode, const mat1<float>& htot, float hdry,
                          wave_smooth_work& w);
// Both components by themselves, mode 0.
void smooth_wavegrid_vec(mat1<float>& fx, mat1<float>& fy, int npass, wave_smooth_work& w);

// Sets every NaN of the field to 0 and reports it, one line with the field's
// name, i, j and the value on the console and in the diagnostic log. True
// when a NaN was found. Never waits for a key.
bool wavegrid_nan_check(mat1<float>& a, std::string_view name);

}  // namespace qel
