// Creating, growing and appending; write suppression; byte order of reals.
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

using kolf_write = kolf_file;

// The data starts with 3 rows of 4; only the rows may grow, since the maximum for columns is 4.
// Each refusal must leave the extents as they were.
TEST_F(kolf_write, portion_write_grows_rows_but_not_past_the_maximum) {
    make_float("m", {3, 4}, {unlimited, 4});
    const float rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Start row 3 plus 2 rows gives a needed extent of 5, so the dataset grows from 3 rows to 5
    // before the data goes in.
    ASSERT_GE(kopWriteDset2DFloatPortion(file_, "m", 3, 2, 0, 4, rows), 0);
    EXPECT_EQ(dims_of("m"), (std::vector<hsize_t>{5, 4}));
    float back[4];
    // Row 4 is the second of the two rows just written, so its last value is rows[7], which is 8.
    ASSERT_GE(kopReadDset2DFloatPortion(file_, "m", 4, 1, 0, 4, back), 0);
    EXPECT_EQ(back[3], 8.0f);

    EXPECT_EQ(kopWriteDset2DFloatPortion(file_, "m", 0, 1, 2, 3, rows), ko_bad_dataset);  // reaches column 5
    EXPECT_EQ(dims_of("m"), (std::vector<hsize_t>{5, 4}));
    const int ints[1] = {1};
    // This portion lies inside the extents, so only the integer memory type against a float
    // dataset can be the reason for the refusal.
    EXPECT_EQ(kopWriteDset2DPortion(file_, "m", H5T_NATIVE_INT, 0, 1, 0, 1, ints), ko_bad_dataset);  // class
    EXPECT_EQ(kopWriteDset2DFloatPortion(file_, "missing", 0, 1, 0, 1, rows), ko_bad_dataset);
}

TEST_F(kolf_write, portion_writes_of_one_and_three_dimensions) {
    make_float("t", {2}, {unlimited});
    const double two[2] = {7, 8};
    // Elements 3 and 4 are written to a dataset of 2, so the extent becomes 5 and element 2 is a
    // gap that no call here fills.
    ASSERT_GE(kopWriteDset1DDoublePortion(file_, "t", 3, 2, two), 0);
    EXPECT_EQ(dims_of("t"), (std::vector<hsize_t>{5}));
    make_float("fixed", {2}, {2});
    // Elements 1 and 2 would need an extent of 3 where the maximum is 2. The cast only supplies a
    // pointer of the right type; the call is expected to fail, so the values don't matter.
    EXPECT_EQ(kopWriteDset1DFloatPortion(file_, "fixed", 1, 2, reinterpret_cast<const float*>(two)),
              ko_bad_dataset);
    EXPECT_EQ(dims_of("fixed"), (std::vector<hsize_t>{2}));

    make_float("c", {1, 2, 2}, {unlimited, unlimited, 2});
    const float v[4] = {1, 2, 3, 4};
    // The arguments are start and count pairs: 1+1 makes 2 slabs, 2+2 makes 4 rows, and 0+1 stays
    // within the 2 columns. Two dimensions therefore grow in one call.
    ASSERT_GE(kopWriteDset3DPortion(file_, "c", H5T_NATIVE_FLOAT, 1, 1, 2, 2, 0, 1, v), 0);
    EXPECT_EQ(dims_of("c"), (std::vector<hsize_t>{2, 4, 2}));
    // Columns 1 and 2 end at 3, past the fixed maximum of 2.
    EXPECT_EQ(kopWriteDset3DPortion(file_, "c", H5T_NATIVE_FLOAT, 0, 1, 0, 1, 1, 2, v), ko_bad_dataset);
}

TEST_F(kolf_write, appenders_check_shape_and_maximum_and_leave_a_refused_dataset_alone) {
    make_float("t", {3}, {unlimited});
    make_float("full", {3}, {3});
    make_int("i", {3});
    make_float("r", {2, 3}, {unlimited, 3});
    make_float("cols", {2, 1}, {2, unlimited});
    make_float("s", {1, 2, 2}, {unlimited, 2, 2});
    const double d[6] = {10, 11, 12, 13, 14, 15};
    const float f[6] = {10, 11, 12, 13, 14, 15};
    const int iv[2] = {1, 2};
    const unsigned char cv[3] = {1, 2, 3};
    struct row {
        const char* what;
        int st;
        int expect;  // 0: success
    };
    // The appends run here, while the table is initialised, and braces guarantee they run from top
    // to bottom. Later entries therefore see the growth made by earlier ones; reordering them can
    // change the contents checked below.
    const row table[] = {
        {"1-D double", kopAppendDset1DDouble(file_, "t", 2, d), 0},
        {"1-D float", kopAppendDset1DFloat(file_, "t", 1, f), 0},
        {"fixed maximum reached", kopAppendDset1DDouble(file_, "full", 1, d), ko_bad_dataset},
        {"int into float", kopAppendDset1DInt(file_, "t", 2, iv), ko_bad_dataset},
        {"2-D rows", kopAppendDset2DFloatRows(file_, "r", 2, 3, f), 0},
        {"2-D rows, wrong width", kopAppendDset2DDoubleRows(file_, "r", 1, 2, d), ko_bad_dataset},
        {"2-D columns", kopAppendDset2DDoubleCols(file_, "cols", 3, 2, d), 0},
        {"3-D slabs", kopAppendDset3DDouble(file_, "s", 1, 2, 2, d), 0},
        {"3-D, wrong slab", kopAppendDset3DFloat(file_, "s", 1, 2, 3, f), ko_bad_dataset},
        {"char rows into float", kopAppendDset2DCharRows(file_, "r", 1, 3, cv), ko_bad_dataset},
        {"missing", kopAppendDset1DDouble(file_, "none", 1, d), -1},
    };
    for (const row& r : table) {
        // Success is any status that is not negative, while a refusal must match its exact code.
        if (r.expect == 0)
            EXPECT_GE(r.st, 0) << r.what;
        else
            EXPECT_EQ(r.st, r.expect) << r.what;
    }
    // 3 stored, plus 2 doubles, plus 1 float; the refused int append adds nothing.
    EXPECT_EQ(dims_of("t"), (std::vector<hsize_t>{6}));
    EXPECT_EQ(dims_of("full"), (std::vector<hsize_t>{3}));
    EXPECT_EQ(dims_of("r"), (std::vector<hsize_t>{4, 3}));
    EXPECT_EQ(dims_of("cols"), (std::vector<hsize_t>{2, 4}));
    EXPECT_EQ(dims_of("s"), (std::vector<hsize_t>{2, 2, 2}));
    double t[6];
    ASSERT_GE(kopReadDset1DDouble(file_, "t", 6, t), 0);
    // Index 2 is the last original value, 3 and 4 come from the doubles 10 and 11, and 5 is the
    // single float 10.
    EXPECT_EQ(t[2], 2.0);
    EXPECT_EQ(t[4], 11.0);
    EXPECT_EQ(t[5], 10.0);
    double c[4];
    // Row 0 holds its one original column followed by d[0] to d[2]; row 1 received d[3] to d[5].
    ASSERT_GE(kopReadDset2DDoublePortion(file_, "cols", 0, 1, 0, 4, c), 0);
    EXPECT_EQ(c[1], 10.0);  // columns appended from a rows x columns buffer
    EXPECT_EQ(c[3], 12.0);
    unsigned char bytes[3];
    make_int("flags", {1, 3});
    // Removing the link frees the name, so the same path can be created again as an unsigned char
    // dataset that can grow.
    ASSERT_GE(H5Ldelete(file_, "flags", H5P_DEFAULT), 0);
    KopCreateParams p;
    ASSERT_EQ(kopInitCreateParams(p, 2, true, -1), 1);
    // HDF5 needs chunked storage for an unlimited dimension, hence the chunk size given for each
    // dimension here.
    ASSERT_EQ(kopSetCreateDim(p, 0, 1, H5S_UNLIMITED, 1), 1);
    ASSERT_EQ(kopSetCreateDim(p, 1, 3, 3, 3), 1);
    ASSERT_GE(kopWriteDsetUChar(file_, "flags", H5T_NATIVE_UCHAR, p, cv), 0);
    ASSERT_GE(kopAppendDset2DCharRows(file_, "flags", 1, 3, cv), 0);
    ASSERT_GE(kopReadDset2DCharPortion(file_, "flags", 1, 1, 0, 3, bytes), 0);
    EXPECT_EQ(bytes[2], 3);
}

TEST_F(kolf_write, suppressed_writes_do_nothing) {
    make_float("t", {2}, {unlimited});
    kopSetWriteSuppression(1);
    const double d[2] = {1, 2};
    // A suppressed call returns 0, which callers that test for a negative status take as success.
    EXPECT_EQ(kopAppendDset1DDouble(file_, "t", 2, d), 0);
    KopCreateParams p;
    ASSERT_EQ(kopInitCreateParams(p, 1, false, -1), 1);
    ASSERT_EQ(kopSetCreateDim(p, 0, 2, 2, 0), 1);
    EXPECT_EQ(kopWriteDsetDouble(file_, "d", p, d), 0);
    kopSetWriteSuppression(0);
    // The query stays true after suppression is set to 0, so it does not tell whether writes are
    // off: the append below does reach the file and takes the extent from 2 to 4.
    EXPECT_TRUE(kopIsWriteSuppressionSet());
    EXPECT_EQ(dims_of("t"), (std::vector<hsize_t>{2}));
    ASSERT_GE(kopAppendDset1DDouble(file_, "t", 2, d), 0);
    EXPECT_EQ(dims_of("t"), (std::vector<hsize_t>{4}));
}

TEST_F(kolf_write, big_endian_doubles_read_back_and_floats_stay_native) {
    kopSetFileByteOrder(true);
    KopCreateParams p;
    ASSERT_EQ(kopInitCreateParams(p, 1, false, -1), 1);
    ASSERT_EQ(kopSetCreateDim(p, 0, 2, 2, 0), 1);
    const double d[2] = {1.25, -3.5};
    const float f[2] = {0.5f, 2.0f};
    ASSERT_GE(kopWriteDsetDouble(file_, "d", p, d), 0);
    ASSERT_GE(kopWriteDsetFloat(file_, "f", p, f), 0);
    // The setting is put back before anything is checked, so the stored type and the read below
    // depend on the dataset and not on the current setting.
    kopSetDefaultFileTypes();
    auto type_is = [&](const char* name, hid_t expect) {
        hid_t ds = H5Dopen2(file_, name, H5P_DEFAULT);
        hid_t t = H5Dget_type(ds);
        // H5Tequal returns a negative value on error, so comparing with > 0 counts an error as not
        // equal.
        bool eq = H5Tequal(t, expect) > 0;
        H5Tclose(t);
        H5Dclose(ds);
        return eq;
    };
    EXPECT_TRUE(type_is("d", H5T_IEEE_F64BE));
    EXPECT_TRUE(type_is("f", H5T_NATIVE_FLOAT));
    double back[2];
    ASSERT_GE(kopReadDset1DDouble(file_, "d", 2, back), 0);
    // Both values are exact in binary, so a plain equality test is right after the byte order
    // conversion.
    EXPECT_EQ(back[0], 1.25);
    EXPECT_EQ(back[1], -3.5);
}

TEST_F(kolf_write, create_dataset_hands_back_a_full_identifier) {
    KopCreateParams p;
    ASSERT_EQ(kopInitCreateParams(p, 1, false, -1), 1);
    ASSERT_EQ(kopSetCreateDim(p, 0, 2, 2, 0), 1);
    hid_t d = H5I_INVALID_HID;
    hid_t r = kopCreateDataset(file_, "x", p, H5T_NATIVE_INT, d);
    ASSERT_GE(r, 0);
    EXPECT_EQ(r, d);
    EXPECT_GT(r, hid_t{INT32_MAX});  // an HDF5 1.10 identifier does not fit in 32 bits
    EXPECT_EQ(H5Iget_type(d), H5I_DATASET);
    // The return value and the output argument are the same identifier, so one close releases the
    // dataset.
    H5Dclose(d);
    hid_t again = H5I_INVALID_HID;
    // The name "x" is still linked after the close, so creating it a second time must fail.
    EXPECT_LT(kopCreateDataset(file_, "x", p, H5T_NATIVE_INT, again), 0);
}

}  // namespace
}  // namespace qel::test
