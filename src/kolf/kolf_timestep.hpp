#pragma once
// The time-step module: reads and writes boxes, unions of boxes and points of
// the datasets of a dataset group, and appends time steps, all of them taking
// the group's "NumTimes" attribute into account.
//
// "NumTimes", when present and positive, is the number of valid steps: a
// dataset's first extent then counts as min(extent, "NumTimes") (with
// "decrement", "NumTimes" - 1: the step header raises "NumTimes" before the
// step is appended). Appends go after the adjusted extent, overwriting stored
// steps beyond it; an extent only ever grows. Every routine takes the group
// (or file) that holds the dataset and the dataset's name, and opens and
// closes the dataset itself. Starts and counts are 0-based.
// Codes: -4304 rank, class, extent or maximum does not fit; -4301 selection
// outside the stored extent; HDF5's status when the dataset cannot be opened.
#include <hdf5.h>

#include <vector>

#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_types.hpp"

namespace qel {

inline constexpr const char* kot_num_times_attr = ko_attr_num_times;

// Rank and dimensions of the dataset, the first one adjusted by "NumTimes".
// 0, or HDF5's status when the dataset or its dataspace cannot be opened.
[[nodiscard]] int kotGetSimpleDataspaceInfoFromName(hid_t group, const char* name, bool decrement, int& rank,
                                                    std::vector<hsize_t>& dims,
                                                    std::vector<hsize_t>& maxDims);
// n := "NumTimes", or -1 when the group has none. Returns 1.
[[nodiscard]] int kotGetNumTimes(hid_t group, int& n);
// Raises "NumTimes" by 1 when present. 1, or the failing write's status.
[[nodiscard]] int kotIncrementNumTimes(hid_t group);

// n must equal the adjusted first extent of the one-dimensional dataset.
[[nodiscard]] int kotReadDset1DDouble(hid_t group, const char* name, hsize_t n, double* out);
[[nodiscard]] int kotReadDset1DFloat(hid_t group, const char* name, hsize_t n, float* out);
// A box of a two-dimensional dataset, nRows x nCols values row by row.
[[nodiscard]] int kotReadDset2DFloatPart(hid_t group, const char* name, hsize_t rowStart, hsize_t nRows,
                                         hsize_t colStart, hsize_t nCols, float* out);
// As above as doubles; prints one line on standard output at each failure.
[[nodiscard]] int kotReadDset2DDoublePortion(hid_t group, const char* name, hsize_t rowStart, hsize_t nRows,
                                             hsize_t colStart, hsize_t nCols, double* out);
[[nodiscard]] int kotReadDset2DIntPortion(hid_t group, const char* name, hsize_t rowStart, hsize_t nRows,
                                          hsize_t colStart, hsize_t nCols, int* out);
[[nodiscard]] int kotReadDset2DCharPortion(hid_t group, const char* name, hsize_t rowStart, hsize_t nRows,
                                           hsize_t colStart, hsize_t nCols, unsigned char* out);
[[nodiscard]] int kotReadDset3DDoublePart(hid_t group, const char* name, hsize_t start0, hsize_t count0,
                                          hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2,
                                          double* out);
[[nodiscard]] int kotReadDset3DFloatPart(hid_t group, const char* name, hsize_t start0, hsize_t count0,
                                         hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2,
                                         float* out);
// Writes a box, growing the dataset to cover it where its maximum allows.
[[nodiscard]] int kotWriteDset2DFloatPart(hid_t group, const char* name, hsize_t rowStart, hsize_t nRows,
                                          hsize_t colStart, hsize_t nCols, const float* data);

// Selects the union of n boxes in the dataset's two-dimensional dataspace,
// handed back in space (the caller closes it). 1, or -4301 (nothing handed back).
[[nodiscard]] int kotSelectBoxes(hid_t dataset, int n, const hsize_t* rowStarts, const hsize_t* rowCounts,
                                 const hsize_t* colStarts, const hsize_t* colCounts, hid_t& space);
// Reads (write false) or writes 32-bit reals through the union of boxes, in
// the file's order of the selected elements.
[[nodiscard]] int kotAccessDset2DBoxes(hid_t group, const char* name, bool write, int n,
                                       const hsize_t* rowStarts, const hsize_t* rowCounts,
                                       const hsize_t* colStarts, const hsize_t* colCounts, float* data);
// Selects nPoints points (rank coordinates each, point by point); the rank
// must be the dataset's. 1, or -4301.
[[nodiscard]] int kotSelectPoints(hid_t dataset, int rank, hsize_t nPoints, const hsize_t* coordinates,
                                  hid_t& space);
// Reads or writes 32-bit reals at the points, in the order given.
[[nodiscard]] int kotAccessDsetPoints(hid_t group, const char* name, bool write, hsize_t nPoints,
                                      const hsize_t* coordinates, int rank, float* data);

// Appends after the adjusted first extent (decrement on). A write held back
// by the write suppression does nothing and gives 0.
[[nodiscard]] int kotAppendDset1DDouble(hid_t group, const char* name, hsize_t n, const double* data);
[[nodiscard]] int kotAppendDset1DFloat(hid_t group, const char* name, hsize_t n, const float* data);
// Grow by nRows rows (n slabs) without writing; nCols (size1, size2) must equal
// the stored extents and the class that of memType.
[[nodiscard]] int kotExtendDset2D(hid_t group, const char* name, hsize_t nRows, hsize_t nCols, hid_t memType);
[[nodiscard]] int kotExtendDset3D(hid_t group, const char* name, hsize_t n, hsize_t size1, hsize_t size2,
                                  hid_t memType);
[[nodiscard]] int kotAppendDset2DFloat(hid_t group, const char* name, hsize_t nRows, hsize_t nCols,
                                       const float* data);
[[nodiscard]] int kotAppendDset2DDouble(hid_t group, const char* name, hsize_t nRows, hsize_t nCols,
                                        const double* data);
[[nodiscard]] int kotAppendDset3DFloat(hid_t group, const char* name, hsize_t n, hsize_t size1, hsize_t size2,
                                       const float* data);
[[nodiscard]] int kotAppendDset3DDouble(hid_t group, const char* name, hsize_t n, hsize_t size1,
                                        hsize_t size2, const double* data);
[[nodiscard]] int kotAppendDset2DChar(hid_t group, const char* name, hsize_t nRows, hsize_t nCols,
                                      const unsigned char* data);

}  // namespace qel
