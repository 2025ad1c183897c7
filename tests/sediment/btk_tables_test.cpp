// Tables of the suspended-load correction factor: the published check rows,
// the look-ups on and between nodes and outside the axes, and the shape the
// physics asks for (a uniform concentration moves with the mean current, a
// concentration held near the bed moves slower).
#include "sediment/btk_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qel {
namespace {

const btk_tables& exp_tables() {
    static const btk_tables t = [] {
        btk_tables b;
        btk_tables_init(1, b);
        return b;
    }();
    return t;
}
const btk_tables& rouse_tables() {
    static const btk_tables t = [] {
        btk_tables b;
        btk_tables_init(2, b);
        return b;
    }();
    return t;
}

TEST(BtkTables, AxesOfTheSelectedProfile) {
    const btk_tables& e = exp_tables();
    EXPECT_EQ(e.btk_nx, 120);
    EXPECT_EQ(e.btk_ny_exp, 100);
    EXPECT_EQ(e.btk_ny_rouse, 0);
    EXPECT_FLOAT_EQ(e.btk_y0_exp + 99 * e.btk_dy_exp, 100.0f);
    const btk_tables& r = rouse_tables();
    EXPECT_EQ(r.btk_ny_rouse, 100);
    EXPECT_EQ(r.btk_ny_exp, 0);
    EXPECT_FLOAT_EQ(r.btk_y0_rouse + 99 * r.btk_dy_rouse, 4.951f);
    EXPECT_EQ(r.beta_tab.size1(), 120u);
    EXPECT_EQ(r.beta_tab.size2(), 100u);
}

TEST(BtkTables, CheckRows) {
    const int cols[] = {1, 2, 5, 10, 20, 50, 100};
    struct row {
        int i;
        std::vector<float> exp, rouse;
    };
    const std::vector<row> rows = {
        {1,
         {0.999f, 0.966f, 0.873f, 0.777f, 0.683f, 0.567f, 0.492f},
         {0.998f, 0.988f, 0.950f, 0.865f, 0.633f, 0.423f, 0.414f}},
        {10,
         {1.000f, 0.980f, 0.878f, 0.783f, 0.706f, 0.635f, 0.601f},
         {1.000f, 1.000f, 0.973f, 0.917f, 0.811f, 0.648f, 0.595f}},
        {50,
         {1.000f, 1.000f, 0.970f, 0.898f, 0.849f, 0.814f, 0.800f},
         {1.000f, 1.000f, 1.000f, 1.000f, 0.959f, 0.873f, 0.829f}},
        {100,
         {1.000f, 1.000f, 1.000f, 1.000f, 0.982f, 0.958f, 0.950f},
         {1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 0.979f}},
        {120,
         {1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 0.999f},
         {1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f}},
    };
    for (const row& r : rows) {
        for (int c = 0; c < 7; ++c) {
            EXPECT_NEAR(exp_tables().beta_tab(r.i, cols[c]), r.exp[static_cast<std::size_t>(c)], 5e-4)
                << r.i << " " << cols[c];
            EXPECT_NEAR(rouse_tables().beta_tab(r.i, cols[c]), r.rouse[static_cast<std::size_t>(c)], 5e-4)
                << r.i << " " << cols[c];
        }
    }
    EXPECT_FLOAT_EQ(rouse_tables().beta_tab(7, 2), 0.999f);
    for (int i = 116; i <= 120; ++i)
        for (int j = 1; j <= 100; ++j) EXPECT_FLOAT_EQ(rouse_tables().beta_tab(i, j), 1.0f) << i << " " << j;
}

TEST(BtkTables, LookUpsOnAndBetweenNodes) {
    EXPECT_NEAR(btk_table_exp(exp_tables(), 1.0e-4f, 0.01f), 0.999f, 1e-6);
    EXPECT_NEAR(btk_table_exp(exp_tables(), 0.005f, 49.5f), 0.814f, 5e-4);
    EXPECT_NEAR(btk_table_exp(exp_tables(), 1.5e-4f, 0.01f), 0.9995f, 1e-5);
    for (float x : {0.0117f, 0.0119f, 0.012f})
        for (float r : {0.001f, 0.5f, 2.0f, 4.951f})
            EXPECT_NEAR(btk_table_rouse(rouse_tables(), x, r), 1.0f, 1e-6) << x << " " << r;
    // Bilinear inside a cell: the mean of the four corners at its centre.
    const mat1<float>& b = exp_tables().beta_tab;
    const float centre = 0.25f * (b(20, 30) + b(21, 30) + b(20, 31) + b(21, 31));
    EXPECT_NEAR(btk_table_exp(exp_tables(), 20.5e-4f, 0.01f + 29.5f * 1.01f), centre, 1e-5);
}

// A nearly uniform concentration (y or R near 0) moves with the depth-mean
// current; the more the sediment is held near the bed, where the current is
// slow (larger y or R), the smaller the factor.
TEST(BtkTables, ProfileShapes) {
    for (const btk_tables* t : {&exp_tables(), &rouse_tables()}) {
        for (int i = 1; i <= 120; ++i) {
            EXPECT_NEAR(t->beta_tab(i, 1), 1.0f, 0.002f) << i;
            for (int j = 1; j <= 100; ++j) {
                const float v = t->beta_tab(i, j);
                EXPECT_GE(v, 0.414f);
                EXPECT_LE(v, 1.0f);
                // The one held entry (Rouse, 7, 2) is excepted from the order in y.
                const bool held = t == &rouse_tables() && i == 7 && j == 2;
                if (j < 100 && !held) {
                    EXPECT_LE(t->beta_tab(i, j + 1), v) << i << " " << j;
                }
            }
        }
    }
}

TEST(BtkTables, LookUpsOutsideTheAxesHoldTheEndEntries) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const mat1<float>& be = exp_tables().beta_tab;
    const mat1<float>& br = rouse_tables().beta_tab;
    EXPECT_FLOAT_EQ(btk_table_exp(exp_tables(), 1.0e-6f, 1.0e4f), be(1, 100));
    EXPECT_FLOAT_EQ(btk_table_exp(exp_tables(), -1.0f, -5.0f), be(1, 1));
    EXPECT_FLOAT_EQ(btk_table_exp(exp_tables(), 0.5f, 1.0e4f), be(120, 100));
    EXPECT_FLOAT_EQ(btk_table_rouse(rouse_tables(), 1.0e-6f, 50.0f), br(1, 100));
    EXPECT_FLOAT_EQ(btk_table_rouse(rouse_tables(), 0.003f, -1.0f),
                    btk_table_rouse(rouse_tables(), 0.003f, 0.001f));
    for (float x : {nan, -1.0f, 0.0f, 1.0e-6f, 0.005f, 0.5f, 1.0e6f}) {
        for (float y : {nan, -10.0f, 0.0f, 3.0f, 200.0f, 1.0e4f, 1.0e30f}) {
            for (float v : {btk_table_exp(exp_tables(), x, y), btk_table_rouse(rouse_tables(), x, y)}) {
                EXPECT_GE(v, 0.414f) << x << " " << y;
                EXPECT_LE(v, 1.0f) << x << " " << y;
            }
        }
    }
}

}  // namespace
}  // namespace qel
