#pragma once
// A set-up sediment state for the kernels of a step, built directly: n
// cells in a row (no geometry unless a test adds it), one size class per
// given diameter with its D*, fall velocity and critical stress, hiding
// factors 1, and the flow, friction and wave records of every cell for the
// test to fill. The water and sediment constants are the model defaults.
#include <omp.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "sediment/sed_flow_env.hpp"
#include "sediment/sed_formulas.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel::sedtest {

constexpr double g_ref = 9.81;
constexpr double rhos_ref = 2650.0;
constexpr double rhow_ref = 1025.0;
constexpr double nu_ref = 1.1812e-6;
constexpr double sm1_ref = rhos_ref / rhow_ref - 1.0;

inline double dstar_ref(double d) {
    return d * std::cbrt(sm1_ref * g_ref / (nu_ref * nu_ref));
}

inline double rel_err(double a, double b) {
    return b == 0.0 ? std::fabs(a) : std::fabs(a - b) / std::fabs(b);
}

struct kernel_case {
    grid_geom g;
    hydro_params hp;
    flow_state fs;
    fric_state fr;
    wave_forcing wf;
    sed_params sp;
    sed_state ss;
    int run_mode = 2;

    sed_flow_env env() const { return sed_flow_env{g, hp, fs, fr, wf, run_mode}; }

    static std::size_t sz(int n) { return static_cast<std::size_t>(n); }

    // n cells (all active) and the classes of diameters d (m). Every cell
    // wet, 5 m deep, still; d50 = d90 = the first class.
    void build(int n, const std::vector<double>& d) {
        if (g.ncells == 0) {
            g.ncells = n;
            g.ncells_total = n;
        }
        const int nt = g.ncells_total;
        sed_defaults(sp);
        sp.nsed = static_cast<int>(d.size());
        sp.single_size = sp.nsed == 1;
        sp.rel_dens_g = static_cast<float>(sm1_ref * g_ref);
        sp.dstar_fac = static_cast<float>(std::cbrt(sm1_ref * g_ref / (nu_ref * nu_ref)));
        sp.watanabe_a_eff = static_cast<float>(0.5 / (rhow_ref * g_ref));
        sp.repose_angle = std::tan(32.0f * 0.017453292f);
        const int k_n = sp.nsed;
        ss.diam.assign(sz(k_n), 0.0f);
        ss.dstar.assign(sz(k_n), 0.0f);
        ss.wsfall.assign(sz(k_n), 0.0f);
        ss.taucr.assign(sz(k_n), 0.0f);
        const sed_consts c = sed_consts_of(sp, hp);
        for (int k = 1; k <= k_n; ++k) {
            const double dk = d[sz(k - 1)];
            ss.diam(k) = static_cast<float>(dk);
            ss.dstar(k) = static_cast<float>(dstar_ref(dk));
            ss.wsfall(k) = fallvel_soulsby(c.viscos, ss.diam(k), ss.dstar(k), 0.0f);
            // tau_cr = theta_cr (rhos - rhow) g d
            ss.taucr(k) =
                static_cast<float>(shields_crit_soulsby(ss.dstar(k)) * (rhos_ref - rhow_ref) * g_ref * dk);
        }
        for (mat1<float>* a :
             {&ss.CtstarP, &ss.rsk, &ss.varsigma, &ss.Ctk, &ss.qbk, &ss.Sb, &ss.epsvk, &ss.lvwork, &ss.QwsP})
            a->resize(sz(nt), sz(k_n), 0.0f);
        ss.varsigma.fill(1.0f);
        ss.rsk.fill(1.0f);
        ss.pbk.assign(1, mat1<float>(sz(nt), sz(k_n), 1.0f / static_cast<float>(k_n)));
        ss.d50.assign(sz(nt), ss.diam(1));
        ss.d90.assign(sz(nt), ss.diam(1));
        ss.dzb.assign(sz(nt), 0.0f);
        ss.rstot.assign(sz(nt), 1.0f);
        ss.alphat.assign(sz(nt), 1.0f);
        fs.iwet.assign(sz(nt), 1);
        for (vec1<float>* a : {&fs.h, &fs.uv, &fs.u, &fs.v}) a->assign(sz(nt), 0.0f);
        fs.h.fill(5.0f);
        for (vec1<float>* a : {&fr.taub, &fr.cfrict, &fr.manning_n, &fr.uelwc, &fr.ustar})
            a->assign(sz(nt), 0.0f);
        fr.manning_n.fill(0.02f);
        fr.cfrict.fill(0.0025f);
        for (vec1<float>* a :
             {&wf.worb, &wf.worbrep, &wf.wper, &wf.wang, &wf.whgt, &wf.whgt_w2, &wf.wlen, &wf.wdiss})
            a->assign(sz(nt), 0.0f);
        wf.wper.fill(6.0f);
    }

    // Current of speed U along x at cell i, with the quadratic bed stress.
    void current(int i, float u) {
        fs.uv(i) = u;
        fs.u(i) = u;
        fs.v(i) = 0.0f;
        fr.taub(i) = hp.rhow * fr.cfrict(i) * u * u;
        fr.uelwc(i) = u;
        fr.ustar(i) = std::sqrt(fr.taub(i) / hp.rhow + 1.0e-15f);
    }
};

// Runs f with nthreads threads and restores the count.
template <class F>
void with_threads(int nthreads, F&& f) {
    const int keep = omp_get_max_threads();
    omp_set_num_threads(nthreads);
    f();
    omp_set_num_threads(keep);
}

}  // namespace qel::sedtest
