// The dataset-creation descriptor: dimensions, filters in order, reuse.
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "kolf_fixture.hpp"
#include "support/test_command.hpp"

namespace qel::test {
namespace {

// Filters are listed by their place in the pipeline, which is the order they are applied in on
// writing. ncd is set anew on each pass because the call overwrites it with the number of values
// found.
std::vector<H5Z_filter_t> filters_of(hid_t plist) {
    std::vector<H5Z_filter_t> out;
    const int n = H5Pget_nfilters(plist);
    for (int i = 0; i < n; ++i) {
        unsigned flags = 0, cd[8];
        std::size_t ncd = 8;
        out.push_back(H5Pget_filter2(plist, static_cast<unsigned>(i), &flags, &ncd, cd, 0, nullptr, nullptr));
    }
    return out;
}

// One dimension of 100 elements that may grow without limit, in chunks of 10. A deflate level of
// -1 leaves that filter out.
KopCreateParams chunked_100(int deflate, bool shuffle, bool szip) {
    KopCreateParams p;
    EXPECT_EQ(kopInitCreateParams(p, 1, true, deflate), 1);
    EXPECT_EQ(kopSetCreateDim(p, 0, 100, H5S_UNLIMITED, 10), 1);
    EXPECT_EQ(kopSetCreateShuffle(p, shuffle), 1);
    EXPECT_EQ(kopSetCreateSzip(p, szip), 1);
    return p;
}

TEST(kolf_create_params, filters_follow_chunking_in_the_order_shuffle_deflate_szip) {
    struct row {
        int deflate;
        bool shuffle, szip;
        std::vector<H5Z_filter_t> expect;
    };
    // HDF5 can be built without szip, so its row joins the table only where the filter is
    // available.
    const bool szip_ok = H5Zfilter_avail(H5Z_FILTER_SZIP) > 0;
    // Level 0 still puts deflate in the pipeline; only a negative level omits it.
    std::vector<row> table = {
        {5, true, false, {H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE}},
        {-1, true, false, {}},  // shuffle alone adds nothing
        {-1, false, false, {}},
        {0, false, false, {H5Z_FILTER_DEFLATE}},
    };
    if (szip_ok) table.push_back({3, true, true, {H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE, H5Z_FILTER_SZIP}});
    for (const row& r : table) {
        KopCreateParams p = chunked_100(r.deflate, r.shuffle, r.szip);
        hid_t plist = kopCreatePlistFromParams(p);
        ASSERT_GT(plist, 0);
        EXPECT_EQ(H5Pget_layout(plist), H5D_CHUNKED);
        hsize_t chunk = 0;
        EXPECT_EQ(H5Pget_chunk(plist, 1, &chunk), 1);
        EXPECT_EQ(chunk, 10u);
        EXPECT_EQ(filters_of(plist), r.expect) << "deflate " << r.deflate << " shuffle " << r.shuffle;
        H5Pclose(plist);
    }
}

// Init gives each dimension an unlimited default size and keeps chunk sizes only for a chunked
// layout. Reinit depends on the rank: the same rank keeps the dimensions and the filter flags,
// another rank starts over.
TEST(kolf_create_params, dimension_index_must_be_below_rank_and_reinit_resets) {
    KopCreateParams p;
    ASSERT_EQ(kopInitCreateParams(p, 2, false, -1), 1);
    EXPECT_EQ(p.dims, (std::vector<hsize_t>{H5S_UNLIMITED, H5S_UNLIMITED}));
    EXPECT_TRUE(p.chunkDims.empty());
    // With rank 2 the valid indices are 0 and 1, so 2 and -1 mark both edges.
    EXPECT_EQ(kopSetCreateDim(p, 2, 1, 1, 1), ko_out_of_range);
    EXPECT_EQ(kopSetCreateDim(p, -1, 1, 1, 1), ko_out_of_range);
    EXPECT_EQ(kopSetCreateDim(p, 1, 4, 8, 2), 1);
    EXPECT_EQ(kopInitCreateParams(p, H5S_MAX_RANK + 1, false, -1), ko_out_of_range);

    // A fresh start with known settings, so that what survives the reinit below can be told from
    // what it resets.
    ASSERT_EQ(kopInitCreateParams(p, 2, false, -1), 1);
    ASSERT_EQ(kopSetCreateDim(p, 0, 3, 3, 0), 1);
    ASSERT_EQ(kopSetCreateShuffle(p, true), 1);
    float fill = 1.5f;
    ASSERT_EQ(kopSetCreateFillValue(p, H5T_NATIVE_FLOAT, &fill), 1);
    // Same rank, now chunked: dims kept, chunk sizes fresh, fill cleared, flags kept.
    ASSERT_EQ(kopReinitCreateParams(p, 2, true, 4), 1);
    EXPECT_EQ(p.dims[0], 3u);
    EXPECT_EQ(p.chunkDims, (std::vector<hsize_t>{H5S_UNLIMITED, H5S_UNLIMITED}));
    EXPECT_FALSE(p.fillSet);
    EXPECT_EQ(p.deflateLevel, 4);
    // The shuffle flag was set before the reinit and outlives it, while the deflate level comes
    // from the new call.
    EXPECT_EQ(p.filterFlags, kop_filter_shuffle);
    // New rank: everything reset.
    ASSERT_EQ(kopReinitCreateParams(p, 1, false, -1), 1);
    EXPECT_EQ(p.dims, (std::vector<hsize_t>{H5S_UNLIMITED}));
    EXPECT_TRUE(p.chunkDims.empty());
    kopFreeCreateParams(p);
    EXPECT_TRUE(p.dims.empty());
}

std::string run_capture(const std::string& cmd) {
    int code = 0;
    return qel::testfiles::run_command(cmd, code);
}

// Leading blanks are dropped so that h5dump's indentation does not matter; blank lines stay as
// empty strings, so an index still tells a line's place in the output.
std::vector<std::string> trimmed_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        const auto a = l.find_first_not_of(' ');
        lines.push_back(a == std::string::npos ? "" : l.substr(a));
    }
    return lines;
}

using kolf_create_file = kolf_file;

TEST_F(kolf_create_file, h5dump_shows_chunked_shuffle_then_deflate_5) {
    if (!std::filesystem::exists("/usr/bin/h5dump")) GTEST_SKIP() << "h5dump is not installed";
    KopCreateParams p = chunked_100(5, true, false);
    std::vector<double> v(100, 2.0);
    ASSERT_GE(kopWriteDsetDouble(file_, "d", p, v.data()), 0);
    // The file is closed before h5dump, a separate process, opens it, so that all data is on disk;
    // the handle is then marked invalid because it no longer refers to an open file.
    ASSERT_GE(H5Fclose(file_), 0);
    file_ = H5I_INVALID_HID;
    const auto lines = trimmed_lines(run_capture("/usr/bin/h5dump -p -H '" + path_ + "' 2>&1"));
    // Gives the index of the first line equal to s, or -1 when there is none.
    auto at = [&](const std::string& s) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == s) return static_cast<long>(i);
        return -1L;
    };
    const long chunked = at("CHUNKED ( 10 )");
    const long shuffle = at("PREPROCESSING SHUFFLE");
    const long deflate = at("COMPRESSION DEFLATE { LEVEL 5 }");
    // Once the chunk line is found, the two strict comparisons prove both presence and order,
    // since a missing line gives -1 and cannot exceed it.
    EXPECT_GE(chunked, 0);
    EXPECT_GT(shuffle, chunked);
    EXPECT_GT(deflate, shuffle);
    EXPECT_GE(at("DATASPACE  SIMPLE { ( 100 ) / ( H5S_UNLIMITED ) }"), 0);
}

// A dataset of 1 x 2 is grown by writing past its edge, leaving a column that no write has
// touched; reading it must give the descriptor's fill value.
TEST_F(kolf_create_file, fill_value_fills_the_grown_part) {
    KopCreateParams p;
    ASSERT_EQ(kopInitCreateParams(p, 2, true, -1), 1);
    ASSERT_EQ(kopSetCreateDim(p, 0, 1, H5S_UNLIMITED, 1), 1);
    ASSERT_EQ(kopSetCreateDim(p, 1, 2, H5S_UNLIMITED, 2), 1);
    float fill = -999.0f;
    ASSERT_EQ(kopSetCreateFillValue(p, H5T_NATIVE_FLOAT, &fill), 1);
    const float v[2] = {1, 2};
    ASSERT_GE(kopWriteDsetFloat(file_, "v", p, v), 0);
    const float col[1] = {3};
    // Row 0, column 3 is written, which widens the row from 2 to 4 columns and skips column 2. The
    // row then reads 1, 2, -999, 3.
    ASSERT_GE(kopWriteDset2DFloatPortion(file_, "v", 0, 1, 3, 1, col), 0);
    float out[4];
    ASSERT_GE(kopReadDset2DFloatPortion(file_, "v", 0, 1, 0, 4, out), 0);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], -999.0f);
    EXPECT_EQ(out[3], 3.0f);
}

}  // namespace
}  // namespace qel::test
