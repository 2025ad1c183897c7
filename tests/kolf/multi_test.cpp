// Multi-dataset groups through the model-side wrappers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_files.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "kolf/kolf_multi.hpp"
#include "kolf/kolf_properties.hpp"
#include "kolf_fixture.hpp"
#include "kolf_probe.hpp"

namespace qel::test {
namespace {

// Exercises the calls that create, reopen, empty and look up groups of type MULTI DATASETS,
// checking the status codes and then what the file holds. The fixture adds a GUID reader, the path
// of a second file and a helper that puts two scalar datasets into a group. The setup tests work
// on that second file; after a successful setup they close the group and then the file, so the
// next call sees what was stored.
constexpr const char* guid_a = "0f8fad5b-d9cb-469f-a165-70867728950e";  // 36 characters

class kolf_multi : public kolf_file {
protected:
    // A failed read comes back as the status in angle brackets, so it cannot equal a GUID and the
    // code shows in the failure text. The buffer takes 36 characters and a terminator.
    std::string guid_of(hid_t g) {
        char text[37] = {};
        int st = 0;
        ko_get_guid(g, text, st);
        return st < 0 ? "<" + std::to_string(st) + ">" : std::string(text);
    }
    std::string multi_path() { return (dir_ / "multi.h5").string(); }
    // Two dataset groups below path/sub (or path) of an open file.
    void two_datasets(hid_t parent) {
        for (const char* name : {"A", "B"}) {
            hid_t g = -1;
            int st = 0;
            ko_create_scalar_dataset(parent, name, "m", "Hours", 0, g, st);
            // A fatal assertion here ends this helper but not the test that called it.
            ASSERT_GT(st, 0);
            H5Gclose(g);
        }
    }
};

TEST_F(kolf_multi, CreationWritesTheIdentityOnce) {
    hid_t g = -1;
    int st = 0;
    ko_create_mult_dsets_grp(file_, "M", guid_a, g, st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(grouptype_of(file_, "M"), "MULTI DATASETS");
    EXPECT_EQ(guid_of(g), guid_a);
    // Ten bytes cannot hold 36 characters and a terminator, so the read must be refused instead of
    // cut short.
    char shortField[10];
    ko_get_guid(g, shortField, st);
    EXPECT_EQ(st, ko_out_of_range);
    hid_t again = -1;
    ko_create_mult_dsets_grp(file_, "M", "other", again, st);
    EXPECT_LT(st, 0);
    H5Gclose(again);
    H5Gclose(g);
    int count = 0, longest = 0;
    ko_get_num_multi_dsets(file_, count, longest, st);
    EXPECT_EQ(count, 1);
    std::vector<char> buf(static_cast<std::size_t>(longest));
    ko_get_multi_dsets_paths(file_, 1, longest, buf, st);
    EXPECT_STREQ(buf.data(), "M");
}

TEST_F(kolf_multi, SetupCreatesReopensAndRefusesAnotherIdentity) {
    hid_t f = -1, g = -1;
    int st = 0;
    ko_setup_multi_dset_grp(multi_path(), "M", "", guid_a, 0, f, g, st);
    ASSERT_EQ(st, 1);
    EXPECT_EQ(guid_of(g), guid_a);
    two_datasets(g);
    H5Gclose(g);
    ko_close_file(f, st);

    ko_setup_multi_dset_grp(multi_path(), "M", "", guid_a, 0, f, g, st);
    ASSERT_EQ(st, 1);
    EXPECT_TRUE(link_exists(g, "A"));
    H5Gclose(g);
    ko_close_file(f, st);

    // Mode 0 accepts an existing group with the same GUID, as just above, but answers a different
    // one with -1.
    ko_setup_multi_dset_grp(multi_path(), "M", "", "another", 0, f, g, st);
    EXPECT_EQ(st, -1);
    // The file was closed and can be opened again.
    hid_t again = -1;
    ko_open_file(multi_path(), readonly, again, st);
    ASSERT_GT(st, 0);
    ko_close_file(again, st);

    // Mode 2 without a subgroup empties the group and writes the identity again.
    ko_setup_multi_dset_grp(multi_path(), "M", "", guid_a, 2, f, g, st);
    ASSERT_EQ(st, 1);
    EXPECT_FALSE(link_exists(g, "A"));
    EXPECT_EQ(guid_of(g), guid_a);
    H5Gclose(g);
    ko_close_file(f, st);
}

TEST_F(kolf_multi, SetupWithASubgroupEmptiesItInModeTwo) {
    hid_t f = -1, g = -1;
    int st = 0;
    ko_setup_multi_dset_grp(multi_path(), "M", "S", guid_a, 1, f, g, st);
    ASSERT_EQ(st, 1);
    // The subgroup is a plain Generic group without a GUID of its own, which is why mode 2 can
    // leave it with no objects at all further down.
    EXPECT_EQ(grouptype_of(f, "M/S"), "Generic");
    two_datasets(g);
    H5Gclose(g);
    ko_close_file(f, st);

    ko_setup_multi_dset_grp(multi_path(), "M", "S", guid_a, 0, f, g, st);
    ASSERT_EQ(st, 1);
    EXPECT_TRUE(link_exists(g, "B"));
    H5Gclose(g);
    ko_close_file(f, st);

    ko_setup_multi_dset_grp(multi_path(), "M", "S", guid_a, 2, f, g, st);
    ASSERT_EQ(st, 1);
    // Starts at 99 so that a failed count cannot pass for an empty group.
    hsize_t n = 99;
    H5Gget_num_objs(g, &n);
    EXPECT_EQ(n, 0u);
    int open = 0;
    ko_get_num_open_ids(f, open, st);
    EXPECT_EQ(open, 2);  // the file and the subgroup; the multi-dataset group is closed
    H5Gclose(g);
    ko_close_file(f, st);
}

TEST_F(kolf_multi, SetupNeverReplacesAFileItCannotOpen) {
    {
        // The inner block closes the stream, so the text is on disk before the setup call opens
        // the path.
        std::ofstream out(multi_path());
        out << "not a model-data file\n";
    }
    hid_t f = -1, g = -1;
    int st = 0;
    ko_setup_multi_dset_grp(multi_path(), "M", "", guid_a, 0, f, g, st);
    EXPECT_EQ(st, ko_not_hdf5);
    std::ifstream in(multi_path());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "not a model-data file");
}

TEST_F(kolf_multi, DatasetContainerOfAMeshOrGrid) {
    int st = 0;
    hid_t mesh = -1, grid = -1, gen = -1, props = -1, d = -1;
    ko_create_mesh_group(file_, "Mesh", mesh, st);
    ko_create_mesh_prop_grp(mesh, props, st);
    // The padded value has 39 characters, yet guid_of must return the bare 36 from the container,
    // so the trailing blanks have to be dropped on the way.
    ko_write_property_string(props, "Guid", std::string(guid_a) + "   ", st);
    ASSERT_GE(st, 0);
    H5Gclose(props);
    ko_find_dset_grp_for_msh(mesh, d, st);
    ASSERT_GT(st, 0);
    EXPECT_EQ(grouptype_of(mesh, "Datasets"), "MULTI DATASETS");
    EXPECT_EQ(guid_of(d), guid_a);
    H5Gclose(d);
    ko_find_dset_grp_for_msh(mesh, d, st);  // found the second time
    ASSERT_GT(st, 0);
    H5Gclose(d);

    ko_create_grid_group(file_, "Grid", grid, st);
    ko_find_dset_grp_for_msh(grid, d, st);
    ASSERT_GT(st, 0);
    // The grid was given no Guid property, so its container is made without one, and the call
    // still succeeds.
    EXPECT_FALSE(link_exists(d, "Guid"));
    H5Gclose(d);

    ko_create_generic_group(file_, "Gen", gen, st);
    ko_find_dset_grp_for_msh(gen, d, st);
    EXPECT_EQ(st, -1);
    for (hid_t g : {mesh, grid, gen}) H5Gclose(g);
}

}  // namespace
}  // namespace qel::test
