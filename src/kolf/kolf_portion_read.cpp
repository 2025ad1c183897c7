// Readers of boxes and unions of boxes of one- to three-dimensional datasets.
#include <cstdio>
#include <new>

#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

namespace {

// Reads chosen parts of a dataset into a flat caller buffer. The public readers fix the rank, the
// type class and the memory type, and describe their region through box for one block or boxes for
// several. Both fill a portion_spec and end in read_portion, which opens the dataset, checks it
// against the spec, selects the region in the file dataspace and reads it through a
// one-dimensional memory space. The buffer must have room for every selected element, as its size
// is not passed. Starts are 0-based, as in HDF5.
constexpr const char* this_file = "kolf_portion_read.cpp";

// What a portion read looks for. Boxes are given as rank arrays of starts and
// counts, box after box.
struct portion_spec {
    // Must equal the dataset's rank exactly; it is also the stride from one box to the next in
    // starts and counts.
    int rank;
    H5T_class_t cls;
    // The element type of the caller's buffer. HDF5 converts from the stored type, so the file may
    // hold another width of the same class.
    hid_t memType;
    int nboxes;
    // Both arrays are borrowed and hold nboxes * rank entries, so they must outlive the
    // read_portion call.
    const hsize_t* starts;
    const hsize_t* counts;
    bool multi_clear_first;  // union built from an empty selection (else the first box is SET)
    bool report;             // print a line at each failure (the 2-D double reader)
};

// The arguments are evaluated only when reporting is on, so they must have no effect the read
// depends on. The do-while form makes the macro a single statement, usable after an if without
// braces.
#define KOP_REPORT(spec, ...)                                                                 \
    do {                                                                                      \
        if ((spec).report) {                                                                  \
            std::printf("%s:%d: ERROR in kopReadDset2DDoublePortion: ", this_file, __LINE__); \
            std::printf(__VA_ARGS__);                                                         \
            std::fflush(stdout);                                                              \
        }                                                                                     \
    } while (0)

// Each check returns at its first failure and the handles release what was opened by then. The
// result is negative on failure, otherwise the status of H5Dread. Up to that call the buffer is
// untouched.
int read_portion(hid_t loc, const char* name, const portion_spec& s, void* buffer) {
    kop_handle dset(H5Dopen2(loc, name, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) {
        KOP_REPORT(s, "%d %lld %s\n", kop_status(dset.get()), static_cast<long long>(loc), name ? name : "");
        return ko_bad_dataset;
    }
    kop_handle type(H5Dget_type(dset.get()), H5Tclose);
    if (!type.ok()) {
        KOP_REPORT(s, "%d\n", kop_status(type.get()));
        return kop_status(type.get());
    }
    H5T_class_t cls = H5Tget_class(type.get());
    // Only the class is compared, not size or sign: a 64-bit real dataset can be read into a float
    // buffer, an integer one cannot.
    if (cls != s.cls) {
        KOP_REPORT(s, "Classtype %d != H5T_FLOAT\n", static_cast<int>(cls));
        // The one-dimensional double reader prints this line although its report flag is off.
        if (s.cls == H5T_FLOAT && s.rank == 1) {
            std::printf("%s:%d: ERROR: dataset must be H5T_FLOAT\n", this_file, __LINE__);
            std::fflush(stdout);
        }
        return ko_bad_dataset;
    }
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok()) {
        KOP_REPORT(s, "%d\n", kop_status(space.get()));
        return ko_bad_dataset;
    }
    if (H5Sis_simple(space.get()) <= 0) {
        KOP_REPORT(s, "NOT H5Sis_simple!\n");
        return ko_bad_dataset;
    }
    int rank = H5Sget_simple_extent_ndims(space.get());
    // A failed rank query gives a negative number, which differs from every wanted rank and so
    // ends here too.
    if (rank != s.rank) {
        KOP_REPORT(s, "%d %d\n", rank < 0 ? rank : 0, rank);
        return ko_bad_dataset;
    }
    for (int b = 0; b < s.nboxes; ++b) {
        // A dataspace fresh from a dataset has all its elements selected. Adding the first box to
        // that would change nothing and the whole dataset would be read, so the first box either
        // replaces the selection or follows a clearing.
        H5S_seloper_t op = H5S_SELECT_OR;
        if (b == 0 && !s.multi_clear_first) op = H5S_SELECT_SET;
        if (b == 0 && s.multi_clear_first) {
            herr_t st = H5Sselect_none(space.get());
            if (st < 0) return st;
        }
        // Box b begins at entry b * rank: for rank 3, box 1 uses entries 3 to 5. The null stride
        // and block mean steps and blocks of one, so count is the plain edge length.
        herr_t st = H5Sselect_hyperslab(space.get(), op, s.starts + static_cast<std::size_t>(b) * s.rank,
                                        nullptr, s.counts + static_cast<std::size_t>(b) * s.rank, nullptr);
        if (st < 0) {
            KOP_REPORT(s, "%d\n", st);
            return st;
        }
    }
    // HDF5 accepts a box that reaches outside the extent when it is selected; this is where it is
    // caught. With 10 rows, start 8 and count 3 would need row 10 and is refused.
    if (H5Sselect_valid(space.get()) <= 0) return ko_out_of_range;
    hssize_t npoints = H5Sget_select_npoints(space.get());
    if (npoints < 0) return kop_status(npoints);
    // The memory side is one flat run as long as the selection. Elements arrive in the file's
    // row-major order, not box by box, and an element covered by two boxes comes once: columns 4-5
    // given before columns 0-1 of the same row still yield 0, 1, 4, 5.
    hsize_t mdim = static_cast<hsize_t>(npoints);
    kop_handle mem(H5Screate_simple(1, &mdim, nullptr), H5Sclose);
    if (!mem.ok()) {
        KOP_REPORT(s, "%d %lld\n", kop_status(mem.get()), static_cast<long long>(npoints));
        return kop_status(mem.get());
    }
    herr_t st = H5Dread(dset.get(), s.memType, mem.get(), space.get(), H5P_DEFAULT, buffer);
    if (st < 0) KOP_REPORT(s, "%d\n", st);
    return st;
}

#undef KOP_REPORT

// The one box is SET, so no clearing is needed. The pointers go into the spec uncopied, which is
// why callers may pass the addresses of their own parameters.
int box(hid_t loc, const char* name, int rank, H5T_class_t cls, hid_t memType, const hsize_t* start,
        const hsize_t* count, void* buffer, bool report = false) {
    portion_spec s{rank, cls, memType, 1, start, count, false, report};
    return read_portion(loc, name, s, buffer);
}

// Parallel per-dimension arrays of n boxes, repacked box by box.
int boxes(hid_t loc, const char* name, int rank, H5T_class_t cls, hid_t memType, int n,
          const hsize_t* const* starts, const hsize_t* const* counts, bool clear_first, void* buffer) {
    // Without a box nothing would replace the initial full selection when clear_first is false, so
    // an empty list is refused.
    if (n <= 0) return ko_out_of_range;
    std::vector<hsize_t> st, ct;
    try {
        st.resize(static_cast<std::size_t>(n) * rank);
        ct.resize(static_cast<std::size_t>(n) * rank);
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    // Callers give one array per dimension, while read_portion wants one tuple per box. For rank
    // 2, the start of box 3 in dimension 1 moves from starts[1][3] to st[7].
    for (int b = 0; b < n; ++b)
        for (int k = 0; k < rank; ++k) {
            st[static_cast<std::size_t>(b) * rank + k] = starts[k][b];
            ct[static_cast<std::size_t>(b) * rank + k] = counts[k][b];
        }
    portion_spec s{rank, cls, memType, n, st.data(), ct.data(), clear_first, false};
    return read_portion(loc, name, s, buffer);
}

}  // namespace

int kopReadDset1DIntPortion(hid_t loc, const char* name, hsize_t start, hsize_t count, int* buffer) {
    return box(loc, name, 1, H5T_INTEGER, H5T_NATIVE_INT, &start, &count, buffer);
}

int kopReadDset1DDoublePortion(hid_t loc, const char* name, hsize_t start, hsize_t count, double* buffer) {
    return box(loc, name, 1, H5T_FLOAT, H5T_NATIVE_DOUBLE, &start, &count, buffer);
}

int kopReadDset2DFloatPortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0, hsize_t start1,
                              hsize_t count1, float* buffer) {
    const hsize_t start[2] = {start0, start1}, count[2] = {count0, count1};
    return box(loc, name, 2, H5T_FLOAT, H5T_NATIVE_FLOAT, start, count, buffer);
}

// Takes n boxes as four parallel arrays of n entries. Since the result follows file order, a
// caller who needs the values per box must pass its boxes in that order and without overlap.
int kopReadDset2DFloatMulti(hid_t loc, const char* name, int n, const hsize_t* start0, const hsize_t* count0,
                            const hsize_t* start1, const hsize_t* count1, float* buffer) {
    const hsize_t* starts[2] = {start0, start1};
    const hsize_t* counts[2] = {count0, count1};
    return boxes(loc, name, 2, H5T_FLOAT, H5T_NATIVE_FLOAT, n, starts, counts, true, buffer);
}

int kopReadDset2DIntPortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0, hsize_t start1,
                            hsize_t count1, int* buffer) {
    const hsize_t start[2] = {start0, start1}, count[2] = {count0, count1};
    return box(loc, name, 2, H5T_INTEGER, H5T_NATIVE_INT, start, count, buffer);
}

// The one reader that asks for a printed line at its failures, which is why the macro text carries
// its name.
int kopReadDset2DDoublePortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0, hsize_t start1,
                               hsize_t count1, double* buffer) {
    const hsize_t start[2] = {start0, start1}, count[2] = {count0, count1};
    return box(loc, name, 2, H5T_FLOAT, H5T_NATIVE_DOUBLE, start, count, buffer, true);
}

int kopReadDset2DCharPortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0, hsize_t start1,
                             hsize_t count1, unsigned char* buffer) {
    const hsize_t start[2] = {start0, start1}, count[2] = {count0, count1};
    return box(loc, name, 2, H5T_INTEGER, H5T_NATIVE_UCHAR, start, count, buffer);
}

int kopReadDset3DDoublePortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0, hsize_t start1,
                               hsize_t count1, hsize_t start2, hsize_t count2, double* buffer) {
    const hsize_t start[3] = {start0, start1, start2}, count[3] = {count0, count1, count2};
    return box(loc, name, 3, H5T_FLOAT, H5T_NATIVE_DOUBLE, start, count, buffer);
}

// Same scheme as the 2-D union, but the first box is SET instead of added to a cleared selection;
// the selected elements are the same both ways.
int kopReadDset3DDoubleMulti(hid_t loc, const char* name, int n, const hsize_t* start0, const hsize_t* count0,
                             const hsize_t* start1, const hsize_t* count1, const hsize_t* start2,
                             const hsize_t* count2, double* buffer) {
    const hsize_t* starts[3] = {start0, start1, start2};
    const hsize_t* counts[3] = {count0, count1, count2};
    return boxes(loc, name, 3, H5T_FLOAT, H5T_NATIVE_DOUBLE, n, starts, counts, false, buffer);
}

int kopReadDset3DFloatPortion(hid_t loc, const char* name, hsize_t start0, hsize_t count0, hsize_t start1,
                              hsize_t count1, hsize_t start2, hsize_t count2, float* buffer) {
    const hsize_t start[3] = {start0, start1, start2}, count[3] = {count0, count1, count2};
    return box(loc, name, 3, H5T_FLOAT, H5T_NATIVE_FLOAT, start, count, buffer);
}

}  // namespace qel
