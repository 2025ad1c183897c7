#pragma once
// Probes of what the library stored: a dataset's layout, chunk and deflate
// level, and a group's "Grouptype".
#include <hdf5.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kolf/kolf_groups.hpp"
#include "support/test_command.hpp"

namespace qel::test {

struct stored_storage {
    H5D_layout_t layout;
    std::vector<hsize_t> chunk;
    int deflate;  // -1: no deflate filter
};

inline stored_storage storage_of(hid_t loc, const char* name) {
    stored_storage r{H5D_LAYOUT_ERROR, {}, -1};
    hid_t d = H5Dopen2(loc, name, H5P_DEFAULT);
    if (d < 0) return r;
    hid_t pl = H5Dget_create_plist(d);
    r.layout = H5Pget_layout(pl);
    if (r.layout == H5D_CHUNKED) {
        r.chunk.resize(3);
        r.chunk.resize(static_cast<std::size_t>(H5Pget_chunk(pl, 3, r.chunk.data())));
    }
    for (int i = 0; i < H5Pget_nfilters(pl); ++i) {
        unsigned flags = 0, cd[4] = {0};
        std::size_t ncd = 4;
        if (H5Pget_filter2(pl, static_cast<unsigned>(i), &flags, &ncd, cd, 0, nullptr, nullptr) ==
            H5Z_FILTER_DEFLATE)
            r.deflate = static_cast<int>(cd[0]);
    }
    H5Pclose(pl);
    H5Dclose(d);
    return r;
}

// "Grouptype" of the group at path below loc; "" when it has none or is missing.
inline std::string grouptype_of(hid_t loc, const char* path) {
    hid_t g = H5Gopen2(loc, path, H5P_DEFAULT);
    if (g < 0) return "<missing>";
    std::string t;
    if (kopGetGroupType(g, t) < 0) t.clear();
    H5Gclose(g);
    return t;
}

inline bool link_exists(hid_t loc, const char* path) {
    return H5Lexists(loc, path, H5P_DEFAULT) > 0;
}

// Output and exit code of a shell command the test runs on its own files.
inline std::string run_command(const std::string& command, int& exitCode) {
    return testfiles::run_command(command, exitCode);
}

}  // namespace qel::test
