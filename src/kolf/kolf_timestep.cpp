// Time-step module: "NumTimes" and the readers of time-step datasets.
#include "kolf/kolf_timestep.hpp"

#include <cstdio>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

namespace {

// "NumTimes" when the group has it and it reads as one integer. The probe is
// quiet, so a group without it leaves nothing in the error list.
bool read_num_times(hid_t group, int& k) {
    // The value in k is meaningful only when this returns true.
    bool exists = false;
    if (kopDoesAttributeExist(group, kot_num_times_attr, exists) < 0 || !exists) return false;
    return kopReadIntAttribute(group, kot_num_times_attr, 1, &k) >= 0;
}

}  // namespace

// Reports the dataset's shape with the first dimension cut down to the number of steps in
// "NumTimes". A stored 10 x 50 with "NumTimes" 4 gives 4 x 50, or 3 x 50 with decrement. The count
// never enlarges the extent: 12 leaves the 10, and so does a count that is 0 or less after the
// decrement. maxDims stays as stored.
int kotGetSimpleDataspaceInfoFromName(hid_t group, const char* name, bool decrement, int& rank,
                                      std::vector<hsize_t>& dims, std::vector<hsize_t>& maxDims) {
    // Set before anything can fail, so a caller that looks at the rank after a failed open finds
    // 0.
    rank = 0;
    {
        // The inner scope closes the dataset and its dataspace before the group's attribute is
        // read.
        kop_handle dset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
        if (!dset.ok()) return kop_status(dset.get());
        kop_handle space(H5Dget_space(dset.get()), H5Sclose);
        if (!space.ok()) return kop_status(space.get());
        int st = kopGetDataspaceDims(space.get(), rank, dims, maxDims);
        if (st < 0) return st;
    }
    int k = 0;
    // With rank 0 nothing was filled in, so dims[0] may be touched only for a positive rank.
    if (rank > 0 && read_num_times(group, k)) {
        if (decrement) --k;
        // k must be tested as positive before the cast, since a negative value would turn into a
        // huge unsigned one.
        if (k > 0 && dims[0] >= static_cast<hsize_t>(k)) dims[0] = static_cast<hsize_t>(k);
    }
    return 0;
}

// A missing or unreadable "NumTimes" is no error: n becomes -1 and the result is still 1.
int kotGetNumTimes(hid_t group, int& n) {
    int k = 0;
    n = read_num_times(group, k) ? k : -1;
    return 1;
}

// A group without a readable "NumTimes" is left as it is and counts as success, so a result of 1
// does not prove that a count was written.
int kotIncrementNumTimes(hid_t group) {
    int k = 0;
    if (!read_num_times(group, k)) return 1;
    // Adding 1 to the largest int would be signed overflow, so the count stops here and the
    // attribute keeps its value.
    if (k == INT32_MAX) return ko_out_of_range;
    const int next = k + 1;
    int st = kopWriteIntAttribute(group, kot_num_times_attr, 1, &next);
    return st < 0 ? st : 1;
}

namespace {

// The first n elements of a one-dimensional dataset whose adjusted extent is n.
int read_1d(hid_t group, const char* name, hsize_t n, hid_t memType, void* out) {
    int rank = 0;
    std::vector<hsize_t> dims, maxDims;
    int st = kotGetSimpleDataspaceInfoFromName(group, name, false, rank, dims, maxDims);
    if (st < 0) return st;
    if (rank != 1 || dims[0] != n) return ko_bad_dataset;
    kop_handle dset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) return kop_status(dset.get());
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok()) return kop_status(space.get());
    const hsize_t start = 0;
    // The stored extent can be longer than n, so the file side needs a selection that matches the
    // n values of the memory dataspace.
    if (H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, &start, nullptr, &n, nullptr) < 0)
        return ko_bad_dataset;
    kop_handle mem(H5Screate_simple(1, &n, nullptr), H5Sclose);
    if (!mem.ok()) return kop_status(mem.get());
    return H5Dread(dset.get(), memType, mem.get(), space.get(), H5P_DEFAULT, out);
}

// What a reader expects of the dataset (rank and class) and the memory type its buffer has. The
// rank must also match the length of the start and count arrays given to read_box.
struct box_read {
    int rank;
    H5T_class_t cls;
    hid_t memType;
    const char* report;  // routine named in the failure lines, or none
};

// The do/while wrapper makes the macro one statement, so it can follow an if without braces.
// __LINE__ expands where the macro is used and so tells the failing checks apart. Flushing puts
// the line out even if the process ends soon after.
#define KOT_REPORT(r, ...)                                                                  \
    do {                                                                                    \
        if ((r).report) {                                                                   \
            std::printf("%s:%d: ERROR in %s: ", "kolf_timestep.cpp", __LINE__, (r).report); \
            std::printf(__VA_ARGS__);                                                       \
            std::printf("\n");                                                              \
            std::fflush(stdout);                                                            \
        }                                                                                   \
    } while (0)

// Checks class, dataspace, rank and box in turn, then reads the box into out as packed values. The
// first failing check ends the call with HDF5's status or a library code; the printed line is an
// extra that depends on r.report.
int read_box(hid_t group, const char* name, const box_read& r, const hsize_t* start, const hsize_t* count,
             void* out) {
    kop_handle dset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) {
        KOT_REPORT(r, "H5Dopen = %d", kop_status(dset.get()));
        return kop_status(dset.get());
    }
    kop_handle type(H5Dget_type(dset.get()), H5Tclose);
    if (!type.ok()) {
        KOT_REPORT(r, "H5Dget_type = %d", kop_status(type.get()));
        return kop_status(type.get());
    }
    const H5T_class_t cls = H5Tget_class(type.get());
    // Integer values are read as the numbers they are: the library converts.
    if (cls != r.cls && !(r.cls == H5T_FLOAT && cls == H5T_INTEGER)) {
        KOT_REPORT(r, "H5Tget_class H5T_FLOAT != %d", static_cast<int>(cls));
        return ko_bad_dataset;
    }
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok()) {
        KOT_REPORT(r, "H5Dget_space %d < 0", kop_status(space.get()));
        return kop_status(space.get());
    }
    if (H5Sis_simple(space.get()) <= 0) {
        KOT_REPORT(r, "H5Sis_simple <= 0");
        return ko_bad_dataset;
    }
    int rank = 0;
    std::vector<hsize_t> dims, maxDims;
    // Only the rank is used from this call. The box is held against the stored extent below, not
    // against the extent reduced by "NumTimes".
    int st = kotGetSimpleDataspaceInfoFromName(group, name, false, rank, dims, maxDims);
    if (st < 0 || rank != r.rank) {
        KOT_REPORT(r, "kotGetSimpleDataspaceInfoFromName %d < 0 || Rank %d != 2", st, rank);
        return st < 0 ? st : ko_bad_dataset;
    }
    herr_t hs = H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr);
    if (hs < 0) {
        KOT_REPORT(r, "H5Sselect_hyperslab %d < 0", hs);
        return hs;
    }
    // Selecting a hyperslab does not fail when the box reaches past the extent; this call finds
    // that out before the read. With 10 stored rows, start 8 and count 3 would need row 10 and
    // gives ko_out_of_range.
    if (H5Sselect_valid(space.get()) <= 0) {
        KOT_REPORT(r, "H5Sselect_valid < 0");
        return ko_out_of_range;
    }
    hsize_t n = 1;
    for (int k = 0; k < r.rank; ++k) n *= count[k];  // within the stored extent: no overflow
    // The memory side is one flat run of n values. HDF5 pairs it with the box in row-major order,
    // so the last dimension varies fastest in out whatever the rank.
    kop_handle mem(H5Screate_simple(1, &n, nullptr), H5Sclose);
    if (!mem.ok()) {
        KOT_REPORT(r, "H5Screate_simple %d < 0", kop_status(mem.get()));
        return kop_status(mem.get());
    }
    herr_t rd = H5Dread(dset.get(), r.memType, mem.get(), space.get(), H5P_DEFAULT, out);
    if (rd < 0) KOT_REPORT(r, "H5Dread %d < 0", rd);
    return rd;
}

#undef KOT_REPORT

int read_2d(hid_t group, const char* name, const box_read& r, hsize_t rowStart, hsize_t nRows,
            hsize_t colStart, hsize_t nCols, void* out) {
    const hsize_t start[2] = {rowStart, colStart}, count[2] = {nRows, nCols};
    return read_box(group, name, r, start, count, out);
}

}  // namespace

// out must have room for n doubles; n is checked against the dataset, but the buffer's size cannot
// be.
int kotReadDset1DDouble(hid_t group, const char* name, hsize_t n, double* out) {
    return read_1d(group, name, n, H5T_NATIVE_DOUBLE, out);
}

int kotReadDset1DFloat(hid_t group, const char* name, hsize_t n, float* out) {
    return read_1d(group, name, n, H5T_NATIVE_FLOAT, out);
}

// No report name is passed, so a failure shows only in the return value.
int kotReadDset2DFloatPart(hid_t group, const char* name, hsize_t rowStart, hsize_t nRows, hsize_t colStart,
                           hsize_t nCols, float* out) {
    return read_2d(group, name, {2, H5T_FLOAT, H5T_NATIVE_FLOAT, nullptr}, rowStart, nRows, colStart, nCols,
                   out);
}

// The one reader here that passes a report name: its failures are also printed to standard output.
int kotReadDset2DDoublePortion(hid_t group, const char* name, hsize_t rowStart, hsize_t nRows,
                               hsize_t colStart, hsize_t nCols, double* out) {
    return read_2d(group, name, {2, H5T_FLOAT, H5T_NATIVE_DOUBLE, "kotReadDset2DDoublePortion"}, rowStart,
                   nRows, colStart, nCols, out);
}

int kotReadDset2DIntPortion(hid_t group, const char* name, hsize_t rowStart, hsize_t nRows, hsize_t colStart,
                            hsize_t nCols, int* out) {
    return read_2d(group, name, {2, H5T_INTEGER, H5T_NATIVE_INT, nullptr}, rowStart, nRows, colStart, nCols,
                   out);
}

// Stored integers wider than a byte are converted by HDF5, which by default clips to the target's
// range: 300 arrives as 255 and -1 as 0.
int kotReadDset2DCharPortion(hid_t group, const char* name, hsize_t rowStart, hsize_t nRows, hsize_t colStart,
                             hsize_t nCols, unsigned char* out) {
    return read_2d(group, name, {2, H5T_INTEGER, H5T_NATIVE_UCHAR, nullptr}, rowStart, nRows, colStart, nCols,
                   out);
}

// Value (i, j, k) of the box lands at (i * count1 + j) * count2 + k. For a 2 x 3 x 4 box, (1, 2,
// 3) goes to slot 23, the last of 24.
int kotReadDset3DDoublePart(hid_t group, const char* name, hsize_t start0, hsize_t count0, hsize_t start1,
                            hsize_t count1, hsize_t start2, hsize_t count2, double* out) {
    const hsize_t start[3] = {start0, start1, start2}, count[3] = {count0, count1, count2};
    return read_box(group, name, {3, H5T_FLOAT, H5T_NATIVE_DOUBLE, nullptr}, start, count, out);
}

// Same layout as the double variant; values stored as doubles lose precision on the way into out.
int kotReadDset3DFloatPart(hid_t group, const char* name, hsize_t start0, hsize_t count0, hsize_t start1,
                           hsize_t count1, hsize_t start2, hsize_t count2, float* out) {
    const hsize_t start[3] = {start0, start1, start2}, count[3] = {count0, count1, count2};
    return read_box(group, name, {3, H5T_FLOAT, H5T_NATIVE_FLOAT, nullptr}, start, count, out);
}

}  // namespace qel
