#pragma once
// Small references shared by the steering tests.
#include <cmath>
#include <cstring>

namespace qel::steertest {

// Wave number of sigma^2 = g k tanh(kh) by bisection, g = 9.81.
inline double exact_k(double h, double sigma) {
    double lo = 1e-8, hi = 1e4;
    for (int n = 0; n < 200; ++n) {
        const double k = 0.5 * (lo + hi);
        (9.81 * k * std::tanh(k * h) > sigma * sigma ? hi : lo) = k;
    }
    return 0.5 * (lo + hi);
}

// Bit for bit the same values.
template <class A>
bool same_bits(const A& a, const A& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(*a.data())) == 0;
}

}  // namespace qel::steertest
