// The time-step module: "NumTimes" bounds reads and appends; boxes and points.
#include <regex>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_timestep.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

// A dataset group D with 5 stored steps of 4 values: "Times" 0..4, "Values"
// row t = 4t .. 4t+3.
class kolf_steps : public kolf_file {
protected:
    // The base set-up has to run first because the group is created in file_. "Times" has an
    // unlimited maximum so that steps can be appended.
    void SetUp() override {
        kolf_file::SetUp();
        group_ = H5Gcreate2(file_, "D", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        ASSERT_GE(group_, 0);
        KopCreateParams p;
        ASSERT_EQ(kopInitCreateParams(p, 1, true, 0), 1);
        ASSERT_EQ(kopSetCreateDim(p, 0, 5, H5S_UNLIMITED, 10), 1);
        const double times[5] = {0, 1, 2, 3, 4};
        ASSERT_GE(kopWriteDsetDouble(group_, "Times", p, times), 0);
        make_float("Values", {5, 4}, {unlimited, 4}, group_);
    }
    // The group is closed before the base class tears down, since in HDF5 an open object can keep
    // its file open. The test on group_ covers a set-up that failed before the group existed.
    void TearDown() override {
        if (group_ >= 0) H5Gclose(group_);
        kolf_file::TearDown();
    }
    // It may be called repeatedly in one test; a later value replaces the earlier one. A failed
    // assertion here leaves only this helper, not the calling test.
    void set_num_times(int n) { ASSERT_GE(kopWriteIntAttribute(group_, "NumTimes", 1, &n), 0); }
    hid_t group_ = H5I_INVALID_HID;
};

TEST_F(kolf_steps, num_times_bounds_the_readable_steps) {
    int n = 0;
    // A missing attribute is not an error: the call succeeds and reports -1, and all five stored
    // steps stay readable.
    ASSERT_EQ(kotGetNumTimes(group_, n), 1);
    EXPECT_EQ(n, -1);
    double t[5];
    ASSERT_GE(kotReadDset1DDouble(group_, "Times", 5, t), 0);
    EXPECT_EQ(kopGetNumErrors(), 0);  // a group without "NumTimes" leaves no lines

    set_num_times(2);
    ASSERT_EQ(kotGetNumTimes(group_, n), 1);
    EXPECT_EQ(n, 2);
    // With a count of 2 the dataset looks 2 steps long, though 5 are stored, so asking for 5 is
    // refused and asking for 2 works.
    EXPECT_EQ(kotReadDset1DDouble(group_, "Times", 5, t), ko_bad_dataset);
    ASSERT_GE(kotReadDset1DDouble(group_, "Times", 2, t), 0);
    EXPECT_EQ(t[1], 1.0);
    int rank = 0;
    std::vector<hsize_t> dims, maxDims;
    ASSERT_EQ(kotGetSimpleDataspaceInfoFromName(group_, "Values", false, rank, dims, maxDims), 0);
    EXPECT_EQ(dims, (std::vector<hsize_t>{2, 4}));
    // With the flag true the first extent is 1, one less than the count of 2. That matches the
    // append rule in the next test, where the count is raised first and the new step goes to index
    // count - 1.
    ASSERT_EQ(kotGetSimpleDataspaceInfoFromName(group_, "Values", true, rank, dims, maxDims), 0);
    EXPECT_EQ(dims, (std::vector<hsize_t>{1, 4}));
    EXPECT_LT(kotGetSimpleDataspaceInfoFromName(group_, "missing", false, rank, dims, maxDims), 0);

    set_num_times(9);  // more than stored: no adjustment
    ASSERT_GE(kotReadDset1DDouble(group_, "Times", 5, t), 0);
    // A count of 0 does not hide the stored steps either: all five can still be read.
    set_num_times(0);
    ASSERT_GE(kotReadDset1DDouble(group_, "Times", 5, t), 0);
}

TEST_F(kolf_steps, next_step_overwrites_the_first_invalid_one_and_extents_never_shrink) {
    set_num_times(2);
    // The count must be raised before the appends, because they take their position from it: 3
    // steps means the new one goes to index 2.
    ASSERT_EQ(kotIncrementNumTimes(group_), 1);
    int n = 0;
    ASSERT_EQ(kotGetNumTimes(group_, n), 1);
    EXPECT_EQ(n, 3);
    const double t = 2.5;
    const float row[4] = {-1, -2, -3, -4};
    ASSERT_GE(kotAppendDset1DDouble(group_, "Times", 1, &t), 0);
    ASSERT_GE(kotAppendDset2DFloat(group_, "Values", 1, 4, row), 0);
    // Index 2 was already stored, so it is overwritten and the extent stays 5 instead of becoming
    // 6 or being cut to 3.
    EXPECT_EQ(dims_of("Times", group_), (std::vector<hsize_t>{5}));
    EXPECT_EQ(dims_of("Values", group_), (std::vector<hsize_t>{5, 4}));
    double times[3];
    ASSERT_GE(kotReadDset1DDouble(group_, "Times", 3, times), 0);
    EXPECT_EQ(times[0], 0.0);
    EXPECT_EQ(times[2], 2.5);
    float back[8];
    // Steps 2 and 3 are read although the count is 3, so this box read is checked against the
    // stored extent and not against "NumTimes". The value 12 is 4 * 3, the first one of step 3.
    ASSERT_GE(kotReadDset2DFloatPart(group_, "Values", 2, 2, 0, 4, back), 0);
    EXPECT_EQ(back[0], -1.0f);
    EXPECT_EQ(back[4], 12.0f);  // the stored fourth step is still there

    // Steps past the stored ones grow the datasets.
    for (int k = 0; k < 3; ++k) {
        // The count goes 4, 5, 6, so the rows written are 3, 4 and 5. The first two overwrite
        // stored steps and only the third enlarges the datasets, from 5 to 6.
        ASSERT_EQ(kotIncrementNumTimes(group_), 1);
        ASSERT_GE(kotAppendDset1DDouble(group_, "Times", 1, &t), 0);
        ASSERT_GE(kotAppendDset2DFloat(group_, "Values", 1, 4, row), 0);
    }
    ASSERT_EQ(kotGetNumTimes(group_, n), 1);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(dims_of("Times", group_), (std::vector<hsize_t>{6}));
    EXPECT_EQ(dims_of("Values", group_), (std::vector<hsize_t>{6, 4}));
}

TEST_F(kolf_steps, appends_without_num_times_go_to_the_end) {
    // Raising a missing count succeeds without creating the attribute, so the same calling
    // sequence serves groups with and without one.
    ASSERT_EQ(kotIncrementNumTimes(group_), 1);  // nothing to raise
    int n = 0;
    ASSERT_EQ(kotGetNumTimes(group_, n), 1);
    EXPECT_EQ(n, -1);
    const float row[4] = {1, 2, 3, 4};
    ASSERT_GE(kotAppendDset2DFloat(group_, "Values", 1, 4, row), 0);
    EXPECT_EQ(dims_of("Values", group_), (std::vector<hsize_t>{6, 4}));
    const double d[8] = {};
    EXPECT_EQ(kotAppendDset2DDouble(group_, "Values", 1, 3, d), ko_bad_dataset);         // wrong width
    EXPECT_EQ(kotExtendDset2D(group_, "Values", 1, 4, H5T_NATIVE_INT), ko_bad_dataset);  // class
    // Extending adds steps without taking any data: 6 rows become 8. The two refused calls before
    // it added none.
    ASSERT_GE(kotExtendDset2D(group_, "Values", 2, 4, H5T_NATIVE_FLOAT), 0);
    EXPECT_EQ(dims_of("Values", group_), (std::vector<hsize_t>{8, 4}));
    make_float("fixed", {2}, {2}, group_);
    EXPECT_EQ(kotAppendDset1DFloat(group_, "fixed", 1, row), ko_bad_dataset);
    EXPECT_EQ(dims_of("fixed", group_), (std::vector<hsize_t>{2}));
    // The refusals above are reported through the status alone and leave no lines in the error
    // list.
    EXPECT_EQ(kopGetNumErrors(), 0);
}

TEST_F(kolf_steps, three_dimensional_steps_and_box_reads) {
    make_float("V", {2, 3, 2}, {unlimited, 3, 2}, group_);
    const double slab[6] = {10, 11, 12, 13, 14, 15};
    ASSERT_GE(kotAppendDset3DDouble(group_, "V", 1, 3, 2, slab), 0);
    // The slab shape 2 x 2 differs from the stored 3 x 2, so the call is refused and the cast
    // buffer serves only as a pointer.
    EXPECT_EQ(kotAppendDset3DFloat(group_, "V", 1, 2, 2, reinterpret_cast<const float*>(slab)),
              ko_bad_dataset);
    ASSERT_GE(kotExtendDset3D(group_, "V", 1, 3, 2, H5T_NATIVE_FLOAT), 0);
    EXPECT_EQ(dims_of("V", group_), (std::vector<hsize_t>{4, 3, 2}));
    double d[2];
    // Step 2 is the appended slab; its row 2 starts at slab[2 * 2], so the two values are 14 and
    // 15.
    ASSERT_GE(kotReadDset3DDoublePart(group_, "V", 2, 1, 2, 1, 0, 2, d), 0);
    EXPECT_EQ(d[1], 15.0);
    float f[2];
    // Columns 1 and 2 end at 3 where only 2 exist. A box outside the extents has its own code,
    // different from the one for a wrong rank below.
    EXPECT_EQ(kotReadDset3DFloatPart(group_, "V", 0, 1, 0, 1, 1, 2, f), ko_out_of_range);
    EXPECT_EQ(kotReadDset3DFloatPart(group_, "Values", 0, 1, 0, 1, 0, 1, f), ko_bad_dataset);  // rank 2

    make_int("I", {2, 3}, group_);
    int iv[3];
    ASSERT_GE(kotReadDset2DIntPortion(group_, "I", 1, 1, 0, 3, iv), 0);
    EXPECT_EQ(iv[2], 5);
    unsigned char cv[3];
    ASSERT_GE(kotReadDset2DCharPortion(group_, "I", 0, 1, 0, 3, cv), 0);
    EXPECT_EQ(cv[1], 1);
    // Integer values are read as the numbers they are.
    ASSERT_GE(kotReadDset2DFloatPart(group_, "I", 1, 1, 2, 1, f), 0);
    EXPECT_EQ(f[0], 5.0f);
    // Steps 4 and 5 are asked for, but only 0 to 4 are stored; a read does not grow the dataset.
    EXPECT_EQ(kotReadDset2DFloatPart(group_, "Values", 4, 2, 0, 1, f), ko_out_of_range);
}

TEST_F(kolf_steps, double_portion_reader_prints_one_line_per_failure) {
    double d[4];
    make_int("I", {2, 3}, group_);
    // Only the two failing calls belong inside the capture, because the whole captured text is
    // compared with the pattern.
    testing::internal::CaptureStdout();
    EXPECT_LT(kotReadDset2DDoublePortion(group_, "missing", 0, 1, 0, 1, d), 0);
    EXPECT_EQ(kotReadDset2DDoublePortion(group_, "Times", 0, 1, 0, 1, d), ko_bad_dataset);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::regex form(
        R"(kolf_timestep\.cpp:\d+: ERROR in kotReadDset2DDoublePortion: H5Dopen = -1
kolf_timestep\.cpp:\d+: ERROR in kotReadDset2DDoublePortion: kotGetSimpleDataspaceInfoFromName 0 < 0 \|\| Rank 1 != 2
)");
    // regex_match must cover the entire output, so an extra or missing line fails the test. The
    // source line number is left open as digits, so moving code in that source does not matter.
    EXPECT_TRUE(std::regex_match(out, form)) << out;
    ASSERT_GE(kotReadDset2DDoublePortion(group_, "Values", 1, 1, 0, 4, d), 0);
    EXPECT_EQ(d[3], 7.0);
}

TEST_F(kolf_steps, box_writes_grow_and_unions_and_points_read_and_write) {
    const float box[2] = {100, 101};
    // Row 6 plus 1 raises the extent from 5 to 7. Only columns 2 and 3 of that row receive data,
    // and row 5 is left unwritten.
    ASSERT_GE(kotWriteDset2DFloatPart(group_, "Values", 6, 1, 2, 2, box), 0);
    EXPECT_EQ(dims_of("Values", group_), (std::vector<hsize_t>{7, 4}));
    EXPECT_EQ(kotWriteDset2DFloatPart(group_, "Values", 0, 1, 3, 2, box), ko_bad_dataset);

    // Each index describes one box as row start, row count, column start and column count. Box 0
    // is (1,0) and (1,1), holding 4 and 5; box 1 is (0,3), holding 3.
    const hsize_t rs[2] = {1, 0}, rc[2] = {1, 1}, cs[2] = {0, 3}, cc[2] = {2, 1};
    float u[3];
    ASSERT_GE(kotAccessDset2DBoxes(group_, "Values", false, 2, rs, rc, cs, cc, u), 0);
    EXPECT_EQ(u[0], 3.0f);  // (0,3) comes first in the file's order
    EXPECT_EQ(u[1], 4.0f);
    EXPECT_EQ(u[2], 5.0f);
    const float w[3] = {-1, -2, -3};
    // One buffer parameter serves both directions, so it is not const. With the flag true it is
    // only a source, which is why casting away const is acceptable here.
    ASSERT_GE(kotAccessDset2DBoxes(group_, "Values", true, 2, rs, rc, cs, cc, const_cast<float*>(w)), 0);
    const hsize_t far[1] = {9}, one[1] = {1};
    EXPECT_EQ(kotAccessDset2DBoxes(group_, "Values", false, 1, far, one, cs, one, u), ko_out_of_range);

    // Points are pairs of row and column. Unlike the boxes above, the buffer follows the list, so
    // 55 belongs to (1,1) even though (0,3) comes earlier in the file.
    const hsize_t pts[4] = {1, 1, 0, 3};  // (1,1) then (0,3), in the order given
    float pv[2] = {55, 66};
    ASSERT_GE(kotAccessDsetPoints(group_, "Values", true, 2, pts, 2, pv), 0);
    float back[2];
    ASSERT_GE(kotAccessDsetPoints(group_, "Values", false, 2, pts, 2, back), 0);
    EXPECT_EQ(back[0], 55.0f);
    EXPECT_EQ(back[1], 66.0f);
    EXPECT_EQ(kotAccessDsetPoints(group_, "Values", false, 1, pts, 1, back), ko_out_of_range);  // rank
    const hsize_t outside[2] = {20, 0};
    EXPECT_EQ(kotAccessDsetPoints(group_, "Values", false, 1, outside, 2, back), ko_out_of_range);
}

}  // namespace
}  // namespace qel::test
