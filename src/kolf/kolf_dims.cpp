// Shape queries of datasets and dataspaces.
#include <new>

#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

// Reads the rank and the current and maximum extents of a dataspace, reached directly or through a
// dataset opened by name. A positive result is the rank, and a negative one is a failure.
int kopGetDataspaceDims(hid_t space, int& rank, std::vector<hsize_t>& dims, std::vector<hsize_t>& maxDims) {
    rank = H5Sget_simple_extent_ndims(space);
    // A scalar dataspace has rank 0 and returns 0 with both vectors untouched, so callers must
    // check rank before indexing.
    if (rank <= 0) return rank;
    try {
        dims.assign(static_cast<std::size_t>(rank), 0);
        maxDims.assign(static_cast<std::size_t>(rank), 0);
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    return H5Sget_simple_extent_dims(space, dims.data(), maxDims.data());
}

int kopGetDatasetDims(hid_t loc, const char* name, int& rank, std::vector<hsize_t>& dims,
                      std::vector<hsize_t>& maxDims) {
    kop_handle dset(H5Dopen2(loc, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return ko_failed;
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok()) return ko_failed;
    return kopGetDataspaceDims(space.get(), rank, dims, maxDims);
}

void kopFreeDims(std::vector<hsize_t>& dims, std::vector<hsize_t>& maxDims) {
    dims = {};
    maxDims = {};
}

}  // namespace qel
