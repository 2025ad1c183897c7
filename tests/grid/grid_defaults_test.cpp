/*
 * Fills a grid record with other values, resets it with grid_defaults and checks that the two file
 * names survive while the other fields checked return to their starting values.
 */
#include <gtest/gtest.h>

#include "grid/grid_defaults.hpp"

namespace qel {
namespace {

TEST(GridDefaults, ResetsTheRecordButKeepsTheSelectedFiles) {
    grid_geom g;
    g.grid_file = "case_grid.h5";
    g.tel_file = "case.tel";
    g.grid_type = 2;
    g.grid_angle = 330.0f;
    g.grid_origin = {1.0, 2.0};
    g.nmaxfaces = 6;
    g.nmaxcells_axis = 4;
    g.ncells = 12;
    g.lat_path = "Datasets/Lat";
    g.grid_proj.hunits = 1;
    g.grid_proj.hzone = 17;
    // A filled array shows that the reset empties storage as well as scalars.
    g.x.assign(5, 1.0f);
    grid_defaults(g);
    EXPECT_EQ(g.grid_file, "case_grid.h5");
    EXPECT_EQ(g.tel_file, "case.tel");
    EXPECT_EQ(g.grid_type, 0);
    EXPECT_EQ(g.grid_angle, 0.0f);
    EXPECT_EQ(g.grid_origin[0], 0.0);
    EXPECT_EQ(g.nmaxfaces, 4);
    EXPECT_EQ(g.nmaxcells_axis, 2);
    EXPECT_EQ(g.nmaxcells_node, 4);
    EXPECT_EQ(g.ncells, 0);
    EXPECT_TRUE(g.lat_path.empty());
    EXPECT_TRUE(g.x.empty());
    EXPECT_EQ(g.grid_proj.hdatum, 2);
    EXPECT_EQ(g.grid_proj.hsystem, 22);
    EXPECT_EQ(g.grid_proj.hunits, 2);
    EXPECT_EQ(g.grid_proj.vdatum, 9);
    EXPECT_EQ(g.grid_proj.vunits, 2);
    // The projection fields hold codes that proj_name looks up: 2 gives METERS, 22 gives LOCAL,
    // and a code past the table gives an empty name.
    EXPECT_EQ(proj_name(vunits_names, g.grid_proj.vunits), "METERS");
    EXPECT_EQ(proj_name(hsystem_names, 22), "LOCAL");
    EXPECT_EQ(proj_name(hunits_names, 7), "");  // outside the table
}

}  // namespace
}  // namespace qel
