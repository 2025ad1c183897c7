#pragma once
// Multi-dataset groups: the datasets of one mesh or grid kept together in a
// group of type "MULTI DATASETS" that carries the mesh's or grid's identity
// in its string dataset "Guid".
#include <hdf5.h>

#include <cstddef>

#include "kolf/kolf_types.hpp"

namespace qel {

inline constexpr const char* ko_guid_name = "Guid";
inline constexpr const char* ko_datasets_group = "Datasets";
inline constexpr int ko_guid_size = 37;  // 36 characters and the zero

// Creates (or opens) the group at path with "Grouptype" "MULTI DATASETS"
// (group := it, left open) and writes "Guid". The creation's negative
// status, or the status of the "Guid" write (negative when one exists).
[[nodiscard]] int koCreateMultiDsetsGroup(hid_t parent, const char* path, const char* guid, hid_t& group);
// "Guid" with its zero into text of size characters: -4304 when it needs
// more than 37 characters, -4301 when it does not fit the caller's field.
[[nodiscard]] int koGetGuid(hid_t group, char* text, std::size_t size);
// Sets a file and multi-dataset group up for writing. mode 1 starts a new
// file (replacing one of that name), mode 2 empties the target group, other
// modes keep what exists. A missing file is created; an existing file that
// cannot be opened read-write is left alone and its open status returned.
// The group at path must be "MULTI DATASETS" with this guid, else -1 (the
// file closed). With subPath the "Generic" subgroup below it is the result,
// else the group itself; both file and group are left open. 1 on success.
[[nodiscard]] int kopRebuildMultiDatasets(const char* fileName, const char* path, const char* subPath,
                                          const char* guid, int mode, hid_t& file, hid_t& group, bool inCore);
[[nodiscard]] int koSetupMultiDatasetGroup(const char* fileName, const char* path, const char* subPath,
                                           const char* guid, int mode, hid_t& file, hid_t& group);
// The "Datasets" group of a "MESH" or "GRID" group, created (with the
// mesh's "PROPERTIES/Guid" when it has one) when missing; -1 for another group.
[[nodiscard]] hid_t koFindDsetGroupForMesh(hid_t meshOrGrid, hid_t& group);

}  // namespace qel
