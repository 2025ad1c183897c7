// The parallel vector kernels agree with plain serial sums and loops for
// every split into lead-in and groups, and keep their zero-scalar rules.
#include "numerics/vector_kernels.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qel {
namespace {

// A length of zero or below still yields one element, left at 0, so data() points at real storage
// when the kernels are called with n = 0 or n = -3.
std::vector<float> pattern(int n, float scale) {
    std::vector<float> v(static_cast<std::size_t>(n > 0 ? n : 1));
    for (int i = 0; i < n; ++i) v[i] = scale * std::sin(0.37f * static_cast<float>(i) + 0.1f);
    return v;
}

TEST(vector_kernels, reductions_match_serial_sums_for_every_length) {
    omp_set_num_threads(2);
    // For -3 and 0 the serial loop makes no pass, so the kernels have to return 0 to within 1e-5.
    for (int n : {-3, 0, 1, 4, 5, 7, 8, 35, 36, 1001, 100003}) {
        const auto a = pattern(n, 1.5f), b = pattern(n, -0.7f);
        // Each product is widened to double before it is formed, which keeps the rounding of the
        // reference far below that of a float sum.
        double dot = 0, sq = 0, ab = 0;
        for (int i = 0; i < n; ++i) {
            dot += static_cast<double>(a[i]) * b[i];
            sq += static_cast<double>(a[i]) * a[i];
            ab += std::fabs(a[i]);
        }
        // The allowance grows with the number of terms: about 0.01 for n = 1001 and about 1 for n
        // = 100003.
        const double tol = 1e-5 * (1.0 + (n > 0 ? n : 0));
        EXPECT_NEAR(adbk(n, a.data(), b.data()), dot, tol) << n;
        EXPECT_NEAR(adak(n, a.data()), sq, tol) << n;
        EXPECT_NEAR(sumabsk(n, a.data()), ab, tol) << n;
    }
    // Shorter than a group: the plain sequential sum, bit for bit.
    const float a[4] = {1e8f, 1.0f, -1e8f, 1.0f};
    const float one[4] = {1, 1, 1, 1};
    // Floats near 1e8 are 8 apart, so the first 1 is lost, the large terms cancel to 0 and the
    // last 1 gives 1. An order that cancels the large terms first would give 2.
    EXPECT_EQ(adbk(4, a, one), ((1e8f + 1.0f) + -1e8f) + 1.0f);
}

TEST(vector_kernels, elementwise_kernels_match_serial_loops) {
    omp_set_num_threads(2);
    for (int n : {0, 3, 8, 13, 1000}) {
        const auto b = pattern(n, 2.0f), c0 = pattern(n, 0.5f);
        // The in-place kernels overwrite a, so it is reloaded from c0 wherever the expected value
        // depends on its old content; aesmbk replaces a outright and needs no reload.
        auto a = c0;
        aesmbpak(n, -0.5f, b.data(), a.data());
        for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(a[i], -0.5f * b[i] + c0[i]);
        a = c0;
        aeapbk(n, a.data(), b.data());
        for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(a[i], c0[i] + b[i]);
        a = c0;
        aesmak(n, 3.0f, a.data());
        for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(a[i], 3.0f * c0[i]);
        aesmbk(n, 2.0f, b.data(), a.data());
        for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(a[i], 2.0f * b[i]);
        std::vector<float> c(a.size());
        ceambk(n, b.data(), c0.data(), c.data());
        a = c0;
        aeambk(n, a.data(), b.data());
        for (int i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(c[i], b[i] * c0[i]);
            EXPECT_FLOAT_EQ(a[i], c[i]);
        }
    }
}

// Since 0 * NaN is NaN, multiplying out would fail here: a zero scalar has to store zeros, or in
// aesmbpak leave a as it is.
TEST(vector_kernels, zero_scalars_clear_or_skip_even_over_nan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> a(20, nan), b(20, nan);
    aesmak(20, 0.0f, a.data());
    for (float x : a) EXPECT_EQ(x, 0.0f);
    aesmbpak(20, 0.0f, b.data(), a.data());
    for (float x : a) EXPECT_EQ(x, 0.0f);
    aesmbk(20, 0.0f, b.data(), a.data());
    for (float x : a) EXPECT_EQ(x, 0.0f);
    std::vector<float> c(20, 1.0f);
    // A NaN scalar must not be taken for zero; it has to spread to every element.
    aesmak(20, nan, c.data());
    for (float x : c) EXPECT_TRUE(std::isnan(x));
}

// Column j of b starts at j * n, so the third begins at element 22. For i = 0 the result is 0.5 *
// -2 - 2 * -1 = 1. The initial 5 in a would show up if the kernel added to a instead of
// overwriting it.
TEST(vector_kernels, column_sum_weights_the_columns) {
    const int n = 11, m = 3;
    std::vector<float> b(n * m), a(n, 5.0f);
    for (int i = 0; i < n * m; ++i) b[i] = static_cast<float>(i % 7) - 2.0f;
    const float c[m] = {0.5f, 0.0f, -2.0f};
    aesumbmck(n, m, b.data(), c, a.data());
    for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(a[i], 0.5f * b[i] - 2.0f * b[2 * n + i]);
    const float zeros[m] = {0, 0, 0};
    aesumbmck(n, m, b.data(), zeros, a.data());
    for (float x : a) EXPECT_EQ(x, 0.0f);
}

TEST(vector_kernels, nan_tests_catch_every_nan_and_nothing_else) {
    // Infinity has the same exponent bits as NaN and differs only in its zero fraction, so a test
    // of the exponent alone would fail here.
    for (float x :
         {0.0f, -1.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()}) {
        EXPECT_FALSE(isnan_r4(x));
        EXPECT_FALSE(isnan_r4b(x));
        EXPECT_FALSE(isnan_r8(x));
    }
    // NaNs with the sign bit set and signaling NaNs must be caught too; widening to double keeps a
    // NaN a NaN.
    for (float x : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::signaling_NaN()}) {
        EXPECT_TRUE(isnan_r4(x));
        EXPECT_TRUE(isnan_r4b(x));
        EXPECT_TRUE(isnan_r8(static_cast<double>(x)));
    }
}


// The sums are taken over fixed chunks of elements, added in chunk order:
// the same sum is the same to the last bit on any number of threads and
// every time it is repeated.
TEST(vector_kernels, reductions_are_the_same_on_any_team_and_repeat_bit_for_bit) {
    // The thread count outlives the test, so it is put back at the end for whatever runs next in
    // the process.
    const int saved = omp_get_max_threads();
    const int n = 60007;
    std::vector<float> a(n), b(n);
    for (int i = 0; i < n; ++i) {
        // Terms of very different sizes, so the order of the additions shows.
        a[i] = std::ldexp(1.0f + 0.001f * static_cast<float>(i % 97),
                          static_cast<int>(static_cast<long long>(i) * 7919 % 41) - 20);
        // The product passes the range of int (60006 * 104729 is about 6.3e9), hence long long.
        // Every third term is negative, so the dot product also has cancellation.
        b[i] = (i % 3 == 0 ? -1.0f : 1.0f) *
               std::ldexp(1.0f, static_cast<int>(static_cast<long long>(i) * 104729 % 23) - 11);
    }
    omp_set_num_threads(1);
    // The one-thread results are the reference; the comparisons below are exact, with no
    // tolerance.
    const float dot = adbk(n, a.data(), b.data()), sq = adak(n, a.data()), ab = sumabsk(n, a.data());
    for (int threads : {2, 3, 8}) {
        omp_set_num_threads(threads);
        for (int rep = 0; rep < 20; ++rep) {
            ASSERT_EQ(adbk(n, a.data(), b.data()), dot) << threads << " threads, repetition " << rep;
            ASSERT_EQ(adak(n, a.data()), sq) << threads << " threads, repetition " << rep;
            ASSERT_EQ(sumabsk(n, a.data()), ab) << threads << " threads, repetition " << rep;
        }
    }
    omp_set_num_threads(saved);
}

}  // namespace
}  // namespace qel
