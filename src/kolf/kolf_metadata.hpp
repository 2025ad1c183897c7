#pragma once
// Metadata of a file or group as tagged text. A "Metadata" group (written
// by other programs; every member optional) is read and returned as one
// text with a tag around each item, items copied as stored.
#include <hdf5.h>

#include <string>

#include "kolf/kolf_types.hpp"

namespace qel {

// The "Metadata" group below loc as "<metadata>...</metadata>". The open
// status of the group (negative when it is missing, text then unchanged),
// else a non-negative status; missing members leave their tags empty.
[[nodiscard]] int koReadMetadataText(hid_t loc, std::string& text);
// The subgroups "Profile", "Source" and "Spatial" of an open "Metadata" group.
[[nodiscard]] int koReadProfileText(hid_t metadata, std::string& text);
[[nodiscard]] int koReadSourceText(hid_t metadata, std::string& text);
// A bound that is missing gives an empty item.
[[nodiscard]] int koReadSpatialText(hid_t metadata, std::string& text);

}  // namespace qel
