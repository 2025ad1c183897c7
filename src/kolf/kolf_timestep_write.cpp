// Time-step module: box, union and point access, and appending time steps.
#include <new>

#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf/kolf_storage.hpp"
#include "kolf/kolf_timestep.hpp"

namespace qel {

namespace {

// Gives boxes, unions of boxes and point lists of a dataset direct access, and adds steps at the
// end of datasets. The append and extend entry points pack their counts into an array and go
// through append_steps, which finds the first free step, checks shape and class, enlarges the
// extent if needed and writes one hyperslab. Union and point access first build a file selection
// with kotSelectBoxes or kotSelectPoints, then move the data through access_selection with a flat
// memory buffer. Each entry point opens the dataset by name and holds its HDF5 identifiers in
// kop_handle objects.
bool class_is(hid_t dset, H5T_class_t cls) {
    kop_handle type(H5Dget_type(dset), H5Tclose);
    return type.ok() && H5Tget_class(type.get()) == cls;
}

// Appends (or, with data null, only extends by) counts[0] entries of the
// first dimension after its adjusted extent (decrement on); the other counts
// must equal the stored extents. The extent never shrinks.
int append_steps(hid_t group, const char* name, int rank, const hsize_t* counts, H5T_class_t cls,
                 hid_t memType, const void* data) {
    kop_handle dset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return kop_status(dset.get());
    {
        kop_handle space(H5Dget_space(dset.get()), H5Sclose);
        if (!space.ok()) return kop_status(space.get());
        if (H5Sis_simple(space.get()) <= 0) return ko_bad_dataset;
    }
    int frank = 0;
    std::vector<hsize_t> dims, maxDims;
    // Gives the first extent with "NumTimes" taken into account. With 10 stored steps and
    // "NumTimes" 8, dims[0] is min(10, 7) = 7, so step 7 is the next to be written.
    int st = kotGetSimpleDataspaceInfoFromName(group, name, true, frank, dims, maxDims);
    if (st < 0) return st;
    if (frank != rank) return ko_bad_dataset;
    // The unadjusted extents are needed as well: the new extent is built from them, so that steps
    // beyond the adjusted end are not cut off.
    std::vector<hsize_t> stored;
    {
        int srank = 0;
        std::vector<hsize_t> smax;
        kop_handle space(H5Dget_space(dset.get()), H5Sclose);
        if (!space.ok() || kopGetDataspaceDims(space.get(), srank, stored, smax) < 0 || srank != rank)
            return ko_bad_dataset;
    }
    const hsize_t e = dims[0];
    // The first test keeps e + counts[0] from wrapping round, which would let a huge count pass
    // the second. An unlimited maximum is the largest hsize_t value, so it lets through any sum
    // that did not wrap.
    if (counts[0] > ~hsize_t{0} - e || e + counts[0] > maxDims[0]) return ko_bad_dataset;
    for (int k = 1; k < rank; ++k)
        if (counts[k] != stored[k]) return ko_bad_dataset;
    if (!class_is(dset.get(), cls)) return ko_bad_dataset;
    // Comes after the shape and class checks, so a misfit is reported even while writes are
    // suppressed. It comes before the extent changes, so a suppressed append leaves the dataset as
    // it was. A pure extension (data null) is not held back.
    if (data != nullptr && kop_writes_suppressed()) return 0;

    std::vector<hsize_t> extent = stored;
    // With 10 stored steps, e = 7 and one new step, the end is 8 and the extent stays 10. With 7
    // stored steps it grows to 8.
    if (e + counts[0] > extent[0]) extent[0] = e + counts[0];
    herr_t ext = H5Dset_extent(dset.get(), extent.data());
    if (ext < 0) return ko_bad_dataset;
    if (data == nullptr) return ext;

    // The dataspace must be fetched after H5Dset_extent: one obtained earlier still describes the
    // old extent, and the new steps would lie outside it.
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok()) return kop_status(space.get());
    std::vector<hsize_t> start(static_cast<std::size_t>(rank), 0);
    // The hyperslab starts at the adjusted end in the first dimension and at 0 in the others,
    // which it covers in full because their counts equal the stored extents.
    start[0] = e;
    herr_t sel = H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start.data(), nullptr, counts, nullptr);
    if (sel < 0) return sel;
    kop_handle mem(H5Screate_simple(rank, counts, nullptr), H5Sclose);
    if (!mem.ok()) return kop_status(mem.get());
    return kop_write_closed(dset, H5Dwrite(dset.get(), memType, mem.get(), space.get(), H5P_DEFAULT, data));
}

}  // namespace

// Works on the stored extents; "NumTimes" plays no part in where the box goes. Both dimensions may
// grow, each up to its own maximum, and all checks come before the extent is changed.
int kotWriteDset2DFloatPart(hid_t group, const char* name, hsize_t rowStart, hsize_t nRows, hsize_t colStart,
                            hsize_t nCols, const float* data) {
    kop_handle dset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return kop_status(dset.get());
    if (!class_is(dset.get(), H5T_FLOAT)) return ko_bad_dataset;
    int rank = 0;
    std::vector<hsize_t> stored, maxDims;
    {
        kop_handle space(H5Dget_space(dset.get()), H5Sclose);
        if (!space.ok() || kopGetDataspaceDims(space.get(), rank, stored, maxDims) < 0 || rank != 2)
            return ko_bad_dataset;
    }
    const hsize_t start[2] = {rowStart, colStart}, count[2] = {nRows, nCols};
    std::vector<hsize_t> extent = stored;
    bool grow = false;
    for (int k = 0; k < 2; ++k) {
        // Rejects a box whose end would wrap round. A start of 2^64 - 2 with a count of 2 would
        // otherwise give an end of 0 and look as if it fitted.
        if (count[k] > ~hsize_t{0} - start[k]) return ko_bad_dataset;
        const hsize_t end = start[k] + count[k];
        // The end is exclusive. With 10 stored rows, start 8 and count 4 give end 12, so the
        // extent becomes 12; start 6 and count 4 give 10 and need no growth.
        if (end <= stored[k]) continue;
        if (end > maxDims[k]) return ko_bad_dataset;
        extent[k] = end;
        grow = true;
    }
    if (grow && H5Dset_extent(dset.get(), extent.data()) < 0) return ko_bad_dataset;
    // Fetched only now, so that the selection is made against the grown extent.
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok()) return kop_status(space.get());
    herr_t sel = H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr);
    if (sel < 0) return sel;
    kop_handle mem(H5Screate_simple(2, count, nullptr), H5Sclose);
    if (!mem.ok()) return kop_status(mem.get());
    return kop_write_closed(
        dset, H5Dwrite(dset.get(), H5T_NATIVE_FLOAT, mem.get(), space.get(), H5P_DEFAULT, data));
}

// The boxes are joined with OR, so an element covered by several boxes is selected once. Rows 0-1
// and rows 1-2 of the same three columns select 9 elements, not 12, and a buffer for the union
// must be counted that way.
int kotSelectBoxes(hid_t dataset, int n, const hsize_t* rowStarts, const hsize_t* rowCounts,
                   const hsize_t* colStarts, const hsize_t* colCounts, hid_t& space) {
    space = H5I_INVALID_HID;
    if (n <= 0) return ko_out_of_range;
    kop_handle s(H5Dget_space(dataset), H5Sclose);
    if (!s.ok()) return kop_status(s.get());
    if (H5Sget_simple_extent_ndims(s.get()) != 2) return ko_out_of_range;
    // A fresh dataspace has all its elements selected; without clearing that, joining boxes to it
    // would leave everything selected.
    if (H5Sselect_none(s.get()) < 0) return ko_out_of_range;
    for (int b = 0; b < n; ++b) {
        const hsize_t start[2] = {rowStarts[b], colStarts[b]}, count[2] = {rowCounts[b], colCounts[b]};
        if (H5Sselect_hyperslab(s.get(), H5S_SELECT_OR, start, nullptr, count, nullptr) < 0)
            return ko_out_of_range;
    }
    // Selecting a hyperslab does not check it against the extent, so a box that sticks out is
    // found here.
    if (H5Sselect_valid(s.get()) <= 0) return ko_out_of_range;
    // Ownership passes to the caller. On the earlier returns the handle closes the dataspace and
    // space stays invalid.
    space = s.release();
    return 1;
}

// The coordinates array must hold nPoints * rank values. An empty list and a rank other than the
// dataset's are both refused as out of range.
int kotSelectPoints(hid_t dataset, int rank, hsize_t nPoints, const hsize_t* coordinates, hid_t& space) {
    space = H5I_INVALID_HID;
    kop_handle s(H5Dget_space(dataset), H5Sclose);
    if (!s.ok()) return kop_status(s.get());
    if (H5Sget_simple_extent_ndims(s.get()) != rank || nPoints == 0) return ko_out_of_range;
    if (H5Sselect_elements(s.get(), H5S_SELECT_SET, nPoints, coordinates) < 0) return ko_out_of_range;
    if (H5Sselect_valid(s.get()) <= 0) return ko_out_of_range;
    space = s.release();
    return 1;
}

namespace {

// The memory side is one-dimensional, with as many elements as the file selection, so data is a
// packed buffer. For boxes it follows the file's row-by-row order, for points the order of the
// list.
int access_selection(hid_t dset, hid_t fileSpace, bool write, float* data) {
    hssize_t np = H5Sget_select_npoints(fileSpace);
    if (np < 0) return kop_status(np);
    const hsize_t n = static_cast<hsize_t>(np);
    kop_handle mem(H5Screate_simple(1, &n, nullptr), H5Sclose);
    if (!mem.ok()) return kop_status(mem.get());
    if (write) return H5Dwrite(dset, H5T_NATIVE_FLOAT, mem.get(), fileSpace, H5P_DEFAULT, data);
    return H5Dread(dset, H5T_NATIVE_FLOAT, mem.get(), fileSpace, H5P_DEFAULT, data);
}

}  // namespace

int kotAccessDset2DBoxes(hid_t group, const char* name, bool write, int n, const hsize_t* rowStarts,
                         const hsize_t* rowCounts, const hsize_t* colStarts, const hsize_t* colCounts,
                         float* data) {
    kop_handle dset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return kop_status(dset.get());
    if (!class_is(dset.get(), H5T_FLOAT)) return ko_bad_dataset;
    hid_t sp = H5I_INVALID_HID;
    int st = kotSelectBoxes(dset.get(), n, rowStarts, rowCounts, colStarts, colCounts, sp);
    if (st < 0) return st;
    // Takes over the dataspace handed back by the selection, so that it is closed on return
    // whether or not the transfer succeeds.
    kop_handle space(sp, H5Sclose);
    st = access_selection(dset.get(), space.get(), write, data);
    return write ? kop_write_closed(dset, st) : st;
}

int kotAccessDsetPoints(hid_t group, const char* name, bool write, hsize_t nPoints,
                        const hsize_t* coordinates, int rank, float* data) {
    kop_handle dset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return kop_status(dset.get());
    if (!class_is(dset.get(), H5T_FLOAT)) return ko_bad_dataset;
    hid_t sp = H5I_INVALID_HID;
    int st = kotSelectPoints(dset.get(), rank, nPoints, coordinates, sp);
    if (st < 0) return st;
    kop_handle space(sp, H5Sclose);
    st = access_selection(dset.get(), space.get(), write, data);
    return write ? kop_write_closed(dset, st) : st;
}

// The address of n serves as a counts array of length one. A null data pointer would be taken as a
// request to extend only. The class check accepts reals of any width, and HDF5 converts to the
// stored one.
int kotAppendDset1DDouble(hid_t group, const char* name, hsize_t n, const double* data) {
    return append_steps(group, name, 1, &n, H5T_FLOAT, H5T_NATIVE_DOUBLE, data);
}

int kotAppendDset1DFloat(hid_t group, const char* name, hsize_t n, const float* data) {
    return append_steps(group, name, 1, &n, H5T_FLOAT, H5T_NATIVE_FLOAT, data);
}

// The null data pointer makes append_steps stop after changing the extent, so memType only
// supplies the class to compare with the dataset's.
int kotExtendDset2D(hid_t group, const char* name, hsize_t nRows, hsize_t nCols, hid_t memType) {
    const hsize_t counts[2] = {nRows, nCols};
    return append_steps(group, name, 2, counts, H5Tget_class(memType), memType, nullptr);
}

int kotExtendDset3D(hid_t group, const char* name, hsize_t n, hsize_t size1, hsize_t size2, hid_t memType) {
    const hsize_t counts[3] = {n, size1, size2};
    return append_steps(group, name, 3, counts, H5Tget_class(memType), memType, nullptr);
}

int kotAppendDset2DFloat(hid_t group, const char* name, hsize_t nRows, hsize_t nCols, const float* data) {
    const hsize_t counts[2] = {nRows, nCols};
    return append_steps(group, name, 2, counts, H5T_FLOAT, H5T_NATIVE_FLOAT, data);
}

int kotAppendDset2DDouble(hid_t group, const char* name, hsize_t nRows, hsize_t nCols, const double* data) {
    const hsize_t counts[2] = {nRows, nCols};
    return append_steps(group, name, 2, counts, H5T_FLOAT, H5T_NATIVE_DOUBLE, data);
}

int kotAppendDset3DFloat(hid_t group, const char* name, hsize_t n, hsize_t size1, hsize_t size2,
                         const float* data) {
    const hsize_t counts[3] = {n, size1, size2};
    return append_steps(group, name, 3, counts, H5T_FLOAT, H5T_NATIVE_FLOAT, data);
}

int kotAppendDset3DDouble(hid_t group, const char* name, hsize_t n, hsize_t size1, hsize_t size2,
                          const double* data) {
    const hsize_t counts[3] = {n, size1, size2};
    return append_steps(group, name, 3, counts, H5T_FLOAT, H5T_NATIVE_DOUBLE, data);
}

int kotAppendDset2DChar(hid_t group, const char* name, hsize_t nRows, hsize_t nCols,
                        const unsigned char* data) {
    const hsize_t counts[2] = {nRows, nCols};
    return append_steps(group, name, 2, counts, H5T_INTEGER, H5T_NATIVE_UCHAR, data);
}

}  // namespace qel
