// String datasets, attributes and strided copies.
#include <cstring>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_strided.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

using kolf_attr = kolf_file;

// A fixed-length string attribute of the given shape (rank 0: scalar).
void write_strings(hid_t loc, const char* name, int rank, int n, const char* data, std::size_t size) {
    // The size is set on a copy of H5T_C_S1 and counts the terminator, so "MESH" is written with
    // size 5.
    hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, size);
    hsize_t d = static_cast<hsize_t>(n);
    // Rank 0 makes a scalar space, where n plays no part; otherwise there is one dimension of n
    // elements, with no maximum given, so it stays at n.
    hid_t s = rank == 0 ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &d, nullptr);
    hid_t a = H5Acreate2(loc, name, t, s, H5P_DEFAULT, H5P_DEFAULT);
    // H5Awrite takes n * size bytes from data, so the strings must lie packed at that pitch:
    // "ab\0cd\0ef" with size 3 holds ab, cd and ef, the last ended by the literal's own
    // terminator.
    ASSERT_GE(H5Awrite(a, t, data), 0);
    H5Aclose(a);
    H5Sclose(s);
    H5Tclose(t);
}

// The count asked for must be the stored one. A scalar counts as one string, and asking for 2 of 3
// strings is refused rather than cut short.
TEST_F(kolf_attr, string_attribute_shapes_and_counts) {
    write_strings(file_, "scalar", 0, 1, "MESH", 5);
    write_strings(file_, "three", 1, 3, "ab\0cd\0ef", 3);
    ASSERT_GE(kopWriteStringAttribute(file_, "Grouptype", "DATASET SCALAR"), 0);
    struct row {
        const char* name;
        int count;
        int expect;
        std::vector<std::string> texts;
    };
    // An expect of 0 stands for success, checked as a status of 0 or more along with the texts;
    // the other rows must give exactly the code named.
    const row table[] = {
        {"scalar", 1, 0, {"MESH"}},
        {"three", 3, 0, {"ab", "cd", "ef"}},
        {"three", 2, ko_out_of_range, {}},
        {"scalar", 2, ko_out_of_range, {}},
        {"Grouptype", 1, 0, {"DATASET SCALAR"}},
    };
    for (const row& r : table) {
        std::vector<std::string> texts;
        int st = kopReadStringAttribute(file_, r.name, r.count, texts);
        if (r.expect == 0) {
            EXPECT_GE(st, 0) << r.name;
            EXPECT_EQ(texts, r.texts) << r.name;
        } else {
            EXPECT_EQ(st, r.expect) << r.name;
        }
    }
    // An integer attribute of the right count still fails, on its class, so the two refusals can
    // be told apart by their codes.
    const int one = 1;
    ASSERT_GE(kopWriteIntAttribute(file_, "n", 1, &one), 0);
    std::vector<std::string> texts;
    EXPECT_EQ(kopReadStringAttribute(file_, "n", 1, texts), ko_bad_class);
    EXPECT_LT(kopReadStringAttribute(file_, "absent", 1, texts), 0);
    EXPECT_EQ(kopGetNumErrors(), 0);  // the open is a quiet probe
}

// Integer attributes may be written again with the same count, while a double attribute is written
// once: the second write fails and the first value stays.
TEST_F(kolf_attr, numeric_attributes_rewrite_and_create_rules) {
    const int a[2] = {1, 2}, b[2] = {3, 4}, three[3] = {5, 6, 7};
    ASSERT_GE(kopWriteIntAttribute(file_, "i", 2, a), 0);
    ASSERT_GE(kopWriteIntAttribute(file_, "i", 2, b), 0);  // rewritten in place
    int back[2];
    ASSERT_GE(kopReadIntAttribute(file_, "i", 2, back), 0);
    EXPECT_EQ(back[1], 4);
    EXPECT_EQ(kopWriteIntAttribute(file_, "i", 3, three), ko_out_of_range);  // another count: untouched
    EXPECT_EQ(kopWriteIntAttribute(file_, "i", 1, three), ko_out_of_range);
    // Reading back after both refused writes shows that neither touched the pair: 3 is still
    // there, not the 5 that either would have put first.
    ASSERT_GE(kopReadIntAttribute(file_, "i", 2, back), 0);
    EXPECT_EQ(back[0], 3);

    const double d1[1] = {2.5}, d2[1] = {9.0};
    ASSERT_GE(kopWriteDoubleAttribute(file_, "Reftime", 1, d1), 0);
    EXPECT_LT(kopWriteDoubleAttribute(file_, "Reftime", 1, d2), 0);
    double dv = 0;
    ASSERT_GE(kopReadDoubleAttribute(file_, "Reftime", 1, &dv), 0);
    EXPECT_EQ(dv, 2.5);

    const float f[1] = {-999.0f};
    ASSERT_GE(kopWriteFloatAttribute(file_, "DatasetExtendFillValue", 1, f), 0);
    float fv = 0;
    ASSERT_GE(kopReadFloatAttribute(file_, "DatasetExtendFillValue", 1, &fv), 0);
    EXPECT_EQ(fv, -999.0f);

    struct row {
        int st;
        int expect;
        const char* what;
    };
    // The error count is checked further down, so it is cleared here to cover only the reads made
    // from this point on.
    kopClearErrors();
    // The readers run while the table is being built, in row order; the loop below only compares
    // the statuses they left. "i" is asked for with its true count of 2 as a double, so only the
    // class can be at fault there.
    const row table[] = {
        {kopReadFloatAttribute(file_, "absent", 1, &fv), ko_failed, "absent float"},
        {kopReadIntAttribute(file_, "Reftime", 1, back), ko_bad_class, "real as int"},
        {kopReadDoubleAttribute(file_, "i", 2, &dv), ko_bad_class, "int as real"},
        {kopReadIntAttribute(file_, "i", 1, back), ko_out_of_range, "count"},
    };
    for (const row& r : table) EXPECT_EQ(r.st, r.expect) << r.what;
    EXPECT_EQ(kopGetNumErrors(), 0);  // the absent float attribute is probed quietly
    write_strings(file_, "scalar_int_like", 0, 1, "x", 2);
    EXPECT_EQ(kopReadIntAttribute(file_, "scalar_int_like", 1, back), ko_bad_class);
}

// Strings are stored with their exact length and come back untrimmed: "Kolf " keeps its trailing
// blank and so differs from "Kolf".
TEST_F(kolf_attr, string_datasets_round_trip_and_compare_exactly) {
    ASSERT_GE(kopWriteStringDataset(file_, "File Type", "Kolf"), 0);
    ASSERT_GE(kopWriteStringDataset(file_, "Other", "Kolf "), 0);
    std::string s;
    ASSERT_GE(kopReadStringDataset(file_, "File Type", s), 0);
    EXPECT_EQ(s, "Kolf");
    hid_t d = H5Dopen2(file_, "File Type", H5P_DEFAULT);
    hid_t t = H5Dget_type(d);
    // Four characters and the terminator make 5 bytes.
    EXPECT_EQ(H5Tget_size(t), 5u);
    EXPECT_EQ(H5Tget_strpad(t), H5T_STR_NULLTERM);
    H5Tclose(t);
    H5Dclose(d);
    ASSERT_GE(kopReadStringDataset(file_, "Other", s), 0);
    EXPECT_NE(s, "Kolf");

    // Each string takes 4 bytes, shorter ones padded with zeros: "abc\0", "de\0\0", then "fgh"
    // closed by the literal's terminator, 12 bytes in all.
    const char names[] = "abc\0de\0\0fgh";  // three strings of 3 + 1 bytes
    ASSERT_GE(kopWriteStringArray(file_, "names", 3, 3, names), 0);
    // The reader of a single string refuses a dataset of three instead of returning the first.
    EXPECT_EQ(kopReadStringDataset(file_, "names", s), ko_out_of_range);
    hid_t ds = H5Dopen2(file_, "names", H5P_DEFAULT);
    hid_t pl = H5Dget_create_plist(ds);
    hsize_t chunk = 0;
    EXPECT_EQ(H5Pget_chunk(pl, 1, &chunk), 1);
    // One chunk holds the whole array, as its size equals the count of 3.
    EXPECT_EQ(chunk, 3u);
    unsigned flags = 0, cd[4] = {0};
    // On entry ncd is the room in cd; for deflate the first value returned is the compression
    // level, 9 here.
    std::size_t ncd = 4;
    EXPECT_EQ(H5Pget_filter2(pl, 0, &flags, &ncd, cd, 0, nullptr, nullptr), H5Z_FILTER_DEFLATE);
    EXPECT_EQ(cd[0], 9u);
    H5Pclose(pl);
    H5Dclose(ds);
    make_float("two", {2}, {2});
    EXPECT_EQ(kopReadStringDataset(file_, "two", s), ko_out_of_range);
}

// Both directions walk rows of a fixed pitch, the copied elements plus the gap. In the gather, 16
// bytes are two doubles, so the pitch is 2 + 2 = 4 and the rows start at 1, 5 and 9.
TEST(kolf_strided, gather_counts_the_gap_in_bytes_and_scatter_in_elements) {
    std::vector<double> src(16);
    for (int i = 0; i < 16; ++i) src[i] = i;
    std::vector<double> out;
    ASSERT_EQ(kopGatherStridedDouble(src, 3, 16, 2, 1, out), 0);
    EXPECT_EQ(out, (std::vector<double>{1, 2, 5, 6, 9, 10}));
    std::vector<float> fsrc(16), fout;
    for (int i = 0; i < 16; ++i) fsrc[i] = static_cast<float>(i);
    // A float has half the size, so 8 bytes make the same gap of two elements and the same picks
    // as above.
    ASSERT_EQ(kopGatherStridedFloat(fsrc, 3, 8, 2, 1, fout), 0);  // every row copied
    EXPECT_EQ(fout, (std::vector<float>{1, 2, 5, 6, 9, 10}));
    // The fifth row would start at 1 + 4 * 4 = 17, beyond the 16 elements.
    EXPECT_EQ(kopGatherStridedDouble(src, 5, 16, 2, 1, out), ko_out_of_range);  // last row past the source

    const std::vector<float> packed = {1, 2, 3, 4};
    std::vector<float> dst(6, 0);
    // Here the gap of 2 is in elements: rows start at 0 and 4 and the second ends exactly at the 6
    // elements of dst, the gap keeping its zeros.
    ASSERT_EQ(kopScatterStridedFloat(packed, dst, 2, 2, 2, 0), 0);
    EXPECT_EQ(dst, (std::vector<float>{1, 2, 0, 0, 3, 4}));
    std::vector<double> small(5, 0);
    const std::vector<double> dp = {1, 2, 3, 4};
    // From start 1 the second row would cover elements 5 and 6 of a 5-element target. The whole
    // call is refused before the first row is written, as the zeros below show.
    EXPECT_EQ(kopScatterStridedDouble(dp, small, 2, 2, 2, 1), ko_out_of_range);
    EXPECT_EQ(small, std::vector<double>(5, 0));
}

}  // namespace
}  // namespace qel::test
