#pragma once
// Copies between packed arrays and arrays whose rows are separated by gaps.
#include <cstddef>
#include <span>
#include <vector>

namespace qel {

// out := rows x rowLength packed values; row r is the rowLength values that
// start at element `first` of source plus r x (rowLength values + gapBytes
// bytes). 0, -4301 when a row lies outside source, -9901 on overflow or no memory.
[[nodiscard]] int kopGatherStridedDouble(std::span<const double> source, int rows, std::size_t gapBytes,
                                         int rowLength, std::size_t first, std::vector<double>& out);
[[nodiscard]] int kopGatherStridedFloat(std::span<const float> source, int rows, std::size_t gapBytes,
                                        int rowLength, std::size_t first, std::vector<float>& out);
// Row r of the packed source goes to element first + r x (rowLength +
// gapElements) of destination. 0, -4301 when a row lies outside either array.
[[nodiscard]] int kopScatterStridedDouble(std::span<const double> source, std::span<double> destination,
                                          int rows, std::size_t gapElements, int rowLength,
                                          std::size_t first);
[[nodiscard]] int kopScatterStridedFloat(std::span<const float> source, std::span<float> destination,
                                         int rows, std::size_t gapElements, int rowLength, std::size_t first);

}  // namespace qel
