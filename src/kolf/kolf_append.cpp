// Appending values at the end of one dimension of an extendible dataset.
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

namespace {

// Appends a block of `counts` (rank values; counts[grow] new entries along
// dimension `grow`, the others equal to the stored extents) after the stored
// end of dimension `grow`.
int append(hid_t loc, const char* name, int rank, int grow, const hsize_t* counts, H5T_class_t cls,
           hid_t memType, bool honour_suppression, const void* buffer) {
    // Every check comes before the first change to the dataset, so a block with a wrong rank,
    // shape or class is refused with the stored data untouched.
    kop_handle dset(H5Dopen2(loc, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return kop_status(dset.get());
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok()) return kop_status(space.get());
    int frank = 0;
    std::vector<hsize_t> dims, maxDims;
    int st = kopGetDataspaceDims(space.get(), frank, dims, maxDims);
    if (st < 0) return st;
    if (frank != rank) return ko_bad_dataset;
    // Only the growing dimension may differ in size. Appending 2 rows to a 10 x 4 dataset needs
    // counts {2, 4}; {2, 3} is refused.
    for (int k = 0; k < rank; ++k)
        if (k != grow && counts[k] != dims[k]) return ko_bad_dataset;
    // The first test keeps the sum in the second from wrapping around. With 10 entries stored and
    // a maximum of 12, appending 5 is refused because 15 exceeds 12; an unlimited dimension has
    // the largest hsize_t as its maximum and passes.
    if (counts[grow] > ~hsize_t{0} - dims[grow] || dims[grow] + counts[grow] > maxDims[grow])
        return ko_bad_dataset;
    {
        // Only the type class is compared, not the width: HDF5 converts between float and double
        // during the write, so doubles can be appended to a single-precision dataset.
        kop_handle type(H5Dget_type(dset.get()), H5Tclose);
        if (!type.ok() || H5Tget_class(type.get()) != cls) return ko_bad_dataset;
    }
    // A write held back leaves the dataset as it was.
    if (honour_suppression && kop_writes_suppressed()) return 0;

    std::vector<hsize_t> extent = dims, start(static_cast<std::size_t>(rank), 0);
    extent[grow] = dims[grow] + counts[grow];
    start[grow] = dims[grow];
    // The extent must grow before the selection is made, because a write cannot reach beyond the
    // current extent.
    if (H5Dset_extent(dset.get(), extent.data()) < 0) return ko_bad_dataset;
    // The dataspace fetched earlier still describes the old extent, so it is fetched again before
    // selecting.
    space = kop_handle(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok()) return kop_status(space.get());
    // Selects just the new block. Adding 2 columns to a 4 x 10 dataset gives start {0, 10} and
    // counts {4, 2}.
    herr_t sel = H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start.data(), nullptr, counts, nullptr);
    if (sel < 0) return sel;
    kop_handle mem(H5Screate_simple(rank, counts, nullptr), H5Sclose);
    if (!mem.ok()) return kop_status(mem.get());
    return kop_write_closed(dset, H5Dwrite(dset.get(), memType, mem.get(), space.get(), H5P_DEFAULT, buffer));
}

}  // namespace

int kopAppendDset1DDouble(hid_t loc, const char* name, hsize_t n, const double* buffer) {
    // Only the one-dimensional double and float appends obey write suppression; the other wrappers
    // pass false and write regardless.
    return append(loc, name, 1, 0, &n, H5T_FLOAT, H5T_NATIVE_DOUBLE, true, buffer);
}

int kopAppendDset1DFloat(hid_t loc, const char* name, hsize_t n, const float* buffer) {
    return append(loc, name, 1, 0, &n, H5T_FLOAT, H5T_NATIVE_FLOAT, true, buffer);
}

int kopAppendDset1DInt(hid_t loc, const char* name, hsize_t n, const int* buffer) {
    return append(loc, name, 1, 0, &n, H5T_INTEGER, H5T_NATIVE_INT, false, buffer);
}

int kopAppendDset2DFloatRows(hid_t loc, const char* name, hsize_t rows, hsize_t columns,
                             const float* buffer) {
    const hsize_t counts[2] = {rows, columns};
    return append(loc, name, 2, 0, counts, H5T_FLOAT, H5T_NATIVE_FLOAT, false, buffer);
}

int kopAppendDset2DDoubleRows(hid_t loc, const char* name, hsize_t rows, hsize_t columns,
                              const double* buffer) {
    const hsize_t counts[2] = {rows, columns};
    return append(loc, name, 2, 0, counts, H5T_FLOAT, H5T_NATIVE_DOUBLE, false, buffer);
}

int kopAppendDset2DDoubleCols(hid_t loc, const char* name, hsize_t columns, hsize_t rows,
                              const double* buffer) {
    // The parameters name columns first, but counts follows the stored order, rows first. The
    // buffer is therefore read row by row: all new columns of row 0, then those of row 1.
    const hsize_t counts[2] = {rows, columns};
    return append(loc, name, 2, 1, counts, H5T_FLOAT, H5T_NATIVE_DOUBLE, false, buffer);
}

int kopAppendDset3DDouble(hid_t loc, const char* name, hsize_t slabs, hsize_t d1, hsize_t d2,
                          const double* buffer) {
    const hsize_t counts[3] = {slabs, d1, d2};
    return append(loc, name, 3, 0, counts, H5T_FLOAT, H5T_NATIVE_DOUBLE, false, buffer);
}

int kopAppendDset3DFloat(hid_t loc, const char* name, hsize_t slabs, hsize_t d1, hsize_t d2,
                         const float* buffer) {
    const hsize_t counts[3] = {slabs, d1, d2};
    return append(loc, name, 3, 0, counts, H5T_FLOAT, H5T_NATIVE_FLOAT, false, buffer);
}

int kopAppendDset2DCharRows(hid_t loc, const char* name, hsize_t rows, hsize_t columns,
                            const unsigned char* buffer) {
    const hsize_t counts[2] = {rows, columns};
    // The dataset must be of integer class; a dataset of HDF5 strings is refused.
    return append(loc, name, 2, 0, counts, H5T_INTEGER, H5T_NATIVE_UCHAR, false, buffer);
}

}  // namespace qel
