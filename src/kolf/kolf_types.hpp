#pragma once
// Basic types and status codes of the model-data library.
//
// Every operation that can fail returns a 32-bit status: negative on failure,
// non-negative on success. Operations that create or open an HDF5 object hand
// back its identifier instead; HDF5 identifiers are 64-bit (hid_t) and are
// carried as such everywhere in the library, so no handle is ever truncated.
// A negative status that is not one of the codes below is the result of the
// HDF5 call that failed, passed on unchanged.
#include <hdf5.h>

#include <cstdint>

namespace qel {

// Status codes of the library (the families -40xx file, -41xx dataspace,
// -42xx datatype, -43xx dataset and index, -45xx mesh, -46xx grid).
inline constexpr int ko_failed = -1;              // failure without a code of its own
inline constexpr int ko_open_count_changed = -2;  // open-object count changed or unavailable
inline constexpr int ko_open_kind_unknown = -3;   // an open object of no recognised kind
inline constexpr int ko_not_hdf5 = -4001;         // not an HDF5 file, or cannot be probed
inline constexpr int ko_not_kolf = -4002;         // "File Type" missing or not "Kolf"
inline constexpr int ko_bad_dataspace = -4101;    // dataspace not simple, shape unreadable, wrong rank
inline constexpr int ko_bad_class = -4201;        // element class other than the one asked for
inline constexpr int ko_out_of_range = -4301;     // count or selection out of range
inline constexpr int ko_no_values = -4302;        // a time step with no values
inline constexpr int ko_bad_dataset = -4304;      // dataset missing or of unfitting shape/class
inline constexpr int ko_mesh_num_elems = -4501;
inline constexpr int ko_mesh_num_nodes = -4502;
inline constexpr int ko_not_mesh = -4503;
inline constexpr int ko_mesh_dataset = -4505;
inline constexpr int ko_grid_value = -4601;
inline constexpr int ko_grid_dims = -4602;
inline constexpr int ko_grid_extrusion = -4603;
inline constexpr int ko_grid_extrusion_count = -4604;
inline constexpr int ko_memory = -9901;  // allocation failed, list buffer too small

// The attribute that names a group's type.
inline constexpr const char* ko_grouptype_attr = "Grouptype";

}  // namespace qel
