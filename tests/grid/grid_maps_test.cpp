/*
 * Checks the maps between the full input numbering of a grid and its active numbering, in both
 * directions, for scalars, vectors and lists of cell ids. The tests share one small grid with two
 * holes, where input cells 1, 3, 4 and 6 become active cells 1, 2, 3 and 4. Values are chosen so
 * that each one tells which cell it came from, and a shifted index shows up as a wrong number.
 */
#include "grid/grid_maps.hpp"

#include <gtest/gtest.h>

#include "grid_test_support.hpp"

namespace qel {
namespace {

using test::fatal_text;

// 3 x 2 input grid whose input cells 2 and 5 are inactive (active 1, 3, 4, 6).
grid_geom holed_grid() {
    return testgrid::cart_grid({.widths = {10, 10, 10},
                                .heights = {10, 10},
                                .depth_of = test::input_depth,
                                .inactive = {2, 5},
                                .geometry = false});
}

// Active cell a holds base + a, while ghosts hold -1, so a ghost value that leaked into a full
// array would be seen.
vec1<float> field(const grid_geom& g, float base) {
    vec1<float> f(static_cast<std::size_t>(g.ncells_total), -1.0f);
    for (int a = 1; a <= g.ncells; ++a) f(a) = base + static_cast<float>(a);
    return f;
}

TEST(GridMaps, ActiveToFullMarksExactlyTheInactiveCellsAsNoData) {
    grid_geom g = holed_grid();
    ASSERT_EQ(g.ncells, 4);
    vec1<float> out;
    act2full_scal(g, field(g, 100.0f), out);
    ASSERT_EQ(out.size(), 6u);
    // Input cell 3 is active cell 2 and so gets 100 + 2 = 102; the holes at 2 and 5 get -999.
    const float expect[6] = {101, -999, 102, 103, -999, 104};
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(out(k), expect[k - 1]) << k;

    // Any mode other than 1 also leaves dry cells at no-data.
    vec1<int> iwet(static_cast<std::size_t>(g.ncells_total), 1);
    iwet(2) = 0;  // active cell 2 = input cell 3
    for (int mode : {0, 2}) {
        act2full_scal(g, field(g, 100.0f), out, mode, iwet);
        EXPECT_EQ(out(3), -999.0f);
        EXPECT_EQ(out(4), 103.0f);
    }
    // Mode 1 writes the dry cell's value as well, although iwet still marks it dry.
    act2full_scal(g, field(g, 100.0f), out, 1, iwet);
    EXPECT_EQ(out(3), 102.0f);
}

TEST(GridMaps, FullToActiveLeavesGhostCellsAlone) {
    grid_geom g = holed_grid();
    vec1<float> src{1, 2, 3, 4, 5, 6};
    // 7.5 occurs nowhere in src, so a ghost entry that still holds it was not written.
    vec1<float> dst(static_cast<std::size_t>(g.ncells_total), 7.5f);
    full2act_scal(g, src, dst);
    EXPECT_EQ(dst(1), 1.0f);
    EXPECT_EQ(dst(2), 3.0f);
    EXPECT_EQ(dst(3), 4.0f);
    EXPECT_EQ(dst(4), 6.0f);
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) EXPECT_EQ(dst(i), 7.5f);
}

TEST(GridMaps, VectorSpreadAndGatherReturnTheSameComponents) {
    grid_geom g = holed_grid();
    const vec1<float> u = field(g, 10.0f), v = field(g, -20.0f);
    mat1<float> full;
    act2full_vec(g, u, v, full);
    // The component comes first and the input cell second, so both holes are checked, each through
    // a different component.
    EXPECT_EQ(full(1, 2), -999.0f);
    EXPECT_EQ(full(2, 5), -999.0f);
    vec1<float> u2(static_cast<std::size_t>(g.ncells_total), 0.0f), v2 = u2;
    full2act_vec(g, full, u2, v2);
    for (int a = 1; a <= g.ncells; ++a) {
        EXPECT_EQ(u2(a), u(a));
        EXPECT_EQ(v2(a), v(a));
    }
}

TEST(GridMaps, CellListIsMappedAndAnInactiveOrUnknownCellStopsTheRun) {
    grid_geom g = holed_grid();
    std::vector<int> ids{6, 1, 4};
    map_full2active(g, ids);
    // Ids are replaced in place and keep their order: 6 becomes 4, 1 stays 1 and 4 becomes 3.
    EXPECT_EQ(ids, (std::vector<int>{4, 1, 3}));

    const std::string tail = "\n  Check all cell references including cell strings and structures.";
    struct row {
        int bad;
        // Cell 5 exists but is inactive; 0, 7 and -3 lie outside the input range 1 to 6. Both
        // kinds end in the same message.
        const char* line;
    } rows[] = {{5, "  Cell: 5"}, {0, "  Cell: 0"}, {7, "  Cell: 7"}, {-3, "  Cell: -3"}};
    for (const auto& r : rows) {
        std::vector<int> list{3, r.bad, 6};
        EXPECT_EQ(fatal_text([&] { map_full2active(g, list); }),
                  std::string("ERROR: Problem mapping cell from full grid to active\n") + r.line + tail);
        EXPECT_EQ(list[0], 2);  // entries before the failing one are already replaced
        EXPECT_EQ(list[2], 6);
    }
}

}  // namespace
}  // namespace qel
