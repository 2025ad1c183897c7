// Whole and partial reads: shape and class checks and their codes.
#include <regex>

#include "kolf/kolf_attributes.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

using kolf_read = kolf_file;

// Checks the readers for whole datasets, indexed datasets, rectangular portions and unions of
// portions. The fixture's make_float and make_int fill a dataset with 0, 1, 2 and so on in row
// order, so an expected value follows from its position. Most tests pair accepted reads with
// requests of the wrong count, shape, class or range and compare the codes; some also check that a
// refused read left the caller's buffer as it was.
TEST_F(kolf_read, whole_1d_read_checks_count_and_class) {
    make_float("f10", {10}, {10});
    make_int("i10", {10});
    std::vector<double> buf(10, -7.0);
    struct row {
        const char* name;
        hsize_t n;
        H5T_class_t cls;
        int expect;
    };
    const row table[] = {
        {"f10", 9, H5T_FLOAT, ko_bad_dataset},  // buffer of 9 for 10 values
        {"f10", 11, H5T_FLOAT, ko_bad_dataset},
        {"i10", 10, H5T_FLOAT, ko_bad_class},
        {"f10", 10, H5T_INTEGER, ko_bad_class},
    };
    for (const row& r : table) {
        // The count and class must be checked before data moves. With 11 requested for a buffer of
        // 10, a late check could write past its end.
        EXPECT_EQ(kopReadDset1D(file_, r.name, r.n, r.cls, H5T_NATIVE_DOUBLE, buf.data()), r.expect)
            << r.name;
        EXPECT_EQ(buf[0], -7.0);  // untouched
    }
    EXPECT_LT(kopReadDset1D(file_, "missing", 10, H5T_FLOAT, H5T_NATIVE_DOUBLE, buf.data()), 0);
    // The general reader just promises a negative status for a missing dataset, while the double
    // reader reports its failures as ko_bad_dataset, including the wrong count on the next line.
    EXPECT_EQ(kopReadDset1DDouble(file_, "missing", 10, buf.data()), ko_bad_dataset);
    EXPECT_EQ(kopReadDset1DDouble(file_, "f10", 9, buf.data()), ko_bad_dataset);
    ASSERT_GE(kopReadDset1DDouble(file_, "f10", 10, buf.data()), 0);
    EXPECT_EQ(buf[9], 9.0);
    std::vector<int> ibuf(10);
    ASSERT_GE(kopReadDset1D(file_, "i10", 10, H5T_INTEGER, H5T_NATIVE_INT, ibuf.data()), 0);
    EXPECT_EQ(ibuf[4], 4);
}

TEST_F(kolf_read, int_and_indexed_reads_need_the_exact_shape) {
    make_int("i", {2, 3});
    make_float("f", {2, 3}, {2, 3});
    std::vector<int> ib(6, -1);
    const hsize_t good[2] = {2, 3}, bad[2] = {3, 2};
    // Both shapes hold 6 values, so comparing totals is not enough; each dimension has to match.
    EXPECT_EQ(kopReadDsetInt(file_, "i", 2, bad, ib.data()), ko_bad_dataset);
    // A wrong class gives ko_bad_dataset here, not ko_bad_class as in kopReadDset1D.
    EXPECT_EQ(kopReadDsetInt(file_, "f", 2, good, ib.data()), ko_bad_dataset);
    ASSERT_GE(kopReadDsetInt(file_, "i", 2, good, ib.data()), 0);
    EXPECT_EQ(ib[5], 5);
    std::vector<double> db(6, 0);
    EXPECT_EQ(kopReadDsetIndexed(file_, "i", 2, good, db.data()), ko_bad_dataset);
    ASSERT_GE(kopReadDsetIndexed(file_, "f", 2, good, db.data()), 0);  // no "Indices": straight read
    EXPECT_EQ(db[5], 5.0);
}

TEST_F(kolf_read, indexed_read_places_values_and_refuses_slots_outside_the_buffer) {
    hid_t g = H5Gcreate2(file_, "g", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(g, 0);
    make_float("v", {4}, {4}, g);  // values 0 1 2 3
    KopCreateParams p;
    ASSERT_EQ(kopInitCreateParams(p, 1, false, -1), 1);
    ASSERT_EQ(kopSetCreateDim(p, 0, 4, 4, 0), 1);
    // Entry k names the zero-based slot for value k, and a negative entry drops the value. So 0
    // goes to slot 3, 1 is skipped, 2 goes to slot 0 and 3 to slot 1; nothing is sent to slot 2,
    // which keeps the caller's -5.
    const double idx[4] = {3, -1, 0, 1};
    ASSERT_GE(kopWriteDsetDouble(g, "Indices", p, idx), 0);
    const hsize_t n = 4;
    double out[4] = {-5, -5, -5, -5};
    ASSERT_GE(kopReadDsetIndexed(g, "v", 1, &n, out), 0);
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[1], 3.0);
    EXPECT_EQ(out[2], -5.0);
    EXPECT_EQ(out[3], 0.0);

    const double bad[4] = {0, 4, 1, 2};  // slot 4 lies past a buffer of 4
    // HDF5 does not create a dataset over an existing link, so the old "Indices" is removed before
    // the new one is written.
    ASSERT_GE(H5Ldelete(g, "Indices", H5P_DEFAULT), 0);
    ASSERT_GE(kopWriteDsetDouble(g, "Indices", p, bad), 0);
    double keep[4] = {-5, -5, -5, -5};
    EXPECT_EQ(kopReadDsetIndexed(g, "v", 1, &n, keep), ko_out_of_range);
    // The first index, 0, is valid by itself, yet slot 0 is unchanged: the bad entry behind it was
    // found before that value was placed.
    EXPECT_EQ(keep[0], -5.0);
    H5Gclose(g);
}

TEST_F(kolf_read, portions_are_never_clipped) {
    make_float("m", {3, 4}, {3, 4});
    make_int("im", {3, 4});
    float f[12];
    struct row {
        hsize_t s0, c0, s1, c1;
        int expect;
    };
    // Columns are start and count for the rows, then start and count for the columns, from zero.
    // In the second case rows 2 and 3 are asked for, but the last row is 2; it must fail instead
    // of returning the one row that exists.
    const row table[] = {
        {1, 2, 1, 3, 0},
        {2, 2, 0, 1, ko_out_of_range},  // past the last row
        {0, 1, 3, 2, ko_out_of_range},  // past the last column
        {3, 1, 0, 1, ko_out_of_range},
    };
    for (const row& r : table) {
        int st = kopReadDset2DFloatPortion(file_, "m", r.s0, r.c0, r.s1, r.c1, f);
        if (r.expect == 0)
            EXPECT_GE(st, 0);
        else
            EXPECT_EQ(st, r.expect);
    }
    ASSERT_GE(kopReadDset2DFloatPortion(file_, "m", 1, 2, 1, 3, f), 0);
    // With four columns the value is 4 * row + column, so row 1, column 1 gives 5 and row 2,
    // column 3 gives 11.
    EXPECT_EQ(f[0], 5.0f);
    EXPECT_EQ(f[5], 11.0f);
    EXPECT_EQ(kopReadDset2DFloatPortion(file_, "im", 0, 1, 0, 1, f), ko_bad_dataset);  // integer class
    EXPECT_EQ(kopReadDset2DFloatPortion(file_, "missing", 0, 1, 0, 1, f), ko_bad_dataset);
    int iv[2];
    ASSERT_GE(kopReadDset2DIntPortion(file_, "im", 2, 1, 2, 2, iv), 0);
    EXPECT_EQ(iv[1], 11);
    unsigned char cv[2];
    // The char reader accepts the integer dataset and narrows its values; these are small enough
    // for a byte.
    ASSERT_GE(kopReadDset2DCharPortion(file_, "im", 0, 1, 1, 2, cv), 0);
    EXPECT_EQ(cv[1], 2);
    EXPECT_EQ(kopReadDset1DIntPortion(file_, "im", 0, 1, iv), ko_bad_dataset);  // rank 2
}

TEST_F(kolf_read, unions_arrive_in_file_order) {
    make_float("m", {3, 4}, {3, 4});
    // Boxes listed bottom first: values still come row by row.
    const hsize_t s0[2] = {2, 0}, c0[2] = {1, 1}, s1[2] = {0, 2}, c1[2] = {1, 2};
    float f[3];
    // The first box is row 2, column 0, with the value 8; the second is row 0, columns 2 and 3.
    // HDF5 walks a combined selection in dataset order, so 8 comes last although its box is listed
    // first.
    ASSERT_GE(kopReadDset2DFloatMulti(file_, "m", 2, s0, c0, s1, c1, f), 0);
    EXPECT_EQ(f[0], 2.0f);
    EXPECT_EQ(f[1], 3.0f);
    EXPECT_EQ(f[2], 8.0f);
    const hsize_t out0[1] = {3}, one[1] = {1};
    // Row 3 is past the end of three rows, while column 3 is still valid, so one bad dimension is
    // enough.
    EXPECT_EQ(kopReadDset2DFloatMulti(file_, "m", 1, out0, one, out0, one, f), ko_out_of_range);

    make_float("c", {2, 3, 2}, {2, 3, 2});
    double d[4];
    ASSERT_GE(kopReadDset3DDoublePortion(file_, "c", 1, 1, 1, 2, 0, 2, d), 0);
    // The value is 6 * i + 2 * j + k: (1, 1, 0) gives 8 and (1, 2, 1) gives 11.
    EXPECT_EQ(d[0], 8.0);
    EXPECT_EQ(d[3], 11.0);
    const hsize_t a0[2] = {0, 1}, a1[2] = {0, 2}, a2[2] = {1, 0}, c[2] = {1, 1};
    // Two single cells, (0, 0, 1) and (1, 2, 0), which hold 1 and 10.
    ASSERT_GE(kopReadDset3DDoubleMulti(file_, "c", 2, a0, c, a1, c, a2, c, d), 0);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 10.0);
    float ff[2];
    EXPECT_EQ(kopReadDset3DFloatPortion(file_, "c", 0, 1, 0, 1, 1, 2, ff), ko_out_of_range);
}

TEST_F(kolf_read, double_portion_reader_reports_its_failures_on_stdout) {
    make_int("im", {3, 4});
    double d[1];
    testing::internal::CaptureStdout();
    EXPECT_EQ(kopReadDset2DDoublePortion(file_, "im", 0, 1, 0, 1, d), ko_bad_dataset);
    EXPECT_EQ(kopReadDset1DDoublePortion(file_, "im", 0, 1, d), ko_bad_dataset);
    // Capturing ends before the comparison, so the text of a failed expectation goes to the real
    // output.
    const std::string out = testing::internal::GetCapturedStdout();
    // The line number may vary, but regex_match covers the whole output, so an extra message fails
    // the test. Line breaks inside the raw string belong to the pattern, and the messages must
    // come in call order. Class 0 is H5T_INTEGER.
    const std::regex form(
        R"(kolf_portion_read\.cpp:\d+: ERROR in kopReadDset2DDoublePortion: Classtype 0 != H5T_FLOAT
kolf_portion_read\.cpp:\d+: ERROR: dataset must be H5T_FLOAT
)");
    EXPECT_TRUE(std::regex_match(out, form)) << out;
}

}  // namespace
}  // namespace qel::test
