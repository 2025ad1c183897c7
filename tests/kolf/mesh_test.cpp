// Unstructured mesh groups through the model-side wrappers.
#include <gtest/gtest.h>

#include <vector>

#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_mesh.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "kolf_fixture.hpp"
#include "kolf_probe.hpp"

namespace qel::test {
namespace {

// Fixture for unstructured mesh groups: SetUp creates "Model/M", whose node and element arrays
// live in the subgroups "Nodes" and "Elements". Tests store the node and element counts on the
// mesh first and then write the arrays, since the writes compare their count with the stored one.
// Subgroup handles opened inside a test are closed there, and the mesh handle is closed before the
// base class closes the file.
class kolf_mesh : public kolf_file {
protected:
    void SetUp() override {
        kolf_file::SetUp();
        int st = 0;
        ko_create_mesh_group(file_, "Model/M", mesh_, st);
        ASSERT_GT(st, 0);
    }
    void TearDown() override {
        if (mesh_ >= 0) H5Gclose(mesh_);
        kolf_file::TearDown();
    }
    // Each call opens a new handle, which the caller has to close.
    hid_t elements() { return H5Gopen2(mesh_, "Elements", H5P_DEFAULT); }
    hid_t mesh_ = H5I_INVALID_HID;
};

TEST_F(kolf_mesh, CreationMakesTypedNodeAndElementGroups) {
    EXPECT_EQ(grouptype_of(file_, "Model/M"), "MESH");
    EXPECT_EQ(grouptype_of(file_, "Model/M/Nodes"), "NodeGroup");
    EXPECT_EQ(grouptype_of(file_, "Model/M/Elements"), "ElemGroup");
    // The group on the way to the mesh gets no type. An empty text means that it exists untyped,
    // since a path that cannot be opened would give "<missing>".
    EXPECT_EQ(grouptype_of(file_, "Model"), "");
    // Again on the same path: the same three groups, reopened.
    hid_t again = -1;
    int st = 0;
    ko_create_mesh_group(file_, "Model/M", again, st);
    ASSERT_GT(st, 0);
    // This is a second handle to the same group, so mesh_ stays usable after the close.
    H5Gclose(again);
    // A grid group of that path is refused.
    hid_t grid = -1;
    ko_create_grid_group(file_, "Model/M", grid, st);
    EXPECT_LT(st, 0);
}

TEST_F(kolf_mesh, ElementTypesAreStoredByTheMeshStorageRule) {
    struct case_t {
        int e, level;
        H5D_layout_t layout;
        hsize_t chunk;
        int deflate;
    };
    // 5000 elements give a chunk of 5000 / 100 = 50, 250000 reach the limit of 1000, and 40 at
    // level 0 get the minimum of 10. At level 4, 40 elements are too few for chunks, and a
    // negative level asks for none.
    const case_t cases[] = {
        {40, 4, H5D_CONTIGUOUS, 0, -1},    {40, 0, H5D_CHUNKED, 10, 0},     {5000, 4, H5D_CHUNKED, 50, 4},
        {250000, 4, H5D_CHUNKED, 1000, 4}, {60, -1, H5D_CONTIGUOUS, 0, -1},
    };
    int k = 0;
    for (const case_t& c : cases) {
        hid_t m = -1;
        int st = 0;
        // Each row gets a mesh of its own, so that no "Types" dataset from an earlier row is in
        // the way.
        const std::string path = "T" + std::to_string(k++);
        ko_create_mesh_group(file_, path, m, st);
        ASSERT_GT(st, 0);
        ko_set_num_elements(m, c.e, st);
        const std::vector<int> types(static_cast<std::size_t>(c.e), 9);
        ko_write_elem_types(m, c.e, types, c.level, st);
        ASSERT_GE(st, 0) << c.e;
        hid_t el = H5Gopen2(m, "Elements", H5P_DEFAULT);
        const stored_storage s = storage_of(el, "Types");
        EXPECT_EQ(s.layout, c.layout) << c.e << " " << c.level;
        if (c.layout == H5D_CHUNKED) {
            EXPECT_EQ(s.chunk, (std::vector<hsize_t>{c.chunk}));
        }
        EXPECT_EQ(s.deflate, c.deflate);
        H5Gclose(el);
        H5Gclose(m);
    }
    // Two-dimensional arrays chunk along their rows and keep a row whole.
    int st = 0;
    const std::vector<double> x(5000, 1.0);
    // The stored count has to be in place before the locations are written, because a different
    // count is refused.
    ko_set_num_nodes(mesh_, 5000, st);
    ko_write_node_locations(mesh_, 5000, x, 4, st);
    ASSERT_GE(st, 0);
    ko_set_num_elements(mesh_, 30, st);
    const std::vector<int> ids(90, 1);
    ko_write_elem_node_ids(mesh_, 30, 3, ids, 2, st);
    ASSERT_GE(st, 0);
    hid_t nodes = H5Gopen2(mesh_, "Nodes", H5P_DEFAULT), el = elements();
    const stored_storage locs = storage_of(nodes, "NodeLocs"), nids = storage_of(el, "Nodeids");
    // 5000 nodes give 5000 / 100 = 50 rows per chunk. The 3 keeps x, y and z of a node together.
    EXPECT_EQ(locs.chunk, (std::vector<hsize_t>{50, 3}));
    EXPECT_EQ(locs.deflate, 4);
    EXPECT_EQ(nids.layout, H5D_CONTIGUOUS);  // fewer than 50 rows at a positive level
    EXPECT_EQ(nids.deflate, -1);
    H5Gclose(nodes);
    H5Gclose(el);
}

TEST_F(kolf_mesh, NodesAndElementsRoundTripAndCountsAreChecked) {
    int st = 0;
    const std::vector<double> x{0, 1, 2, 3}, y{10, 11, 12, 13}, z{-1, -2, -3, -4};
    ko_set_num_nodes(mesh_, 4, st);
    ASSERT_GE(st, 0);
    // y before the locations exist fails; a count other than "NumNodes" gives -4502 and creates nothing.
    ko_write_node_loc_y(mesh_, 4, y, st);
    // Only the x write creates the array with its three columns; y and z fill columns of an array
    // that must already be there.
    EXPECT_LT(st, 0);
    ko_write_node_locations(mesh_, 3, x, 0, st);
    EXPECT_EQ(st, ko_mesh_num_nodes);
    // The count is checked before the array is created. Otherwise a wrongly sized one would stay
    // behind and block the correct write that follows.
    EXPECT_FALSE(link_exists(mesh_, "Nodes/NodeLocs"));
    ko_write_node_locations(mesh_, 4, x, 0, st);
    ASSERT_GE(st, 0);
    ko_write_node_locations(mesh_, 4, x, 0, st);  // exists already
    EXPECT_LT(st, 0);
    ko_write_node_loc_y(mesh_, 4, y, st);
    ASSERT_GE(st, 0);
    ko_write_node_loc_z(mesh_, 4, z, st);
    ASSERT_GE(st, 0);
    hid_t nodes = H5Gopen2(mesh_, "Nodes", H5P_DEFAULT);
    EXPECT_EQ(dims_of("NodeLocs", nodes), (std::vector<hsize_t>{4, 3}));
    H5Gclose(nodes);

    int n = 0;
    ko_get_num_nodes(mesh_, n, st);
    EXPECT_EQ(n, 4);
    std::vector<double> rx(4), ry(4), rz(4);
    ko_read_node_loc_x(mesh_, 4, rx, st);
    ASSERT_GE(st, 0);
    ko_read_node_loc_y(mesh_, 4, ry, st);
    ko_read_node_loc_z(mesh_, 4, rz, st);
    // Reading x back only after y and z were written also shows that the columns did not overwrite
    // each other.
    EXPECT_EQ(rx, x);
    EXPECT_EQ(ry, y);
    EXPECT_EQ(rz, z);
    std::vector<double> five(5);
    ko_read_node_loc_x(mesh_, 5, five, st);
    // Reads check the count against the array as well: 5 nodes from an array of 4 is an error, not
    // a short read.
    EXPECT_EQ(st, ko_mesh_dataset);

    ko_set_num_elements(mesh_, 2, st);
    const std::vector<int> ids{1, 2, 3, 2, 3, 4};
    // Nine values match 3 elements of 3 nodes, so the only thing wrong is the 3 against the stored
    // count of 2.
    const std::vector<int> nine(9);
    ko_write_elem_node_ids(mesh_, 3, 3, nine, 0, st);
    EXPECT_EQ(st, ko_mesh_num_elems);
    ko_write_elem_node_ids(mesh_, 2, 3, ids, 0, st);
    ASSERT_GE(st, 0);
    int e = 0, m = 0;
    ko_get_num_elements(mesh_, e, st);
    ko_get_max_nodes_in_elem(mesh_, m, st);
    EXPECT_EQ(e, 2);
    // The largest node count is the row width of the id array.
    EXPECT_EQ(m, 3);
    std::vector<int> rid(6);
    ko_read_elem_node_ids(mesh_, 2, 3, rid, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(rid, ids);
    std::vector<int> wide(8);
    // The buffer is large enough for 2 x 4 values, yet the width must match the stored 3.
    ko_read_elem_node_ids(mesh_, 2, 4, wide, st);
    EXPECT_EQ(st, ko_mesh_dataset);
    // With zero elements the call succeeds although the width 4 does not match the array.
    ko_read_elem_node_ids(mesh_, 0, 4, wide, st);  // nothing to read
    EXPECT_GE(st, 0);

    // Element types: either one per element or one for all.
    const std::vector<int> two{3, 4};
    ko_write_elem_types(mesh_, 2, two, -1, st);
    ASSERT_GE(st, 0);
    ko_logical same = 1;
    ko_are_all_els_same_type(mesh_, same, st);
    EXPECT_EQ(same, 0);
    std::vector<int> types(2);
    ko_read_elem_types(mesh_, 2, types, st);
    EXPECT_EQ(types, (std::vector<int>{3, 4}));
    int one = 0;
    ko_read_elem_types_one(mesh_, one, st);
    // Two types are stored, so there is no single one to return.
    EXPECT_EQ(st, ko_mesh_dataset);
}

TEST_F(kolf_mesh, OneTypeForAllElementsFillsEveryEntry) {
    int st = 0;
    ko_set_num_elements(mesh_, 7, st);
    ko_set_all_els_same_type(mesh_, 3, st);
    ASSERT_GE(st, 0);
    ko_logical same = 0;
    ko_are_all_els_same_type(mesh_, same, st);
    EXPECT_EQ(same, 1);
    std::vector<int> types(7, 0);
    // A single type is stored for the whole mesh, and the read spreads it over all 7 entries asked
    // for. Callers therefore need not know which of the two forms was written.
    ko_read_elem_types(mesh_, 7, types, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(types, std::vector<int>(7, 3));
    int one = 0;
    ko_read_elem_types_one(mesh_, one, st);
    EXPECT_EQ(one, 3);
    hid_t el = elements();
    EXPECT_EQ(storage_of(el, "Types").layout, H5D_CONTIGUOUS);
    H5Gclose(el);
}

TEST_F(kolf_mesh, ReadsOnAnotherGroupTypeAreRefused) {
    hid_t grid = -1;
    int st = 0;
    ko_create_grid_group(file_, "G", grid, st);
    ASSERT_GT(st, 0);
    int v = 0;
    ko_logical f = 0;
    std::vector<int> iv(4);
    std::vector<double> dv(4);
    // The comma runs each call and then takes st. Entries of a braced list are evaluated from left
    // to right, so each one holds the status of its own call.
    const int statuses[] = {
        (ko_get_num_elements(grid, v, st), st),          (ko_get_num_nodes(grid, v, st), st),
        (ko_are_all_els_same_type(grid, f, st), st),     (ko_read_elem_types_one(grid, v, st), st),
        (ko_read_elem_types(grid, 4, iv, st), st),       (ko_get_max_nodes_in_elem(grid, v, st), st),
        (ko_read_elem_node_ids(grid, 2, 2, iv, st), st), (ko_read_node_loc_x(grid, 4, dv, st), st),
        (ko_read_node_loc_y(grid, 4, dv, st), st),       (ko_read_node_loc_z(grid, 4, dv, st), st),
    };
    // The grid has none of these arrays or counts either, so the specific code shows that the
    // group type is what caused the refusal.
    for (int s : statuses) EXPECT_EQ(s, ko_not_mesh);
    H5Gclose(grid);
}

TEST_F(kolf_mesh, PropertyGroupsAreOpenedOrCreated) {
    using fn = void (*)(hid_t, hid_t&, int&);
    // Each of the three property groups appears twice, once through a get call and once through a
    // new or create call. The calls are mixed so that either kind may come first, and both must
    // return an open group of type "PROPERTIES".
    const std::pair<fn, const char*> cases[] = {
        {ko_get_msh_node_prop_grp, "Nodes/PROPERTIES"}, {ko_new_msh_elem_prop_grp, "Elements/PROPERTIES"},
        {ko_create_mesh_prop_grp, "PROPERTIES"},        {ko_get_mesh_prop_group, "PROPERTIES"},
        {ko_new_msh_node_prop_grp, "Nodes/PROPERTIES"}, {ko_get_msh_elem_prop_grp, "Elements/PROPERTIES"},
    };
    for (const auto& [f, path] : cases) {
        hid_t g = -1;
        int st = 0;
        f(mesh_, g, st);
        ASSERT_GT(st, 0) << path;
        EXPECT_EQ(grouptype_of(mesh_, path), "PROPERTIES");
        H5Gclose(g);
    }
}

TEST_F(kolf_mesh, MeshGroupsAreCountedAndListed) {
    int count = 0, longest = 0, st = 0;
    ko_get_num_mesh_groups(file_, count, longest, st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(count, 1);
    // Seven characters of "Model/M" plus the terminating zero.
    EXPECT_EQ(longest, 8);
    std::vector<char> buf(8);
    ko_get_mesh_group_paths(file_, 1, 8, buf, st);
    EXPECT_STREQ(buf.data(), "Model/M");
}

}  // namespace
}  // namespace qel::test
