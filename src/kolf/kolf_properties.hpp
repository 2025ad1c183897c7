#pragma once
// Property arrays: named one-dimensional arrays of one element type stored
// as datasets in a group, usually the "PROPERTIES" group of a dataset, mesh
// or grid group. Numeric arrays are laid out by kop_property_params (the
// compression rule); string arrays hold count strings of one size, chunked
// whole and deflated at level 9.
#include <hdf5.h>

#include <vector>

#include "kolf/kolf_types.hpp"

namespace qel {

// ---- groups ----
// "PROPERTIES" directly below parent, created with its "Grouptype" when missing.
[[nodiscard]] hid_t koCreatePropertyGroup(hid_t parent, hid_t& group);
// The existing "PROPERTIES" below loc, or HDF5's status.
[[nodiscard]] hid_t koOpenPropertyGroup(hid_t loc, hid_t& group);

// ---- writers (a property of that name must not exist yet) ----
// count strings of length + 1 bytes each, back to back in strings.
[[nodiscard]] int koWritePropertyString(hid_t group, const char* name, int count, int length,
                                        const char* strings);
// count values at compression level (-1 none, else a deflate level 0 to 9).
[[nodiscard]] int koWritePropertyInt(hid_t group, const char* name, int count, const int* values,
                                     int compression);
[[nodiscard]] int koWritePropertyUInt(hid_t group, const char* name, int count, const unsigned* values,
                                      int compression);
[[nodiscard]] int koWritePropertyFloat(hid_t group, const char* name, int count, const float* values,
                                       int compression);
[[nodiscard]] int koWritePropertyDouble(hid_t group, const char* name, int count, const double* values,
                                        int compression);

// ---- probes ----
// exists := a dataset of that name opens below group; quiet. Returns 1.
[[nodiscard]] int koDoesPropertyExist(hid_t group, const char* name, bool& exists);
// count := the first extent; 1, -4101 for a shape that is not simple or
// unreadable, or HDF5's status when it cannot be opened.
[[nodiscard]] int koGetPropertyNumber(hid_t group, const char* name, int& count);
// String property: count := extent, size := stored string size; 1, -4201
// for another class, -4101 for a shape that is not one-dimensional.
[[nodiscard]] int koGetPropStringLength(hid_t group, const char* name, int& count, int& size);
// type := ko_prop_int, _float, _double, _string, _uint or _other; 1 or a status.
[[nodiscard]] int koGetPropertyType(hid_t group, const char* name, int& type);

// ---- readers: the whole property, exactly count values ----
// -4201 for another element class, -4304 for another shape or count.
[[nodiscard]] int koReadPropertyInt(hid_t group, const char* name, int count, int* values);
[[nodiscard]] int koReadPropertyUInt(hid_t group, const char* name, int count, unsigned* values);
[[nodiscard]] int koReadPropertyFloat(hid_t group, const char* name, int count, float* values);
[[nodiscard]] int koReadPropertyDouble(hid_t group, const char* name, int count, double* values);
// count strings into buffer, each occupying the stored size (which must not
// exceed length, else -4304) and ending with a zero byte.
[[nodiscard]] int koReadPropertyString(hid_t group, const char* name, int count, int length, char* buffer);
// Sizes the property, then reads it into buffer ((size + 1) x count bytes).
[[nodiscard]] int koAllocReadPropString(hid_t group, const char* name, int& count, int& size,
                                        std::vector<char>& buffer);

}  // namespace qel
