// Time steps written in pieces, activity flags, the number of valid steps,
// and the remaining dataset wrappers of the model-side interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_dataset_read.hpp"
#include "kolf/kolf_datasets.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "kolf/kolf_properties.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

// Checks time steps that are written whole, prepared empty and filled in part, or changed at
// single indices, together with the stored minima and maxima, the activity rows, the step count
// and the listing of dataset groups. The helpers scalar and vector create a dataset group in the
// fixture's file and record its id in groups_, which TearDown closes, so tests must not close
// those ids themselves. Tests write through the wrappers and then read back with row, series and
// num_times_attr, so that file content is compared and not just the status.
class kolf_portions : public kolf_file {
protected:
    // The group ids are closed before the base class cleans up, so none of them is still open at
    // that point.
    void TearDown() override {
        for (hid_t g : groups_) H5Gclose(g);
        kolf_file::TearDown();
    }
    // With withNull set, the group gets a "nullvalue" property of -999, which the range
    // calculation has to leave out; the test on values at indices depends on it.
    hid_t scalar(const char* path = "S", bool withNull = true) {
        hid_t g = -1;
        int st = 0;
        ko_create_scalar_dataset(file_, path, "m", "Hours", 0, g, st);
        EXPECT_GT(st, 0);
        if (withNull) {
            hid_t p = -1;
            ko_create_property_group(g, p, st);
            const float nv[] = {-999.0f};
            ko_write_property_float(p, "nullvalue", 1, nv, -1, st);
            EXPECT_GE(st, 0);
            H5Gclose(p);
        }
        groups_.push_back(g);
        return g;
    }
    hid_t vector(const char* path = "V") {
        hid_t g = -1;
        int st = 0;
        ko_create_vector_dataset(file_, path, "m/s", "Hours", 0, g, st);
        EXPECT_GT(st, 0);
        groups_.push_back(g);
        return g;
    }
    // The buffer is prefilled with -1, so a value that the reader did not deliver stands out from
    // the zeros of a prepared step.
    std::vector<float> row(hid_t g, int step, int n) {
        std::vector<float> v(static_cast<std::size_t>(n), -1.0f);
        EXPECT_GE(koReadScalarValuesStep(g, step, n, v.data()), 0);
        return v;
    }
    // The length is taken from the dataset itself because a one-dimensional read with another
    // count is refused. A dataset without dimensions gives an empty vector.
    std::vector<float> series(hid_t g, const char* name) {
        const std::vector<hsize_t> d = dims_of(name, g);
        std::vector<float> v(d.empty() ? 0 : d[0]);
        EXPECT_GE(kopReadDset1DFloat(g, name, v.size(), v.data()), 0);
        return v;
    }
    // Reads the attribute directly, without the wrapper's own rules. A result of -1 means that it
    // could not be read, as in a group where no count has been set yet.
    int num_times_attr(hid_t g) {
        int n = -1;
        return kopReadIntAttribute(g, ko_attr_num_times, 1, &n) >= 0 ? n : -1;
    }
    std::vector<hid_t> groups_;
};

TEST_F(kolf_portions, StepWithoutValuesThenPortionsAndItsRange) {
    hid_t g = scalar();
    int step = 77, st = 0;
    ko_wr_scal_step_no_vals(g, 0.5, 4, -1.0f, 1.0f, step, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(step, 1);  // whatever the caller's variable held
    EXPECT_EQ(row(g, 1, 4), (std::vector<float>{0, 0, 0, 0}));
    const float part[] = {7, 8};
    // Two values starting at the one-based position 3 fill places 3 and 4. The step's range is not
    // recalculated: the minimum stays at the given -1 although the smallest stored value is 0.
    ko_write_scal_vals_part(g, step, 2, 3, part, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(row(g, 1, 4), (std::vector<float>{0, 0, 7, 8}));
    EXPECT_EQ(series(g, "Mins"), (std::vector<float>{-1}));

    ko_write_minmax_at_index(g, 1, -1.0f, 9.0f, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(series(g, "Mins"), (std::vector<float>{-1}));
    EXPECT_EQ(series(g, "Maxs"), (std::vector<float>{9}));

    // A portion beyond the fixed row length is refused and the row kept.
    ko_write_scal_vals_part(g, step, 2, 4, part, st);
    EXPECT_EQ(st, ko_bad_dataset);
    EXPECT_EQ(row(g, 1, 4), (std::vector<float>{0, 0, 7, 8}));
    // A count beyond the caller's buffer never reaches the library.
    ko_write_scal_vals_part(g, step, 3, 1, part, st);
    EXPECT_EQ(st, ko_out_of_range);
}

TEST_F(kolf_portions, ValuesAtIndicesRefreshTheStepRange) {
    hid_t g = scalar();
    const float v[] = {1, 2, 3, 4};
    ASSERT_GE(koWriteScalarTimestep(g, 1.0, 4, v), 0);
    const int idx[] = {1, 4};
    const float nv[] = {100, -5};
    int st = 0;
    // Indices count from 1: 100 replaces the 1 and -5 replaces the 4. The range is then taken over
    // the whole row, not just the two new values, giving -5 to 100.
    ko_wr_scal_vals_at_ix(g, 1, 2, idx, nv, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(row(g, 1, 4), (std::vector<float>{100, 2, 3, -5}));
    EXPECT_EQ(series(g, "Mins"), (std::vector<float>{-5}));
    EXPECT_EQ(series(g, "Maxs"), (std::vector<float>{100}));

    // A null value written at an index stays out of the range.
    const int one[] = {4};
    const float null[] = {-999};
    ko_wr_scal_vals_at_ix(g, 1, 1, one, null, st);
    ASSERT_GE(st, 0);
    // The row is now 100, 2, 3, -999. Without the null value the smallest entry is 2, so the old
    // minimum of -5 must not survive.
    EXPECT_EQ(series(g, "Mins"), (std::vector<float>{2}));
    // An index past the stored values writes nothing.
    const int bad[] = {5};
    ko_wr_scal_vals_at_ix(g, 1, 1, bad, nv, st);
    EXPECT_EQ(st, ko_out_of_range);
}

TEST_F(kolf_portions, NumTimesIsLoweredNeverRaisedAndSteersTheNextStep) {
    hid_t g = scalar();
    for (int t = 0; t < 3; ++t) {
        const float v[] = {float(t), float(t), float(t)};
        ASSERT_GE(koWriteScalarTimestep(g, t, 3, v), 0);
    }
    struct case_t {
        int n, status, stored;
    };
    // Beyond the stored steps, and fewer than one step, are refused.
    for (const case_t c : {case_t{5, -1, -1}, case_t{0, -1, -1}, case_t{-2, -1, -1}, case_t{2, 0, 2}}) {
        int st = 99;
        ko_set_dataset_num_times(g, c.n, st);
        EXPECT_EQ(st < 0 ? -1 : 0, c.status) << c.n;
        EXPECT_EQ(num_times_attr(g), c.stored) << c.n;
    }
    int n = 0, st = 0;
    ko_get_dataset_num_times(g, n, st);
    EXPECT_EQ(n, 2);
    // The next step overwrites the third and raises "NumTimes" to 3.
    const float v[] = {9, 9, 9};
    ASSERT_GE(koWriteScalarTimestep(g, 7.0, 3, v), 0);
    EXPECT_EQ(num_times_attr(g), 3);
    // Three times were stored before the count was lowered to 2, and the new step reuses the third
    // slot, so the length stays 3 and times[2] changes from 2 to 7.
    EXPECT_EQ(dims_of("Times", g), (std::vector<hsize_t>{3}));
    EXPECT_EQ(row(g, 3, 3), (std::vector<float>{9, 9, 9}));
    double times[3];
    ASSERT_GE(koReadDatasetTimes(g, 3, times), 0);
    EXPECT_EQ(times[2], 7.0);
    // Lowering to 3 again (not raising) is allowed; 4 is not.
    ko_set_dataset_num_times(g, 3, st);
    EXPECT_GE(st, 0);
    ko_set_dataset_num_times(g, 4, st);
    EXPECT_EQ(st, -1);
}

TEST_F(kolf_portions, ActivityRowsCountTheirOwnWrites) {
    hid_t g = scalar();
    const unsigned char f4[] = {1, 0, 7, 0};
    int st = 0;
    // No scalar values are written here, so the row number has to come from "Active" itself: three
    // calls give three rows.
    for (int k = 0; k < 3; ++k) {
        ko_write_activity_step(g, 4, f4, st);
        ASSERT_GE(st, 0);
    }
    EXPECT_EQ(dims_of("Active", g), (std::vector<hsize_t>{3, 4}));
    const unsigned char f5[] = {1, 1, 1, 1, 1};
    // The first write fixed the row width at 4. Five flags are refused and must not leave a
    // half-added row behind.
    ko_write_activity_step(g, 5, f5, st);
    EXPECT_EQ(st, ko_bad_dataset);
    EXPECT_EQ(dims_of("Active", g), (std::vector<hsize_t>{3, 4}));

    // Any non-zero byte reads back as 1.
    std::vector<int> flags(4, -1);
    ko_read_activity_step(g, 2, 4, flags, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(flags, (std::vector<int>{1, 0, 1, 0}));
    std::vector<int> at(3, -1);
    // Reads position 3 in steps 1 to 3. The byte written there was 7, so each step yields 1.
    ko_rd_active_vals_at_ix(g, 3, 1, 3, at, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(at, (std::vector<int>{1, 1, 1}));

    // A step prepared first and filled in part.
    int step = -5;
    // Three rows exist, so the prepared one is number 4. It starts as zeros, and two flags from
    // position 2 turn it into 0, 1, 1, 0.
    ko_init_active_step(g, 4, step, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(step, 4);
    const unsigned char two[] = {1, 1};
    ko_write_active_portion(g, step, 2, 2, two, st);
    ASSERT_GE(st, 0);
    ko_read_activity_step(g, 4, 4, flags, st);
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 1, 0}));
    int n = 0;
    ko_get_dset_num_active(g, n, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(n, 4);
    ko_init_active_step(g, 0, step, st);
    EXPECT_EQ(st, ko_no_values);
}

TEST_F(kolf_portions, VectorLengthIsTheSquareRootOfTheSumOfSquares) {
    struct case_t {
        int nc;
        std::vector<float> v;  // two values
        float min, max;
    };
    // Components of one value lie side by side. With two of them, (3, 4) has length 5 and (0, 1)
    // has length 1; with three, (2, 3, 6) gives 7 and (1, 2, 2) gives 3; with four ones the length
    // is 2.
    const case_t cases[] = {
        {2, {3, 4, 0, 1}, 1, 5},
        {3, {2, 3, 6, 1, 2, 2}, 3, 7},
        {4, {1, 1, 1, 1, 0, 0, 0, 0}, 0, 2},
    };
    int k = 0;
    for (const case_t& c : cases) {
        const std::string name = "V" + std::to_string(k++);
        hid_t g = vector(name.c_str());
        ASSERT_GE(koWriteVectorTimestep(g, 1.0, 2, c.nc, c.v.data()), 0);
        EXPECT_FLOAT_EQ(series(g, "Mins")[0], c.min) << c.nc;
        EXPECT_FLOAT_EQ(series(g, "Maxs")[0], c.max) << c.nc;
    }
}

TEST_F(kolf_portions, VectorStepsInPiecesAndGivenRanges) {
    hid_t g = vector();
    int step = 0, st = 0;
    ko_init_vector_step(g, 0.5, 3, 2, 0.0f, 5.0f, step, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(step, 1);
    const float part[] = {1, 2, 3, 4};
    // The numbers after the step are two values, two components, first value 2 and first component
    // 1. The first value therefore keeps its zeros, and 1 to 4 land in values 2 and 3.
    ko_write_vec_step_part(g, step, 2, 2, 2, 1, part, st);
    ASSERT_GE(st, 0);
    std::vector<float> v(6, -1.0f);
    ko_read_vector_vals_step(g, 1, 3, 2, v, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(v, (std::vector<float>{0, 0, 1, 2, 3, 4}));

    const float whole[] = {1, 1, 2, 2, 3, 3};
    // The given limits are stored as they are; the longest vector here is only about 4.24, yet 44
    // must come back.
    ko_write_vec_step_minmax(g, 1.0, 3, 2, whole, -4.0f, 44.0f, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(series(g, "Maxs"), (std::vector<float>{5, 44}));
    std::vector<float> at(4);
    // Value 3 is read over steps 1 to 2 with both components: (3, 4) from the first step, then (3,
    // 3) from the second.
    ko_read_vec_vals_at_ix(g, 3, 1, 2, 2, at, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(at, (std::vector<float>{3, 4, 3, 3}));
    int nc = 0;
    ko_get_vec_dset_ncomps(g, nc, st);
    EXPECT_EQ(nc, 2);
    hid_t opened = -1;
    ko_open_vector_dataset(g, opened, st);  // only a group named "DATASET VECTOR"
    EXPECT_LT(st, 0);
}

TEST_F(kolf_portions, ScalarReadersAndAttributesThroughTheWrappers) {
    // ko_open_scalar_dataset takes no name, so the group needs this fixed one for the open call at
    // the end of the test to find it.
    hid_t g = scalar("DATASET SCALAR");
    int st = 0;
    const float a[] = {1, 2, 3}, b[] = {4, 5, 6};
    ko_wr_scal_step_minmax(g, 0.5, 3, a, -10.0f, 10.0f, st);
    ASSERT_GE(st, 0);
    ko_write_scalar_timestep(g, 1.0, 3, b, st);
    std::vector<float> mins(2), maxs(2);
    ko_read_dset_mins_float(g, 2, mins, st);
    ASSERT_GE(st, 0);
    ko_read_dset_maxs_float(g, 2, maxs, st);
    // Step 1 keeps its given range of -10 to 10, while step 2 was written without one and gets 4
    // to 6 from its values.
    EXPECT_EQ(mins, (std::vector<float>{-10, 4}));
    EXPECT_EQ(maxs, (std::vector<float>{10, 6}));
    ko_read_dset_mins_float(g, 1, mins, st);
    EXPECT_EQ(st, ko_bad_dataset);

    std::vector<float> at(2);
    ko_read_scal_vals_at_ix(g, 2, 1, 2, at, st);
    EXPECT_EQ(at, (std::vector<float>{2, 5}));
    const int idx[] = {3, 1};
    std::vector<float> pts(4);
    // The result is ordered by step and, within a step, by the caller's index list: positions 3
    // and 1 give 3, 1 and then 6, 4.
    ko_read_scal_vals_at_idx(g, 2, idx, 1, 2, pts, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(pts, (std::vector<float>{3, 1, 6, 4}));
    // Two indices over two steps need four places, and the span offers three.
    ko_read_scal_vals_at_idx(g, 2, idx, 1, 2, std::span<float>(pts.data(), 3), st);
    EXPECT_EQ(st, ko_out_of_range);
    int n = 0;
    ko_get_dset_num_values(g, n, st);
    EXPECT_EQ(n, 3);

    char units[26];
    ko_get_dset_time_units(g, units, st);
    ASSERT_GE(st, 0);
    EXPECT_STREQ(units, "Hours");

    ko_write_dset_loc_ijk(g, 4, 5, 6, st);
    ASSERT_GE(st, 0);
    int i = 0, j = 0, k = 0;
    ko_read_dset_loc_ijk(g, i, j, k, st);
    EXPECT_EQ((std::vector<int>{i, j, k}), (std::vector<int>{4, 5, 6}));
    // Cleared first, so that the 4 and 5 have to come from this second reader and not from the
    // call before.
    i = j = 0;
    ko_read_dset_location_ij(g, i, j, st);
    EXPECT_EQ((std::vector<int>{i, j}), (std::vector<int>{4, 5}));
    ko_write_dset_location(g, 3, st);
    int code = 0;
    ko_read_dataset_location(g, code, st);
    EXPECT_EQ(code, 3);

    // Starts at 1 so that the expected 0 has to be written by the call.
    ko_logical defined = 1;
    ko_group_reftime_defined(g, defined, st);
    EXPECT_EQ(defined, 0);
    ko_write_group_reftime(g, 2451545.5, st);
    ASSERT_GE(st, 0);
    ko_group_reftime_defined(g, defined, st);
    EXPECT_EQ(defined, 1);
    double rt = 0;
    ko_read_group_reftime(g, rt, st);
    EXPECT_EQ(rt, 2451545.5);

    hid_t opened = -1;
    ko_open_scalar_dataset(file_, opened, st);
    ASSERT_GT(st, 0);
    EXPECT_TRUE(kopIsGroupOfType(opened, ko_type_scalar));
    H5Gclose(opened);
}

TEST_F(kolf_portions, ExtendibleScalarGroupsGrowColumns) {
    hid_t g = -1;
    int st = 0;
    // The -7 is the fill value: after the row grows from 2 to 4 columns, the two new places of the
    // step already written read as -7.
    ko_create_scal_dset_ext(file_, "E", "m", "Hours", -7.0f, 0, g, st);
    ASSERT_GE(st, 0);
    groups_.push_back(g);
    const float v[] = {1, 2};
    ASSERT_GE(koWriteScalarTimestep(g, 0.0, 2, v), 0);
    ko_extend_scalar_dataset(g, 4, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(row(g, 1, 4), (std::vector<float>{1, 2, -7, -7}));
}

TEST_F(kolf_portions, DatasetGroupsAreCountedAndListedByType) {
    hid_t gen = -1;
    int st = 0;
    ko_create_generic_group(file_, "G", gen, st);
    groups_.push_back(gen);
    scalar("G/A");
    scalar("G/B");
    vector("G/W");
    int count = 0, longest = 0;
    ko_get_num_scalar_dsets(file_, count, longest, st);
    EXPECT_EQ(count, 2);
    // The longest path is "G/A" with 3 characters, and the terminator makes 4. Paths are stored in
    // slots of that width, so the second one starts at offset 4.
    EXPECT_EQ(longest, 4);
    std::vector<char> buf(static_cast<std::size_t>(count * longest));
    ko_get_scalar_dset_paths(file_, count, longest, buf, st);
    ASSERT_GE(st, 0);
    EXPECT_STREQ(buf.data(), "G/A");
    EXPECT_STREQ(buf.data() + longest, "G/B");
    // Three slots of 4 bytes need 12, but the buffer has 8.
    ko_get_scalar_dset_paths(file_, count + 1, longest, buf, st);
    EXPECT_EQ(st, ko_out_of_range);
    ko_get_num_vector_dsets(gen, count, longest, st);
    EXPECT_EQ(count, 1);
    std::vector<char> vb(static_cast<std::size_t>(longest));
    // Paths are relative to the group passed in, so the same dataset is "W" from here and not
    // "G/W".
    ko_get_vector_dset_paths(gen, 1, longest, vb, st);
    EXPECT_STREQ(vb.data(), "W");
}

}  // namespace
}  // namespace qel::test
