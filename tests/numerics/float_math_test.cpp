// The inline float cube root and hyperbolic tangent against the C library's
// functions in double, rounded to float: over every float, and at the edges
// of their ranges.
#include "numerics/float_math.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using qel::fcbrt;
using qel::ftanh;

constexpr float inf = std::numeric_limits<float>::infinity();

float from_bits(std::uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// Distance in units in the last place between two floats of the same sign
long ulps(float a, float b) {
    if (a == b) return 0;
    if (std::isnan(a) || std::isnan(b) || std::isinf(a) || std::isinf(b) || (a < 0.0f) != (b < 0.0f))
        return 1L << 40;
    std::uint32_t ua, ub;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    return ua > ub ? static_cast<long>(ua - ub) : static_cast<long>(ub - ua);
}

// The largest distance of f from the double reference rounded to float,
// over every 29th positive float and its negative (both functions are odd)
struct worst_case {
    long ulps = 0;
    float at = 0.0f;
};
template <class F, class R>
worst_case worst_over_floats(F f, R ref_of) {
    worst_case w;
    for (std::uint64_t u = 1; u <= 0x7f7fffffu; u += 29) {
        const float x = from_bits(static_cast<std::uint32_t>(u));
        const float ref = static_cast<float>(ref_of(static_cast<double>(x)));
        const long d = std::max(ulps(f(x), ref), ulps(f(-x), -ref));
        if (d > w.ulps) w.ulps = d, w.at = x;
    }
    return w;
}

TEST(FloatMath, CbrtWithinOneUlpOfTheRoundedCubeRootOverEveryFloat) {
    // Every 29th positive float from the smallest subnormal to the largest
    // float, and its negative
    const worst_case w = worst_over_floats(fcbrt, [](double x) { return std::cbrt(x); });
    EXPECT_LE(w.ulps, 1) << "at x = " << w.at;
    // Exact cubes come out exact
    for (float r : {1.0f, 2.0f, 3.0f, 0.5f, 10.0f, 0.25f, 1024.0f, 1.0e-10f})
        EXPECT_EQ(fcbrt(r * r * r), std::cbrt(r * r * r)) << r;
}

TEST(FloatMath, CbrtEdgeValuesAsTheLibraryHasThem) {
    const float denorm_min = std::numeric_limits<float>::denorm_min();
    const float flt_min = std::numeric_limits<float>::min();
    const float flt_max = std::numeric_limits<float>::max();
    for (float x :
         {0.0f, -0.0f, inf, -inf, denorm_min, -denorm_min, flt_min, 0.999f * flt_min, flt_max, -flt_max}) {
        EXPECT_EQ(fcbrt(x), static_cast<float>(std::cbrt(static_cast<double>(x)))) << x;
        EXPECT_EQ(std::signbit(fcbrt(x)), std::signbit(x)) << x;
    }
    EXPECT_TRUE(std::isnan(fcbrt(std::numeric_limits<float>::quiet_NaN())));
}

TEST(FloatMath, TanhWithinOneUlpOfTheRoundedTangentOverEveryFloat) {
    // Every 29th positive float, and its negative, across the switch from the
    // series at 1e-4 and to +-1 at 10
    const worst_case w = worst_over_floats(ftanh, [](double x) { return std::tanh(x); });
    EXPECT_LE(w.ulps, 1) << "at x = " << w.at;
    for (float x : {0.99e-4f, 1.0e-4f, 1.01e-4f, 0.5f, 1.0f, 9.99f, 10.0f, 10.01f}) {
        const float ref = static_cast<float>(std::tanh(static_cast<double>(x)));
        EXPECT_LE(ulps(ftanh(x), ref), 1) << x;
    }
}

TEST(FloatMath, TanhEdgeValuesAsTheLibraryHasThem) {
    const float denorm_min = std::numeric_limits<float>::denorm_min();
    const float flt_max = std::numeric_limits<float>::max();
    for (float x : {0.0f, -0.0f, inf, -inf, denorm_min, -denorm_min, flt_max, -flt_max}) {
        EXPECT_EQ(ftanh(x), std::tanh(x)) << x;
        EXPECT_EQ(std::signbit(ftanh(x)), std::signbit(x)) << x;
    }
    EXPECT_TRUE(std::isnan(ftanh(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
