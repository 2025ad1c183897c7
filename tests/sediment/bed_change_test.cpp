// Bed change of a single-size bed and the hard-bottom limit of the
// capacities.
#include "sediment/bed_change.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "bed_fixtures.hpp"

namespace qel {
namespace {

using bedtest::bed_case;

// A load at capacity with no slope term changes nothing, wet or dry, and
// whatever dzb held before is replaced.
TEST(Bedchange, LoadAtCapacityLeavesTheBed) {
    bed_case c(testgrid::cart_grid({.nx = 3, .ny = 2, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 1);
    const float conc[] = {0.0f, 0.05f, 1.3f, 40.0f, 0.0f, 7.0f};
    for (int i = 1; i <= c.g.ncells; ++i) {
        c.ss.Ctk(i, 1) = c.ss.Ctkstar(i, 1) = conc[i - 1];
        c.ss.dzb(i) = 0.5f;
        c.fs.iwet(i) = i % 2;
    }
    bedchange(c.g, c.fc, c.sp, c.ss);
    for (int i = 1; i <= c.g.ncells; ++i) EXPECT_EQ(c.ss.dzb(i), 0.0f) << i;
}

// Exner balance of a cell: (1 - n) rho_s dzb / (morfac dt) is what the water
// column gives the bed, alpha_t w_s (C - C*) + Sb. Excess load deposits,
// a deficit erodes, the slope term adds its own, morfac scales the change
// and 0 stops it.
TEST(Bedchange, ExnerBalanceOfEachCell) {
    struct row {
        float ctk, cstar, sb, alpha, morfac;
    };
    const row rows[] = {
        {0.30f, 0.10f, 0.0f, 1.0f, 1.0f},                                            // deposition
        {0.05f, 0.25f, 0.0f, 0.5f, 1.0f},                                            // erosion
        {0.10f, 0.10f, 2.0e-4f, 1.0f, 1.0f},                                         // slope term alone
        {0.30f, 0.10f, -1.0e-3f, 2.0f, 10.0f}, {0.30f, 0.10f, 1.0e-3f, 1.0f, 0.0f},  // no morphology
    };
    for (const row& r : rows) {
        bed_case c(testgrid::cart_grid({.nx = 2, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 1);
        c.sp.morfac = r.morfac;
        c.fc.dtime = 30.0f;
        c.ss.wsfall(1) = 0.025f;
        for (int i = 1; i <= c.g.ncells; ++i) {
            c.ss.Ctk(i, 1) = r.ctk;
            c.ss.Ctkstar(i, 1) = r.cstar;
            c.ss.Sb(i, 1) = r.sb;
            c.ss.alphat(i) = r.alpha;
        }
        bedchange(c.g, c.fc, c.sp, c.ss);
        const double given = static_cast<double>(r.alpha) * 0.025 * (r.ctk - r.cstar) + r.sb;
        const double want = r.morfac * 30.0 * given / ((1.0 - 0.4) * 2650.0);
        for (int i = 1; i <= c.g.ncells; ++i) {
            EXPECT_NEAR(c.ss.dzb(i), want, 1e-6 * std::fabs(want) + 1e-30) << r.ctk << ' ' << r.morfac;
            if (r.morfac == 0.0f) {
                EXPECT_EQ(c.ss.dzb(i), 0.0f);
            }
        }
    }
}

// The capacity of a hard-bottom cell drops to 0.7 of itself, for every
// class, at each iteration whose bed lies strictly below the hard bottom;
// a bed exactly at it, a cell not on the list, and a run without hard
// bottom keep their capacities.
TEST(HardbottomLimit, ScalesCapacityOnlyBelowTheHardBottom) {
    bed_case c(testgrid::cart_grid({.nx = 4, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 3);
    for (int i = 1; i <= c.g.ncells; ++i) {
        c.ss.zb1(i) = -1.0f;
        for (int k = 1; k <= 3; ++k) c.ss.CtstarP(i, k) = 0.1f * static_cast<float>(k);
    }
    // Cell 1 below, cell 2 exactly at, cell 3 above its hard bottom; cell 4
    // below one but not on the list.
    c.ss.hb_cells.assign(3, 0);
    for (int n = 1; n <= 3; ++n) c.ss.hb_cells(n) = n;
    c.ss.dzb(1) = -0.25f;
    c.ss.dzb(2) = -0.25f;
    c.ss.dzb(3) = -0.25f;
    c.ss.dzb(4) = -0.25f;
    c.ss.hb_zb(1) = -1.125f;
    c.ss.hb_zb(2) = -1.25f;
    c.ss.hb_zb(3) = -1.5f;
    c.ss.hb_zb(4) = -1.125f;

    // No hard-bottom list: nothing changes.
    sed_state none = c.ss;
    none.hb_cells.clear();
    hardbottom_limit(c.sp, none);
    for (int i = 1; i <= 4; ++i)
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(none.CtstarP(i, k), c.ss.CtstarP(i, k));

    for (int it = 1; it <= 3; ++it) hardbottom_limit(c.sp, c.ss);
    for (int k = 1; k <= 3; ++k) {
        const float p = 0.1f * static_cast<float>(k);
        EXPECT_NEAR(c.ss.CtstarP(1, k), p * 0.7f * 0.7f * 0.7f, 1e-7f) << k;
        EXPECT_EQ(c.ss.CtstarP(2, k), p) << k;
        EXPECT_EQ(c.ss.CtstarP(3, k), p) << k;
        EXPECT_EQ(c.ss.CtstarP(4, k), p) << k;
    }
    EXPECT_EQ(c.ss.dzb(1), -0.25f);  // the bed change itself is not clipped
}

}  // namespace
}  // namespace qel
