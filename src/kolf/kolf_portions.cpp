// Time steps written in pieces, activity flags and the number of valid steps.
#include "kolf/kolf_portions.hpp"

#include <new>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_dataset_read.hpp"
#include "kolf/kolf_datasets.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_storage.hpp"
#include "kolf/kolf_timestep.hpp"

namespace qel {

// Writes time steps in pieces and keeps the data beside them in line. A header call comes first
// and yields the step index, which the portion calls then need to place their values. Activity
// flags have their own row count, so their step comes from koInitializeActivityStep instead.
// Values changed at single indices lead to a new minimum and maximum for the step, and the number
// of valid steps can be set back. Indices are 1-based here and become 0-based offsets just before
// the dataset is written.
int koWriteScalarStepNoVals(hid_t group, double time, int n, float min, float max, int64_t& step) {
    return kopWriteTimestepHeader(group, time, n, 0, min, max, step);
}

int koWriteScalarValsPortion(hid_t group, int64_t step, int count, int start, const float* values) {
    if (values == nullptr) return ko_no_values;
    return kopWriteScalarValuesRow(group, step, count, start, 0, values);
}

// Both datasets must already have an element for this step, as a header call leaves them. The
// second write is tried only after the first succeeded, so the status is that of the first
// failure.
int kopWriteMinMaxAtIndex(hid_t group, int64_t step, int dataType, double min, double max) {
    // Step 1 is offset 0. A step of 0 would turn into a huge unsigned offset in the next line,
    // hence the test before the subtraction.
    if (step < 1) return ko_out_of_range;
    const hsize_t at = static_cast<hsize_t>(step - 1);
    int st = 0;
    if (dataType == 0) {
        const float fmin = static_cast<float>(min), fmax = static_cast<float>(max);
        st = kopWriteDset1DFloatPortion(group, ko_member_mins, at, 1, &fmin);
        if (st >= 0) st = kopWriteDset1DFloatPortion(group, ko_member_maxs, at, 1, &fmax);
    } else {
        st = kopWriteDset1DDoublePortion(group, ko_member_mins, at, 1, &min);
        if (st >= 0) st = kopWriteDset1DDoublePortion(group, ko_member_maxs, at, 1, &max);
    }
    return st;
}

int koWriteMinMaxAtIndex(hid_t group, int64_t step, float min, float max) {
    return kopWriteMinMaxAtIndex(group, step, 0, min, max);
}

int koInitializeVectorStep(hid_t group, double time, int n, int nc, float min, float max, int64_t& step) {
    return kopWriteVectorStepHeader(group, time, n, nc, 0, min, max, step);
}

int koWriteVectorStepPortion(hid_t group, int64_t step, int n, int nc, int startValue, int startComponent,
                             const float* values) {
    if (values == nullptr) return ko_no_values;
    return kopWriteVectorValuesRow(group, step, n, nc, startValue, startComponent, 0, values);
}

int koInitializeActivityStep(hid_t group, int n, int64_t& step) {
    if (n <= 0) return ko_no_values;
    bool exists = false;
    {
        // The inner block ends the quiet period and closes the probe before anything else runs, so
        // later failures are recorded as usual and the dataset is not held open while it is
        // extended.
        kop_quiet_errors quiet;
        kop_handle active(H5Dopen2(group, ko_member_active, H5P_DEFAULT), H5Dclose);
        exists = active.ok();
    }
    // The attribute decides the compression of a newly created dataset only; a failure to read it
    // ends the call in both cases.
    int compression = -1;
    int st = kopReadIntAttribute(group, ko_attr_compression, 1, &compression);
    if (st < 0) return st;

    if (!exists) {
        KopCreateParams params;
        st = kop_values_params(static_cast<hsize_t>(n), 0, false, compression, params);
        if (st < 0) return st;
        hid_t id = H5I_INVALID_HID;
        const hid_t created = kopCreateDataset(group, ko_member_active, params, H5T_NATIVE_UCHAR, id);
        if (created < 0) return kop_status(created);
        // The portion writer opens the dataset again by name, so the identifier is not kept. The
        // new dataset has one row, hence step 1.
        H5Dclose(id);
        step = 1;
        return 0;
    }
    st = kotExtendDset2D(group, ko_member_active, 1, static_cast<hsize_t>(n), H5T_NATIVE_UCHAR);
    if (st < 0) return st;
    int rank = 0;
    std::vector<hsize_t> dims, maxDims;
    int info = kotGetSimpleDataspaceInfoFromName(group, ko_member_active, false, rank, dims, maxDims);
    if (info < 0) return info;
    if (rank != 2) return ko_failed;
    // The extents are read after the growth, so the row count is the index of the new row: three
    // rows become four, step is 4, and its flags go to offset 3.
    step = static_cast<int64_t>(dims[0]);
    return st;
}

// Step 4, start 11 and n 5 address row 3, columns 10 to 14. The tests on step and start keep the
// subtractions from wrapping below zero.
int koWriteActivityPortion(hid_t group, int64_t step, int n, int start, const unsigned char* flags) {
    if (step < 1 || n <= 0 || start < 1 || flags == nullptr) return ko_out_of_range;
    return kopWriteDset2DPortion(group, ko_member_active, H5T_NATIVE_UCHAR, static_cast<hsize_t>(step - 1), 1,
                                 static_cast<hsize_t>(start - 1), static_cast<hsize_t>(n), flags);
}

int koWriteActivityTimestep(hid_t group, int n, const unsigned char* flags) {
    int64_t step = -1;
    int st = koInitializeActivityStep(group, n, step);
    if (st < 0) return st;
    return koWriteActivityPortion(group, step, n, 1, flags);
}

int koWriteScalarValsAtIndices(hid_t group, int64_t step, int count, const int* indices,
                               const float* values) {
    // The step is passed on as an int below, so larger values are refused instead of cut.
    if (step < 1 || step > INT32_MAX) return ko_out_of_range;
    // The points are written as they are given; the step's range is then
    // recomputed from the whole stored row.
    int st = kopReadScalarValsAtIdx(group, true, count, indices, static_cast<int>(step), 1,
                                    const_cast<float*>(values));
    if (st < 0) return st;
    int numTimes = 0, numValues = 0;
    st = koGetDatasetNumTimes(group, numTimes);
    if (st < 0) return st;
    st = koGetDatasetNumValues(group, numValues);
    if (st < 0) return st;
    if (numValues <= 0) return ko_no_values;
    std::vector<float> row;
    try {
        row.assign(static_cast<std::size_t>(numValues), 0.0f);
    } catch (const std::bad_alloc&) {
        return ko_memory;
    }
    // The new values alone cannot give the range, because one of them may have replaced the old
    // extreme: if 9 in the row 1, 9, 4 becomes 2, the maximum falls to 4, which only the whole row
    // shows.
    st = koReadScalarValuesStep(group, static_cast<int>(step), numValues, row.data());
    if (st < 0) return st;
    double min = 0.0, max = 0.0;
    const int calc = kopCalcScalarMinMax(group, numValues, row.data(), 0, min, max);
    if (calc < 0) return calc;
    bool mins = false, maxs = false;
    {
        kop_quiet_errors quiet;
        kop_handle a(H5Dopen2(group, ko_member_mins, H5P_DEFAULT), H5Dclose);
        kop_handle b(H5Dopen2(group, ko_member_maxs, H5P_DEFAULT), H5Dclose);
        mins = a.ok();
        maxs = b.ok();
    }
    // The range is stored only as a pair; a group that lacks either dataset keeps its values
    // without one, and that is no failure.
    if (mins && maxs) {
        st = kopWriteMinMaxAtIndex(group, step, 0, min, max);
        if (st < 0) return st;
    }
    return calc;
}

int koSetDatasetNumTimes(hid_t group, int n) {
    // Fewer than one valid step would make the next step land at an
    // undefined position, so it is refused.
    if (n < 1) return ko_failed;
    int c = -1;
    int st = koGetDatasetNumTimes(group, c);
    // Without a usable count the stored rows set the limit, otherwise the count does: with a count
    // of 5, n may be 1 to 5, and 6 is refused even if more rows exist.
    if (st < 0 || c < 0) {
        kop_handle values(H5Dopen2(group, ko_member_values, H5P_DEFAULT), H5Dclose);
        if (!values.ok()) return kop_status(values.get());
        kop_handle space(H5Dget_space(values.get()), H5Sclose);
        if (!space.ok() || H5Sis_simple(space.get()) <= 0) return ko_bad_dataset;
        int rank = 0;
        std::vector<hsize_t> dims, maxDims;
        // The order of the two tests matters, since dims[0] is only there when the extents were
        // read.
        if (kopGetDataspaceDims(space.get(), rank, dims, maxDims) < 1 || dims[0] < static_cast<hsize_t>(n))
            return ko_failed;
    } else if (c < n) {
        return ko_failed;
    }
    // Only the attribute changes. Rows past n stay in the datasets.
    return kopWriteIntAttribute(group, ko_attr_num_times, 1, &n);
}

}  // namespace qel
