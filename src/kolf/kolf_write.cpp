// Creating datasets from a descriptor, and writing boxes that grow a dataset.
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

// Creates datasets from a parameter description and fills them, and writes boxes into existing
// datasets, enlarging these where allowed. The creating writers all go through kopCreateDataset:
// reals by way of kopCreateDset1DExt, which obeys the write suppression, integers and bytes by way
// of create_write, which does not ask for it. The portion writers share write_portion, which
// checks the box against the stored and maximum extents before it changes anything. The class
// comparison and the number of dimensions that may grow are chosen by the caller.
hid_t kopCreateDataset(hid_t loc, const char* name, const KopCreateParams& params, hid_t fileType,
                       hid_t& dataset) {
    dataset = H5I_INVALID_HID;
    kop_handle space(kopCreateSpaceFromParams(params), H5Sclose);
    if (!space.ok()) return space.release();
    kop_handle plist(kopCreatePlistFromParams(params), H5Pclose);
    // Zero is H5P_DEFAULT, not a created list, and is treated as a failure too; it is turned into
    // a negative code because callers only test for values below 0.
    if (plist.get() <= 0) return plist.get() < 0 ? plist.release() : ko_failed;
    // The same identifier goes out both through dataset and as the return value. The caller owns
    // it and must close it once.
    dataset = H5Dcreate2(loc, name, fileType, space.get(), H5P_DEFAULT, plist.get(), H5P_DEFAULT);
    return dataset;
}

// The buffer must hold the whole extent described by params. If writes are suppressed, the dataset
// is still created with its full shape but receives no values, and the result is 0.
int kopCreateDset1DExt(hid_t loc, const char* name, const KopCreateParams& params, hid_t fileType,
                       hid_t memType, const void* buffer) {
    hid_t id = H5I_INVALID_HID;
    hid_t created = kopCreateDataset(loc, name, params, fileType, id);
    if (created < 0) return kop_status(created);
    // Wraps id only; created holds the same identifier, and a second handle on it would close it
    // twice.
    kop_handle dset(id, H5Dclose);
    if (kop_writes_suppressed()) return 0;
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok()) return kop_status(space.get());
    return kop_write_closed(dset, H5Dwrite(dset.get(), memType, H5S_ALL, space.get(), H5P_DEFAULT, buffer));
}

namespace {

// Creates and writes whole; writes of integer and byte datasets are never held back.
int create_write(hid_t loc, const char* name, const KopCreateParams& params, hid_t fileType, hid_t memType,
                 const void* buffer) {
    hid_t id = H5I_INVALID_HID;
    hid_t created = kopCreateDataset(loc, name, params, fileType, id);
    if (created < 0) return kop_status(created);
    kop_handle dset(id, H5Dclose);
    // H5S_ALL on both sides takes the memory layout from the dataset's own extent, so the buffer
    // must cover all of it.
    return kop_write_closed(dset, H5Dwrite(dset.get(), memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer));
}

}  // namespace

int kopWriteDsetInt(hid_t loc, const char* name, hid_t fileType, const KopCreateParams& params,
                    const int* buffer) {
    return create_write(loc, name, params, fileType, H5T_NATIVE_INT, buffer);
}

int kopWriteDsetUInt(hid_t loc, const char* name, hid_t fileType, const KopCreateParams& params,
                     const unsigned* buffer) {
    return create_write(loc, name, params, fileType, H5T_NATIVE_UINT, buffer);
}

int kopWriteDsetUChar(hid_t loc, const char* name, hid_t fileType, const KopCreateParams& params,
                      const unsigned char* buffer) {
    return create_write(loc, name, params, fileType, H5T_NATIVE_UCHAR, buffer);
}

int kopWriteDsetFloat(hid_t loc, const char* name, const KopCreateParams& params, const float* buffer) {
    return kopCreateDset1DExt(loc, name, params, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, buffer);
}

// The stored type is whatever kopGetDoubleFileType returns, while the buffer is always double;
// HDF5 converts between the two during the write.
int kopWriteDsetDouble(hid_t loc, const char* name, const KopCreateParams& params, const double* buffer) {
    return kopCreateDset1DExt(loc, name, params, kopGetDoubleFileType(), H5T_NATIVE_DOUBLE, buffer);
}

namespace {

// Writes one box of a dataset of the given rank, growing dimensions
// 0 .. ngrow-1 to cover it where the maximum allows. The remaining dimensions
// must already hold the box. Every failure gives -4304.
int write_portion(hid_t loc, const char* name, int rank, int ngrow, bool compare_class, hid_t memType,
                  const hsize_t* start, const hsize_t* count, const void* buffer) {
    // Unlike the creating functions, this one does not create a missing dataset: failing to open
    // it gives -4304.
    kop_handle dset(H5Dopen2(loc, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return ko_bad_dataset;
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok() || H5Sis_simple(space.get()) <= 0) return ko_bad_dataset;
    int frank = 0;
    std::vector<hsize_t> dims, maxDims;
    if (kopGetDataspaceDims(space.get(), frank, dims, maxDims) < 0 || frank != rank) return ko_bad_dataset;

    std::vector<hsize_t> extent = dims;
    bool grow = false;
    for (int k = 0; k < rank; ++k) {
        if (count[k] > ~hsize_t{0} - start[k]) return ko_bad_dataset;  // start + count overflows
        const hsize_t end = start[k] + count[k];
        // With 5 stored rows, start 4 and count 3 give end 7. A growable dimension is then set to
        // 7 if its maximum is at least 7; otherwise the box is refused.
        if (end <= dims[k]) continue;
        if (k >= ngrow || end > maxDims[k]) return ko_bad_dataset;
        extent[k] = end;
        grow = true;
    }
    // Done before the dataset is resized, so that a class mismatch leaves its extent untouched.
    if (compare_class) {
        kop_handle type(H5Dget_type(dset.get()), H5Tclose);
        if (!type.ok() || H5Tget_class(type.get()) != H5Tget_class(memType)) return ko_bad_dataset;
    }
    if (grow) {
        // The extent only ever grows: every entry is at least the stored one.
        if (H5Dset_extent(dset.get(), extent.data()) < 0) return ko_bad_dataset;
        // The dataspace held so far describes the old extent; a selection in the new part needs a
        // fresh one.
        space = kop_handle(H5Dget_space(dset.get()), H5Sclose);
        if (!space.ok()) return ko_bad_dataset;
    }
    kop_handle mem(H5Screate_simple(rank, count, nullptr), H5Sclose);
    if (!mem.ok()) return ko_bad_dataset;
    if (H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
        return ko_bad_dataset;
    const herr_t st =
        kop_write_closed(dset, H5Dwrite(dset.get(), memType, mem.get(), space.get(), H5P_DEFAULT, buffer));
    // Any failed write becomes -4304, so HDF5's own status does not reach the caller here.
    return st < 0 ? ko_bad_dataset : st;
}

}  // namespace

// Without the class comparison, memType may differ in class from the stored type. HDF5 then
// converts where it can, for instance from integers to reals, and the write fails where it cannot.
int kopWriteDset1DPortion(hid_t loc, const char* name, hsize_t start, hsize_t count, hid_t memType,
                          const void* buffer) {
    return write_portion(loc, name, 1, 1, false, memType, &start, &count, buffer);
}

int kopWriteDset1DDoublePortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                const double* buffer) {
    return kopWriteDset1DPortion(loc, name, start, count, H5T_NATIVE_DOUBLE, buffer);
}

int kopWriteDset1DFloatPortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                               const float* buffer) {
    return kopWriteDset1DPortion(loc, name, start, count, H5T_NATIVE_FLOAT, buffer);
}

// Both dimensions may grow, and the class of memType must match the dataset's; the width may
// differ.
int kopWriteDset2DPortion(hid_t loc, const char* name, hid_t memType, hsize_t start0, hsize_t count0,
                          hsize_t start1, hsize_t count1, const void* buffer) {
    const hsize_t start[2] = {start0, start1}, count[2] = {count0, count1};
    return write_portion(loc, name, 2, 2, true, memType, start, count, buffer);
}

int kopWriteDset2DFloatPortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0, hsize_t start1,
                               hsize_t count1, const float* buffer) {
    return kopWriteDset2DPortion(loc, name, H5T_NATIVE_FLOAT, start0, count0, start1, count1, buffer);
}

// Only the first two dimensions may grow. In a 5 x 4 x 3 dataset a box ending at 6 in the first
// dimension extends it if the maximum allows, but one ending at 4 in the third is refused.
int kopWriteDset3DPortion(hid_t loc, const char* name, hid_t memType, hsize_t start0, hsize_t count0,
                          hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2,
                          const void* buffer) {
    const hsize_t start[3] = {start0, start1, start2}, count[3] = {count0, count1, count2};
    return write_portion(loc, name, 3, 2, true, memType, start, count, buffer);
}

}  // namespace qel
