#include <gtest/gtest.h>

#include "grid/telescoping_reader.hpp"
#include "grid_test_support.hpp"

namespace qel {
namespace {

using test::fatal_text;

tel_cell make_cell(double x, double y, double d, std::array<int, 8> nbr, double depth = 5.0) {
    tel_cell t;
    t.x = x, t.y = y, t.dx = t.dy = d, t.nbr = nbr, t.depth = depth;
    return t;
}

// A 20 m cell at (10, 10) below two 10 m cells at (5, 25) and (15, 25).
vec1<tel_cell> two_to_one() {
    return {make_cell(10, 10, 20, {2, 3, 0, 0, 0, 0, 0, 0}), make_cell(5, 25, 10, {0, 0, 3, 0, 0, 1, 0, 0}),
            make_cell(15, 25, 10, {0, 0, 0, 0, 1, 0, 2, 0})};
}

TEST(TelescopingConnectivity, LoneCellGetsFourFullSizeGhostsAndIsRejected) {
    vec1<tel_cell> cells{make_cell(50, 60, 10, {})};
    grid_geom g;
    EXPECT_EQ(fatal_text([&] { tel_connectivity(g, cells, "lone.tel"); }),
              "ERROR: Invalid ocean cell\n  id=     1\n   Coordinates: 50.0 60.0");
    ASSERT_EQ(g.ncells, 1);
    ASSERT_EQ(g.ncells_total, 5);
    const float gx[4] = {50, 60, 50, 40}, gy[4] = {70, 60, 50, 60};
    for (int f = 1; f <= 4; ++f) {
        EXPECT_EQ(g.cell2cell(f, 1), f + 1);
        EXPECT_EQ(g.face_dir(f, 1), f);
        EXPECT_FLOAT_EQ(g.x(f + 1), gx[f - 1]);
        EXPECT_FLOAT_EQ(g.y(f + 1), gy[f - 1]);
        EXPECT_FLOAT_EQ(g.cell_dx(f + 1), 10.0f);
        EXPECT_EQ(g.cell2cell(grid_geom::side_opposite(f), f + 1), 1);
    }
}

TEST(TelescopingConnectivity, SideWithTwoSmallerNeighboursGivesTwoConsecutiveFaces) {
    grid_geom g;
    tel_connectivity(g, two_to_one(), "t.tel");
    ASSERT_EQ(g.ncells, 3);
    EXPECT_EQ(g.nmaxfaces, 6);
    EXPECT_EQ(g.nmaxcells_axis, 4);
    // Large cell: two north faces (western half first), then ghosts E, S, W.
    EXPECT_EQ(g.ncface(1), 5);
    const int dirs[5] = {1, 1, 2, 3, 4};
    for (int f = 1; f <= 5; ++f) EXPECT_EQ(g.face_dir(f, 1), dirs[f - 1]);
    EXPECT_EQ(g.cell2cell(1, 1), 2);
    EXPECT_EQ(g.cell2cell(2, 1), 3);
    // Small cells: one face per side, the south one to the large cell.
    EXPECT_EQ(g.ncface(2), 4);
    EXPECT_EQ(g.cell2cell(3, 2), 1);
    EXPECT_EQ(g.cell2cell(2, 2), 3);
    EXPECT_EQ(g.cell2cell(4, 3), 2);
    // Ghost cells come after the active cells, in order of creation.
    EXPECT_EQ(g.ncells_total, 3 + 3 + 2 + 2);
    EXPECT_EQ(g.cell2cell(3, 1), 4);
    EXPECT_EQ(g.cell2cell(1, 2), 7);
}

TEST(TelescopingConnectivity, InactiveHalfBesideAnActiveHalfGetsAHalfSizeGhost) {
    // Cell 1 (20 m at 10, 10): north slot 1 is inactive cell 2, slot 2 active cell 3.
    vec1<tel_cell> cells{make_cell(10, 10, 20, {2, 3, 0, 0, 0, 0, 0, 0}),
                         make_cell(5, 25, 10, {0, 0, 3, 0, 0, 1, 0, 0}, -999.0),
                         make_cell(15, 25, 10, {0, 0, 0, 0, 1, 0, 0, 0})};
    grid_geom g;
    tel_connectivity(g, cells, "t.tel");
    ASSERT_EQ(g.ncells, 2);
    EXPECT_EQ(g.full2act(2), 0);
    EXPECT_EQ(g.full2act(3), 2);
    const int gc = g.cell2cell(1, 1);
    ASSERT_GT(gc, g.ncells);
    EXPECT_EQ(g.face_dir(1, 1), 1);
    EXPECT_EQ(g.cell2cell(2, 1), 2);
    EXPECT_FLOAT_EQ(g.x(gc), 10.0f - 20.0f / 4);
    EXPECT_FLOAT_EQ(g.y(gc), 10.0f + 3 * 20.0f / 4);
    EXPECT_FLOAT_EQ(g.cell_dx(gc), 10.0f);
    EXPECT_FLOAT_EQ(g.cell_dy(gc), 10.0f);
    EXPECT_EQ(g.cell2cell(3, gc), 1);
}

TEST(TelescopingConnectivity, SideRulesTable) {
    // Slots of the north side of cell 1 -> number of north faces and ghosts.
    struct row {
        int s1, s2;
        int faces, ghosts;
    } rows[] = {
        {2, 0, 1, 0},  // one active neighbour in slot 1: no ghost
        {0, 2, 1, 0},  // one active neighbour in slot 2
        {3, 0, 1, 1},  // the only neighbour inactive: one full-size ghost
        {0, 0, 1, 1},  // nothing: one full-size ghost
        {2, 3, 2, 1},  // active then inactive: neighbour and a half-size ghost
    };
    for (const auto& r : rows) {
        vec1<tel_cell> cells{make_cell(10, 10, 20, {r.s1, r.s2, 0, 0, 0, 0, 0, 0}),
                             make_cell(10, 30, 20, {0, 0, 0, 0, 1, 0, 0, 0}),
                             make_cell(10, 30, 20, {0, 0, 0, 0, 1, 0, 0, 0}, -999.0)};
        grid_geom g;
        fatal_text([&] { tel_connectivity(g, cells, "t.tel"); });  // may be isolated: only counts matter
        int north = 0, ghosts = 0;
        for (int f = 1; f <= g.ncface(1); ++f) {
            if (g.face_dir(f, 1) != 1) continue;
            ++north;
            ghosts += g.cell2cell(f, 1) > g.ncells ? 1 : 0;
        }
        EXPECT_EQ(north, r.faces) << r.s1 << ' ' << r.s2;
        EXPECT_EQ(ghosts, r.ghosts) << r.s1 << ' ' << r.s2;
    }
}

TEST(TelescopingConnectivity, CellWithMoreThanSixFacesIsRejectedNamingFileLineAndCell) {
    vec1<tel_cell> cells = test::tel_layout(3, 3, 10, 1, 3, 1, 3);  // all refined: no 8-face cell
    // Hand-made: cell 1 with two neighbours on every side.
    vec1<tel_cell> bad{make_cell(0, 0, 20, {2, 2, 2, 2, 2, 2, 2, 2}),
                       make_cell(0, 20, 20, {0, 0, 0, 0, 1, 0, 0, 0})};
    bad(1).line = 3;
    grid_geom g;
    EXPECT_EQ(fatal_text([&] { tel_connectivity(g, bad, "big.tel"); }),
              "ERROR: Too many faces for a cell in telescoping file: big.tel\n  Line: 3\n  Cell: 1\n"
              "  Faces: 8 (at most 6)");
    EXPECT_EQ(fatal_text([&] { tel_connectivity(g, cells, "ok.tel"); }), "no error");
}

TEST(TelescopingConnectivity, RefinedBlockKeepsNeighboursMutualAndGhostsAfterActiveCells) {
    vec1<tel_cell> cells = test::tel_layout(5, 4, 20, 2, 3, 2, 3, {{5, 4}});
    grid_geom g;
    tel_connectivity(g, cells, "t.tel");
    EXPECT_EQ(g.ncells, static_cast<int>(cells.size()) - 1);
    for (int i = 1; i <= g.ncells; ++i) {
        EXPECT_GE(g.ncface(i), 4);
        EXPECT_LE(g.ncface(i), 6);
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            ASSERT_GE(j, 1);
            int back = 0;
            for (int m = 1; m <= g.ncface(j); ++m) back += g.cell2cell(m, j) == i ? 1 : 0;
            EXPECT_EQ(back, 1) << i << ' ' << k;
            // Faces run clockwise from north: side codes never decrease.
            if (k > 1) {
                EXPECT_GE(g.face_dir(k, i), g.face_dir(k - 1, i));
            }
        }
    }
    for (int gc = g.ncells + 1; gc <= g.ncells_total; ++gc) EXPECT_EQ(g.ncface(gc), 4);
}

}  // namespace
}  // namespace qel
