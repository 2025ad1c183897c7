// Whole-dataset readers.
#include <cstring>
#include <new>

#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

namespace {

// The checks shared by the whole-dataset readers. open_code replaces the
// open failure's status when non-zero; class_code is given for a class other
// than cls (no class test when cls is H5T_NO_CLASS).
struct whole_read {
    // Stays open in the result, so the caller reads through the same handle that was checked.
    kop_handle dset;
    // 1 once every check has passed, otherwise the code of the first one that failed; the readers
    // test for a negative value before reading.
    int status = 0;
};

// Opens the dataset, then tests element class, dataspace, rank and extents in that order, stopping
// at the first failure. dims must hold rank entries.
whole_read open_checked(hid_t loc, const char* name, H5T_class_t cls, int open_code, int class_code, int rank,
                        const hsize_t* dims) {
    whole_read r;
    r.dset = kop_handle(H5Dopen2(loc, name, H5P_DEFAULT), H5Dclose);
    if (!r.dset.ok()) {
        r.status = open_code != 0 ? open_code : kop_status(r.dset.get());
        return r;
    }
    if (cls != H5T_NO_CLASS) {
        kop_handle type(H5Dget_type(r.dset.get()), H5Tclose);
        if (!type.ok()) {
            r.status = kop_status(type.get());
            return r;
        }
        if (H5Tget_class(type.get()) != cls) {
            r.status = class_code;
            return r;
        }
    }
    kop_handle space(H5Dget_space(r.dset.get()), H5Sclose);
    // H5Sis_simple gives 0 for a shape that is not simple and a negative value on failure; both
    // end as ko_bad_dataset.
    if (!space.ok() || H5Sis_simple(space.get()) <= 0) {
        r.status = ko_bad_dataset;
        return r;
    }
    int frank = 0;
    std::vector<hsize_t> fdims, fmax;
    int st = kopGetDataspaceDims(space.get(), frank, fdims, fmax);
    // Running out of memory keeps its own code, so it is not mistaken for a wrong shape.
    if (st == ko_memory) {
        r.status = st;
        return r;
    }
    if (st < 0 || frank != rank) {
        r.status = ko_bad_dataset;
        return r;
    }
    // Extents must match exactly: read_all transfers the whole dataset, so 5 stored values against
    // a buffer for 4 would write past its end.
    for (int k = 0; k < rank; ++k)
        if (fdims[k] != dims[k]) {
            r.status = ko_bad_dataset;
            return r;
        }
    r.status = 1;
    return r;
}

// HDF5 converts the stored elements to memType. Success is H5Dread's non-negative status, not the
// 1 of the checks.
int read_all(hid_t dset, hid_t memType, void* buffer) {
    return H5Dread(dset, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer);
}

}  // namespace

int kopReadDset1D(hid_t loc, const char* name, hsize_t n, H5T_class_t cls, hid_t memType, void* buffer) {
    whole_read r = open_checked(loc, name, cls, 0, ko_bad_class, 1, &n);
    if (r.status < 0) return r.status;
    return read_all(r.dset.get(), memType, buffer);
}

// Without a class test, an integer dataset is accepted too and converted to double. A dataset that
// cannot be opened gives ko_bad_dataset here, unlike in kopReadDset1D.
int kopReadDset1DDouble(hid_t loc, const char* name, hsize_t n, double* buffer) {
    whole_read r = open_checked(loc, name, H5T_NO_CLASS, ko_bad_dataset, 0, 1, &n);
    if (r.status < 0) return r.status;
    return read_all(r.dset.get(), H5T_NATIVE_DOUBLE, buffer);
}

int kopReadDset1DFloat(hid_t loc, const char* name, hsize_t n, float* buffer) {
    whole_read r = open_checked(loc, name, H5T_NO_CLASS, ko_bad_dataset, 0, 1, &n);
    if (r.status < 0) return r.status;
    return read_all(r.dset.get(), H5T_NATIVE_FLOAT, buffer);
}

int kopReadDsetInt(hid_t loc, const char* name, int rank, const hsize_t* dims, int* buffer) {
    if (rank < 0 || rank > H5S_MAX_RANK) return ko_bad_dataset;
    whole_read r = open_checked(loc, name, H5T_INTEGER, ko_bad_dataset, ko_bad_dataset, rank, dims);
    if (r.status < 0) return r.status;
    return read_all(r.dset.get(), H5T_NATIVE_INT, buffer);
}

// Scatters the stored values by "Indices", looked up in loc beside the dataset: values 7, 8, 9
// with indices 2, -1, 0 set buffer[2] = 7 and buffer[0] = 9. The value at -1 is dropped and
// buffer[1] keeps what the caller put there. Without "Indices" the values are read in stored
// order.
int kopReadDsetIndexed(hid_t loc, const char* name, int rank, const hsize_t* dims, double* buffer) {
    if (rank < 0 || rank > H5S_MAX_RANK) return ko_bad_dataset;
    whole_read r = open_checked(loc, name, H5T_FLOAT, ko_bad_dataset, ko_bad_dataset, rank, dims);
    if (r.status < 0) return r.status;

    kop_handle indices;
    {
        kop_quiet_errors quiet;  // "Indices" is optional: its absence is no error
        indices = kop_handle(H5Dopen2(loc, "Indices", H5P_DEFAULT), H5Dclose);
    }
    if (!indices.ok()) return read_all(r.dset.get(), H5T_NATIVE_DOUBLE, buffer);

    std::size_t n = 0;
    if (!kop_count({dims, static_cast<std::size_t>(rank)}, n)) return ko_memory;
    // "Indices" must hold one index per value.
    kop_handle ispace(H5Dget_space(indices.get()), H5Sclose);
    if (!ispace.ok()) return ko_bad_dataset;
    // Only the total is compared, so a 2 x 3 dataset accepts a flat list of 6 indices.
    hssize_t ni = H5Sget_simple_extent_npoints(ispace.get());
    if (ni < 0 || static_cast<std::size_t>(ni) != n) return ko_bad_dataset;

    std::vector<double> values, index;
    try {
        values.resize(n);
        index.resize(n);
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    int st = read_all(r.dset.get(), H5T_NATIVE_DOUBLE, values.data());
    if (st < 0) return st;
    st = read_all(indices.get(), H5T_NATIVE_DOUBLE, index.data());
    if (st < 0) return st;
    // Every slot is checked before anything is stored, so a bad index leaves
    // the caller's buffer untouched.
    for (std::size_t i = 0; i < n; ++i) {
        if (index[i] == -1.0) continue;
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too.
        if (!(index[i] >= 0.0 && index[i] < static_cast<double>(n))) return ko_out_of_range;
    }
    // When an index occurs twice, the later value wins.
    for (std::size_t i = 0; i < n; ++i) {
        if (index[i] == -1.0) continue;
        buffer[static_cast<std::size_t>(index[i])] = values[i];
    }
    return st;
}

}  // namespace qel
