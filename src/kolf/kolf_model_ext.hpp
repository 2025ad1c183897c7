/*
 * Declares free functions that read and write model data held in HDF5, grouped by the kind of
 * object stored. A call opens, finds or creates a group and hands back its hid_t; that handle then
 * goes to the setters, writers and readers of the same section. Data of unknown size takes two
 * calls: a query for counts or lengths, then a read into a buffer sized from the answer. No object
 * here carries state between calls; the handle, the step index and the stored content link them.
 * The kof functions at the end return an int instead of filling a status argument.
 */
#pragma once
// The rest of the model-side interface of the model-data library: one
// wrapper for every library operation that the model itself does not call
// (files and properties, groups, meshes, grids, cross sections, geometric
// paths, multi-dataset groups, datasets and time steps in pieces,
// coordinates and calendar), in the conventions of kolf_model.hpp: texts
// are fixed-length fields without their trailing blanks, flags 16-bit
// logicals, arrays the caller's buffers (a count larger than the buffer is
// refused with -4301 before the library is called), and the library's
// status, unchanged, in the last argument.
//
// Multi-string texts (the cross-section names and descriptions) carry count
// strings of the given length back to back; every one of them is stored.
// Time-step indices handed back arrive in the caller's 32-bit variable.
#include <hdf5.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kolf/kolf_model.hpp"

namespace qel {

// ---- files and library ----
void ko_get_library_version(float& version, int& status);
// The version is a float, so comparing it with a double literal can fail: 2.2f and 2.2 are
// different values. Compare with a float literal or against a range.
void ko_get_file_version(hid_t file, float& version, int& status);
// Under HDF5's default close behaviour a file stays open underneath while objects in it still have
// open ids, so this count helps to find handles that were not closed.
void ko_get_num_open_ids(hid_t file, int& count, int& status);
// Handles the caller still holds to objects in this file must not be used after this call, since
// HDF5 identifiers are plain integers and do not show that they have been closed.
void ko_close_all_objects(hid_t file, int& status);

// ---- properties ----
// Exactly one string: the text without its trailing blanks.
void ko_write_property_string(hid_t group, std::string_view name, std::string_view text, int& status);
// count decides how much is written, not the size of the span: count 4 with a span of 10 elements
// is accepted, while count 11 with the same span is refused.
void ko_write_property_int(hid_t group, std::string_view name, int count, std::span<const int> values,
                           int compression, int& status);
// Unsigned data needs its own function because a span of const int does not convert to a span of
// const unsigned; the element type is fixed at compile time.
void ko_write_property_u_int(hid_t group, std::string_view name, int count, std::span<const unsigned> values,
                             int compression, int& status);
void ko_write_property_double(hid_t group, std::string_view name, int count, std::span<const double> values,
                              int compression, int& status);
// The answer must go into a ko_logical variable. A bool or an int cannot bind to this reference,
// so a wrong flag type fails to compile instead of overwriting neighbouring memory.
void ko_does_property_exist(hid_t group, std::string_view name, ko_logical& exists, int& status);
// Call this before ko_read_property_string: it yields the two factors of the buffer size. With
// count 3 and length 40 the buffer needs 120 characters.
void ko_get_prop_str_length(hid_t group, std::string_view name, int& count, int& length, int& status);
// Ask for the type first when it is not known, because the property readers fix the element type
// in their signature and cannot adapt to what is stored.
void ko_get_property_type(hid_t group, std::string_view name, int& type, int& status);
// count slots of length characters into buffer.
void ko_read_property_string(hid_t group, std::string_view name, int count, int length,
                             std::span<char> buffer, int& status);
// The caller chooses count here and gets no corrected value back, since it is passed by value; it
// has to match the number of stored values the caller expects.
void ko_read_property_double(hid_t group, std::string_view name, int count, std::span<double> values,
                             int& status);
// There is no name argument: loc itself has to lead to the property group, and the handle to use
// for the property calls comes back in group.
void ko_open_property_group(hid_t loc, hid_t& group, int& status);

// ---- groups ----
void ko_get_group_path_size(hid_t object, int& length, int& status);
// length is the value from ko_get_group_path_size and is passed separately from the buffer, so a
// longer buffer may be reused for a shorter path.
void ko_get_group_path(hid_t object, int length, std::span<char> buffer, int& status);

// ---- meshes ----
void ko_create_mesh_group(hid_t loc, std::string_view path, hid_t& mesh, int& status);
// count and longest together give the buffer size for ko_get_mesh_group_paths; they describe the
// content at this moment, so query again after creating another mesh group.
void ko_get_num_mesh_groups(hid_t id, int& count, int& longest, int& status);
// The paths lie in equal slots, so path n, counted from zero, starts at character n * slotSize.
// Four paths in slots of 32 need 128 characters, and the third starts at offset 64.
void ko_get_mesh_group_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status);
// The element count is stored once here but passed again to the array writers below, so the caller
// has to keep using the same number for one mesh.
void ko_set_num_elements(hid_t mesh, int numElems, int& status);
// One type code stands for the whole mesh here, in place of the array of codes that
// ko_write_elem_types takes.
void ko_set_all_els_same_type(hid_t mesh, int type, int& status);
void ko_write_elem_types(hid_t mesh, int numElems, std::span<const int> types, int compression, int& status);
// ids is a table of numElems by maxNodes entries, whatever the real node count of an element: 100
// elements with room for 4 nodes take 400 ints.
void ko_write_elem_node_ids(hid_t mesh, int numElems, int maxNodes, std::span<const int> ids, int compression,
                            int& status);
void ko_set_num_nodes(hid_t mesh, int numNodes, int& status);
// Of the three coordinate writers only this one takes a compression argument; the ones for y and z
// have no storage choice of their own.
void ko_write_node_locations(hid_t mesh, int numNodes, std::span<const double> x, int compression,
                             int& status);
// numNodes must be the count used for x, because the coordinates of one node are matched by
// position across separate arrays.
void ko_write_node_loc_y(hid_t mesh, int numNodes, std::span<const double> y, int& status);
void ko_write_node_loc_z(hid_t mesh, int numNodes, std::span<const double> z, int& status);
void ko_get_num_elements(hid_t mesh, int& numElems, int& status);
// Tells which of the next two reads fits: a single code through ko_read_elem_types_one, or an
// array of numElems codes through ko_read_elem_types.
void ko_are_all_els_same_type(hid_t mesh, ko_logical& same, int& status);
void ko_read_elem_types_one(hid_t mesh, int& type, int& status);
void ko_read_elem_types(hid_t mesh, int numElems, std::span<int> types, int& status);
// This is the second factor of the table that ko_read_elem_node_ids fills, so it has to be known
// before that buffer is allocated.
void ko_get_max_nodes_in_elem(hid_t mesh, int& maxNodes, int& status);
// The buffer needs numElems * maxNodes ints. Work out that product in a type wider than int: 300
// million elements with 8 nodes give 2.4 billion, beyond the 32-bit limit of 2147483647.
void ko_read_elem_node_ids(hid_t mesh, int numElems, int maxNodes, std::span<int> ids, int& status);
void ko_get_num_nodes(hid_t mesh, int& numNodes, int& status);
void ko_read_node_loc_x(hid_t mesh, int numNodes, std::span<double> x, int& status);
void ko_read_node_loc_y(hid_t mesh, int numNodes, std::span<double> y, int& status);
void ko_read_node_loc_z(hid_t mesh, int numNodes, std::span<double> z, int& status);
// Creating and getting are separate calls for each of the mesh, node and element property groups;
// a reader of an existing file should use the get form, which does not ask for a new group.
void ko_create_mesh_prop_grp(hid_t mesh, hid_t& group, int& status);
void ko_get_mesh_prop_group(hid_t mesh, hid_t& group, int& status);
void ko_new_msh_node_prop_grp(hid_t mesh, hid_t& group, int& status);
void ko_get_msh_node_prop_grp(hid_t mesh, hid_t& group, int& status);
void ko_new_msh_elem_prop_grp(hid_t mesh, hid_t& group, int& status);
void ko_get_msh_elem_prop_grp(hid_t mesh, hid_t& group, int& status);

// ---- grids ----
void ko_create_grid_group(hid_t loc, std::string_view path, hid_t& grid, int& status);
void ko_get_num_grid_groups(hid_t id, int& count, int& longest, int& status);
// Uses the same slot layout as the mesh paths, with count and slotSize taken from
// ko_get_num_grid_groups.
void ko_get_grid_group_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status);
void ko_set_grid_type(hid_t grid, int type, int& status);
void ko_set_num_dimensions(hid_t grid, int numDimensions, int& status);
void ko_set_extrusion_type(hid_t grid, int type, int& status);
void ko_set_origin(hid_t grid, double x, double y, double z, int& status);
void ko_set_orientation(hid_t grid, int orientation, int& status);
void ko_set_bearing(hid_t grid, double angle, int& status);
void ko_set_dip(hid_t grid, double angle, int& status);
void ko_set_roll(hid_t grid, double angle, int& status);
void ko_set_comp_origin(hid_t grid, int value, int& status);
void ko_set_u_direction(hid_t grid, int value, int& status);
// The cell counts of the three directions are set one by one, so a grid is incomplete between
// these calls.
void ko_set_num_cells_i(hid_t grid, int n, int& status);
void ko_set_num_cells_j(hid_t grid, int n, int& status);
void ko_set_num_cells_k(hid_t grid, int n, int& status);
// n is the number of coordinates in this array and is passed on its own, not derived from the cell
// count; the caller has to keep the two consistent.
void ko_set_grid_coords_i(hid_t grid, int n, std::span<const double> values, int& status);
void ko_set_grid_coords_j(hid_t grid, int n, std::span<const double> values, int& status);
void ko_set_grid_coords_k(hid_t grid, int n, std::span<const double> values, int& status);
// numLayers and n are both ints and adjacent, so the compiler does not notice a swap. n is the
// length of values, and it need not equal numLayers.
void ko_write_extr_layer_data(hid_t grid, int numLayers, int n, std::span<const double> values, int& status);
void ko_get_grid_type(hid_t grid, int& value, int& status);
void ko_get_extrusion_type(hid_t grid, int& value, int& status);
void ko_get_num_dimensions(hid_t grid, int& value, int& status);
// The defined queries mark the optional settings. Ask before the matching getter, so that an unset
// origin is not confused with one stored as 0, 0, 0.
void ko_origin_defined(hid_t grid, ko_logical& defined, int& status);
void ko_get_origin(hid_t grid, double& x, double& y, double& z, int& status);
void ko_get_orientation(hid_t grid, int& value, int& status);
void ko_bearing_defined(hid_t grid, ko_logical& defined, int& status);
void ko_get_bearing(hid_t grid, double& angle, int& status);
void ko_dip_defined(hid_t grid, ko_logical& defined, int& status);
void ko_get_dip(hid_t grid, double& angle, int& status);
void ko_roll_defined(hid_t grid, ko_logical& defined, int& status);
void ko_get_roll(hid_t grid, double& angle, int& status);
void ko_comp_origin_defined(hid_t grid, ko_logical& defined, int& status);
void ko_get_comp_origin(hid_t grid, int& value, int& status);
void ko_u_direction_defined(hid_t grid, ko_logical& defined, int& status);
void ko_get_u_direction(hid_t grid, int& value, int& status);
void ko_get_num_cells_i(hid_t grid, int& value, int& status);
void ko_get_num_cells_j(hid_t grid, int& value, int& status);
void ko_get_num_cells_k(hid_t grid, int& value, int& status);
void ko_get_grid_coords_i(hid_t grid, int n, std::span<double> values, int& status);
void ko_get_grid_coords_j(hid_t grid, int n, std::span<double> values, int& status);
void ko_get_grid_coords_k(hid_t grid, int n, std::span<double> values, int& status);
void ko_get_extr_num_layers(hid_t grid, int& value, int& status);
// n is the length of the value array, which is a different quantity from the layer count returned
// by ko_get_extr_num_layers.
void ko_get_extrude_values(hid_t grid, int n, std::span<double> values, int& status);
void ko_create_grid_prop_grp(hid_t grid, hid_t& group, int& status);
void ko_get_grid_prop_group(hid_t grid, hid_t& group, int& status);
void ko_new_grid_cel_prop_grp(hid_t grid, hid_t& group, int& status);
void ko_get_grid_cel_prop_grp(hid_t grid, hid_t& group, int& status);
void ko_new_grid_nd_prop_grp(hid_t grid, hid_t& group, int& status);
void ko_get_grid_nd_prop_grp(hid_t grid, hid_t& group, int& status);

// ---- cross sections ----
void ko_create_xsecs_group(hid_t parent, std::string_view name, hid_t& group, int& status);
void ko_get_num_xsecs_groups(hid_t id, int& count, int& longest, int& status);
void ko_get_xsecs_group_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status);
void ko_new_xsecs_subgroups(hid_t group, int n, int compression, int& status);
void ko_get_num_xsecs(hid_t group, int& n, int& status);
void ko_write_num_line_props(hid_t group, int m, int compression, int& status);
void ko_read_num_line_props(hid_t group, int& m, int& status);
// The single count is stored uncompressed.
void ko_wr_num_ln_prop_enums(hid_t group, int k, int number, int& status);
void ko_rd_num_ln_prop_enums(hid_t group, int k, int& number, int& status);
// The status is the answer: non-negative when the group has point properties.
void ko_has_point_props(hid_t group, int& status);
void ko_write_cs_ids(hid_t group, int count, std::span<const int> values, int compression, int& status);
// In the cross-section readers count is a reference, so pass a variable and use its value after
// the call instead of assuming that it is unchanged.
void ko_read_cs_ids(hid_t group, int& count, std::span<int> values, int& status);
// text holds count * length characters with no separators: 3 names of length 20 make 60
// characters, the second starting at offset 20. Shorter names must be padded, or every later name
// shifts.
void ko_write_cs_names(hid_t group, int count, std::string_view text, int length, int& status);
// Both count and size are references and can change in the call, so keep the buffer's own capacity
// in the span and not in these variables.
void ko_read_cs_names(hid_t group, int& count, std::span<char> text, int& size, int& status);
// Yields the same count and size as the read but needs no buffer, so it can run first to decide
// how much to allocate.
void ko_get_cs_names_size(hid_t group, int& count, int& size, int& status);
void ko_write_reach_names(hid_t group, int count, std::string_view text, int length, int& status);
void ko_read_reach_names(hid_t group, int& count, std::span<char> text, int& size, int& status);
void ko_get_reach_names_size(hid_t group, int& count, int& size, int& status);
void ko_write_topo_ids(hid_t group, int count, std::string_view text, int length, int& status);
void ko_read_topo_ids(hid_t group, int& count, std::span<char> text, int& size, int& status);
void ko_get_topo_ids_size(hid_t group, int& count, int& size, int& status);
void ko_write_stations(hid_t group, int count, std::span<const double> values, int compression, int& status);
void ko_read_stations(hid_t group, int& count, std::span<double> values, int& status);
void ko_write_types(hid_t group, int count, std::span<const int> values, int compression, int& status);
void ko_read_types(hid_t group, int& count, std::span<int> values, int& status);
void ko_write_p_types(hid_t group, int count, std::span<const int> values, int compression, int& status);
void ko_read_p_types(hid_t group, int& count, std::span<int> values, int& status);
void ko_write_csdb_links(hid_t group, int count, std::span<const int> values, int compression, int& status);
void ko_read_csdb_links(hid_t group, int& count, std::span<int> values, int& status);
void ko_write_notes(hid_t group, int count, std::string_view text, int length, int& status);
void ko_read_notes(hid_t group, int& count, std::span<char> text, int& size, int& status);
void ko_get_notes_size(hid_t group, int& count, int& size, int& status);
// index picks the cross section and count is the length of this one array. Both are ints side by
// side, so a swap compiles without an error.
void ko_write_xsec_geom_x(hid_t group, int index, int count, std::span<const double> values, int compression,
                          int& status);
// Each coordinate array is read by its own call with its own count, so compare the counts before
// combining arrays of one index point by point.
void ko_read_xsec_geom_x(hid_t group, int index, int& count, std::span<double> values, int& status);
void ko_write_xsec_geom_y(hid_t group, int index, int count, std::span<const double> values, int compression,
                          int& status);
void ko_read_xsec_geom_y(hid_t group, int index, int& count, std::span<double> values, int& status);
void ko_write_xsec_geom_d(hid_t group, int index, int count, std::span<const double> values, int compression,
                          int& status);
void ko_read_xsec_geom_d(hid_t group, int index, int& count, std::span<double> values, int& status);
void ko_write_xsec_geom_z(hid_t group, int index, int count, std::span<const double> values, int compression,
                          int& status);
void ko_read_xsec_geom_z(hid_t group, int index, int& count, std::span<double> values, int& status);
void ko_write_line_prop_from(hid_t group, int index, int count, std::span<const double> values,
                             int compression, int& status);
void ko_read_line_prop_from(hid_t group, int index, int& count, std::span<double> values, int& status);
void ko_write_line_prop_to(hid_t group, int index, int count, std::span<const double> values, int compression,
                           int& status);
void ko_read_line_prop_to(hid_t group, int index, int& count, std::span<double> values, int& status);
void ko_write_line_prop_type(hid_t group, int index, int count, std::span<const int> values, int compression,
                             int& status);
void ko_read_line_prop_type(hid_t group, int index, int& count, std::span<int> values, int& status);
// Integer and floating values of line properties live in separate arrays with separate element
// types; this one takes ints, and ko_write_ln_prop_f_value takes doubles.
void ko_write_ln_prop_i_value(hid_t group, int index, int count, std::span<const int> values, int compression,
                              int& status);
void ko_read_ln_prop_i_value(hid_t group, int index, int& count, std::span<int> values, int& status);
void ko_write_ln_prop_f_value(hid_t group, int index, int count, std::span<const double> values,
                              int compression, int& status);
void ko_read_ln_prop_f_value(hid_t group, int index, int& count, std::span<double> values, int& status);
// No index here, unlike the from, to, type and value arrays above: ids, names, descriptions,
// categories and defaults are written once for the group, not per cross section.
void ko_write_line_prop_id(hid_t group, int count, std::span<const int> values, int compression, int& status);
void ko_read_line_prop_id(hid_t group, int& count, std::span<int> values, int& status);
void ko_write_line_prop_name(hid_t group, int count, std::string_view text, int length, int& status);
void ko_read_line_prop_name(hid_t group, int& count, std::span<char> text, int& size, int& status);
void ko_get_line_pname_size(hid_t group, int& count, int& size, int& status);
void ko_write_line_prop_desc(hid_t group, int count, std::string_view text, int length, int& status);
void ko_read_line_prop_desc(hid_t group, int& count, std::span<char> text, int& size, int& status);
void ko_get_ln_prop_desc_size(hid_t group, int& count, int& size, int& status);
void ko_wr_ln_prop_category(hid_t group, int count, std::span<const int> values, int compression,
                            int& status);
void ko_read_ln_prop_category(hid_t group, int& count, std::span<int> values, int& status);
void ko_wr_ln_prop_f_default(hid_t group, int count, std::span<const double> values, int compression,
                             int& status);
void ko_rd_ln_prop_f_default(hid_t group, int& count, std::span<double> values, int& status);
void ko_write_line_prop_excl(hid_t group, int count, std::span<const int> values, int compression,
                             int& status);
void ko_read_line_prop_excl(hid_t group, int& count, std::span<int> values, int& status);
// index selects one list among several in the group, so ids, values and names of one enumeration
// have to be written under the same index to be found together.
void ko_write_en_line_prop_id(hid_t group, int index, int count, std::span<const int> values, int compression,
                              int& status);
void ko_read_en_line_prop_id(hid_t group, int index, int& count, std::span<int> values, int& status);
void ko_write_en_line_prop_en(hid_t group, int index, int count, std::span<const int> values, int compression,
                              int& status);
void ko_read_en_line_prop_en(hid_t group, int index, int& count, std::span<int> values, int& status);
// Combines an index with the packed text layout: for one index, 5 names of length 16 form a text
// of 80 characters.
void ko_write_enum_line_pname(hid_t group, int index, int count, std::string_view text, int length,
                              int& status);
void ko_read_enum_line_pname(hid_t group, int index, int& count, std::span<char> text, int& size,
                             int& status);
// The size is asked per index, so an answer for one index must not be used to allocate for
// another.
void ko_get_en_ln_pname_size(hid_t group, int index, int& count, int& size, int& status);
// Measures are doubles while point property types are ints; the two arrays under one index are
// written by separate calls with separate counts.
void ko_write_pt_prop_measure(hid_t group, int index, int count, std::span<const double> values,
                              int compression, int& status);
void ko_read_pt_prop_measure(hid_t group, int index, int& count, std::span<double> values, int& status);
void ko_write_point_prop_type(hid_t group, int index, int count, std::span<const int> values, int compression,
                              int& status);
void ko_read_point_prop_type(hid_t group, int index, int& count, std::span<int> values, int& status);
void ko_write_point_prop_id(hid_t group, int count, std::span<const int> values, int compression,
                            int& status);
void ko_read_point_prop_id(hid_t group, int& count, std::span<int> values, int& status);
void ko_write_point_prop_name(hid_t group, int count, std::string_view text, int length, int& status);
void ko_read_point_prop_name(hid_t group, int& count, std::span<char> text, int& size, int& status);
void ko_get_point_pname_size(hid_t group, int& count, int& size, int& status);
void ko_write_point_prop_desc(hid_t group, int count, std::string_view text, int length, int& status);
void ko_read_point_prop_desc(hid_t group, int& count, std::span<char> text, int& size, int& status);
void ko_get_pt_prop_desc_size(hid_t group, int& count, int& size, int& status);
void ko_write_point_prop_excl(hid_t group, int count, std::span<const int> values, int compression,
                              int& status);
void ko_write_topo_names(hid_t group, int count, std::string_view text, int length, int& status);
void ko_read_topo_names(hid_t group, int& count, std::span<char> text, int& size, int& status);
void ko_get_topo_names_size(hid_t group, int& count, int& size, int& status);
void ko_write_topo_descs(hid_t group, int count, std::string_view text, int length, int& status);
void ko_read_topo_descs(hid_t group, int& count, std::span<char> text, int& size, int& status);
void ko_get_topo_descs_size(hid_t group, int& count, int& size, int& status);

// ---- geometric paths ----
void ko_get_num_gpath_groups(hid_t id, int& count, int& longest, int& status);
// Size the buffer as count * slotSize characters, using the count and longest path from
// ko_get_num_gpath_groups.
void ko_get_gpath_group_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status);
void ko_create_gpath_group(hid_t loc, std::string_view path, std::string_view guid, int compression,
                           hid_t& group, double nullValue, int& status);
// Writes one time for all paths at once, so locations holds numPaths * dimension doubles: 5 paths
// in 3 dimensions need 15.
void ko_write_particle_step(hid_t group, int dimension, double time, int numPaths,
                            std::span<const double> locations, int& status);
// Read this before using locations, since a coordinate equal to the null value stands for no
// position and must not enter distances or extents.
void ko_get_gpath_null_value(hid_t group, double& value, int& status);
void ko_get_num_particles(hid_t group, int& numPaths, int& status);
void ko_get_num_gpath_times(hid_t group, int& numTimes, int& status);
void ko_get_particle_dim(hid_t group, int& dimension, int& status);
// Get numTimes from ko_get_num_gpath_times first; times then needs one double per step.
void ko_read_geom_path_times(hid_t group, int numTimes, std::span<double> times, int& status);
// The dimension is not an argument, so take it from ko_get_particle_dim when sizing the buffer: 10
// paths in 3 dimensions need 30 doubles. Here the time is fixed and the paths run.
void ko_rd_part_locs_at_time(hid_t group, int timeIndex, int firstPath, int count, std::span<double> buffer,
                             int& status);
// The other direction of the same data: the path is fixed and count steps are read, so the third
// argument is a time index here and a path index in ko_rd_part_locs_at_time.
void ko_read_part_locs_at_ix(hid_t group, int pathIndex, int firstTime, int count, std::span<double> buffer,
                             int& status);
// The buffer grows by three factors, n paths, count times and the dimension: 4 paths over 10 times
// in 2 dimensions need 80 doubles.
void ko_read_part_locs_at_idx(hid_t group, int n, std::span<const int> pathIndices, int firstTime, int count,
                              std::span<double> buffer, int& status);

// ---- multi-dataset groups ----
void ko_setup_multi_dset_grp(std::string_view fileName, std::string_view path, std::string_view subPath,
                             std::string_view guid, int mode, hid_t& file, hid_t& group, int& status);
void ko_create_mult_dsets_grp(hid_t parent, std::string_view path, std::string_view guid, hid_t& group,
                              int& status);
void ko_get_num_multi_dsets(hid_t id, int& count, int& longest, int& status);
void ko_get_multi_dsets_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status);
// There is no length argument; the span is the only statement of how much room there is, so pass
// exactly the field meant to receive the text.
void ko_get_guid(hid_t group, std::span<char> text, int& status);
// Accepts the handle of a mesh or of a grid, although the name mentions only one of them.
void ko_find_dset_grp_for_msh(hid_t meshOrGrid, hid_t& group, int& status);

// ---- datasets and time steps ----
void ko_create_scal_dset_ext(hid_t parent, std::string_view path, std::string_view units,
                             std::string_view timeUnits, float fillValue, int compression, hid_t& group,
                             int& status);
// numValues is the new total per step, not the number of values added: to grow from 100 to 150
// values pass 150.
void ko_extend_scalar_dataset(hid_t group, int numValues, int& status);
// Takes a step index, not a time, so the step has to exist already. It suits steps whose range is
// known only after all their parts are written.
void ko_write_minmax_at_index(hid_t group, int step, float min, float max, int& status);
// min and max come from the caller and must describe exactly these values, since readers can fetch
// them later without looking at the values.
void ko_wr_scal_step_minmax(hid_t group, double time, int count, std::span<const float> values, float min,
                            float max, int& status);
// count comes before start, and both are ints, so a swap compiles. To write 1000 values in pieces
// of 400, use counts 400, 400 and 200 and advance start by 400 each time.
void ko_write_scal_vals_part(hid_t group, int step, int count, int start, std::span<const float> values,
                             int& status);
// values holds count * components floats: 1200 vectors with 2 components take 2400, so count is
// the number of vectors and not of floats.
void ko_write_vec_step_minmax(hid_t group, double time, int count, int components,
                              std::span<const float> values, float min, float max, int& status);
// Writes a rectangle of the step: components is how many are written per vector, and
// startComponent is the first of them. One component of 500 vectors is a piece of 500 floats.
void ko_write_vec_step_part(hid_t group, int step, int count, int components, int startValue,
                            int startComponent, std::span<const float> values, int& status);
// Has neither a time nor a step index, so which step the flags belong to follows from the order of
// calls on the group.
void ko_write_activity_step(hid_t group, int count, std::span<const unsigned char> flags, int& status);
// Names its step explicitly, unlike ko_write_activity_step, and so suits flags that arrive in
// pieces.
void ko_write_active_portion(hid_t group, int step, int count, int start,
                             std::span<const unsigned char> flags, int& status);
void ko_open_scalar_dataset(hid_t loc, hid_t& group, int& status);
void ko_open_vector_dataset(hid_t loc, hid_t& group, int& status);
void ko_write_group_reftime(hid_t group, double reftime, int& status);
// Ask this before ko_read_group_reftime, since a reference time is optional and a double of zero
// does not tell whether one was stored.
void ko_group_reftime_defined(hid_t group, ko_logical& defined, int& status);
void ko_read_group_reftime(hid_t group, double& reftime, int& status);
void ko_get_num_scalar_dsets(hid_t id, int& count, int& longest, int& status);
void ko_get_scalar_dset_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status);
void ko_get_num_vector_dsets(hid_t id, int& count, int& longest, int& status);
void ko_get_vector_dset_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status);
void ko_set_dataset_num_times(hid_t group, int n, int& status);
// indices and values run in parallel: values[n] goes to position indices[n], so both spans need at
// least count entries.
void ko_wr_scal_vals_at_ix(hid_t group, int step, int count, std::span<const int> indices,
                           std::span<const float> values, int& status);
// Gives the per-step number of values, the count to use when allocating for a whole step.
void ko_get_dset_num_values(hid_t group, int& n, int& status);
// The group's "Grouptype", the stored extent of its "Values" (slowest first)
// and their type as a ko_prop_* code.
void ko_get_values_layout(hid_t group, std::string& type, std::vector<long long>& dims, int& value_type,
                          int& status);
// filter := a filter the dataset's values are stored through that this
// program cannot apply ("<name> (filter <n>)"), empty when none.
void ko_get_values_missing_filter(hid_t group, std::string& filter, int& status);
// Activity flags are counted separately from values; size flag buffers from this number and not
// from ko_get_dset_num_values.
void ko_get_dset_num_active(hid_t group, int& n, int& status);
void ko_get_vec_dset_ncomps(hid_t group, int& nc, int& status);
// The room available is known from the span alone, as with ko_get_guid.
void ko_get_dset_time_units(hid_t group, std::span<char> text, int& status);
// One float per time step, so n is a number of steps and not a number of values.
void ko_read_dset_mins_float(hid_t group, int n, std::span<float> values, int& status);
void ko_read_dset_maxs_float(hid_t group, int n, std::span<float> values, int& status);
// Flags as 1 (active, any non-zero byte) or 0.
void ko_read_activity_step(hid_t group, int step, int count, std::span<int> flags, int& status);
// Follows one index through nSteps steps. Flags are read into ints but written from unsigned char,
// so the two directions cannot share a buffer.
void ko_rd_active_vals_at_ix(hid_t group, int index, int firstStep, int nSteps, std::span<int> flags,
                             int& status);
void ko_read_scal_vals_at_ix(hid_t group, int index, int firstStep, int nSteps, std::span<float> values,
                             int& status);
// Needs count * nSteps floats, not count: 3 indices over 20 steps fill 60.
void ko_read_scal_vals_at_idx(hid_t group, int count, std::span<const int> indices, int firstStep, int nSteps,
                              std::span<float> values, int& status);
// Although a single index is read, each step contributes all its components: 10 steps with 2
// components need 20 floats.
void ko_read_vec_vals_at_ix(hid_t group, int index, int firstStep, int nSteps, int components,
                            std::span<float> values, int& status);
void ko_write_dset_loc_ijk(hid_t group, int i, int j, int k, int& status);
void ko_read_dataset_location(hid_t group, int& code, int& status);
void ko_read_dset_location_ij(hid_t group, int& i, int& j, int& status);
void ko_read_dset_loc_ijk(hid_t group, int& i, int& j, int& k, int& status);
// Prepares a step without flags and hands back its index; pass that step on to
// ko_write_active_portion for the pieces.
void ko_init_active_step(hid_t group, int count, int& step, int& status);
// The range must be known before any value is given, as min and max are inputs here. The step
// handed back is the one to use in ko_write_vec_step_part.
void ko_init_vector_step(hid_t group, double time, int count, int components, float min, float max, int& step,
                         int& status);
// The scalar counterpart: reserves a step of count values and returns its index, after which
// ko_write_scal_vals_part supplies the data.
void ko_wr_scal_step_no_vals(hid_t group, double time, int count, float min, float max, int& step,
                             int& status);

// ---- coordinates and calendar ----
void ko_create_coord_group(hid_t file, hid_t& group, int& status);
void ko_read_local_coords(hid_t group, ko_logical& local, int& status);
void ko_get_horiz_datum(hid_t group, int& code, int& status);
// This is an integer code, while the coordinate itself comes from ko_get_latitude_value; the
// reference types keep the two from being mixed up when reading.
void ko_get_latitude(hid_t group, int& code, int& status);
void ko_get_longitude(hid_t group, int& code, int& status);
void ko_get_utm_zone(hid_t group, int& code, int& status);
void ko_get_spc_zone(hid_t group, int& code, int& status);
void ko_get_hpgn_area(hid_t group, int& code, int& status);
void ko_get_latitude_value(hid_t group, double& value, int& status);
void ko_get_longitude_value(hid_t group, double& value, int& status);
void ko_get_ellipse(hid_t group, int& code, int& status);
void ko_get_major_r(hid_t group, double& value, int& status);
void ko_get_minor_r(hid_t group, double& value, int& status);
void ko_set_horiz_datum(hid_t group, int code, int& status);
void ko_set_horiz_units(hid_t group, int code, int& status);
void ko_set_vert_datum(hid_t group, int code, int& status);
void ko_set_vert_units(hid_t group, int code, int& status);
// Takes a code, and the compiler offers no protection: a double such as 45.5 converts silently to
// 45. An actual coordinate belongs in ko_set_latitude_value.
void ko_set_latitude(hid_t group, int code, int& status);
void ko_set_longitude(hid_t group, int code, int& status);
void ko_set_utm_zone(hid_t group, int code, int& status);
void ko_set_spc_zone(hid_t group, int code, int& status);
void ko_set_hpgn_area(hid_t group, int code, int& status);
void ko_set_latitude_value(hid_t group, double value, int& status);
void ko_set_longitude_value(hid_t group, double value, int& status);
void ko_set_ellipse(hid_t group, int code, int& status);
void ko_set_major_r(hid_t group, double value, int& status);
void ko_set_minor_r(hid_t group, double value, int& status);
// era: 0 before Christ, 1 anno Domini.
void ko_julian_to_calendar(int& era, int& year, int& month, int& day, int& hour, int& minute, int& second,
                           double julian, int& status);

// ---- adapters for other users of the library (no wrapper) ----
// All strings of a string property in a buffer the call sizes.
int kofAllocReadPropString(hid_t group, std::string_view name, int& count, int& length,
                           std::vector<char>& buffer);
// The text readers take only a group and fill a std::string, which brings its own length, so no
// size query comes first. The result of the call is the returned int.
int kofReadMetadataText(hid_t group, std::string& text);
int kofReadProfileText(hid_t group, std::string& text);
int kofReadSourceText(hid_t group, std::string& text);
int kofReadSpatialText(hid_t group, std::string& text);

}  // namespace qel
