#pragma once
// Reading dataset groups: number of steps and values, units, reference time
// and location codes, times, minima and maxima, activity flags, and the
// values of one step, of one value over a run of steps, or of several values
// over a run of steps. Step and value indices are 1-based. A group written
// by another program may hold "Indices", which maps stored columns of
// "Values" to value slots; the step and index readers honour it.
//
// -4304 whenever the group is not of the dataset type an operation needs,
// a member is missing or of unfitting rank or class, or a count differs
// from the number of valid steps; -4301 for a step, value or box beyond the
// stored extent. The readers never change the file.
#include <hdf5.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kolf/kolf_types.hpp"

namespace qel {

inline constexpr int ko_time_units_max = 25;      // characters of "TimeUnits"
inline constexpr int ko_dataset_units_max = 100;  // characters of "DatasetUnits"

// ---- sizes, units and attributes ----
// n := "NumTimes" when present (at most the stored steps), else the extent of "Times".
[[nodiscard]] int koGetDatasetNumTimes(hid_t group, int& n);
[[nodiscard]] int koGetDatasetNumValues(hid_t group, int& n);
// What a dataset group holds, whatever it is: its "Grouptype" (empty when it
// has none), the stored extent of its "Values" and their type (a ko_prop_*
// code). Fails when the group has no "Values".
[[nodiscard]] int koGetValuesLayout(hid_t group, std::string& type, std::vector<long long>& dims,
                                    int& valueType);
// filter := the name and number of a filter the group's "Values" are stored
// through and this library cannot apply (a compression of another tool);
// empty when every filter is at hand. Returns 1, or the failing status.
[[nodiscard]] int koGetValuesMissingFilter(hid_t group, std::string& filter);
[[nodiscard]] int koGetDatasetNumActive(hid_t group, int& n);
[[nodiscard]] int koGetVecDsetNumComps(hid_t group, int& nc);
// Copies the unit text with its zero into text (size characters): -4304
// when it is longer than 25 (100) characters, cannot be read, or does not
// fit the caller's field.
[[nodiscard]] int koGetDatasetTimeUnits(hid_t group, char* text, std::size_t size);
[[nodiscard]] int koGetDatasetUnits(hid_t group, char* text, std::size_t size);
[[nodiscard]] int koReftimeDefined(hid_t group, bool& defined);
[[nodiscard]] int koReadReftime(hid_t group, double& reftime);
[[nodiscard]] int koGroupReftimeDefined(hid_t group, bool& defined);
[[nodiscard]] int koReadGroupReftime(hid_t group, double& reftime);
[[nodiscard]] int koReadDatasetLocation(hid_t group, int& code);
[[nodiscard]] int koReadDatasetLocationIJ(hid_t group, int& i, int& j);
[[nodiscard]] int koReadDatasetLocationIJK(hid_t group, int& i, int& j, int& k);
// The group literally named "DATASET SCALAR" ("DATASET VECTOR") below loc.
[[nodiscard]] hid_t koOpenScalarDataset(hid_t loc);
[[nodiscard]] hid_t koOpenVectorDataset(hid_t loc);

// ---- times, minima, maxima, flags (n = the number of valid steps) ----
[[nodiscard]] int koReadDatasetTimes(hid_t group, int n, double* times);
[[nodiscard]] int koReadDatasetMinsFloat(hid_t group, int n, float* values);
[[nodiscard]] int koReadDatasetMaxsFloat(hid_t group, int n, float* values);
[[nodiscard]] int koReadDatasetMinsDouble(hid_t group, int n, double* values);
[[nodiscard]] int koReadDatasetMaxsDouble(hid_t group, int n, double* values);
[[nodiscard]] int koReadActivityTimestep(hid_t group, int step, int n, unsigned char* flags);
[[nodiscard]] int koReadActiveValsAtIndex(hid_t group, int index, int firstStep, int nSteps,
                                          unsigned char* flags);

// ---- values of one step ----
[[nodiscard]] int koReadScalarValuesStep(hid_t group, int step, int n, float* values);
[[nodiscard]] int koReadVectorValuesStep(hid_t group, int step, int n, int nc, float* values);
[[nodiscard]] int koReadScalarValsStepDbl(hid_t group, int step, int n, double* values);
[[nodiscard]] int koReadVectorValsStepDbl(hid_t group, int step, int n, int nc, double* values);
[[nodiscard]] int koReadScalarValsStepInt(hid_t group, int step, int n, int* values);

// ---- one value over a run of steps ----
[[nodiscard]] int koReadScalarValsAtIndex(hid_t group, int index, int firstStep, int nSteps, float* values);
[[nodiscard]] int koReadScalValAtIndexDbl(hid_t group, int index, int firstStep, int nSteps, double* values);
[[nodiscard]] int koReadScalValAtIndexInt(hid_t group, int index, int firstStep, int nSteps, int* values);
[[nodiscard]] int koReadVectorValsAtIndex(hid_t group, int index, int firstStep, int nSteps, int nc,
                                          float* values);
[[nodiscard]] int koReadVecValsAtIndexDbl(hid_t group, int index, int firstStep, int nSteps, int nc,
                                          double* values);

// ---- several values over a run of steps (step by step, indices in order) ----
[[nodiscard]] int koReadScalarValsAtIdx(hid_t group, int count, const int* indices, int firstStep, int nSteps,
                                        float* values);
[[nodiscard]] int koReadVectorValsAtIdx(hid_t group, int count, const int* indices, int firstStep, int nSteps,
                                        int nc, float* values);

// ---- read-block size of the indexed readers ----
std::uint64_t koGetMaxReadBlockSize();
void koSetMaxReadBlockSize(std::uint64_t count);

// ---- steps shared with the partial-step routines ----
// Values first .. first + count - 1 of a step into values[0 .. count-1], as
// memType (native float or double); slots that no "Indices" entry names keep
// what they held.
[[nodiscard]] int kopReadScalarRowIndexed(hid_t group, int step, int first, int count, hid_t memType,
                                          void* values);
[[nodiscard]] int kopReadVectorRowIndexed(hid_t group, int step, int first, int count, int nc, hid_t memType,
                                          void* values);
// column := the 0-based column of "Values" that holds value index in the
// given 0-based row of "Indices"; -4301 when no entry names it.
[[nodiscard]] int kopFindIndexColumn(hid_t group, hsize_t row, int index, hsize_t& column);
// Point access (write false: read) of 32-bit reals at count indices over
// nSteps steps; "Indices" is not consulted.
[[nodiscard]] int kopReadScalarValsAtIdx(hid_t group, bool write, int count, const int* indices,
                                         int firstStep, int nSteps, float* values);
[[nodiscard]] int kopAccessVectorAtIndices(hid_t group, bool write, int count, const int* indices,
                                           int firstStep, int nSteps, int nc, float* values);
// True when the group's "Grouptype" is "DATASET SCALAR" (scalar), "DATASET
// VECTOR" (vector) or either (both flags).
bool kop_is_dataset_group(hid_t group, bool scalar, bool vector);

}  // namespace qel
