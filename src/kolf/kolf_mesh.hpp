#pragma once
// Unstructured mesh groups: a "MESH" group with "Nodes" ("NumNodes",
// "NodeLocs" N x 3 of x, y, z) and "Elements" ("NumElems", "Types" of one
// or E codes, "Nodeids" E x M), and optional property groups. Codes and
// node ids are stored as given. Every operation but the creation takes the
// mesh group first and closes what it opens.
#include <hdf5.h>

#include "kolf/kolf_create_params.hpp"
#include "kolf/kolf_types.hpp"

namespace qel {

inline constexpr const char* ko_mesh_nodes = "Nodes";
inline constexpr const char* ko_mesh_elements = "Elements";
inline constexpr const char* ko_mesh_num_nodes_attr = "NumNodes";
inline constexpr const char* ko_mesh_num_elems_attr = "NumElems";
inline constexpr const char* ko_mesh_node_locs = "NodeLocs";
inline constexpr const char* ko_mesh_types = "Types";
inline constexpr const char* ko_mesh_node_ids = "Nodeids";

// The storage rule of the mesh arrays of `rows` rows (and `cols` columns,
// 0 for a one-dimensional array) at compression level (-1 none).
[[nodiscard]] int kop_mesh_params(hsize_t rows, hsize_t cols, int level, KopCreateParams& params);

// ---- creating and finding ----
// The "MESH" group with "Nodes" and "Elements" (reopened when they exist
// with their types); the mesh identifier (also in mesh), or -1.
[[nodiscard]] hid_t koCreateMeshGroup(hid_t loc, const char* path, hid_t& mesh);

// ---- writing ----
[[nodiscard]] int koSetNumElements(hid_t mesh, int numElems);
[[nodiscard]] int koSetAllElemsSameType(hid_t mesh, int type);
// -4501 unless "NumElems" = numElems.
[[nodiscard]] int koWriteElemTypes(hid_t mesh, int numElems, const int* types, int compression);
// numElems x maxNodes ids, element by element; nothing written for 0 elements.
[[nodiscard]] int koWriteElemNodeIds(hid_t mesh, int numElems, int maxNodes, const int* ids, int compression);
[[nodiscard]] int koSetNumNodes(hid_t mesh, int numNodes);
// -4502 unless "NumNodes" = numNodes. Creates "NodeLocs" and fills x.
[[nodiscard]] int koWriteNodeLocations(hid_t mesh, int numNodes, const double* x, int compression);
[[nodiscard]] int koWriteNodeLocY(hid_t mesh, int numNodes, const double* y);
[[nodiscard]] int koWriteNodeLocZ(hid_t mesh, int numNodes, const double* z);

// ---- reading (-4503 unless the group is a "MESH" group; -4505 for a
// missing or unfitting array) ----
[[nodiscard]] int koGetNumElements(hid_t mesh, int& numElems);
[[nodiscard]] int koAreAllElemsSameType(hid_t mesh, bool& same);
[[nodiscard]] int koReadElemTypesSingle(hid_t mesh, int& type);
// numElems codes; a one-value "Types" fills all of them.
[[nodiscard]] int koReadElemTypes(hid_t mesh, int numElems, int* types);
[[nodiscard]] int koGetMaxNodesInElem(hid_t mesh, int& maxNodes);
[[nodiscard]] int koReadElemNodeIds(hid_t mesh, int numElems, int maxNodes, int* ids);
[[nodiscard]] int koGetNumNodes(hid_t mesh, int& numNodes);
[[nodiscard]] int koReadNodeLocX(hid_t mesh, int numNodes, double* values);
[[nodiscard]] int koReadNodeLocY(hid_t mesh, int numNodes, double* values);
[[nodiscard]] int koReadNodeLocZ(hid_t mesh, int numNodes, double* values);

// ---- property groups (opened, or created with "Grouptype" "PROPERTIES";
// the caller closes them) ----
[[nodiscard]] hid_t koCreateMeshPropGroup(hid_t mesh, hid_t& group);
[[nodiscard]] hid_t koGetMeshPropGroup(hid_t mesh, hid_t& group);
[[nodiscard]] hid_t koCreateMeshNodePropGrp(hid_t mesh, hid_t& group);
[[nodiscard]] hid_t koGetMeshNodePropGroup(hid_t mesh, hid_t& group);
[[nodiscard]] hid_t koCreateMeshElemPropGrp(hid_t mesh, hid_t& group);
[[nodiscard]] hid_t koGetMeshElemPropGroup(hid_t mesh, hid_t& group);

// Opens path below loc quietly, else creates it with "Grouptype" "PROPERTIES".
[[nodiscard]] hid_t kop_open_or_create_props(hid_t loc, const char* path, hid_t& group);

}  // namespace qel
