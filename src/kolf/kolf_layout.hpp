#pragma once
// The layout of a model-data file: the names of its root objects, group
// types, dataset-group attributes and members, and the storage rules
// (shape, chunking, filters) of property arrays and of the time-step
// datasets of a dataset group.
#include <hdf5.h>

#include "kolf/kolf_create_params.hpp"

namespace qel {

// ---- root of a file ----
inline constexpr const char* ko_file_type_name = "File Type";
inline constexpr const char* ko_file_type_value = "Kolf";
inline constexpr const char* ko_file_version_name = "File Version";
inline constexpr float ko_file_version = 2.0f;

// ---- "Grouptype" values ----
inline constexpr const char* ko_type_generic = "Generic";
inline constexpr const char* ko_type_material_sim = "Material Simulation";
inline constexpr const char* ko_type_station = "Station";
inline constexpr const char* ko_type_scalar = "DATASET SCALAR";
inline constexpr const char* ko_type_vector = "DATASET VECTOR";
inline constexpr const char* ko_type_properties = "PROPERTIES";
inline constexpr const char* ko_type_coordinates = "Coordinates";
inline constexpr const char* ko_type_multi_datasets = "MULTI DATASETS";
inline constexpr const char* ko_type_mesh = "MESH";
inline constexpr const char* ko_type_grid = "GRID";
inline constexpr const char* ko_type_geom_paths = "GEOMETRIC PATHS";
inline constexpr const char* ko_type_xsecs = "XSECS";
inline constexpr const char* ko_type_node_group = "NodeGroup";
inline constexpr const char* ko_type_elem_group = "ElemGroup";
inline constexpr const char* ko_type_geom_group = "GeomGroup";
inline constexpr const char* ko_type_line_group = "LineGroup";
inline constexpr const char* ko_type_point_group = "PointGroup";
inline constexpr const char* ko_type_profiles_group = "ProfilesGroup";
inline constexpr const char* ko_type_xsecs_group = "XSECSGroup";

// ---- attributes of a dataset group ----
inline constexpr const char* ko_attr_time_units = "TimeUnits";        // readers take at most 25 characters
inline constexpr const char* ko_attr_dataset_units = "DatasetUnits";  // readers take at most 100 characters
inline constexpr const char* ko_attr_compression = "DatasetCompression";
inline constexpr const char* ko_attr_extend_fill = "DatasetExtendFillValue";
inline constexpr const char* ko_attr_data_type = "Data Type";  // 0 float32, 1 double
inline constexpr const char* ko_attr_reftime = "Reftime";
inline constexpr const char* ko_attr_num_times = "NumTimes";
inline constexpr const char* ko_attr_location = "DatasetLocation";
inline constexpr const char* ko_attr_location_i = "DatasetLocationI";
inline constexpr const char* ko_attr_location_j = "DatasetLocationJ";
inline constexpr const char* ko_attr_location_k = "DatasetLocationK";
inline constexpr const char* ko_attr_local_coords = "LocalCoords";

// ---- members of a dataset group ----
inline constexpr const char* ko_member_times = "Times";
inline constexpr const char* ko_member_values = "Values";
inline constexpr const char* ko_member_mins = "Mins";
inline constexpr const char* ko_member_maxs = "Maxs";
inline constexpr const char* ko_member_active = "Active";
inline constexpr const char* ko_member_indices = "Indices";
inline constexpr const char* ko_member_properties = "PROPERTIES";
inline constexpr const char* ko_property_nullvalue = "nullvalue";

// Type codes reported for a property array.
inline constexpr int ko_prop_int = 1;
inline constexpr int ko_prop_float = 2;
inline constexpr int ko_prop_double = 3;
inline constexpr int ko_prop_string = 4;
inline constexpr int ko_prop_uint = 5;
inline constexpr int ko_prop_other = 11;

// ---- storage rules ----
inline constexpr hsize_t ko_series_chunk = 10;       // "Times", "Mins", "Maxs"
inline constexpr hsize_t ko_extend_chunk_cols = 50;  // extendible "Values": columns per chunk
inline constexpr int ko_string_array_level = 9;      // string property arrays

// A numeric property array of n values ({n} / {n}) at compression level
// `level` (-1 none, else a deflate level): contiguous without a filter for
// level -1 and for a positive level below 50 values; otherwise chunks of
// min(clamp(n / 100, 10, 1000), n) values (at least 1) deflated at the level.
[[nodiscard]] int kop_property_params(hsize_t n, int level, KopCreateParams& params);
// "Times", "Mins", "Maxs" of a new dataset group: {1} / {unlimited}, chunk
// {10}, deflate at the group's level unless it is -1.
[[nodiscard]] int kop_series_params(int level, KopCreateParams& params);
// "Values" (and "Active") of a new dataset group with n values per step: for
// nc = 0 (scalar) {1, n} / {unlimited, n} with chunk {1, n}, or when
// extendible {unlimited, unlimited} with chunk {1, min(n, 50)}; for a vector
// of nc components {1, n, nc} / {unlimited, n, nc} with chunk {1, n, nc}.
// -4302 for no values.
[[nodiscard]] int kop_values_params(hsize_t n, int nc, bool extendible, int level, KopCreateParams& params);

}  // namespace qel
