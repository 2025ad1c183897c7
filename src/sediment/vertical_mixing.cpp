#include "sediment/vertical_mixing.hpp"

#include <cmath>

#include "control/gravity.hpp"
#include "sediment/cell_stage.hpp"

namespace qel {

namespace {

bool covers(const vec1<float>& a, int i) {
    return static_cast<int>(a.size()) >= i;
}

}  // namespace

float q3d_surface_stress(const q3d_env& q, int i, float& taux, float& tauy) {
    const flow_state& fs = q.e.fs;
    const wave_forcing& wf = q.e.wf;
    const met_state& met = q.met;
    const float rhow = q.e.hp.rhow;
    taux = 0.0f;
    tauy = 0.0f;

    // Wave breaking: D = g e beta E_r + (1 - e) D_w;
    // s = c_eff D (1/sqrt(g h)) (0.5 H/sqrt 2)/h along the wave direction
    if (q.e.with_waves() && covers(wf.whgt, i) && covers(wf.wdiss, i) && covers(wf.wunitx, i) &&
        covers(wf.wunity, i)) {
        const float eff = q.rol.rol_eff_coef;
        const float er = covers(wf.rol_energy, i) ? wf.rol_energy(i) : 0.0f;
        const float d = flow_grav * eff * q.rol.rol_diss_coef * er + (1.0f - eff) * wf.wdiss(i);
        const float h = fs.h(i);
        const float s =
            q.qp.q3d_visc_eff * d * (1.0f / std::sqrt(flow_grav * h)) * (0.5f * wf.whgt(i) / 1.4142135f) / h;
        taux = s * wf.wunitx(i);
        tauy = s * wf.wunity(i);
    }

    // Wind, kinematic in the forcing: times rhow. Curves before a gridded field.
    float wx = 0.0f, wy = 0.0f;
    if (met.wndframe == 0) {
        if (met.wnd_curve_on) {
            wx = met.tauwx;
            wy = met.tauwy;
        } else if (met.wndfld_on && covers(met.tauwindx, i) && covers(met.tauwindy, i)) {
            wx = met.tauwindx(i);
            wy = met.tauwindy(i);
        }
    } else if (met.wndframe == 1 && covers(met.wndcoef, i)) {
        // Relative to the current less the wave transport velocity:
        // (W - u + us) wndcoef / area
        bool wind = false;
        float w_x = 0.0f, w_y = 0.0f;
        if (met.wnd_curve_on) {
            w_x = met.wndx;
            w_y = met.wndy;
            wind = true;
        } else if (met.wndfld_on && covers(met.wndvelx, i) && covers(met.wndvely, i)) {
            w_x = met.wndvelx(i);
            w_y = met.wndvely(i);
            wind = true;
        }
        if (wind) {
            const float us = covers(fs.us, i) ? fs.us(i) : 0.0f;
            const float vs = covers(fs.vs, i) ? fs.vs(i) : 0.0f;
            const float c = met.wndcoef(i) / q.e.g.areap(i);
            wx = (w_x - fs.u(i) + us) * c;
            wy = (w_y - fs.v(i) + vs) * c;
        }
    }
    taux += rhow * wx;
    tauy += rhow * wy;

    // u*s = sqrt(|tau|/rhow)
    return std::sqrt(std::sqrt(taux * taux + tauy * tauy) / rhow);
}

float q3d_eddy_visc(const q3d_params& qp, float h, float taub, float ustar_s, float rhow) {
    // nu = (c_cel sqrt(g h) + c_shear (u*b + u*s)) h + nu0, u*b = sqrt(taub/rhow)
    const float ustar_b = std::sqrt(taub / rhow);
    return (qp.q3d_visc_cel * std::sqrt(flow_grav * h) + qp.q3d_visc_shear * (ustar_b + ustar_s)) * h +
           qp.q3d_visc_base;
}

sed_cell_stage vertical_mixing_stage(const q3d_env& q, const sed_params& sp, sed_state& ss) {
    return sed_stage_of([&q, &sp, &ss](int i) {
        const int nsed = sp.nsed;
        const float rhow = q.e.hp.rhow;
        float tx, ty;
        const float ust_s = q3d_surface_stress(q, i, tx, ty);
        const float nu = q3d_eddy_visc(q.qp, q.e.fs.h(i), q.e.fr.taub(i), ust_s, rhow);
        // eps = nu / Schmidt number
        const float eps = nu / sp.schmidt;
        for (int k = 1; k <= nsed; ++k) ss.epsvk(i, k) = eps;
    });
}

void sed_vertical_mixing(const q3d_env& q, const sed_params& sp, sed_state& ss) {
    sed_run_stages(q.e.g.ncells, vertical_mixing_stage(q, sp, ss));
}

}  // namespace qel
