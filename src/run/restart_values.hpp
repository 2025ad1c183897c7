#pragma once
// The values of the running state a hot-started run took back from the
// group "Restart" of its file, checked against what they measure before the
// run goes on from them. The arrays are written by this program, but a file
// may be damaged, edited or written by another tool; a level that is not a
// number would be carried into every level of the run, a bed 3e38 m up would
// dry every cell.
//
// Checked over the active cells (a ghost cell's values are its cell's):
//   water level          -10000 to 10000 m (-999, the level of dry cells, lies inside)
//   water pressure       -100000 to 100000 m^2/s^2
//   total depth          0 to 100000 m
//   wet/dry flags        0 or 1
//   bed elevation        -100000 to 100000 m
//   concentrations       0 or more (kg/m^3)
//   layer thicknesses    0 to 1000 m
//   layer fractions      0 to 1
//   D50, D90             above 0, at most 1 m
//   currents, fluxes,
//   salinity             finite (a run's own salinity may undershoot 0)
// The first value outside ends the run:
//   "Invalid <what> in the running state of hot start file: <file>"
//   "  Array: Restart/<name>, cell <id>[, class or layer <k>]: <value>"
//   "  The <what> must be <range>"
#include <string>
#include <vector>

#include "io/hotstart_state.hpp"
#include "numerics/der_op.hpp"
#include "run/model.hpp"

namespace qel {

void restart_check_values(const model& m, const std::string& file);

// Every other array of the running state that was read, by what any of them
// can hold: numbers within 1e20 (no field of the model comes near it; a
// value beyond is a damaged or edited file, and would be carried into the
// outputs), and wet/dry flags (iwet1, iwet2, iwet_narrow) of 0 or 1. The
// first value outside ends the run:
//   "Invalid value in the running state of hot start file: <file>"
//   "  Array: Restart/<name>, value <n>[ (cell <id>)]: <value>"
//   "  Its values must be numbers from -1E+20 to 1E+20" / "  A wet/dry flag must be 0 or 1"
void restart_check_arrays(const grid_geom& g, const state_list& arrays, const std::vector<bool>& read,
                          const std::string& file);

// The clock of the running state (Restart/clock, see restart_clock) before
// the run takes it: a time that is the hot start's (within half a step), a
// step the base step halved 0 to 8 times, counts that are whole and not
// negative, the time levels the run holds arrays for, a solver outcome and
// residuals that are numbers. Anything else ends the run:
//   "Invalid clock in the running state of hot start file: <file>"
//   "  Array: Restart/clock, value <k> (<what>): <value>"
//   "  The <what> must be <rule>"
void restart_check_clock(const model& m, const vec1<double>& clock, const std::string& file);

// The wet-only gradient operator of the running state before a gradient is
// taken with it: every stencil count within its array and every cell it
// names a cell of the grid. Anything else ends the run:
//   "Invalid gradient stencil in the running state of hot start file: <file>"
//   "  Array: Restart/<name>, cell <id>[, entry <j>]: <value>"
//   "  <rule>"
void restart_check_operator(const grid_geom& g, const der_op& op, const std::string& file);

}  // namespace qel
