// Structured grid groups through the model-side wrappers.
#include <gtest/gtest.h>

#include <vector>

#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_grid.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "kolf_fixture.hpp"
#include "kolf_probe.hpp"

namespace qel::test {
namespace {

// Fixture for structured grid groups: SetUp leaves an open, freshly created group "Grid" in the
// file, and the tests set attributes, coordinates and extrusion values on it and read them back.
// Several writes depend on attributes stored earlier, such as "Numdimensions" for the k
// coordinates or the cell counts and "Extrudetype" for the extrusion values, so the order of calls
// inside a test matters. Refusals are told apart by their status code, and the tests also check
// that a refused write left nothing behind.
class kolf_grid : public kolf_file {
protected:
    void SetUp() override {
        kolf_file::SetUp();
        int st = 0;
        ko_create_grid_group(file_, "Grid", grid_, st);
        // Creation reports success with a positive status, so zero would not pass here.
        ASSERT_GT(st, 0);
    }
    void TearDown() override {
        if (grid_ >= 0) H5Gclose(grid_);
        kolf_file::TearDown();
    }
    bool has_attr(const char* name) { return H5Aexists(grid_, name) > 0; }
    hid_t grid_ = H5I_INVALID_HID;
};

TEST_F(kolf_grid, CodesOutOfRangeAreRefusedAndWriteNothing) {
    using setter = void (*)(hid_t, int, int&);
    struct case_t {
        setter set;
        const char* attr;
        int bad, code, good;
    };
    // Each row pairs a value just outside the accepted range with one inside it. The number of
    // dimensions has a code of its own, apart from the one shared by the other three attributes.
    const case_t cases[] = {
        {ko_set_grid_type, "Gridtype", 4, ko_grid_value, 3},
        {ko_set_grid_type, "Gridtype", -1, ko_grid_value, 0},
        {ko_set_extrusion_type, "Extrudetype", 4, ko_grid_value, 2},
        {ko_set_orientation, "Orientation", 2, ko_grid_value, 1},
        {ko_set_num_dimensions, "Numdimensions", 1, ko_grid_dims, 3},
        {ko_set_num_dimensions, "Numdimensions", 4, ko_grid_dims, 2},
    };
    for (const case_t& c : cases) {
        // An earlier row may have left a good value under the same name, which would hide whether
        // the refused call wrote anything. The result is ignored because the attribute need not
        // exist yet.
        H5Adelete(grid_, c.attr);
        int st = 0;
        c.set(grid_, c.bad, st);
        EXPECT_EQ(st, c.code) << c.attr << " " << c.bad;
        EXPECT_FALSE(has_attr(c.attr)) << c.attr;
        c.set(grid_, c.good, st);
        EXPECT_GE(st, 0) << c.attr;
    }
    using getter = void (*)(hid_t, int&, int&);
    // The expected values are the last good ones from the table: "Gridtype" went 3 then 0,
    // "Numdimensions" went 3 then 2.
    const std::pair<getter, int> back[] = {{ko_get_grid_type, 0},
                                           {ko_get_extrusion_type, 2},
                                           {ko_get_orientation, 1},
                                           {ko_get_num_dimensions, 2}};
    for (const auto& [get, want] : back) {
        int v = -1, st = 0;
        get(grid_, v, st);
        EXPECT_GE(st, 0);
        EXPECT_EQ(v, want);
    }
}

TEST_F(kolf_grid, IntegerAttributesAreRewrittenRealOnesOnlyCreated) {
    int st = 0;
    using iset = void (*)(hid_t, int, int&);
    using iget = void (*)(hid_t, int&, int&);
    const std::pair<iset, iget> ints[] = {{ko_set_num_cells_i, ko_get_num_cells_i},
                                          {ko_set_num_cells_j, ko_get_num_cells_j},
                                          {ko_set_num_cells_k, ko_get_num_cells_k},
                                          {ko_set_comp_origin, ko_get_comp_origin},
                                          {ko_set_u_direction, ko_get_u_direction}};
    // Writing 10 and then 12 shows that a second set replaces the stored value instead of failing
    // on the existing attribute.
    for (const auto& [set, get] : ints) {
        set(grid_, 10, st);
        ASSERT_GE(st, 0);
        set(grid_, 12, st);  // rewritten
        ASSERT_GE(st, 0);
        int v = 0;
        get(grid_, v, st);
        EXPECT_EQ(v, 12);
    }

    using dset = void (*)(hid_t, double, int&);
    using dget = void (*)(hid_t, double&, int&);
    using ddef = void (*)(hid_t, ko_logical&, int&);
    struct real_t {
        dset set;
        dget get;
        ddef defined;
    };
    const real_t reals[] = {{ko_set_bearing, ko_get_bearing, ko_bearing_defined},
                            {ko_set_dip, ko_get_dip, ko_dip_defined},
                            {ko_set_roll, ko_get_roll, ko_roll_defined}};
    for (const real_t& r : reals) {
        // Starts at 1 so that the answer 0 must come from the call. Asking about a missing
        // attribute is itself a success, with status 1.
        ko_logical d = 1;
        r.defined(grid_, d, st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ(d, 0);
        r.set(grid_, 12.5, st);
        ASSERT_GE(st, 0);
        r.set(grid_, 13.5, st);  // only created once
        EXPECT_LT(st, 0);
        double v = 0;
        r.get(grid_, v, st);
        // The refused second write has to leave the first value in place, hence 12.5 and not 13.5.
        EXPECT_EQ(v, 12.5);
        r.defined(grid_, d, st);
        EXPECT_EQ(d, 1);
    }
    // These two attributes were written by the integer loop above, so both must now count as
    // defined.
    ko_logical d = 0;
    ko_comp_origin_defined(grid_, d, st);
    EXPECT_EQ(d, 1);
    ko_u_direction_defined(grid_, d, st);
    EXPECT_EQ(d, 1);
}

TEST_F(kolf_grid, OriginIsAskedForQuietlyAndSetOnce) {
    int st = 0;
    ko_logical d = 1;
    kopClearErrors();
    ko_origin_defined(grid_, d, st);
    EXPECT_EQ(d, 0);
    // Asking whether the origin exists leaves no message in the error list, while reading a
    // missing origin below does. Callers can therefore probe without clearing the list afterwards.
    EXPECT_EQ(kopGetNumErrors(), 0);
    double x = 0, y = 0, z = 0;
    ko_get_origin(grid_, x, y, z, st);
    EXPECT_LT(st, 0);
    EXPECT_GT(kopGetNumErrors(), 0);
    ko_set_origin(grid_, 1.5, 2.5, -3.0, st);
    ASSERT_GE(st, 0);
    // The second set is refused as a whole: the read below still returns all three coordinates of
    // the first.
    ko_set_origin(grid_, 0, 0, 0, st);
    EXPECT_LT(st, 0);
    ko_get_origin(grid_, x, y, z, st);
    EXPECT_EQ((std::vector<double>{x, y, z}), (std::vector<double>{1.5, 2.5, -3.0}));
}

TEST_F(kolf_grid, CoordinatesRoundTripAndKNeedsAThreeDimensionalGrid) {
    int st = 0;
    const std::vector<double> ci{0, 10, 20}, cj{0, 5}, ck{-1, -2, -3, -4};
    ko_set_grid_coords_i(grid_, 3, ci, st);
    ASSERT_GE(st, 0);
    ko_set_grid_coords_j(grid_, 2, cj, st);
    ASSERT_GE(st, 0);
    ko_set_grid_coords_k(grid_, 4, ck, st);  // no "Numdimensions": the failing read
    EXPECT_LT(st, 0);
    // A missing attribute and a wrong one must stay distinguishable: the first passes on the
    // status of the failed read, the second gives ko_grid_dims.
    EXPECT_NE(st, ko_grid_dims);
    ko_set_num_dimensions(grid_, 2, st);
    ko_set_grid_coords_k(grid_, 4, ck, st);
    EXPECT_EQ(st, ko_grid_dims);
    H5Adelete(grid_, "Numdimensions");
    ko_set_num_dimensions(grid_, 3, st);
    ko_set_grid_coords_k(grid_, 4, ck, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(storage_of(grid_, "CoordsI").layout, H5D_CONTIGUOUS);

    std::vector<double> ri(3), rj(2), rk(4);
    ko_get_grid_coords_i(grid_, 3, ri, st);
    ko_get_grid_coords_j(grid_, 2, rj, st);
    ko_get_grid_coords_k(grid_, 4, rk, st);
    EXPECT_EQ(ri, ci);
    EXPECT_EQ(rj, cj);
    EXPECT_EQ(rk, ck);
    // The count must equal the stored length exactly. Asking for 2 of the 3 values is an error,
    // not a partial read.
    ko_get_grid_coords_i(grid_, 2, ri, st);
    EXPECT_EQ(st, ko_bad_dataset);
}

TEST_F(kolf_grid, ExtrusionValueCountFollowsTheExtrusionType) {
    int st = 0;
    ko_set_num_cells_i(grid_, 10, st);
    ko_set_num_cells_j(grid_, 20, st);
    struct case_t {
        int type, n, status;
    };
    // The grid has 10 x 20 cells and the data 3 layers. Type 2 wants a value per node, 11 x 21 x 3
    // = 693; type 3 one per cell, 10 x 20 x 3 = 600; type 0 one per layer, 3. Type 1 is refused
    // with another code although 3 values would suit type 0.
    const case_t cases[] = {
        {2, 693, 0},
        {2, 600, ko_grid_extrusion_count},
        {3, 600, 0},
        {3, 693, ko_grid_extrusion_count},
        {0, 3, 0},
        {0, 4, ko_grid_extrusion_count},
        {1, 3, ko_grid_extrusion},
    };
    for (const case_t& c : cases) {
        H5Adelete(grid_, "Extrudetype");
        // Clears what the previous row stored, since the link check below must see only this row's
        // write. On the first row there is nothing to delete, so the result is ignored.
        H5Ldelete(grid_, "Extrudevals", H5P_DEFAULT);
        ko_set_extrusion_type(grid_, c.type, st);
        ASSERT_GE(st, 0);
        const std::vector<double> v(static_cast<std::size_t>(c.n), 0.5);
        ko_write_extr_layer_data(grid_, 3, c.n, v, st);
        // Success may come as any non-negative status, so it is folded to 0 before the comparison
        // with the table.
        EXPECT_EQ(st < 0 ? st : 0, c.status) << c.type << " " << c.n;
        EXPECT_EQ(link_exists(grid_, "Extrudevals"), c.status == 0);
        if (c.status == 0) {
            // The layer count is not passed again here; it has to come back from what the write
            // stored.
            int layers = 0;
            ko_get_extr_num_layers(grid_, layers, st);
            EXPECT_EQ(layers, 3);
            std::vector<double> back(v.size());
            ko_get_extrude_values(grid_, c.n, back, st);
            EXPECT_GE(st, 0);
            EXPECT_EQ(back, v);
        }
    }
}

TEST_F(kolf_grid, PropertyGroupsAndListing) {
    using fn = void (*)(hid_t, hid_t&, int&);
    // Each group is asked for twice, and the order of the two kinds of call varies: the cell group
    // is first reached by the get call, the node group by the new call. Either must return an open
    // group of type "PROPERTIES", whether or not the other ran before.
    const std::pair<fn, const char*> cases[] = {
        {ko_get_grid_cel_prop_grp, "GridCellProps"}, {ko_new_grid_cel_prop_grp, "GridCellProps"},
        {ko_new_grid_nd_prop_grp, "GridNodeProps"},  {ko_get_grid_nd_prop_grp, "GridNodeProps"},
        {ko_create_grid_prop_grp, "PROPERTIES"},     {ko_get_grid_prop_group, "PROPERTIES"},
    };
    for (const auto& [f, path] : cases) {
        hid_t g = -1;
        int st = 0;
        f(grid_, g, st);
        ASSERT_GT(st, 0) << path;
        EXPECT_EQ(grouptype_of(grid_, path), "PROPERTIES");
        H5Gclose(g);
    }
    int count = 0, longest = 0, st = 0;
    ko_get_num_grid_groups(file_, count, longest, st);
    EXPECT_EQ(count, 1);
    // Four characters of "Grid" plus the terminating zero.
    EXPECT_EQ(longest, 5);
    std::vector<char> buf(5);
    ko_get_grid_group_paths(file_, 1, 5, buf, st);
    EXPECT_STREQ(buf.data(), "Grid");
}

}  // namespace
}  // namespace qel::test
