// Source and sink terms of the column system.
#include "wave/wave_sources.hpp"

#include <algorithm>
#include <cmath>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "wave/wave_number.hpp"

namespace qel {

wave_source_call wave_source_setup(const wave_solver_state& s, const wave_comp_grid& gr, int i, int ifreq,
                                   float wind_speed, float wind_dir) {
    wave_source_call c;
    c.i = i;
    c.ifreq = ifreq;
    const float f = s.freq_bin[ifreq];
    const float df = s.freq_width[ifreq];
    const float sigma = two_pi_f * f;
    const float dth = s.dth;
    c.sigma = sigma;
    c.dth = dth;
    c.wind_speed = wind_speed;
    c.wind_dir = wind_dir;
    const float s2 = sigma * sigma;
    const float s4 = s2 * s2;
    // c_A = 2 sigma^8 / ((2 pi dth)^2 df^3 g); c_B = sigma^5 / (2 (2 pi)^2 df^4 g); F_0 = sigma^2 / (2 sqrt
    // g)
    c.c_a = 2.0f * s4 * s4 / ((two_pi_f * dth) * (two_pi_f * dth) * df * df * df * wave_grav);
    c.c_b = 0.5f * s4 * sigma / (two_pi_f * two_pi_f * df * df * df * df * wave_grav);
    c.f0 = 0.5f * s2 / std::sqrt(wave_grav);
    // U_fetch = U tanh(X / 1000 m), X the fetch from the offshore edge to the
    // end of column i: the wind builds up over the first kilometre whatever
    // the cell size (a wind field's cells each ramp their own wind)
    if (wind_speed >= 0.1f || s.wind_field_on > 0) {
        float X = 0.0f;
        for (int c = 1; c <= i; ++c) X += gr.dx_c(std::min(c, gr.dx_c.n1()), 1);
        c.fetch_ramp = std::tanh(X / wave_fetch_ramp);
        if (wind_speed >= 0.1f) c.u_fetch = wind_speed * c.fetch_ramp;
    }
    // wind input and whitecapping coefficients
    c.c1 = 2.0e-5f * s2 / (wave_grav * dth * 0.03f);
    c.c2 = 0.01f * std::pow(sigma, 3.5f) / (wave_grav * dth * df);
    c.c1_base = c.c1;
    if (s.fast_mode == 2)
        c.qd = std::pow(static_cast<float>(s.nd + 1) / static_cast<float>(s.dir_last + 1), 1.4f);
    // wind-sea normaliser W = sigma^5 exp(0.74 min(10, (w_w / sigma)^4)) / (0.03 dth)
    if (wind_speed >= 0.1f) {
        const float ww = std::fmin(1.25f, 3.0f * s.wind_peak);
        const float x = ww / sigma;
        c.wnorm = s4 * sigma * std::exp(0.74f * std::fmin(10.0f, x * x * x * x)) / (0.03f * dth);
        c.rlim = s.hs_in < 0.5f ? 1.5f : 10.0f;
    }
    return c;
}

wave_source_cell wave_source_cell_setup(wave_source_call& c, const wave_solver_state& s,
                                        const wave_comp_grid& gr, const wave_options& o, int j, int p) {
    wave_source_cell cell;
    const int i = c.i;
    cell.j = j;
    float T = s.fields.wave_period(i - 1, j);
    cell.u = c.wind_speed;
    cell.wdir = c.wind_dir;
    if (s.wind_field_on > 0) {
        const float wu = s.wind_u(i, j), wv = s.wind_v(i, j);
        cell.u = std::sqrt(wu * wu + wv * wv);
        cell.wdir = std::atan2(wv, wu);
    }
    cell.u_fetch = cell.u * c.fetch_ramp;
    if (cell.u > 0.1f) {
        T += 1.0f;
        if (o.nonln == 1) c.c1 = 1.5f * c.c1_base;  // for this and the later cells of the call
    }
    const float r = (two_pi_f / T) / c.sigma;
    cell.h = gr.depth_wl(i, j);
    if (o.nonln == 1) {
        // depth factor F = min(tanh((h/100)^2), cosh(min(9.424, sigma^2 |h| / g)) / 6200)
        const float rm = std::fmin(r, c.rlim);
        const float h100 = cell.h / 100.0f;
        const float F = std::fmin(
            std::tanh(h100 * h100),
            std::cosh(std::fmin(9.424f, c.sigma * c.sigma * std::fabs(cell.h) / wave_grav)) / 6200.0f);
        cell.nl_active = r < c.rlim;
        const float rm2 = rm * rm, rm4 = rm2 * rm2;
        const float B = rm4 * rm4 * rm4 * F * F;
        cell.a_nl = c.c_a * B;
        cell.b_nl = c.c_b * B;
    }
    cell.h_up = s.fields.march_height(i - 1, j);
    float m = s.mud_field(i, j);
    if (o.imud < 0) m = std::sqrt(2.0f * m / c.sigma);
    cell.mud = m * std::fmin(1.0f, cell.h_up / (std::fabs(cell.h) + 0.01f));
    cell.db = s.run_break[p];
    cell.tanh_inc = std::tanh(s.inc_height[j]);
    return cell;
}

wave_source_terms wave_source_bin_terms(const wave_source_call& c, const wave_source_cell& cell,
                                        wave_solver_state& s, const wave_comp_grid& gr, const wave_options& o,
                                        int k, int code, const wave_bin_kin& b) {
    wave_source_terms t;
    const int i = c.i, j = cell.j;
    const float U = cell.u;
    const float sigma = c.sigma;
    const float n0 = s.col_action(j, k);
    const float delta = cell.wdir - s.dir_angle[k];

    // whitecapping D_w = c_2 Cg Q x^1.5 / tanh(kh_m), x = 2 sqrt(N sigma) / Cp;
    // none without wind, for the reflected sea as for the incident one
    float dw = 0.0f;
    if (U >= 0.01f) {
        const float x = n0 > 0.0f ? 2.0f * std::sqrt(n0 * sigma) / b.cp_lo : 0.0f;
        const float q =
            std::fmin(2.0f, (1.0f + 0.3f * U) / std::sqrt(U * U + 2.0f * U * b.cg_lo * std::cos(delta) +
                                                          b.cg_lo * b.cg_lo + 0.1f));
        const float th = b.tanh_kh > 0.0f ? b.tanh_kh : detail::hyperbolic_kh(b.kh_m).tanh_x;
        dw = c.c2 * b.cg_lo * q * x * std::sqrt(x) / th;
    }
    float sw = 0.0f;
    const float hw = gr.depth_wl(i, j);
    if (s.bref_pass == 0) {
        dw /= 1.0f + 5.0f * cell.tanh_inc;
        if (U >= 0.1f) {
            // wind input S_w = c_1 G+ log10(rho) / rho, G = U_fetch cos(delta) - Cg,
            // U_fetch the cell's own wind ramped over the fetch
            float G = std::cos(delta) * cell.u_fetch - b.cg_lo;
            if (hw < 5.0f) G *= 2.0f - std::tanh(hw / 2.0f);
            float gp = std::fmax(0.0f, G);
            if (o.nonln == 1) gp = std::fmax(1.0f, gp);
            const float rho = U > b.cg_lo ? U / b.cg_lo : 1.0f;
            sw = c.c1 * gp * std::log10(rho) / rho;
            const float ca = std::cos((s.peak_dir_col[j] - cell.wdir) / 2.0f);
            const float cb = std::cos(delta / 2.0f);
            const float cab2 = (ca * cb) * (ca * cb);
            const float cab10 = cab2 * cab2 * cab2 * cab2 * cab2;
            sw *= cab10 / ((1.0f - std::tanh(hw / 5.0f)) / 2.0f + 0.8f + 3.0f * cell.tanh_inc);
            // wind-sea target N_t = G+ spread(k) / rho / W q_d; none without W or behind a dry cell
            float nt = 0.0f;
            if (c.wnorm > 0.0f && gr.depth_wl(i - 1, j) >= 0.1f)
                nt = gp * s.wind_spread[k] / rho / c.wnorm * c.qd;
            t.target = nt;
            s.col_action(j, k) = std::fmax(s.col_action(j, k), nt);
        }
    }
    const float nup = s.col_action(j, k);

    // bottom friction D_f = H_f F_0 c_f / sinh^2(min(5, kh_m)), H_f = H_up / sqrt(h)
    const float hf = s.fields.march_height(i - 1, j) / std::sqrt(std::fmax(hw, 0.01f));
    float cf = s.fric_field(i, j);
    if (cf > 0.08f && hf > 0.5f) cf = 0.08f + (cf - 0.08f) * (s.peak_period < 8.0f ? 0.5f : 0.25f);
    // (no friction, no sinh: a zero over sinh^2 > 0 is that zero)
    const float fr = hf * c.f0 * cf;
    float dfr = fr;
    if (fr != 0.0f) {
        // sinh(min(5, kh_m)) = sinh(2 x), x = min(5, kh_m) / 2
        const float sh =
            b.sinh_kh5 > 0.0f ? b.sinh_kh5 : detail::hyperbolic_kh(0.5f * std::fmin(5.0f, b.kh_m)).sinh_2x;
        dfr = fr / (sh * sh);
    }

    sw *= std::sqrt(c.qd);
    if (s.prop_mode == 3 && code == 2) {
        sw = 0.0f;
        dw = 0.0f;
    }

    // mud: viscous layer k^2 m Cg / (2 kh + sinh 2kh), or 4 sigma^2 m / Cp^2
    float M;
    if (o.imud < 0)
        M = b.k_m * b.k_m * cell.mud * b.cg_m / (2.0f * b.kh_m + std::sinh(std::fmin(5.0f, 2.0f * b.kh_m)));
    else
        M = 4.0f * sigma * sigma * cell.mud / (b.cp_lo * b.cp_lo);

    float S = M + dfr - sw + std::fmax(cell.db, dw);

    float nl = 0.0f;
    if (o.nonln == 1 && cell.nl_active) {
        const float nd = nup + 1.0e-10f;
        const float km3 = b.k_m * b.k_m * b.k_m;
        const float n = b.n;
        if (b.kh_m < pi_f) {
            // direction neighbours: k_m^3 A J n^4 (N-^3 - 2 N^3 + N+^3) / N
            const float nm = k > s.dir_first ? s.col_action(j, k - 1) : nup;
            const float np = k < s.dir_last ? s.col_action(j, k + 1) : nup;
            const float J =
                (((2.0f * n - 1.0f) * (2.0f * n - 1.0f) * std::cosh(std::fmin(10.0f, 2.0f * b.kh_m)) + 1.0f) /
                     (2.0f * n * n) -
                 1.0f) /
                (n * sigma);
            nl += km3 * cell.a_nl * J * n * n * n * n *
                  (nm * nm * nm - 2.0f * nup * nup * nup + np * np * np) / nd;
        }
        // frequency neighbours: k_m^3 B n^5 (3 E+^3 - E-^3 - 2 E^3) / N
        const int fi = c.ifreq;
        const float em = fi > 1 ? s.col_spectrum(j, fi - 1, k) : 0.0f;
        const float ep = fi < s.nf ? s.col_spectrum(j, fi + 1, k) : 0.0f;
        const float e0 = s.col_spectrum(j, fi, k);
        nl += km3 * cell.b_nl * n * n * n * n * n *
              (3.0f * ep * ep * ep - em * em * em - 2.0f * e0 * e0 * e0) / nd;
        S -= nl;
    }
    t.wind = sw;
    t.white = dw;
    t.fric = dfr;
    t.mud = M;
    t.nl = nl;
    t.total = S;
    return t;
}

}  // namespace qel
