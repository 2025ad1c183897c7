// Dataset groups: creation and time-step writing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_dataset_read.hpp"
#include "kolf/kolf_datasets.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_properties.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

// Serves both as input and as the expected result. NaN never equals itself, so tests must check
// for it with std::isnan.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// Hands out dataset groups and owns their handles, so that a test can stop at a failed ASSERT
// without leaking them.
class kolf_datasets : public kolf_file {
protected:
    // A scalar (or vector) group "D" with "nullvalue" = -999 unless told otherwise.
    hid_t make_group(bool vector = false, bool withNull = true) {
        hid_t g = -1;
        if (vector)
            EXPECT_GE(koCreateVectorDataset(file_, "D", "m/s", "Hours", 0, g), 0);
        else
            EXPECT_GE(koCreateScalarDataset(file_, "D", "m", "Hours", 0, g), 0);
        if (withNull) {
            // The null value lives in a property group below the dataset group. Its handle is only
            // needed for the write and is closed at once.
            hid_t p = -1;
            EXPECT_GE(koCreatePropertyGroup(g, p), 0);
            const float nv = -999.0f;
            EXPECT_GE(koWritePropertyFloat(p, ko_property_nullvalue, 1, &nv, -1), 0);
            H5Gclose(p);
        }
        // From here on TearDown closes the handle; a test that closed it too would close it twice.
        groups_.push_back(g);
        return g;
    }
    // The group handles go first, while the file they belong to is still open.
    void TearDown() override {
        for (hid_t g : groups_) H5Gclose(g);
        kolf_file::TearDown();
    }
    // Reads a whole one-dimensional member of g. The length is taken from the stored dataset, so a
    // comparison with the result also checks how many steps were written; with no dimensions the
    // length is 0.
    std::vector<float> floats(hid_t g, const char* name) {
        const std::vector<hsize_t> d = dims_of(name, g);
        std::vector<float> v(d.empty() ? 0 : d[0]);
        EXPECT_GE(kopReadDset1DFloat(g, name, v.size(), v.data()), 0);
        return v;
    }
    std::vector<hid_t> groups_;
};

TEST_F(kolf_datasets, ScalarMinMaxSkipNullAndNaN) {
    struct case_t {
        const char* what;
        bool withNull;
        std::vector<float> values;
        float min, max;  // NaN: expect NaN
    };
    // The same four numbers give 1 to 3 with a null value and -999 to 3 without one. NaN stands
    // first in one row on purpose: comparisons with NaN are false, so a range started from it
    // would never move.
    const case_t cases[] = {
        {"null left out", true, {1, -999, 3, 2}, 1, 3},
        {"all null stores the null value", true, {-999, -999}, -999, -999},
        {"no null value: every value counts", false, {1, -999, 3, 2}, -999, 3},
        {"NaN left out wherever it stands", true, {nan_f, 2, -999, 5, nan_f}, 2, 5},
        {"NaN and null only: the null value", true, {nan_f, -999}, -999, -999},
        {"NaN only without a null value", false, {nan_f, nan_f}, nan_f, nan_f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case creates "D" anew, which replaces the group of the case before, so "Mins" and
        // "Maxs" start out missing and end with one entry.
        hid_t g = make_group(false, c.withNull);
        ASSERT_GE(koWriteScalarTimestep(g, 0.5, static_cast<int>(c.values.size()), c.values.data()), 0);
        const std::vector<float> mins = floats(g, "Mins"), maxs = floats(g, "Maxs");
        ASSERT_EQ(mins.size(), 1u);
        // An equality check would fail even on the right result, since NaN compares unequal to
        // itself.
        if (std::isnan(c.min)) {
            EXPECT_TRUE(std::isnan(mins[0]) && std::isnan(maxs[0]));
        } else {
            EXPECT_EQ(mins[0], c.min);
            EXPECT_EQ(maxs[0], c.max);
        }
    }
}

TEST_F(kolf_datasets, VectorMinMaxAreLengthsWithNullComponentsLeftOut) {
    hid_t g = make_group(true);
    // (3, 4) has length 5. The second value has both components null and so counts as length 0,
    // which becomes the minimum of the step.
    const float two[] = {3, 4, -999, -999};
    ASSERT_GE(koWriteVectorTimestep(g, 1.0, 2, 2, two), 0);
    // Only the NaN component is dropped, not the whole value: (NaN, 6) has length 6, and (8, 6)
    // has length 10.
    const float withNan[] = {nan_f, 6, 8, 6};
    ASSERT_GE(koWriteVectorTimestep(g, 2.0, 2, 2, withNan), 0);
    EXPECT_EQ(floats(g, "Mins"), (std::vector<float>{0, 6}));
    EXPECT_EQ(floats(g, "Maxs"), (std::vector<float>{5, 10}));
    // The order of dimensions is steps, values, components.
    EXPECT_EQ(dims_of("Values", g), (std::vector<hsize_t>{2, 2, 2}));

    hid_t g3 = -1;
    // A name other than "D" keeps the first group in place, and this one has no null value.
    ASSERT_GE(koCreateVectorDataset(file_, "V3", "m", "Hours", -1, g3), 0);
    groups_.push_back(g3);
    const float one[] = {1, 2, 2};
    ASSERT_GE(koWriteVectorTimestep(g3, 0.0, 1, 3, one), 0);
    EXPECT_FLOAT_EQ(floats(g3, "Maxs")[0], 3.0f);  // |(1, 2, 2)| = 3
}

TEST_F(kolf_datasets, FirstStepCreatesMembersAndAMismatchedStepChangesNothing) {
    hid_t g = make_group();
    const float v4[] = {1, 2, 3, 4};
    // The group has no members for steps until this first write, which also fixes the width at
    // four values.
    ASSERT_GE(koWriteScalarTimestep(g, 0.5, 4, v4), 0);
    for (const char* m : {"Times", "Mins", "Maxs"}) EXPECT_EQ(dims_of(m, g), std::vector<hsize_t>{1}) << m;
    EXPECT_EQ(dims_of("Values", g), (std::vector<hsize_t>{1, 4}));
    int dt = -1;
    EXPECT_GE(kopReadIntAttribute(g, ko_attr_data_type, 1, &dt), 0);
    // A float step marks the group with 0; a group started with doubles gets 1.
    EXPECT_EQ(dt, 0);

    // Another number of values, a vector step on a scalar group, no values:
    // refused before anything is appended.
    const float v5[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(koWriteScalarTimestep(g, 1.0, 5, v5), ko_bad_dataset);
    EXPECT_EQ(koWriteVectorTimestep(g, 1.0, 2, 2, v4), ko_bad_dataset);
    EXPECT_EQ(koWriteScalarTimestep(g, 1.0, 0, v4), ko_no_values);
    // The members run in parallel, one entry for each step. If a refused step had lengthened just
    // one of them, later times and values would no longer belong together.
    for (const char* m : {"Times", "Mins", "Maxs"}) EXPECT_EQ(dims_of(m, g), std::vector<hsize_t>{1}) << m;
    EXPECT_EQ(dims_of("Values", g), (std::vector<hsize_t>{1, 4}));

    // Only one of "Mins" and "Maxs": refused with -9901, nothing appended.
    ASSERT_GE(H5Ldelete(g, "Maxs", H5P_DEFAULT), 0);
    EXPECT_EQ(koWriteScalarTimestep(g, 1.0, 4, v4), ko_memory);
    EXPECT_EQ(dims_of("Times", g), std::vector<hsize_t>{1});
}

TEST_F(kolf_datasets, GroupWithoutCompressionAttributeRefusesSteps) {
    hid_t g = make_group();
    // Creating the group wrote this attribute, and the step writer cannot do without it.
    ASSERT_GE(H5Adelete(g, ko_attr_compression), 0);
    const float v[] = {1};
    EXPECT_LT(koWriteScalarTimestep(g, 0.0, 1, v), 0);
    bool exists = true;
    ASSERT_EQ(koDoesPropertyExist(g, "Times", exists), 1);
    // The refusal comes early enough that not even the first member has been created.
    EXPECT_FALSE(exists);
}

TEST_F(kolf_datasets, NumTimesDecidesWhereTheNextStepGoes) {
    hid_t g = make_group();
    for (int s = 1; s <= 5; ++s) {
        const float v[] = {static_cast<float>(s), 0};
        ASSERT_GE(koWriteScalarTimestep(g, s, 2, v), 0);
    }
    const int two = 2;
    // Lowering the count makes the next step go to position 3, although five rows are stored.
    ASSERT_GE(kopWriteIntAttribute(g, ko_attr_num_times, 1, &two), 0);
    int n = 0;
    EXPECT_GE(koGetDatasetNumTimes(g, n), 0);
    EXPECT_EQ(n, 2);
    const float v[] = {30, 0};
    ASSERT_GE(koWriteScalarTimestep(g, 3.5, 2, v), 0);
    int nt = 0;
    EXPECT_GE(kopReadIntAttribute(g, ko_attr_num_times, 1, &nt), 0);
    // The count moves on from 2 to 3, not from 5 to 6, while "Times" keeps its five entries
    // because row 3 is reused.
    EXPECT_EQ(nt, 3);
    EXPECT_EQ(dims_of("Times", g), std::vector<hsize_t>{5});
    double times[3];
    EXPECT_GE(koReadDatasetTimes(g, 3, times), 0);
    EXPECT_EQ(times[2], 3.5);
    float row[2];
    EXPECT_GE(koReadScalarValuesStep(g, 3, 2, row), 0);
    // Row 3 held 3 before, so the 30 shows that it was written over in place.
    EXPECT_EQ(row[0], 30.0f);
}

TEST_F(kolf_datasets, CreatingOverAnExistingGroupReplacesIt) {
    hid_t g = make_group();
    const float v[] = {1, 2};
    ASSERT_GE(koWriteScalarTimestep(g, 0.0, 2, v), 0);
    hid_t g2 = -1;
    // The first handle is still open here; replacing the group does not require it to be closed.
    ASSERT_GE(koCreateScalarDataset(file_, "D", "kg", "Days", 1, g2), 0);
    groups_.push_back(g2);
    bool exists = true;
    ASSERT_EQ(koDoesPropertyExist(g2, "Times", exists), 1);
    // Nothing of the old group carries over: its step is gone and the units are the new ones.
    EXPECT_FALSE(exists);
    char units[101];
    EXPECT_EQ(koGetDatasetUnits(g2, units, sizeof units), 1);
    EXPECT_STREQ(units, "kg");
}

TEST_F(kolf_datasets, ExtendibleGroupWidensWithItsFillValue) {
    hid_t g = -1;
    // The -1.0 is the fill value that later shows up in columns added after a step was written.
    ASSERT_EQ(koCreateScalarDsetExt(file_, "E", "m", "Hours", -1.0f, 0, g), 1);
    groups_.push_back(g);
    const float abc[] = {7, 8, 9};
    ASSERT_GE(koWriteScalarTimestep(g, 0.0, 3, abc), 0);
    // This has to come before the wider step, because a step whose number of values differs from
    // the stored width is refused.
    ASSERT_GE(koExtendScalarDataset(g, 5), 0);
    const float five[] = {1, 2, 3, 4, 5};
    ASSERT_GE(koWriteScalarTimestep(g, 1.0, 5, five), 0);
    float row[5];
    ASSERT_GE(koReadScalarValuesStep(g, 1, 5, row), 0);
    // Step 1 was written with three values; the two columns added since read as the fill value.
    EXPECT_EQ(std::vector<float>(row, row + 5), (std::vector<float>{7, 8, 9, -1, -1}));
    hid_t d = H5Dopen2(g, "Values", H5P_DEFAULT);
    hid_t p = H5Dget_create_plist(d);
    hsize_t chunk[2] = {0, 0};
    H5Pget_chunk(p, 2, chunk);
    // The chunk width comes from the first step and stays at 3, as HDF5 fixes chunk sizes when a
    // dataset is created.
    EXPECT_EQ(chunk[1], 3u);
    H5Pclose(p);
    H5Dclose(d);

    // A group made the ordinary way cannot be widened, even with the same data in it.
    hid_t plain = make_group();
    ASSERT_GE(koWriteScalarTimestep(plain, 0.0, 3, abc), 0);
    // Cleared so that the lines counted below belong to the failed call alone.
    kopClearErrors();
    EXPECT_LT(koExtendScalarDataset(plain, 5), 0);
    const int n = kopGetNumErrors();
    std::vector<std::vector<char>> lines(static_cast<std::size_t>(n), std::vector<char>(kop_error_line_size));
    std::vector<char*> ptrs;
    for (auto& l : lines) ptrs.push_back(l.data());
    ASSERT_EQ(kopGetErrors(n, ptrs.data()), 1);
    // The plain message comes after whatever lines HDF5 itself added, so it is looked for at the
    // end.
    EXPECT_STREQ(ptrs[n - 1], "Error-Can't extend the space of the Data Set");
}

TEST_F(kolf_datasets, DoubleStepsAndGivenRangesAreStoredAsPassed) {
    hid_t g = -1;
    ASSERT_GE(koCreateScalarDataset(file_, "DD", "m", "Hours", -1, g), 0);
    groups_.push_back(g);
    const double v[] = {1.25, 1e300};
    // The range passed in does not fit the values, so reading back -5 and 5 proves that it is
    // stored and not computed. 1e300 is too large for a float and so proves that doubles are kept.
    ASSERT_GE(koWriteScalStepDblMinMax(g, 0.0, 2, v, -5.0, 5.0), 0);
    int dt = -1;
    EXPECT_GE(kopReadIntAttribute(g, ko_attr_data_type, 1, &dt), 0);
    EXPECT_EQ(dt, 1);
    double mins[1], maxs[1], row[2];
    EXPECT_GE(koReadDatasetMinsDouble(g, 1, mins), 0);
    EXPECT_GE(koReadDatasetMaxsDouble(g, 1, maxs), 0);
    EXPECT_EQ(mins[0], -5.0);
    EXPECT_EQ(maxs[0], 5.0);
    EXPECT_GE(koReadScalarValsStepDbl(g, 1, 2, row), 0);
    EXPECT_EQ(row[1], 1e300);
    // A float step on a double group fits its class and is stored converted.
    const float f[] = {2.5f, 3.5f};
    EXPECT_GE(koWriteScalarTimestep(g, 1.0, 2, f), 0);
    EXPECT_GE(koReadScalarValsStepDbl(g, 2, 2, row), 0);
    // 2.5 is exact in both types, so the conversion loses nothing and plain equality holds.
    EXPECT_EQ(row[0], 2.5);
}

TEST_F(kolf_datasets, LocationAndReftimeAttributes) {
    hid_t g = make_group();
    EXPECT_GE(koWriteReftime(g, 2451545.0), 0);
    EXPECT_LT(koWriteReftime(g, 1.0), 0);  // the first one stays
    double r = 0;
    EXPECT_GE(koReadReftime(g, r), 0);
    EXPECT_EQ(r, 2451545.0);
    EXPECT_GE(koWriteDatasetLocation(g, 0), 0);
    // Unlike the reference time above, a location can be written again: 3 takes the place of 0.
    EXPECT_GE(koWriteDatasetLocation(g, 3), 0);
    EXPECT_GE(koWriteDsetLocationIJK(g, 1, 2, 3), 0);
    int c = 0, i = 0, j = 0, k = 0;
    EXPECT_GE(koReadDatasetLocation(g, c), 0);
    EXPECT_GE(koReadDatasetLocationIJK(g, i, j, k), 0);
    EXPECT_EQ(c, 3);
    // Packed into one number, so that swapped indices would show, as 213 for example.
    EXPECT_EQ(i * 100 + j * 10 + k, 123);
}

}  // namespace
}  // namespace qel::test
