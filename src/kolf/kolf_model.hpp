#pragma once
// The model's interface to the model-data library. Every routine of the
// model that reads or writes a model-data file goes through these wrappers,
// written in the model's conventions: texts are fixed-length fields whose
// trailing blanks are not part of the text, yes/no flags are 16-bit logicals
// (0 false, anything else true), arrays are the caller's buffers (a count
// larger than the buffer is refused with -4301 before the library is
// called), and the library's 32-bit status comes back in the last argument,
// unchanged: negative on failure, the identifier for what is opened or created.
//
// Exception: a time-step write that fails is never handed back as a status
// the caller might pass over; it ends the run through diag_error, naming the
// dataset group, the time and the library's status.
//
// Single thread of control only; the wrappers keep no state.
#include <hdf5.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qel {

// ---- kolf_flags ----
using ko_logical = std::int16_t;
inline constexpr ko_logical readonly = -1;  // true, all 16 bits set
inline constexpr ko_logical readwrite = 0;  // false

// The text a field carries: the field without its trailing blanks, cut at a
// zero byte. Leading and embedded blanks stay.
std::string ko_field_text(std::string_view field);

// ---- library ----
void ko_initialize(int& status);
// Closes every HDF5 object still open and the HDF5 library itself; status 0.
void ko_close_all(int& status);

// ---- files ----
// compressed: the file's datasets are to be compressed; it never uses again
// the room an object gives up (koCreateFileKeepingFreedRoom).
void ko_create_file(std::string_view name, ko_logical overwrite, hid_t& file, int& status,
                    bool compressed = false);
void ko_open_file(std::string_view name, ko_logical readOnly, hid_t& file, int& status);
// Why ko_open_file could not open name for reading (see koOpenFailure).
std::string ko_open_failure(std::string_view name);
void ko_close_file(hid_t file, int& status);
// For writers: opens name read-write when a file of that name exists (a
// failure is returned, the file left as it was), else creates it. A file is
// created only when none exists, so nothing is ever overwritten; compressed
// as for ko_create_file.
void ko_open_or_create_file(std::string_view name, hid_t& file, int& status, bool compressed = false);

// ---- groups ----
void ko_create_generic_group(hid_t parent, std::string_view path, hid_t& group, int& status);
void ko_open_group(hid_t parent, std::string_view path, hid_t& group, int& status);
void ko_close_group(hid_t group, int& status);

// ---- properties ----
void ko_create_property_group(hid_t parent, hid_t& group, int& status);
void ko_write_property_float(hid_t group, std::string_view name, int count, std::span<const float> values,
                             int compression, int& status);
void ko_get_property_number(hid_t group, std::string_view name, int& count, int& status);
void ko_read_property_int(hid_t group, std::string_view name, int count, std::span<int> values, int& status);
void ko_read_property_float(hid_t group, std::string_view name, int count, std::span<float> values,
                            int& status);

// ---- datasets ----
void ko_create_scalar_dataset(hid_t parent, std::string_view path, std::string_view units,
                              std::string_view timeUnits, int compression, hid_t& group, int& status);
void ko_create_vector_dataset(hid_t parent, std::string_view path, std::string_view units,
                              std::string_view timeUnits, int compression, hid_t& group, int& status);
void ko_write_scalar_timestep(hid_t group, double time, int count, std::span<const float> values,
                              int& status);
// values hold count x components reals, the components of one value together.
void ko_write_vector_timestep(hid_t group, double time, int count, int components,
                              std::span<const float> values, int& status);
void ko_write_reftime(hid_t group, double reftime, int& status);
void ko_read_reftime(hid_t group, double& reftime, int& status);
void ko_get_dataset_num_times(hid_t group, int& n, int& status);
void ko_read_dataset_times(hid_t group, int n, std::span<double> times, int& status);
void ko_read_scalar_vals_step(hid_t group, int step, int count, std::span<float> values, int& status);
void ko_read_vector_vals_step(hid_t group, int step, int count, int components, std::span<float> values,
                              int& status);
void ko_write_dset_location(hid_t group, int code, int& status);
void ko_write_dset_loc_ij(hid_t group, int i, int j, int& status);
void ko_write_local_coords(hid_t group, int& status);

// ---- coordinates and calendar ----
void ko_open_coordinate_group(hid_t file, hid_t& group, int& status);
void ko_get_horiz_units(hid_t group, int& code, int& status);
void ko_get_vert_datum(hid_t group, int& code, int& status);
void ko_get_vert_units(hid_t group, int& code, int& status);
void ko_get_wkt_string_size(hid_t group, int& length, int& status);
// The WKT text with its zero into the caller's field; -4301 (the field
// untouched) when the field is shorter than the text plus its zero.
void ko_get_wkt(hid_t group, std::span<char> text, int& status);
void ko_get_coord_version(hid_t group, int& version, int& status);
// era: 0 before Christ, anything else anno Domini.
void ko_calendar_to_julian(int era, int year, int month, int day, int hour, int minute, int second,
                           double& julian, int& status);

}  // namespace qel
