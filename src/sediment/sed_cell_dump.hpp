#pragma once
// The sediment and flow state of one cell and class, written to the
// console and the log when the cell's bed change is too large: the cell
// number (and column and row on a Cartesian grid), its concentrations,
// capacities, active-layer fraction, bed term, adaptation coefficient, the
// source terms of the last equation assembled, depth, level, bed, bed
// change and current, and in a run with waves the wave fields of the cell.
// Changes nothing.
#include <string>
#include <vector>

#include "sediment/sed_step.hpp"

namespace qel {

void sed_cell_dump(sed_step_env& e, const sed_params& sp, const sed_state& ss, int cell, int ks);

// The block the dump writes, its first line empty.
std::vector<std::string> sed_cell_dump_lines(const sed_step_env& e, const sed_state& ss, int cell, int ks);

}  // namespace qel
