#pragma once
// ASCII dataset output beside the model-data files: the super file
// (prefix + "_sol.sup") that lists the dataset files, the scatter point
// file (prefix + ".xy") with the world coordinates of the cell centres, and
// one dataset file per field (prefix + "_" + word + ".dat") that gains one
// time step per write:
//
//   DATASET / OBJTYPE "scat2d" / BEGSCL / OBJID 17255 / ND n / NC n /
//   NAME "..." / RT_JULIAN ... / TIMEUNITS hours
//   TS 0     0.1000
//    1.23457E+00        (n value lines)
//   ENDDS
//
// A later time step replaces the closing ENDDS with its own block and a new
// ENDDS. The first write of a dataset (at time zero, or later on a hot
// start, a late first output or a debug dump) creates the file with its
// header and lists it in the super file, which is itself created when
// missing and lists each file once. Failures to write end the run naming
// the file.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "control/array1.hpp"

namespace qel {

struct grid_geom;

// What the dataset writers need besides the field.
struct dat_write_env {
    int n = 0;                // values per dataset: ncells, or ncells_total in debug mode
    float grid_angle = 0.0f;  // stored grid angle (degrees)
    double reftime = 0.0;     // RT_JULIAN
    float timehrs = 0.0f;     // simulation time (h)
    // The files this run has written to, when the writer keeps them: the
    // first write of a cold-started run begins a file afresh, a hot-started
    // run goes on after the records its start kept. Without the list a write
    // at time 0 begins the file.
    std::vector<std::string>* begun = nullptr;
    bool cold_start = true;
    // The cells that hold water, for a dataset the model-data files write
    // for wet cells only: the others carry the dry marker -999 (both
    // components of a vector). Null: every cell carries its value.
    const vec1<int>* wet = nullptr;
};

// The number of cells the ASCII output covers: with debug mode the ghost cells too.
int dat_cell_count(const grid_geom& g, bool debug_mode);

// Name of the dataset file: trimmed prefix, "_", trimmed word, ".dat".
std::string dat_file_name(std::string_view prefix, std::string_view word);

// Name of the super file: trimmed prefix and "_sol.sup".
std::string super_file_name(std::string_view prefix);

// Name of the point file: trimmed prefix and ".xy".
std::string xy_file_name(std::string_view prefix);

// The super file names the point file and the dataset files, all of its own
// folder, by their names in that folder, each once.

// The dataset files the super file lists (a missing one lists none), each
// once, in its order, as names beside the super file (its folder and the
// listed name).
std::vector<std::string> super_file_datasets(const std::string& super_file);

// Whether the super file lists the dataset file `file` (of its folder).
bool super_file_lists(const std::string& super_file, std::string_view file);

// Starts the super file (replacing an earlier one): "SUPER" and the SCAT2D line.
void create_super_file(std::string_view prefix);

// Keeps the super file of the run a hot-started run continues: its head and
// the dataset files it lists, in their order, each named once from the super
// file's folder (as an earlier version, started in another folder, may not
// have named them). The file is rewritten only when that changes it.
void keep_super_file(std::string_view prefix);

// Writes the point file of cells n down to 1 with their world coordinates.
void write_xy_file(std::string_view prefix, std::string_view name, const grid_geom& g, int n);

// One time step of a scalar field (values of cells 1..n).
void write_dat_scalar(std::string_view prefix, std::string_view dataset, std::string_view word,
                      const vec1<float>& values, const dat_write_env& env);

// One time step of a vector field given in the grid's axes; written in world axes.
void write_dat_vector(std::string_view prefix, std::string_view dataset, std::string_view word,
                      const vec1<float>& values_x, const vec1<float>& values_y, const dat_write_env& env);

}  // namespace qel
