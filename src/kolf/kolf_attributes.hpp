#pragma once
// Fixed-length string datasets and the string, integer and real attributes
// of the model-data library. Strings are stored as copies of H5T_C_S1,
// zero-terminated, of size text length + 1.
#include <hdf5.h>

#include <string>
#include <vector>

#include "kolf/kolf_types.hpp"

namespace qel {

// ---- string datasets ----
// One-element string dataset (fixed or variable length); text is cut at its
// first zero byte.
// -4101 for a dataspace of more than one dimension, -4301 for more than one string.
[[nodiscard]] int kopReadStringDataset(hid_t loc, const char* name, std::string& text);
[[nodiscard]] int kopWriteStringDataset(hid_t loc, const char* name, const char* text);
// count strings of length + 1 bytes each, back to back in data; one chunk of
// count strings, deflate level 9.
[[nodiscard]] int kopWriteStringArray(hid_t loc, const char* name, int count, int length, const char* data);

// ---- attributes ----
// exists := the attribute can be found; probes quietly. Returns 1, or the
// failing status when loc is not a valid location.
[[nodiscard]] int kopDoesAttributeExist(hid_t loc, const char* name, bool& exists);
// count strings (a scalar attribute with count 1, or a one-dimensional one of
// count strings), fixed or variable length; each cut at its first zero byte.
[[nodiscard]] int kopReadStringAttribute(hid_t loc, const char* name, int count,
                                         std::vector<std::string>& texts);
// The strings of an attribute (`attr`) or dataset (`!attr`) `obj` stored as
// variable-length strings (as other tools write them by default): count
// strings of the file type `ftype` into texts.
[[nodiscard]] int kopReadVarStrings(hid_t obj, bool attr, hid_t ftype, int count,
                                    std::vector<std::string>& texts);
// count values; -4201 class, -4101 not one-dimensional, -4301 another count.
// The float reader gives -1 for an absent attribute without recording it.
[[nodiscard]] int kopReadIntAttribute(hid_t loc, const char* name, int count, int* values);
[[nodiscard]] int kopReadFloatAttribute(hid_t loc, const char* name, int count, float* values);
[[nodiscard]] int kopReadDoubleAttribute(hid_t loc, const char* name, int count, double* values);
[[nodiscard]] int kopWriteStringAttribute(hid_t loc, const char* name, const char* text);
// Rewrites an existing attribute in place when it holds count values (else
// -4301, the attribute unchanged); otherwise creates it.
[[nodiscard]] int kopWriteIntAttribute(hid_t loc, const char* name, int count, const int* values);
// Always create: an existing attribute makes the creation fail and stays as it was.
[[nodiscard]] int kopWriteFloatAttribute(hid_t loc, const char* name, int count, const float* values);
[[nodiscard]] int kopWriteDoubleAttribute(hid_t loc, const char* name, int count, const double* values);

}  // namespace qel
