/*
 * Stores an id only after its open succeeds; -1 marks nothing to close.
 */
#include "io/kolf_handles.hpp"

#include "kolf/kolf_model.hpp"

namespace qel {

int kolf_handles::open_file(std::string_view name) {
    // Releases an earlier file and group before their ids are replaced.
    close();
    int status = 0;
    hid_t id = -1;
    ko_open_file(name, readonly, id, status);
    if (status >= 0) file = id;
    return status;
}

int kolf_handles::open_group(std::string_view path) {
    int status = 0;
    hid_t id = -1;
    ko_open_group(file, path, id, status);
    if (status >= 0) group = id;
    return status;
}

void kolf_handles::close() {
    int status = 0;
    if (group >= 0) ko_close_group(group, status);
    if (file >= 0) ko_close_file(file, status);
    // Makes the destructor's later close do nothing.
    group = -1;
    file = -1;
}

}  // namespace qel
