#pragma once
// Reading datasets and property arrays of model-data files onto the flow
// grid. Each reader opens the file read-only, opens the dataset group at the
// path, does its one read, closes the group and the file, and only then
// places the values on the active cells; no file or group stays open between
// calls.
//
// A dataset time step holds ncells_full values (pairs for a vector): one per
// input-grid cell, or on a mesh one per node. On a grid with polygonal cells
// (ncells_poly > 0) each active cell gets the mean of its node values,
// otherwise the value of its input-grid cell; inactive input cells are
// dropped. Only active cells of the result are written (a result shorter
// than ncells is first lengthened to ncells); ghost cells keep their values.
//
// Status: 0 on success, negative when the reader failed (never the status
// of the close that follows a failure):
//   read_kolf_scal       group not found: -2, no message; values not read:
//                        the library's status, no message
//   read_kolf_vec        values not read: fatal
//   read_kolf_scal_step  values not read: -3, no message
//   read_kolf_vec_step   values not read: -3, no message
//   read_kolf_scal_last  group not found: -2, no message; values not read: fatal
//   read_kolf_vec_last   group not found: -2 with a warning; number of times
//                        or values not read: the library's status, with a warning
// A file that cannot be opened is fatal for every reader, and so is a dataset
// whose steps hold more values than the grid has input cells (or nodes):
// "Dataset does not match the grid", as below. Times that cannot be read
// come back as -999.0 with a warning, and so does a reference time.
#include <string_view>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

inline constexpr float kolf_no_time = -999.0f;

// The float property `prop` of the group at `path`: n values into values
// (allocated here). A file, group or property that cannot be read ends the
// run naming the file (`shown` when given: the user's file a copy was made
// of), the path and the property.
void read_kolf_prop_array(std::string_view file, std::string_view path, std::string_view prop, int& n,
                          vec1<float>& values, std::string_view shown = {});

// Time step 1 of a scalar / vector dataset. read_kolf_scal and the last-step
// readers check the dataset first with check_cell_dataset (the shape, type
// and count of its values; several steps named), whose messages name `card`
// when given.
void read_kolf_scal(const grid_geom& g, std::string_view file, std::string_view path, vec1<float>& values,
                    int& status, std::string_view card = {});
void read_kolf_vec(const grid_geom& g, std::string_view file, std::string_view path, vec1<float>& u,
                   vec1<float>& v, int& status);

// Time step `step` (from 1) and its time.
void read_kolf_scal_step(const grid_geom& g, std::string_view file, std::string_view path, int step,
                         float& time, vec1<float>& values, int& status);
void read_kolf_vec_step(const grid_geom& g, std::string_view file, std::string_view path, int step,
                        float& time, vec1<float>& u, vec1<float>& v, int& status);

// The number of time steps, the last step, its time and the reference time.
// Messages name `shown` when given (the user's file a copy was made of)
// instead of `file`. A dataset whose steps do not hold one value per input
// cell (a file of another grid) ends the run, as for the readers above:
//   "Dataset does not match the grid" / "   File: " / "   Path: " /
//   "  Values in the dataset: <n>" / "  Cells in the grid: <n>" (on a mesh
//   "  Nodes of the mesh: <n>").
void read_kolf_scal_last(const grid_geom& g, std::string_view file, std::string_view path, int& ntimes,
                         vec1<float>& values, double& reftime, float& time, int& status,
                         std::string_view shown = {});
void read_kolf_vec_last(const grid_geom& g, std::string_view file, std::string_view path, int& ntimes,
                        vec1<float>& u, vec1<float>& v, double& reftime, float& time, int& status,
                        std::string_view shown = {});

// Ends the run when the dataset at path holds other than one value per
// input cell ("Dataset does not match the grid", as above); a file or
// dataset that cannot be opened is left to its reader.
void check_dataset_size(const grid_geom& g, std::string_view file, std::string_view path);

// Ends the run: "Dataset not found: ", the dataset name, "   File: ", the
// file, " Path: ", the path.
[[noreturn]] void dataset_not_found(std::string_view file, std::string_view path, std::string_view name);

}  // namespace qel
