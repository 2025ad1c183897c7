#pragma once
// Single-precision functions for hot cell loops where the C library's own
// are slow: inline, no library call.
//
// fcbrt: the cube root, within one unit in the last place over every float
// (subnormals included); odd, the sign of 0 kept, +-inf -> +-inf, NaN -> NaN.
// A first guess from the exponent divided by 3 in the bit pattern (good to
// 5 bits), then two Halley steps t <- t (2x + t^3)/(x + 2 t^3) in double,
// each of which triples the number of good bits, and one rounding to float.
// About twice as fast as the C library's cbrtf.
//
// ftanh: the hyperbolic tangent, within one unit in the last place over
// every float; odd, +-inf -> +-1, NaN -> NaN. (e - 1)/(e + 1) with
// e = exp(2x) in double, whose cancellation near 0 costs far less than the
// 29 extra bits double carries from |x| >= 1e-4 on; below that the series
// x (1 - x^2/3), and +-1 from |x| >= 10. About three times as fast as the
// C library's tanhf, which goes through expm1f.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qel {

inline float fcbrt(float x) {
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    const std::uint32_t sign = u & 0x80000000u;
    std::uint32_t hx = u & 0x7fffffffu;
    if (hx >= 0x7f800000u) return x + x;  // inf, NaN
    if (hx == 0) return x;                // +-0
    float t;
    if (hx < 0x00800000u) {
        // Subnormal: scale by 2^24 first, then take a third of the exponent
        float s = x * 16777216.0f;
        std::memcpy(&hx, &s, sizeof hx);
        hx = sign | ((hx & 0x7fffffffu) / 3 + 642849266u);
    } else {
        hx = sign | (hx / 3 + 709958130u);
    }
    std::memcpy(&t, &hx, sizeof t);
    // Two Halley steps t1 = t0 N0/D0, t2 = t1 (2x + t1^3)/(x + 2 t1^3), N0 = 2x + t0^3,
    // D0 = x + 2 t0^3, with one division: t2 = A (2x B^3 + A^3) / (B (x B^3 + 2 A^3)),
    // A = t0 N0, B = D0 (every product stays within the double range)
    const double xd = x;
    const double td = t;
    const double r = td * td * td;
    const double a = td * (xd + xd + r);
    const double b = xd + r + r;
    const double a3 = a * a * a;
    const double b3 = b * b * b;
    const double t2 = a * (2.0 * xd * b3 + a3) / (b * (xd * b3 + 2.0 * a3));
    return static_cast<float>(t2);
}

inline float ftanh(float x) {
    const float ax = std::fabs(x);
    if (ax >= 10.0f) return x > 0.0f ? 1.0f : -1.0f;
    const double xd = x;
    if (ax < 1.0e-4f) return static_cast<float>(xd * (1.0 - xd * xd / 3.0));
    const double e = std::exp(2.0 * xd);
    return static_cast<float>((e - 1.0) / (e + 1.0));
}

}  // namespace qel
