#pragma once
// The one check every reader of a model-data dataset makes before it reads
// values onto the cells: that the group is a dataset of the kind read, that
// its values are numbers stored as (time steps, values[, components]), that
// a step holds one value per input-grid cell (per node on a mesh), and which
// step is used when there are several.
#include <hdf5.h>

#include <string>

namespace qel {

// The dataset as messages name it.
struct cell_dataset_ref {
    std::string file;  // the user's file (not a copy the reader made)
    std::string path;  // the dataset group's path in the file
    std::string card;  // the card that names it; empty when no card does
};

enum class dataset_step { first, last };

// Ends the run, naming the card (when given), the file and the path:
//   "Not a scalar dataset: <path>" (or "vector"), with the group's type;
//   "Dataset values are not numbers", with their type;
//   "Dataset values are not stored as (time steps, values)" (vector:
//   "(time steps, values, 2)"), with their shape;
//   "Dataset holds no time step";
//   "Dataset does not match the grid", with "  Values in the dataset: <n>"
//   and "  Cells in the grid: <n>" (nvalues, the values a step must hold;
//   "  Nodes of the mesh: <n>" with `per_node`, a mesh's dataset holding
//   one value per node).
// A dataset of several steps read at its first step is named in a warning:
//   "Dataset holds <n> time steps; time step 1 is used".
// Integer values are numbers: they are read as the values they are.
// Returns the number of time steps.
int check_cell_dataset(hid_t group, const cell_dataset_ref& d, int nvalues, bool vector, dataset_step step,
                       bool per_node = false);

// The line that names the count a dataset must hold: "  Cells in the grid:
// <n>", or on a mesh "  Nodes of the mesh: <n>".
std::string grid_count_line(int nvalues, bool per_node);

}  // namespace qel
