#pragma once
// The grid a hot-start file was written on, kept in the file so that a run
// reading it can tell its own grid from another: the centre and bed
// elevation of every active cell, in cell order, as the real properties
// "Cell_X", "Cell_Y" and "Cell_Bed" of the group "Hot_Start_Grid" in the file's
// root, and the centres on the map (the grid turned by its angle about its
// origin) as "Cell_Map_X" and "Cell_Map_Y".
#include <string>

#include "grid/grid_geom.hpp"

namespace qel {

// Adds the grid's properties to the model-data file `file` (being written);
// a grid without cell centres (a test grid of connectivity only) adds none.
void write_hotstart_grid(const std::string& file, const grid_geom& g);

// Compares the file's grid with the run's, where the file holds one (files
// written before it was kept are read as before):
// - a grid of another number of active cells, or a cell whose centre lies
//   elsewhere, locally or on the map (the same grid at another origin or
//   angle), ends the run: "Hot start file was written on another grid: "
//   <file>, the cell, and both centres or counts;
// - a group "Hot_Start_Grid" that cannot be opened (a soft link to itself or
//   to nothing) ends the run: "The grid of hot start file <file> cannot be
//   read";
// - a bed that differs from the run's beyond rounding is named in a warning
//   ("Hot start file was written over another bed: " <file>, the cells that
//   differ, the largest difference and its cell), unless `bed_read` (the run
//   takes its bed from the file's "Depth", as a sediment run does); true
//   then. The running state of such a file (depths over its own bed) is
//   not read: the run goes on from its water levels over the grid's bed.
// `file` is the file read (a copy), `shown` the user's file that messages
// name.
bool check_hotstart_grid(const std::string& file, const std::string& shown, const grid_geom& g,
                         bool bed_read);

}  // namespace qel
