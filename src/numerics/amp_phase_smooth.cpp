/*
 * Turns each amplitude and phase into a vector, runs the averaging passes on the components and
 * converts back, so that phases 3.1 and -3.1 average near pi, not to 0.
 */
#include "numerics/amp_phase_smooth.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qel {

void amp_phase_smooth(int passes, int& width, int n, float* amp, float* pha) {
    if (passes < 1 || width < 3 || n < 1) return;
    if (width % 2 == 0) ++width;
    const int half = (width - 1) / 2;
    // c = a cos(phi), s = a sin(phi)
    std::vector<float> c(static_cast<std::size_t>(n)), s(c.size()), cn(c.size()), sn(c.size());
    for (int i = 0; i < n; ++i) {
        c[static_cast<std::size_t>(i)] = amp[i] * std::cos(pha[i]);
        s[static_cast<std::size_t>(i)] = amp[i] * std::sin(pha[i]);
    }
    for (int p = 0; p < passes; ++p) {
        for (int i = 0; i < n; ++i) {
            // For n = 10 and width 5, half is 2 and h runs 0, 1, 2, ..., 2, 1, 0, so the two end
            // points keep their vectors.
            const int h = std::min({i, half, n - 1 - i});
            float sc = 0.0f, ss = 0.0f;
            for (int j = i - h; j <= i + h; ++j) {
                sc += c[static_cast<std::size_t>(j)];
                ss += s[static_cast<std::size_t>(j)];
            }
            cn[static_cast<std::size_t>(i)] = sc / static_cast<float>(2 * h + 1);
            sn[static_cast<std::size_t>(i)] = ss / static_cast<float>(2 * h + 1);
        }
        // The new values become the next pass's input; writing into c and s directly would mix two
        // passes.
        c.swap(cn);
        s.swap(sn);
    }
    for (int i = 0; i < n; ++i) {
        const float ci = c[static_cast<std::size_t>(i)], si = s[static_cast<std::size_t>(i)];
        amp[i] = std::sqrt(ci * ci + si * si);
        pha[i] = std::atan2(si, ci);
    }
}

}  // namespace qel
