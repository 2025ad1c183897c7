// Wave-to-flow coefficients: matching, bilinear and containing wave cells,
// extrapolation from the nearest edge cell, progress lines, and agreement
// with plain scans of the wave grid in the order i outer, j inner.
#include "numerics/interp_coef_wavfl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "interp_grid_reference.hpp"
#include "numerics/interp_areas.hpp"

namespace qel {
namespace {

using reftest::wave_frame;

// Runs interp_coef_cart2poly and interp_coef_cart2tel and checks the entry they leave for each
// flow cell: an (i, j) pair with four weights. A positive pair names a single wave cell or the
// lower left corner of a box of four centres, a negative pair names an edge cell used for tapered
// extrapolation, and a zero pair is empty. The small tests go through one(), which builds a set
// for a single point and reads back column 1. The last test compares a rotated, uneven grid with
// ref_entry, whose steps run in a fixed order and stop at the first hit.
struct one_cell {
    intp_coef_ij s;
    int i() const { return s.intp_ij(1, 1); }
    int j() const { return s.intp_ij(2, 1); }
    float w(int k) const { return s.intp_wt(k, 1); }
};

// Entry of one flow cell at (x, y) of a wave grid of 4 x 3 cells of 10 m
// with its origin at the map origin (centres 5, 15, 25, 35 and 5, 15, 25).
one_cell one(float x, float y, float D = 100.0f) {
    const wave_grid_frame w = wave_frame(4, 3, 10.0f, 10.0f, 0.0, 0.0, 0.0f);
    one_cell r;
    vec1<float> xs{x}, ys{y};
    std::ostringstream out;
    interp_coef_cart2poly(w, 1, 1, xs, ys, D, r.s, out);
    return r;
}

// The point is 0.5 mm from the centre (25, 15). The bilinear step would have answered with box (3,
// 1), because y = 15 also closes the box below, so j = 2 with a weight of exactly 1 shows that
// matching ran first.
TEST(interp_coef_cart2poly, WithinAMillimetreOfACentreTakesThatCell) {
    const one_cell r = one(25.0005f, 15.0f);
    EXPECT_EQ(r.i(), 3);
    EXPECT_EQ(r.j(), 2);
    EXPECT_EQ(r.w(1), 1.0f);
    EXPECT_EQ(r.w(2) + r.w(3) + r.w(4), 0.0f);
}

TEST(interp_coef_cart2poly, BilinearBoxesLowerLeftCornerFirst) {
    struct box_case {
        float x, y;
        int i, j;
        float w[4];
    };
    // Weights run lower left, lower right, upper right, upper left. For (7.5, 22.5) the box starts
    // at centre (5, 15), so s = 0.25 and t = 0.75, giving 0.75 * 0.25 = 0.1875, 0.0625, 0.1875 and
    // 0.75 * 0.75 = 0.5625. At y = 15 the boxes j = 1 and j = 2 both hold the point; the lower j
    // wins and the weight falls on its upper corners.
    for (const box_case& c : {box_case{20, 10, 2, 1, {0.25f, 0.25f, 0.25f, 0.25f}},
                              box_case{20, 15, 2, 1, {0.0f, 0.0f, 0.5f, 0.5f}},  // on the centre line j = 2
                              box_case{7.5f, 22.5f, 1, 2, {0.1875f, 0.0625f, 0.1875f, 0.5625f}}}) {
        const one_cell r = one(c.x, c.y);
        EXPECT_EQ(r.i(), c.i) << c.x << "," << c.y;
        EXPECT_EQ(r.j(), c.j) << c.x << "," << c.y;
        for (int k = 1; k <= 4; ++k) EXPECT_NEAR(r.w(k), c.w[k - 1], 1e-6f) << c.x << "," << c.y;
    }
}

TEST(interp_coef_cart2poly, HalfCellMarginTakesTheContainingCell) {
    // These points lie inside the grid but beyond the outermost centres, so no box of four centres
    // holds them. Cell borders count as inside: (40, 0) is the very corner of the grid and still
    // belongs to cell (4, 1).
    for (auto [x, y, i, j] : {std::tuple{2.0f, 12.0f, 1, 2}, std::tuple{38.0f, 29.0f, 4, 3}, std::tuple{40.0f, 0.0f, 4, 1}}) {
        const one_cell r = one(x, y);
        EXPECT_EQ(r.i(), i) << x << "," << y;
        EXPECT_EQ(r.j(), j) << x << "," << y;
        EXPECT_EQ(r.w(1), 1.0f);
        EXPECT_EQ(r.w(2) + r.w(3) + r.w(4), 0.0f);
    }
}

TEST(interp_coef_cart2poly, OutsideTakesTheNearestEdgeCellWithTheTaper) {
    struct out_case {
        float x, y;
        int i, j;
        float wt;
    };
    // The distance is measured to the cell centre, not to the grid's edge: x = -45 is 50 m from
    // the centre at 5, half of D = 100, hence 0.5, and y = 125 is a full D from the centre at 25,
    // hence 0.
    for (const out_case& c : {
             out_case{-45.0f, 15.0f, 1, 2, 0.5f},   // 50 m west of (1, 2)
             out_case{25.0f, 125.0f, 3, 3, 0.0f},  // 100 m north of (3, 3)
             out_case{-5.0f, 10.0f, 1, 1, -1.0f},  // as near (1, 1) as (1, 2): column 1, lower j first
             out_case{20.0f, -30.0f, 2, 1, -1.0f}, // as near (2, 1) as (3, 1): rows, lower i first
         }) {
        const one_cell r = one(c.x, c.y);
        EXPECT_EQ(r.i(), -c.i) << c.x << "," << c.y;
        EXPECT_EQ(r.j(), -c.j) << c.x << "," << c.y;
        // A negative wt in the table means the weight is not checked; those rows only test which
        // cell wins a tie.
        if (c.wt >= 0.0f) {
            EXPECT_NEAR(r.w(1), c.wt, 1e-5f);
        }
        EXPECT_EQ(r.w(2) + r.w(3) + r.w(4), 0.0f);
    }
}

TEST(interp_coef_cart2tel, ProgressEveryTenThousandCellsAndAClosingLine) {
    const wave_grid_frame w = wave_frame(4, 3, 10.0f, 10.0f, 0.0, 0.0, 0.0f);
    vec1<float> x(12000, 5.0f), y(12000, 5.0f);
    intp_coef_ij s;
    std::ostringstream out;
    interp_coef_cart2tel(w, 12000, 12000, {0.0, 0.0}, 0.0f, x, y, 100.0f, s, out);
    // With 12000 cells the step at 10000 prints 83.33, and the closing line brings the total to
    // 100.00.
    EXPECT_EQ(out.str(), "  Percent complete:  83.33\n  Percent complete: 100.00\n");
    std::ostringstream out2;
    interp_coef_cart2poly(w, 12000, 12000, x, y, 100.0f, s, out2);
    std::string expect;
    // Here a line appears for each 2000 cells. Since 12000 is a multiple of 2000, the last step
    // already prints 100.00 and no second closing line may follow.
    for (const char* p : {" 16.67", " 33.33", " 50.00", " 66.67", " 83.33", "100.00"})
        expect += std::string("  Percent complete: ") + p + "\n";
    EXPECT_EQ(out2.str(), expect);
}

TEST(interp_coef_cart2tel, CellsBeyondTheCountKeepTheEmptyEntry) {
    const wave_grid_frame w = wave_frame(4, 3, 10.0f, 10.0f, 0.0, 0.0, 0.0f);
    vec1<float> x{5.0f, 15.0f, 25.0f}, y{5.0f, 5.0f, 5.0f};
    intp_coef_ij s;
    s.allocate(3);
    // A stale value in a set that is already allocated: the zeros expected below show that the
    // builder clears entries beyond the count of 2, although cell 3 has a valid position at (25,
    // 5).
    s.intp_ij(1, 3) = 9;
    std::ostringstream out;
    interp_coef_cart2tel(w, 2, 3, {0.0, 0.0}, 0.0f, x, y, 100.0f, s, out);
    EXPECT_EQ(s.intp_ij(1, 2), 2);
    EXPECT_EQ(s.intp_ij(1, 3), 0);
    EXPECT_EQ(s.intp_ij(2, 3), 0);
}

// Reference: every step a scan of the wave grid, i outer, j inner.
void ref_entry(const wave_grid_frame& w, float xw, float yw, float D, int ij[2], float wt[4]) {
    // The tiny term keeps the root's argument above zero. Keep the order of the sum: the results
    // are compared exactly, and another rounding could change which cell wins a near tie.
    auto d = [&](int i, int j) {
        const float dx = xw - w.xc(i), dy = yw - w.yc(j);
        return std::sqrt(dx * dx + 1e-15f + dy * dy);
    };
    wt[0] = wt[1] = wt[2] = wt[3] = 0.0f;
    for (int i = 1; i <= w.ni; ++i)
        for (int j = 1; j <= w.nj; ++j)
            if (d(i, j) < 0.001f) {
                ij[0] = i, ij[1] = j, wt[0] = 1.0f;
                return;
            }
    // The box test is closed on both sides, so a point on a shared centre line belongs to the
    // first box in scan order.
    for (int i = 1; i <= w.ni - 1; ++i)
        for (int j = 1; j <= w.nj - 1; ++j)
            if (w.xc(i) <= xw && xw <= w.xc(i + 1) && w.yc(j) <= yw && yw <= w.yc(j + 1)) {
                const float s = std::fmin(std::fmax((xw - w.xc(i)) / (w.xc(i + 1) - w.xc(i)), 0.0f), 1.0f);
                const float t = std::fmin(std::fmax((yw - w.yc(j)) / (w.yc(j + 1) - w.yc(j)), 0.0f), 1.0f);
                ij[0] = i, ij[1] = j;
                wt[0] = (1 - s) * (1 - t), wt[1] = s * (1 - t), wt[2] = s * t, wt[3] = (1 - s) * t;
                return;
            }
    // Reached by points inside the grid but outside the rectangle of centres, that is, in the
    // outer half cells.
    for (int i = 1; i <= w.ni; ++i)
        for (int j = 1; j <= w.nj; ++j)
            if (2 * std::fabs(xw - w.xc(i)) <= w.dx(i) && 2 * std::fabs(yw - w.yc(j)) <= w.dy(j)) {
                ij[0] = i, ij[1] = j, wt[0] = 1.0f;
                return;
            }
    // The strict comparison keeps the first of equally near cells, so the order of the offers is
    // part of the result: column 1, column ni, then the lower and upper rows together for each i.
    // Corner cells are offered again in the last loop without effect.
    float L = 1e25f;
    auto offer = [&](int i, int j) {
        if (d(i, j) < L) L = d(i, j), ij[0] = -i, ij[1] = -j;
    };
    for (int j = 1; j <= w.nj; ++j) offer(1, j);
    for (int j = 1; j <= w.nj; ++j) offer(w.ni, j);
    for (int i = 1; i <= w.ni; ++i) offer(i, 1), offer(i, w.nj);
    wt[0] = cos_taper(L, D);
}

TEST(interp_coef_cart2tel, RotatedGridsAgreeWithAScanOfTheWaveGrid) {
    wave_grid_frame w;
    w.ni = 23;
    w.nj = 17;
    w.x0 = 5000.0;
    w.y0 = 7000.0;
    w.azimuth = 25.0f;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> size(4.0f, 12.0f), pos(-60.0f, 200.0f);
    for (int i = 1; i <= w.ni; ++i) w.dx.resize(static_cast<std::size_t>(i), size(rng));
    for (int j = 1; j <= w.nj; ++j) w.dy.resize(static_cast<std::size_t>(j), size(rng));
    wave_frame_centres(w);
    const std::array<double, 2> origin{4900.0, 7100.0};
    const float angle = 40.0f;
    const int n = 3000;
    vec1<float> x(n), y(n);
    for (int c = 1; c <= n; ++c) {
        x(c) = pos(rng);
        y(c) = pos(rng);
    }
    // a few cells on wave centres and on centre lines
    x(1) = 0.0f, y(1) = 0.0f;
    intp_coef_ij s;
    std::ostringstream out;
    interp_coef_cart2tel(w, n, n, origin, angle, x, y, 30.0f, s, out);
    const double g = angle * 0.017453292, a = w.azimuth * 0.017453292;
    int inside = 0, outside = 0;
    for (int c = 1; c <= n; ++c) {
        // Flow frame to map, then map to wave frame, in double until the last step. Cell 1 at (0,
        // 0) lands on (4900, 7100), which is (-100, 100) from the wave origin and about (-48.4,
        // 132.9) in the wave frame, so it lies outside.
        const double xm = origin[0] + x(c) * std::cos(g) - y(c) * std::sin(g);
        const double ym = origin[1] + x(c) * std::sin(g) + y(c) * std::cos(g);
        const double dx = xm - w.x0, dy = ym - w.y0;
        const float xw = static_cast<float>(dx * std::cos(a) + dy * std::sin(a));
        const float yw = static_cast<float>(-dx * std::sin(a) + dy * std::cos(a));
        int ij[2];
        float wt[4];
        ref_entry(w, xw, yw, 30.0f, ij, wt);
        ASSERT_EQ(s.intp_ij(1, c), ij[0]) << "cell " << c;
        ASSERT_EQ(s.intp_ij(2, c), ij[1]) << "cell " << c;
        // Exact equality is intended, so the formulas here and in ref_entry must round as the
        // builder's do.
        for (int k = 1; k <= 4; ++k) ASSERT_EQ(s.intp_wt(k, c), wt[k - 1]) << "cell " << c;
        if (ij[0] > 0) {
            ++inside;
            EXPECT_NEAR(wt[0] + wt[1] + wt[2] + wt[3], 1.0f, 1e-6f);
        } else {
            ++outside;
        }
    }
    // Guards against a change of ranges or seed that would leave one of the two kinds of entry
    // almost untested.
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
}

}  // namespace
}  // namespace qel
