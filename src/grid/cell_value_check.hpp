#pragma once
// Values of a cell field read from a dataset input, checked against what
// they measure before the run uses them.
#include <string_view>

#include "control/array1.hpp"
#include "control/card_readers.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// Ends the run at the first active cell whose value lies outside `range` (a
// value that is not finite never lies inside):
//   "Invalid <what> in dataset: <file>"
//   "  Dataset: <path>, cell <input-grid id>: <value>"
//   "  The <what> must be <range>"
// `range` is the one the quantity's constant card holds to, so that a
// dataset and a constant mean the same.
void check_cell_values(const grid_geom& g, const vec1<float>& values, std::string_view file,
                       std::string_view path, std::string_view what, const card_range& range);

}  // namespace qel
