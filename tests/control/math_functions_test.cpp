/*
 * Compares single-precision numerical routines with the standard library in double precision, with
 * known closed forms, or with tabulated values. The tolerances are part of what is tested: they
 * state the accuracy of each approximation, relative where results span many magnitudes and
 * absolute where the true value passes through zero. Exact comparisons are kept for special
 * arguments, symmetries and results that floats can hold exactly. Several routines return work
 * through their arguments, so those tests also check what is left in them.
 */
#include "control/math_functions.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

TEST(MathFunctions, ErfSeriesMatchesTheErrorFunctionAndNeverExceedsOne) {
    EXPECT_EQ(qel::erf_series(0.0f), 0.0f);
    EXPECT_NEAR(qel::erf_series(0.5f), 0.52049f, 1e-5);
    EXPECT_NEAR(qel::erf_series(-1.0f), -0.84270f, 1e-5);
    // Far enough out the result is exactly 1, not merely close to it.
    EXPECT_EQ(qel::erf_series(3.5f), 1.0f);
    // The series stops at terms of 1e-4: that is its accuracy, on both sides.
    for (int i = -60; i <= 60; ++i) {
        const float x = 0.1f * static_cast<float>(i);
        const float e = qel::erf_series(x);
        EXPECT_NEAR(e, std::erf(x), 1.2e-4) << "x = " << x;
        // The bound has no tolerance, since a truncated sum could otherwise end slightly above 1.
        EXPECT_LE(std::fabs(e), 1.0f) << "x = " << x;
    }
}

TEST(MathFunctions, InverseErfIsWinitzkiApproximation) {
    EXPECT_EQ(qel::inverse_erf(0.0f), 0.0f);
    // Two checks at one point: this one pins the value of the approximation itself, about 1.6e-5
    // below the exact one, and the next bounds its distance from the exact value.
    EXPECT_NEAR(qel::inverse_erf(0.5f), 0.47692f, 2e-5);
    EXPECT_NEAR(qel::inverse_erf(0.5f), 0.476936276, 5e-5);  // exact value
    // Exact equality: the sign is carried through without touching the magnitude.
    EXPECT_EQ(qel::inverse_erf(-0.3f), -qel::inverse_erf(0.3f));
    // The approximation inverts erf to a few parts in ten thousand.
    for (int i = -19; i <= 19; ++i) {
        const float y = 0.05f * static_cast<float>(i);
        EXPECT_NEAR(std::erf(qel::inverse_erf(y)), y, 5e-4) << "y = " << y;
    }
    EXPECT_TRUE(std::isinf(qel::inverse_erf(1.0f)));
}

TEST(MathFunctions, LognormalDensityAndPercentiles) {
    // At x = 1 the logarithm is 0, so the density is 1 / sqrt(2 pi) = 0.39894.
    EXPECT_NEAR(qel::lognormal_pdf(1.0f, 0.0f, 1.0f), 0.3989423f, 1e-7);
    // The median of a lognormal distribution is exp(mu), whatever sigma is.
    EXPECT_NEAR(qel::lognormal_percentile(0.5f, 1.3f, 0.7f), std::exp(1.3f), 1e-6);
    // The percentile inverts the lognormal distribution function.
    const float mu = -1.0f, sigma = 0.5f;
    for (float p : {0.05f, 0.16f, 0.5f, 0.84f, 0.95f}) {
        const float x = qel::lognormal_percentile(p, mu, sigma);
        // The distribution function is written out with std::erf, so the round trip does not lean
        // on the routines under test.
        const double cdf = 0.5 * (1.0 + std::erf((std::log(x) - mu) / (sigma * std::sqrt(2.0))));
        EXPECT_NEAR(cdf, p, 5e-4) << "p = " << p;
    }
}

TEST(MathFunctions, ExponentialIntegralMatchesEi) {
    // Ei tends to minus infinity at 0; a large finite number takes its place.
    EXPECT_EQ(qel::exp_integral(0.0f), -1e25f);
    EXPECT_NEAR(qel::exp_integral(1.0f), 1.89512f, 1e-5);
    // Series up to 40, asymptotic series beyond (41, 50, 80).
    for (float x : {0.01f, 0.1f, 0.5f, 1.0f, 2.5f, 5.0f, 10.0f, 20.0f, 39.0f, 40.0f, 41.0f, 50.0f, 80.0f}) {
        const double ei = std::expint(static_cast<double>(x));
        // Ei crosses zero near 0.37, where a purely relative tolerance would shrink to nothing;
        // the absolute part covers that region.
        EXPECT_NEAR(qel::exp_integral(x), ei, 2e-6 * std::fabs(ei) + 1e-6) << "x = " << x;
    }
}

TEST(MathFunctions, LogGammaAndBetaMatchTheLibraryFunctions) {
    for (float x : {0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.7f, 10.0f, 30.0f, 100.0f}) {
        const double lg = std::lgamma(static_cast<double>(x));
        // The logarithm of gamma is zero at 1 and at 2, hence the absolute part of the tolerance.
        EXPECT_NEAR(qel::log_gamma(x), lg, 2e-6 * std::fabs(lg) + 5e-6) << "x = " << x;
    }
    EXPECT_NEAR(qel::beta_func(1.0f, 1.0f), 1.0f, 1e-6);
    // B(2, 3) = 1! * 2! / 4! = 2 / 24 = 1 / 12.
    EXPECT_NEAR(qel::beta_func(2.0f, 3.0f), 1.0f / 12.0f, 1e-7);
    for (auto [a, b] : {std::array{0.5f, 0.5f}, std::array{2.5f, 7.0f}, std::array{10.0f, 0.3f}}) {
        const double be = std::beta(static_cast<double>(a), static_cast<double>(b));
        EXPECT_NEAR(qel::beta_func(a, b), be, 1e-5 * be) << a << ", " << b;
    }
    EXPECT_NEAR(qel::beta_func(0.5f, 0.5f), pi, 3e-5);
}

TEST(MathFunctions, RealExponentialIntegralE1OnBothSidesOfZero) {
    // E1 grows without bound towards 0, so a large finite real value is returned there.
    EXPECT_EQ(qel::cexp_integral(0.0f), std::complex<float>(1e30f, 0.0f));
    const auto e1 = qel::cexp_integral(1.0f);
    EXPECT_NEAR(e1.real(), 0.2193839f, 2e-7);
    EXPECT_EQ(e1.imag(), 0.0f);
    const auto em1 = qel::cexp_integral(-1.0f);
    EXPECT_NEAR(em1.real(), -1.8951178f, 2e-6);
    EXPECT_NEAR(em1.imag(), -pi, 1e-6);
    // E1(x) = -Ei(-x) for x > 0; E1(-x) = -Ei(x) - i pi. Series within 10
    // (20 on the negative side), continued fraction beyond.
    for (float x : {0.05f, 0.5f, 3.0f, 7.0f, 9.0f, 9.9f, 10.5f, 15.0f, 30.0f, 50.0f, -0.5f, -5.0f, -19.0f,
                    -25.0f, -40.0f}) {
        const std::complex<float> v = qel::cexp_integral(x);
        // One formula serves both signs: for x = -5 it gives -Ei(5), the real part of E1(-5).
        const double ref = -std::expint(-static_cast<double>(x));
        // Purely relative, because E1(50) is only about 4e-24 and any usual absolute tolerance
        // would accept zero.
        EXPECT_NEAR(v.real(), ref, 1e-6 * std::fabs(ref)) << "x = " << x;
        EXPECT_NEAR(v.imag(), x < 0.0f ? -pi : 0.0, 1e-6) << "x = " << x;
    }
}

TEST(MathFunctions, ComplexExponentialIntegralMatchesPublishedValues) {
    struct e1_case {
        std::complex<float> z;
        std::complex<double> e1;
    };
    // Reference values of E1 on its principal branch.
    const e1_case cases[] = {
        {{0.0f, 1.0f}, {-0.337403922900968, -0.624713256427714}},      // -Ci(1) + i(Si(1) - pi/2)
        {{-5.0f, 2.0f}, {-3.23003109221413, 33.1675392966039}},        // series, left half-plane
        {{3.0f, 12.0f}, {0.00303113368831119, -0.00248497759251174}},  // continued fraction
        {{0.0f, 20.0f}, {-0.0444198208453533, -0.0225546257514568}},   // continued fraction, imaginary axis
        {{15.0f, -15.0f}, {-1.39355838231763e-8, -6.57189276453356e-10}},
        {{8.0f, 5.0f}, {2.3516324657144e-5, 2.27755444375273e-5}},  // series, large |z|
        {{2.0f, -9.0f}, {-0.0095449305340335, -0.0104670700046507}},
    };
    for (const auto& c : cases) {
        const std::complex<float> v = qel::cexp_integral_z(c.z);
        // The error is measured as a distance in the complex plane relative to the size of the
        // value. At 15 - 15i that size is about 1.4e-8, so the tolerance there is about 1.4e-14.
        EXPECT_NEAR(std::abs(std::complex<double>(v) - c.e1), 0.0, 1e-6 * std::abs(c.e1)) << c.z;
    }
    EXPECT_EQ(qel::cexp_integral_z({0.0f, 0.0f}), std::complex<float>(1e30f, 0.0f));
}

TEST(MathFunctions, IndexSortIsAscendingAndReportsOriginalPositions) {
    std::vector<float> v = {3.0f, 1.0f, 2.0f, 1.0f};
    std::vector<int> idx(4, 0);
    qel::index_sort(v, idx);
    EXPECT_EQ(v, (std::vector<float>{1.0f, 1.0f, 2.0f, 3.0f}));
    // Positions count from 1: the smallest values came from places 2 and 4, then 2.0 from place 3
    // and 3.0 from place 1. The equal values keep their original order here.
    EXPECT_EQ(idx, (std::vector<int>{2, 4, 3, 1}));
    std::vector<float> w = {5.0f, -2.0f, 0.5f};
    qel::index_sort(w);
    EXPECT_EQ(w, (std::vector<float>{-2.0f, 0.5f, 5.0f}));
    std::vector<float> one = {7.0f};
    std::vector<int> one_idx = {0};
    qel::index_sort(one, one_idx);
    EXPECT_EQ(one[0], 7.0f);
    // A single element needs no sorting, but its position must still be filled in.
    EXPECT_EQ(one_idx[0], 1);
}

TEST(MathFunctions, SumRealAddsAllValues) {
    EXPECT_EQ(qel::sum_real({}), 0.0f);
    const std::vector<float> v = {0.5f, 1.25f, -0.75f, 4.0f};
    // The inputs and their partial sums are exact in binary, so equality is a fair test.
    EXPECT_EQ(qel::sum_real(v), 5.0f);
}

TEST(MathFunctions, SecantRootFindsTheRootAndReportsItsWork) {
    // Solve x^3 = 20 from 2 and 3.
    std::array<float, 3> x = {2.0f, 3.0f, -999.0f};
    std::array<float, 2> r{};
    float step_tol = 1e-4f, res_tol = 1e-4f;
    int iterations = 100;
    // Both tolerances and the iteration limit are overwritten with what was reached, so they must
    // be set again before another call.
    qel::secant_root([](float v) { return v * v * v; }, 20.0f, x, r, step_tol, res_tol, iterations);
    EXPECT_NEAR(x[2], std::cbrt(20.0f), 1e-4);
    EXPECT_GT(iterations, 1);
    EXPECT_LT(iterations, 20);
    EXPECT_EQ(res_tol, r[1]);

    // A limit of 0 evaluates the start points only.
    std::array<float, 3> y = {25.0f, 35.0f, -999.0f};
    float st = 0.001f, rt = 0.001f;
    int it = 0;
    qel::secant_root([](float v) { return 2.0f * v; }, 60.0f, y, r, st, rt, it);
    EXPECT_EQ(it, 1);
    EXPECT_EQ(st, 0.0f);
    EXPECT_EQ(y, (std::array<float, 3>{25.0f, 35.0f, -999.0f}));
    // Residuals are target minus function value: 60 - 50 = 10 and 60 - 70 = -10. The root slot
    // keeps its -999 because no step was taken.
    EXPECT_EQ(r, (std::array<float, 2>{10.0f, -10.0f}));
}

TEST(MathFunctions, StoneLayerResistanceLaws) {
    float a = 0.0f, b = 0.0f;
    // d = 1 m, n = 1: the laws reduce to their leading constants.
    qel::forch_coef_method1(1.0f, 1.0f, a, b);
    EXPECT_NEAR(a, 0.00333f, 1e-9);
    EXPECT_NEAR(b, 0.194f, 1e-7);
    // Method 2: the laminar term grows with viscosity, the quadratic one does not.
    float a2 = 0.0f, b2 = 0.0f;
    qel::forch_coef_method2(1e-6f, 9.81f, 0.2f, 0.4f, a, b);
    qel::forch_coef_method2(2e-6f, 9.81f, 0.2f, 0.4f, a2, b2);
    // Doubling the first argument, the viscosity, doubles the laminar coefficient.
    EXPECT_NEAR(a2, 2.0f * a, 1e-6f * a);
    EXPECT_EQ(b2, b);
    // With porosity 0.4 and size 0.2 this is 2 (1 - n) / (g n^3 d), about 9.557.
    EXPECT_NEAR(b, 2.0 * 0.6 / (9.81 * 0.064 * 0.2), 1e-5);
}

}  // namespace
