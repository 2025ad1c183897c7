#pragma once
// Time steps written in pieces: a step header without its values followed
// by portions of the values, the minimum and maximum of a stored step, values
// at chosen indices, the activity flags of a step, and lowering the number
// of valid steps ("NumTimes") of a dataset group. Step and value indices are
// 1-based; the group is an open dataset group.
#include <hdf5.h>

#include <cstdint>

#include "kolf/kolf_types.hpp"

namespace qel {

// ---- scalar steps in portions ----
// Appends a single-precision step (time, min, max) whose row of "Values"
// holds the fill value until written; step := its index.
[[nodiscard]] int koWriteScalarStepNoVals(hid_t group, double time, int n, float min, float max,
                                          int64_t& step);
// count values into row step, columns start .. start + count - 1; "Values"
// grows where its maximum allows.
[[nodiscard]] int koWriteScalarValsPortion(hid_t group, int64_t step, int count, int start,
                                           const float* values);
// Overwrites element step of "Mins", then of "Maxs" (dataType 0: as 32-bit,
// 1: as 64-bit reals).
[[nodiscard]] int kopWriteMinMaxAtIndex(hid_t group, int64_t step, int dataType, double min, double max);
[[nodiscard]] int koWriteMinMaxAtIndex(hid_t group, int64_t step, float min, float max);

// ---- vector steps in portions ----
[[nodiscard]] int koInitializeVectorStep(hid_t group, double time, int n, int nc, float min, float max,
                                         int64_t& step);
// The box of n values x nc components at (step, startValue, startComponent).
[[nodiscard]] int koWriteVectorStepPortion(hid_t group, int64_t step, int n, int nc, int startValue,
                                           int startComponent, const float* values);

// ---- activity flags ("Active", independent of "Times") ----
// Creates "Active" {1, n} (step 1) or grows it by one row of n (step := the
// new row count). -4302 for n <= 0, -4304 for another row length.
[[nodiscard]] int koInitializeActivityStep(hid_t group, int n, int64_t& step);
// n flag bytes into row step, columns start .. start + n - 1.
[[nodiscard]] int koWriteActivityPortion(hid_t group, int64_t step, int n, int start,
                                         const unsigned char* flags);
// A new row of n flags.
[[nodiscard]] int koWriteActivityTimestep(hid_t group, int n, const unsigned char* flags);

// ---- values at indices ----
// Writes values[k] at value indices[k] of step, then recomputes that step's
// minimum and maximum (null values left out) and stores them when the group
// has "Mins" and "Maxs". The status of the minimum and maximum.
[[nodiscard]] int koWriteScalarValsAtIndices(hid_t group, int64_t step, int count, const int* indices,
                                             const float* values);

// ---- number of valid steps ----
// Writes "NumTimes" = n when 1 <= n <= the current number of valid steps
// (the stored ones when the group has none yet); -1 otherwise, with nothing
// written. The next step written then goes to position n + 1.
[[nodiscard]] int koSetDatasetNumTimes(hid_t group, int n);

}  // namespace qel
