// Model-side wrappers of the library operations the model itself does not call.
#include "kolf/kolf_model_ext.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

#include "kolf/kolf_coords.hpp"
#include "kolf/kolf_dataset_read.hpp"
#include "kolf/kolf_datasets.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_files.hpp"
#include "kolf/kolf_geompath.hpp"
#include "kolf/kolf_grid.hpp"
#include "kolf/kolf_mesh.hpp"
#include "kolf/kolf_metadata.hpp"
#include "kolf/kolf_model_detail.hpp"
#include "kolf/kolf_multi.hpp"
#include "kolf/kolf_open_objects.hpp"
#include "kolf/kolf_portions.hpp"
#include "kolf/kolf_properties.hpp"

namespace qel {

using kof::fits;
using kof::id_status;

namespace {

// True goes back as 1, not as the -1 of the readonly constant, so a caller must test a returned
// flag for nonzero rather than compare it with readonly.
ko_logical flag(bool b) {
    return b ? 1 : 0;
}

// A list of paths: count slots of slotSize characters must fit the buffer.
template <class F>
int list_paths(F f, hid_t id, int count, int slotSize, std::span<char> buffer) {
    // The room needed is count times slotSize: 3 paths in slots of 20 characters need 60, and a
    // buffer of 59 is refused before f runs. A count of 0 passes the check, so f is still called
    // and its status decides the outcome. A negative count or slot size is refused.
    return fits(buffer.size(), count, slotSize) ? f(id, count, slotSize, buffer.data()) : ko_out_of_range;
}

// Activity bytes read into a temporary buffer and handed on as 1 or 0.
template <class F>
int read_flags(std::span<int> out, int n, F read) {
    // The size check comes before the allocation, so a bad count costs no memory and out is long
    // enough for the copy loop below, which runs over n elements without a check of its own.
    if (n < 0 || !fits(out.size(), n)) return ko_out_of_range;
    // The library fills bytes while the caller holds ints, so the caller's buffer cannot be passed
    // to read directly; n bytes are collected here and widened one by one.
    std::vector<unsigned char> bytes;
    try {
        bytes.assign(static_cast<std::size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        // An allocation failure is turned into a status because the wrappers' callers look at a
        // status and do not expect an exception for a large count.
        return ko_memory;
    }
    const int st = read(bytes.data());
    // The flags are copied only after a read that did not fail, so on a negative status out keeps
    // what the caller had in it. Any nonzero byte becomes 1: bytes 0, 1, 255 are handed on as 0,
    // 1, 1.
    if (st >= 0)
        for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = bytes[i] != 0 ? 1 : 0;
    return st;
}

// A step index handed back through the caller's 32-bit variable.
template <class F>
int with_step(int& step, F f) {
    // The caller's value is carried in as well as out: f starts from the current step, and if f
    // leaves s alone the caller's variable keeps its value.
    int64_t s = step;
    const int st = f(s);
    // The low 32 bits are kept whatever the status, so step is rewritten on failure too. A 64-bit
    // 5 stays 5, -1 stays -1 because its low half is all ones, and 4294967297 would come back as
    // 1. Masking in unsigned arithmetic makes the narrowing explicit.
    step = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(s) & 0xffffffffu));
    return st;
}

}  // namespace

// ---- files and library ----
void ko_get_library_version(float& version, int& status) {
    // The result goes straight into the caller's variable by reference; the separate return value
    // of the library call becomes the status. The other plain getters in this unit follow the same
    // pattern.
    status = koGetLibraryVersion(version);
}
void ko_get_file_version(hid_t file, float& version, int& status) {
    status = koGetFileVersion(file, version);
}
// Can be called before ko_close_all_objects to learn how many identifiers the file still has open.
void ko_get_num_open_ids(hid_t file, int& count, int& status) {
    status = koGetNumOpenIdentifiers(file, count);
}
void ko_close_all_objects(hid_t file, int& status) {
    status = kopCloseAllObjects(file);
}

// ---- properties ----
void ko_write_property_string(hid_t group, std::string_view name, std::string_view text, int& status) {
    // Both texts are trimmed into named strings because the library takes zero-terminated
    // pointers, and these must stay valid until the call returns. A field holding only blanks
    // becomes an empty string.
    const std::string n = ko_field_text(name), t = ko_field_text(text);
    // Written as one string whose length is that of the trimmed text, without counting the closing
    // zero: an 8-character field holding "depth" and three blanks is passed with length 5. The
    // trailing blanks therefore do not reach the file.
    status = koWritePropertyString(group, n.c_str(), 1, static_cast<int>(t.size()), t.c_str());
}
void ko_write_property_int(hid_t group, std::string_view name, int count, std::span<const int> values,
                           int compression, int& status) {
    const std::string n = ko_field_text(name);
    // The buffer may be longer than count, since only the count is passed on, but not shorter: a
    // count of 4 with 3 values is refused and nothing is written. The unsigned and double versions
    // below keep the same rule.
    status = fits(values.size(), count)
                 ? koWritePropertyInt(group, n.c_str(), count, values.data(), compression)
                 : ko_out_of_range;
}
void ko_write_property_u_int(hid_t group, std::string_view name, int count, std::span<const unsigned> values,
                             int compression, int& status) {
    const std::string n = ko_field_text(name);
    // The values stay unsigned all the way to koWritePropertyUInt, so numbers above the signed
    // 32-bit maximum are not passed through an int on the way.
    status = fits(values.size(), count)
                 ? koWritePropertyUInt(group, n.c_str(), count, values.data(), compression)
                 : ko_out_of_range;
}
void ko_write_property_double(hid_t group, std::string_view name, int count, std::span<const double> values,
                              int compression, int& status) {
    const std::string n = ko_field_text(name);
    // The check counts elements, not bytes, so the wider double needs no adjustment: 10 values
    // need a span of 10.
    status = fits(values.size(), count)
                 ? koWritePropertyDouble(group, n.c_str(), count, values.data(), compression)
                 : ko_out_of_range;
}
void ko_does_property_exist(hid_t group, std::string_view name, ko_logical& exists, int& status) {
    const std::string n = ko_field_text(name);
    // Starts as false so that exists has a defined value even if the call fails without setting
    // it. A caller must look at status first: 0 with a negative status does not show that the
    // property is absent.
    bool e = false;
    status = koDoesPropertyExist(group, n.c_str(), e);
    exists = flag(e);
}
// Gives the two figures ko_read_property_string needs, so a caller can ask here first and size its
// buffer as count times length.
void ko_get_prop_str_length(hid_t group, std::string_view name, int& count, int& length, int& status) {
    const std::string n = ko_field_text(name);
    status = koGetPropStringLength(group, n.c_str(), count, length);
}
// Lets a caller find out which of the typed readers to use before reading the property.
void ko_get_property_type(hid_t group, std::string_view name, int& type, int& status) {
    const std::string n = ko_field_text(name);
    status = koGetPropertyType(group, n.c_str(), type);
}
void ko_read_property_string(hid_t group, std::string_view name, int count, int length,
                             std::span<char> buffer, int& status) {
    const std::string n = ko_field_text(name);
    // All the strings share one buffer, so the check is on the product: 3 strings of length 20
    // need 60 characters. The characters are left as the library puts them; no blank padding is
    // added here to turn them into a model text field.
    status = fits(buffer.size(), count, length)
                 ? koReadPropertyString(group, n.c_str(), count, length, buffer.data())
                 : ko_out_of_range;
}
void ko_read_property_double(hid_t group, std::string_view name, int count, std::span<double> values,
                             int& status) {
    const std::string n = ko_field_text(name);
    // On a refusal the library is not called and values keep their earlier contents, so the caller
    // must not use them without checking status.
    status = fits(values.size(), count) ? koReadPropertyDouble(group, n.c_str(), count, values.data())
                                        : ko_out_of_range;
}
void ko_open_property_group(hid_t loc, hid_t& group, int& status) {
    // The handle arrives in group, while the call's own result is brought down to the 32-bit
    // status by id_status. Later calls should take the identifier from group, which has the full
    // width of hid_t, and use status only to tell success from failure.
    status = id_status(koOpenPropertyGroup(loc, group));
}

// ---- groups ----
void ko_get_group_path_size(hid_t object, int& length, int& status) {
    // The length found here is what a caller needs to size the buffer for ko_get_group_path.
    status = koGetGroupPathSize(object, length);
}
void ko_get_group_path(hid_t object, int length, std::span<char> buffer, int& status) {
    // The requested length is what is compared with the buffer, not the length of the stored path;
    // how a path that does not fit in length is treated is up to the library.
    status = fits(buffer.size(), length) ? koGetGroupPath(object, length, buffer.data()) : ko_out_of_range;
}

// ---- meshes ----
void ko_create_mesh_group(hid_t loc, std::string_view path, hid_t& mesh, int& status) {
    // The path is trimmed before use, since a blank is an ordinary character in an HDF5 link name
    // and the padding of the field would otherwise become part of the group's name.
    const std::string p = ko_field_text(path);
    status = id_status(koCreateMeshGroup(loc, p.c_str(), mesh));
}
// The first half of a two-step listing: count and longest are the figures from which the caller
// chooses the number of slots and the slot size for ko_get_mesh_group_paths.
void ko_get_num_mesh_groups(hid_t id, int& count, int& longest, int& status) {
    status = koGetNumMeshGroups(id, count, longest);
}
void ko_get_mesh_group_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status) {
    // The function itself is handed to list_paths, so every listing of this kind shares a single
    // buffer check and differs only in the library routine called.
    status = list_paths(koGetMeshGroupPaths, id, count, slotSize, buffer);
}
void ko_set_num_elements(hid_t mesh, int numElems, int& status) {
    status = koSetNumElements(mesh, numElems);
}
// Stores one type for the whole mesh; ko_write_elem_types is the form that takes a type for each
// element. The matching readers are ko_read_elem_types_one and ko_read_elem_types.
void ko_set_all_els_same_type(hid_t mesh, int type, int& status) {
    status = koSetAllElemsSameType(mesh, type);
}
void ko_write_elem_types(hid_t mesh, int numElems, std::span<const int> types, int compression, int& status) {
    status = fits(types.size(), numElems) ? koWriteElemTypes(mesh, numElems, types.data(), compression)
                                          : ko_out_of_range;
}
void ko_write_elem_node_ids(hid_t mesh, int numElems, int maxNodes, std::span<const int> ids, int compression,
                            int& status) {
    // The table has maxNodes entries for each element, including elements with fewer nodes, so 100
    // elements with at most 4 nodes need 400 ids. Passing only the ids in use, packed without
    // gaps, would fail this check.
    status = fits(ids.size(), numElems, maxNodes)
                 ? koWriteElemNodeIds(mesh, numElems, maxNodes, ids.data(), compression)
                 : ko_out_of_range;
}
void ko_set_num_nodes(hid_t mesh, int numNodes, int& status) {
    status = koSetNumNodes(mesh, numNodes);
}
// Takes the x coordinates alone, despite the general name. The y and z coordinates go through the
// two wrappers that follow, which have no compression argument of their own.
void ko_write_node_locations(hid_t mesh, int numNodes, std::span<const double> x, int compression,
                             int& status) {
    status = fits(x.size(), numNodes) ? koWriteNodeLocations(mesh, numNodes, x.data(), compression)
                                      : ko_out_of_range;
}
void ko_write_node_loc_y(hid_t mesh, int numNodes, std::span<const double> y, int& status) {
    // The same numNodes should be given for x, y and z; each call checks it only against its own
    // buffer and does not compare it with the earlier calls.
    status = fits(y.size(), numNodes) ? koWriteNodeLocY(mesh, numNodes, y.data()) : ko_out_of_range;
}
void ko_write_node_loc_z(hid_t mesh, int numNodes, std::span<const double> z, int& status) {
    status = fits(z.size(), numNodes) ? koWriteNodeLocZ(mesh, numNodes, z.data()) : ko_out_of_range;
}
void ko_get_num_elements(hid_t mesh, int& numElems, int& status) {
    status = koGetNumElements(mesh, numElems);
}
void ko_are_all_els_same_type(hid_t mesh, ko_logical& same, int& status) {
    // A local bool stands between the library and the caller because the library's reference is to
    // a bool and the model's flag is a 16-bit integer. The flag is set even when the status is
    // negative, so status has to be read first.
    bool s = false;
    status = koAreAllElemsSameType(mesh, s);
    same = flag(s);
}
void ko_read_elem_types_one(hid_t mesh, int& type, int& status) {
    status = koReadElemTypesSingle(mesh, type);
}
void ko_read_elem_types(hid_t mesh, int numElems, std::span<int> types, int& status) {
    status = fits(types.size(), numElems) ? koReadElemTypes(mesh, numElems, types.data()) : ko_out_of_range;
}
// Supplies the second dimension of the id table, needed to size the buffer for
// ko_read_elem_node_ids.
void ko_get_max_nodes_in_elem(hid_t mesh, int& maxNodes, int& status) {
    status = koGetMaxNodesInElem(mesh, maxNodes);
}
void ko_read_elem_node_ids(hid_t mesh, int numElems, int maxNodes, std::span<int> ids, int& status) {
    // With zero or fewer elements the buffer check is skipped and the library's own status is
    // returned, so a negative count here is not answered with -4301 by the wrapper as it is in
    // ko_read_elem_types. For positive counts the full table must fit: 100 elements by 4 nodes
    // need 400 ints.
    status = numElems <= 0 || fits(ids.size(), numElems, maxNodes)
                 ? koReadElemNodeIds(mesh, numElems, maxNodes, ids.data())
                 : ko_out_of_range;
}
void ko_get_num_nodes(hid_t mesh, int& numNodes, int& status) {
    status = koGetNumNodes(mesh, numNodes);
}
void ko_read_node_loc_x(hid_t mesh, int numNodes, std::span<double> x, int& status) {
    // Each coordinate is read by its own call into its own buffer, so a caller who needs only x
    // and y does not have to provide room for z.
    status = fits(x.size(), numNodes) ? koReadNodeLocX(mesh, numNodes, x.data()) : ko_out_of_range;
}
void ko_read_node_loc_y(hid_t mesh, int numNodes, std::span<double> y, int& status) {
    status = fits(y.size(), numNodes) ? koReadNodeLocY(mesh, numNodes, y.data()) : ko_out_of_range;
}
void ko_read_node_loc_z(hid_t mesh, int numNodes, std::span<double> z, int& status) {
    status = fits(z.size(), numNodes) ? koReadNodeLocZ(mesh, numNodes, z.data()) : ko_out_of_range;
}
// Creating and getting are separate calls for the mesh, node and element property groups alike.
// All six return the handle through group and use id_status for the status, as
// ko_open_property_group does.
void ko_create_mesh_prop_grp(hid_t mesh, hid_t& group, int& status) {
    status = id_status(koCreateMeshPropGroup(mesh, group));
}
void ko_get_mesh_prop_group(hid_t mesh, hid_t& group, int& status) {
    status = id_status(koGetMeshPropGroup(mesh, group));
}
void ko_new_msh_node_prop_grp(hid_t mesh, hid_t& group, int& status) {
    status = id_status(koCreateMeshNodePropGrp(mesh, group));
}
void ko_get_msh_node_prop_grp(hid_t mesh, hid_t& group, int& status) {
    status = id_status(koGetMeshNodePropGroup(mesh, group));
}
void ko_new_msh_elem_prop_grp(hid_t mesh, hid_t& group, int& status) {
    status = id_status(koCreateMeshElemPropGrp(mesh, group));
}
void ko_get_msh_elem_prop_grp(hid_t mesh, hid_t& group, int& status) {
    status = id_status(koGetMeshElemPropGroup(mesh, group));
}

// ---- grids ----
void ko_create_grid_group(hid_t loc, std::string_view path, hid_t& grid, int& status) {
    const std::string p = ko_field_text(path);
    // As for meshes, the trimmed path must outlive the call, and the new handle is to be taken
    // from grid rather than from the 32-bit status.
    status = id_status(koCreateGridGroup(loc, p.c_str(), grid));
}
void ko_get_num_grid_groups(hid_t id, int& count, int& longest, int& status) {
    status = koGetNumGridGroups(id, count, longest);
}
void ko_get_grid_group_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status) {
    status = list_paths(koGetGridGroupPaths, id, count, slotSize, buffer);
}
// This and the following scalar setters hand their value on unexamined. Whether a type, direction
// or cell count is acceptable, and whether something must have been set before it, is for the
// library to report through status.
void ko_set_grid_type(hid_t grid, int type, int& status) {
    status = koSetGridType(grid, type);
}
void ko_set_num_dimensions(hid_t grid, int numDimensions, int& status) {
    status = koSetNumDimensions(grid, numDimensions);
}
void ko_set_extrusion_type(hid_t grid, int type, int& status) {
    status = koSetExtrusionType(grid, type);
}
// The three coordinates are passed in every case; there is no shorter form for a grid with fewer
// dimensions.
void ko_set_origin(hid_t grid, double x, double y, double z, int& status) {
    status = koSetOrigin(grid, x, y, z);
}
void ko_set_orientation(hid_t grid, int orientation, int& status) {
    status = koSetOrientation(grid, orientation);
}
void ko_set_bearing(hid_t grid, double angle, int& status) {
    status = koSetBearing(grid, angle);
}
void ko_set_dip(hid_t grid, double angle, int& status) {
    status = koSetDip(grid, angle);
}
void ko_set_roll(hid_t grid, double angle, int& status) {
    status = koSetRoll(grid, angle);
}
void ko_set_comp_origin(hid_t grid, int value, int& status) {
    status = koSetComputationalOrigin(grid, value);
}
void ko_set_u_direction(hid_t grid, int value, int& status) {
    status = koSetUDirection(grid, value);
}
void ko_set_num_cells_i(hid_t grid, int n, int& status) {
    status = koSetNumCellsI(grid, n);
}
void ko_set_num_cells_j(hid_t grid, int n, int& status) {
    status = koSetNumCellsJ(grid, n);
}
void ko_set_num_cells_k(hid_t grid, int n, int& status) {
    status = koSetNumCellsK(grid, n);
}
void ko_set_grid_coords_i(hid_t grid, int n, std::span<const double> values, int& status) {
    // n is the length of this direction's array and is checked against the buffer only; it is not
    // compared here with the cell count given to ko_set_num_cells_i.
    status = fits(values.size(), n) ? koSetGridCoordsI(grid, n, values.data()) : ko_out_of_range;
}
void ko_set_grid_coords_j(hid_t grid, int n, std::span<const double> values, int& status) {
    status = fits(values.size(), n) ? koSetGridCoordsJ(grid, n, values.data()) : ko_out_of_range;
}
void ko_set_grid_coords_k(hid_t grid, int n, std::span<const double> values, int& status) {
    status = fits(values.size(), n) ? koSetGridCoordsK(grid, n, values.data()) : ko_out_of_range;
}
void ko_write_extr_layer_data(hid_t grid, int numLayers, int n, std::span<const double> values, int& status) {
    // Only n describes the length of values. numLayers is passed along as a separate figure and
    // plays no part in the buffer check, so a caller must give n as the full number of reals
    // supplied.
    status =
        fits(values.size(), n) ? koWriteExtrudeLayerData(grid, numLayers, n, values.data()) : ko_out_of_range;
}
void ko_get_grid_type(hid_t grid, int& value, int& status) {
    status = koGetGridType(grid, value);
}
void ko_get_extrusion_type(hid_t grid, int& value, int& status) {
    status = koGetExtrusionType(grid, value);
}
void ko_get_num_dimensions(hid_t grid, int& value, int& status) {
    status = koGetNumDimensions(grid, value);
}
// Lets a caller ask whether an origin is stored before reading it with ko_get_origin. The queries
// for bearing, dip, roll, computational origin and u direction pair with their getters in the same
// way.
void ko_origin_defined(hid_t grid, ko_logical& defined, int& status) {
    // False until the library says otherwise, so defined is not left unset after a failed query; a
    // 0 means "not defined" only when the status is not negative.
    bool d = false;
    status = koOriginDefined(grid, d);
    defined = flag(d);
}
void ko_get_origin(hid_t grid, double& x, double& y, double& z, int& status) {
    status = koGetOrigin(grid, x, y, z);
}
void ko_get_orientation(hid_t grid, int& value, int& status) {
    status = koGetOrientation(grid, value);
}
void ko_bearing_defined(hid_t grid, ko_logical& defined, int& status) {
    bool d = false;
    status = koBearingDefined(grid, d);
    defined = flag(d);
}
void ko_get_bearing(hid_t grid, double& angle, int& status) {
    status = koGetBearing(grid, angle);
}
void ko_dip_defined(hid_t grid, ko_logical& defined, int& status) {
    bool d = false;
    status = koDipDefined(grid, d);
    defined = flag(d);
}
void ko_get_dip(hid_t grid, double& angle, int& status) {
    status = koGetDip(grid, angle);
}
void ko_roll_defined(hid_t grid, ko_logical& defined, int& status) {
    bool d = false;
    status = koRollDefined(grid, d);
    defined = flag(d);
}
void ko_get_roll(hid_t grid, double& angle, int& status) {
    status = koGetRoll(grid, angle);
}
void ko_comp_origin_defined(hid_t grid, ko_logical& defined, int& status) {
    bool d = false;
    status = koCompOriginDefined(grid, d);
    defined = flag(d);
}
void ko_get_comp_origin(hid_t grid, int& value, int& status) {
    status = koGetComputationalOrigin(grid, value);
}
void ko_u_direction_defined(hid_t grid, ko_logical& defined, int& status) {
    bool d = false;
    status = koUDirectionDefined(grid, d);
    defined = flag(d);
}
void ko_get_u_direction(hid_t grid, int& value, int& status) {
    status = koGetUDirection(grid, value);
}
void ko_get_num_cells_i(hid_t grid, int& value, int& status) {
    status = koGetNumCellsI(grid, value);
}
void ko_get_num_cells_j(hid_t grid, int& value, int& status) {
    status = koGetNumCellsJ(grid, value);
}
void ko_get_num_cells_k(hid_t grid, int& value, int& status) {
    status = koGetNumCellsK(grid, value);
}
void ko_get_grid_coords_i(hid_t grid, int n, std::span<double> values, int& status) {
    // A buffer larger than n is accepted and just the first n elements are offered to the library;
    // anything the caller keeps beyond them is outside the request.
    status = fits(values.size(), n) ? koGetGridCoordsI(grid, n, values.data()) : ko_out_of_range;
}
void ko_get_grid_coords_j(hid_t grid, int n, std::span<double> values, int& status) {
    status = fits(values.size(), n) ? koGetGridCoordsJ(grid, n, values.data()) : ko_out_of_range;
}
void ko_get_grid_coords_k(hid_t grid, int n, std::span<double> values, int& status) {
    status = fits(values.size(), n) ? koGetGridCoordsK(grid, n, values.data()) : ko_out_of_range;
}
// Gives the number of layers only. ko_get_extrude_values checks its buffer against the n passed to
// it, which is a separate figure.
void ko_get_extr_num_layers(hid_t grid, int& value, int& status) {
    status = koGetExtrudeNumLayers(grid, value);
}
void ko_get_extrude_values(hid_t grid, int n, std::span<double> values, int& status) {
    status = fits(values.size(), n) ? koGetExtrudeValues(grid, n, values.data()) : ko_out_of_range;
}
void ko_create_grid_prop_grp(hid_t grid, hid_t& group, int& status) {
    status = id_status(koCreateGridPropGroup(grid, group));
}
void ko_get_grid_prop_group(hid_t grid, hid_t& group, int& status) {
    status = id_status(koGetGridPropGroup(grid, group));
}
void ko_new_grid_cel_prop_grp(hid_t grid, hid_t& group, int& status) {
    status = id_status(koCreateGridCellPropGrp(grid, group));
}
void ko_get_grid_cel_prop_grp(hid_t grid, hid_t& group, int& status) {
    status = id_status(koGetGridCellPropGroup(grid, group));
}
void ko_new_grid_nd_prop_grp(hid_t grid, hid_t& group, int& status) {
    status = id_status(koCreateGridNodePropGrp(grid, group));
}
void ko_get_grid_nd_prop_grp(hid_t grid, hid_t& group, int& status) {
    status = id_status(koGetGridNodePropGroup(grid, group));
}

// ---- geometric paths ----
namespace {

// Whether count x the stored dimension values fit; true when the dimension
// is unknown (the library then reports the failure itself).
bool locs_fit(hid_t group, std::size_t size, int count, int factor = 1) {
    // The stored dimension, not one supplied by the caller, decides the room needed, because the
    // particle readers have no dimension argument that could be checked.
    int d = 0;
    {
        // The inner braces end the life of quiet before the function returns to its caller, so it
        // covers this probe and not the real read that follows. A failed probe is an expected case
        // here, not an error to be announced.
        kop_quiet_errors quiet;
        // Returning true lets the wrapper go on to the library, so a wrong group is reported with
        // the library's own status instead of a misleading -4301. This also happens before count
        // is examined, so with an unknown dimension a negative count is passed on too.
        if (koGetParticleDimension(group, d) < 0) return true;
    }
    std::size_t n = 0;
    // Negative figures are ruled out before the casts, since -1 as std::size_t would be a huge
    // number. The product is then held at INT32_MAX because fits takes an int and a plain cast
    // could wrap to a small or negative count. For 4 paths, 6 times and dimension 3, n is 24 and
    // the buffer must hold 72 reals.
    return count >= 0 && factor >= 0 &&
           kop_mul(static_cast<std::size_t>(count), static_cast<std::size_t>(factor), n) &&
           fits(size, static_cast<int>(std::min<std::size_t>(n, INT32_MAX)), d);
}

}  // namespace

void ko_get_num_gpath_groups(hid_t id, int& count, int& longest, int& status) {
    status = koGetNumGeomPathGroups(id, count, longest);
}
void ko_get_gpath_group_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status) {
    status = list_paths(koGetGeomPathGroupPaths, id, count, slotSize, buffer);
}
// The null value follows the returned group in the argument list, so the output is not the last
// argument before status here.
void ko_create_gpath_group(hid_t loc, std::string_view path, std::string_view guid, int compression,
                           hid_t& group, double nullValue, int& status) {
    const std::string p = ko_field_text(path), g = ko_field_text(guid);
    // The library's return value is used as the status directly, without id_status; the handle to
    // keep is in group.
    status = koCreateGeomPathGroup(loc, p.c_str(), g.c_str(), compression, group, nullValue);
}
void ko_write_particle_step(hid_t group, int dimension, double time, int numPaths,
                            std::span<const double> locations, int& status) {
    // With no paths the buffer check is skipped and the library decides what an empty step means.
    // Otherwise the locations must cover every path: 50 paths in 3 dimensions need 150 reals. A
    // negative dimension is refused when there is at least one path.
    status = numPaths < 1 || fits(locations.size(), numPaths, dimension)
                 ? koWriteParticleTimestep(group, dimension, time, numPaths, locations.data())
                 : ko_out_of_range;
}
void ko_get_gpath_null_value(hid_t group, double& value, int& status) {
    status = koGetGeomPathNullValue(group, value);
}
void ko_get_num_particles(hid_t group, int& numPaths, int& status) {
    status = koGetNumParticles(group, numPaths);
}
// The number found here is the natural numTimes for ko_read_geom_path_times.
void ko_get_num_gpath_times(hid_t group, int& numTimes, int& status) {
    status = koGetNumGeomPathTimes(group, numTimes);
}
void ko_get_particle_dim(hid_t group, int& dimension, int& status) {
    status = koGetParticleDimension(group, dimension);
}
void ko_read_geom_path_times(hid_t group, int numTimes, std::span<double> times, int& status) {
    status =
        fits(times.size(), numTimes) ? koReadGeomPathTimes(group, numTimes, times.data()) : ko_out_of_range;
}
void ko_rd_part_locs_at_time(hid_t group, int timeIndex, int firstPath, int count, std::span<double> buffer,
                             int& status) {
    // Reads count paths at one time, so 10 paths in a group of dimension 3 need 30 reals. Only the
    // buffer is checked here; timeIndex and firstPath are judged by the library.
    status = locs_fit(group, buffer.size(), count)
                 ? koReadParticleLocsAtTime(group, timeIndex, firstPath, count, buffer.data())
                 : ko_out_of_range;
}
void ko_read_part_locs_at_ix(hid_t group, int pathIndex, int firstTime, int count, std::span<double> buffer,
                             int& status) {
    // The mirror of ko_rd_part_locs_at_time: one path over count times. The room needed has the
    // same form, count times the stored dimension, but count now means times.
    status = locs_fit(group, buffer.size(), count)
                 ? koReadPartLocsAtIndex(group, pathIndex, firstTime, count, buffer.data())
                 : ko_out_of_range;
}
void ko_read_part_locs_at_idx(hid_t group, int n, std::span<const int> pathIndices, int firstTime, int count,
                              std::span<double> buffer, int& status) {
    // The index list is checked first, and a list that is too short ends the test before locs_fit
    // looks into the file. The buffer must hold paths times times times dimension: 4 paths over 6
    // times in 2 dimensions need 48 reals.
    status = fits(pathIndices.size(), n) && locs_fit(group, buffer.size(), n, count)
                 ? koReadParticleLocsAtIdx(group, n, pathIndices.data(), firstTime, count, buffer.data())
                 : ko_out_of_range;
}

// ---- multi-dataset groups ----
void ko_setup_multi_dset_grp(std::string_view fileName, std::string_view path, std::string_view subPath,
                             std::string_view guid, int mode, hid_t& file, hid_t& group, int& status) {
    // All four texts are kept as named strings for the length of the call. An unused text given as
    // blanks reaches the library as an empty string, not as a null pointer.
    const std::string f = ko_field_text(fileName), p = ko_field_text(path), s = ko_field_text(subPath),
                      g = ko_field_text(guid);
    // Two handles come back, one for the file and one for the group, and the single status covers
    // both, so neither should be used after a negative status.
    status = koSetupMultiDatasetGroup(f.c_str(), p.c_str(), s.c_str(), g.c_str(), mode, file, group);
}
void ko_create_mult_dsets_grp(hid_t parent, std::string_view path, std::string_view guid, hid_t& group,
                              int& status) {
    const std::string p = ko_field_text(path), g = ko_field_text(guid);
    status = koCreateMultiDsetsGroup(parent, p.c_str(), g.c_str(), group);
}
void ko_get_num_multi_dsets(hid_t id, int& count, int& longest, int& status) {
    status = koGetNumMultiDatasets(id, count, longest);
}
void ko_get_multi_dsets_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status) {
    status = list_paths(koGetMultiDatasetsPaths, id, count, slotSize, buffer);
}
void ko_get_guid(hid_t group, std::span<char> text, int& status) {
    // No check with fits is made because there is no count to compare: the size of the field
    // travels with the pointer, and the library can tell from it whether the text has room.
    status = koGetGuid(group, text.data(), text.size());
}
void ko_find_dset_grp_for_msh(hid_t meshOrGrid, hid_t& group, int& status) {
    // The first argument may be a mesh or a grid; the wrapper makes no distinction and passes the
    // handle on.
    status = id_status(koFindDsetGroupForMesh(meshOrGrid, group));
}

// ---- datasets and time steps ----
void ko_create_scal_dset_ext(hid_t parent, std::string_view path, std::string_view units,
                             std::string_view timeUnits, float fillValue, int compression, hid_t& group,
                             int& status) {
    const std::string p = ko_field_text(path), u = ko_field_text(units), t = ko_field_text(timeUnits);
    // The path and both unit texts are trimmed alike, so padded units do not end up in the file
    // with their blanks. The new dataset's handle is in group.
    status = koCreateScalarDsetExt(parent, p.c_str(), u.c_str(), t.c_str(), fillValue, compression, group);
}
void ko_extend_scalar_dataset(hid_t group, int numValues, int& status) {
    status = koExtendScalarDataset(group, numValues);
}
// Changes no values: it takes only a step and the two extremes, which are accepted as given
// without being compared with the step's data.
void ko_write_minmax_at_index(hid_t group, int step, float min, float max, int& status) {
    status = koWriteMinMaxAtIndex(group, step, min, max);
}
void ko_wr_scal_step_minmax(hid_t group, double time, int count, std::span<const float> values, float min,
                            float max, int& status) {
    // min and max are the caller's and are not worked out from values here, so they must be right
    // before the call. A failed write comes back in status; nothing in this wrapper ends the run,
    // so the caller has to test it.
    status = fits(values.size(), count) ? koWriteScalarStepMinMax(group, time, count, values.data(), min, max)
                                        : ko_out_of_range;
}
void ko_write_scal_vals_part(hid_t group, int step, int count, int start, std::span<const float> values,
                             int& status) {
    // The offset start does not add to the room needed: writing 10 values from start 500 needs a
    // buffer of 10, not 510. The position within the step is checked by the library, not here.
    status = fits(values.size(), count) ? koWriteScalarValsPortion(group, step, count, start, values.data())
                                        : ko_out_of_range;
}
void ko_write_vec_step_minmax(hid_t group, double time, int count, int components,
                              std::span<const float> values, float min, float max, int& status) {
    // The check is on values times components: 200 two-component vectors need 400 reals. Giving
    // count as the total number of reals would ask for twice the buffer.
    status = fits(values.size(), count, components)
                 ? koWriteVectorStepMinMax(group, time, count, components, values.data(), min, max)
                 : ko_out_of_range;
}
void ko_write_vec_step_part(hid_t group, int step, int count, int components, int startValue,
                            int startComponent, std::span<const float> values, int& status) {
    // Both starting positions refer to the stored step and not to the caller's buffer, which needs
    // just count times components: 10 values of 2 components need 20 reals wherever the portion
    // begins.
    status = fits(values.size(), count, components)
                 ? koWriteVectorStepPortion(group, step, count, components, startValue, startComponent,
                                            values.data())
                 : ko_out_of_range;
}
void ko_write_activity_step(hid_t group, int count, std::span<const unsigned char> flags, int& status) {
    // Flags are written from bytes as they stand, whereas ko_read_activity_step returns them as
    // ints. A caller that reads activity and writes it back has to narrow the array itself.
    status =
        fits(flags.size(), count) ? koWriteActivityTimestep(group, count, flags.data()) : ko_out_of_range;
}
void ko_write_active_portion(hid_t group, int step, int count, int start,
                             std::span<const unsigned char> flags, int& status) {
    // The step is named explicitly here, so it can be one prepared by ko_init_active_step, whose
    // returned index has the same 32-bit form.
    status = fits(flags.size(), count) ? koWriteActivityPortion(group, step, count, start, flags.data())
                                       : ko_out_of_range;
}
void ko_open_scalar_dataset(hid_t loc, hid_t& group, int& status) {
    // This library call returns the identifier instead of filling a reference, so group is
    // assigned first and the status derived from it. On failure group therefore holds the failed
    // result and not the value it had before.
    group = koOpenScalarDataset(loc);
    status = id_status(group);
}
void ko_open_vector_dataset(hid_t loc, hid_t& group, int& status) {
    group = koOpenVectorDataset(loc);
    status = id_status(group);
}
void ko_write_group_reftime(hid_t group, double reftime, int& status) {
    status = koWriteGroupReftime(group, reftime);
}
void ko_group_reftime_defined(hid_t group, ko_logical& defined, int& status) {
    bool d = false;
    // Tells a missing reference time apart from a failed read: ko_read_group_reftime alone gives
    // just a status and a number.
    status = koGroupReftimeDefined(group, d);
    defined = flag(d);
}
void ko_read_group_reftime(hid_t group, double& reftime, int& status) {
    status = koReadGroupReftime(group, reftime);
}
// Supplies the count and the longest path for the slots of ko_get_scalar_dset_paths; the vector
// datasets have their own pair of calls below.
void ko_get_num_scalar_dsets(hid_t id, int& count, int& longest, int& status) {
    status = koGetNumScalarDatasets(id, count, longest);
}
void ko_get_scalar_dset_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status) {
    status = list_paths(koGetScalarDatasetPaths, id, count, slotSize, buffer);
}
void ko_get_num_vector_dsets(hid_t id, int& count, int& longest, int& status) {
    status = koGetNumVectorDatasets(id, count, longest);
}
void ko_get_vector_dset_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status) {
    status = list_paths(koGetVectorDatasetPaths, id, count, slotSize, buffer);
}
void ko_set_dataset_num_times(hid_t group, int n, int& status) {
    status = koSetDatasetNumTimes(group, n);
}
void ko_wr_scal_vals_at_ix(hid_t group, int step, int count, std::span<const int> indices,
                           std::span<const float> values, int& status) {
    // Indices and values run in parallel, one index for each value, so both buffers must hold
    // count elements. With 5 indices and 4 values a count of 5 is refused, and nothing is written.
    status = fits(indices.size(), count) && fits(values.size(), count)
                 ? koWriteScalarValsAtIndices(group, step, count, indices.data(), values.data())
                 : ko_out_of_range;
}
void ko_get_dset_num_values(hid_t group, int& n, int& status) {
    status = koGetDatasetNumValues(group, n);
}
void ko_get_values_layout(hid_t group, std::string& type, std::vector<long long>& dims, int& value_type,
                          int& status) {
    // The text and the dimensions come back in growing containers, so there is no buffer size to
    // check and no fixed-length field to pad. The number of dimensions is the size of dims after
    // the call.
    status = koGetValuesLayout(group, type, dims, value_type);
}
void ko_get_values_missing_filter(hid_t group, std::string& filter, int& status) {
    status = koGetValuesMissingFilter(group, filter);
}
void ko_get_dset_num_active(hid_t group, int& n, int& status) {
    status = koGetDatasetNumActive(group, n);
}
void ko_get_vec_dset_ncomps(hid_t group, int& nc, int& status) {
    status = koGetVecDsetNumComps(group, nc);
}
void ko_get_dset_time_units(hid_t group, std::span<char> text, int& status) {
    // As in ko_get_guid, the field's size is passed along in place of a check here, and no blanks
    // are added after the text.
    status = koGetDatasetTimeUnits(group, text.data(), text.size());
}
void ko_read_dset_mins_float(hid_t group, int n, std::span<float> values, int& status) {
    // One minimum is returned for each of n entries, and n is checked only against the buffer;
    // ko_get_dataset_num_times gives the number of times a caller can ask for.
    status = fits(values.size(), n) ? koReadDatasetMinsFloat(group, n, values.data()) : ko_out_of_range;
}
void ko_read_dset_maxs_float(hid_t group, int n, std::span<float> values, int& status) {
    status = fits(values.size(), n) ? koReadDatasetMaxsFloat(group, n, values.data()) : ko_out_of_range;
}
void ko_read_activity_step(hid_t group, int step, int count, std::span<int> flags, int& status) {
    // The lambda adds the group, step and count to the byte buffer that read_flags owns. Capturing
    // by reference is sound because read_flags runs it before returning and does not keep it.
    status = read_flags(flags, count,
                        [&](unsigned char* b) { return koReadActivityTimestep(group, step, count, b); });
}
void ko_rd_active_vals_at_ix(hid_t group, int index, int firstStep, int nSteps, std::span<int> flags,
                             int& status) {
    // One position is followed over nSteps steps, so the buffer length is the number of steps and
    // not the number of values in a step.
    status = read_flags(flags, nSteps, [&](unsigned char* b) {
        return koReadActiveValsAtIndex(group, index, firstStep, nSteps, b);
    });
}
void ko_read_scal_vals_at_ix(hid_t group, int index, int firstStep, int nSteps, std::span<float> values,
                             int& status) {
    // A series for a single index needs one real for each step: 24 steps need a buffer of 24,
    // however many values each step holds.
    status = fits(values.size(), nSteps)
                 ? koReadScalarValsAtIndex(group, index, firstStep, nSteps, values.data())
                 : ko_out_of_range;
}
void ko_read_scal_vals_at_idx(hid_t group, int count, std::span<const int> indices, int firstStep, int nSteps,
                              std::span<float> values, int& status) {
    std::size_t n = 0;
    // The tests run in order: negative figures go first, because the casts to std::size_t would
    // turn them into huge ones, then the index list, then the product, and n is compared only once
    // kop_mul has set it. For 3 indices over 4 steps, indices needs 3 entries and values needs 12.
    const bool ok = count >= 0 && nSteps >= 0 && fits(indices.size(), count) &&
                    kop_mul(static_cast<std::size_t>(count), static_cast<std::size_t>(nSteps), n) &&
                    n <= values.size();
    status = ok ? koReadScalarValsAtIdx(group, count, indices.data(), firstStep, nSteps, values.data())
                : ko_out_of_range;
}
void ko_read_vec_vals_at_ix(hid_t group, int index, int firstStep, int nSteps, int components,
                            std::span<float> values, int& status) {
    // The room is steps times components: 24 steps of a two-component vector need 48 reals. The
    // components count is the caller's and is not compared here with the one
    // ko_get_vec_dset_ncomps reports.
    status = fits(values.size(), nSteps, components)
                 ? koReadVectorValsAtIndex(group, index, firstStep, nSteps, components, values.data())
                 : ko_out_of_range;
}
// Writes three indices; ko_write_dset_loc_ij is the form for two. The readers below come in the
// same two forms, besides the one for the location code.
void ko_write_dset_loc_ijk(hid_t group, int i, int j, int k, int& status) {
    status = koWriteDsetLocationIJK(group, i, j, k);
}
void ko_read_dataset_location(hid_t group, int& code, int& status) {
    status = koReadDatasetLocation(group, code);
}
void ko_read_dset_location_ij(hid_t group, int& i, int& j, int& status) {
    status = koReadDatasetLocationIJ(group, i, j);
}
void ko_read_dset_loc_ijk(hid_t group, int& i, int& j, int& k, int& status) {
    status = koReadDatasetLocationIJK(group, i, j, k);
}
void ko_init_active_step(hid_t group, int count, int& step, int& status) {
    // The library works with a 64-bit step index, so with_step lends it a variable of that width
    // and narrows the result. No values are passed, which is why count is not checked against a
    // buffer.
    status = with_step(step, [&](int64_t& s) { return koInitializeActivityStep(group, count, s); });
}
void ko_init_vector_step(hid_t group, double time, int count, int components, float min, float max, int& step,
                         int& status) {
    // Takes the time, sizes and extremes but no values. The index returned in step is in the form
    // ko_write_vec_step_part takes, so the values can be supplied afterwards in portions.
    status = with_step(step, [&](int64_t& s) {
        return koInitializeVectorStep(group, time, count, components, min, max, s);
    });
}
void ko_wr_scal_step_no_vals(hid_t group, double time, int count, float min, float max, int& step,
                             int& status) {
    // The scalar counterpart: the step is announced with its extremes, and step then names it for
    // ko_write_scal_vals_part. As the extremes are given before any values, the caller must know
    // them in advance.
    status =
        with_step(step, [&](int64_t& s) { return koWriteScalarStepNoVals(group, time, count, min, max, s); });
}

// ---- coordinates and calendar ----
void ko_create_coord_group(hid_t file, hid_t& group, int& status) {
    // The return value is taken as the status without id_status; the handle for the calls below is
    // the one in group.
    status = koCreateCoordinateGroup(file, group);
}
void ko_read_local_coords(hid_t group, ko_logical& local, int& status) {
    bool l = false;
    // The flag is meaningful only when status is not negative, since l stays false if the library
    // fails before setting it.
    status = koReadLocalCoords(group, l);
    local = flag(l);
}
void ko_get_horiz_datum(hid_t group, int& code, int& status) {
    status = koGetHorizDatum(group, code);
}
// Returns an integer code, while ko_get_latitude_value returns a real number. The two are separate
// calls on separate quantities, and the longitude routines are divided in the same way.
void ko_get_latitude(hid_t group, int& code, int& status) {
    status = koGetLatitude(group, code);
}
void ko_get_longitude(hid_t group, int& code, int& status) {
    status = koGetLongitude(group, code);
}
void ko_get_utm_zone(hid_t group, int& code, int& status) {
    status = koGetUtmZone(group, code);
}
void ko_get_spc_zone(hid_t group, int& code, int& status) {
    status = koGetSpcZone(group, code);
}
void ko_get_hpgn_area(hid_t group, int& code, int& status) {
    status = koGetHpgnArea(group, code);
}
void ko_get_latitude_value(hid_t group, double& value, int& status) {
    status = koGetLatitudeValue(group, value);
}
void ko_get_longitude_value(hid_t group, double& value, int& status) {
    status = koGetLongitudeValue(group, value);
}
void ko_get_ellipse(hid_t group, int& code, int& status) {
    status = koGetEllipse(group, code);
}
void ko_get_major_r(hid_t group, double& value, int& status) {
    status = koGetMajorR(group, value);
}
void ko_get_minor_r(hid_t group, double& value, int& status) {
    status = koGetMinorR(group, value);
}
void ko_set_horiz_datum(hid_t group, int code, int& status) {
    // Codes are handed on without a range check in this and the following setters, so an
    // unsuitable code is noticed here only if the library returns a negative status.
    status = koSetHorizDatum(group, code);
}
void ko_set_horiz_units(hid_t group, int code, int& status) {
    status = koSetHorizUnits(group, code);
}
void ko_set_vert_datum(hid_t group, int code, int& status) {
    status = koSetVertDatum(group, code);
}
void ko_set_vert_units(hid_t group, int code, int& status) {
    status = koSetVertUnits(group, code);
}
void ko_set_latitude(hid_t group, int code, int& status) {
    status = koSetLatitude(group, code);
}
void ko_set_longitude(hid_t group, int code, int& status) {
    status = koSetLongitude(group, code);
}
void ko_set_utm_zone(hid_t group, int code, int& status) {
    status = koSetUtmZone(group, code);
}
void ko_set_spc_zone(hid_t group, int code, int& status) {
    status = koSetSpcZone(group, code);
}
void ko_set_hpgn_area(hid_t group, int code, int& status) {
    status = koSetHpgnArea(group, code);
}
void ko_set_latitude_value(hid_t group, double value, int& status) {
    // The real-valued setters pass the number on as it is, with no conversion of units or sign.
    status = koSetLatitudeValue(group, value);
}
void ko_set_longitude_value(hid_t group, double value, int& status) {
    status = koSetLongitudeValue(group, value);
}
void ko_set_ellipse(hid_t group, int code, int& status) {
    status = koSetEllipse(group, code);
}
void ko_set_major_r(hid_t group, double value, int& status) {
    status = koSetMajorR(group, value);
}
void ko_set_minor_r(hid_t group, double value, int& status) {
    status = koSetMinorR(group, value);
}
void ko_julian_to_calendar(int& era, int& year, int& month, int& day, int& hour, int& minute, int& second,
                           double julian, int& status) {
    // Starts as anno Domini so that era is defined even if the conversion fails before setting it;
    // the date parts are then whatever the library left in the caller's variables.
    bool ad = true;
    status = koJulianToCalendar(ad, year, month, day, hour, minute, second, julian);
    // Uses the same coding that ko_calendar_to_julian accepts, 0 before Christ and 1 otherwise, so
    // the era can be fed straight back into the reverse conversion.
    era = ad ? 1 : 0;
}

// ---- adapters ----
int kofAllocReadPropString(hid_t group, std::string_view name, int& count, int& length,
                           std::vector<char>& buffer) {
    // The adapters return the status as the function value instead of through a last argument, but
    // the name is still a model field and is trimmed like the others.
    const std::string n = ko_field_text(name);
    // The library receives the vector itself and can size it, so unlike ko_read_property_string no
    // prior query for count and length is needed; both come back along with the characters.
    return koAllocReadPropString(group, n.c_str(), count, length, buffer);
}
int kofReadMetadataText(hid_t group, std::string& text) {
    // The text comes back in a std::string, so its length need not be known beforehand. The three
    // readers below differ only in which text they fetch, and for all of them the returned status
    // must be checked before text is used.
    return koReadMetadataText(group, text);
}
int kofReadProfileText(hid_t group, std::string& text) {
    return koReadProfileText(group, text);
}
int kofReadSourceText(hid_t group, std::string& text) {
    return koReadSourceText(group, text);
}
int kofReadSpatialText(hid_t group, std::string& text) {
    return koReadSpatialText(group, text);
}

}  // namespace qel
