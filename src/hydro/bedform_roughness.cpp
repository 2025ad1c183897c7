/*
 * Turns grain size, depth, current speed and waves into a bed roughness length for every active
 * cell. bedform_rough_a gathers one cell's inputs, passes them to bedform_rough_b and scatters the
 * result into the friction and bedform arrays. Within a cell the order matters: the grain
 * roughness gives a drag coefficient, that gives the Shields number and transport stage, and these
 * drive the dune, ripple and transport predictors. Depth and speed in the flow state must be
 * filled beforehand. Ripple dimensions are the only bedform values read back from an earlier call.
 */
#include "hydro/bedform_roughness.hpp"

#include <algorithm>
#include <cmath>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/team_region.hpp"
#include "hydro/bed_stress.hpp"

namespace qel {

namespace {

// base^e with a base below zero taken as zero: the predictors' fits have no
// real value there, and zero is their limit at the end of their range.
inline float pow0(float base, float e) {
    return std::pow(std::max(base, 0.0f), e);
}

// Smallest dimensionless grain size raised to a negative power.
constexpr float dstar_floor = 1.0e-3f;

// Fraction of the current-ripple height left as the current Shields number
// rises through the wash-out range.
inline float washout_factor(float theta_c, float dstar) {
    // The fixed limits join the power law at the switch: 1.58^-1.3 is about 0.552, which gives
    // 0.916 and 1.247.
    float lo = 0.916f, hi = 1.25f;
    if (dstar > 1.58f) {
        const float f = std::pow(dstar, -1.3f);
        lo = 1.66f * f;
        hi = 2.26f * f;
    }
    if (theta_c <= lo) return 1.0f;
    if (theta_c >= hi) return 0.0f;
    return (hi - theta_c) / (hi - lo);
}

}  // namespace

float grain_rough(float d90) {
    return 3.0f * d90;
}

bedform_dims dune_vanrijn(float h, float d50, float ts) {
    // Written as a negated test so that a NaN depth also leaves here, before d50 / h is formed.
    // The zero length then makes dune_rough return 0.
    if (!(h > 0.0f)) return {};
    bedform_dims d;
    // The product is negative for ts below 0 (no grain motion) and above 25 (dunes washed out), so
    // the outer max leaves a flat bed there while the length stays 7.3 h.
    d.height = std::max(0.11f * h * pow0(d50 / h, 0.3f) * (1.0f - std::exp(-0.5f * ts)) * (25.0f - ts), 0.0f);
    d.length = 7.3f * h;
    return d;
}

float dune_rough(float eta, float lambda) {
    if (!(lambda > 0.0f)) return 0.0f;
    return 1.1f * eta * (1.0f - std::exp(-25.0f * eta / lambda));
}

float ripple_rough(float eta, float lambda) {
    // The floors on the length avoid 0/0 for a flat bed and cap the result at 8.01 eta for very
    // steep forms.
    return 8.01f * eta * eta / std::max(lambda, std::max(eta, 1.0e-4f));
}

bedform_dims megaripple_dims(float h, float U, float uw) {
    bedform_dims d;
    d.length = std::min(std::max(h, 0.3f), 5.0f);
    // The height is nonzero only for U between about 0.089 (where exp(-4 U) = 0.7) and 0.6, and uw
    // below 0.5.
    d.height = std::max(
        0.3f * pow0(h, 0.6f) * (0.7f - std::exp(-4.0f * U)) * (0.6f - U) * pow0(0.5f - uw, 0.1f), 0.0f);
    return d;
}

bedform_dims ripple_soulsby(float d50) {
    bedform_dims d;
    d.length = 1000.0f * d50;
    d.height = d.length / 7.0f;
    return d;
}

bedform_dims ripple_raudkivi(float d50) {
    bedform_dims d;
    d.length = 2.7489f * pow0(d50, 0.35f);
    // The floor keeps the negative power finite, so d50 = 0 gives height 0 and not 0 times
    // infinity.
    d.height = 0.0129f * d.length * std::pow(std::max(d50, 1.0e-12f), -0.253f);
    return d;
}

float transport_rough_a(float d50, float theta, float theta_cr) {
    return theta > theta_cr ? 170.0f * d50 * std::sqrt(theta - theta_cr) : 0.0f;
}

float transport_rough_b(float d50, float ts) {
    const float a = 0.0204f * std::log(100.0f * d50 * d50) + 0.0709f * std::log(100.0f * d50);
    const float r = 0.0038f * d50 * ts / (1.0f + a * ts);
    return r > 0.0f ? r : 0.0f;  // a roughness is never negative
}

float shields_crit_bedform(float dstar) {
    return 0.3f / (1.0f + 1.2f * dstar) + 0.055f * (1.0f - std::exp(-0.02f * dstar));
}

void wave_ripple_sw(const ripple_inputs& in, float& eta, float& lambda) {
    const float d50 = in.d50;
    const float sg = std::max(in.s - 1.0f, 0.0f) * flow_grav * d50;  // (s - 1) g d50
    if (!(sg > 0.0f)) return;
    const float a = in.uw * in.T / two_pi_f;  // orbital excursion
    // The reference length is 2.5 d50 / 30 = d50 / 12, the same grain roughness as in the current
    // drag below. With no orbital motion the exponential overflows to infinity and the cap returns
    // 0.3; theta_w is still 0 because uw is 0.
    const float fw = std::min(
        std::exp(5.213f * std::pow(std::max(a / (30.0f * d50 / 12.0f), 1.0e-12f), -0.194f) - 5.977f), 0.3f);
    const float theta_w = 0.5f * fw * in.uw * in.uw / sg;
    const float cd = cd_from_rough(d50 / 12.0f, in.h);
    const float theta_c = cd * in.U * in.U / sg;
    if (in.theta_cr >= std::max(theta_w, theta_c)) return;

    const float dstar = std::max(in.dstar, dstar_floor);
    float eta_eq, lambda_eq, rate;
    // The larger Shields number decides which kind of ripple forms; a tie goes to the current.
    if (theta_w > theta_c) {
        const float delta = a / d50;
        if (delta < 6000.0f) {
            lambda_eq = a / (1.0f + 0.00187f * delta * (1.0f - std::exp(-std::pow(2.0e-4f * delta, 1.5f))));
            eta_eq =
                0.15f * lambda_eq * (1.0f - std::exp(-std::pow(5000.0f / std::max(delta, 1.0e-12f), 3.5f)));
        } else {
            // 9.2063 is the divisor of the other branch at delta = 6000 (1 + 11.22 * 0.7314), so
            // the length is continuous there. The height is not: it drops from about 0.06
            // lambda_eq to 0.
            lambda_eq = a / 9.2063f;
            eta_eq = 0.0f;
        }
        const float psi = in.uw * in.uw / sg;
        const float p = std::pow(psi, 1.07f);
        rate = 2.996f * p / (21700.0f + p);
    } else {
        lambda_eq = (500.0f + 1881.0f * std::pow(dstar, -1.5f)) * d50;
        // Wash-out lowers the height only; the length keeps its full value.
        eta_eq = 202.0f * d50 * std::pow(dstar, -0.554f) * washout_factor(theta_c, dstar);
        const float x = pow0(theta_c - in.theta_cr, 1.5f);
        rate = 12.0f * x / (2.5f + x);
    }
    if (!(in.dt > 0.0f) || !(in.time_scale > 0.0f)) {
        eta = eta_eq;
        lambda = lambda_eq;
        return;
    }
    // Exponential approach over the step at the transport-driven rate.
    const float f = std::exp(-rate * in.dt / in.time_scale);
    // This form never overshoots the equilibrium, however long the step. With rate 3, dt 3600 and
    // time_scale 180000, f = exp(-0.06) = 0.942, so the step closes about 6% of the gap.
    eta = eta_eq + (eta - eta_eq) * f;
    lambda = lambda_eq + (lambda - lambda_eq) * f;
}

bedform_rough bedform_rough_b(const fric_params& fp, float rhow, float viscos, float rhosed, float dtime,
                              const bedform_cell& c, bedform_dims& ripple, bedform_dims& mega,
                              bedform_dims& dune) {
    bedform_rough r;
    const float s = rhosed / rhow;
    // 1. Grain roughness and its drag coefficient.
    r.grain = fp.grain_scale * grain_rough(c.d90);
    // The scaled grain roughness is used here, so grain_scale also shifts the Shields number and
    // with it the dunes, current-driven transport stage and transport roughness.
    const float cdg = cd_from_rough(r.grain / 30.0f, c.h);
    // 2. Grain Shields number, grain size, critical Shields number, transport stage.
    const float dsed = std::max((rhosed - rhow) * flow_grav * c.d50, 1.0e-12f);
    const float theta = cdg * rhow * c.uv * c.uv / dsed;
    const float dstar = c.d50 * pow0((s - 1.0f) * flow_grav, 0.3333333f) / std::pow(viscos, 0.6666667f);
    const float theta_cr = shields_crit_bedform(dstar);
    // Equals -1 in still water and is negative below the threshold of motion; the predictors that
    // take it must accept that.
    const float ts = theta / theta_cr - 1.0f;
    // 3. Dunes, fading out as their length approaches the cell size.
    dune = dune_vanrijn(c.h, c.d50, ts);
    // The cosine weight is 1 for dunes much shorter than the cell and 0 once they reach its width.
    // A 73 m dune in a 100 m cell keeps about 17% of its roughness; the stored dune height is not
    // faded.
    const float fade = std::min(dune.length / std::sqrt(c.area), 1.0f);
    r.dune = fp.dune_scale * dune_rough(dune.height, dune.length) * (0.5f + 0.5f * std::cos(pi_f * fade));
    // 4. Megaripples.
    mega = megaripple_dims(c.h, c.uv, c.uw);
    r.megaripple = fp.megaripple_scale * ripple_rough(mega.height, mega.length);
    // 5. Ripples.
    switch (fp.ripple_method) {
        case 1:
            ripple = ripple_soulsby(c.d50);
            break;
        case 2:
            ripple = ripple_raudkivi(c.d50);
            break;
        case 4: {
            ripple_inputs in;
            in.d50 = c.d50;
            in.h = c.h;
            in.U = c.uv;
            in.uw = c.uw;
            in.T = c.T;
            in.s = s;
            in.dstar = dstar;
            in.theta_cr = theta_cr;
            in.dt = dtime;
            in.time_scale = fp.ripple_time_scale;
            wave_ripple_sw(in, ripple.height, ripple.length);
            break;
        }
        // The stored ripple dimensions pass through unchanged and still count in the ripple
        // roughness below.
        default:
            break;
    }
    r.ripple = fp.ripple_scale * ripple_rough(ripple.height, ripple.length);
    // 6. Transport roughness.
    if (fp.transport_rough_method == 1) r.transport = transport_rough_a(c.d50, theta, theta_cr);
    if (fp.transport_rough_method == 2) r.transport = transport_rough_b(c.d50, ts);
    r.transport *= fp.transport_scale;
    return r;
}

void bedform_rough_a(const grid_geom& g, const hydro_params& hp, const fric_params& fp, float rhosed,
                     float dtime, int run_mode, const wave_forcing& wf, const flow_state& fs,
                     const vec1<float>& d50, const vec1<float>& d90, fric_state& fr, bedform_state& bs) {
    const int n = g.ncells;
    const auto nt = static_cast<std::size_t>(std::max(g.ncells_total, 0));
    // Arrays are reset only when their size differs, since clearing them on each call would lose
    // the ripple history that method 4 relaxes from.
    for (vec1<float>* a :
         {&bs.ripple_hgt, &bs.ripple_len, &bs.mega_hgt, &bs.mega_len, &bs.dune_hgt, &bs.dune_len})
        if (a->size() != nt) a->assign(nt, 0.0f);
    for (vec1<float>* a :
         {&fr.rough_grain, &fr.rough_ripple, &fr.rough_megaripple, &fr.rough_dune, &fr.rough_transport})
        if (a->size() != nt) a->assign(nt, 0.0f);
    const bool waves = waves_present(run_mode, wf, n);

    each_cell(1, n, work_kind::heavy_cells, [&](int i) {
        bedform_cell c;
        c.h = fs.h(i);
        c.uv = fs.uv(i);
        c.d50 = d50(i);
        c.d90 = d90(i);
        c.uw = waves ? wf.worbrep(i) : 0.0f;
        c.T = waves ? wf.wper(i) : 0.0f;
        c.area = g.areap(i);
        // Ripples start from the stored values; megaripples and dunes are rebuilt from scratch.
        bedform_dims ripple{bs.ripple_hgt(i), bs.ripple_len(i)};
        bedform_dims mega, dune;
        const bedform_rough r = bedform_rough_b(fp, hp.rhow, hp.viscos, rhosed, dtime, c, ripple, mega, dune);
        bs.ripple_hgt(i) = ripple.height;
        bs.ripple_len(i) = ripple.length;
        bs.mega_hgt(i) = mega.height;
        bs.mega_len(i) = mega.length;
        bs.dune_hgt(i) = dune.height;
        bs.dune_len(i) = dune.length;
        fr.rough_grain(i) = r.grain;
        fr.rough_ripple(i) = r.ripple;
        fr.rough_megaripple(i) = r.megaripple;
        fr.rough_dune(i) = r.dune;
        fr.rough_transport(i) = r.transport;
        fr.rough_len(i) = r.sum() / 30.0f;
    });
}

}  // namespace qel
