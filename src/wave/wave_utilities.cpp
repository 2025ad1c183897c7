// Console and bulk-flux utilities of the wave model.
#include "wave/wave_utilities.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"

namespace qel {

void wave_pause_prompt() {
    std::cout << " Press <RETURN> to continue..." << '\n';
    std::cout.flush();
}

std::string wave_cpu_time_line(double start, double end) {
    const double d = end - start;
    // Hours and minutes are cut to whole numbers and taken off before the next unit: 3725.5 s
    // gives h = 1, m = 2 from the 125.5 s left and sec = 5.5.
    const long h = static_cast<long>(d / 3600.0);
    const long m = static_cast<long>((d - 3600.0 * static_cast<double>(h)) / 60.0);
    const double sec = d - 3600.0 * static_cast<double>(h) - 60.0 * static_cast<double>(m);
    return " CPU-TIME=" + format_i(h, 4) + "h" + format_i(m, 3) + "m" + format_f(sec, 6, 2) + "s";
}

void wave_cpu_time(double start, double end) {
    std::cout << wave_cpu_time_line(start, end) << '\n';
    std::cout.flush();
}

// The first loop puts the raw flux into q and copies it to lx and ly, from which the second loop
// takes its means. In a second pass the new flux is added to the smoothed first one and the sum is
// smoothed again, so q must still hold the first pass.
void wave_smooth3(const wave_solver_state& s, const wave_comp_grid& g, int i, int npass, bulk_flux& q) {
    const int nI = s.ncols_i, nJ = s.ncells_col;
    if (q.qx.n1() != nI || q.qx.n2() != nJ) {
        q.qx.fit(nI, nJ);
        q.qy.fit(nI, nJ);
    }
    if (nJ < 3) return;
    const wave_fields& fl = s.fields;
    std::vector<float> lx(static_cast<std::size_t>(nJ) + 1, 0.0f), ly(lx);
    for (int j = 2; j <= nJ - 1; ++j) {
        float Q = 0.0f;
        const float h = g.depth_wl(i, j);
        if (h > 0.001f) {
            // Neighbours below zero can pull the mean under the limit; the cell's own depth then
            // stands in. Depths -0.2, 0.1 and -0.1 give a mean of -0.07, so hb = 0.1.
            float hb = (g.depth_wl(i, j - 1) + h + g.depth_wl(i, j + 1)) / 3.0f;
            if (hb <= 0.001f) hb = h;
            const float dir = s.cell_dir[static_cast<std::size_t>(j)];
            // Nearest direction bin, with bin m centred at -pi/2 + m dth: for dth of 5 degrees and
            // dir = 0 the sum is 17 + 1.5 = 18.5, cut to bin 18.
            const int b = std::clamp(static_cast<int>((half_pi_f - s.dth + dir) / s.dth + 1.5f), s.dir_first,
                                     s.dir_last);
            const float k = s.kwav(j, std::max(s.peak_bin, 1), b);
            const float H = fl.march_height(i, j), T = fl.wave_period(i, j);
            // The cap at 10 keeps sinh finite in deep water, where this term is already small
            // beside 0.125.
            Q = half_pi_f * H * H / (T * k) *
                (0.125f + 0.25f * k * hb / std::sinh(std::min(2.0f * k * hb, 10.0f)));
        }
        const float dir = s.cell_dir[static_cast<std::size_t>(j)];
        const float ux = Q * std::cos(dir), uy = Q * std::sin(dir);
        if (npass < 2) {
            q.qx(i, j) = ux;
            q.qy(i, j) = uy;
        } else {
            q.qx(i, j) += ux;
            q.qy(i, j) += uy;
        }
        lx[static_cast<std::size_t>(j)] = q.qx(i, j);
        ly[static_cast<std::size_t>(j)] = q.qy(i, j);
    }
    for (int j = 2; j <= nJ - 1; ++j) {
        // Reading the copies keeps the smoothed row j - 1 out of the mean of row j.
        const auto u = static_cast<std::size_t>(j);
        q.qx(i, j) = (lx[u - 1] + lx[u] + lx[u + 1]) / 3.0f;
        q.qy(i, j) = (ly[u - 1] + ly[u] + ly[u + 1]) / 3.0f;
    }
    q.qx(i, 1) = q.qx(i, 2);
    q.qy(i, 1) = q.qy(i, 2);
    q.qx(i, nJ) = q.qx(i, nJ - 1);
    q.qy(i, nJ) = q.qy(i, nJ - 1);
}

// The differences are taken before the turn at the end, so they belong to the unturned fields. On
// a size mismatch nothing is changed, break_diss included.
void wave_grad_onesided(wave_solver_state& s, const wave_comp_grid& g, int npass, bulk_flux& q) {
    const int nI = s.ncols_i, nJ = s.ncells_col;
    if (nI < 3 || nJ < 3 || q.qx.n1() != nI || q.qx.n2() != nJ) return;
    q.dqx_dx.fit(nI, nJ);
    q.dqy_dy.fit(nI, nJ);
    auto dx = [&](int i) { return g.dx_c(i, 1); };
    auto dy = [&](int j) { return g.dy_c(j, 1); };
    for (int j = 1; j <= nJ; ++j) {
        // Second-order one-sided slope, where dx(1) + dx(2) is twice the distance between the
        // first two centres. Values 0, 1, 4 at unit spacing give (4 - 4) / 2 = 0, the slope of x^2
        // at 0.
        q.dqx_dx(1, j) = (-3.0f * q.qx(1, j) + 4.0f * q.qx(2, j) - q.qx(3, j)) / (dx(1) + dx(2));
        q.dqx_dx(nI, j) =
            (3.0f * q.qx(nI, j) - 4.0f * q.qx(nI - 1, j) + q.qx(nI - 2, j)) / (dx(nI - 1) + dx(nI));
        // The divisor is the distance between the outer centres: widths 2, 4, 6 give 4 + 4 = 8.
        for (int i = 2; i <= nI - 1; ++i)
            q.dqx_dx(i, j) = (q.qx(i + 1, j) - q.qx(i - 1, j)) / ((dx(i - 1) + dx(i + 1)) / 2.0f + dx(i));
    }
    for (int i = 1; i <= nI; ++i) {
        q.dqy_dy(i, 1) = (-3.0f * q.qy(i, 1) + 4.0f * q.qy(i, 2) - q.qy(i, 3)) / (dy(1) + dy(2));
        q.dqy_dy(i, nJ) =
            (3.0f * q.qy(i, nJ) - 4.0f * q.qy(i, nJ - 1) + q.qy(i, nJ - 2)) / (dy(nJ - 1) + dy(nJ));
        for (int j = 2; j <= nJ - 1; ++j)
            q.dqy_dy(i, j) = (q.qy(i, j + 1) - q.qy(i, j - 1)) / ((dy(j - 1) + dy(j + 1)) / 2.0f + dy(j));
    }
    wave_array<float>& bd = s.fields.break_diss;
    for (int j = 2; j <= nJ - 1; ++j)
        for (int i = 1; i <= nI; ++i) bd(i, j) = std::min(bd(i, j), 0.0f);
    // Copied after the clipping, so the edge rows hold no positive value either.
    for (int i = 1; i <= nI; ++i) {
        bd(i, 1) = bd(i, 2);
        bd(i, nJ) = bd(i, nJ - 1);
    }
    if (npass == 1)
        for (wave_array<float>* f : {&q.qx, &q.qy}) {
            wave_array<float>& a = *f;
            for (int j = 1; j <= nJ; ++j)
                for (int i = 1; i <= nI; ++i) {
                    // Cell (i2, j2) is the half-turn partner of (i, j). A second visit would undo
                    // the exchange; in a 3 x 3 field (1, 1) trades with (3, 3), and (2, 2), its
                    // own partner, just changes sign.
                    const int i2 = nI + 1 - i, j2 = nJ + 1 - j;
                    if (j > j2 || (j == j2 && i > i2)) continue;  // each pair once
                    const float a1 = a(i, j), a2 = a(i2, j2);
                    a(i, j) = -a2;
                    a(i2, j2) = -a1;
                }
        }
}

}  // namespace qel
