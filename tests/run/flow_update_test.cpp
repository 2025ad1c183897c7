/*
 * Checks how flow_update shifts the time levels: the current values become the previous level and,
 * with three levels, the old previous level moves on to the second previous. Each test builds an
 * update_fixture, which allocates a five-cell state and fills it with known values, then calls
 * flow_update once and compares the levels. The salinity arrays are left to the test that needs
 * them.
 */
#include "run/flow_update.hpp"

#include <gtest/gtest.h>

#include "hydro/flow_state_alloc.hpp"

namespace qel {
namespace {

struct update_fixture {
    grid_geom g;
    hydro_params hp;
    flow_ctrl fc;
    flow_state fs;
    sed_params sp;
    sed_state ss;
    sal_params salp;
    sal_state sal;

    explicit update_fixture(float weighting, int scheme = 0) {
        g.ncells = 3;
        g.ncells_total = 5;  // ghost cells are copied too
        g.nmaxfaces = 4;
        fc.weighting = weighting;
        fc.solution_scheme = scheme;
        // Settled before hydro_alloc receives fc: weighting 0.5 under scheme 0 gives 2, while
        // weighting -1 or a nonzero scheme gives 1.
        fc.time_levels = weighting > 1.0e-4f && scheme == 0 ? 2 : 1;
        fc.dtime = 30.0f;
        hydro_alloc(g, hp, fc, fs);
        for (int i = 1; i <= 5; ++i) {
            const float x = static_cast<float>(i);
            fs.u(i) = x;
            fs.v(i) = -x;
            fs.p(i) = 10.0f * x;
            fs.h(i) = 0.5f * x;
            fs.iwet(i) = i % 2;
            // The offset tells the levels apart: cell 3 holds 103 here and 3 in u, so copying u
            // into u1 before u1 is saved to u2 would lose the 103.
            fs.u1(i) = 100.0f + x;
            fs.pp(i) = fs.dppx(i) = fs.dppy(i) = 7.0f;
            for (int k = 1; k <= 4; ++k) fs.flux(k, i) = x + 0.1f * static_cast<float>(k);
        }
    }
};

TEST(FlowUpdate, NewValuesBecomeThePreviousLevelOnEveryCellGhostsIncluded) {
    update_fixture f(-1.0f);
    flow_update(f.g, f.fc, f.fs, f.sp, f.ss, f.salp, f.sal);
    EXPECT_EQ(f.fc.dtime_prev, 30.0f);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(f.fs.u1(i), f.fs.u(i));
        EXPECT_EQ(f.fs.v1(i), f.fs.v(i));
        EXPECT_EQ(f.fs.p1(i), f.fs.p(i));
        EXPECT_EQ(f.fs.h1(i), f.fs.h(i));
        EXPECT_EQ(f.fs.iwet1(i), f.fs.iwet(i));
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.fs.flux1(k, i), f.fs.flux(k, i));
        EXPECT_EQ(f.fs.pp(i), 0.0f);
        EXPECT_EQ(f.fs.dppx(i), 0.0f);
        EXPECT_EQ(f.fs.dppy(i), 0.0f);
    }
}

TEST(FlowUpdate, ThreeLevelSchemeKeepsTheOldPreviousLevelAsSecondPrevious) {
    update_fixture f(0.5f);
    // Ends the test if the second previous level has another size, before the loop indexes it.
    ASSERT_EQ(f.fs.u2.size(), 5u);
    flow_update(f.g, f.fc, f.fs, f.sp, f.ss, f.salp, f.sal);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(f.fs.u2(i), 100.0f + static_cast<float>(i));
        EXPECT_EQ(f.fs.u1(i), static_cast<float>(i));
    }
}

TEST(FlowUpdate, PressureCorrectionIsKeptOutsideTheImplicitScheme) {
    update_fixture f(-1.0f, 1);
    flow_update(f.g, f.fc, f.fs, f.sp, f.ss, f.salp, f.sal);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(f.fs.pp(i), 7.0f);
}

TEST(FlowUpdate, SalinityLevelsFollowWhenSalinityIsOn) {
    update_fixture f(0.5f);
    f.salp.calc_sal = true;
    // One value per cell, ghosts included, and a different one per level so that a shift shows.
    f.sal.sal.assign(5, 30.0f);
    f.sal.sal1.assign(5, 20.0f);
    f.sal.sal2.assign(5, 10.0f);
    flow_update(f.g, f.fc, f.fs, f.sp, f.ss, f.salp, f.sal);
    EXPECT_EQ(f.sal.sal2(3), 20.0f);
    EXPECT_EQ(f.sal.sal1(3), 30.0f);
}

}  // namespace
}  // namespace qel
