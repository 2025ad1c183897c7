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

// The bed at the nodes of a mesh (elevation, positive up), sized to the
// nodes: the mesh's own node elevation, moved by the mean change of the
// cells around the node, each weighted by its node weight, from the bed
// the mesh gave it (mesh_cell_bed):
//   zbn(n) = node_zb(n) + sum over the cells c of n of nodewt(c, n) (zb(c) - zb_mesh(c))
// Where no cell around a node has moved, the node keeps the mesh's
// elevation exactly (a node on land stays land), and so does a node of no
// active cell. Nothing is done on a grid without polygonal cells.
void mesh_node_bed(const grid_geom& g, const mat1<float>& nodewt, vec1<float>& zbn);

// The dry nodes of a mesh: a node whose water level comes from no wet cell,
// or whose level (the weighted mean of its wet cells' levels) lies below the
// node's bed (mesh_node_bed), is dry. `eta` holds the cells' levels; `dry`
// is sized to the nodes. Nothing is done on a grid without polygonal cells.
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

// One time step of a scalar field given at the nodes of a mesh (values
// 1..nnodes, written as they are), for fields formed at the nodes
// themselves, such as the bed (mesh_node_bed).
void write_kolf_node_scalar(const kolf_write_env& env, std::string_view file, std::string_view prefix,
                            std::string_view name, const vec1<float>& node_values, std::string_view units,
                            float time);

// The same for a two-component field in the grid's own axes.
void write_kolf_vector(const kolf_write_env& env, std::string_view file, std::string_view prefix,
                       std::string_view name, const vec1<float>& values_x, const vec1<float>& values_y,
                       std::string_view units, float time, int all_cells);

}  // namespace qel
