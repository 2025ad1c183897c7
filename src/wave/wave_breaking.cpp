// Depth-limited breaking in the wave model.
#include "wave/wave_breaking.hpp"

#include <algorithm>
#include <cmath>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/team_region.hpp"
#include "wave/wave_flow_formulas.hpp"

namespace qel {

namespace {

inline void no_break(wave_solver_state& s, float& db, int i, int j) {
    s.fields.break_flag(i, j) = 0;
    s.fields.break_diss(i, j) = 0.0f;
    db = 0.0f;
    if (static_cast<std::size_t>(j) < s.break_room.size())
        s.break_room[static_cast<std::size_t>(j)] = wave_break_room_none;
}

// Hb / Hrms at which the exponential breaking fraction falls to its least
// value 0.02 (below it the formula gives no breaking):
// 15.7053 exp(-2.754 (Hb / H)^1.342) = 0.02.
inline float exp_onset_ratio() {
    static const float r = std::pow(std::log(15.7053f / 0.02f) / 2.754f, 1.0f / 1.342f);
    return r;
}

// D = (Q(b) - Q(a)) / (1 - Q(a)) Cp / dx: the share of the waves that break
// between the breaker heights Hb + delta and Hb - delta at the two ends of
// the step, over the time to cross it.
inline float step_fraction_rate(float hb, float delta, float H, float cp, float dx) {
    const float ra = 1.6f * (hb + delta) / H;
    const float rb = 1.6f * (hb - delta) / H;
    const float qa = break_frac_q(ra * ra);
    const float qb = break_frac_q(rb * rb);
    if (qa >= 1.0f) return 0.0f;  // Hb + delta = 0: no breaker height to break at
    return (qb - qa) / (1.0f - qa) * cp / dx;
}

}  // namespace

float break_frac_q(float x) {
    if (!(x <= 25.0f)) return 0.0f;  // also infinite or undefined x
    return (1.0f + quarter_pi_f * x) * std::exp(-quarter_pi_f * x);
}

float break_current_factor(float x) {
    if (x < 0.0005f) return 1.0f;
    if (x < 0.0024f) return 1.13f - 260.0f * x;
    return 0.506f;
}

void break_iwvb0(wave_solver_state& s, float& db, int /*code*/, int i, int p, int j, float u, float v) {
    const float slope = s.run_slope[p];
    if (slope < 0.0f) {
        no_break(s, db, i, j);
        return;
    }
    const float H = s.last_col_height[j];
    const float hr = H / 1.4142135f;
    const float h = s.run_depth[p];
    const float L0 = s.deep_wlen;
    const float tp = s.peak_period;
    const float dx = s.step_dx;
    // opposing-current factor e
    float e = 1.0f;
    if (u < 0.0f) {
        e = break_current_factor(std::sqrt(u * u + v * v) * L0 * std::pow(slope, 0.25f) /
                                 (96.15763f * tp * tp * tp));
    }
    // Hb = 0.17 L0 (1 - exp(-1.5 pi h f_s / L0)) e, f_s = 1 + 15 s^(4/3)
    const float fs = 1.0f + 15.0f * std::pow(slope, 1.333333f);
    const float E = std::exp(-4.712389f * h * fs / L0);
    const float hb = 0.17f * L0 * (1.0f - E) * e;
    const float delta = 0.1275f * pi_f * dx * fs * slope * E * e;
    const float D = step_fraction_rate(hb, delta, H, s.run_c[p], dx);
    db = D;
    if (D > 1.0e-10f) {
        s.fields.break_diss(i, j) = -wave_grav * D * hr * hr / 8.0f;
        s.fields.break_flag(i, j) = 1;
    } else {
        s.fields.break_diss(i, j) = 0.0f;
        s.fields.break_flag(i, j) = 0;
    }
}

void break_iwvb1(wave_solver_state& s, float& db, int code, int i, int p, int j) {
    const float L = s.run_wlen[p];
    const float slope = s.run_slope[p];
    // slope factor f_s = 1.3 above s = 0.1, else 5 s + 0.8
    const float fs = slope > 0.1f ? 1.3f : 5.0f * slope + 0.8f;
    // A bed deepening faster than 0.16 gives f_s <= 0 and a negative breaker
    // height: no breaking there, as formula 0 on a deepening bed.
    if (L <= 0.0f || s.bref_pass == 1 || code > 5 || fs <= 0.0f) {
        no_break(s, db, i, j);
        return;
    }
    const float H = s.last_col_height[j];
    const float hr = H / 1.4142135f;
    const float h = s.run_depth[p];
    const float dx = s.step_dx;
    const float y = std::fmin(10.0f, 7.14f * fs * h / L);
    const float hb = 0.14f * L * std::tanh(y);
    if (hb >= hr) {
        s.fields.break_flag(i, j) = 0;
        if (s.fields.break_flag(i - 1, j) == 0) {
            s.fields.break_diss(i, j) = 0.0f;
            db = 0.0f;
            return;
        }
    }
    const float cy = std::cosh(y);
    const float delta = 0.5f * slope * dx * fs / (cy * cy);
    const float D = step_fraction_rate(hb, delta, H, s.run_c[p], dx);
    db = D;
    s.fields.break_diss(i, j) = -wave_grav * D * hr * hr / 8.0f;
    s.fields.break_flag(i, j) = 1;
}

namespace {
// Formulas 2 and 4: breaker height from k h and one of the flow-side closures.
template <class Closure>
void break_kh(wave_solver_state& s, float& db, int i, int p, int j, Closure closure) {
    const float k = two_pi_f / s.run_wlen[p];
    if (k < 1.0e-6f) return;
    const float h = s.run_depth[p];
    const float hb = break_height_kh(h, k);
    const float f = s.run_sigma[p] / two_pi_f;
    const float hr = s.last_col_height[j] / 1.4142135f;
    float Q = 0.0f, D = 0.0f, rate = 0.0f;
    int flag = 0;
    closure(h, hb, hr, f, Q, D, flag, rate);
    s.fields.break_diss(i, j) = D;
    s.fields.break_flag(i, j) = flag;
    db = rate;
}
}  // namespace

void wave_break_diss_exp(wave_solver_state& s, float& db, int /*code*/, int i, int p, int j) {
    no_break(s, db, i, j);
    float room = wave_break_room_none;
    break_kh(s, db, i, p, j,
             [&room](float, float hb, float hr, float f, float& Q, float& D, int& flag, float& rate) {
                 break_frac_exp(hb, hr, f, Q, D, flag, rate);
                 // the formula breaks only above H_on = Hb / 1.93 (rms)
                 const float on = hb / exp_onset_ratio();
                 if (rate > 0.0f && on > 0.0f) room = std::fmax(0.0f, (hr / on) * (hr / on) - 1.0f);
             });
    if (static_cast<std::size_t>(j) < s.break_room.size()) s.break_room[static_cast<std::size_t>(j)] = room;
}

void wave_break_diss_erf(wave_solver_state& s, float& db, int code, int i, int p, int j) {
    no_break(s, db, i, j);
    if (s.bref_pass == 1 || code > 5) return;
    break_kh(s, db, i, p, j,
             [](float h, float hb, float hr, float f, float& Q, float& D, int& flag, float& rate) {
                 break_frac_erf(h, hb, hr, f, Q, D, flag, rate);
             });
}

void break_iwvb3(wave_solver_state& s, float& db, int /*code*/, int i, int p, int j) {
    const float k = two_pi_f / s.run_wlen[p];
    if (k < 0.0f) {
        no_break(s, db, i, j);
        return;
    }
    const float h = s.run_depth[p];
    const float hr = s.last_col_height[j] / 1.4142135f;
    // Dv = 0.02116 k sqrt(g q) (q / 0.6)^2 (1 - (1 + A)^-2.5) Hr^5, q = k / tanh kh, A = (Hr q / 0.6)^2
    const float q = k / std::tanh(k * h);
    const float a = hr * q / 0.6f;
    const float A = a * a;
    const float dv = 0.02116f * k * std::sqrt(wave_grav * q) * (q / 0.6f) * (q / 0.6f) *
                     (1.0f - std::pow(1.0f + A, -2.5f)) * std::pow(hr, 5.0f);
    db = hr == 0.0f ? 0.0f : 8.0f * dv / (wave_grav * hr * hr);
    s.fields.break_diss(i, j) = -dv;
    s.fields.break_flag(i, j) = dv > 1.0e-6f ? 1 : 0;
}

float wave_break_cell(wave_solver_state& s, int iwvb, int code, int i, int p, int j) {
    float db = 0.0f;
    switch (iwvb) {
        case 1:
            break_iwvb1(s, db, code, i, p, j);
            break;
        case 2:
            wave_break_diss_exp(s, db, code, i, p, j);
            break;
        case 3:
            break_iwvb3(s, db, code, i, p, j);
            break;
        case 4:
            wave_break_diss_erf(s, db, code, i, p, j);
            break;
        default:
            break_iwvb0(s, db, code, i, p, j, s.cell_u(i, j), s.cell_v(i, j));
            break;
    }
    return db;
}

void wave_break_column(wave_solver_state& s, const wave_array<int>& cell_type, int iwvb, int i, int jstart,
                       int jend) {
    // Serial: a full column takes some 60 to 130 us, too little for a thread
    // team to pay for itself. Each cell writes only its own flag, dissipation
    // and rate; formula 1 reads the upwind column, which no cell here writes.
    const int n = jend - jstart + 1;
    for (int p = 1; p <= n; ++p) {
        const int j = jstart + p - 1;
        s.run_break[p] = wave_break_cell(s, iwvb, cell_type(i, j), i, p, j);
    }
}

void fref_index_build(wave_fref_cells& f, int ncols_i, int ncells_col) {
    f.first.allocate(ncols_i, ncells_col, 0);
    const int count = static_cast<int>(std::min<std::size_t>(f.list.size(), fref_cells_max));
    for (int n = count; n >= 1; --n) {  // backwards, so the first listing is left
        const wave_fref_entry& e = f.list[n - 1];
        if (e.i >= 1 && e.i <= ncols_i && e.j >= 1 && e.j <= ncells_col) f.first(e.i, e.j) = n;
    }
}

namespace {
inline const wave_fref_entry* fref_find(const wave_fref_cells& f, int i, int j) {
    if (i < 1 || i > f.first.n1() || j < 1 || j > f.first.n2()) return nullptr;
    const int n = f.first(i, j);
    return n > 0 ? &f.list[n - 1] : nullptr;
}
}  // namespace

float fref_coef_at(const wave_fref_cells& f, int i, int j) {
    const wave_fref_entry* e = fref_find(f, i, j);
    return e ? e->coef : 0.0f;
}
float fref_coef2_at(const wave_fref_cells& f, int i, int j) {
    const wave_fref_entry* e = fref_find(f, i, j);
    return e ? e->angle : 0.0f;
}

float wave_break_diss_alt(float h, float H, float T, float L, float rhow) {
    const float hb = 0.14f * L * std::tanh(two_pi_f * h / L * 0.78f / 0.88f);
    const float hr = H / 1.4142135f;
    const float x = hr * hr / (hb * hb);
    const float Q = std::exp((0.9698f * x - 1.0f) / (0.6574f * x));
    if (Q < 0.5f) return 0.0f;
    return 0.25f * rhow * flow_grav * Q * hb * hb / T;
}

void wave_break_diss_k(int n, const float* H, const float* T, const float* theta, const float* h,
                       const float* u, const float* v, float ramp, float* Q, float* rate) {
    if (n < 1) return;
    const float r = 1.4142135f * std::sqrt(std::fmax(ramp, 1.0e-5f));
    each_cell(0, n - 1, work_kind::heavy_cells, [&](int m) {
        const float w = two_pi_f / T[m];
        const float k = wavenumber_cur_iter(w, theta[m], h[m], u[m], v[m]);
        const float hb = break_height_kh(h[m], k);
        float D = 0.0f;
        int flag = 0;
        break_frac_exp(hb, H[m] / r, 1.0f / T[m], Q[m], D, flag, rate[m]);
    });
}

}  // namespace qel
