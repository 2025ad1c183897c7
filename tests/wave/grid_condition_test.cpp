// Conditioning of the working depth of a pass, the first structure column,
// the column marks, the mound depths and the corner depths.
#include <gtest/gtest.h>

#include "record_pass_fixture.hpp"

namespace {

using qel::wavetest::record_pass_fixture;

class GridCondition : public record_pass_fixture {
protected:
    float& d(int i, int j) { return wm_.grid.depth_wl(i, j); }
    void stage_a() {
        console([&] { qel::wave_condition_grid_a(wm_); });
    }
    void stage_b() {
        console([&] { qel::wave_condition_grid_b(wm_); });
    }
};

TEST_F(GridCondition, BoundariesAndLoneCellsOfTheWorkingDepth) {
    struct cell_case {
        const char* what;
        int i, j;
        float before;
        std::vector<std::pair<std::pair<int, int>, float>> around;  // cells set beside it
        float after;
    };
    // A 6 x 7 grid 5 m deep; each case changes a few cells and looks at one.
    const std::vector<cell_case> cases = {
        {"land in the seaward column", 1, 4, -5.0f, {}, 0.01f},
        {"dry last-column cell between 1 and 3 m", 6, 4, -1.0f, {{{6, 3}, 1.0f}, {{6, 5}, 3.0f}}, 2.0f},
        {"dry last-column cell between 0 and 0.005 m",
         6,
         4,
         -1.0f,
         {{{6, 3}, 0.0f}, {{6, 5}, 0.005f}},
         0.01f},
        {"0.004 m inside", 3, 4, 0.004f, {}, 0.0f},
        {"-0.004 m inside", 3, 4, -0.004f, {}, -0.004f},
        {"one-cell wet strip", 3, 4, 2.0f, {{{3, 3}, -1.0f}, {{3, 5}, -1.0f}}, 0.0f},
        {"one-cell wet strip in column 1", 1, 4, 2.0f, {{{1, 3}, -1.0f}, {{1, 5}, -1.0f}}, 2.0f},
        {"wet lateral cell beside a dry one", 3, 1, 2.0f, {{{3, 2}, -1.0f}}, 0.0f},
    };
    for (const auto& c : cases) {
        wm_ = qel::wave_model{};
        make_grid(6, 7, [&](int I, int J) {
            if (I == c.i && J == c.j) return c.before;
            for (const auto& [ij, v] : c.around)
                if (ij.first == I && ij.second == J) return v;
            return 5.0f;
        });
        stage_a();
        EXPECT_NEAR(d(c.i, c.j), c.after, 1e-6f) << c.what;
    }
}

TEST_F(GridCondition, PlaneBeachIsUnmarkedUntilAStructureColumn) {
    // 1:100 beach from 20 m along i, uniform along j.
    const auto beach = [](int I, int) { return 20.0f - 0.1f * static_cast<float>(I); };
    make_grid(50, 5, beach);
    stage_a();
    stage_b();
    EXPECT_EQ(wm_.pass.first_struct_col, 9999);
    for (int i = 1; i <= 50; ++i) {
        EXPECT_EQ(wm_.pass.col_mark_a[static_cast<std::size_t>(i)], 0) << i;
        EXPECT_EQ(wm_.pass.col_mark_b[static_cast<std::size_t>(i)], 0) << i;
    }

    // A breakwater cell in column 40 marks columns 38 on with both marks.
    wm_ = qel::wave_model{};
    make_grid(50, 5, beach);
    wm_.structs.breakwaters.push_back({40, 3, 6, 1.0f, 1.0f});
    stage_a();
    stage_b();
    EXPECT_EQ(wm_.pass.first_struct_col, 39);
    for (int i = 1; i <= 50; ++i) {
        const int want = i >= 38 ? 1 : 0;
        EXPECT_EQ(wm_.pass.col_mark_a[static_cast<std::size_t>(i)], want) << i;
        EXPECT_EQ(wm_.pass.col_mark_b[static_cast<std::size_t>(i)], want) << i;
    }

    // A bar across j at column 20: the pair (19, 20) varies and marks 19 on.
    wm_ = qel::wave_model{};
    make_grid(50, 5, [&](int I, int J) { return I == 20 && J == 2 ? 3.0f : beach(I, J); });
    stage_a();
    stage_b();
    EXPECT_EQ(wm_.pass.col_mark_a[18], 0);
    EXPECT_EQ(wm_.pass.col_mark_a[19], 1);
    EXPECT_EQ(wm_.pass.col_mark_a[50], 1);
    EXPECT_EQ(wm_.pass.col_mark_b[17], 0);
    EXPECT_EQ(wm_.pass.col_mark_b[18], 1);  // the triple (18, 19, 20) varies
}

TEST_F(GridCondition, MoundTakesTheWaterOverItsCrest) {
    struct mound_case {
        bool runup;
        float depth;
    };
    // crest 0.5 m, record level 0.2 m, water level 0.1 m: -0.2 m of water
    for (const auto& c : {mound_case{false, 0.01f}, mound_case{true, -0.2f}}) {
        wm_ = qel::wave_model{};
        make_grid(8, 5, [](int, int) { return 4.0f; });
        wm_.spc.water_level = 0.2f;
        wm_.grid.eta_in.fill(0.1f);
        wm_.grid.eta_in(5, 3) = 0.1f;
        wm_.grid.eta_in(6, 3) = 0.05f;  // the level falls across the mound
        wm_.structs.mounds.push_back({5, 3, 4, 0.5f});
        if (c.runup) wm_.structs.runup.push_back({5, 3, 0.0f});
        stage_a();
        stage_b();
        ASSERT_EQ(wm_.pass.mound_depth.size(), 1u);
        EXPECT_NEAR(wm_.pass.mound_depth[0], -0.2f, 1e-6f);
        EXPECT_NEAR(d(5, 3), c.depth, 1e-6f) << c.runup;
        EXPECT_EQ(wm_.pass.mound_slope_flag[0], 1);
        EXPECT_EQ(wm_.pass.first_struct_col, 4);
    }
}

TEST_F(GridCondition, CornerDepthsAndColumnMinima) {
    // depth I + J (wet everywhere), a 4 x 3 grid
    make_grid(4, 3, [](int I, int J) { return static_cast<float>(I + J); });
    stage_a();
    stage_b();
    const auto& D = wm_.solver.node_depth;
    ASSERT_EQ(D.n1(), 5);
    ASSERT_EQ(D.n2(), 4);
    EXPECT_FLOAT_EQ(D(1, 1), d(1, 1));
    EXPECT_FLOAT_EQ(D(1, 4), d(1, 3));
    EXPECT_FLOAT_EQ(D(1, 2), 0.5f * (d(1, 1) + d(1, 2)));
    EXPECT_FLOAT_EQ(D(3, 1), 0.5f * (d(2, 1) + d(3, 1)));
    EXPECT_FLOAT_EQ(D(3, 3), 0.25f * (d(2, 2) + d(3, 2) + d(2, 3) + d(3, 3)));
    EXPECT_FLOAT_EQ(D(5, 1), d(4, 1));
    EXPECT_FLOAT_EQ(D(5, 3), 0.5f * (d(4, 2) + d(4, 3)));
    const auto& m = wm_.solver.col_min_depth;
    EXPECT_FLOAT_EQ(m[3], d(3, 1));
    EXPECT_FLOAT_EQ(m[1], m[2]);
    EXPECT_EQ(wm_.pass.ni_node, 5);
    EXPECT_EQ(wm_.pass.nj_node, 4);

    // Dry edge rows keep their negative corner values; inner nodes 0.01 at least.
    wm_ = qel::wave_model{};
    make_grid(4, 3, [](int I, int J) { return J == 1 && I >= 2 ? -1.0f : 2.0f; });
    stage_a();
    stage_b();
    EXPECT_LT(wm_.solver.node_depth(3, 1), 0.0f);
    EXPECT_GE(wm_.solver.node_depth(3, 2), 0.01f);
}

}  // namespace
