#include "wave/spectrum_points.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "wave/wave_console.hpp"

namespace qel {

namespace {

std::size_t u(int k) {
    return static_cast<std::size_t>(k);
}

// v with d decimals (a whole number without a point when d = 0), without
// leading blanks.
std::string fixed_text(double v, int d) {
    if (d == 0) return std::to_string(std::llround(v));
    const std::string t = format_f(v, 20, d);
    return t.substr(t.find_first_not_of(' '));
}

// Energy (without bin widths) and the sine and cosine sums of a spectrum
// over the bins and frequencies in use.
void spectrum_sums(const wave_spectrum_in& s, const spec_table& t, double& e, double& ssin, double& scos) {
    e = ssin = scos = 0.0;
    for (int k = 1; k <= s.nfc; ++k)
        for (int m = s.ndc1; m <= s.ndc; ++m) {
            const double v = t(m, k);
            e += v;
            ssin += v * s.theta_sin[u(m)];
            scos += v * s.theta_cos[u(m)];
        }
}

}  // namespace

void spectrum_points(const spectrum_point_rules& r, const wave_grid& g, wave_spectrum_in& s) {
    const int n = r.nspec;
    double all_sin = 0.0, all_cos = 0.0, e_sum = 0.0, h2 = 0.0;
    for (int k = 1; k <= n; ++k) {
        const spec_table& t = k == 1 ? s.spec : s.spec_multi[u(k - 2)];
        double e = 0.0, ss = 0.0, sc = 0.0;
        spectrum_sums(s, t, e, ss, sc);
        s.nest_e[u(k)] = static_cast<float>(e);
        s.nest_dir[u(k)] = static_cast<float>(std::atan2(ss, sc));
        all_sin += ss;
        all_cos += sc;
        e_sum += e;
        h2 += static_cast<double>(s.nest_h[u(k)]) * s.nest_h[u(k)];
    }
    // The record spectrum is the mean of its spectra.
    if (n > 1) {
        for (int k = 2; k <= n; ++k) {
            const spec_table& t = s.spec_multi[u(k - 2)];
            for (int f = 1; f <= s.nfc; ++f)
                for (int m = s.ndc1; m <= s.ndc; ++m) s.spec(m, f) += t(m, f);
        }
        const float inv = 1.0f / static_cast<float>(n);
        for (int f = 1; f <= s.nfc; ++f)
            for (int m = s.ndc1; m <= s.ndc; ++m) s.spec(m, f) *= inv;
    }
    // Offsets in bins from the record's mean direction; energies relative to
    // the mean energy (1 for a record without energy).
    const float dir_m = static_cast<float>(std::atan2(all_sin, all_cos));
    const double e_mean = e_sum / n;
    for (int k = 1; k <= n; ++k) {
        s.nest_dir[u(k)] = s.dtheta > 0.0f ? (s.nest_dir[u(k)] - dir_m) / s.dtheta : 0.0f;
        s.nest_e[u(k)] = e_mean > 0.0 ? static_cast<float>(s.nest_e[u(k)] / e_mean) : 1.0f;
    }
    s.nest_hrms = r.nested ? static_cast<float>(std::sqrt(h2 / n)) : 0.0f;
    if (!r.nested) {
        s.nest_x[1] = g.x0;
        s.nest_y[1] = g.y0;
    }

    // The two ends of the first column take the values of their nearest point.
    float len = 0.0f;
    for (int j = 1; j <= g.dy_arr.n1(); ++j) len += g.dy_arr(j, 1);
    const float cx[2] = {g.x0, g.x0 - len * g.azimuth_sin};
    const float cy[2] = {g.y0, g.y0 + len * g.azimuth_cos};
    for (int c = 0; c < 2; ++c) {
        int best = 1;
        double dbest = -1.0;
        for (int k = 1; k <= n; ++k) {
            const double dx = s.nest_x[u(k)] - cx[c], dy = s.nest_y[u(k)] - cy[c];
            const double d = dx * dx + dy * dy;
            if (dbest < 0.0 || d < dbest) {
                dbest = d;
                best = k;
            }
        }
        s.nest_x[u(n + 1 + c)] = cx[c];
        s.nest_y[u(n + 1 + c)] = cy[c];
        s.nest_e[u(n + 1 + c)] = s.nest_e[u(best)];
        s.nest_dir[u(n + 1 + c)] = s.nest_dir[u(best)];
    }
}

void spectrum_bnd_weights(const spectrum_point_rules& r, const wave_grid& g, wave_spectrum_in& s) {
    const int nj = g.dy_arr.n1();
    const int np = r.nspec + 2;
    float len = 0.0f, lenx = 0.0f;
    for (int j = 1; j <= nj; ++j) len += g.dy_arr(j, 1);
    for (int i = 1; i <= g.dx_arr.n1(); ++i) lenx += g.dx_arr(i, 1);
    const bool opposite = r.npass == 2;
    // Boundary cell j at distance v along the column: on the first edge
    // P = (x0 - v sin a, y0 + v cos a); on the opposite edge, at Lx along i,
    // P = (x0 + Lx cos a - v sin a, y0 + Lx sin a + v cos a).
    float v = opposite ? len : 0.0f;
    for (int j = 1; j <= nj && j <= bnd_cells_max; ++j) {
        if (j > 1) v = opposite ? v - g.dy_arr(nj - j + 1, 1) : v + g.dy_arr(j - 1, 1);
        const float ox = opposite ? lenx * g.azimuth_cos : 0.0f;
        const float oy = opposite ? lenx * g.azimuth_sin : 0.0f;
        const double px = g.x0 + ox - v * g.azimuth_sin;
        const double py = g.y0 + oy + v * g.azimuth_cos;
        int near = 0;
        double we = 0.0, wd = 0.0, w = 0.0;
        for (int k = 1; k <= np; ++k) {
            const double dx = s.nest_x[u(k)] - px, dy = s.nest_y[u(k)] - py;
            const double d2 = dx * dx + dy * dy;
            if (d2 < 25.0) near = k;
            if (near == 0) {
                we += s.nest_e[u(k)] / d2;
                wd += s.nest_dir[u(k)] / d2;
                w += 1.0 / d2;
            }
        }
        if (near > 0) {
            s.bnd_weight[u(j)] = s.nest_e[u(near)];
            s.bnd_dir_shift[u(j)] = s.nest_dir[u(near)];
        } else {
            // inverse-distance-squared means
            s.bnd_weight[u(j)] = static_cast<float>(we / w);
            s.bnd_dir_shift[u(j)] = static_cast<float>(wd / w);
        }
    }
}

void spectrum_rotate_bins(wave_spectrum_in& s, float b) {
    const int lo = s.ndc1, hi = s.ndc;
    const int n = static_cast<int>(b);  // toward zero
    const float q = b - static_cast<float>(n);
    const float aq = std::fabs(q);
    std::array<float, spec_nd_max + 2> t{};
    for (int k = 1; k <= s.nfc; ++k) {
        if (n != 0) {
            // whole bins: values carried past the end bins leave the half plane
            t.fill(0.0f);
            for (int m = lo; m <= hi; ++m)
                if (m + n >= lo && m + n <= hi) t[u(m + n)] += s.spec(m, k);
            for (int m = lo; m <= hi; ++m) s.spec(m, k) = t[u(m)];
        }
        if (aq >= 0.01f) {
            // the share |q| moves one bin further; the share leaving the end bin is lost
            const int step = q > 0.0f ? 1 : -1;
            t.fill(0.0f);
            for (int m = lo; m <= hi; ++m) {
                const float v = s.spec(m, k);
                t[u(m)] += (1.0f - aq) * v;
                if (m + step >= lo && m + step <= hi) t[u(m + step)] += aq * v;
            }
            for (int m = lo; m <= hi; ++m) s.spec(m, k) = t[u(m)];
        }
    }
}

float spectrum_rotation(const wave_grid& g, wave_spectrum_in& s) {
    float r = s.nest_azimuth - g.azimuth;
    s.wind_dir += r;
    if (r > 360.0f) r -= 360.0f;
    if (r < -360.0f) r += 360.0f;
    const int nb = s.fast_mode == 2 ? s.ndc + 1 : s.nd + 1;
    const float b = static_cast<float>(nb) * r / 180.0f;
    if (std::fabs(b) >= 0.01f) {
        // the turn as applied, whole and fractional bins
        wave_print({"", "Child Grid total rotation bin(s) = " + fixed_text(b, 2), ""});
        const double e0 = spectrum_energy(s);
        spectrum_rotate_bins(s, b);
        const double e1 = spectrum_energy(s);
        if (e0 > 0.0 && e1 < 0.99 * e0) {
            // 4 sqrt(E) before and after the turn
            const double h0 = 4.0 * std::sqrt(e0), h1 = 4.0 * std::sqrt(e1);
            const std::string title = fixed_text(100.0 * (1.0 - e1 / e0), 1) +
                                      " % of the wave energy of spectrum record " + fixed_text(s.rec_id, 0) +
                                      " travels outside the wave grid's directions";
            const std::string given = "  Its spectra are given for azimuth " + fixed_text(s.nest_azimuth, 1) +
                                      " deg, the wave grid's azimuth is " + fixed_text(g.azimuth, 1) + " deg";
            const std::string lost = "  That energy is left out: 4*sqrt(E) falls from " + fixed_text(h0, 3) +
                                     " m to " + fixed_text(h1, 3) + " m";
            // The heights given with a nested record's spectra scale what is
            // kept back to their mean height (spectrum_final): the boundary
            // gets that height, in the directions the grid carries.
            if (spectrum_takes_given_height(true, s.nest_hrms, static_cast<float>(h1)))
                diag_warning(title, given, lost,
                             "  The height given with the record's spectra scales the energy kept back up: "
                             "the boundary gets Hs " +
                                 fixed_text(s.nest_hrms, 3) + " m");
            else
                diag_warning(title, given, lost);
        }
    }
    return b;
}

bool spectrum_takes_given_height(bool nested, float given_hrms, float hs) {
    return nested && given_hrms >= 0.0001f && hs > 0.0f;
}

int spectrum_main_bin(const wave_spectrum_in& s) {
    int best = 1;
    float bmax = 0.0f;
    for (int m = s.ndc1; m <= s.ndc; ++m) {
        float sum = 0.0f;
        for (int k = 1; k <= s.nfc; ++k) sum += s.spec(m, k);
        if (sum > bmax) {
            bmax = sum;
            best = m;
        }
    }
    return best;
}

void spectrum_final(bool nested, wave_spectrum_in& s) {
    s.main_dir_rad = s.theta[u(spectrum_main_bin(s))];
    spectrum_bin_widths(s);
    s.hs0 = 4.0f * std::sqrt(spectrum_energy(s));
    // With nesting the spectrum takes the height given with the spectra.
    if (spectrum_takes_given_height(nested, s.nest_hrms, s.hs0)) {
        const float f = (s.nest_hrms / s.hs0) * (s.nest_hrms / s.hs0);
        for (int k = 1; k <= s.nfc; ++k)
            for (int m = s.ndc1; m <= s.ndc; ++m) s.spec(m, k) *= f;
        s.hs0 = s.nest_hrms;
    }
}

void spectrum_boundary(const spectrum_point_rules& r, const wave_grid& g, wave_spectrum_in& s) {
    spectrum_points(r, g, s);
    spectrum_bnd_weights(r, g, s);
    spectrum_rotation(g, s);
    spectrum_final(r.nested, s);
}

}  // namespace qel
