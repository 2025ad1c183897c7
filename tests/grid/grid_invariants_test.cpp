// Properties every Cartesian and telescoping grid must have once it has been
// read and its geometry built, checked on grids of every kind the tests use.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/telescoping_reader.hpp"
#include "grid_test_support.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Builds the grid straight from records in memory. "t.tel" is only a name handed to
// tel_connectivity, as no file of that name is written here.
grid_geom from_tel(const vec1<tel_cell>& cells) {
    grid_geom g;
    tel_connectivity(g, cells, "t.tel");
    return g;
}

// A 3 x 2 ASCII grid, every cell active, 10 m columns and 20 m rows.
grid_geom ascii_three_by_two(const fs::path& dir) {
    const fs::path file = dir / "three_by_two.cart";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before read_grid_cart opens it.
    std::ofstream(file) << "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n"
                           "GRID_RESOLUTION_X_BEGIN\n10\n10\n10\nGRID_RESOLUTION_X_END\n"
                           "GRID_RESOLUTION_Y_BEGIN\n20\n20\nGRID_RESOLUTION_Y_END\n"
                           "GRID_DEPTHS_BEGIN\n1\n2\n3\n4\n5\n6\nGRID_DEPTHS_END\n"
                           "GRID_ACTIVITY_BEGIN\n1\n1\n1\n1\n1\n1\nGRID_ACTIVITY_END\n";
    grid_geom g;
    g.grid_file = file.string();
    read_grid_cart(g);
    return g;
}

TEST(GridInvariants, AsciiThreeByTwoGridHasSixCellsAndTenGhostsInCellThenFaceOrder) {
    const fs::path dir = test::fresh_temp_dir("grid_inv");
    grid_geom g = ascii_three_by_two(dir);
    // The grid is fully in memory by now, so the folder can go before the first assertion that
    // could end the test early.
    fs::remove_all(dir);
    ASSERT_EQ(g.ncells, 6);
    // Six cells plus one ghost for each outer cell edge: 2 * (3 + 2) = 10, so 16 in all.
    ASSERT_EQ(g.ncells_total, 16);
    // Ghosts 7 .. 16: cell 1 faces 3, 4; cell 2 face 3; cell 3 faces 2, 3;
    // cell 4 faces 1, 4; cell 5 face 1; cell 6 faces 1, 2.
    const int ghost_at[10][2] = {{1, 3}, {1, 4}, {2, 3}, {3, 2}, {3, 3},
                                 {4, 1}, {4, 4}, {5, 1}, {6, 1}, {6, 2}};
    // The table holds {cell, face} pairs while cell2cell takes (face, cell), hence the swapped
    // indices. For m = 3 the pair {3, 2} asks for face 2 of cell 3 and expects ghost 10.
    for (int m = 0; m < 10; ++m) EXPECT_EQ(g.cell2cell(ghost_at[m][1], ghost_at[m][0]), 7 + m) << m;
}

TEST(GridInvariants, NeighboursAreMutualFacesOwnedOnceAndFaceVectorsSplitIntoNormalAndAlongFaceParts) {
    const fs::path dir = test::fresh_temp_dir("grid_inv");
    // Each grid is made by a function, so it is built inside the loop and a failure there carries
    // the fixture's name. The first function holds dir by reference, so the folder must last until
    // the loop has ended.
    struct fixture {
        const char* name;
        std::function<grid_geom()> make;
    } fixtures[] = {
        {"ascii 3x2", [&] { return ascii_three_by_two(dir); }},
        {"uniform",
         [] {
             // Geometry is left out here because the loop below runs geometry_cart on every
             // fixture itself.
             return testgrid::cart_grid({.widths = {10, 10, 10},
                                         .heights = {20, 20},
                                         .depth_of = test::input_depth,
                                         .geometry = false});
         }},
        {"rectilinear with inactive cells",
         [] {
             return testgrid::cart_grid({.widths = {5, 10, 20, 10, 5},
                                         .heights = {8, 8, 16, 4},
                                         .depth_of = test::input_depth,
                                         .inactive = {7, 13, 20},
                                         .geometry = false});
         }},
        {"single row",
         [] {
             return testgrid::cart_grid(
                 {.widths = {10, 12.5f}, .heights = {10}, .depth_of = test::input_depth, .geometry = false});
         }},
        {"telescoping block",
         [] {
             // Columns 2 to 4 and rows 2 to 3 are split, six coarse cells giving 24 fine ones,
             // well inside the layout. The corner block further down touches the layout's edge
             // instead, so fine cells get outer faces too.
             return from_tel(test::tel_layout(6, 5, 16, 2, 4, 2, 3, {{6, 5}, {1, 5}}));
         }},
        {"telescoping corner block", [] { return from_tel(test::tel_layout(4, 4, 20, 1, 2, 1, 2)); }},
    };
    for (const fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        grid_geom g = f.make();
        geometry_cart(g);
        mat1<int> owners(g.nmaxfaces, g.ncells_total, 0);
        for (int i = 1; i <= g.ncells; ++i) {
            for (int m = 1; m <= g.nfaces_own(i); ++m) {
                const int k = g.faces_own(m, i);
                // An owned face counts once for its own slot and once for the matching slot of the
                // neighbour. A slot at 1 therefore means that exactly one side owns the face; 0
                // would be a face left out and 2 a face owned twice.
                ++owners(k, i);
                const int j = g.cell2cell(k, i);
                // Ghosts are skipped because the counts are checked for active cells only.
                if (j <= g.ncells) ++owners(g.cell2cell_back(k, i), j);
            }
        }
        for (int i = 1; i <= g.ncells; ++i) {
            for (int k = 1; k <= g.ncface(i); ++k) {
                const int j = g.cell2cell(k, i);
                // Must stop the test on failure, since j is used as an index in the next check.
                ASSERT_GE(j, 1) << i << ' ' << k;
                EXPECT_EQ(g.cell2cell(g.cell2cell_back(k, i), j), i) << i << ' ' << k;
                EXPECT_EQ(owners(k, i), 1) << i << ' ' << k;
                EXPECT_FLOAT_EQ(g.rx(k, i), g.rnx(k, i) + g.rpx(k, i)) << i << ' ' << k;
                EXPECT_FLOAT_EQ(g.ry(k, i), g.rny(k, i) + g.rpy(k, i)) << i << ' ' << k;
                // rn along the normal, rp along the face.
                EXPECT_NEAR(g.rnx(k, i) * g.fny(k, i) - g.rny(k, i) * g.fnx(k, i), 0.0f, 1e-5f);
                // A zero dot product with the face normal shows that rp has no normal part.
                EXPECT_NEAR(g.rpx(k, i) * g.fnx(k, i) + g.rpy(k, i) * g.fny(k, i), 0.0f, 1e-5f);
            }
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qel
