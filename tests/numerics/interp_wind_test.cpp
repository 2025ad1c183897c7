// Wind-grid coefficients and the curvilinear evaluators: containing cells
// and their weights, the widening window search, targets outside the grid,
// and the validity rules of the corner values.
#include "numerics/interp_wind.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

#include "control/messages.hpp"
#include "der_test_grids.hpp"

namespace qel {
namespace {

// A wind grid of ni x nj points; shape(i, j, x, y) places each point.
struct wind_grid {
    int ni, nj;
    mat1<float> X, Y;
    template <class Shape>
    wind_grid(int ni_, int nj_, Shape&& shape) : ni(ni_), nj(nj_), X(ni_, nj_), Y(ni_, nj_) {
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) shape(i, j, X(i, j), Y(i, j));
    }
};

wind_grid rect_grid() {
    return wind_grid(5, 4, [](int i, int j, float& x, float& y) {
        x = 10.0f * (i - 1);
        y = 10.0f * (j - 1);
    });
}

// A curved grid: a fan of rows bent around a centre, with uneven spacing.
wind_grid curved_grid(int ni, int nj) {
    return wind_grid(ni, nj, [](int i, int j, float& x, float& y) {
        const float r = 100.0f + 6.0f * j + 0.3f * j * j;
        const float a = 0.02f * i + 0.0004f * i * i;
        x = 1000.0f + r * std::cos(a) + 0.5f * std::sin(1.3f * i * j);
        y = 2000.0f + r * std::sin(a);
    });
}

struct coef {
    mat1<int> ij;
    mat1<float> w;
    explicit coef(int n) : ij(2, static_cast<std::size_t>(n), 0), w(4, static_cast<std::size_t>(n), 0.0f) {}
};

// Console text of a call.
template <class F>
std::string console(F&& f) {
    std::ostringstream cap;
    auto* old = std::cout.rdbuf(cap.rdbuf());
    f();
    std::cout.rdbuf(old);
    return cap.str();
}

struct wind_log : ::testing::Test {
    std::filesystem::path dir = dertest::fresh_dir("wind");
    std::string old = diag_file();
    void SetUp() override { diag_set_file((dir / "QEL_DIAG.txt").string()); }
    void TearDown() override {
        diag_set_file(old);
        std::filesystem::remove_all(dir);
    }
};

TEST(interp_coef_wind2flow, CellCentreQuarterEachDataPointWeightOne) {
    const wind_grid g = rect_grid();
    vec1<float> x{15.0f, 20.0f, 20.0f, 40.0f}, y{15.0f, 10.0f, 15.0f, 30.0f};
    coef c(4);
    interp_coef_wind2flow(g.ni, g.nj, g.X, g.Y, 4, 4, x, y, c.ij, c.w);
    EXPECT_EQ(c.ij(1, 1), 2);
    EXPECT_EQ(c.ij(2, 1), 2);
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(c.w(k, 1), 0.25f, 1e-6f);
    // a data point: weight 1 on that point, whichever cell holds it
    mat1<float> f(5, 4);
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 5; ++i) f(i, j) = 3.0f * i - 2.0f * j;
    vec1<float> out(4, 0.0f);
    interp_scal_curv2tel(5, 4, 4, 4, c.ij, c.w, curv_validity{-9999.0f, -100.0f, 100.0f, 0.0f}, f, out);
    EXPECT_NEAR(out(2), f(3, 2), 1e-5f);
    EXPECT_NEAR(out(4), f(5, 4), 1e-5f);  // the far corner of the grid
    // on the edge shared by two cells: either cell gives the same value
    EXPECT_NEAR(out(3), 0.5f * (f(3, 2) + f(3, 3)), 1e-5f);
}

TEST_F(wind_log, OutsideTargetWarnsOnceAndTakesTheNearestPointShortOfTheLastRowAndColumn) {
    const wind_grid g = rect_grid();
    // beyond the north-east corner: nearest point (5, 4), but the fall-back
    // leaves out the last row and column
    vec1<float> x{15.0f, 80.0f}, y{15.0f, 50.0f};
    coef c(2);
    const std::string text = console([&] { interp_coef_wind2flow(g.ni, g.nj, g.X, g.Y, 2, 2, x, y, c.ij, c.w); });
    EXPECT_EQ(text, "\nWARNING: No wind grid cell found for:\n   Cell= 2 , x= 80.0 m, y= 50.0 m\n  Using nearest neighbor\n\n");
    EXPECT_EQ(c.ij(1, 2), 4);
    EXPECT_EQ(c.ij(2, 2), 3);
    EXPECT_EQ(c.w(1, 2), 1.0f);
    EXPECT_EQ(c.w(2, 2) + c.w(3, 2) + c.w(4, 2), 0.0f);
}

TEST(interp_coef_wind2flow, GeneralQuadrilateralsAreTestedAgainstTheirTrueArea) {
    // one cell: a kite (0,0) (10,0) (14,14) (0,10)
    wind_grid g(2, 2, [](int i, int j, float& x, float& y) {
        const float px[2][2] = {{0, 0}, {10, 14}}, py[2][2] = {{0, 10}, {0, 14}};
        x = px[i - 1][j - 1];
        y = py[i - 1][j - 1];
    });
    vec1<float> x{11.0f, 12.5f}, y{11.0f, 5.0f};
    coef c(2);
    const std::string text = console([&] { interp_coef_wind2flow(2, 2, g.X, g.Y, 2, 2, x, y, c.ij, c.w); });
    EXPECT_EQ(c.ij(1, 1), 1);  // inside the kite, outside its parallelogram
    float s = 0;
    for (int k = 1; k <= 4; ++k) s += c.w(k, 1);
    EXPECT_NEAR(s, 1.0f, 1e-5f);
    EXPECT_NE(text.find("Cell= 2"), std::string::npos) << "beyond the kite's side";
}

// Reference: the window search as described, scanning each window in full.
void reference(const wind_grid& g, const vec1<float>& x, const vec1<float>& y, mat1<int>& ij, mat1<float>& w) {
    auto area = [](float x1, float y1, float x2, float y2, float x3, float y3) {
        return 0.5f * std::fabs(x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
    };
    int i0 = 1, i1 = g.ni - 1, j0 = 1, j1 = g.nj - 1;
    for (int k = 1; k <= static_cast<int>(x.size()); ++k) {
        for (;;) {
            bool found = false;
            for (int i = i0; i <= i1 && !found; ++i)
                for (int j = j0; j <= j1 && !found; ++j) {
                    // areas on coordinates shifted by the cell's smallest corner x and y
                    const float x0 = std::min({g.X(i, j), g.X(i + 1, j), g.X(i + 1, j + 1), g.X(i, j + 1)});
                    const float y0 = std::min({g.Y(i, j), g.Y(i + 1, j), g.Y(i + 1, j + 1), g.Y(i, j + 1)});
                    auto X = [&](int p, int q) { return g.X(p, q) - x0; };
                    auto Y = [&](int p, int q) { return g.Y(p, q) - y0; };
                    const float px = x(k) - x0, py = y(k) - y0;
                    const float S = area(X(i, j), Y(i, j), X(i + 1, j), Y(i + 1, j), X(i + 1, j + 1), Y(i + 1, j + 1)) +
                                    area(X(i, j), Y(i, j), X(i + 1, j + 1), Y(i + 1, j + 1), X(i, j + 1), Y(i, j + 1));
                    const float a1 = area(px, py, X(i, j), Y(i, j), X(i + 1, j), Y(i + 1, j));
                    const float a2 = area(px, py, X(i + 1, j), Y(i + 1, j), X(i + 1, j + 1), Y(i + 1, j + 1));
                    const float a3 = area(px, py, X(i + 1, j + 1), Y(i + 1, j + 1), X(i, j + 1), Y(i, j + 1));
                    const float a4 = area(px, py, X(i, j + 1), Y(i, j + 1), X(i, j), Y(i, j));
                    if (!(a1 + a2 + a3 + a4 < 1.001f * S)) continue;
                    const float xi = a4 / (a2 + a4), eta = a1 / (a1 + a3);
                    ij(1, k) = i, ij(2, k) = j;
                    w(1, k) = (1 - eta) * (1 - xi), w(2, k) = (1 - eta) * xi, w(3, k) = eta * (1 - xi), w(4, k) = eta * xi;
                    i0 = std::max(i - 1, 1), i1 = std::min(i + 1, g.ni - 1);
                    j0 = std::max(j - 1, 1), j1 = std::min(j + 1, g.nj - 1);
                    found = true;
                }
            if (found) break;
            if (i0 == 1 && j0 == 1 && i1 == g.ni - 1 && j1 == g.nj - 1) break;  // the nearest-point case: not drawn here
            i0 = std::max(i0 - 1, 1), i1 = std::min(i1 + 1, g.ni - 1);
            j0 = std::max(j0 - 1, 1), j1 = std::min(j1 + 1, g.nj - 1);
        }
    }
}

TEST(interp_coef_wind2flow, CurvedGridAgreesWithTheWideningWindowSearch) {
    const wind_grid g = curved_grid(40, 30);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick_i(1, 38), pick_j(1, 28);
    std::uniform_real_distribution<float> frac(0.02f, 0.98f);
    const int n = 1500;
    vec1<float> x(n), y(n);
    int ci = 10, cj = 10;
    for (int k = 1; k <= n; ++k) {
        // mostly near the previous target, now and then a jump across the grid
        if (k % 37 == 0) {
            ci = pick_i(rng), cj = pick_j(rng);
        } else {
            ci = std::clamp(ci + (k % 3) - 1, 1, 38);
            cj = std::clamp(cj + (k % 5 == 0), 1, 28);
        }
        // a point inside cell (ci, cj) by its bilinear map
        const float s = frac(rng), t = frac(rng);
        x(k) = (1 - s) * (1 - t) * g.X(ci, cj) + s * (1 - t) * g.X(ci + 1, cj) + s * t * g.X(ci + 1, cj + 1) +
               (1 - s) * t * g.X(ci, cj + 1);
        y(k) = (1 - s) * (1 - t) * g.Y(ci, cj) + s * (1 - t) * g.Y(ci + 1, cj) + s * t * g.Y(ci + 1, cj + 1) +
               (1 - s) * t * g.Y(ci, cj + 1);
    }
    // some on data points and shared edges, where several cells qualify
    x(100) = g.X(7, 7), y(100) = g.Y(7, 7);
    x(101) = 0.5f * (g.X(20, 5) + g.X(20, 6)), y(101) = 0.5f * (g.Y(20, 5) + g.Y(20, 6));
    coef c(n), r(n);
    interp_coef_wind2flow(g.ni, g.nj, g.X, g.Y, n, n, x, y, c.ij, c.w);
    reference(g, x, y, r.ij, r.w);
    for (int k = 1; k <= n; ++k) {
        ASSERT_EQ(c.ij(1, k), r.ij(1, k)) << k;
        ASSERT_EQ(c.ij(2, k), r.ij(2, k)) << k;
        for (int q = 1; q <= 4; ++q) ASSERT_EQ(c.w(q, k), r.w(q, k)) << k;
    }
}

TEST_F(wind_log, LocalSearchRotatesTheTargetAndReportsEveryWidening) {
    const wind_grid g = wind_grid(8, 8, [](int i, int j, float& x, float& y) {
        x = -20.0f + 5.0f * (i - 1);
        y = -20.0f + 5.0f * (j - 1);
    });
    // theta = 90: local (1, 0) is the map point (0, 1); local (12, -12) is (12, 12)
    vec1<float> xc{1.0f, 0.0f, 12.0f, 99.0f}, yc{0.0f, 0.0f, -12.0f, 0.0f};
    vec1<int> list{1, 3, 4};
    coef c(4);
    const std::string text =
        console([&] { wind_cell_search(8, 8, g.X, g.Y, 4, 0.0, 0.0, 90.0f, xc, yc, 3, list, c.ij, c.w); });
    EXPECT_EQ(c.ij(1, 1), 4);  // x from 0 to 5
    EXPECT_EQ(c.ij(2, 1), 5);  // y from 0 to 5 holds y = 1
    EXPECT_EQ(c.ij(1, 2), 0);  // not listed
    EXPECT_EQ(c.ij(1, 3), 7);
    EXPECT_EQ(c.ij(2, 3), 7);
    EXPECT_EQ(c.ij(1, 4), 0);  // outside: nothing stored
    // from the window 3..5 x 4..6 around (4, 5): two widenings reach (7, 7);
    // then from 6..7 x 6..7 five widenings reach the whole grid for the last
    // (free-form lines: one leading blank, one blank between items)
    const std::string expect =
        "   Expanding search:  2 6 3 7\n   Expanding search:  1 7 2 7\n"
        "   Expanding search:  5 7 5 7\n   Expanding search:  4 7 4 7\n   Expanding search:  3 7 3 7\n"
        "   Expanding search:  2 7 2 7\n   Expanding search:  1 7 1 7\n"
        "   No wind grid cell found for QEL cell i,x,y =  4 ";
    EXPECT_EQ(text.substr(0, expect.size()), expect);
    EXPECT_EQ(text.substr(text.size() - 6), " 99.0\n");
}

TEST_F(wind_log, MapCoordinatesOfMillionsOfMetresKeepPointsInsideTheirCells) {
    // 40 m x 55 m wind cells around (5e5, 4e6): a single-precision area of
    // the unshifted coordinates misses the 0.1 % tolerance by far
    const wind_grid g(60, 50, [](int i, int j, float& x, float& y) {
        x = static_cast<float>(5.0e5 + 40.0 * i + 3.0 * std::sin(0.05 * j));
        y = static_cast<float>(4.0e6 + 55.0 * j + 2.0 * std::cos(0.07 * i));
    });
    const int n = 2000;
    vec1<float> x(n), y(n);
    mat1<float> f(60, 50);
    auto lin = [](double a, double b) { return static_cast<float>(0.01 * (a - 5.0e5) - 0.02 * (b - 4.0e6)); };
    for (int j = 1; j <= 50; ++j)
        for (int i = 1; i <= 60; ++i) f(i, j) = lin(g.X(i, j), g.Y(i, j));
    for (int k = 1; k <= n; ++k) {
        x(k) = static_cast<float>(5.0e5 + 50.0 + 2250.0 * std::fmod(0.618034 * k, 1.0));
        y(k) = static_cast<float>(4.0e6 + 60.0 + 2600.0 * std::fmod(0.7548777 * k, 1.0));
    }
    coef c(n);
    const std::string text = console([&] { interp_coef_wind2flow(60, 50, g.X, g.Y, n, n, x, y, c.ij, c.w); });
    EXPECT_EQ(text, "");
    vec1<float> out(n);
    interp_scal_curv2tel(60, 50, n, n, c.ij, c.w, curv_validity{-9999.0f, -100.0f, 100.0f, 0.0f}, f, out);
    for (int k = 1; k <= n; ++k) {
        ASSERT_NE(c.ij(1, k), 0) << k;
        // nearly parallelogram cells: the weights are close to bilinear
        EXPECT_NEAR(out(k), lin(x(k), y(k)), 0.02f) << k;
    }
}

TEST(interp_scal_curv2tel, UndefinedAndOutOfRangeCornersDropOut) {
    mat1<int> ij(2, 1);
    mat1<float> w(4, 1);
    ij(1, 1) = 1, ij(2, 1) = 1;
    w(1, 1) = 0.1f, w(2, 1) = 0.2f, w(3, 1) = 0.3f, w(4, 1) = 0.4f;
    const curv_validity wind{-9999.0f, -100.0f, 100.0f, 0.0f};
    struct field_case {
        const char* what;
        float f[4];  // corners (1,1) (2,1) (1,2) (2,2)
        float expect;
    };
    for (const field_case& c : {
             field_case{"all valid", {1, 2, 3, 4}, 3.0f},
             field_case{"one undefined", {1, 2, 3, -9999.0005f}, (0.1f + 0.4f + 0.9f) / 0.6f},
             // both ends of the range count, a value beyond either does not
             field_case{"exactly at the upper bound", {1, 2, 3, 100.0f}, 0.1f + 0.4f + 0.9f + 40.0f},
             field_case{"exactly at the lower bound", {-100.0f, 2, 3, 4}, -10.0f + 0.4f + 0.9f + 1.6f},
             field_case{"just above the upper bound", {1, 2, 3, 100.01f}, (0.1f + 0.4f + 0.9f) / 0.6f},
             field_case{"just below the lower bound", {-100.01f, 2, 3, 4}, (0.4f + 0.9f + 1.6f) / 0.9f},
             field_case{"none valid", {-9999, 200, -9999, 101}, 0.0f},
         }) {
        mat1<float> f(2, 2);
        f(1, 1) = c.f[0], f(2, 1) = c.f[1], f(1, 2) = c.f[2], f(2, 2) = c.f[3];
        vec1<float> out(1, -5.0f), out2(1, -5.0f);
        interp_scal_curv2tel(2, 2, 1, 1, ij, w, wind, f, out);
        EXPECT_NEAR(out(1), c.expect, 1e-5f) << c.what;
        interp_curv2pts(2, 2, 1, ij, w, wind, f, out2);
        EXPECT_EQ(out2(1), out(1)) << c.what;
    }
}

TEST(interp_scal_curv2tel, NoCellOrTinyWeightGivesTheDefault) {
    const curv_validity pres{-9999.0f, 100000.0f, 110000.0f, -9999.0f};
    mat1<float> f(2, 2, 101325.0f);
    mat1<int> ij(2, 2, 0);
    mat1<float> w(4, 2, 0.0f);
    ij(1, 2) = 1, ij(2, 2) = 1;
    w(1, 2) = 1e-6f;
    vec1<float> out(2, 0.0f);
    interp_scal_curv2tel(2, 2, 2, 2, ij, w, pres, f, out);
    EXPECT_EQ(out(1), -9999.0f);
    EXPECT_EQ(out(2), -9999.0f);
}

// The pressure's departure from the ambient pressure on the targets keeps
// differences far below the rounding of the absolute pressure in single
// precision (1/128 Pa near 1e5 Pa), which a gradient over cells of 100 m
// cannot afford; the corners count as in the absolute interpolation, which
// it meets to a few of those roundings.
TEST(interp_scal_curv2tel_departure, KeepsSmallDifferencesOfAPressureNearItsAmbientValue) {
    const float amb = 101325.0f;
    const curv_validity pres{-9999.0f, 100000.0f, 110000.0f, -9999.0f};
    const int n = 11;
    mat1<int> ij(2, n, 1);
    mat1<float> w(4, n);
    // Targets along the grid cell at s = 0 .. 1 (a quarter of the way up):
    // the field p = amb + 0.25 s.
    for (int k = 1; k <= n; ++k) {
        const float s = 0.1f * static_cast<float>(k - 1);
        w(1, k) = (1.0f - s) * 0.75f, w(2, k) = s * 0.75f, w(3, k) = (1.0f - s) * 0.25f, w(4, k) = s * 0.25f;
    }
    mat1<float> f(2, 2, amb);
    f(2, 1) = f(2, 2) = amb + 0.25f;
    vec1<float> dep(n), abs(n);
    interp_scal_curv2tel_departure(n, ij, w, pres, f, amb, dep);
    interp_scal_curv2tel(2, 2, n, n, ij, w, pres, f, abs);
    for (int k = 1; k <= n; ++k) {
        const double s = 0.1 * (k - 1);
        EXPECT_NEAR(dep(k), 0.25 * s, 1e-6) << k;
        EXPECT_NEAR(abs(k) - amb, dep(k), 4.0 / 128.0) << k;
        if (k > 1) {
            EXPECT_NEAR(dep(k) - dep(k - 1), 0.025, 1e-6) << k;
        }
    }
    // An undefined corner drops out as in the absolute interpolation; a
    // target without a cell takes the default's departure.
    f(2, 2) = -9999.0f;
    ij(1, n) = ij(2, n) = 0;
    interp_scal_curv2tel_departure(n, ij, w, pres, f, amb, dep);
    interp_scal_curv2tel(2, 2, n, n, ij, w, pres, f, abs);
    for (int k = 1; k < n; ++k) {
        const double s = 0.1 * (k - 1);
        const double expect = 0.25 * s * 0.75 / (1.0 - 0.25 * s);
        EXPECT_NEAR(dep(k), expect, 1e-6) << k;
        EXPECT_NEAR(abs(k) - amb, dep(k), 4.0 / 128.0) << k;
    }
    EXPECT_EQ(dep(n), -9999.0f - amb);
}

TEST(interp_vec_curv2tel, ACornerCountsOnlyWhenBothComponentsDo) {
    mat1<int> ij(2, 1, 1);
    mat1<float> w(4, 1, 0.25f);
    mat1<float> u(2, 2, 4.0f), v(2, 2, -2.0f);
    u(2, 2) = 8.0f;
    v(2, 2) = -9999.0f;  // the second component of corner (2, 2) is missing
    vec1<float> ou(1), ov(1), pu(1), pv(1);
    const curv_validity wind{-9999.0f, -100.0f, 100.0f, 0.0f};
    interp_vec_curv2tel(2, 2, 1, 1, ij, w, wind, u, ou, v, ov);
    EXPECT_FLOAT_EQ(ou(1), 4.0f);
    EXPECT_FLOAT_EQ(ov(1), -2.0f);
    interp_curv2pts(2, 2, 1, ij, w, wind, u, pu, &v, &pv);
    EXPECT_EQ(pu(1), ou(1));
    EXPECT_EQ(pv(1), ov(1));
    mat1<int> bad(2, 1, 2);
    EXPECT_EQ(wind_coef_first_bad(2, 2, 1, bad), 1);
    EXPECT_EQ(wind_coef_first_bad(2, 2, 1, ij), 0);
}

}  // namespace
}  // namespace qel
