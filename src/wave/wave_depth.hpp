#pragma once
// The depth grid of the wave model, its cell sizes and the water-level file.
//
// Depth file: a header "ni nj dx [dy]" (dy 0 or absent: square cells;
// 999: variable sizes, two lists after the rows; any other: constant dy),
// then nj rows of ni depths, top row (j = nj) first, each row starting on a
// new line. Water-level file: a title line, then blocks of a line with the
// block's number first and nj rows of ni levels in the same order (each
// row starting on a new line); values of magnitude 900 or more are missing.
#include <string>

#include "control/line_reader.hpp"
#include "wave/wave_grid.hpp"

namespace qel {

// Reads the depth file from `dep` (its header and rows, then the cell
// sizes), allocates the fields of `grid`, clips the depths (-20 m at least;
// with iwet 1 every depth below 0.01 m is -10 m, land), and outside run
// mode 3 adds the water level of `eta_file`. Bad or short input ends the
// run with a message naming the file, the line and the value.
void wave_depth_read(line_reader& dep, const std::string& eta_file, int iwet, int run_mode, wave_grid& grid);

// Reads the water-level file into eta_in, fills single gaps along j and
// adds the levels to depth_in (steps of wave_depth_read, run mode 1 only).
// Its rows are read as the depth file's: a row, a block or a line between
// blocks that is not what the grid gives ends the run.
void wave_eta_read(const std::string& eta_file, wave_grid& grid);

// The line that begins the next block of the water-level file, its number
// first (into `number`); false at the end of the file. Any other line ends
// the run naming the file and the line (ni nj: the grid, for the message).
bool wave_eta_block_line(line_reader& in, int ni, int nj, float& number);

// The water-level block in eta_in completed and added to depth_in: a
// missing level (magnitude 900 or more) between two present ones along j
// is their mean; the edge rows repeat their inner neighbour where the depth
// does not change there; a level still missing counts as 0.
void wave_eta_apply(wave_grid& grid);

}  // namespace qel
