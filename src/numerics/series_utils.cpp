// Series and vector utilities (see series_utils.hpp).
#include "numerics/series_utils.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/math_constants.hpp"
#include "control/team_region.hpp"

namespace qel {

// Gives the components in axes turned counter-clockwise by angle degrees: for 90, the vector (1,
// 0) becomes (0, -1). Angles below 1e-4 degrees leave the arrays untouched.
void rotate_vector(int n, float angle, vec1<float>& u, vec1<float>& v) {
    if (std::fabs(angle) < 1.0e-4f) return;
    const float theta = angle * deg2rad_f;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        // Both old components are saved first, because u(i) is overwritten before v(i) is computed
        // from it.
        const float uo = u(i);
        const float vo = v(i);
        u(i) = c * uo + s * vo;
        v(i) = c * vo - s * uo;
    });
}

namespace {

// npass passes of the centred window mean of half-width h over x[0..n-1];
// near the ends the half-width shrinks to stay inside the series.
void window_passes(int npass, int h, int n, float* x, std::vector<float>& y) {
    if (npass <= 0 || n <= 0) return;
    y.resize(static_cast<std::size_t>(n));
    for (int pass = 0; pass < npass; ++pass) {
        for (int k = 1; k <= n; ++k) {
            // With n = 10 and h = 2, t is 0 at k = 1, 1 at k = 2 and 2 at k = 5, so the end values
            // never change and the window stays centred.
            const int t = std::min({k - 1, n - k, h});
            float sum = 0.0f;
            for (int i = k - t; i <= k + t; ++i) sum += x[i - 1];
            y[k - 1] = sum / static_cast<float>(2 * t + 1);
        }
        // Copied back only after the full pass, so each mean uses values of the previous pass
        // alone.
        std::copy(y.begin(), y.end(), x);
    }
}

// Changes the caller's width: 4 becomes 5 and the half-width returned is 2.
int make_odd(int& nw) {
    if (nw % 2 == 0) nw += 1;
    return (nw - 1) / 2;
}

}  // namespace

void smooth_series_window(int npass, int& nw, int n, vec1<float>& x) {
    const int h = make_odd(nw);
    std::vector<float> y;
    window_passes(npass, h, n, x.data(), y);
}

void tide_amp_phase_split(int npass, int& nw, int n, vec1<float>& amp, vec1<float>& phase) {
    if (n <= 0) {
        // The width is still made odd, so the caller sees the same nw as for a filled series.
        make_odd(nw);
        return;
    }
    std::vector<float> s(static_cast<std::size_t>(n)), c(static_cast<std::size_t>(n)), y;
    // Smoothing sine and cosine parts avoids the jump in phase: 0.1 and 2 pi - 0.1 average to 0,
    // not to pi.
    for (int i = 1; i <= n; ++i) {
        s[i - 1] = amp(i) * std::sin(phase(i));
        c[i - 1] = amp(i) * std::cos(phase(i));
    }
    const int h = make_odd(nw);
    window_passes(npass, h, n, c.data(), y);
    window_passes(npass, h, n, s.data(), y);
    for (int i = 1; i <= n; ++i) {
        amp(i) = std::sqrt(c[i - 1] * c[i - 1] + s[i - 1] * s[i - 1]);
        phase(i) = std::atan2(s[i - 1], c[i - 1]);
    }
}

void vec_dir_mean(int n, const vec1<float>& mag, const vec1<float>& dir, float& mean_mag, float& mean_dir) {
    float ssin = 0.0f, scos = 0.0f;
    for (int i = 1; i <= n; ++i) {
        ssin += mag(i) * std::sin(dir(i));
        scos += mag(i) * std::cos(dir(i));
    }
    const float rn = static_cast<float>(n);
    const float ms = ssin / rn, mc = scos / rn;
    mean_mag = std::sqrt(mc * mc + ms * ms);
    mean_dir = std::atan2(ms, mc);
    // atan2 returns -pi to pi; negative angles are moved up by a full turn.
    if (mean_dir < 0.0f) mean_dir += two_pi_f;
    if (mean_dir > two_pi_f) mean_dir -= two_pi_f;
}

}  // namespace qel
