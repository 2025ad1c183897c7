#pragma once
// The report written when a solve goes wrong at one cell: which equation
// failed, the outer iteration, where the cell lies, its flow state and that
// of its neighbours, its face and source terms, and its sediment and wave
// state where they exist. The report goes to the console and is appended to
// the diagnostic log. It changes no model state and does not stop the run:
// the caller decides what follows (solver_fail_stop ends the run after it).
#include <string>
#include <string_view>
#include <vector>

#include "run/model.hpp"

namespace qel {

// Equation index of the linear cell equations.
enum fail_equation : int {
    eq_pressure = 1,
    eq_u_momentum = 2,
    eq_v_momentum = 3,
    eq_sediment = 4,
    eq_salinity = 5,
};

// The report's blocks in order (position, flow state, sediment for
// equation 4, waves in run modes 3 to 5), each a list of lines beginning
// with one blank; the first line of the first block is empty. Values that
// a record does not hold (an array the settings did not allocate) are left
// out of their value line. An active cell index outside 1..ncells gives
// only the first block, with a line saying so.
std::vector<std::vector<std::string>> fail_dump_blocks(const model& m, int cell, int equation);

// Writes the report, block by block to the console and then to the
// diagnostic log. Reports from several threads do not interleave.
void solver_fail_dump(const model& m, int cell, int equation);

// Writes the report and then ends the run with `message` (diag_error: the
// program exits with status 1).
[[noreturn]] void solver_fail_stop(const model& m, int cell, int equation, std::string_view message);

}  // namespace qel
