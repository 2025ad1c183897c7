// Storage rules of property arrays and time-step datasets, checked on the
// datasets actually written.
#include "kolf/kolf_layout.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

// Storage facts read back from a dataset after it was written. The tests compare them with what
// the rules for property arrays and time steps should produce, so a parameter that never reached
// the file would be noticed. The chunk list stays empty for any layout other than chunked.
struct stored_layout {
    H5D_layout_t layout;
    std::vector<hsize_t> chunk;
    int deflate;  // -1: no deflate filter
};

stored_layout layout_of(hid_t loc, const char* name) {
    stored_layout r{H5D_LAYOUT_ERROR, {}, -1};
    hid_t d = H5Dopen2(loc, name, H5P_DEFAULT);
    hid_t pl = H5Dget_create_plist(d);
    r.layout = H5Pget_layout(pl);
    // HDF5 reports chunk sizes only for chunked datasets. There is room for three dimensions, and
    // the list is then cut to the rank that H5Pget_chunk returns.
    if (r.layout == H5D_CHUNKED) {
        r.chunk.resize(3);
        r.chunk.resize(static_cast<std::size_t>(H5Pget_chunk(pl, 3, r.chunk.data())));
    }
    // Filters can only be asked for by position, so the list is walked. For deflate the first
    // parameter is the level.
    for (int i = 0; i < H5Pget_nfilters(pl); ++i) {
        unsigned flags = 0, cd[4] = {0};
        std::size_t ncd = 4;
        if (H5Pget_filter2(pl, static_cast<unsigned>(i), &flags, &ncd, cd, 0, nullptr, nullptr) ==
            H5Z_FILTER_DEFLATE)
            r.deflate = static_cast<int>(cd[0]);
    }
    H5Pclose(pl);
    H5Dclose(d);
    return r;
}

using kolf_layout = kolf_file;

TEST_F(kolf_layout, property_arrays_are_chunked_by_size_and_level) {
    struct row {
        hsize_t n;
        int level;
        H5D_layout_t layout;
        hsize_t chunk;
        int deflate;
    };
    // The rows fit a chunk of n / 100 held between 10 and 1000 and no larger than n: 1999 gives
    // 19, 250000 gives 1000 instead of 2500, and 5 gives 5. A positive level needs at least 50
    // values, level 0 chunks even short arrays, and a negative level means contiguous.
    const row table[] = {
        {49, 5, H5D_CONTIGUOUS, 0, -1}, {50, 5, H5D_CHUNKED, 10, 5},       {1999, 5, H5D_CHUNKED, 19, 5},
        {5000, 5, H5D_CHUNKED, 50, 5},  {250000, 1, H5D_CHUNKED, 1000, 1}, {20, 0, H5D_CHUNKED, 10, 0},
        {5, 0, H5D_CHUNKED, 5, 0},      {100, -1, H5D_CONTIGUOUS, 0, -1},  {1, -1, H5D_CONTIGUOUS, 0, -1},
    };
    int k = 0;
    for (const row& r : table) {
        const std::string name = "p" + std::to_string(k++);
        KopCreateParams p;
        ASSERT_EQ(kop_property_params(r.n, r.level, p), 1);
        std::vector<float> v(r.n, 1.0f);
        ASSERT_GE(kopWriteDsetFloat(file_, name.c_str(), p, v.data()), 0) << r.n;
        const stored_layout s = layout_of(file_, name.c_str());
        EXPECT_EQ(s.layout, r.layout) << r.n << " at " << r.level;
        if (r.layout == H5D_CHUNKED) {
            EXPECT_EQ(s.chunk, std::vector<hsize_t>{r.chunk}) << r.n;
        }
        // Level 0 still puts the deflate filter on the dataset, so it reads back as 0 and not as
        // -1.
        EXPECT_EQ(s.deflate, r.level >= 0 && r.layout == H5D_CHUNKED ? r.deflate : -1) << r.n;
        EXPECT_EQ(dims_of(name.c_str()), std::vector<hsize_t>{r.n});
    }
}

TEST_F(kolf_layout, dataset_group_members_start_with_one_step) {
    KopCreateParams p;
    ASSERT_EQ(kop_series_params(0, p), 1);
    const double t = 0.5;
    ASSERT_GE(kopWriteDsetDouble(file_, ko_member_times, p, &t), 0);
    stored_layout s = layout_of(file_, ko_member_times);
    EXPECT_EQ(s.chunk, std::vector<hsize_t>{10});
    EXPECT_EQ(s.deflate, 0);

    ASSERT_EQ(kop_values_params(4, 0, false, -1, p), 1);
    // Holds two steps of four values. The first write takes 1 to 4, because the parameters
    // describe a single step, and the append takes the rest from v + 4.
    const float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_GE(kopWriteDsetFloat(file_, ko_member_values, p, v), 0);
    s = layout_of(file_, ko_member_values);
    EXPECT_EQ(s.chunk, (std::vector<hsize_t>{1, 4}));
    EXPECT_EQ(s.deflate, -1);
    // Later steps grow by rows; the row width is fixed.
    ASSERT_GE(kopAppendDset2DFloatRows(file_, ko_member_values, 1, 4, v + 4), 0);
    // Rows of 3 do not fit the stored width of 4.
    EXPECT_EQ(kopAppendDset2DFloatRows(file_, ko_member_values, 1, 3, v), ko_bad_dataset);

    // With the third argument true the row width may grow as well, and the chunk width is then
    // limited to 50: 120 values give 50, 30 values give 30.
    ASSERT_EQ(kop_values_params(120, 0, true, 1, p), 1);
    EXPECT_EQ(p.maxDims, (std::vector<hsize_t>{H5S_UNLIMITED, H5S_UNLIMITED}));
    EXPECT_EQ(p.chunkDims, (std::vector<hsize_t>{1, 50}));
    ASSERT_EQ(kop_values_params(30, 0, true, 1, p), 1);
    EXPECT_EQ(p.chunkDims, (std::vector<hsize_t>{1, 30}));
    // A nonzero second argument adds a third dimension. Only the number of steps can grow, and a
    // chunk holds one full step.
    ASSERT_EQ(kop_values_params(7, 2, false, 0, p), 1);
    EXPECT_EQ(p.dims, (std::vector<hsize_t>{1, 7, 2}));
    EXPECT_EQ(p.maxDims, (std::vector<hsize_t>{H5S_UNLIMITED, 7, 2}));
    EXPECT_EQ(p.chunkDims, (std::vector<hsize_t>{1, 7, 2}));
    // A step without values has no valid shape, so it is refused with its own code.
    EXPECT_EQ(kop_values_params(0, 0, false, 0, p), ko_no_values);
}

}  // namespace
}  // namespace qel::test
