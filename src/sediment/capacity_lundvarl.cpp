#include "sediment/capacity_lundvarl.hpp"

#include <cmath>
#include <vector>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/nan_minmax.hpp"
#include "numerics/float_math.hpp"
#include "sediment/cell_stage.hpp"

namespace qel {

namespace {

constexpr float kappa = 0.4f;

// Current friction factor of a roughness ks (length z0 = ks/30) at depth h,
// given r30h = 1/(30 h): f = min(2 [kappa/(1 + ln(z0/h))]^2, 0.3)
float current_friction(float ks, float r30h) {
    const float r = kappa / (1.0f + std::log(ks * r30h));
    return min_bound(2.0f * r * r, 0.3f);
}

// Wave friction factor of a roughness ks at orbital excursion aw (Swart):
// fw = min(exp(5.2 max(aw/ks, 1)^-0.194 - 5.98), 0.3)
float wave_friction(float ks, float aw) {
    return min_bound(std::exp(5.2f * std::pow(max_bound(aw / ks, 1.0f), -0.194f) - 5.98f), 0.3f);
}

// Mean and maximum of the combined stress of a current stress tauc and a
// wave stress tauw at |cos phi| = c: sqrt(tauw^2 + 2 tauw tauc c + tauc^2).
float combined_stress(float tauw, float tauc, float c) {
    return std::sqrt(tauw * tauw + 2.0f * tauw * tauc * c + tauc * tauc);
}

// Mixing coefficient sigma of the ratio of fall velocity to friction
// velocity: a + b sin^2(pi/2 ws/u*) for ws <= u*, 1 + c sin^2(pi/2 u*/ws)
// above; 0 without friction velocity. rws = 1/ws, rustar = 1/u*.
float sigma_of(float ws, float rws, float ustar, float rustar, float a, float b, float c) {
    if (!(ustar > 0.0f)) return 0.0f;
    const float r = ws * rustar;
    if (r <= 1.0f) {
        const float sn = std::sin(0.5f * pi_f * r);
        return a + b * sn * sn;
    }
    const float sn = std::sin(0.5f * pi_f * (ustar * rws));
    return 1.0f + c * sn * sn;
}

}  // namespace

lv_stress lundvarl_stress(float h, float u, float uw, float t, float phi, float d50, float s, float rhow,
                          bool with_mix) {
    return lundvarl_stress_cos(h, u, uw, t, std::fabs(std::cos(phi)), d50, s, rhow, with_mix);
}

lv_stress lundvarl_stress_cos(float h, float u, float uw, float t, float c, float d50, float s, float rhow,
                              bool with_mix) {
    const float sg = (s - 1.0f) * flow_grav;
    // Orbital semi-excursion Aw = Uw T / 2pi
    const float aw = uw > 0.0f ? uw * t / two_pi_f : 0.0f;

    // Wave ripples from the mobility psi = Uw^2 / ((s-1) g d), kr = 7.5 eta (eta/lambda)
    float kr_w = 0.0f;
    if (uw > 0.0f) {
        const float psi = uw * uw / (sg * d50);
        float eta = 0.0f, lam = 0.0f;
        if (psi <= 10.0f) {
            eta = 0.22f * aw;
            lam = 1.25f * aw;
        } else if (psi <= 250.0f) {
            const float r = 250.0f - psi;
            eta = 2.8e-13f * (r * r * r * r * r) * aw;
            lam = 1.4e-6f * (r * r * std::sqrt(r)) * aw;
        }
        if (lam > 0.0f) kr_w = 7.5f * eta * (eta / lam);
    }
    // Current ripples: lambda = 1000 d, eta = lambda/7
    float kr_c = 0.0f;
    if (u > 0.0f) {
        const float lam = 1000.0f * d50;
        const float eta = lam / 7.0f;
        kr_c = 7.5f * eta * (eta / lam);
    }

    // Transport-related roughness, fitted in x = ln of a mobility number
    float ks_w = 0.0f;
    if (uw > 0.0f && t > 0.0f) {
        const float x = std::log(uw / (sg * t));
        float p;
        if (x < -5.0f) {
            p = (0.03004f * x + 1.62956f) * x + 0.58184f;
        } else if (x < -3.0f) {
            p = (0.1411f * x + 2.70983f) * x + 3.23319f;
        } else {
            p = ((2.43875f * x + 19.85308f) * x + 56.02861f) * x + 51.59618f;
        }
        ks_w = aw * std::exp(p);
    }
    float ks_c = 0.0f;
    if (u > 0.001f && h >= 0.001f) {
        const float x = std::log(u * u / (sg * h));
        float p;
        if (x < -4.0f) {
            p = (0.0083f * x + 1.269405f) * x - 4.167248f;
        } else if (x < -1.0f) {
            p = (0.022333f * x + 1.376399f) * x - 3.95803f;
        } else {
            p = ((0.028461f * x + 0.086438f) * x + 1.461098f) * x - 3.907731f;
        }
        ks_c = h * std::exp(p);
    }
    const float ks_g = 2.0f * d50;

    lv_stress st;
    // Without ripples the primed factors are the factors themselves
    if (h > 0.0f) {
        const float r30h = 1.0f / (30.0f * h);
        st.fcp = current_friction(ks_g + ks_c, r30h);
        st.fc = kr_c > 0.0f ? current_friction(kr_c + ks_g + ks_c, r30h) : st.fcp;
    }
    if (aw > 0.0f) {
        st.fwp = wave_friction(ks_g + ks_w, aw);
        st.fw = kr_w > 0.0f ? wave_friction(kr_w + ks_g + ks_w, aw) : st.fwp;
    }

    // tau_c = 1/2 rhow fc U^2, tau_w = 1/2 rhow fw Uw^2, mean wave stress 1/4 rhow fw Uw^2
    const float u2 = u * u, uw2 = uw * uw;
    st.tauc = 0.5f * rhow * st.fc * u2;
    st.taucp = 0.5f * rhow * st.fcp * u2;
    st.tauw = 0.5f * rhow * st.fw * uw2;
    const float tauwp = 0.5f * rhow * st.fwp * uw2;
    const float tauwm = 0.25f * rhow * st.fw * uw2;
    const float tauwmp = 0.25f * rhow * st.fwp * uw2;
    st.taucwm = combined_stress(tauwm, st.tauc, c);
    st.taucwmax = combined_stress(st.tauw, st.tauc, c);
    st.taucwmp = combined_stress(tauwmp, st.taucp, c);
    st.taucwmaxp = combined_stress(tauwp, st.taucp, c);

    st.ustc = std::sqrt(0.5f * st.fc * u2);
    st.ustw = std::sqrt(0.5f * st.fw * uw2);
    st.sfc = std::sqrt(0.5f * st.fc);
    st.sfw = std::sqrt(0.5f * st.fw);
    st.rrhow = 1.0f / rhow;
    st.ustcp = std::sqrt(st.taucp * st.rrhow);
    if (st.ustc > 0.0f) st.rustc = 1.0f / st.ustc;
    if (st.ustw > 0.0f) st.rustw = 1.0f / st.ustw;
    // The current's share X = tau_c/(tau_c + tau_w) of the mixing where both act
    if (st.tauc > 0.0f && st.tauw > 0.0f) st.xc = st.tauc / (st.tauc + st.tauw);
    const float kc = kappa / 6.0f, kw = kappa / 9.42f;
    const float mc = kc * kc * kc * st.tauc * st.ustc, mw = kw * kw * kw * st.tauw * st.ustw;
    if (with_mix) st.mix = fcbrt((mc + mw) / rhow);
    st.mixc3 = mc * st.rrhow;
    st.mixw3 = mw * st.rrhow;
    return st;
}

lv_grain lv_grain_of(float d, float ws, float dstar, float taucr, float rhos, float rhow) {
    lv_grain gr{d, ws, taucr, (rhos - rhow) * flow_grav * d, 0.0035f * std::exp(-0.3f * dstar)};
    if (ws > 0.0f) gr.rws = 1.0f / ws;
    gr.rdelta = 1.0f / gr.delta;
    gr.taucr45 = -4.5f * taucr;
    gr.rsgd = 1.0f / ((rhos - rhow) * flow_grav);
    return gr;
}

float lundvarl_mixing(const lv_stress& st, const lv_grain& gr, float diss) {
    // sigma = X sigc + (1 - X) sigw, X = tau_c/(tau_c + tau_w), when both act;
    // otherwise the one that acts (sigw without a current stress)
    const bool both = st.tauc > 0.0f && st.tauw > 0.0f;
    const bool cur = st.tauc > 0.0f;
    const float sigc = both || cur ? sigma_of(gr.ws, gr.rws, st.ustc, st.rustc, 0.4f, 3.5f, 2.9f) : 0.0f;
    const float sigw = both || !cur ? sigma_of(gr.ws, gr.rws, st.ustw, st.rustw, 0.15f, 1.5f, 0.65f) : 0.0f;
    float sig = 0.0f;
    if (both) sig = st.xc * sigc + (1.0f - st.xc) * sigw;

    // eps = h ((1e-6 D + kc^3 tau_c u*c + kw^3 tau_w u*w) / rhow)^(1/3), at least 1e-6,
    // kc = kappa sigma/6 and kw = kappa sigma/9.42 (sigc, sigw unless both act)
    // Without dissipation the cube root is sigma times the cell's mixing scale
    if (diss == 0.0f) return both ? sig : (st.tauc > 0.0f ? sigc : sigw);
    // with the cell's parts of the mixing scale: kc^3 tau_c u*c/rhow = sigma^3 mixc3
    const float sc = both ? sig : sigc, sw = both ? sig : sigw;
    return 1.0e-6f * diss * st.rrhow + sc * sc * sc * st.mixc3 + sw * sw * sw * st.mixw3;
}

float lundvarl_eps(const lv_stress& st, float h, float m, float diss) {
    return max_bound(diss == 0.0f ? h * m * st.mix : h * fcbrt(m), 1.0e-6f);
}

lv_susp lundvarl_susp_of(const lv_stress& st, const lv_grain& gr, float h, float u, float eps) {
    lv_susp su;
    su.eps = eps;
    // cR = 0.0035 e^(-0.3 D*) theta_cw,m exp(-4.5 theta_cr/theta_cw,max), theta = tau/delta
    if (st.taucwmax > 0.2f * gr.taucr)
        su.cref = gr.cr_fac * (st.taucwm * gr.rdelta) * std::exp(gr.taucr45 / st.taucwmax);

    // qs = U cR (eps/ws) (1 - exp(-ws h/eps)): the exponential profile over the depth
    if (h > 0.0f && su.eps > 0.0f && gr.ws > 0.0f) {
        su.decay = std::exp(-gr.ws * h / su.eps);
        su.ed = su.eps * gr.rws;
        su.qs = u * su.cref * su.ed * (1.0f - su.decay);
    }
    return su;
}

lv_susp lundvarl_suspload(const lv_stress& st, const lv_grain& gr, float h, float u, float diss, float) {
    return lundvarl_susp_of(st, gr, h, u, lundvarl_eps(st, h, lundvarl_mixing(st, gr, diss), diss));
}

float lundvarl_bed_term(const lv_stress& st, const lv_grain& gr) {
    return st.taucwmp * std::exp(gr.taucr45 / st.taucwmaxp) * gr.rsgd;
}

float lundvarl_bed_term(const lv_stress& st, float taucr, float rhos, float rhow) {
    return st.taucwmp * std::exp(-4.5f * taucr / st.taucwmaxp) * (1.0f / ((rhos - rhow) * flow_grav));
}

float lundvarl_bedload(const lv_stress& st, float taucr, float bt) {
    // qb = 12 sqrt(tau_c'/rhow) tau_cw,m' exp(-4.5 taucr/tau_cw,max') / ((rhos - rhow) g)
    if (!(st.taucwmaxp > 0.2f * taucr)) return 0.0f;
    return 12.0f * st.ustcp * bt;
}

float break_frac_hmax(float h, float hrms, float wlen, float gamma) {
    const float k = two_pi_f / wlen;
    const float hmax = (0.88f / k) * ftanh(gamma * k * h / 0.88f);
    const float r = hmax / hrms;
    return std::exp(-r * r);
}

float lundvarl_undertow_vel(float h, float hrms, float c, float qb) {
    const float t = h - 0.5f * hrms;
    return 0.596448f * hrms * hrms / c / t + c * 0.0896f * (0.78f * h) / t * qb;
}

lv_undertow_cell lundvarl_undertow_cell(const lv_stress& st, float h, float hrms, float c, float qb) {
    lv_undertow_cell uc;
    uc.hrms = hrms;
    // No undertow without a layer below the trough, or slower than 1e-4 m/s
    const float t = h - 0.5f * hrms;
    if (!(t > 0.0f)) return uc;
    const float uu = lundvarl_undertow_vel(h, hrms, c, qb);
    if (!(uu >= 1.0e-4f)) return uc;
    uc.t = t;
    uc.uu = uu;
    uc.uon = uu * t / hrms;
    uc.qbu_fac = 12.0f * st.sfc * uu;
    return uc;
}

lv_undertow lundvarl_undertow(const lv_undertow_cell& uc, const lv_grain& gr, const lv_susp& su, float bt) {
    lv_undertow r;
    if (!(uc.uu > 0.0f)) return r;
    if (gr.ws > 0.0f) {
        const float ed = su.ed;
        // a = Hrms ws/(2 eps): the profile falls by e^-2a from trough to crest
        const float a = uc.hrms * gr.ws / (2.0f * su.eps);
        const float ah = min_bound(a, 10.0f);
        const double ea = std::exp(static_cast<double>(ah));
        // exp(-t ws/eps) = exp(-h ws/eps) e^a, the depth profile's decay
        // shifted up to the trough (directly where that decay is not a
        // normal number or a is held)
        const float ex = a <= 10.0f && su.decay >= 1.0e-30f
                             ? min_bound(static_cast<float>(static_cast<double>(su.decay) * ea), 1.0f)
                             : std::exp(-uc.t * gr.ws / su.eps);
        // Below the trough: Uu cR (eps/ws) (1 - exp(-t ws/eps))
        r.qs_u = uc.uu * su.cref * ed * (1.0f - ex);
        // Between trough and crest, onshore at Uon: 2 sinh(a) = e^a - e^-a,
        // by its series where the difference would cancel
        const float sh2 =
            ah < 1.0e-3f ? 2.0f * ah * (1.0f + ah * ah / 6.0f) : static_cast<float>(ea - 1.0 / ea);
        r.qs_on = uc.uon * su.cref * ed * ex * sh2;
    }
    // qb,u = 12 sqrt(fc/2) Uu tau_cw,m' exp(-4.5 taucr/tau_cw,max') / ((rhos - rhow) g)
    r.qb_u = uc.qbu_fac * bt;
    return r;
}

lv_undertow lundvarl_undertow(const lv_stress& st, const lv_grain& gr, const lv_susp& su, float bt, float h,
                              float hrms, float c, float qb) {
    return lundvarl_undertow(lundvarl_undertow_cell(st, h, hrms, c, qb), gr, su, bt);
}

float lundvarl_asym_r(float ursell) {
    if (ursell < 290.0f) {
        const float x = ursell / 10.0f;
        return 0.049211383f + 0.046810836f * x - 0.0050567635f * x * x + 0.00028412385f * x * x * x -
               7.9351275e-6f * x * x * x * x + 8.6494616e-8f * x * x * x * x * x;
    }
    if (ursell < 2000.0f) {
        const float x = ursell / 100.0f;
        return 0.24426563f + 0.0023223518f * x - 0.0009955405f * x * x + 9.043785e-5f * x * x * x -
               3.6777149e-6f * x * x * x * x + 5.6885128e-8f * x * x * x * x * x;
    }
    return 0.21f;
}

float lundvarl_asym_fac(const lv_stress& st, float h, float hrms, float t, float urep) {
    // Ursell number Ur = g Hrms T^2 / h^2
    const float ur = flow_grav * hrms * t * t / (h * h);
    const float r = lundvarl_asym_r(ur);
    // qb,a = 6 sqrt(fw/2) 2 (1 - 0.4 Hrms/h) Urep r tau_cw,m' exp(-4.5 taucr/tau_cw,max') / ((rhos - rhow) g)
    return 6.0f * st.sfw * 2.0f * (1.0f - 0.4f * hrms / h) * urep * r;
}

float lundvarl_asym_bedload(const lv_stress& st, float bt, float h, float hrms, float t, float urep) {
    return lundvarl_asym_fac(st, h, hrms, t, urep) * bt;
}

sed_cell_stage lundvarl_stage(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    const int n = e.g.ncells;
    const int nsed = sp.nsed;
    const wave_forcing& wf = e.wf;
    const float rhos = sp.rhosed;
    const float rhow = e.hp.rhow;
    const float s = rhos / rhow;
    const float hmin = e.hp.hmin;
    const auto covers = [n](const auto& a) { return static_cast<long>(a.size()) >= n; };
    // The wave branch runs from run mode 3 on; wave-induced transport also
    // needs its own fields and the potential-rate array.
    const bool waves = e.with_waves() && wf.has_fields(n);
    const bool wave_sed = waves && sp.wave_sed_on && covers(wf.whgt_w2) && covers(wf.wlen) &&
                          static_cast<int>(ss.QwsP.size1()) >= n && static_cast<int>(ss.QwsP.size2()) >= nsed;

    // What depends on the class alone, once per class
    std::vector<lv_grain> grains;
    grains.reserve(static_cast<std::size_t>(nsed));
    for (int k = 1; k <= nsed; ++k)
        grains.push_back(lv_grain_of(ss.diam(k), ss.wsfall(k), ss.dstar(k), ss.taucr(k), rhos, rhow));

    return sed_stage_of(
        [&e, &sp, &ss, nsed, rhos, rhow, s, hmin, waves, wave_sed, grains = std::move(grains)](int i) {
            const flow_state& fs = e.fs;
            const wave_forcing& wf = e.wf;
            if (fs.iwet(i) == 0) {
                for (int k = 1; k <= nsed; ++k) {
                    ss.CtstarP(i, k) = 0.0f;
                    ss.rsk(i, k) = 1.0f;
                    if (wave_sed) ss.QwsP(i, k) = 0.0f;
                }
                return;
            }
            const float h = fs.h(i);
            const float u = fs.uv(i);
            // Current-only branch: Uw = 0, T = 10 s, phi = 0, no dissipation
            float uw = 0.0f, t = 10.0f, cphi = 1.0f, diss = 0.0f;
            if (waves) {
                uw = wf.worb(i);
                t = wf.wper(i);
                // |cos phi| of the angle phi between the waves and the current
                // (direction theta): cos(wang - theta) = cos(wang) u/|u| + sin(wang) v/|u|,
                // the current along x where it is still
                const float a = wf.wang(i), cu = fs.u(i), cv = fs.v(i);
                const float um = std::sqrt(cu * cu + cv * cv);
                const float cw = std::cos(a), sw = std::sin(a);
                cphi = std::fabs(um > 0.0f ? (cw * cu + sw * cv) / um : cw);
                diss = wf.wdiss(i);
            }
            // (the mixing scale only where the waves dissipate nothing)
            const lv_stress st = lundvarl_stress_cos(h, u, uw, t, cphi, ss.d50(i), s, rhow, diss == 0.0f);

            // Wave-induced transport needs a wave higher than 2 hmin in water
            // deeper than 3 hmin. The undertow and onshore terms taper from 1
            // where h <= H2 (the later wave height) to 0 at h = 3 H2:
            //   F = 1/2 + 1/2 cos(pi min(max(h/H2 - 1, 0)/2, 1))
            const bool wave_here = wave_sed && wf.whgt(i) > 2.0f * hmin && h > 3.0f * hmin;
            // The wave terms of the cell, shared by its classes
            float taper = 0.0f, qba_fac = 0.0f;
            lv_undertow_cell uc;
            if (wave_here) {
                const float hrms = wf.whgt(i) / std::sqrt(2.0f);
                const float qbr = break_frac_hmax(h, hrms, wf.wlen(i), 0.78f);
                const float rel = 0.5f * max_bound(h / max_bound(wf.whgt_w2(i), 0.01f) - 1.0f, 0.0f);
                taper = 0.5f + 0.5f * std::cos(pi_f * min_bound(rel, 1.0f));
                uc = lundvarl_undertow_cell(st, h, hrms, wf.wlen(i) / t, qbr);
                qba_fac = lundvarl_asym_fac(st, h, hrms, t, wf.worbrep(i));
            }
            // C = rhos (qb + qs) / (U h)
            const float dn = waves ? u * h + 1.0e-15f : max_bound(u * h, 1.0e-15f);
            const float rhos_dn = rhos / dn;

            // The classes four at a time, each step for every class of the
            // group before the next: the steps of different classes are
            // independent, so the latencies of their roots and exponentials overlap
            for (int k0 = 1; k0 <= nsed; k0 += 4) {
                const int nk = nsed - k0 + 1 < 4 ? nsed - k0 + 1 : 4;
                const lv_grain* gk = &grains[static_cast<std::size_t>(k0 - 1)];
                float eps[4], bt[4];
                lv_susp su[4];
                for (int j = 0; j < nk; ++j) eps[j] = lundvarl_mixing(st, gk[j], diss);
                for (int j = 0; j < nk; ++j) eps[j] = lundvarl_eps(st, h, eps[j], diss);
                for (int j = 0; j < nk; ++j) su[j] = lundvarl_susp_of(st, gk[j], h, u, eps[j]);
                for (int j = 0; j < nk; ++j) bt[j] = lundvarl_bed_term(st, gk[j]);
                for (int j = 0; j < nk; ++j) {
                    const int k = k0 + j;
                    const float qb = lundvarl_bedload(st, gk[j].taucr, bt[j]);
                    const float rxi = 1.0f / ss.varsigma(i, k);
                    const float qbs = sp.bedload_scale * qb * rxi;
                    const float qss = sp.suspload_scale * su[j].qs * rxi;
                    ss.CtstarP(i, k) = min_bound((qbs + qss) * rhos_dn, sp.cap_max);
                    ss.rsk(i, k) = max_bound(qss, 1.0e-15f) / max_bound(qbs + qss, 1.0e-15f);
                    ss.epsvk(i, k) = su[j].eps;
                    ss.lvwork(i, k) = su[j].cref;
                }
                if (!wave_sed) continue;
                for (int j = 0; j < nk; ++j) {
                    float q = 0.0f;
                    if (wave_here) {
                        const lv_undertow ut = lundvarl_undertow(uc, gk[j], su[j], bt[j]);
                        const float qba = qba_fac * bt[j];
                        // Qws = rhos (c_asym qb,a + F (c_on qs,on - c_us qs,u - c_ub qb,u))
                        q = rhos * (sp.wfac_asym_bed * qba +
                                    taper * (sp.wfac_roller_susp * ut.qs_on - sp.wfac_under_susp * ut.qs_u -
                                             sp.wfac_under_bed * ut.qb_u));
                    }
                    ss.QwsP(i, k0 + j) = q;
                }
            }
        });
}

void sedcapac_lundvarl(const sed_flow_env& e, const sed_params& sp, sed_state& ss) {
    sed_run_stages(e.g.ncells, lundvarl_stage(e, sp, ss));
}

}  // namespace qel
