#include "control/lagrange.hpp"

#include <algorithm>
#include <iostream>

namespace qel {

int plagr_fit(std::span<const float> xs, float xi, std::span<float> w, int p, int& s) {
    const int n = static_cast<int>(xs.size());
    const int nw = static_cast<int>(w.size());
    const int m = std::min({n - 1, nw - 1, p});
    std::fill(w.begin(), w.end(), 0.0f);
    if (m < 0) return m;
    auto x = [&](int k) { return xs[static_cast<std::size_t>(k - 1)]; };

    if (xi < x(1)) {
        w[0] = 1.0f;
        s = 1;
        return m;
    }
    if (xi > x(n)) {
        w[static_cast<std::size_t>(m)] = 1.0f;
        s = n - m;
        return m;
    }

    // Step the hint forward until the stencil reaches xi. The hint is kept
    // within the series: a caller whose series became shorter may pass one
    // beyond n - m.
    int l = std::clamp(s, 1, n - m);
    while (l <= n - m && x(l + m) < xi) ++l;
    if (l > n - m || x(l) > xi) {
        // The hint lies beyond xi (a restarted series): bisection for the
        // largest start k <= n - m with x(k) <= xi.
        std::cout << " WARNING: Problem calculating starting location in plagr_fit\n"
                  << "   Using Bisection search\n";
        std::cout.flush();
        int lo = n - m + 1;
        int hi = 1;
        while (lo > hi + 1) {
            const int mid = (lo + hi) / 2;
            if (x(mid) <= xi) {
                hi = mid;
            } else {
                lo = mid;
            }
        }
        l = hi;
    }
    s = l;

    // Lagrange weights of the stencil x(s..s+m), normalised to sum to 1.
    float sum = 0.0f;
    for (int i = 0; i <= m; ++i) {
        const float xi_i = x(s + i);
        float wi = 1.0f;
        for (int j = 0; j <= m; ++j) {
            if (j == i) continue;
            const float xj = x(s + j);
            wi = wi * (xi - xj);
            wi = wi / (xi_i - xj);
        }
        w[static_cast<std::size_t>(i)] = wi;
        sum += wi;
    }
    for (float& v : w) v /= sum;
    return m;
}

float plagr_eval(std::span<const float> y, std::span<const float> w, int m, int s) {
    float v = 0.0f;
    for (int k = 1; k <= m + 1; ++k) {
        v += w[static_cast<std::size_t>(k - 1)] * y[static_cast<std::size_t>(s + k - 2)];
    }
    return v;
}

}  // namespace qel
