#include "sediment/capacity_formulas.hpp"

#include <cmath>
#include <vector>

#include "control/math_constants.hpp"
#include "control/nan_minmax.hpp"
#include "sediment/cell_stage.hpp"

namespace qel {

namespace {

// Grain factors of every class, the class diameter taken as d50 and d90.
std::vector<sed_grain> class_grains(const sed_consts& c, const sed_params& sp, const sed_state& ss) {
    std::vector<sed_grain> gr(static_cast<std::size_t>(sp.nsed));
    for (int k = 1; k <= sp.nsed; ++k)
        gr[static_cast<std::size_t>(k - 1)] = sed_grain_of(c, ss.diam(k), ss.diam(k), ss.dstar(k));
    return gr;
}

void dry_cell(const sed_params& sp, sed_state& ss, int i, float rsk) {
    for (int k = 1; k <= sp.nsed; ++k) {
        ss.CtstarP(i, k) = 0.0f;
        ss.rsk(i, k) = rsk;
    }
}

// C* = min(rhos (qb* + qs*)/max(U h, floor), cap_max), rsk = qs*/(qb* + qs* + 1e-15)
void store_capacity(const sed_params& sp, sed_state& ss, int i, int k, sed_rates r, float uh_floor,
                    float uh) {
    const float qb = sp.bedload_scale * r.qb;
    const float qs = sp.suspload_scale * r.qs;
    ss.CtstarP(i, k) = min_bound(sp.rhosed * (qb + qs) / max_bound(uh, uh_floor), sp.cap_max);
    ss.rsk(i, k) = qs / (qb + qs + 1.0e-15f);
}

}  // namespace

namespace {

// The frame of the capacities built on the formula library's rates: dry
// cells 0 and rsk 1; at a wet cell wave(i, h) gives what the rates read of
// the cell's waves, then rates(grain, current, waves) every class.
template <class Wave, class Rates>
sed_cell_stage library_capacity(const sed_flow_env& e, const sed_params& sp, sed_state& ss, float uh_floor,
                                Wave wave, Rates rates) {
    std::vector<sed_grain> gr = class_grains(sed_consts_of(sp, e.hp), sp, ss);
    return sed_stage_of([&e, &sp, &ss, uh_floor, wave, rates, gr = std::move(gr)](int i) {
        const flow_state& fs = e.fs;
        if (fs.iwet(i) == 0) {
            dry_cell(sp, ss, i, 1.0f);
            return;
        }
        const float h = fs.h(i), u = fs.uv(i);
        const auto w = wave(i, h);
        const sed_flow f = sed_flow_of(h, u);
        for (int k = 1; k <= sp.nsed; ++k) {
            const sed_grain& gk = gr[static_cast<std::size_t>(k - 1)];
            const sed_current s = sed_current_of(gk, f, ss.varsigma(i, k));
            store_capacity(sp, ss, i, k, rates(gk, s, w), uh_floor, u * h);
        }
    });
}

// Drag coefficient and rms orbital velocity of the Soulsby-van Rijn waves.
struct svr_wave {
    float cd = 0.0f;
    float urms = 0.0f;
};

}  // namespace

sed_cell_stage soulsby_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    const bool waves = e.with_waves();
    const auto wave = [&e, waves](int i, float h) {
        svr_wave w;
        if (waves) {
            // Cd = (0.4/(ln(h/z0) - 1))^2, z0 = 0.6 mm; 0.16 in shallower water
            const float lnh = std::log(h / min_bound(0.0006f, h));
            const float r = 0.4f / (lnh - 1.0f);
            w.cd = r * r;
            w.urms = e.wf.worbrep(i) / std::sqrt(2.0f);
        }
        return w;
    };
    return library_capacity(
        e, sp, ss, 1.0e-5f, wave, [waves](const sed_grain& gk, const sed_current& s, svr_wave w) {
            return waves ? sedtran_soulsby_wc(gk, s, w.cd, w.urms) : sedtran_soulsby_c(gk, s);
        });
}

sed_cell_stage vanrijn_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    const bool waves = e.with_waves();
    const auto wave = [&e, waves](int i, float) {
        return waves ? sed_wave_of(e.wf.worb(i), e.wf.wper(i), 0.0f) : sed_wave{};
    };
    return library_capacity(e, sp, ss, 1.0e-15f, wave,
                            [waves](const sed_grain& gk, const sed_current& s, const sed_wave& w) {
                                return waves ? sedtran_vanrijn_wc(gk, s, w) : sedtran_vanrijn_c(gk, s);
                            });
}

sed_cell_stage watanabe_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    const sed_consts c = sed_consts_of(sp, e.hp);
    std::vector<sed_grain> gr = class_grains(c, sp, ss);
    const bool waves = e.with_waves();
    return sed_stage_of([&e, &sp, &ss, c, waves, gr = std::move(gr)](int i) {
        const flow_state& fs = e.fs;
        const float u = fs.uv(i);
        if (static_cast<float>(fs.iwet(i)) * u <= 1.0e-4f) {
            dry_cell(sp, ss, i, 1.0f);
            return;
        }
        const float h = fs.h(i);
        const float taub = e.fr.taub(i);
        float tau = taub;
        sed_wave w;
        if (waves) {
            const float phi = std::fabs(e.wf.wang(i) - std::atan2(fs.v(i), fs.u(i)));
            w = sed_wave_of(e.wf.worb(i), e.wf.wper(i), phi);
            tau = taumax_wave_current(c, ss.d50(i), taub, phi, e.wf.worb(i), e.wf.wper(i));
        }
        const sed_flow f = sed_flow_of(h, u);
        const float uh = max_bound(u * h, 1.0e-15f);
        for (int k = 1; k <= sp.nsed; ++k) {
            const float xi = ss.varsigma(i, k);
            // C* = rhos qt/(U h), qt = A (tau - xi taucr) U/(rhow g)
            const float qt = sedtran_watanabe(c, u, tau, ss.taucr(k), xi);
            ss.CtstarP(i, k) = min_bound(sp.rhosed * qt / uh, sp.cap_max);
            // Split by the van Rijn rates of the class with the cell's d90 (which
            // enters the critical velocity only)
            sed_grain gk = gr[static_cast<std::size_t>(k - 1)];
            gk.d90 = ss.d90(i);
            const sed_current s = sed_current_of(gk, f, xi);
            const sed_rates r = waves ? sedtran_vanrijn_wc(gk, s, w) : sedtran_vanrijn_c(gk, s);
            const float qb = sp.bedload_scale * r.qb;
            const float qs = sp.suspload_scale * r.qs;
            ss.rsk(i, k) = qs / max_bound(qb + qs, 1.0e-15f);
        }
    });
}

namespace {

// What the Wu rates of a cell share over the classes.
struct wu_cell {
    float w = 0.0f;       // wet flag
    float u = 0.0f;       // current speed U
    float dn = 1.0f;      // capacity denominator max(h, 3 hmin) U + 1e-15
    float tau_bl = 0.0f;  // grain stress of the bed load (current only)
    float tau_sl = 0.0f;  // stress of the suspended load: taub, or tau_cw with waves
    // Waves: crest and trough grain stresses, their time shares and the
    // angle 2 beta_c + 2 beta_t between the half-cycle transports.
    float tau_c = 0.0f, tau_t = 0.0f, tc_frac = 0.5f, tt_frac = 0.5f, cos_2b = 1.0f;
};

wu_cell wu_current(const sed_flow_env& e, const sed_state& ss, int i) {
    wu_cell q;
    // tau_b' = (n'/n)^1.5 tau_b, n' = d50^(1/6)/20 (not capped)
    const float r = (std::pow(ss.d50(i), 1.0f / 6.0f) / 20.0f) / e.fr.manning_n(i);
    q.tau_sl = e.fr.taub(i);
    q.tau_bl = std::pow(r, 1.5f) * q.tau_sl;
    return q;
}

wu_cell wu_waves(const sed_flow_env& e, const sed_state& ss, int i) {
    wu_cell q;
    const float rhow = e.hp.rhow;
    const float u = e.fs.uv(i);
    const float uw = e.wf.worbrep(i), t = e.wf.wper(i);
    const float d50 = ss.d50(i), d90 = ss.d90(i), cf = e.fr.cfrict(i), n = e.fr.manning_n(i);
    float phi = e.wf.wang(i) - std::atan2(e.fs.v(i), e.fs.u(i));
    if (phi < 0.0f) phi += two_pi_f;
    const float cos_phi = std::cos(phi);
    // Orbital semi-excursion and grain roughness
    const float aw = max_bound(uw * t / two_pi_f, 0.01f);
    const float ksg = 3.0f * d90;
    // Ripples: lambda = Aw/(1 + 0.00187 D (1 - exp(-(2e-4 D)^1.5))), D = Aw/d50,
    //          eta = 0.15 lambda (1 - exp(-(5000 d50/Aw)^3.5))
    const float dl = aw / d50;
    const float lam = aw / (1.0f + 0.00187f * dl * (1.0f - std::exp(-std::pow(2.0e-4f * dl, 1.5f))));
    const float eta = 0.15f * lam * (1.0f - std::exp(-std::pow(5000.0f * d50 / aw, 3.5f)));
    // Half cycles: Uw,c^2 = |1 + sin(2 a_c)/(12 a_c)| Uw^2/2, Uw,t^2 = |-1 - sin(2 a_t)/(12 a_t)| Uw^2/2
    const float tc = 0.5f * t, tt = t - tc;
    const float ac = pi_f * tc / t, at = pi_f * tt / t;
    const float uwc = std::sqrt(std::fabs(1.0f + std::sin(2.0f * ac) / (12.0f * ac)) * uw * uw / 2.0f);
    const float uwt = std::sqrt(std::fabs(-1.0f - std::sin(2.0f * at) / (12.0f * at)) * uw * uw / 2.0f);
    // Current share X = U^2/(U^2 + Uw^2/2)
    const float xv = u * u / (1.0e-15f + u * u + uw * uw / 2.0f);
    // Combined velocities of crest and trough
    const float ucwc = std::sqrt(max_bound(uwc * uwc + u * u + 2.0f * u * uwc * cos_phi, 0.0f));
    const float ucwt = std::sqrt(max_bound(uwt * uwt + u * u + 2.0f * u * uwt * std::cos(pi_f - phi), 0.0f));
    // Grain friction: fw' = 0.237 (Aw/ks')^-0.52, fcw' = (2 cf m^1.5 X + fw' (1 - X))/2
    const float fwg = 0.237f * std::pow(aw / ksg, -0.52f);
    const float m = min_bound((std::pow(d50, 1.0f / 6.0f) / 20.0f) / n, 1.0f);
    const float fcwg = 0.5f * (2.0f * cf * std::pow(m, 1.5f) * xv + fwg * (1.0f - xv));
    q.tau_c = rhow * fcwg * ucwc * ucwc;
    q.tau_t = rhow * fcwg * ucwt * ucwt;
    // Half angles between current and combined velocity (triangle U, Uw, Ucw)
    const auto half_angle = [u](float uwx, float ucw) {
        const float p = max_bound(max_bound(0.5f * (uwx + u + ucw), ucw), u);
        return std::asin(
            min_bound(std::sqrt((p - u) * (p - ucw) / ((ucw + 1.0e-15f) * (u + 1.0e-15f))), 1.0f));
    };
    const float bc = half_angle(uwc, ucwc), bt = half_angle(uwt, ucwt);
    q.cos_2b = std::cos(2.0f * bc + 2.0f * bt);
    q.tc_frac = tc / t;
    q.tt_frac = tt / t;
    // Suspension: ks = 3 d90 + 12 eta^2/lambda, tau_w,m = rhow (0.237/4) (Aw/ks)^-0.52 Uw^2,
    // tau_c = rhow cf U^2, tau_cw = sqrt(tau_w,m^2 + 2 tau_c tau_w,m cos phi + tau_c^2)
    const float ks = 3.0f * d90 + 12.0f * eta * eta / lam;
    const float twm = 0.05925f * std::pow(aw / ks, -0.52f) * uw * uw * rhow;
    const float tcur = rhow * cf * u * u;
    q.tau_sl = std::sqrt(twm * twm + 2.0f * tcur * twm * cos_phi + tcur * tcur);
    return q;
}

}  // namespace

sed_cell_stage wu_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    const int n = sp.nsed;
    // Per class: tau_cr,k / xi = 0.03 g (rhos - rhow) d and S = sqrt((s-1) g d^3)
    std::vector<float> tcr(static_cast<std::size_t>(n)), sc(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
        const float d = ss.diam(k);
        tcr[static_cast<std::size_t>(k - 1)] = 0.2943f * (sp.rhosed - e.hp.rhow) * d;
        sc[static_cast<std::size_t>(k - 1)] = std::sqrt(sp.rel_dens_g * d * d * d);
    }
    const bool waves = e.with_waves();
    const float hfloor = 3.0f * e.hp.hmin;
    return sed_stage_of([&e, &sp, &ss, n, waves, hfloor, tcr = std::move(tcr), sc = std::move(sc)](int i) {
        wu_cell q = waves ? wu_waves(e, ss, i) : wu_current(e, ss, i);
        q.w = static_cast<float>(e.fs.iwet(i));
        q.u = e.fs.uv(i);
        q.dn = max_bound(e.fs.h(i), hfloor) * q.u + 1.0e-15f;
        for (int k = 1; k <= n; ++k) {
            const std::size_t kk = static_cast<std::size_t>(k - 1);
            const float taucr = ss.varsigma(i, k) * tcr[kk];
            const float s = sc[kk];
            float qb;
            if (waves) {
                // qb = S |q_c + q_t|, q = 0.0053 (T_half/T) max(tau'/tau_cr - 1, 0)^2.2,
                // the two half-cycle transports at the angle 2 beta_c + 2 beta_t
                const float qc =
                    0.0053f * q.tc_frac * std::pow(max_bound(q.tau_c / taucr - 1.0f, 0.0f), 2.2f);
                const float qt =
                    0.0053f * q.tt_frac * std::pow(max_bound(q.tau_t / taucr - 1.0f, 0.0f), 2.2f);
                float b = std::sqrt(max_bound(qc * qc + qt * qt + 2.0f * qc * qt * q.cos_2b, 0.0f));
                if (std::isnan(b)) b = 0.0f;
                qb = sp.bedload_scale * s * b * q.w;
            } else {
                // qb = 0.0053 S max(tau_b'/tau_cr - 1, 0)^2.2
                qb = sp.bedload_scale * 0.0053f * s *
                     std::pow(max_bound(q.tau_bl / taucr - 1.0f, 0.0f), 2.2f) * q.w;
            }
            // qs = 2.62e-5 S (max(tau/tau_cr - 1, 0) U/ws)^1.74
            const float qs = sp.suspload_scale * 2.62e-5f * s *
                             std::pow(max_bound(q.tau_sl / taucr - 1.0f, 0.0f) * q.u / ss.wsfall(k), 1.74f) *
                             q.w;
            const float qt = qb + qs;
            ss.rsk(i, k) = qs / (qt + 1.0e-15f);
            ss.CtstarP(i, k) = min_bound(sp.rhosed * qt / q.dn, sp.cap_max);
        }
    });
}

void sedcapac_soulsby(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    sed_run_stages(e.g.ncells, soulsby_stage(e, sp, ss));
}

void sedcapac_vanrijn(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    sed_run_stages(e.g.ncells, vanrijn_stage(e, sp, ss));
}

void sedcapac_watanabe(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    sed_run_stages(e.g.ncells, watanabe_stage(e, sp, ss));
}

void sedcapac_wu(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    sed_run_stages(e.g.ncells, wu_stage(e, sp, ss));
}

}  // namespace qel
