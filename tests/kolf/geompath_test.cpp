// Geometric paths through the model-side wrappers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_geompath.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "kolf_fixture.hpp"
#include "kolf_probe.hpp"

namespace qel::test {
namespace {

// Fixture for geometric path groups: SetUp leaves one group "Paths" with null value -999 in a
// fresh file, save() adds time steps to it, and the tests read counts, times and locations back
// through the wrappers. Tests that expect a certain message clear the library's error list first,
// because has_error() searches everything collected so far. The group must be closed before the
// base class closes the file, hence the order in TearDown.
class kolf_geompath : public kolf_file {
protected:
    void SetUp() override {
        kolf_file::SetUp();
        int st = 0;
        // The trailing blanks have to be dropped, since the tests find the group as "Paths". The 0
        // is the compression that is read back from "GeompathCompression".
        ko_create_gpath_group(file_, "Paths  ", "1234-abcd  ", 0, group_, -999.0, st);
        ASSERT_GE(st, 0);
    }
    void TearDown() override {
        if (group_ >= 0) H5Gclose(group_);
        kolf_file::TearDown();
    }
    // P paths at x = base + p, y = 10 base + p, z = -p.
    void save(double time, int paths, double base) {
        std::vector<double> v;
        // Coordinates are laid out path by path: base 1 gives 1, 10, 0 for the first path and 2,
        // 11, -1 for the second.
        for (int p = 0; p < paths; ++p) v.insert(v.end(), {base + p, 10 * base + p, double(-p)});
        int st = 0;
        ko_write_particle_step(group_, 3, time, paths, v, st);
        ASSERT_GE(st, 0);
    }
    bool has_error(const std::string& text) {
        const int n = kopGetNumErrors();
        // Every message gets a 256-character buffer of its own. The pointers are taken once the
        // outer vector has its final size, so they stay valid while the library fills the buffers.
        // A message matches only as a whole, not by a part of its text.
        std::vector<std::vector<char>> lines(static_cast<std::size_t>(n), std::vector<char>(256));
        std::vector<char*> ptr;
        for (auto& l : lines) ptr.push_back(l.data());
        if (n == 0 || kopGetErrors(n, ptr.data()) < 0) return false;
        for (auto& l : lines)
            if (text == l.data()) return true;
        return false;
    }
    // Reads three values, one per coordinate. A failed read fails the test but does not stop it.
    std::vector<double> attr(const char* name) {
        std::vector<double> v(3);
        EXPECT_GE(kopReadDoubleAttribute(group_, name, 3, v.data()), 0);
        return v;
    }
    // Negative until SetUp has created the group, so TearDown knows whether there is a handle to
    // close.
    hid_t group_ = H5I_INVALID_HID;
};

TEST_F(kolf_geompath, CreationStoresIdentityCompressionAndNullValue) {
    EXPECT_EQ(grouptype_of(file_, "Paths"), "GEOMETRIC PATHS");
    double nv = 0;
    int st = 0;
    ko_get_gpath_null_value(group_, nv, st);
    EXPECT_EQ(nv, -999.0);
    // Starts at a value other than the expected 0, so a read that stored nothing would show.
    int c = -5;
    ASSERT_GE(kopReadIntAttribute(group_, "GeompathCompression", 1, &c), 0);
    EXPECT_EQ(c, 0);
    // Again on the same path: the group comes back, the identity write fails.
    hid_t again = -1;
    kopClearErrors();
    ko_create_gpath_group(file_, "Paths", "other", 0, again, -1.0, st);
    EXPECT_LT(st, 0);
    // The negative status still comes with an open group, so the caller owns a handle that has to
    // be closed.
    EXPECT_GE(again, 0);
    EXPECT_TRUE(has_error("Failure writing GUID for Geometric Path Group"));
    H5Gclose(again);
    int count = 0, longest = 0;
    ko_get_num_gpath_groups(file_, count, longest, st);
    EXPECT_EQ(count, 1);
    // The reported length includes the terminating zero and can be used directly as the slot size.
    std::vector<char> buf(static_cast<std::size_t>(longest));
    ko_get_gpath_group_paths(file_, 1, longest, buf, st);
    EXPECT_STREQ(buf.data(), "Paths");
}

TEST_F(kolf_geompath, PathsAreAddedWithNullsAndNeverRemoved) {
    kopClearErrors();
    int st = 0;
    ko_write_particle_step(group_, 3, 0.0, 0, std::vector<double>{}, st);
    EXPECT_EQ(st, -1);
    EXPECT_TRUE(has_error("Error-Trying to save a timestep with 0 Geometric Paths"));
    // The refusal comes before any dataset is made, so the group still looks as if nothing had
    // been saved.
    EXPECT_FALSE(link_exists(group_, "Times"));

    // The count grows from 4 to 6 at the second step, which leaves two paths of the first step
    // without data.
    save(0.0, 4, 1);
    save(1.0, 6, 2);
    save(2.0, 6, 3);
    int p = 0, t = 0, d = 0;
    ko_get_num_particles(group_, p, st);
    ko_get_num_gpath_times(group_, t, st);
    ko_get_particle_dim(group_, d, st);
    EXPECT_EQ((std::vector<int>{p, t, d}), (std::vector<int>{6, 3, 3}));
    std::vector<double> times(3);
    ko_read_geom_path_times(group_, 3, times, st);
    EXPECT_EQ(times, (std::vector<double>{0, 1, 2}));

    // Paths 5 and 6 did not exist at the first time.
    std::vector<double> first(6);
    // Time and path numbers start at 1: this asks for time 1, two paths from path 5 on, hence six
    // values.
    ko_rd_part_locs_at_time(group_, 1, 5, 2, first, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(first, std::vector<double>(6, -999.0));
    std::vector<double> track(9);
    // Path 2 over three times from time 1. It has p = 1, so bases 1, 2 and 3 give x = 2, 3, 4 and
    // y = 11, 21, 31.
    ko_read_part_locs_at_ix(group_, 2, 1, 3, track, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(track, (std::vector<double>{2, 11, -1, 3, 21, -1, 4, 31, -1}));

    // Fewer paths are refused before anything is written.
    kopClearErrors();
    std::vector<double> five(15, 0.0);
    ko_write_particle_step(group_, 3, 3.0, 5, five, st);
    EXPECT_EQ(st, -1);
    EXPECT_TRUE(has_error("Error-Can't reduce the number of Geometric Paths"));
    ko_get_num_gpath_times(group_, t, st);
    EXPECT_EQ(t, 3);
    // The dimensions are times, paths, coordinates. Had the refused step been partly written,
    // "Times" and "Locations" would disagree on the number of steps.
    EXPECT_EQ(dims_of("Locations", group_), (std::vector<hsize_t>{3, 6, 3}));
    // So is another dimension.
    ko_write_particle_step(group_, 2, 3.0, 6, std::vector<double>(12, 0.0), st);
    EXPECT_EQ(st, -1);
    ko_get_num_gpath_times(group_, t, st);
    EXPECT_EQ(t, 3);
}

TEST_F(kolf_geompath, RunningRangeCoversNullsButNotNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One path over four steps. y runs 0, 2, NaN, -1, so its range is -1 to 2 provided the NaN is
    // passed over.
    const std::vector<std::vector<double>> steps = {{1, 0, 0}, {5, 2, 0}, {-2, nan, 1}, {3, -1, 0}};
    int st = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        ko_write_particle_step(group_, 3, double(k), 1, steps[k], st);
        ASSERT_GE(st, 0);
    }
    EXPECT_EQ(attr("GeompathMins"), (std::vector<double>{-2, -1, 0}));
    EXPECT_EQ(attr("GeompathMaxs"), (std::vector<double>{5, 2, 1}));
    // A coordinate equal to the null value is treated as an ordinary number and pulls the x
    // minimum from -2 to -999.
    const std::vector<double> withNull{-999, 0, 0};
    ko_write_particle_step(group_, 3, 9.0, 1, withNull, st);
    EXPECT_EQ(attr("GeompathMins")[0], -999.0);
}

TEST_F(kolf_geompath, ListedPathsComeInFileOrder) {
    save(0.0, 6, 1);
    int st = 0;
    // The result comes back as path 2, then path 5 (1 + 4, 10 + 4, -4), so a caller cannot pair
    // the output with the order of its own list.
    const std::vector<int> listed{5, 2};
    std::vector<double> out(6, 0.0);
    ko_read_part_locs_at_idx(group_, 2, listed, 1, 1, out, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(out, (std::vector<double>{2, 11, -1, 5, 14, -4}));
    // A buffer smaller than n x count x d never reaches the library.
    std::vector<double> small(5);
    ko_read_part_locs_at_idx(group_, 2, listed, 1, 1, small, st);
    // Two paths at one time with three coordinates need six values, one more than the buffer
    // holds.
    EXPECT_EQ(st, ko_out_of_range);
}

TEST_F(kolf_geompath, SizesOfAGroupWithoutSavesAreItsOpenFailure) {
    // The 7 must survive: a failed query leaves the output argument as it was.
    int p = 7, st = 0;
    ko_get_num_particles(group_, p, st);
    EXPECT_LT(st, 0);
    EXPECT_EQ(p, 7);
    std::vector<double> buf(3);
    kopClearErrors();
    ko_rd_part_locs_at_time(group_, 1, 1, 1, buf, st);
    EXPECT_EQ(st, -1);
    EXPECT_TRUE(has_error("Error-Unable to get particle dimensionality"));
}

}  // namespace
}  // namespace qel::test
