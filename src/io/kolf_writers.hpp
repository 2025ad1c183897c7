#pragma once
// Writers of flow-grid fields into model-data files: one call writes one
// field at one time. The per-cell values are spread over the storage points
// of the file (the cells of the full input grid, or the mesh nodes of a grid
// with polygonal cells; -999 where no value falls), the file is opened or
// created, the dataset group is opened or, on first use, created and
// labelled (TimeUnits "Hours", Reftime, the null value -999, location
// attributes), one time step is appended and everything is closed again.
//
//   kolf_write_env env{grid, flow.iwet, &interp.nodewt, out.kolf_compression, out.out_reftime};
//   write_kolf_scalar(env, out.group(og_wse).file, out.sim_label + "/", "Water_Elevation",
//                     flow.eta, "m", ctrl.timehrs, 0);
//
// Every status of the model-data library is tested: a file that cannot be
// opened or created, a group that cannot be created or labelled, a time step
// that cannot be appended or a file that cannot be closed ends the run
// through diag_error naming the dataset path and the file.
#include <string_view>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// What the writers read of the model besides the field.
struct kolf_write_env {
    const grid_geom& grid;
    const vec1<int>& iwet;      // wet flags, read unless all_cells is 1
    const mat1<float>* nodewt;  // node weights; needed when the grid has polygonal cells
    int compression = 0;        // deflate level of created datasets
    double reftime = 0.0;       // "Reftime" of created datasets
    // Mesh nodes that are dry (1), from mesh_dry_nodes: their wet-only
    // values are written as -999 too. Not used when null.
    const vec1<int>* node_dry = nullptr;
};

// The dry nodes of a mesh: a node whose water level comes from no wet cell,
// or whose level (the weighted mean of its wet cells' levels) lies below the
// node's own bed, is dry. `eta` holds the cells' levels; `dry` is sized to
// the nodes. Nothing is done on a grid without polygonal cells.
void mesh_dry_nodes(const grid_geom& g, const mat1<float>& nodewt, const vec1<int>& iwet,
                    const vec1<float>& eta, vec1<int>& dry);

// Longest dataset path (prefix and name); a longer one is cut.
inline constexpr std::size_t kolf_path_length = 200;
inline constexpr float kolf_null_value = -999.0f;

// The dataset path: prefix and name, each without trailing blanks, joined
// and cut to kolf_path_length.
std::string kolf_dataset_path(std::string_view prefix, std::string_view name);

// One time step of a scalar field (values per active cell, 1..ncells) at
// `time` hours. all_cells = 1: every active cell carries its value; any
// other value: only wet cells.
void write_kolf_scalar(const kolf_write_env& env, std::string_view file, std::string_view prefix,
                       std::string_view name, const vec1<float>& values, std::string_view units, float time,
                       int all_cells);

// The same for a two-component field in the grid's own axes.
void write_kolf_vector(const kolf_write_env& env, std::string_view file, std::string_view prefix,
                       std::string_view name, const vec1<float>& values_x, const vec1<float>& values_y,
                       std::string_view units, float time, int all_cells);

}  // namespace qel
