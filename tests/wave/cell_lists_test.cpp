// Cell codes, block cells, the uniformly deep offshore zone and the forward
// and backward reflection lists of a pass.
#include <gtest/gtest.h>

#include "control/fatal.hpp"
#include "record_pass_fixture.hpp"

namespace {

using qel::wavetest::record_pass_fixture;

class CellLists : public record_pass_fixture {
protected:
    std::vector<std::string> lists() {
        return console([&] { qel::wave_record_cell_lists(wm_); });
    }
    int code(int i, int j) const { return wm_.grid.cell_type(i, j); }
    std::size_t nfref() const { return wm_.solver.fref_cells.list.size(); }
};

TEST_F(CellLists, AllWetGridHasLateralRowsAndNoLists) {
    make_grid(6, 5, [](int, int) { return 10.0f; });
    wm_.opts.iark = 1;
    wm_.opts.iarkr = 1;
    const auto out = lists();
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(code(i, j), j == 1 || j == 5 ? 2 : 1) << i << "," << j;
    EXPECT_EQ(nfref(), 0u);
    EXPECT_TRUE(wm_.solver.bref_cells.list.empty());
    EXPECT_EQ(wm_.pass.deep_col, 6);
    EXPECT_TRUE(has(out, "Total forward reflection cells  = 0"));
    EXPECT_TRUE(has(out, "Total backward reflection cells = 0"));

    // A first column no deeper than 1 m leaves the deep zone at column 1.
    wm_ = qel::wave_model{};
    make_grid(6, 5, [](int I, int) { return I == 1 ? 1.0f : 10.0f; });
    lists();
    EXPECT_EQ(wm_.pass.deep_col, 1);
}

TEST_F(CellLists, CodesOfCellsBesideDryCells) {
    struct code_case {
        const char* what;
        std::vector<std::pair<int, int>> dry;
        int i, j, want;
    };
    const std::vector<code_case> cases = {
        {"dry cell on a lateral row", {{3, 1}}, 3, 1, 0},
        {"dry below", {{3, 2}}, 3, 3, 4},
        {"dry above", {{3, 4}}, 3, 3, 5},
        {"dry behind", {{2, 3}}, 3, 3, 8},
        {"dry behind and below", {{2, 3}, {3, 2}}, 3, 3, 6},
        {"dry behind and on both sides", {{2, 3}, {3, 2}, {3, 4}}, 3, 3, 7},
        {"lateral row, dry behind", {{2, 5}}, 3, 5, 9},
    };
    for (const auto& c : cases) {
        wm_ = qel::wave_model{};
        make_grid(6, 5, [&](int I, int J) {
            for (const auto& [a, b] : c.dry)
                if (a == I && b == J) return -1.0f;
            return 10.0f;
        });
        lists();
        EXPECT_EQ(code(c.i, c.j), c.want) << c.what;
    }
}

TEST_F(CellLists, BlockCellsAreDryExceptInTheIncidentColumn) {
    write("block.dat", "3\n1 3\n4 2\n3 4 trailing text\n");
    make_grid(6, 5, [](int, int) { return 10.0f; });
    const auto out = lists();
    EXPECT_TRUE(has(out, " *** block.dat FILE FOUND ***"));
    EXPECT_EQ(wm_.pass.block_on, 1);
    EXPECT_FLOAT_EQ(wm_.grid.depth_wl(1, 3), 10.0f);  // kept
    EXPECT_EQ(code(1, 3), -1);
    EXPECT_FLOAT_EQ(wm_.grid.depth_wl(4, 2), 0.0f);
    EXPECT_EQ(code(4, 2), -1);
    EXPECT_EQ(code(3, 4), -1);
    // (4, 3) was coded 4 beside the dry (4, 2): next to a block cell it is 2.
    EXPECT_EQ(code(4, 3), 2);
    // (3, 3) was coded 5 below the dry (3, 4): 2.
    EXPECT_EQ(code(3, 3), 2);

    // A pair outside the grid ends the run naming the file and the pair.
    write("block.dat", "1\n7 2\n");
    wm_ = qel::wave_model{};
    make_grid(6, 5, [](int, int) { return 10.0f; });
    fatal_console([&] { qel::wave_record_cell_lists(wm_); });
    const auto l = log();
    EXPECT_TRUE(has(l,
                    "ERROR: Block cell file block.dat, line 2: the block cell (7, 2) lies outside the grid "
                    "of 6 x 5 cells"));
}

TEST_F(CellLists, ForwardListHoldsTenThousandCells) {
    // Wet rows between dry rows: every inner cell of a wet row is coded 5;
    // 100 inner columns x `wet_rows` rows of candidates.
    struct count_case {
        int nj;    // rows 3, 5, ..., nj - 1 wet
        int iark;  // 1: stop beyond the list's room
        bool stops;
        std::size_t stored;
    };
    for (const auto& c :
         {count_case{202, 1, false, 10000}, count_case{204, 1, true, 0}, count_case{204, 0, false, 10000}}) {
        wm_ = qel::wave_model{};
        make_grid(102, c.nj, [](int, int J) { return J % 2 == 1 ? 5.0f : -1.0f; });
        wm_.opts.iark = c.iark;
        if (c.stops) {
            const auto out = fatal_console([&] { qel::wave_record_cell_lists(wm_); });
            EXPECT_TRUE(has(out, "Total forward reflection cells  = 10001"));
            EXPECT_TRUE(has(out, "Total forward reflection cells > 10000"));
            EXPECT_TRUE(has(out, "Need to increase total reflection cells"));
            EXPECT_TRUE(has(out, "allowed -- Stop run"));
            EXPECT_TRUE(has(log(), "ERROR: Total forward reflection cells > 10000"));
            continue;
        }
        const auto out = lists();
        EXPECT_EQ(nfref(), c.stored) << c.nj;
        EXPECT_EQ(has(out, "Total forward reflection cells  = 10000"), c.iark == 1);
        // list order: row by row, i increasing
        EXPECT_EQ(wm_.solver.fref_cells.list.front().i, 2);
        EXPECT_EQ(wm_.solver.fref_cells.list.front().j, 3);
        EXPECT_EQ(wm_.solver.fref_cells.list.back().i, 101);
    }
}

TEST_F(CellLists, BackwardListHoldsFiveThousandCells) {
    // Columns 3, 5, ..., 11 wet with a dry column ahead: 5 candidates per row.
    struct count_case {
        int nj;
        bool stops;
    };
    for (const auto& c : {count_case{1000, false}, count_case{1001, true}}) {
        wm_ = qel::wave_model{};
        make_grid(12, c.nj, [](int I, int) { return I == 1 || I % 2 == 1 ? 5.0f : -1.0f; });
        wm_.opts.iarkr = 1;
        if (c.stops) {
            const auto out = fatal_console([&] { qel::wave_record_cell_lists(wm_); });
            EXPECT_TRUE(has(out, "Total backward reflection cells = 5001"));
            EXPECT_TRUE(has(out, "Total backward reflection cells > 5000"));
            continue;
        }
        const auto out = lists();
        EXPECT_EQ(wm_.solver.bref_cells.list.size(), 5000u);
        EXPECT_TRUE(has(out, "Total backward reflection cells = 5000"));
    }
}

TEST_F(CellLists, ReflectionCoefficientsFromTheConstantOrTheField) {
    // A dry cell (4, 3) makes (4, 4) a forward cell (code 4) and (3, 3) a
    // backward cell (dry ahead).
    struct coef_case {
        int iark;
        float field;
        float want;
    };
    const std::vector<coef_case> cases = {
        {1, 0.2f, 0.7f},   // option 1: the constant even with a field
        {2, 1.0f, 1.0f},   // the field's 1.0 is used
        {2, 1.01f, 0.7f},  // above 1: the constant
        {2, 0.25f, 0.25f},
    };
    for (const auto& c : cases) {
        wm_ = qel::wave_model{};
        make_grid(7, 6, [](int I, int J) { return I == 4 && J == 3 ? -1.0f : 10.0f; });
        wm_.opts.iark = c.iark;
        wm_.opts.ark = 0.7f;
        wm_.opts.iarkr = c.iark;
        wm_.opts.arkr = 0.7f;
        wm_.fields.fref_field.allocate(7, 6, c.field);
        wm_.fields.bref_field.allocate(7, 6, c.field);
        lists();
        ASSERT_FALSE(wm_.solver.fref_cells.list.empty());
        EXPECT_FLOAT_EQ(wm_.solver.fref_cells.list[0].coef, c.want) << c.iark << " " << c.field;
        ASSERT_FALSE(wm_.solver.bref_cells.list.empty());
        EXPECT_FLOAT_EQ(wm_.solver.bref_cells.list[0].coef, c.want);
        EXPECT_EQ(wm_.solver.bref_cells.list[0].i, 3);
        EXPECT_EQ(wm_.solver.bref_cells.list[0].j, 3);
    }
}

TEST_F(CellLists, ReflectionFieldFollowsTheTurnedGrid) {
    // Half a turn: computational cell (i, j) is input cell (NI+1-i, NJ+1-j).
    make_grid(
        7, 6, [](int I, int J) { return I == 4 && J == 4 ? -1.0f : 10.0f; }, 10.0f, 2);
    wm_.opts.iark = 2;
    wm_.fields.fref_field.allocate(7, 6, 0.0f);
    // The dry input cell (4, 4) is computational (4, 3); its forward cells
    // (4, 2) and (4, 4) are input cells (4, 5) and (4, 3).
    wm_.fields.fref_field(4, 5) = 0.6f;
    wm_.fields.fref_field(4, 3) = 0.4f;
    lists();
    const auto& l = wm_.solver.fref_cells.list;
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].i, 4);
    EXPECT_EQ(l[0].j, 2);
    EXPECT_FLOAT_EQ(l[0].coef, 0.6f);
    EXPECT_EQ(l[1].j, 4);
    EXPECT_FLOAT_EQ(l[1].coef, 0.4f);
}

}  // namespace
