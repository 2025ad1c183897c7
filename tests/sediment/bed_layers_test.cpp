// Graded bed: bed change with the mixing-layer composition, and the layer
// stack beneath it.
#include "sediment/bed_layers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bed_fixtures.hpp"
#include "sediment/bed_supply.hpp"

namespace qel {
namespace {

using bedtest::bed_case;

// One cell of three classes with distinct fall velocities, fractions and
// capacities; layer 2 of another composition.
bed_case sort_cell(float delta1, float delta) {
    bed_case c(testgrid::cart_grid({.nx = 2, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 3);
    c.sp.morfac = 100.0f;
    const float p1[] = {0.2f, 0.3f, 0.5f}, p2[] = {0.5f, 0.3f, 0.2f};
    const float ws[] = {0.03f, 0.02f, 0.01f}, cap[] = {0.5f, 0.2f, 0.05f};
    for (int k = 1; k <= 3; ++k) {
        c.ss.pbk1(1, k) = c.P(1)(1, k) = p1[k - 1];
        c.P(2)(1, k) = p2[k - 1];
        c.ss.wsfall(k) = ws[k - 1];
        c.ss.CtstarP(1, k) = cap[k - 1];
    }
    c.ss.db1(1, 1) = delta1;
    c.ss.db(1, 1) = delta;
    return c;
}

// The iteration of the sediment step around the graded bed change, for a
// fixed load: capacity of the present mixing layer, then the bed change,
// until the fractions settle.
int iterate_sort(bed_case& c) {
    for (int it = 1; it <= 500; ++it) {
        for (int k = 1; k <= c.sp.nsed; ++k) c.ss.Ctkstar(1, k) = c.ss.CtstarP(1, k) * c.P(1)(1, k);
        c.sp.errpbk = 0.0f;
        bedchangesort(c.g, c.fs, c.fc, c.sp, c.ss);
        if (c.sp.errpbk < 1e-7f) return it;
    }
    return 0;
}

// A cell whose mixing layer is as at the start of the step, with the load
// at capacity and no slope term, stays as it is and adds nothing to errpbk.
TEST(Bedchangesort, EquilibriumCellUnchanged) {
    bed_case c = sort_cell(0.02f, 0.02f);
    for (int k = 1; k <= 3; ++k) c.ss.Ctk(1, k) = c.ss.Ctkstar(1, k) = c.ss.CtstarP(1, k) * c.P(1)(1, k);
    c.sp.errpbk = 0.0f;
    bedchangesort(c.g, c.fs, c.fc, c.sp, c.ss);
    EXPECT_EQ(c.ss.dzb(1), 0.0f);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(c.ss.dzbk(1, k), 0.0f) << k;
        EXPECT_FLOAT_EQ(c.P(1)(1, k), c.ss.pbk1(1, k)) << k;
    }
    EXPECT_LT(c.sp.errpbk, 1e-7f);
}

// A dry cell gets no bed change, keeps its fractions and exchange
// composition and does not enter errpbk; a larger errpbk already found in
// the iteration stays.
TEST(Bedchangesort, DryCellAndErrpbkFromBefore) {
    bed_case c = sort_cell(0.02f, 0.02f);
    c.fs.iwet(1) = 0;
    for (int k = 1; k <= 3; ++k) {
        c.ss.Ctk(1, k) = 5.0f;  // far above capacity: a wet cell would change
        c.ss.dzbk(1, k) = 0.1f;
        c.ss.pbkx(1, k) = 0.25f;
    }
    c.ss.dzb(1) = 0.3f;
    c.sp.errpbk = 0.0f;
    bedchangesort(c.g, c.fs, c.fc, c.sp, c.ss);
    EXPECT_EQ(c.ss.dzb(1), 0.0f);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(c.ss.dzbk(1, k), 0.0f);
        EXPECT_EQ(c.ss.pbkx(1, k), 0.25f);
        EXPECT_EQ(c.P(1)(1, k), c.ss.pbk1(1, k));
    }
    EXPECT_EQ(c.sp.errpbk, 0.0f);

    c.fs.iwet(1) = 1;
    c.sp.errpbk = 0.9f;
    bedchangesort(c.g, c.fs, c.fc, c.sp, c.ss);
    EXPECT_EQ(c.sp.errpbk, 0.9f);
}

// Once the iteration has settled, the bed change of every class closes the
// Exner balance against its capacity in the new mixing layer,
//   (1 - n) rho_s dzbk = morfac dt (alpha_t w_s (Ctk - p Cp) + Sb),
// the classes add up to dzb, and the mixing layer holds what it had plus
// its bed change plus what crossed its bottom:
//   delta p = delta1 pbk1 + dzbk + pbkx (delta - delta1 - dzb),
// with pbkx the old mixing layer where the bottom rose, layer 2 where it
// sank. Cases: deposition, erosion into layer 2, a thicker and a thinner
// mixing layer, a slope term.
TEST(Bedchangesort, SettledIterationClosesExnerAndLayerBalance) {
    struct row {
        const char* name;
        float delta1, delta;
        float ctk[3], sb[3];
        bool bottom_sinks;
    };
    const row rows[] = {
        {"deposition", 0.02f, 0.02f, {0.3f, 0.3f, 0.1f}, {0, 0, 0}, false},
        {"erosion", 0.02f, 0.02f, {0.02f, 0.01f, 0.0f}, {0, 0, 0}, true},
        {"thicker layer", 0.02f, 0.03f, {0.1f, 0.06f, 0.02f}, {0, 0, 0}, true},
        {"thinner layer", 0.03f, 0.02f, {0.1f, 0.06f, 0.02f}, {0, 0, 0}, false},
        {"slope term", 0.02f, 0.02f, {0.1f, 0.06f, 0.025f}, {1e-4f, -2e-4f, 0.0f}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        bed_case c = sort_cell(r.delta1, r.delta);
        for (int k = 1; k <= 3; ++k) {
            c.ss.Ctk(1, k) = r.ctk[k - 1];
            c.ss.Sb(1, k) = r.sb[k - 1];
        }
        ASSERT_GT(iterate_sort(c), 0);
        const double M = 100.0 * 10.0, A = 2650.0 * 0.6;
        const double dzb = c.ss.dzb(1);
        const double R = static_cast<double>(r.delta) - r.delta1 - dzb;
        EXPECT_EQ(R > 0.0, r.bottom_sinks);
        double sum = 0.0, psum = 0.0;
        for (int k = 1; k <= 3; ++k) {
            const double p = c.P(1)(1, k), dzbk = c.ss.dzbk(1, k);
            const double exner = M * (c.ss.wsfall(k) * (r.ctk[k - 1] - p * c.ss.CtstarP(1, k)) + r.sb[k - 1]);
            EXPECT_NEAR(A * dzbk, exner, 1e-4 * std::fabs(exner) + 1e-6) << k;
            const double px = r.bottom_sinks ? c.P(2)(1, k) : c.ss.pbk1(1, k);
            EXPECT_EQ(c.ss.pbkx(1, k), static_cast<float>(px)) << k;
            EXPECT_NEAR(r.delta * p, r.delta1 * c.ss.pbk1(1, k) + dzbk + px * R, 1e-7) << k;
            sum += dzbk;
            psum += p;
        }
        EXPECT_NEAR(sum, dzb, 1e-6 * std::fabs(dzb));
        EXPECT_NEAR(psum, 1.0, 1e-6);
        EXPECT_GT(std::fabs(dzb), 1e-5);  // the cases do move the bed
    }
}

// A class driven below zero (here by a slope term that takes more of it
// than the layer holds) is held at 1e-20 before the normalisation: no
// fraction reaches zero, every one stays in (0, 1] and they sum to 1. (The
// others then sum to more than 1, so the held class ends a little below
// 1e-20 after the normalisation.)
TEST(Bedchangesort, FractionsHeldAboveZero) {
    bed_case c = sort_cell(0.02f, 0.02f);
    for (int k = 1; k <= 3; ++k) c.ss.pbk1(1, k) = c.P(1)(1, k) = c.P(2)(1, k) = k == 3 ? 1e-6f : 0.5f;
    for (int k = 1; k <= 3; ++k) c.ss.Ctk(1, k) = c.ss.Ctkstar(1, k) = c.ss.CtstarP(1, k) * c.P(1)(1, k);
    c.ss.Sb(1, 3) = -0.01f;  // the slope term takes class 3 away
    c.ss.dzb(1) = 0.015f;    // the previous evaluation deposited
    c.sp.errpbk = 0.0f;
    bedchangesort(c.g, c.fs, c.fc, c.sp, c.ss);
    double sum = 0.0;
    for (int k = 1; k <= 3; ++k) {
        EXPECT_GT(c.P(1)(1, k), 0.0f) << k;
        EXPECT_LE(c.P(1)(1, k), 1.0f) << k;
        sum += c.P(1)(1, k);
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_LT(c.P(1)(1, 3), 1e-19f);
    EXPECT_GT(c.sp.errpbk, 0.0f);
}

// ---- layer stack -------------------------------------------------------

// Class content of the stack, sum over layers of db pbk, with layer 1 as
// given (thickness d1, fractions f1).
std::vector<double> content(bed_case& c, const mat1<float>& db, double d1, const mat1<float>& f1) {
    std::vector<double> s(static_cast<std::size_t>(c.sp.nsed), 0.0);
    for (int k = 1; k <= c.sp.nsed; ++k) {
        double v = d1 * f1(1, k);
        for (int l = 2; l <= c.sp.nlayers; ++l) v += static_cast<double>(db(1, l)) * c.P(l)(1, k);
        s[static_cast<std::size_t>(k - 1)] = v;
    }
    return s;
}

// One wet cell of two classes and five layers: the mixing layer 0.02 m
// thick before and after, layer 2 h0 thick, layers 3..5 0.1, 0.2, 0.3 m, the
// class-1 fractions 0.3, 0.6, 0.7, 0.8, 0.9 from the top; the step's bed
// change dzb with class 1 taking dzbk1 of it. The material crossing the
// bottom of the mixing layer has the old mixing layer's composition when
// the bottom rises, layer 2's when it sinks; the new mixing layer is what
// its balance gives.
bed_case layer_cell(float h0, float dzb, float dzbk1) {
    bed_case c(testgrid::cart_grid({.nx = 2, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 2, 5);
    const float thick[] = {0.02f, h0, 0.1f, 0.2f, 0.3f};
    const float a[] = {0.3f, 0.6f, 0.7f, 0.8f, 0.9f};
    for (int l = 1; l <= 5; ++l) {
        c.ss.db1(1, l) = c.ss.db(1, l) = thick[l - 1];
        c.P(l)(1, 1) = a[l - 1];
        c.P(l)(1, 2) = 1.0f - a[l - 1];
    }
    c.ss.pbk1(1, 1) = a[0];
    c.ss.pbk1(1, 2) = 1.0f - a[0];
    c.ss.dzb(1) = dzb;
    c.ss.dzbk(1, 1) = dzbk1;
    c.ss.dzbk(1, 2) = dzb - dzbk1;
    const float R = -dzb;
    for (int k = 1; k <= 2; ++k) {
        c.ss.pbkx(1, k) = R > 0.0f ? c.P(2)(1, k) : c.ss.pbk1(1, k);
        c.P(1)(1, k) = (0.02f * c.ss.pbk1(1, k) + c.ss.dzbk(1, k) + c.ss.pbkx(1, k) * R) / 0.02f;
    }
    return c;
}

// The stack after the step: layer 2 kept between the thickness limits
// (bounds inclusive) by merging, splitting and new layers, and every
// class's content changed by exactly its bed change.
TEST(Bedgrad, LayerStackCasesKeepEveryClass) {
    struct row {
        const char* name;
        float h0, dzb, dzbk1, lmin;
        float db[5];              // expected thicknesses, layers 1..5
        int top_from, next_from;  // layers 2 and 3: 0 mixed, -1 the deposit (pbkx), l old layer l
    };
    const row rows[] = {
        // 0.49 m + 0.02 m: 0.51 m is split into two layers of 0.255 m; the two
        // lowest layers merge.
        {"split", 0.49f, 0.02f, 0.012f, 0.01f, {0.02f, 0.255f, 0.255f, 0.1f, 0.5f}, 0, 2},
        // 0.49 m + 0.03 m: the deposit becomes a layer of its own.
        {"new layer", 0.49f, 0.03f, 0.01f, 0.01f, {0.02f, 0.03f, 0.49f, 0.1f, 0.5f}, -1, 2},
        // A deposit of exactly the new-layer thickness is split, not made a layer.
        {"at new-layer limit", 0.48f, 0.025f, 0.01f, 0.01f, {0.02f, 0.2525f, 0.2525f, 0.1f, 0.5f}, 0, 2},
        // Layer 2 reaching exactly the maximum or the minimum stays layer 2.
        {"at maximum", 0.375f, 0.125f, 0.05f, 0.01f, {0.02f, 0.5f, 0.1f, 0.2f, 0.3f}, 0, 3},
        {"at minimum", 0.125f, -0.0625f, -0.04f, 0.0625f, {0.02f, 0.0625f, 0.1f, 0.2f, 0.3f}, 0, 3},
        {"absorbs deposit", 0.2f, 0.01f, 0.004f, 0.01f, {0.02f, 0.21f, 0.1f, 0.2f, 0.3f}, 0, 3},
        // Eroded below the minimum: layer 2 merges with layer 3, the bottom
        // layer is split into two halves.
        {"thin merges", 0.02f, -0.015f, -0.01f, 0.01f, {0.02f, 0.105f, 0.2f, 0.15f, 0.15f}, 0, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        bed_case c = layer_cell(r.h0, r.dzb, r.dzbk1);
        c.sp.layer_min_thick = r.lmin;
        std::vector<mat1<float>> before = c.ss.pbk;
        const std::vector<double> c0 = content(c, c.ss.db1, 0.02, c.ss.pbk1);
        bedgrad(c.g, c.fs, c.sp, c.ss);
        for (int l = 1; l <= 5; ++l) EXPECT_NEAR(c.ss.db(1, l), r.db[l - 1], 1e-6f) << "layer " << l;
        const std::vector<double> c1 = content(c, c.ss.db, 0.02, c.P(1));
        for (int k = 1; k <= 2; ++k) {
            EXPECT_NEAR(c1[k - 1] - c0[k - 1], c.ss.dzbk(1, k), 2e-7) << "class " << k;
            for (int l = 1; l <= 5; ++l) {
                EXPECT_GE(c.P(l)(1, k), 0.0f) << "layer " << l;
            }
        }
        for (int l = 1; l <= 5; ++l) EXPECT_NEAR(c.P(l)(1, 1) + c.P(l)(1, 2), 1.0f, 1e-6f) << "layer " << l;
        const auto from = [&](int src) { return src == -1 ? c.ss.pbkx(1, 1) : before[src - 1](1, 1); };
        if (r.top_from != 0) {
            EXPECT_EQ(c.P(2)(1, 1), from(r.top_from));
        }
        EXPECT_EQ(c.P(3)(1, 1), from(r.next_from));
        if (std::string(r.name) == "thin merges") {
            EXPECT_EQ(c.P(4)(1, 1), before[4](1, 1));
            EXPECT_EQ(c.P(5)(1, 1), before[4](1, 1));
        }
        if (std::string(r.name) == "split" || std::string(r.name) == "new layer") {
            // the two lowest layers merged: 0.2 m of 0.8 and 0.3 m of 0.9
            EXPECT_NEAR(c.P(5)(1, 1), (0.2 * 0.8 + 0.3 * 0.9) / 0.5, 1e-6);
            EXPECT_EQ(c.P(4)(1, 1), before[2](1, 1));
        }
    }
}

// A dry cell without a bed change gets back every thickness of the start
// of the step, the mixing layer's too, and keeps its fractions; one that
// dried in the step with a deposit on its bed (the load its water held)
// takes it into its stack as a wet cell takes the same change, each
// class's content growing by its share.
TEST(Bedgrad, DryCellKeepsItsStackUnlessItTookADeposit) {
    {
        SCOPED_TRACE("dry, no bed change");
        bed_case c = layer_cell(0.49f, 0.0f, 0.0f);
        c.fs.iwet(1) = 0;
        c.ss.db(1, 1) = 0.05f;
        const std::vector<mat1<float>> before = c.ss.pbk;
        bedgrad(c.g, c.fs, c.sp, c.ss);
        for (int l = 1; l <= 5; ++l) EXPECT_EQ(c.ss.db(1, l), c.ss.db1(1, l)) << l;
        for (int l = 1; l <= 5; ++l)
            for (int k = 1; k <= 2; ++k) EXPECT_EQ(c.P(l)(1, k), before[l - 1](1, k));
    }
    {
        SCOPED_TRACE("dried with a deposit");
        bed_case dry = layer_cell(0.49f, 0.03f, 0.01f), wet = layer_cell(0.49f, 0.03f, 0.01f);
        dry.fs.iwet(1) = 0;
        const std::vector<double> c0 = content(dry, dry.ss.db1, 0.02, dry.ss.pbk1);
        bedgrad(dry.g, dry.fs, dry.sp, dry.ss);
        bedgrad(wet.g, wet.fs, wet.sp, wet.ss);
        const std::vector<double> c1 = content(dry, dry.ss.db, 0.02, dry.P(1));
        for (int k = 1; k <= 2; ++k)
            EXPECT_NEAR(c1[k - 1] - c0[k - 1], dry.ss.dzbk(1, k), 2e-7) << "class " << k;
        for (int l = 1; l <= 5; ++l) {
            EXPECT_EQ(dry.ss.db(1, l), wet.ss.db(1, l)) << l;
            for (int k = 1; k <= 2; ++k) EXPECT_EQ(dry.P(l)(1, k), wet.P(l)(1, k)) << l;
        }
    }
}

// What a cell's bed holds at the start of the step, of all classes and of
// each: the layers from the top down (the mixing layer with its fractions of
// the start of the step), no deeper than a hard bottom. The cell of
// layer_cell: 0.02, 0.2, 0.1, 0.2 and 0.3 m of class-1 fractions 0.3, 0.6,
// 0.7, 0.8, 0.9.
TEST(BedSandHeld, TheLayersDownToTheHardBottom) {
    struct row {
        const char* name;
        float below_bed;  // hard bottom below the bed (m), or -1 none
        double sand, class1;
    };
    const row rows[] = {
        {"no hard bottom", -1.0f, 0.82, 0.02 * 0.3 + 0.2 * 0.6 + 0.1 * 0.7 + 0.2 * 0.8 + 0.3 * 0.9},
        {"hard bottom in layer 3", 0.27f, 0.27, 0.02 * 0.3 + 0.2 * 0.6 + 0.05 * 0.7},
        {"on the hard bottom", 0.0f, 0.0, 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        bed_case c = layer_cell(0.2f, 0.0f, 0.0f);
        if (r.below_bed >= 0.0f) {
            c.ss.hb_cells = {1};
            c.ss.hb_zb(1) = c.ss.zb1(1) - r.below_bed;
        }
        bed_sand_held(c.g, c.sp, c.ss);
        EXPECT_NEAR(c.ss.sand_held(1), r.sand, 1e-6);
        EXPECT_NEAR(c.ss.class_held(1, 1), r.class1, 1e-6);
        EXPECT_NEAR(c.ss.class_held(1, 1) + c.ss.class_held(1, 2), r.sand, 1e-6);
    }
}

// A mixing layer whose bottom sinks through layer 2 in one step takes the
// top of the layers beneath in their order, the mixing layer and layer 2 on
// take what that leaves, and every class's content changes by just its bed
// change; a bed that gives all its sand keeps empty layers, its mixing
// layer too. Erosion of each class in the share crossing the bottom, from
// the cell of layer_cell (layer 2 0.05 m; 0.1, 0.2 and 0.3 m beneath).
TEST(Bedgrad, SinkingThroughLayerTwoTakesTheLayersInTheirOrder) {
    struct row {
        const char* name;
        float dzb;
        float db[5];  // thicknesses after the step, layers 1..5
    };
    const row rows[] = {
        // 0.05 of layer 2 and 0.05 of layer 3; layers 4, 5 move up and the
        // last splits into two
        {"into layer 3", -0.1f, {0.02f, 0.05f, 0.2f, 0.15f, 0.15f}},
        // 0.005 m left of layer 4 merges with layer 5; the 0.305 m are four layers
        {"to the bottom of layer 4", -0.345f, {0.02f, 0.07625f, 0.07625f, 0.07625f, 0.07625f}},
        // the sand beneath runs out: the mixing layer is what is left
        {"all but the mixing layer", -0.65f, {0.02f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"all of it", -0.67f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        bed_case c = layer_cell(0.05f, 0.0f, 0.0f);
        bed_sand_held(c.g, c.sp, c.ss);
        const std::vector<double> c0 = content(c, c.ss.db1, 0.02, c.ss.pbk1);
        // what crosses the bottom, erosion of each class in its share
        const double sunk = std::min(-static_cast<double>(r.dzb), 0.65);
        double want[2] = {0.0, 0.0}, left = sunk;
        for (int l = 2; l <= 5 && left > 0.0; ++l) {
            const double t = std::min(left, static_cast<double>(c.ss.db1(1, l)));
            want[0] += t * c.P(l)(1, 1);
            want[1] += t * c.P(l)(1, 2);
            left -= t;
        }
        // from the mixing layer itself, beyond the sand beneath
        const double from_top = -static_cast<double>(r.dzb) - sunk;
        want[0] += from_top * 0.3;
        want[1] += from_top * 0.7;
        c.ss.dzbk(1, 1) = static_cast<float>(-want[0]);
        c.ss.dzbk(1, 2) = static_cast<float>(-want[1]);
        c.ss.dzb(1) = c.ss.dzbk(1, 1) + c.ss.dzbk(1, 2);
        mixing_layer_content(c.g, c.fs, c.sp, c.ss);
        bedgrad(c.g, c.fs, c.sp, c.ss);
        for (int l = 1; l <= 5; ++l) EXPECT_NEAR(c.ss.db(1, l), r.db[l - 1], 2e-6f) << "layer " << l;
        const std::vector<double> c1 = content(c, c.ss.db, c.ss.db(1, 1), c.P(1));
        for (int k = 1; k <= 2; ++k) {
            EXPECT_NEAR(c1[k - 1] - c0[k - 1], c.ss.dzbk(1, k), 2e-6) << "class " << k;
            for (int l = 1; l <= 5; ++l) EXPECT_GE(c.P(l)(1, k), 0.0f) << "layer " << l;
        }
        // the mixing layer keeps its composition: each class went in its share
        if (c.ss.db(1, 1) > 0.0f) {
            EXPECT_NEAR(c.P(1)(1, 1), 0.3f, 1e-5f);
        }
    }
}

}  // namespace
}  // namespace qel
