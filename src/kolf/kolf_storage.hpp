#pragma once
// Typed storage routines of the model-data library: shape queries, whole and
// partial reads, creation and partial writes, and appends to extendible
// datasets. The public operations go through these for every value they
// store; nothing outside the library calls them.
//
// Locations are file or group identifiers, names are paths below them.
// Every routine closes the HDF5 objects it opened before returning, except a
// dataset identifier it hands back. Starts and counts are 0-based and 64-bit.
// Buffers belong to the caller and hold exactly the values selected (for a
// union of boxes: at most the sum of the box sizes). Codes: -4101 dataspace,
// -4201 class, -4301 count or selection, -4304 dataset shape or class,
// -9901 memory; other negative values are the failing HDF5 call's status.
#include <hdf5.h>

#include <vector>

#include "kolf/kolf_create_params.hpp"
#include "kolf/kolf_types.hpp"

namespace qel {

// ---- shape queries ----
// Rank of the dataspace (returned; 0 or negative returned unchanged with
// nothing filled) and its current and maximum dimensions.
[[nodiscard]] int kopGetDataspaceDims(hid_t space, int& rank, std::vector<hsize_t>& dims,
                                      std::vector<hsize_t>& maxDims);
// The same for a dataset by name; -1 when it or its dataspace cannot be opened.
[[nodiscard]] int kopGetDatasetDims(hid_t loc, const char* name, int& rank, std::vector<hsize_t>& dims,
                                    std::vector<hsize_t>& maxDims);
void kopFreeDims(std::vector<hsize_t>& dims, std::vector<hsize_t>& maxDims);

// ---- whole-dataset readers ----
// One-dimensional dataset of exactly n values and of class cls, read as memType.
// The open failure's own status, -4201 for another class, -4304 for another shape.
[[nodiscard]] int kopReadDset1D(hid_t loc, const char* name, hsize_t n, H5T_class_t cls, hid_t memType,
                                void* buffer);
[[nodiscard]] int kopReadDset1DDouble(hid_t loc, const char* name, hsize_t n, double* buffer);
[[nodiscard]] int kopReadDset1DFloat(hid_t loc, const char* name, hsize_t n, float* buffer);
// Integer dataset of exactly the given shape, read as int.
[[nodiscard]] int kopReadDsetInt(hid_t loc, const char* name, int rank, const hsize_t* dims, int* buffer);
// Float-class dataset of the given shape, read as double; when an "Indices"
// dataset sits beside it, value i goes to slot Indices[i] (-1 skips it) and
// each slot must lie within the buffer (else -4301).
[[nodiscard]] int kopReadDsetIndexed(hid_t loc, const char* name, int rank, const hsize_t* dims,
                                     double* buffer);

// ---- portion readers (a box, or the union of n boxes, never clipped) ----
[[nodiscard]] int kopReadDset1DIntPortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                          int* buffer);
[[nodiscard]] int kopReadDset1DDoublePortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                             double* buffer);
[[nodiscard]] int kopReadDset2DFloatPortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0,
                                            hsize_t start1, hsize_t count1, float* buffer);
[[nodiscard]] int kopReadDset2DFloatMulti(hid_t loc, const char* name, int n, const hsize_t* start0,
                                          const hsize_t* count0, const hsize_t* start1, const hsize_t* count1,
                                          float* buffer);
[[nodiscard]] int kopReadDset2DIntPortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0,
                                          hsize_t start1, hsize_t count1, int* buffer);
[[nodiscard]] int kopReadDset2DDoublePortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0,
                                             hsize_t start1, hsize_t count1, double* buffer);
[[nodiscard]] int kopReadDset2DCharPortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0,
                                           hsize_t start1, hsize_t count1, unsigned char* buffer);
[[nodiscard]] int kopReadDset3DDoublePortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0,
                                             hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2,
                                             double* buffer);
[[nodiscard]] int kopReadDset3DDoubleMulti(hid_t loc, const char* name, int n, const hsize_t* start0,
                                           const hsize_t* count0, const hsize_t* start1,
                                           const hsize_t* count1, const hsize_t* start2,
                                           const hsize_t* count2, double* buffer);
[[nodiscard]] int kopReadDset3DFloatPortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0,
                                            hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2,
                                            float* buffer);

// ---- create and write ----
// Creates the dataset from the descriptor; returns its identifier (also put
// in dataset), which the caller closes, or a negative status.
[[nodiscard]] hid_t kopCreateDataset(hid_t loc, const char* name, const KopCreateParams& params,
                                     hid_t fileType, hid_t& dataset);
// Create, then write the whole buffer as memType; the write status. A write
// that the write suppression holds back does nothing after the creation and gives 0.
[[nodiscard]] int kopCreateDset1DExt(hid_t loc, const char* name, const KopCreateParams& params,
                                     hid_t fileType, hid_t memType, const void* buffer);
[[nodiscard]] int kopWriteDsetInt(hid_t loc, const char* name, hid_t fileType, const KopCreateParams& params,
                                  const int* buffer);
[[nodiscard]] int kopWriteDsetUInt(hid_t loc, const char* name, hid_t fileType, const KopCreateParams& params,
                                   const unsigned* buffer);
[[nodiscard]] int kopWriteDsetUChar(hid_t loc, const char* name, hid_t fileType,
                                    const KopCreateParams& params, const unsigned char* buffer);
[[nodiscard]] int kopWriteDsetFloat(hid_t loc, const char* name, const KopCreateParams& params,
                                    const float* buffer);
[[nodiscard]] int kopWriteDsetDouble(hid_t loc, const char* name, const KopCreateParams& params,
                                     const double* buffer);

// ---- portion writers: grow the dataset to cover the box where its maximum allows ----
[[nodiscard]] int kopWriteDset1DPortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                        hid_t memType, const void* buffer);
[[nodiscard]] int kopWriteDset1DDoublePortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                              const double* buffer);
[[nodiscard]] int kopWriteDset1DFloatPortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                             const float* buffer);
[[nodiscard]] int kopWriteDset2DPortion(hid_t loc, const char* name, hid_t memType, hsize_t start0,
                                        hsize_t count0, hsize_t start1, hsize_t count1, const void* buffer);
[[nodiscard]] int kopWriteDset2DFloatPortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0,
                                             hsize_t start1, hsize_t count1, const float* buffer);
// Grows the first two dimensions only; the third must lie within the extent.
[[nodiscard]] int kopWriteDset3DPortion(hid_t loc, const char* name, hid_t memType, hsize_t start0,
                                        hsize_t count0, hsize_t start1, hsize_t count1, hsize_t start2,
                                        hsize_t count2, const void* buffer);

// ---- appenders: values after the end of the growing dimension ----
[[nodiscard]] int kopAppendDset1DDouble(hid_t loc, const char* name, hsize_t n, const double* buffer);
[[nodiscard]] int kopAppendDset1DFloat(hid_t loc, const char* name, hsize_t n, const float* buffer);
[[nodiscard]] int kopAppendDset1DInt(hid_t loc, const char* name, hsize_t n, const int* buffer);
[[nodiscard]] int kopAppendDset2DFloatRows(hid_t loc, const char* name, hsize_t rows, hsize_t columns,
                                           const float* buffer);
[[nodiscard]] int kopAppendDset2DDoubleRows(hid_t loc, const char* name, hsize_t rows, hsize_t columns,
                                            const double* buffer);
// Grows the second dimension; the buffer holds rows x columns values row by row.
[[nodiscard]] int kopAppendDset2DDoubleCols(hid_t loc, const char* name, hsize_t columns, hsize_t rows,
                                            const double* buffer);
[[nodiscard]] int kopAppendDset3DDouble(hid_t loc, const char* name, hsize_t slabs, hsize_t d1, hsize_t d2,
                                        const double* buffer);
[[nodiscard]] int kopAppendDset3DFloat(hid_t loc, const char* name, hsize_t slabs, hsize_t d1, hsize_t d2,
                                       const float* buffer);
[[nodiscard]] int kopAppendDset2DCharRows(hid_t loc, const char* name, hsize_t rows, hsize_t columns,
                                          const unsigned char* buffer);

}  // namespace qel
