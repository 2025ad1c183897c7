// Reading dataset groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_dataset_read.hpp"
#include "kolf/kolf_datasets.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

// A scalar group "S" of three steps at 0.5, 1.0, 1.5 of three values
// 10s + i, and a vector group "V" of two steps of two 2-component values.
class kolf_dataset_read : public kolf_file {
protected:
    // The base fixture runs first because both groups are created inside file_. A failed ASSERT in
    // here makes the test body be skipped, so no test works on half-built groups.
    void SetUp() override {
        kolf_file::SetUp();
        ASSERT_GE(koCreateScalarDataset(file_, "S", "m", "Hours", 0, s_), 0);
        for (int t = 1; t <= 3; ++t) {
            // The tens digit names the step and the ones digit the value: step 2 holds 21, 22, 23.
            // A wrong row or a wrong column therefore shows in the number read.
            const float v[] = {10.0f * t + 1, 10.0f * t + 2, 10.0f * t + 3};
            ASSERT_GE(koWriteScalarTimestep(s_, 0.5 * t, 3, v), 0);
        }
        ASSERT_GE(koCreateVectorDataset(file_, "V", "m/s", "Hours", 0, v_), 0);
        for (int t = 1; t <= 2; ++t) {
            // Components lie side by side, value by value: step 2 holds (2, 4) and (6, 8).
            const float v[] = {1.0f * t, 2.0f * t, 3.0f * t, 4.0f * t};
            ASSERT_GE(koWriteVectorTimestep(v_, t, 2, 2, v), 0);
        }
    }
    // The groups are closed before the base fixture finishes with the file. The read block size is
    // not tied to a file, so the default is put back here; otherwise a size set in one test would
    // carry over to the next.
    void TearDown() override {
        H5Gclose(s_);
        H5Gclose(v_);
        kopSetReadBlockSize(kop_default_read_block);
        kolf_file::TearDown();
    }
    hid_t s_ = -1, v_ = -1;
};

TEST_F(kolf_dataset_read, TimesAndStepsReadBackAsWritten) {
    int n = 0;
    EXPECT_GE(koGetDatasetNumTimes(s_, n), 0);
    EXPECT_EQ(n, 3);
    double t[3] = {};
    EXPECT_GE(koReadDatasetTimes(s_, 3, t), 0);
    EXPECT_EQ(std::vector<double>(t, t + 3), (std::vector<double>{0.5, 1.0, 1.5}));
    double one = -1;
    // Three times are stored, so a request for one is refused outright instead of being filled in
    // part, and the -1 stays.
    EXPECT_EQ(koReadDatasetTimes(s_, 1, &one), ko_bad_dataset);
    EXPECT_EQ(one, -1);

    float row[3] = {};
    EXPECT_GE(koReadScalarValuesStep(s_, 2, 3, row), 0);
    EXPECT_EQ(std::vector<float>(row, row + 3), (std::vector<float>{21, 22, 23}));
    float two[2] = {};
    // A step may be read in part: the first two values of step 3 are 31 and 32.
    EXPECT_GE(koReadScalarValuesStep(s_, 3, 2, two), 0);
    EXPECT_EQ(two[1], 32.0f);
    // Steps count from 1, so with three stored both 4 and 0 are out of range.
    EXPECT_EQ(koReadScalarValuesStep(s_, 4, 3, row), ko_out_of_range);
    EXPECT_EQ(koReadScalarValuesStep(s_, 0, 3, row), ko_out_of_range);
    EXPECT_EQ(koReadScalarValuesStep(v_, 1, 3, row), ko_bad_dataset);  // wrong group type

    float vec[4] = {};
    EXPECT_GE(koReadVectorValuesStep(v_, 2, 2, 2, vec), 0);
    EXPECT_EQ(std::vector<float>(vec, vec + 4), (std::vector<float>{2, 4, 6, 8}));
    int nv = 0, nc = 0;
    EXPECT_GE(koGetDatasetNumValues(v_, nv), 0);
    EXPECT_GE(koGetVecDsetNumComps(v_, nc), 0);
    // Two values and two components pack into 22, so one check covers both results.
    EXPECT_EQ(nv * 10 + nc, 22);

    float maxs[3];
    EXPECT_GE(koReadDatasetMaxsFloat(s_, 3, maxs), 0);
    EXPECT_EQ(maxs[2], 33.0f);
}

TEST_F(kolf_dataset_read, NumTimesLimitsTheTimesButNotTheStepReaders) {
    const int two = 2;
    // Only the attribute is lowered; the three stored rows stay as they are.
    ASSERT_GE(kopWriteIntAttribute(s_, ko_attr_num_times, 1, &two), 0);
    int n = 0;
    EXPECT_GE(koGetDatasetNumTimes(s_, n), 0);
    EXPECT_EQ(n, 2);
    double t[3];
    // The time reader goes by the lowered count, so three is now a mismatch and two is right.
    EXPECT_EQ(koReadDatasetTimes(s_, 3, t), ko_bad_dataset);
    EXPECT_GE(koReadDatasetTimes(s_, 2, t), 0);
    float row[3];
    // The step reader goes by the stored rows instead: step 3 can still be read and starts with
    // 31.
    EXPECT_GE(koReadScalarValuesStep(s_, 3, 3, row), 0);
    EXPECT_EQ(row[0], 31.0f);
    // A "NumTimes" beyond the stored steps never counts more than are stored.
    const int nine = 9;
    ASSERT_GE(kopWriteIntAttribute(s_, ko_attr_num_times, 1, &nine), 0);
    EXPECT_GE(koGetDatasetNumTimes(s_, n), 0);
    EXPECT_EQ(n, 3);
}

TEST_F(kolf_dataset_read, IndicesMapStoredColumnsToValueSlotsInAnyBlockSize) {
    hid_t g = -1;
    ASSERT_GE(koCreateScalarDataset(file_, "I", "m", "Hours", -1, g), 0);
    const float a[] = {100, 200, 300}, b[] = {110, 210, 310};
    ASSERT_GE(koWriteScalarTimestep(g, 0, 3, a), 0);
    ASSERT_GE(koWriteScalarTimestep(g, 1, 3, b), 0);
    KopCreateParams p;
    ASSERT_EQ(kopInitCreateParams(p, 2, false, -1), 1);
    ASSERT_EQ(kopSetCreateDim(p, 0, 2, 2, 0), 1);
    ASSERT_EQ(kopSetCreateDim(p, 1, 3, 3, 0), 1);
    // One row for each step, one entry for each stored column, giving the 1-based value the column
    // holds, or -1 for none. In step 1 column 0 is value 4 and column 2 is value 1; in step 2
    // columns 0 and 1 are values 2 and 5.
    const int idx[] = {4, -1, 1, 2, 5, -1};
    ASSERT_GE(kopWriteDsetInt(g, "Indices", H5T_NATIVE_INT, p, idx), 0);
    // The same results are expected from one huge block and from the tiny sizes 2 and 1, so they
    // must not depend on how a read is split up.
    for (std::uint64_t block : {std::uint64_t{2000000}, std::uint64_t{2}, std::uint64_t{1}}) {
        SCOPED_TRACE(block);
        kopSetReadBlockSize(block);
        // The -7 marks slots that no column maps to: step 1 puts 100 into slot 4 and 300 into slot
        // 1, and the reader must leave the other three alone.
        float v[5] = {-7, -7, -7, -7, -7};
        EXPECT_GE(koReadScalarValuesStep(g, 1, 5, v), 0);
        EXPECT_EQ(std::vector<float>(v, v + 5), (std::vector<float>{300, -7, -7, 100, -7}));
        int n = 0;
        EXPECT_GE(koGetDatasetNumValues(g, n), 0);
        // The count is 2 and not the three stored columns: each row of "Indices" has two entries
        // that are not -1.
        EXPECT_EQ(n, 2);
        float at[1] = {0};
        EXPECT_GE(koReadScalarValsAtIndex(g, 5, 2, 1, at), 0);  // step 2: value 5 is column 1
        EXPECT_EQ(at[0], 210.0f);
        EXPECT_EQ(koReadScalarValsAtIndex(g, 3, 1, 1, at), ko_out_of_range);  // no column holds it
    }
    H5Gclose(g);
}

TEST_F(kolf_dataset_read, ValuesAtIndicesComeStepByStepInTheOrderGiven) {
    const int idx[] = {3, 1};
    float v[4] = {};
    // Values 3 and 1 over two steps from step 2: the result is grouped by step, and within a step
    // it follows the index list, not the stored order.
    EXPECT_GE(koReadScalarValsAtIdx(s_, 2, idx, 2, 2, v), 0);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{23, 21, 33, 31}));
    const int bad[] = {4};
    EXPECT_LT(koReadScalarValsAtIdx(s_, 1, bad, 1, 1, v), 0);
    float run[3] = {};
    // One value over a run of steps: value 2 from step 1 on gives 12, 22, 32.
    EXPECT_GE(koReadScalarValsAtIndex(s_, 2, 1, 3, run), 0);
    EXPECT_EQ(std::vector<float>(run, run + 3), (std::vector<float>{12, 22, 32}));
    float vec[4] = {};
    EXPECT_GE(koReadVectorValsAtIndex(v_, 2, 1, 2, 2, vec), 0);
    EXPECT_EQ(std::vector<float>(vec, vec + 4), (std::vector<float>{3, 4, 6, 8}));
    const int one[] = {1};
    EXPECT_GE(koReadVectorValsAtIdx(v_, 1, one, 2, 1, 2, vec), 0);
    EXPECT_EQ(vec[1], 4.0f);
}

TEST_F(kolf_dataset_read, UnitTextsAreBoundedByTheirLimitAndTheCallersField) {
    char field[26];
    EXPECT_EQ(koGetDatasetTimeUnits(s_, field, sizeof field), 1);
    EXPECT_STREQ(field, "Hours");
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    // "Hours" needs six bytes with its terminator, so a field of five is refused rather than given
    // a cut text.
    EXPECT_EQ(koGetDatasetTimeUnits(s_, small, sizeof small), ko_bad_dataset);
    EXPECT_EQ(small[4], 'x');  // nothing written past or into the field

    hid_t g = -1;
    // The pair sits on both sides of the limit. 26 characters can be stored but are refused on
    // reading even with 200 bytes of room; 25 fit a field of 26 exactly.
    const std::string t26(26, 'h'), t25(25, 'h');
    ASSERT_GE(koCreateScalarDataset(file_, "U", "m", t26.c_str(), 0, g), 0);
    std::vector<char> big(200);
    EXPECT_EQ(koGetDatasetTimeUnits(g, big.data(), big.size()), ko_bad_dataset);
    H5Gclose(g);
    ASSERT_GE(koCreateScalarDataset(file_, "U", "m", t25.c_str(), 0, g), 0);
    EXPECT_EQ(koGetDatasetTimeUnits(g, field, sizeof field), 1);
    EXPECT_EQ(std::string(field), t25);
    H5Gclose(g);
}

TEST_F(kolf_dataset_read, ReftimeActiveAndGroupOpeners) {
    // Starts as true so that the false below must come from the call.
    bool defined = true;
    EXPECT_EQ(koReftimeDefined(s_, defined), 1);
    EXPECT_FALSE(defined);
    ASSERT_GE(koWriteReftime(s_, 2451545.25), 0);
    double r = 0;
    EXPECT_GE(koReadReftime(s_, r), 0);
    EXPECT_EQ(r, 2451545.25);
    int n = -1;
    EXPECT_EQ(koGetDatasetNumActive(s_, n), 1);
    EXPECT_EQ(n, 0);
    // The opener takes no name. The groups "S" and "V" are there already, yet it fails until a
    // group called "DATASET SCALAR" exists.
    EXPECT_LT(koOpenScalarDataset(file_), 0);
    hid_t g = -1;
    ASSERT_GE(koCreateScalarDataset(file_, "DATASET SCALAR", "m", "Hours", 0, g), 0);
    hid_t o = koOpenScalarDataset(file_);
    EXPECT_GE(o, 0);
    H5Gclose(o);
    H5Gclose(g);
}

}  // namespace
}  // namespace qel::test
