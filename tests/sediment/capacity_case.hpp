#pragma once
// A small sediment state for the capacity, correction and mixing kernels:
// n cells of 100 m^2, all active and wet, size classes of given diameters
// with Soulsby's fall velocity and critical stress, and the flow, friction,
// wave, wind and roller records the kernels read. Cells are set one by one.
#include <cmath>
#include <vector>

#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "sediment/sed_flow_env.hpp"
#include "sediment/sed_formulas.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"
#include "steering/roller.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel::sedtest {

struct capacity_case {
    grid_geom g;
    hydro_params hp;
    flow_state fs;
    fric_state fr;
    wave_forcing wf;
    met_state met;
    roller_ctrl rol;
    sed_params sp;
    sed_state ss;
    int run_mode = 2;

    // n cells, classes of diameters d (mm); waves allocate the wave fields
    // and, with wave_sed, QwsP.
    capacity_case(int n, std::vector<float> d_mm, bool waves = false, bool wave_sed = false) {
        const auto nt = static_cast<std::size_t>(n);
        const auto nk = d_mm.size();
        g.ncells = n;
        g.ncells_total = n;
        g.areap.assign(nt, 100.0f);
        for (vec1<int>* a : {&fs.iwet}) a->assign(nt, 1);
        for (vec1<float>* a : {&fs.h, &fs.uv, &fs.u, &fs.v, &fs.us, &fs.vs}) a->assign(nt, 0.0f);
        fs.h.assign(nt, 2.0f);
        for (vec1<float>* a : {&fr.taub, &fr.ustar, &fr.uelwc}) a->assign(nt, 0.0f);
        fr.cfrict.assign(nt, 0.003f);
        fr.manning_n.assign(nt, 0.025f);

        sp.nsed = static_cast<int>(nk);
        sp.rel_dens_g = (sp.rhosed / hp.rhow - 1.0f) * 9.81f;
        sp.dstar_fac = std::cbrt(sp.rel_dens_g / (hp.viscos * hp.viscos));
        ss.diam.assign(nk, 0.0f);
        ss.wsfall.assign(nk, 0.0f);
        ss.dstar.assign(nk, 0.0f);
        ss.taucr.assign(nk, 0.0f);
        for (int k = 1; k <= sp.nsed; ++k) set_class(k, d_mm[static_cast<std::size_t>(k - 1)]);
        ss.d50.assign(nt, ss.diam(1));
        ss.d90.assign(nt, ss.diam(sp.nsed));
        for (mat1<float>* a : {&ss.CtstarP, &ss.epsvk, &ss.lvwork, &ss.ubk}) a->resize(nt, nk, 0.0f);
        for (mat1<float>* a : {&ss.rsk, &ss.varsigma, &ss.btk, &ss.bsk}) a->resize(nt, nk, 1.0f);
        btk_tables_init(sp.btk_method, ss.tables);

        if (waves) {
            run_mode = 3;
            for (vec1<float>* a : {&wf.whgt, &wf.whgt_w2, &wf.wper, &wf.wang, &wf.wdiss, &wf.wlen, &wf.worb,
                                   &wf.worbrep, &wf.wunitx, &wf.wunity, &wf.rol_energy})
                a->assign(nt, 0.0f);
            wf.wper.assign(nt, 8.0f);
            wf.wlen.assign(nt, 30.0f);
            wf.wunitx.assign(nt, 1.0f);
        }
        if (wave_sed) {
            sp.wave_sed_on = true;
            sp.wfac_roller_susp = sp.wfac_asym_bed = sp.wfac_under_susp = sp.wfac_under_bed = 1.0f;
            ss.QwsP.resize(nt, nk, 0.0f);
        }
    }

    // Class k of diameter d (mm): D*, Soulsby's fall velocity and critical stress.
    void set_class(int k, float d_mm) {
        const float d = d_mm * 1.0e-3f;
        ss.diam(k) = d;
        ss.dstar(k) = d * sp.dstar_fac;
        ss.wsfall(k) = fallvel_soulsby(hp.viscos, d, ss.dstar(k), 0.0f);
        ss.taucr(k) = shields_crit_soulsby(ss.dstar(k)) * (sp.rhosed - hp.rhow) * 9.81f * d;
    }

    // Current of speed U along x at depth h in cell i.
    void current(int i, float h, float u) {
        fs.h(i) = h;
        fs.uv(i) = u;
        fs.u(i) = u;
        fs.v(i) = 0.0f;
    }

    // Waves of height H, period T, orbital velocity Uw travelling at angle
    // dir (rad, grid axes) in cell i; the later height equals H.
    void waves(int i, float hgt, float per, float uw, float dir) {
        wf.whgt(i) = hgt;
        wf.whgt_w2(i) = hgt;
        wf.wper(i) = per;
        wf.worb(i) = uw;
        wf.worbrep(i) = uw;
        wf.wang(i) = dir;
        wf.wunitx(i) = std::cos(dir);
        wf.wunity(i) = std::sin(dir);
    }

    // Bed shear stress of a friction velocity u* (ustar as the friction keeps it).
    void bed_stress(int i, float ustar) {
        fr.taub(i) = hp.rhow * ustar * ustar;
        fr.ustar(i) = std::sqrt(fr.taub(i) / hp.rhow + 1.0e-15f);
    }

    sed_flow_env env() const { return sed_flow_env{g, hp, fs, fr, wf, run_mode}; }
};

}  // namespace qel::sedtest
