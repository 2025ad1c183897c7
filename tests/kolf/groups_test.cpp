// Group paths, group types, searches for groups of a type, emptying a group.
#include <cstring>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

using kolf_groups = kolf_file;

// Opens the group, asks for the type and closes it again, so no handle stays behind. A path that
// cannot be opened gives false just as a wrong type does, so a false result does not prove that
// the group exists.
bool has_type(hid_t loc, const char* path, const char* type) {
    hid_t g = H5Gopen2(loc, path, H5P_DEFAULT);
    if (g < 0) return false;
    bool r = kopIsGroupOfType(g, type);
    H5Gclose(g);
    return r;
}

// H5Lexists is positive for a link, zero for none and negative on an error, such as a missing
// group along the way. Both of the latter count as not existing here.
bool exists(hid_t loc, const char* path) {
    return H5Lexists(loc, path, H5P_DEFAULT) > 0;
}

TEST_F(kolf_groups, path_creation_stamps_only_the_last_group) {
    // One call makes all three groups, but only "leaf" receives the type.
    hid_t leaf = kopCreateGroupPath(file_, "top/mid/leaf", "MESH");
    ASSERT_GT(leaf, 0);
    std::string path;
    ASSERT_EQ(kopGetObjectPath(leaf, path), 0);
    // The reported path has no leading slash, so it can be passed back to kopCreateGroupPath,
    // which refuses paths starting with one.
    EXPECT_EQ(path, "top/mid/leaf");
    H5Gclose(leaf);
    EXPECT_TRUE(has_type(file_, "top/mid/leaf", "MESH"));
    EXPECT_FALSE(has_type(file_, "top", "MESH"));
    std::string t;
    hid_t top = H5Gopen2(file_, "top", H5P_DEFAULT);
    EXPECT_LT(kopGetGroupType(top, t), 0);  // no "Grouptype" at all
    H5Gclose(top);

    // The same path with the same type opens the existing group and hands out a second handle,
    // which needs its own close.
    hid_t again = kopCreateGroupPath(file_, "top/mid/leaf", "MESH");
    ASSERT_GT(again, 0);
    H5Gclose(again);
    EXPECT_LT(kopCreateGroupPath(file_, "top/mid", "MESH"), 0);        // mid has no type
    EXPECT_EQ(kopCreateGroupPath(file_, "top/mid/leaf", "GRID"), -1);  // another type
    EXPECT_TRUE(has_type(file_, "top/mid/leaf", "MESH"));
    EXPECT_EQ(kopGetNumErrors(), 1);  // the mismatch message; the probing opens left nothing
}

TEST_F(kolf_groups, doubled_and_trailing_slashes_end_the_path) {
    // The path ends at the first empty part: "top//mid" yields "top", and "mid" is not created.
    hid_t g = kopCreateGroupPath(file_, "top//mid", "Generic");
    ASSERT_GT(g, 0);
    H5Gclose(g);
    EXPECT_TRUE(exists(file_, "top"));
    EXPECT_FALSE(exists(file_, "top/mid"));
    // "top/" names the group made above, so this call reopens it. That works because the type is
    // the same.
    g = kopCreateGroupPath(file_, "top/", "Generic");
    ASSERT_GT(g, 0);
    H5Gclose(g);
}

TEST_F(kolf_groups, empty_or_rooted_paths_are_refused_and_the_location_stays_open) {
    hid_t loc = kopCreateGroupPath(file_, "G", "Generic");
    ASSERT_GT(loc, 0);
    for (const char* p : {"", "/", "/G", "//x"}) {
        // All of these begin with an empty part, so there is no first name to create or open.
        EXPECT_EQ(kopCreateGroupPath(loc, p, "MESH"), -1) << p;
        // The caller owns this handle and closes it below, so a refused call must not close it on
        // the way out.
        EXPECT_GT(H5Iis_valid(loc), 0) << p;
    }
    EXPECT_EQ(kopCreateGroupPath(loc, nullptr, "MESH"), -1);
    EXPECT_GT(H5Iis_valid(loc), 0);
    H5Gclose(loc);
}

class kolf_group_search : public kolf_file {
protected:
    void SetUp() override {
        kolf_file::SetUp();
        // A (untyped)/M1, G (Generic)/M2, X (XSECS)/M3, and a MESH inside M1.
        for (auto [p, t] : {std::pair{"A/M1", "MESH"},
                            {"G", "Generic"},
                            {"G/M2", "MESH"},
                            {"X", "XSECS"},
                            {"X/M3", "MESH"},
                            {"A/M1/Inner", "MESH"}}) {
            // Parents that need a type come before their children in the list. Were "G/M2" made
            // first, "G" would exist without a type, and asking for it as "Generic" afterwards
            // would be refused.
            hid_t g = kopCreateGroupPath(file_, p, t);
            ASSERT_GT(g, 0) << p;
            H5Gclose(g);
        }
    }
};

TEST_F(kolf_group_search, count_descends_into_untyped_and_generic_groups_only) {
    int count = 0, longest = 0;
    ASSERT_EQ(kopCountGroupsOfType(file_, "MESH", count, longest, false), 1);
    // M1 is found through the untyped A and M2 through the Generic G. M3 lies behind XSECS and
    // Inner inside a group that already matched, so neither is reached.
    EXPECT_EQ(count, 2);
    // Four characters of "A/M1" plus the terminating zero.
    EXPECT_EQ(longest, 5);
    ASSERT_EQ(kopCountGroupsOfType(file_, "MESH", count, longest, true), 1);
    EXPECT_EQ(count, 4);  // searching everything finds X/M3 and A/M1/Inner too
    // "A/M1/Inner" has ten characters, plus the terminating zero.
    EXPECT_EQ(longest, 11);
    ASSERT_EQ(kopCountGroupsOfType(file_, "XSECS", count, longest, false), 1);
    EXPECT_EQ(count, 1);
    hsize_t one = 1;
    // A dataspace is a valid HDF5 handle but holds no groups, so the search has to fail instead of
    // reporting zero matches.
    hid_t space = H5Screate_simple(1, &one, nullptr);
    EXPECT_EQ(kopCountGroupsOfType(space, "MESH", count, longest, false), -1);
    H5Sclose(space);
}

TEST_F(kolf_group_search, lists_are_in_name_order_and_relative_to_the_start) {
    // Names go into consecutive slots of equal size, so the second one starts at buf + 5. The 'z'
    // filling makes untouched characters recognizable.
    std::vector<char> buf(2 * 5, 'z');
    ASSERT_EQ(kopListGroupsOfType(file_, "MESH", 2, 5, buf.data(), false), 1);
    EXPECT_STREQ(buf.data(), "A/M1");
    EXPECT_STREQ(buf.data() + 5, "G/M2");

    hid_t a = H5Gopen2(file_, "A", H5P_DEFAULT);
    std::vector<char> one(5, 'z');
    // Starting at A gives "M1" where the search from the file gave "A/M1".
    ASSERT_EQ(kopListGroupsOfType(a, "MESH", 1, 5, one.data(), false), 1);
    EXPECT_STREQ(one.data(), "M1");
    H5Gclose(a);

    // Slots too small: nothing is filled and the shortfall is reported.
    std::vector<char> small(2 * 4, 'z');
    EXPECT_EQ(kopListGroupsOfType(file_, "MESH", 2, 4, small.data(), false), ko_memory);
    EXPECT_EQ(small[0], 'z');
    // Too few slots: the first is filled, the shortfall reported.
    std::vector<char> single(5, 'z');
    EXPECT_EQ(kopListGroupsOfType(file_, "MESH", 1, 5, single.data(), false), ko_memory);
    EXPECT_STREQ(single.data(), "A/M1");
}

TEST_F(kolf_group_search, a_group_linked_back_to_its_ancestor_does_not_loop) {
    // The hard link makes A a member of itself, so a walk that only follows names would go on
    // through A/back/back without end. The count stays at 4, so the new names for known groups add
    // no matches.
    ASSERT_GE(H5Lcreate_hard(file_, "A", file_, "A/back", H5P_DEFAULT, H5P_DEFAULT), 0);
    ASSERT_GE(H5Lcreate_hard(file_, "G", file_, "G/self", H5P_DEFAULT, H5P_DEFAULT), 0);
    int count = 0, longest = 0;
    ASSERT_EQ(kopCountGroupsOfType(file_, "MESH", count, longest, true), 1);
    EXPECT_EQ(count, 4);
}

TEST_F(kolf_groups, unlink_empties_a_group_of_five_members) {
    hid_t g = kopCreateGroupPath(file_, "G", "Generic");
    ASSERT_GT(g, 0);
    // Three groups and two datasets make five links of mixed kinds. A loop that skipped links
    // while the rest moved up would leave some of them behind.
    for (const char* n : {"a", "b", "c"}) H5Gclose(H5Gcreate2(g, n, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    make_float("d1", {2}, {2}, g);
    make_int("d2", {2}, g);
    H5G_info_t info;
    ASSERT_GE(H5Gget_info(g, &info), 0);
    ASSERT_EQ(info.nlinks, 5u);
    EXPECT_EQ(kopUnlinkGroupMembers(g), 1);
    ASSERT_GE(H5Gget_info(g, &info), 0);
    EXPECT_EQ(info.nlinks, 0u);
    EXPECT_TRUE(kopIsGroupOfType(g, "Generic"));  // the group itself stays
    H5Gclose(g);
}

TEST_F(kolf_groups, unlink_in_a_read_only_file_fails_instead_of_looping) {
    hid_t g = kopCreateGroupPath(file_, "G", "Generic");
    ASSERT_GT(g, 0);
    H5Gclose(H5Gcreate2(g, "a", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    // HDF5 keeps a file open as long as an object in it is open, so the group is closed before the
    // file is reopened with other access.
    H5Gclose(g);
    ASSERT_GE(H5Fclose(file_), 0);
    // The new handle goes into file_ so that TearDown closes it.
    file_ = H5Fopen(path_.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file_, 0);
    g = H5Gopen2(file_, "G", H5P_DEFAULT);
    // Nothing can be deleted here, so repeating until the group is empty would never finish. The
    // first failure must end the work.
    EXPECT_LT(kopUnlinkGroupMembers(g), 0);
    H5Gclose(g);
}

TEST_F(kolf_groups, object_path_of_root_and_file_is_refused) {
    std::string p;
    EXPECT_EQ(kopGetObjectPath(file_, p), -1);
    hid_t root = H5Gopen2(file_, "/", H5P_DEFAULT);
    // Object paths are given without the leading slash, which leaves nothing to return for the
    // root.
    EXPECT_EQ(kopGetObjectPath(root, p), -1);
    EXPECT_FALSE(kopIsGroupOfType(root, "Generic"));
    H5Gclose(root);
    // These refusals are plain answers and put no message in the error list.
    EXPECT_EQ(kopGetNumErrors(), 0);
}

}  // namespace
}  // namespace qel::test
