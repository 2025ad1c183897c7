#pragma once
// Scalar and vector dataset groups: creating them and appending whole time
// steps (time, values, minimum and maximum), plus the group attributes that
// the writers set (reference time, location codes).
//
// A step is checked against what the group already holds (number of values,
// rank, element class, the pairing of "Mins" and "Maxs") before anything is
// appended, so a refused step leaves "Times", "Values", "Mins" and "Maxs"
// exactly as they were. dataType is 0 for 32-bit values, 1 for 64-bit values.
#include <hdf5.h>

#include "kolf/kolf_types.hpp"

namespace qel {

// ---- creating dataset groups ----
// A group of type "DATASET SCALAR" (or "DATASET VECTOR") at path below
// parent, replacing a group already there, with "TimeUnits", "DatasetUnits"
// and "DatasetCompression" (-1: no deflate). The identifier (also in group,
// left open for the caller) or a negative status.
[[nodiscard]] hid_t koCreateScalarDataset(hid_t parent, const char* path, const char* units,
                                          const char* timeUnits, int compression, hid_t& group);
[[nodiscard]] hid_t koCreateVectorDataset(hid_t parent, const char* path, const char* units,
                                          const char* timeUnits, int compression, hid_t& group);
// A scalar group whose "Values" may later be widened; new columns read as
// fillValue. 1 or -1.
[[nodiscard]] int koCreateScalarDsetExt(hid_t parent, const char* path, const char* units,
                                        const char* timeUnits, float fillValue, int compression,
                                        hid_t& group);
// Widens "Values" of such a group to numValues columns.
[[nodiscard]] int koExtendScalarDataset(hid_t group, int numValues);

// ---- whole time steps ----
[[nodiscard]] int koWriteScalarTimestep(hid_t group, double time, int n, const float* values);
[[nodiscard]] int koWriteScalarStepFloat(hid_t group, double time, int n, const float* values);
[[nodiscard]] int koWriteScalarStepDouble(hid_t group, double time, int n, const double* values);
[[nodiscard]] int koWriteScalarStepMinMax(hid_t group, double time, int n, const float* values, float min,
                                          float max);
[[nodiscard]] int koWriteScalStepFltMinMax(hid_t group, double time, int n, const float* values, float min,
                                           float max);
[[nodiscard]] int koWriteScalStepDblMinMax(hid_t group, double time, int n, const double* values, double min,
                                           double max);
// values hold n x nc reals, the components of one value together.
[[nodiscard]] int koWriteVectorTimestep(hid_t group, double time, int n, int nc, const float* values);
[[nodiscard]] int koWriteVectorStepFloat(hid_t group, double time, int n, int nc, const float* values);
[[nodiscard]] int koWriteVectorStepDouble(hid_t group, double time, int n, int nc, const double* values);
[[nodiscard]] int koWriteVectorStepMinMax(hid_t group, double time, int n, int nc, const float* values,
                                          float min, float max);
[[nodiscard]] int koWriteVecStepFltMinMax(hid_t group, double time, int n, int nc, const float* values,
                                          double min, double max);
[[nodiscard]] int koWriteVecStepDblMinMax(hid_t group, double time, int n, int nc, const double* values,
                                          double min, double max);

// ---- steps shared with the partial-step writers ----
[[nodiscard]] int kopWriteScalarStepCalc(hid_t group, double time, int n, const void* values, int dataType);
// Minimum and maximum of a step, leaving out NaN and values equal to the
// group's "nullvalue" (compared in the values' own precision). A step with
// nothing left gives the null value (NaN without one) for both. 1 or -4302.
[[nodiscard]] int kopCalcScalarMinMax(hid_t group, int n, const void* values, int dataType, double& min,
                                      double& max);
[[nodiscard]] int kopWriteScalarStepAll(hid_t group, double time, int n, const void* values, int dataType,
                                        double min, double max);
// Everything of a scalar step but its values; stepIndex := the 1-based step.
[[nodiscard]] int kopWriteTimestepHeader(hid_t group, double time, int n, int dataType, double min,
                                         double max, int64_t& stepIndex);
// count values at columns start .. start + count - 1 (1-based) of row stepIndex.
[[nodiscard]] int kopWriteScalarValuesRow(hid_t group, int64_t stepIndex, int count, int start, int dataType,
                                          const void* values);
// Vector length range of a step: per value the square root of the sum of
// the squared components (components that are NaN or null left out).
[[nodiscard]] int kopCalcVectorMinMaxValues(hid_t group, int n, int nc, const void* values, int dataType,
                                            double& min, double& max);
// -4302 for no values, else the minimum and maximum, then the whole step.
[[nodiscard]] int kopCalcVectorMinMax(hid_t group, double time, int n, int nc, const void* values,
                                      int dataType);
[[nodiscard]] int kopWriteVectorStepAll(hid_t group, double time, int n, int nc, const void* values,
                                        int dataType, double min, double max);
[[nodiscard]] int kopWriteVectorStepHeader(hid_t group, double time, int n, int nc, int dataType, double min,
                                           double max, int64_t& stepIndex);
[[nodiscard]] int kopWriteVectorValuesRow(hid_t group, int64_t stepIndex, int n, int nc, int startValue,
                                          int startComponent, int dataType, const void* values);

// ---- attributes of the group ----
// Creates "Reftime"; an existing one stays and the creation's failure is returned.
[[nodiscard]] int koWriteReftime(hid_t group, double reftime);
[[nodiscard]] int koWriteGroupReftime(hid_t group, double reftime);
[[nodiscard]] int koWriteDatasetLocation(hid_t group, int code);
[[nodiscard]] int koWriteDatasetLocationIJ(hid_t group, int i, int j);
[[nodiscard]] int koWriteDsetLocationIJK(hid_t group, int i, int j, int k);

}  // namespace qel
