#pragma once
// How a reader holds a model-data file and one group of it: both are opened
// inside one call and closed again before it returns (also when the run
// ends with an error on the way), group first, then file.
//
//   kolf_handles h;
//   if (h.open_file(file) < 0) ...;          // read-only
//   if (h.open_group(path) < 0) ...;
//   ko_read_...(h.group, ...);
//   h.close();
#include <hdf5.h>

#include <string_view>

namespace qel {

class kolf_handles {
public:
    kolf_handles() = default;
    kolf_handles(const kolf_handles&) = delete;
    kolf_handles& operator=(const kolf_handles&) = delete;
    ~kolf_handles() { close(); }

    // Open the file read-only / the group at path in it; the library's status.
    int open_file(std::string_view file);
    int open_group(std::string_view path);
    // Closes what is open, group first; safe to call twice.
    void close();

    hid_t file = -1;
    hid_t group = -1;
};

}  // namespace qel
