// Reading the values of dataset groups: one step, one value over a run of
// steps, several values over a run of steps; "Indices" honoured where stored.
#include <algorithm>
#include <new>
#include <vector>

#include "kolf/kolf_dataset_read.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf/kolf_storage.hpp"
#include "kolf/kolf_timestep.hpp"

namespace qel {

namespace {

// Reads the numbers of a dataset group along three paths: a row for one step, a column for one
// value over several steps, and a list of points for several values. The row and column paths
// first see whether the index table can be opened; if so, read_row scatters stored columns into
// value slots and read_at_index looks up the column through kopFindIndexColumn. Both then fetch
// through read_values_box, which picks the typed reader. The point path builds coordinates in
// point_coords and uses stored columns directly, for reading and writing alike. Exported functions
// check the kind of group before reaching these helpers.
bool has_indices(hid_t group) {
    kop_quiet_errors quiet;
    kop_handle d(H5Dopen2(group, ko_member_indices, H5P_DEFAULT), H5Dclose);
    return d.ok();
}

// Second extent of "Values" (the number of stored columns).
int values_columns(hid_t group, hsize_t& m) {
    int rank = 0;
    std::vector<hsize_t> dims, maxDims;
    int st = kopGetDatasetDims(group, ko_member_values, rank, dims, maxDims);
    // Columns are the second dimension for scalar and vector groups alike, so rank 2 or more is
    // enough here. Any failure is reported as a bad dataset.
    if (st < 0 || rank < 2) return ko_bad_dataset;
    m = dims[1];
    return 1;
}

hsize_t read_block() {
    // The floor of 1 keeps the block loops advancing.
    return std::max<hsize_t>(kopGetReadBlockSize(), 1);
}

// A box of "Values": rows r0 .. r0+nr-1, columns c0 .. c0+nc-1, all nComp
// components for a vector (nComp > 0).
int read_values_box(hid_t group, hid_t memType, hsize_t r0, hsize_t nr, hsize_t c0, hsize_t ncol, int nComp,
                    void* out) {
    // H5Tequal compares the types themselves and returns a negative value on error, so an error
    // counts as no match and falls through to the float reader.
    const bool dbl = H5Tequal(memType, H5T_NATIVE_DOUBLE) > 0;
    const bool integer = H5Tequal(memType, H5T_NATIVE_INT) > 0;
    if (nComp > 0) {
        const hsize_t k = static_cast<hsize_t>(nComp);
        if (dbl)
            return kotReadDset3DDoublePart(group, ko_member_values, r0, nr, c0, ncol, 0, k,
                                           static_cast<double*>(out));
        return kotReadDset3DFloatPart(group, ko_member_values, r0, nr, c0, ncol, 0, k,
                                      static_cast<float*>(out));
    }
    if (integer)
        return kotReadDset2DIntPortion(group, ko_member_values, r0, nr, c0, ncol, static_cast<int*>(out));
    if (dbl)
        return kotReadDset2DDoublePortion(group, ko_member_values, r0, nr, c0, ncol,
                                          static_cast<double*>(out));
    return kotReadDset2DFloatPart(group, ko_member_values, r0, nr, c0, ncol, static_cast<float*>(out));
}

// Step read of a scalar (nComp 0) or vector group.
int read_row(hid_t group, int step, int first, int count, int nComp, hid_t memType, void* values) {
    // The lower bounds matter because step and first are reduced by 1 and made unsigned below. The
    // upper bounds are not tested here.
    if (step < 1 || first < 1 || count < 1 || nComp < 0) return ko_out_of_range;
    const hsize_t row = static_cast<hsize_t>(step - 1);
    // Without an index table the slots are the columns in order, so one direct read is enough:
    // step 3, first 5, count 2 reads row 2, columns 4 and 5.
    if (!has_indices(group))
        return read_values_box(group, memType, row, 1, static_cast<hsize_t>(first - 1),
                               static_cast<hsize_t>(count), nComp, values);

    // With a table the wanted values may sit in any column, so the whole row is walked in blocks
    // and the memory used depends on the block size, not on the row.
    hsize_t m = 0;
    int st = values_columns(group, m);
    if (st < 0) return st;
    // Values are moved as raw bytes, so one loop serves each element type and both kinds of group.
    const std::size_t elem = H5Tget_size(memType);
    const std::size_t comps = nComp > 0 ? static_cast<std::size_t>(nComp) : 1;
    const hsize_t block = read_block();
    std::vector<int> idx;
    std::vector<unsigned char> buf;
    int last = ko_failed;
    for (hsize_t s = 0; s < m; s += block) {
        const hsize_t len = std::min(block, m - s);
        try {
            idx.resize(static_cast<std::size_t>(len));
            buf.resize(static_cast<std::size_t>(len) * comps * elem);
        } catch (const std::bad_alloc&) {
            return ko_memory;
        }
        st = kotReadDset2DIntPortion(group, ko_member_indices, row, 1, s, len, idx.data());
        if (st < 0) return st;
        // Uses the same s and len as the index read above, so entry j of idx describes value j of
        // buf.
        last = read_values_box(group, memType, row, 1, s, len, nComp, buf.data());
        if (last < 0) return last;
        for (std::size_t j = 0; j < idx.size(); ++j) {
            const int e = idx[j];
            // Testing e < first beforehand keeps the subtraction from overflowing, and comparing
            // the difference avoids forming first + count. For first 5 and count 3, entry 7 goes
            // to slot 2 and entry 8 is skipped.
            if (e == -1 || e < first || e - first >= count) continue;
            const std::size_t slot = static_cast<std::size_t>(e - first);
            // Copies all components of the value at once. If two columns name the same slot, the
            // later column wins.
            std::copy_n(buf.data() + j * comps * elem, comps * elem,
                        static_cast<unsigned char*>(values) + slot * comps * elem);
        }
    }
    // A vector read reports plain 1, a scalar read the status of its last block. With no stored
    // columns the loop never runs and the initial ko_failed is returned.
    return nComp > 0 && last >= 0 ? 1 : last;
}

// One value over a run of steps.
int read_at_index(hid_t group, int index, int firstStep, int nSteps, int nComp, hid_t memType, void* values) {
    if (index < 1 || firstStep < 1 || nSteps < 1) return ko_out_of_range;
    hsize_t column = static_cast<hsize_t>(index - 1);
    if (has_indices(group)) {
        // The column is looked up in the row of firstStep alone and then used for the whole run,
        // so the result relies on the value keeping its column over these steps.
        int st = kopFindIndexColumn(group, static_cast<hsize_t>(firstStep - 1), index, column);
        if (st < 0) return st;
    }
    return read_values_box(group, memType, static_cast<hsize_t>(firstStep - 1), static_cast<hsize_t>(nSteps),
                           column, 1, nComp, values);
}

}  // namespace

int kopReadScalarRowIndexed(hid_t group, int step, int first, int count, hid_t memType, void* values) {
    if (!kop_is_dataset_group(group, true, false)) return ko_bad_dataset;
    return read_row(group, step, first, count, 0, memType, values);
}

int kopReadVectorRowIndexed(hid_t group, int step, int first, int count, int nc, hid_t memType,
                            void* values) {
    if (!kop_is_dataset_group(group, false, true)) return ko_bad_dataset;
    // A count of 0 has to stop here, since the helpers take 0 components to mean a scalar group.
    if (nc < 1) return ko_out_of_range;
    return read_row(group, step, first, count, nc, memType, values);
}

int kopFindIndexColumn(hid_t group, hsize_t row, int index, hsize_t& column) {
    hsize_t m = 0;
    int st = values_columns(group, m);
    if (st < 0) return st;
    const hsize_t block = read_block();
    std::vector<int> idx;
    // Searches the row block by block and stops at the first match, so later blocks are not read
    // once the value is found.
    for (hsize_t s = 0; s < m; s += block) {
        const hsize_t len = std::min(block, m - s);
        try {
            idx.resize(static_cast<std::size_t>(len));
        } catch (const std::bad_alloc&) {
            return ko_memory;
        }
        st = kotReadDset2DIntPortion(group, ko_member_indices, row, 1, s, len, idx.data());
        if (st < 0) return st;
        auto it = std::find(idx.begin(), idx.end(), index);
        if (it != idx.end()) {
            // The position within the block is added to the block start: with a block of 4, a
            // match at position 1 of the second block gives column 5. column is left untouched
            // when nothing matches.
            column = s + static_cast<hsize_t>(it - idx.begin());
            return 1;
        }
    }
    // No column holds the value at that step.
    return ko_out_of_range;
}

int koReadScalarValuesStep(hid_t group, int step, int n, float* values) {
    // Starting at value 1 puts value i into values[i - 1], so the caller needs room for n numbers.
    // With an index table, slots it does not name keep their content, so the array should be
    // filled beforehand if that matters.
    return kopReadScalarRowIndexed(group, step, 1, n, H5T_NATIVE_FLOAT, values);
}
int koReadScalarValsStepDbl(hid_t group, int step, int n, double* values) {
    return kopReadScalarRowIndexed(group, step, 1, n, H5T_NATIVE_DOUBLE, values);
}
int koReadVectorValuesStep(hid_t group, int step, int n, int nc, float* values) {
    return kopReadVectorRowIndexed(group, step, 1, n, nc, H5T_NATIVE_FLOAT, values);
}
int koReadVectorValsStepDbl(hid_t group, int step, int n, int nc, double* values) {
    return kopReadVectorRowIndexed(group, step, 1, n, nc, H5T_NATIVE_DOUBLE, values);
}
int koReadScalarValsStepInt(hid_t group, int step, int n, int* values) {
    if (!kop_is_dataset_group(group, true, false)) return ko_bad_dataset;
    if (step < 1 || n < 1) return ko_out_of_range;
    return kotReadDset2DIntPortion(group, ko_member_values, static_cast<hsize_t>(step - 1), 1, 0,
                                   static_cast<hsize_t>(n), values);
}

int koReadScalarValsAtIndex(hid_t group, int index, int firstStep, int nSteps, float* values) {
    if (!kop_is_dataset_group(group, true, false)) return ko_bad_dataset;
    // The 0 marks a scalar group for read_at_index, and the memory type must agree with the
    // element type of values, which travels on as a void pointer.
    return read_at_index(group, index, firstStep, nSteps, 0, H5T_NATIVE_FLOAT, values);
}
int koReadScalValAtIndexDbl(hid_t group, int index, int firstStep, int nSteps, double* values) {
    if (!kop_is_dataset_group(group, true, false)) return ko_bad_dataset;
    return read_at_index(group, index, firstStep, nSteps, 0, H5T_NATIVE_DOUBLE, values);
}
int koReadScalValAtIndexInt(hid_t group, int index, int firstStep, int nSteps, int* values) {
    if (!kop_is_dataset_group(group, true, false)) return ko_bad_dataset;
    return read_at_index(group, index, firstStep, nSteps, 0, H5T_NATIVE_INT, values);
}
int koReadVectorValsAtIndex(hid_t group, int index, int firstStep, int nSteps, int nc, float* values) {
    if (!kop_is_dataset_group(group, false, true)) return ko_bad_dataset;
    // Without this test, 0 would send a vector group down the two-dimensional scalar path.
    if (nc < 1) return ko_out_of_range;
    return read_at_index(group, index, firstStep, nSteps, nc, H5T_NATIVE_FLOAT, values);
}
int koReadVecValsAtIndexDbl(hid_t group, int index, int firstStep, int nSteps, int nc, double* values) {
    if (!kop_is_dataset_group(group, false, true)) return ko_bad_dataset;
    if (nc < 1) return ko_out_of_range;
    return read_at_index(group, index, firstStep, nSteps, nc, H5T_NATIVE_DOUBLE, values);
}

namespace {

// Coordinates of count indices over nSteps steps, step by step, and within
// each value its nc components (nc 0 for a scalar group).
// Every coordinate is checked against the stored extent here: HDF5's own
// validity test of a point selection lets a coordinate equal to the extent through.
int point_coords(hid_t group, int count, const int* indices, int firstStep, int nSteps, int nc,
                 std::vector<hsize_t>& c) {
    if (count < 1 || indices == nullptr || firstStep < 1 || nSteps < 1 || nc < 0) return ko_out_of_range;
    const int rank = nc > 0 ? 3 : 2;
    int frank = 0;
    std::vector<hsize_t> dims, maxDims;
    if (kopGetDatasetDims(group, ko_member_values, frank, dims, maxDims) < 0 || frank != rank)
        return ko_bad_dataset;
    // Each term is widened before the sum, so two large ints cannot overflow. firstStep 3 with
    // nSteps 4 gives last row 5, which needs at least 6 stored rows.
    const hsize_t lastRow = static_cast<hsize_t>(firstStep - 1) + static_cast<hsize_t>(nSteps - 1);
    if (lastRow >= dims[0] || (nc > 0 && static_cast<hsize_t>(nc) > dims[2])) return ko_out_of_range;
    const std::size_t comps = nc > 0 ? static_cast<std::size_t>(nc) : 1;
    std::size_t n = 0;
    // Sizes the list before reserving it, and a product that does not fit is reported as
    // ko_memory. Two indices over 3 steps with 3 components make 18 points of 3 coordinates, 54
    // entries in all.
    if (!kop_mul(static_cast<std::size_t>(count), static_cast<std::size_t>(nSteps), n) ||
        !kop_mul(n, comps * static_cast<std::size_t>(rank), n))
        return ko_memory;
    try {
        c.clear();
        c.reserve(n);
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    // This nesting fixes the order of the caller's values: steps outermost, then indices as
    // listed, then components. Indices need not be sorted, and repeated ones yield repeated
    // points.
    for (int j = 0; j < nSteps; ++j)
        for (int k = 0; k < count; ++k) {
            // An index may equal the column count because it is 1-based. A bad one can be met
            // after some points were added, so c is only usable when the result is 1.
            if (indices[k] < 1 || static_cast<hsize_t>(indices[k]) > dims[1]) return ko_out_of_range;
            for (std::size_t q = 0; q < comps; ++q) {
                c.push_back(static_cast<hsize_t>(firstStep - 1 + j));
                c.push_back(static_cast<hsize_t>(indices[k] - 1));
                if (nc > 0) c.push_back(q);
            }
        }
    return 1;
}

}  // namespace

int kopReadScalarValsAtIdx(hid_t group, bool write, int count, const int* indices, int firstStep, int nSteps,
                           float* values) {
    if (!kop_is_dataset_group(group, true, false)) return ko_bad_dataset;
    std::vector<hsize_t> c;
    int st = point_coords(group, count, indices, firstStep, nSteps, 0, c);
    if (st < 0) return st;
    // Each point takes two entries, row and column, hence the division. The caller's values must
    // hold count * nSteps floats.
    return kotAccessDsetPoints(group, ko_member_values, write, c.size() / 2, c.data(), 2, values);
}

int kopAccessVectorAtIndices(hid_t group, bool write, int count, const int* indices, int firstStep,
                             int nSteps, int nc, float* values) {
    if (!kop_is_dataset_group(group, false, true)) return ko_bad_dataset;
    // Gives a count below 1 its own status; point_coords would take 0 for a scalar group and
    // reject the rank instead.
    if (nc < 1) return ko_out_of_range;
    std::vector<hsize_t> c;
    int st = point_coords(group, count, indices, firstStep, nSteps, nc, c);
    if (st < 0) return st;
    // Three entries per point here, so values must hold count * nSteps * nc floats.
    return kotAccessDsetPoints(group, ko_member_values, write, c.size() / 3, c.data(), 3, values);
}

int koReadScalarValsAtIdx(hid_t group, int count, const int* indices, int firstStep, int nSteps,
                          float* values) {
    // Passing false makes values the destination; the same routine with true takes it as the
    // source.
    return kopReadScalarValsAtIdx(group, false, count, indices, firstStep, nSteps, values);
}

int koReadVectorValsAtIdx(hid_t group, int count, const int* indices, int firstStep, int nSteps, int nc,
                          float* values) {
    return kopAccessVectorAtIndices(group, false, count, indices, firstStep, nSteps, nc, values);
}

}  // namespace qel
