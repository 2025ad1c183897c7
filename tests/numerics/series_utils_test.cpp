// Rotation of vector components, moving means of series, smoothing of
// amplitude-phase pairs and the vector mean of directions.
#include "numerics/series_utils.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qel {
namespace {

// The angle is in degrees and the count limits the work to the first two pairs: (1, 0) turns to
// (0, -1), (0, 1) turns to (1, 0), and the third pair stays.
TEST(rotate_vector, turns_clockwise_and_leaves_the_rest) {
    vec1<float> u{1.0f, 0.0f, 7.0f}, v{0.0f, 1.0f, 8.0f};
    rotate_vector(2, 90.0f, u, v);
    EXPECT_NEAR(u(1), 0.0f, 1e-6);
    EXPECT_NEAR(v(1), -1.0f, 1e-6);
    EXPECT_NEAR(u(2), 1.0f, 1e-6);
    EXPECT_NEAR(v(2), 0.0f, 1e-6);
    EXPECT_EQ(u(3), 7.0f);
    EXPECT_EQ(v(3), 8.0f);
    vec1<float> a{0.3f}, b{0.4f};
    // Applied in full, this angle of about 8.7e-7 radians would shift a by some 3.5e-7, several
    // float steps at 0.3, so exact equality shows that tiny angles are skipped.
    rotate_vector(1, 5e-5f, a, b);
    EXPECT_EQ(a(1), 0.3f);
    EXPECT_EQ(b(1), 0.4f);
}

TEST(smooth_series_window, even_widths_become_odd_and_ends_stay_fixed) {
    vec1<float> x{0.f, 3.f, 1.f, 4.f, 1.f, 5.f, 9.f, 2.f, 6.f};
    const vec1<float> x0 = x;
    // The width is passed by reference and comes back as the one used, here 5 for 4.
    int nw = 4;
    smooth_series_window(3, nw, 9, x);
    EXPECT_EQ(nw, 5);
    EXPECT_EQ(x(1), x0(1));
    EXPECT_EQ(x(9), x0(9));
    for (int w : {0, 1}) {
        vec1<float> y = x0;
        int nw1 = w;
        smooth_series_window(2, nw1, 9, y);
        EXPECT_EQ(nw1, 1);
        for (int i = 1; i <= 9; ++i) EXPECT_EQ(y(i), x0(i));
    }
    // A series shorter than the window keeps its window inside the series.
    vec1<float> s{1.f, 2.f, 6.f};
    int nw7 = 7;
    smooth_series_window(1, nw7, 3, s);
    // The middle value is the mean of all three: (1 + 2 + 6) / 3 = 3.
    EXPECT_FLOAT_EQ(s(2), 3.0f);
    EXPECT_EQ(s(1), 1.0f);
    EXPECT_EQ(s(3), 6.0f);
}

// Each pass of width 3 reaches one cell further, so three passes fill cells 8 to 14 with 1, 3, 6,
// 7, 6, 3, 1 over 27. The fixed ends are not reached, so nothing is lost from the sum.
TEST(smooth_series_window, spike_spreads_symmetrically_and_keeps_its_mass) {
    vec1<float> x(21, 0.0f);
    x(11) = 1.0f;
    int nw = 3;
    smooth_series_window(3, nw, 21, x);
    float total = 0.0f;
    for (int i = 1; i <= 21; ++i) {
        total += x(i);
        if (i < 8 || i > 14) {
            EXPECT_EQ(x(i), 0.0f) << i;
        } else {
            EXPECT_GT(x(i), 0.0f) << i;
        }
        EXPECT_FLOAT_EQ(x(i), x(22 - i));
    }
    EXPECT_NEAR(total, 1.0f, 1e-6);
}

TEST(tide_amp_phase_split, returns_magnitudes_and_principal_phases) {
    vec1<float> amp{-2.0f, 1.0f}, ph{0.5f, 7.0f};
    int nw = 3;
    // Zero passes leave only the conversion: amplitude -2 at phase 0.5 is the same vector as 2 at
    // 0.5 - pi.
    tide_amp_phase_split(0, nw, 2, amp, ph);
    EXPECT_FLOAT_EQ(amp(1), 2.0f);
    EXPECT_NEAR(ph(1), 0.5f - 3.14159265f, 1e-5);
    EXPECT_NEAR(ph(2), 7.0f - 2.0f * 3.14159265f, 1e-5);

    // Phases alternating across +-pi average to a phase near pi, not 0.
    vec1<float> a(9, 1.0f), p(9, 0.0f);
    // Averaging the numbers 3.1, -3.1, 3.1 would give about 1.03, whereas averaging the vectors
    // gives about 3.13.
    for (int i = 1; i <= 9; ++i) p(i) = i % 2 ? 3.1f : -3.1f;
    int w = 3;
    tide_amp_phase_split(2, w, 9, a, p);
    for (int i = 2; i <= 8; ++i) EXPECT_GT(std::fabs(p(i)), 3.0f) << i;
}

TEST(vec_dir_mean, averages_vectors_across_north) {
    vec1<float> mag{2.0f, 2.0f}, dir{0.1f, 6.2831855f - 0.1f};
    float mm = 0, md = 0;
    vec_dir_mean(2, mag, dir, mm, md);
    EXPECT_NEAR(mm, 2.0f * std::cos(0.1f), 1e-5);
    // The sines cancel up to rounding, so the mean may land just above 0 or just below 2 pi.
    EXPECT_TRUE(md < 1e-5f || md > 6.2831855f - 1e-5f) << md;
    vec1<float> m2{1.0f}, d2{-1.0f};
    vec_dir_mean(1, m2, d2, mm, md);
    // A negative direction comes back within 0 to 2 pi: -1 becomes about 5.283.
    EXPECT_NEAR(md, 6.2831855f - 1.0f, 1e-5);
}

}  // namespace
}  // namespace qel
