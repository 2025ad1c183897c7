#pragma once
// Telescoping grids: Cartesian cells refined locally by halving, stored cell
// by cell in the telescoping file. Each record gives the cell's centre and
// size in the grid frame, eight neighbour slots (two per side, clockwise from
// the western half of the north side) and the depth; -999 marks an inactive
// cell. Cells are numbered by their position in the file.
#include <array>
#include <string>

#include "grid/grid_geom.hpp"

namespace qel {

// One record of the telescoping file, as read.
struct tel_cell {
    double x = 0.0, y = 0.0;    // centre, grid frame (m)
    double dx = 0.0, dy = 0.0;  // size along x and y (m)
    std::array<int, 8> nbr{};   // neighbour positions by slot, 0 for none
    double depth = 0.0;         // m, positive down; -999 inactive
    int line = 0;               // line of the file where the record starts
};

// Reads g.tel_file and builds the telescoping grid: active cells in file
// order, faces clockwise from north (two faces for a side with two smaller
// neighbours), ghost cells outside open sides. A record that cannot be read,
// a neighbour number outside the file's cells or a cell with more than six
// faces ends the run through diag_error naming the file and line.
void read_grid_tel(grid_geom& g);

// The building step of read_grid_tel on records already read (cells(1..N)
// in file order; neighbour numbers already checked to lie in 0..N). file
// names the source in messages.
void tel_connectivity(grid_geom& g, const vec1<tel_cell>& cells, const std::string& file);

// True for the depth that marks an inactive telescoping cell.
bool tel_inactive_depth(double depth);

}  // namespace qel
