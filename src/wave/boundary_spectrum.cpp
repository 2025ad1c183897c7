// Boundary spectrum of the first column.
#include "wave/boundary_spectrum.hpp"

#include <algorithm>
#include <cmath>

#include "control/team_region.hpp"

namespace qel {

void wave_turn_line(float* S, int kfirst, int klast, float shift) {
    if (std::fabs(shift) < 0.01f) return;
    float w[wave_bins_max + 2];
    // whole bins: everything shifted past an end piles up in the end bin
    const int n = static_cast<int>(shift);  // toward zero
    if (n != 0) {
        for (int k = kfirst; k <= klast; ++k) w[k] = 0.0f;
        for (int k = kfirst; k <= klast; ++k) w[std::clamp(k + n, kfirst, klast)] += S[k];
        for (int k = kfirst; k <= klast; ++k) S[k] = w[k];
    }
    // fraction r: S'(k) = r S(k-1) + (1 - r) S(k) (r > 0), the share at the far end is lost
    const float r = shift - static_cast<float>(n);
    if (std::fabs(r) >= 0.01f) {
        for (int k = kfirst; k <= klast; ++k) w[k] = S[k];
        if (r > 0.0f) {
            const float t = 1.0f - r;
            S[kfirst] = t * w[kfirst];
            for (int k = kfirst + 1; k <= klast; ++k) S[k] = r * w[k - 1] + t * w[k];
        } else {
            const float q = -r;
            const float t = 1.0f - q;
            for (int k = kfirst; k < klast; ++k) S[k] = t * w[k] + q * w[k + 1];
            S[klast] = t * w[klast];
        }
    }
}

void wave_bnd_spectrum(wave_solver_state& s, int ibnd, float dx_c1, const float* spec_in, int ld) {
    s.step_dx = dx_c1;
    const int nc = s.ncells_col;
    const int kf = s.dir_first, kl = s.dir_last;
    const loop_work values{static_cast<long>(nc) * s.nf * (kl - kf + 1), work_kind::wave_bulk_values};

    // fill: E(j, f, k) = weight(j) S_in(f, k)
    each_cell(kf, kl, values, [&](int k) {
        for (int f = 1; f <= s.nf; ++f) {
            const float sv = spec_in[static_cast<std::size_t>(f - 1) * ld + (k - 1)];
            for (int j = 1; j <= nc; ++j) {
                const float e = s.bnd_weight[j] * sv;
                s.col_spectrum(j, f, k) = e;
                s.prev_spectrum(j, f, k) = e;
            }
        }
    });

    // nested input: each cell's spectrum turned by its own shift
    if (ibnd == 2) {
        each_cell(1, nc, values, [&](int j) {
            const float shift = s.nest_shift[j];
            if (std::fabs(shift) < 0.01f) return;
            float line[wave_bins_max + 2];
            for (int f = 1; f <= s.nf; ++f) {
                for (int k = kf; k <= kl; ++k) line[k] = s.col_spectrum(j, f, k);
                wave_turn_line(line, kf, kl, shift);
                for (int k = kf; k <= kl; ++k) {
                    s.col_spectrum(j, f, k) = line[k];
                    s.prev_spectrum(j, f, k) = line[k];
                }
            }
        });
    }

    const float e0 = (s.hs_in / 4.0f) * (s.hs_in / 4.0f);
    for (int j = 1; j <= nc; ++j) {
        s.last_col_height[j] = s.hs_in;
        s.cell_dir[j] = s.peak_dir;
        s.prev_energy[j] = e0;
    }
}

}  // namespace qel
