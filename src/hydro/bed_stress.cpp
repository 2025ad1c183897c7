/*
 * Computes bed friction and bed shear stress for the cells of the grid from depth, current and
 * waves. The short functions convert between drag coefficient, roughness length and Manning
 * coefficient, and wcstress_param combines current and wave stress with the coefficient tables
 * that wc_coefs_of hands out. fric_eval opens a team and runs fric_eval_cells, whose first loop
 * brings the three friction measures of a cell into agreement before the last loop uses them for
 * the stress. The linear friction method reads the effective speed left by the previous
 * evaluation, so fric_state has to be kept between calls.
 */
#include "hydro/bed_stress.hpp"

#include <algorithm>
#include <cmath>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/team_region.hpp"

namespace qel {

// ---- conversion formulas --------------------------------------------------

float cd_log_law(float d, float z0) {
    // The log law holds above the roughness: an evaluation height at or
    // below z (or a height that is not positive) would give a zero or
    // negative logarithm and an infinite or reversed drag. The ratio d/z is
    // kept at least e, which caps the coefficient at kappa^2.
    constexpr float min_ratio = 2.7182817f;
    const float z = std::max(z0, 1.0e-6f);
    float ratio = d / z;
    // Written as a negated comparison so that a ratio that is not a number also takes the limit.
    if (!(ratio >= min_ratio)) ratio = min_ratio;
    const float r = fric_kappa / std::log(ratio);
    return r * r;
}

// Depth-averaged log law, (kappa / (ln(h/z) - 1))^2. The floors of 1e-5 m keep a zero roughness or
// zero depth from dividing by zero or taking the logarithm of zero.
float cd_from_rough(float z0, float h) {
    const float z = std::max(std::min(z0, 0.5f * h), 1.0e-5f);
    const float h1 = std::max(h, 1.0e-5f);
    const float r = fric_kappa / (std::log(h1 / z) - 1.0f);
    return r * r;
}

// Solves the depth-averaged log law of cd_from_rough for z. A zero drag makes the exponential
// infinite and the quotient 0, and the floor then returns 1e-6. Roughness below 1e-5 does not
// survive a round trip, because cd_from_rough raises it.
float rough_from_cd(float cd, float h) {
    return std::max(h / std::exp(1.0f + fric_kappa / std::sqrt(cd)), 1.0e-6f);
}

// Drag is g n^2 / d^(1/3), with the depth held between 0.1 n and hcap. Example: n = 0.025, h = 20
// and hcap = 10 use d = 10 and give about 0.0028. The lower limit keeps the drag finite as the
// depth goes to zero.
float cd_from_manning(float n, float h, float hcap) {
    const float d = std::max(std::min(h, hcap), 0.1f * n);
    return flow_grav * n * n / std::pow(d, 0.3333f);
}

// Inverse of cd_from_manning, and only with the same hcap. It has no lower depth limit, so a depth
// of 0 gives 0.
float manning_from_cd(float cd, float h, float hcap) {
    return std::sqrt(cd * std::pow(std::min(h, hcap), 0.3333f) * flow_grav_inv);
}

// Roughness as a fraction of the depth: the drag is first raised by ue / U, then the log law of
// cd_from_rough is solved for z/h. The floors keep still water and zero drag finite, and the
// result is at most 0.01.
float z0_rel_from_cd(float ue, float U, float cd) {
    const float c = std::max(cd * ue / std::max(U, 1.0e-6f), 1.0e-5f);
    return std::min(std::exp(-1.0f - fric_kappa / std::sqrt(c)), 0.01f);
}

float neg2_log10(float x) {
    return -2.0f * std::log10(x);
}

// (cx, cy) has length c and the direction of the velocity relative to (us, vs). The floor on m
// makes it a zero vector, not 0/0, when the two velocities are equal.
void rel_vel_dir(float c, float u, float v, float us, float vs, float& du, float& dv, float& m, float& cx,
                 float& cy) {
    du = u - us;
    dv = v - vs;
    m = std::max(std::sqrt(du * du + dv * dv), 1.0e-8f);
    cx = c * du / m;
    cy = c * dv / m;
}

// T must be positive, as it divides twice. The floor on uw only protects the negative power; with
// uw = 0 the result is still 0 through the cube.
float bbl_streaming_stress(float rhow, float /*z0*/, float uw, float T, float L) {
    const float fs = 3.6147f * std::pow(1.25e-5f / (std::max(uw, 1.0e-6f) * T), 0.52f);
    return 0.0637f * rhow * fs * uw * uw * uw * L / T;
}

// ---- quadratic stress ---------------------------------------------------------

void bedstress_quad(float rho, float cd, float u, float v, float& speed, float& ue, float& tau,
                    float& ustar) {
    const float s2 = u * u + v * v;
    speed = std::sqrt(s2);
    tau = rho * cd * s2;
    ue = speed;
    // The small term leaves a shear velocity of about 3e-8 in still water, so it is never exactly
    // zero.
    ustar = std::sqrt(tau / rho + 1.0e-15f);
}

// Waves raise one of the two speeds in the product. Example: a relative speed of 0.3 and a wave
// term of 0.16 give ue = sqrt(0.16 + 0.09) = 0.5, so tau is rho cd 0.15 where the current alone
// gives rho cd 0.09. Without a relative current tau is 0, however strong the waves.
void bedstress_quad_wave(float wave_fric_coef, float rho, float cd, float u, float v, float us, float vs,
                         float uw, float& speed, float& ue, float& tau, float& ustar) {
    const float du = u - us, dv = v - vs;
    const float s2 = du * du + dv * dv;
    speed = std::sqrt(s2);
    ue = std::sqrt(wave_fric_coef * uw * uw + s2);
    tau = rho * cd * speed * ue;
    ustar = std::sqrt(tau / rho + 1.0e-15f);
}

// ---- parametric wave-current models ------------------------------------------

namespace {

// Sets no friction table, because wcstress_param computes this model's wave friction factor from a
// power law.
wc_coef_table make_data13() {
    wc_coef_table t;
    t.coef_j = 8.8f;
    t.b = {0.47f, 0.69f, -0.09f, -0.08f};
    t.p = {-0.53f, 0.47f, 0.07f, -0.02f};
    t.q = {2.34f, -2.41f, 0.45f, -0.61f};
    return t;
}

wc_coef_table make_ht91() {
    wc_coef_table t;
    t.coef_i = 0.82f;
    t.coef_j = 2.7f;
    t.a = {-0.07f, 1.87f, -0.34f, -0.12f};
    t.m = {0.72f, -0.33f, 0.08f, 0.34f};
    t.n = {0.78f, -0.23f, 0.12f, -0.12f};
    t.b = {0.27f, 0.51f, -0.10f, -0.24f};
    t.p = {-0.75f, 0.13f, 0.12f, 0.02f};
    t.q = {0.89f, 0.40f, 0.50f, -0.28f};
    // Natural logarithms at ratios of 10^2, 10^3, 10^4 and 10^5; the first entry stands for a
    // factor of about 0.075. This is the only model with a drag table as well.
    t.lnfw = {-2.5902672f, -3.6045382f, -4.41455f, -5.083206f};
    t.lncd = {-4.397343f, -5.3349814f, -6.0448656f, -6.5641656f};
    return t;
}

wc_coef_table make_f84() {
    wc_coef_table t;
    t.coef_i = 0.8f;
    t.coef_j = 3.0f;
    t.a = {-0.06f, 1.70f, -0.29f, 0.29f};
    t.m = {0.67f, -0.29f, 0.09f, 0.42f};
    t.n = {0.75f, -0.27f, 0.11f, -0.02f};
    t.b = {0.29f, 0.55f, -0.10f, -0.14f};
    t.p = {-0.77f, 0.10f, 0.27f, 0.14f};
    t.q = {0.91f, 0.25f, 0.50f, 0.45f};
    t.lnfw = {-2.8268337f, -3.8121777f, -4.5853677f, -5.1849885f};
    return t;
}

wc_coef_table make_dsk88() {
    wc_coef_table t;
    t.coef_i = 0.82f;
    t.coef_j = 2.7f;
    t.a = {0.05f, 1.62f, -0.38f, 0.25f};
    t.m = {1.05f, -0.72f, -0.08f, 0.59f};
    t.n = {0.66f, -0.25f, 0.19f, -0.03f};
    t.b = {0.22f, 0.73f, -0.05f, -0.35f};
    t.p = {-0.86f, 0.26f, 0.34f, -0.07f};
    t.q = {-0.89f, 2.33f, 2.60f, -2.50f};
    t.lnfw = {-2.6578324f, -3.8680062f, -4.4228487f, -5.0191717f};
    return t;
}

wc_coef_table make_gm79() {
    wc_coef_table t;
    t.coef_i = 0.67f;
    t.coef_j = 0.5f;
    t.a = {0.11f, 1.95f, -0.49f, -0.28f};
    t.m = {0.65f, -0.22f, 0.15f, 0.06f};
    t.n = {0.71f, -0.19f, 0.17f, -0.15f};
    t.b = {0.73f, 0.40f, -0.23f, -0.24f};
    t.p = {-0.68f, 0.13f, 0.24f, -0.07f};
    t.q = {1.04f, -0.56f, 0.34f, -0.27f};
    t.lnfw = {-2.2471504f, -3.4545982f, -4.3050656f, -4.976234f};
    return t;
}

// Segment k (2, 3 or 4) of a table over the decades 2..5: the integer part
// of x limited to 2..4, so values outside the table extrapolate the end
// segments. A value that is not a number falls to the first segment.
inline int table_segment(float x) {
    if (x >= 4.0f) return 4;
    if (x >= 3.0f) return 3;
    return 2;
}

// Example: x = 3.5 takes segment 3 and averages the second and third entries. Below the table, x =
// 1.5 takes segment 2 with f = -0.5 and gives 1.5 t[0] - 0.5 t[1].
inline float table_interp(const std::array<float, 4>& t, float x) {
    const int k = table_segment(x);
    const float f = x - static_cast<float>(k);
    return (1.0f - f) * t[static_cast<std::size_t>(k - 2)] + f * t[static_cast<std::size_t>(k - 1)];
}

// Smallest roughness length the look-ups take, so that a zero roughness
// gives a large finite ratio rather than an infinite one.
constexpr float z0_floor_lookup = 1.0e-10f;

}  // namespace

void wcstress_param(int model, float rho, float cd_or_h, float z0, float u, float v, float us, float vs,
                    float uw, float T, float thw, float& speed, float& ue, float& tau) {
    const wc_coef_table& t = wc_coefs_of(model);
    // For wc_ht91 the argument cd_or_h is the water depth and the drag comes from the table; for
    // the other models it is the drag itself.
    const float cd = model == wc_ht91 ? cd_table_lookup(t.lncd, cd_or_h, z0) : cd_or_h;
    // This return also keeps a zero uw away from the logarithm in fw_table_lookup.
    if (uw <= 0.001f) {
        // Pure current: the current itself, without the wave transport.
        const float s2 = u * u + v * v;
        speed = std::sqrt(s2);
        tau = rho * cd * s2;
        ue = speed;
        return;
    }
    const float du = u - us, dv = v - vs;
    const float s2 = du * du + dv * dv;
    speed = std::sqrt(s2);
    const float tauc = rho * cd * s2;
    float fw;
    if (model == wc_data2 || model == wc_data13) {
        // Orbital excursion uw T / (2 pi) over 30 z0. The floor of 0.3 limits fw to about 0.44.
        const float r = uw * T / (two_pi_f * 30.0f * z0);
        fw = 0.237f * std::pow(std::max(r, 0.3f), -0.52f);
    } else {
        fw = fw_table_lookup(t.lnfw, uw, T, z0);
    }
    const float tauw = 0.5f * rho * fw * uw * uw;
    float yf;
    if (model == wc_data2) {
        // With equal wave and current stress the factor is 1 + 1.2 * 0.5^3.2, about 1.13; it tends
        // to 2.2 when waves dominate.
        yf = 1.0f + 1.2f * std::pow(tauw / (tauc + tauw), 3.2f);
    } else {
        // The difference of the angles needs no wrapping, as only the size of its cosine is used
        // later.
        const float phi = std::fabs(thw - std::atan2(v, u));
        yf = wc_ymean_factor(t, tauc, tauw, fw, cd, phi);
    }
    tau = tauc * yf;
    // Chosen so that tau equals rho cd speed ue, the same relation as in the quadratic laws.
    ue = yf * speed;
}

// The tables are built on the first call and live until the program ends, so the reference may be
// kept. C++ guards the construction of function statics, which matters because the cells of a team
// call this at the same time. A code without a table, wc_data2 among them, gets the default
// values.
const wc_coef_table& wc_coefs_of(int wc_model) {
    static const wc_coef_table none{};
    static const wc_coef_table data13 = make_data13();
    static const wc_coef_table ht91 = make_ht91();
    static const wc_coef_table f84 = make_f84();
    static const wc_coef_table dsk88 = make_dsk88();
    static const wc_coef_table gm79 = make_gm79();
    switch (wc_model) {
        case wc_data13:
            return data13;
        case wc_ht91:
            return ht91;
        case wc_f84:
            return f84;
        case wc_dsk88:
            return dsk88;
        case wc_gm79:
            return gm79;
        default:
            return none;
    }
}

// Copies a model's coefficients into fp and leaves the fields that the model does not set as they
// were. The range test relies on the model codes running without gaps from wc_data13 to wc_gm79.
// The stress functions here read wc_coefs_of directly, so changing these copies does not change
// their results.
void wcstress_coefs(fric_params& fp) {
    if (fp.wc_model < wc_data13 || fp.wc_model > wc_gm79) return;
    const wc_coef_table& t = wc_coefs_of(fp.wc_model);
    fp.wc_coef_j = t.coef_j;
    fp.wc_coef_b = t.b;
    fp.wc_coef_p = t.p;
    fp.wc_coef_q = t.q;
    if (fp.wc_model == wc_data13) return;
    fp.wc_coef_i = t.coef_i;
    fp.wc_coef_a = t.a;
    fp.wc_coef_m = t.m;
    fp.wc_coef_n = t.n;
    fp.wc_lnfw_table = t.lnfw;
    if (fp.wc_model == wc_ht91) fp.wc_lncd_table = t.lncd;
}

float fw_table_lookup(const std::array<float, 4>& lnfw, float uw, float T, float z0) {
    const float x = std::log10(uw * T / (two_pi_f * std::max(z0, z0_floor_lookup)));
    return std::min(std::exp(table_interp(lnfw, x)), 0.3f);
}

// Example: h = 10 over z0 = 0.001 gives y = 4 and, with the wc_ht91 table, a drag of about 0.0024.
// Unlike the wave factor, the result has no cap.
float cd_table_lookup(const std::array<float, 4>& lncd, float h, float z0) {
    const float y = std::log10(std::max(h, 1.0e-5f) / std::max(z0, z0_floor_lookup));
    return std::exp(table_interp(lncd, y));
}

float wc_ymean_factor(const wc_coef_table& t, float tauc, float tauw, float fw, float cd, float phi) {
    // The exponent p can be negative, and a zero current share would then make the power infinite.
    if (tauc < 1.0e-15f) return 1.0f;
    // The absolute value makes waves with and against the current act alike.
    const float c = std::pow(std::fabs(std::cos(phi)), t.coef_j);
    const float l = std::log10(fw / cd);
    const float b = t.b[0] + t.b[1] * c + (t.b[2] + t.b[3] * c) * l;
    const float p = t.p[0] + t.p[1] * c + (t.p[2] + t.p[3] * c) * l;
    const float q = t.q[0] + t.q[1] * c + (t.q[2] + t.q[3] * c) * l;
    const float sum = tauc + tauw;
    const float x = tauc / sum;
    const float xw = tauw / sum;  // 1 - x without cancellation
    // Example for wc_ht91 with waves across the current (c = 0), fw/cd = 10 and equal stresses: b
    // = 0.17, p = -0.63, q = 1.39, and the factor is about 1.10.
    return 1.0f + b * std::pow(x, p) * std::pow(xw, q);
}

// Returns cd times the effective speed, which still has to be multiplied by rho and the current
// speed to give a stress. The quadratic model uses uw and the others use uw_rep. The speed and
// stress from wcstress_param are discarded.
float wcstress_mean(const fric_params& fp, float rho, float h, float cd, float z0, float u, float v, float us,
                    float vs, float uw, float uw_rep, float T, float thw) {
    float speed = 0.0f, ue = 0.0f, tau = 0.0f;
    switch (fp.wc_model) {
        case wc_quad: {
            const float du = u - us, dv = v - vs;
            ue = std::sqrt(fp.wave_fric_coef * uw * uw + du * du + dv * dv);
            break;
        }
        default:
            // Every other code takes the last model, GM79.
            wcstress_param(fp.wc_model >= wc_data2 && fp.wc_model <= wc_gm79 ? fp.wc_model : wc_gm79, rho,
                           fp.wc_model == wc_ht91 ? h : cd, z0, u, v, us, vs, uw_rep, T, thw, speed, ue, tau);
            break;
    }
    return cd * ue;
}

// ---- every cell ---------------------------------------------------------------

void fric_eval_cells(const grid_geom& g, const hydro_params& hp, const fric_params& fp, int run_mode,
                     bool morph_now, const wave_forcing& wf, flow_state& fs, fric_state& fr) {
    const int n = g.ncells;
    const float rho = hp.rhow;
    const int method = fp.fric_method;
    const float fval = fp.fric_value;
    const bool slope = fp.bedslope_fric && morph_now && !g.dzbx.empty() && !g.dzby.empty();
    const bool waves = waves_present(run_mode, wf, n);
    const int model = fp.wc_model;
    // Without transport arrays that cover the cells, the wave transport velocity is taken as zero.
    const bool have_us = static_cast<int>(fs.us.size()) >= n && static_cast<int>(fs.vs.size()) >= n;

    // Each loop reads of the loops before only its own cell's values.

    // 1. Drag coefficient, roughness length and Manning coefficient.
    team_for_nowait(1, n, [&](int i) {
        const float h = fs.h(i);
        // Each method keeps the measure it starts from and derives the other two, so a later loop
        // can read whichever one it needs. An unknown method leaves all three as they are.
        switch (method) {
            case fric_dynamic:
            case fric_rough_height:
                fr.cfrict(i) = cd_from_rough(fr.rough_len(i), h);
                fr.manning_n(i) = manning_from_cd(fr.cfrict(i), h, 10.0f);
                break;
            case fric_drag_coef:
                fr.manning_n(i) = manning_from_cd(fr.cfrict(i), h, 10.0f);
                fr.rough_len(i) = rough_from_cd(fr.cfrict(i), h);
                break;
            case fric_manning:
                fr.cfrict(i) = cd_from_manning(fr.manning_n(i), h, 10.0f);
                fr.rough_len(i) = rough_from_cd(fr.cfrict(i), h);
                break;
            case fric_linear:
                // With the effective speed of the previous evaluation the
                // stress becomes rhow * fric_value * h * speed once it settles.
                fr.cfrict(i) = fval * h / std::max(fr.uelwc(i), 1.0e-15f);
                // Passing h as its own cap means no cap: at 25 m the full depth counts here, where
                // the other methods stop at 10 m.
                fr.manning_n(i) = manning_from_cd(fr.cfrict(i), h, h);
                fr.rough_len(i) = rough_from_cd(fr.cfrict(i), h);
                break;
            default:
                break;
        }
    });

    // 2. Bed-slope friction factor, only while the bed changes.
    if (slope) {
        team_for_nowait(1, n, [&](int i) {
            const float sx = g.dzbdx(i), sy = g.dzbdy(i);
            // Area of the sloping bed per unit of plan area: a slope of 0.1 along x alone gives
            // about 1.005.
            fr.bedslope_fac(i) = std::sqrt(sx * sx + 1.0f + sy * sy);
        });
    }

    // 3. Bed shear stress.
    team_for_nowait(1, n, [&](int i) {
        const float u = fs.u(i), v = fs.v(i);
        const float us = have_us ? fs.us(i) : 0.0f;
        const float vs = have_us ? fs.vs(i) : 0.0f;
        // Without waves the stress uses the full current, and us and vs are not subtracted.
        if (!waves) {
            bedstress_quad(rho, fr.cfrict(i), u, v, fs.uv(i), fr.uelwc(i), fr.taub(i), fr.ustar(i));
            return;
        }
        const float uw = wf.worbrep(i), T = wf.wper(i), thw = wf.wang(i);
        switch (model) {
            case wc_quad:
                // The quadratic law takes worb, while the parametric models below take worbrep.
                bedstress_quad_wave(fp.wave_fric_coef, rho, fr.cfrict(i), u, v, us, vs, wf.worb(i), fs.uv(i),
                                    fr.uelwc(i), fr.taub(i), fr.ustar(i));
                return;
            case wc_data2:
            case wc_data13:
            case wc_ht91:
            case wc_f84:
            case wc_dsk88:
            case wc_gm79:
                wcstress_param(model, rho, model == wc_ht91 ? fs.h(i) : fr.cfrict(i), fr.rough_len(i), u, v, us,
                               vs, uw, T, thw, fs.uv(i), fr.uelwc(i), fr.taub(i));
                break;
            default:
                // An unknown model leaves the cell's speed, stress and shear velocity unchanged,
                // whereas wcstress_mean falls back to wc_gm79.
                return;
        }
        // wcstress_param does not return a shear velocity, so it is derived here; the quadratic
        // laws set their own and return earlier.
        fr.ustar(i) = std::sqrt(fr.taub(i) / rho + 1.0e-15f);
    });
}

// The loops inside do not wait for each other, so the results are complete only once the team
// region has ended.
void fric_eval(const grid_geom& g, const hydro_params& hp, const fric_params& fp, int run_mode,
               bool morph_now, const wave_forcing& wf, flow_state& fs, fric_state& fr) {
    team_region(team_size(g.ncells, work_kind::flow_cells),
                [&] { fric_eval_cells(g, hp, fp, run_mode, morph_now, wf, fs, fr); });
}

}  // namespace qel
