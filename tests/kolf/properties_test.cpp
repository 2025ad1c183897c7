// Property arrays: layout rule, type codes, readers' checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_properties.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

// Checks how property arrays are stored, typed and read back. A layout holds what layout_of finds
// in a dataset's creation properties, so the tests can compare storage kind, chunk length and
// deflate level with the values expected for a given count and level. The remaining tests write
// properties and read them back with matching and mismatching counts, types and string sizes, and
// probe for names that may be absent.
struct layout {
    H5D_layout_t kind = H5D_CONTIGUOUS;
    hsize_t chunk = 0;
    int deflate = -1;
};

// Reads the creation property list and walks its filters. The defaults remain where nothing
// applies: chunk 0 for unchunked storage and deflate -1 when there is no deflate filter, which
// keeps that case apart from a filter with level 0.
layout layout_of(hid_t loc, const char* name) {
    layout l;
    hid_t d = H5Dopen2(loc, name, H5P_DEFAULT);
    hid_t p = H5Dget_create_plist(d);
    l.kind = H5Pget_layout(p);
    // HDF5 reports a chunk size for chunked layouts only, so the kind has to be tested first.
    if (l.kind == H5D_CHUNKED) H5Pget_chunk(p, 1, &l.chunk);
    for (int i = 0; i < H5Pget_nfilters(p); ++i) {
        unsigned flags = 0, cd[4] = {};
        size_t ncd = 4;
        // On input ncd is the room in cd. For deflate, the first client value is the compression
        // level.
        if (H5Pget_filter2(p, static_cast<unsigned>(i), &flags, &ncd, cd, 0, nullptr, nullptr) ==
            H5Z_FILTER_DEFLATE)
            l.deflate = static_cast<int>(cd[0]);
    }
    H5Pclose(p);
    H5Dclose(d);
    return l;
}

using kolf_properties = kolf_file;

TEST_F(kolf_properties, NumericArraysFollowTheChunkAndDeflateRule) {
    struct case_t {
        int n, level;
        H5D_layout_t kind;
        hsize_t chunk;
        int deflate;
    };
    // The chunks fit n / 100 rounded down, held between 10 and 1000 and not above n: 1999 gives
    // 19, 250000 would give 2500 but stops at 1000, and 5 stays 5. Level -1 means contiguous. At
    // level 5 an array of 49 is still contiguous and one of 50 is chunked, whereas level 0 chunks
    // even 5 values.
    const case_t cases[] = {
        {49, 5, H5D_CONTIGUOUS, 0, -1}, {50, 5, H5D_CHUNKED, 10, 5},       {1999, 5, H5D_CHUNKED, 19, 5},
        {5000, 5, H5D_CHUNKED, 50, 5},  {250000, 5, H5D_CHUNKED, 1000, 5}, {20, 0, H5D_CHUNKED, 10, 0},
        {5, 0, H5D_CHUNKED, 5, 0},      {1, -1, H5D_CONTIGUOUS, 0, -1},    {1000, -1, H5D_CONTIGUOUS, 0, -1},
    };
    for (const case_t& c : cases) {
        const std::string name = "p" + std::to_string(c.n) + "_" + std::to_string(c.level);
        SCOPED_TRACE(name);
        std::vector<float> v(static_cast<std::size_t>(c.n), 1.5f);
        ASSERT_GE(koWritePropertyFloat(file_, name.c_str(), c.n, v.data(), c.level), 0);
        const layout l = layout_of(file_, name.c_str());
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.chunk, c.chunk);
        EXPECT_EQ(l.deflate, c.deflate);
        int count = 0;
        EXPECT_EQ(koGetPropertyNumber(file_, name.c_str(), count), 1);
        EXPECT_EQ(count, c.n);
    }
}

TEST_F(kolf_properties, ReadersCheckCountAndClass) {
    const float nv = -999.0f;
    ASSERT_GE(koWritePropertyFloat(file_, "nullvalue", 1, &nv, -1), 0);
    float got[2] = {0, 0};
    EXPECT_GE(koReadPropertyFloat(file_, "nullvalue", 1, got), 0);
    EXPECT_EQ(got[0], -999.0f);
    EXPECT_EQ(koReadPropertyFloat(file_, "nullvalue", 2, got), ko_bad_dataset);
    EXPECT_LT(koWritePropertyFloat(file_, "nullvalue", 1, &nv, -1), 0);  // written once

    std::vector<int> iv(1000);
    for (int i = 0; i < 1000; ++i) iv[i] = i - 500;
    ASSERT_GE(koWritePropertyInt(file_, "ints", 1000, iv.data(), 4), 0);
    EXPECT_EQ(layout_of(file_, "ints").chunk, 10u);
    EXPECT_EQ(layout_of(file_, "ints").deflate, 4);
    std::vector<float> fv(1000);
    // HDF5 could convert integers to float, but the reader insists on the stored class. A double
    // further down is accepted, because it is of the float class too and is merely narrowed.
    EXPECT_EQ(koReadPropertyFloat(file_, "ints", 1000, fv.data()), ko_bad_class);
    std::vector<int> back(1000);
    EXPECT_GE(koReadPropertyInt(file_, "ints", 1000, back.data()), 0);
    EXPECT_EQ(back, iv);

    std::vector<double> dv(100);
    for (int i = 0; i < 100; ++i) dv[i] = 0.1 * i;
    ASSERT_GE(koWritePropertyDouble(file_, "dbl", 100, dv.data(), 1), 0);
    std::vector<float> asf(100);
    EXPECT_GE(koReadPropertyFloat(file_, "dbl", 100, asf.data()), 0);
    EXPECT_EQ(asf[37], static_cast<float>(dv[37]));

    // 4000000000 does not fit a signed 32-bit integer, so the second value needs the unsigned
    // type.
    const unsigned uv[2] = {1u, 4000000000u};
    ASSERT_GE(koWritePropertyUInt(file_, "uints", 2, uv, -1), 0);
    int type = 0;
    const std::pair<const char*, int> types[] = {{"ints", ko_prop_int},
                                                 {"nullvalue", ko_prop_float},
                                                 {"dbl", ko_prop_double},
                                                 {"uints", ko_prop_uint}};
    for (const auto& [name, code] : types) {
        EXPECT_EQ(koGetPropertyType(file_, name, type), 1);
        EXPECT_EQ(type, code) << name;
    }
}

TEST_F(kolf_properties, StringArraysKeepOneSizeAndAreAlwaysDeflatedAtNine) {
    // The literal has 11 written bytes, and its own terminator makes 12. The length passed is 5
    // without the terminator, but the stored size is 6.
    const char two[] = "abcde\0xy\0\0\0";  // two strings of 6 bytes
    ASSERT_GE(koWritePropertyString(file_, "names", 2, 5, two), 0);
    const char three[] = "a\0b\0c";
    ASSERT_GE(koWritePropertyString(file_, "three", 3, 1, three), 0);
    EXPECT_EQ(layout_of(file_, "three").chunk, 3u);
    // The string writer takes no level, yet even three short strings are chunked and deflated at
    // 9.
    EXPECT_EQ(layout_of(file_, "three").deflate, 9);

    int count = 0, size = 0, type = 0;
    EXPECT_EQ(koGetPropStringLength(file_, "names", count, size), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(koGetPropertyType(file_, "names", type), 1);
    EXPECT_EQ(type, ko_prop_string);
    std::vector<char> buf(12, 'z');
    // The reader wants the stored size including the terminator, so the 5 used for writing is
    // refused; koGetPropStringLength supplies the right number.
    EXPECT_EQ(koReadPropertyString(file_, "names", 2, 5, buf.data()), ko_bad_dataset);
    EXPECT_GE(koReadPropertyString(file_, "names", 2, 6, buf.data()), 0);
    EXPECT_STREQ(buf.data(), "abcde");
    EXPECT_STREQ(buf.data() + 6, "xy");

    std::vector<char> alloc;
    EXPECT_GE(koAllocReadPropString(file_, "names", count, size, alloc), 0);
    EXPECT_STREQ(alloc.data() + 6, "xy");
    const int iv = 3;
    ASSERT_GE(koWritePropertyInt(file_, "one", 1, &iv, -1), 0);
    EXPECT_EQ(koGetPropStringLength(file_, "one", count, size), ko_bad_class);
}

TEST_F(kolf_properties, ProbesLeaveNoMessagesAndGroupsAreReused) {
    // Set to true so that the probe has to clear it. The status 1 says that the question was
    // answered, not that the property is there.
    bool exists = true;
    EXPECT_EQ(koDoesPropertyExist(file_, "nothing", exists), 1);
    EXPECT_FALSE(exists);
    EXPECT_EQ(kopGetNumErrors(), 0);
    hid_t g1 = -1, g2 = -1, g3 = -1;
    ASSERT_GE(koCreatePropertyGroup(file_, g1), 0);
    const float v = 1.0f;
    ASSERT_GE(koWritePropertyFloat(g1, "x", 1, &v, -1), 0);
    // Creating a group that exists opens it: "x", written through g1, is visible through g2. Every
    // one of the three ids still needs its own close.
    ASSERT_GE(koCreatePropertyGroup(file_, g2), 0);
    EXPECT_EQ(koDoesPropertyExist(g2, "x", exists), 1);
    EXPECT_TRUE(exists);
    ASSERT_GE(koOpenPropertyGroup(file_, g3), 0);
    for (hid_t g : {g1, g2, g3}) H5Gclose(g);
}

}  // namespace
}  // namespace qel::test
