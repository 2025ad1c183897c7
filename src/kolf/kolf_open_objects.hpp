#pragma once
// The HDF5 objects still open in a file: counting, listing and closing them.
#include <hdf5.h>

#include <vector>

#include "kolf/kolf_types.hpp"

namespace qel {

inline constexpr int ko_object_name_size = 512;

// One open object: its identifier (64-bit, as HDF5 gives it), its kind
// (H5I_FILE 1, H5I_GROUP 2, H5I_DATATYPE 3, H5I_DATASPACE 4, H5I_DATASET 5,
// H5I_ATTR 6) and its path name, zero-terminated, cut to 511 characters.
struct KoOpenObjectInfo {
    hid_t id = H5I_INVALID_HID;
    int kind = 0;
    char name[ko_object_name_size] = {};
};

// count := number of objects of every kind open in the file; the count, or a
// negative status.
[[nodiscard]] int koGetNumOpenIdentifiers(hid_t file, int& count);
// Fills count records; -2 when the number of open objects is no longer
// count, -3 for an identifier of no valid kind, or HDF5's failing status.
[[nodiscard]] int koGetOpenIdentifiersInfo(hid_t file, int count, std::vector<KoOpenObjectInfo>& records);
// Closes every object still open in the file (the file among them), then
// empties the error list. 1, -2 when the objects cannot be counted, or the
// failing status of the listing.
[[nodiscard]] int kopCloseAllObjects(hid_t file);

}  // namespace qel
