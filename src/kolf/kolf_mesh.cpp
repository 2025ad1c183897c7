// Unstructured mesh groups.
#include "kolf/kolf_mesh.hpp"

#include <algorithm>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

// Lays out, writes and reads unstructured meshes in HDF5 files. The calls have an order:
// koCreateMeshGroup, then the count setters, then the per-element and per-node writers, which
// compare their row count with the stored attribute through counted_group. Coordinates pass
// through node_column, which moves one column of a shared array at a time, and readers check array
// shapes before they touch the caller's buffer. Storage is chosen in kop_mesh_params: level -1, or
// a positive level with under 50 rows, gives unchunked storage, while otherwise a chunk takes a
// hundredth of the rows, held between 10 and 1000 and never above the row count, so 5000 rows give
// 50.
int kop_mesh_params(hsize_t rows, hsize_t cols, int level, KopCreateParams& params) {
    const bool chunked = level >= 0 && !(level > 0 && rows < 50);
    const int rank = cols > 0 ? 2 : 1;
    int st = kopInitCreateParams(params, rank, chunked, chunked ? level : -1);
    if (st < 0) return st;
    hsize_t chunk = 0;
    // The final max keeps the chunk at 1 or more, since HDF5 rejects a chunk dimension of zero: at
    // level 0, 4 rows give 4 and 0 rows give 1.
    if (chunked) chunk = std::max<hsize_t>(std::min(std::clamp<hsize_t>(rows / 100, 10, 1000), rows), 1);
    st = kopSetCreateDim(params, 0, rows, rows, chunk);
    if (st < 0 || rank == 1) return st;
    // A chunk spans all columns, so a row is never split between chunks.
    return kopSetCreateDim(params, 1, cols, cols, chunked ? cols : 0);
}

// On success the caller owns mesh and must close it. The two subgroups are closed again by their
// handles on return, as later calls reopen them by name.
hid_t koCreateMeshGroup(hid_t loc, const char* path, hid_t& mesh) {
    mesh = kopCreateGroupPath(loc, path, ko_type_mesh);
    if (mesh < 0) return ko_failed;
    kop_handle nodes(kopCreateGroupPath(mesh, ko_mesh_nodes, ko_type_node_group), H5Gclose);
    kop_handle elems(kopCreateGroupPath(mesh, ko_mesh_elements, ko_type_elem_group), H5Gclose);
    if (!nodes.ok() || !elems.ok()) {
        // A mesh without both subgroups is of no use to the other functions, so the identifier is
        // closed and invalidated and the caller has nothing to release.
        H5Gclose(mesh);
        mesh = H5I_INVALID_HID;
        return ko_failed;
    }
    return mesh;
}

namespace {

// An integer attribute on a subgroup of the mesh.
int set_count(hid_t mesh, const char* sub, const char* attr, int value) {
    // The subgroup is found by name alone; unlike get_count, this does not check that the parent
    // is a mesh group.
    kop_handle g(H5Gopen2(mesh, sub, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return kop_status(g.get());
    return kopWriteIntAttribute(g.get(), attr, 1, &value);
}

// The type check comes first, so a group of another type gives ko_not_mesh rather than the status
// of a failed open.
int get_count(hid_t mesh, const char* sub, const char* attr, int& value) {
    if (!kopIsGroupOfType(mesh, ko_type_mesh)) return ko_not_mesh;
    kop_handle g(H5Gopen2(mesh, sub, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return kop_status(g.get());
    return kopReadIntAttribute(g.get(), attr, 1, &value);
}

// The subgroup, open, when its count attribute equals n; else code.
kop_handle counted_group(hid_t mesh, const char* sub, const char* attr, int n, int code, int& st) {
    kop_handle g(H5Gopen2(mesh, sub, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) {
        st = kop_status(g.get());
        return g;
    }
    int stored = 0;
    // An unreadable count is treated like a different one: both give the caller's code and an
    // emptied handle. Callers therefore have to test st before they use the returned group.
    if (kopReadIntAttribute(g.get(), attr, 1, &stored) < 0 || stored != n) {
        st = code;
        g.reset();
        return g;
    }
    st = 1;
    return g;
}

// Shape of a mesh array: rank and dimensions, or -4505.
int array_shape(hid_t mesh, const char* sub, const char* name, int& rank, std::vector<hsize_t>& dims) {
    kop_handle g(H5Gopen2(mesh, sub, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return kop_status(g.get());
    // A missing array is an expected answer here, so HDF5's error output is silenced from this
    // point on. The subgroup above is opened before that and still reports its failure.
    kop_quiet_errors quiet;
    kop_handle d(H5Dopen2(g.get(), name, H5P_DEFAULT), H5Dclose);
    if (!d.ok()) return ko_mesh_dataset;
    kop_handle space(H5Dget_space(d.get()), H5Sclose);
    // H5Sis_simple gives zero for "not simple" and a negative value for failure; both mean that
    // there are no dimensions to report.
    if (!space.ok() || H5Sis_simple(space.get()) <= 0) return ko_mesh_dataset;
    std::vector<hsize_t> maxDims;
    if (kopGetDataspaceDims(space.get(), rank, dims, maxDims) < 1) return ko_mesh_dataset;
    return 1;
}

// Column `col` of "NodeLocs" (N x 3) written (write) or read.
int node_column(hid_t mesh, int numNodes, int col, bool write, double* values) {
    if (numNodes < 1 || values == nullptr) return ko_mesh_num_nodes;
    kop_handle nodes(H5Gopen2(mesh, ko_mesh_nodes, H5P_DEFAULT), H5Gclose);
    if (!nodes.ok()) return kop_status(nodes.get());
    kop_handle d(H5Dopen2(nodes.get(), ko_mesh_node_locs, H5P_DEFAULT), H5Dclose);
    // A writer gets the status of the failed open, while a reader gets the code for a missing or
    // unfitting array.
    if (!d.ok()) return write ? kop_status(d.get()) : ko_mesh_dataset;
    kop_handle space(H5Dget_space(d.get()), H5Sclose);
    if (!space.ok() || H5Sis_simple(space.get()) <= 0) return ko_mesh_dataset;
    int rank = 0;
    std::vector<hsize_t> dims, maxDims;
    // The shape has to match exactly before anything is selected. A numNodes smaller than the
    // stored count is refused too, so a partial column cannot be read or written.
    if (kopGetDataspaceDims(space.get(), rank, dims, maxDims) < 1 || rank != 2 ||
        dims[0] != static_cast<hsize_t>(numNodes) || dims[1] != 3)
        return ko_mesh_dataset;
    // The selection is a single block, numNodes tall and one wide, starting at row 0 of the
    // column. With numNodes 4 and col 2 it covers (0,2), (1,2), (2,2) and (3,2).
    const hsize_t start[2] = {0, static_cast<hsize_t>(col)};
    const hsize_t one[2] = {1, 1};
    const hsize_t block[2] = {static_cast<hsize_t>(numNodes), 1};
    herr_t st = H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, one, block);
    if (st < 0) return st;
    const hsize_t n = static_cast<hsize_t>(numNodes);
    // The memory side is a plain one-dimensional run of numNodes doubles. HDF5 needs the same
    // number of selected elements on both sides, and this is what lets the caller pass x, y and z
    // as separate arrays.
    kop_handle mem(H5Screate_simple(1, &n, nullptr), H5Sclose);
    if (!mem.ok()) return kop_status(mem.get());
    if (write) {
        const herr_t st = H5Dwrite(d.get(), H5T_NATIVE_DOUBLE, mem.get(), space.get(), H5P_DEFAULT, values);
        return kop_write_closed(d, st);
    }
    return H5Dread(d.get(), H5T_NATIVE_DOUBLE, mem.get(), space.get(), H5P_DEFAULT, values);
}

}  // namespace

// Has to run before koWriteElemTypes and koWriteElemNodeIds, which refuse any count that differs
// from the one stored here.
int koSetNumElements(hid_t mesh, int numElems) {
    return set_count(mesh, ko_mesh_elements, ko_mesh_num_elems_attr, numElems);
}

// Has to run before the three node location writers, which compare their numNodes with this value.
int koSetNumNodes(hid_t mesh, int numNodes) {
    return set_count(mesh, ko_mesh_nodes, ko_mesh_num_nodes_attr, numNodes);
}

// Stores a one-value array instead of one code per element. koAreAllElemsSameType recognises that
// length, and koReadElemTypes spreads the value over all elements. The element count is not
// consulted.
int koSetAllElemsSameType(hid_t mesh, int type) {
    kop_handle g(H5Gopen2(mesh, ko_mesh_elements, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return kop_status(g.get());
    KopCreateParams p;
    int st = kopInitCreateParams(p, 1, false, -1);
    if (st >= 0) st = kopSetCreateDim(p, 0, 1, 1, 0);
    if (st < 0) return st;
    return kopWriteDsetInt(g.get(), ko_mesh_types, H5T_NATIVE_INT, p, &type);
}

int koWriteElemTypes(hid_t mesh, int numElems, const int* types, int compression) {
    int st = 0;
    kop_handle g =
        counted_group(mesh, ko_mesh_elements, ko_mesh_num_elems_attr, numElems, ko_mesh_num_elems, st);
    if (st < 0) return st;
    // Tested after the count comparison, so a mesh whose stored count is 0 still gets the element
    // count code here: there is no empty type array.
    if (numElems < 1 || types == nullptr) return ko_mesh_num_elems;
    KopCreateParams p;
    st = kop_mesh_params(static_cast<hsize_t>(numElems), 0, compression, p);
    if (st < 0) return st;
    return kopWriteDsetInt(g.get(), ko_mesh_types, H5T_NATIVE_INT, p, types);
}

// ids holds numElems * maxNodes values with the nodes of one element side by side, so 10 elements
// of up to 4 nodes need 40 values.
int koWriteElemNodeIds(hid_t mesh, int numElems, int maxNodes, const int* ids, int compression) {
    int st = 0;
    kop_handle g =
        counted_group(mesh, ko_mesh_elements, ko_mesh_num_elems_attr, numElems, ko_mesh_num_elems, st);
    if (st < 0) return st;
    // Reached when the stored count is 0 as well. No dataset is made, and koReadElemNodeIds
    // returns 0 for such a mesh without looking for one.
    if (numElems == 0) return 0;
    if (numElems < 0 || maxNodes < 1 || ids == nullptr) return ko_mesh_num_elems;
    KopCreateParams p;
    st = kop_mesh_params(static_cast<hsize_t>(numElems), static_cast<hsize_t>(maxNodes), compression, p);
    if (st < 0) return st;
    return kopWriteDsetInt(g.get(), ko_mesh_node_ids, H5T_NATIVE_INT, p, ids);
}

// Creates the array for all three coordinates but fills column 0. It has to come before
// koWriteNodeLocY and koWriteNodeLocZ, which open the existing array.
int koWriteNodeLocations(hid_t mesh, int numNodes, const double* x, int compression) {
    int st = 0;
    kop_handle g =
        counted_group(mesh, ko_mesh_nodes, ko_mesh_num_nodes_attr, numNodes, ko_mesh_num_nodes, st);
    if (st < 0) return st;
    if (numNodes < 1 || x == nullptr) return ko_mesh_num_nodes;
    KopCreateParams p;
    st = kop_mesh_params(static_cast<hsize_t>(numNodes), 3, compression, p);
    if (st < 0) return st;
    kop_handle space(kopCreateSpaceFromParams(p), H5Sclose);
    kop_handle plist(kopCreatePlistFromParams(p), H5Pclose);
    if (!space.ok() || !plist.ok()) return ko_failed;
    // The file's double type is set here once; later transfers use the native double and HDF5
    // converts between the two.
    kop_handle d(H5Dcreate2(g.get(), ko_mesh_node_locs, kopGetDoubleFileType(), space.get(), H5P_DEFAULT,
                            plist.get(), H5P_DEFAULT),
                 H5Dclose);
    if (!d.ok()) return kop_status(d.get());
    // node_column opens the subgroup and the dataset itself, so the identifiers held here are
    // released first.
    d.reset();
    g.reset();
    // node_column takes a non-const pointer because it also reads. With write set, the values are
    // handed to H5Dwrite alone, which does not change them.
    return node_column(mesh, numNodes, 0, true, const_cast<double*>(x));
}

int koWriteNodeLocY(hid_t mesh, int numNodes, const double* y) {
    int st = 0;
    kop_handle g =
        counted_group(mesh, ko_mesh_nodes, ko_mesh_num_nodes_attr, numNodes, ko_mesh_num_nodes, st);
    if (st < 0) return st;
    return node_column(mesh, numNodes, 1, true, const_cast<double*>(y));
}

int koWriteNodeLocZ(hid_t mesh, int numNodes, const double* z) {
    int st = 0;
    kop_handle g =
        counted_group(mesh, ko_mesh_nodes, ko_mesh_num_nodes_attr, numNodes, ko_mesh_num_nodes, st);
    if (st < 0) return st;
    // The null and count checks on the values are left to node_column.
    return node_column(mesh, numNodes, 2, true, const_cast<double*>(z));
}

int koGetNumElements(hid_t mesh, int& numElems) {
    return get_count(mesh, ko_mesh_elements, ko_mesh_num_elems_attr, numElems);
}

int koGetNumNodes(hid_t mesh, int& numNodes) {
    return get_count(mesh, ko_mesh_nodes, ko_mesh_num_nodes_attr, numNodes);
}

int koAreAllElemsSameType(hid_t mesh, bool& same) {
    if (!kopIsGroupOfType(mesh, ko_type_mesh)) return ko_not_mesh;
    int rank = 0;
    std::vector<hsize_t> dims;
    int st = array_shape(mesh, ko_mesh_elements, ko_mesh_types, rank, dims);
    if (st < 0) return st;
    // The length decides, not the codes: an array of equal codes for 8 elements gives false, and a
    // mesh of one element gives true.
    same = rank == 1 && dims[0] == 1;
    return 1;
}

int koReadElemTypesSingle(hid_t mesh, int& type) {
    if (!kopIsGroupOfType(mesh, ko_type_mesh)) return ko_not_mesh;
    int rank = 0;
    std::vector<hsize_t> dims;
    int st = array_shape(mesh, ko_mesh_elements, ko_mesh_types, rank, dims);
    if (st < 0) return st;
    // Refuses a per-element array, so that the read below cannot put more than one value into
    // type.
    if (rank != 1 || dims[0] != 1) return ko_mesh_dataset;
    kop_handle g(H5Gopen2(mesh, ko_mesh_elements, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return kop_status(g.get());
    return kopReadDset1D(g.get(), ko_mesh_types, 1, H5T_INTEGER, H5T_NATIVE_INT, &type);
}

int koReadElemTypes(hid_t mesh, int numElems, int* types) {
    if (!kopIsGroupOfType(mesh, ko_type_mesh)) return ko_not_mesh;
    int rank = 0;
    std::vector<hsize_t> dims;
    int st = array_shape(mesh, ko_mesh_elements, ko_mesh_types, rank, dims);
    if (st < 0) return st;
    if (numElems < 1 || types == nullptr || rank != 1) return ko_mesh_dataset;
    kop_handle g(H5Gopen2(mesh, ko_mesh_elements, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return kop_status(g.get());
    // A full array is read straight into the caller's buffer. This also covers a mesh with one
    // element, where both lengths are 1.
    if (dims[0] == static_cast<hsize_t>(numElems))
        return kopReadDset1D(g.get(), ko_mesh_types, dims[0], H5T_INTEGER, H5T_NATIVE_INT, types);
    // Any length other than numElems or 1 is an error, and types stays untouched.
    if (dims[0] != 1) return ko_mesh_dataset;
    int one = 0;
    st = kopReadDset1D(g.get(), ko_mesh_types, 1, H5T_INTEGER, H5T_NATIVE_INT, &one);
    if (st < 0) return st;
    // With numElems 5 and a stored code of 7, types becomes 7, 7, 7, 7, 7.
    std::fill(types, types + numElems, one);
    return st;
}

int koGetMaxNodesInElem(hid_t mesh, int& maxNodes) {
    if (!kopIsGroupOfType(mesh, ko_type_mesh)) return ko_not_mesh;
    int rank = 0;
    std::vector<hsize_t> dims;
    int st = array_shape(mesh, ko_mesh_elements, ko_mesh_node_ids, rank, dims);
    if (st < 0) return st;
    if (rank != 2) return ko_mesh_dataset;
    // The width of the node id array is the answer, so a 100 x 4 array gives 4. Callers need this
    // value as maxNodes for koReadElemNodeIds.
    maxNodes = kop_status(static_cast<int64_t>(dims[1]));
    return 1;
}

int koReadElemNodeIds(hid_t mesh, int numElems, int maxNodes, int* ids) {
    if (!kopIsGroupOfType(mesh, ko_type_mesh)) return ko_not_mesh;
    if (numElems <= 0) return 0;
    int rank = 0;
    std::vector<hsize_t> dims;
    int st = array_shape(mesh, ko_mesh_elements, ko_mesh_node_ids, rank, dims);
    if (st < 0) return st;
    // Both dimensions must equal the caller's, because the read fills the whole array and the
    // buffer was sized from these two numbers.
    if (rank != 2 || maxNodes < 1 || ids == nullptr || dims[0] != static_cast<hsize_t>(numElems) ||
        dims[1] != static_cast<hsize_t>(maxNodes))
        return ko_mesh_dataset;
    kop_handle g(H5Gopen2(mesh, ko_mesh_elements, H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return kop_status(g.get());
    const hsize_t shape[2] = {dims[0], dims[1]};
    st = kopReadDsetInt(g.get(), ko_mesh_node_ids, 2, shape, ids);
    // Whatever made the read fail, the caller sees the code for an unfitting array.
    return st < 0 ? ko_mesh_dataset : st;
}

// The type check sits in the three readers because node_column is shared with the writers, which
// do not make it.
int koReadNodeLocX(hid_t mesh, int numNodes, double* values) {
    if (!kopIsGroupOfType(mesh, ko_type_mesh)) return ko_not_mesh;
    return node_column(mesh, numNodes, 0, false, values);
}

int koReadNodeLocY(hid_t mesh, int numNodes, double* values) {
    if (!kopIsGroupOfType(mesh, ko_type_mesh)) return ko_not_mesh;
    return node_column(mesh, numNodes, 1, false, values);
}

int koReadNodeLocZ(hid_t mesh, int numNodes, double* values) {
    if (!kopIsGroupOfType(mesh, ko_type_mesh)) return ko_not_mesh;
    return node_column(mesh, numNodes, 2, false, values);
}

hid_t kop_open_or_create_props(hid_t loc, const char* path, hid_t& group) {
    {
        // The silence ends with this block, so a failure to create the group below is still
        // reported.
        kop_quiet_errors quiet;
        group = H5Gopen2(loc, path, H5P_DEFAULT);
    }
    if (group >= 0) return group;
    group = kopCreateGroupPath(loc, path, ko_type_properties);
    return group;
}

// Create and get are the same operation for all three property groups: either one opens an
// existing group or makes a missing one. A "get" can therefore change the file.
hid_t koCreateMeshPropGroup(hid_t mesh, hid_t& group) {
    return kop_open_or_create_props(mesh, ko_member_properties, group);
}
hid_t koGetMeshPropGroup(hid_t mesh, hid_t& group) {
    return kop_open_or_create_props(mesh, ko_member_properties, group);
}
// The path runs through the subgroup that koCreateMeshGroup has made, so the property group lands
// beside the node arrays.
hid_t koCreateMeshNodePropGrp(hid_t mesh, hid_t& group) {
    return kop_open_or_create_props(mesh, "Nodes/PROPERTIES", group);
}
hid_t koGetMeshNodePropGroup(hid_t mesh, hid_t& group) {
    return kop_open_or_create_props(mesh, "Nodes/PROPERTIES", group);
}
hid_t koCreateMeshElemPropGrp(hid_t mesh, hid_t& group) {
    return kop_open_or_create_props(mesh, "Elements/PROPERTIES", group);
}
hid_t koGetMeshElemPropGroup(hid_t mesh, hid_t& group) {
    return kop_open_or_create_props(mesh, "Elements/PROPERTIES", group);
}

}  // namespace qel
