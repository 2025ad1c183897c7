// The sediment kernels of a step on the 500 x 500 (250,000-cell) basin with
// three size classes (0.15, 0.3 and 0.8 mm) in a mixed bed, depths from
// 0.5 to 10 m, currents up to 1.5 m/s turning across the basin, a wavy bed
// and every 97th cell dry, at 1 and 8 threads:
//   BM_SedCapacity/<formula>/<threads>: the work a step does before its
//     iteration for the transport formula (1 LUND-VARL, with waves; 2 van
//     Rijn, 3 Watanabe, 4 Soulsby-van Rijn, 5 Wu, current only): hiding
//     and exposure (Wu), the Dey correction, the capacity, the vertical
//     mixing (formulas 2 to 5; LUND-VARL sets its own), the Bailard
//     correction, the adaptation coefficient and the total-load correction
//     factor (exponential profile), all in the one cell loop of
//     sed_capacity_sequence (both slope corrections, which a step runs one
//     at a time, to keep the work of earlier figures);
//   BM_SedCapacityStages/<formula>/<threads>: the same stages each in a
//     loop of its own, with the share of each in the counters;
//   BM_SedBedslope/<threads>: the bed-slope term of the three classes.
// Compare with BM_FlowStep/0/1 and /0/8 of the same run.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "bench_grids.hpp"
#include "numerics/interp_face.hpp"
#include "sediment/adaptation.hpp"
#include "sediment/bed_slope.hpp"
#include "sediment/capacity_formulas.hpp"
#include "sediment/capacity_lundvarl.hpp"
#include "sediment/capacity_sequence.hpp"
#include "sediment/hiding.hpp"
#include "sediment/sed_formulas.hpp"
#include "sediment/total_load_corr.hpp"
#include "sediment/vertical_mixing.hpp"

namespace {

constexpr int n_side = 500;

// The basin with its flow, friction, waves and a set-up sediment state.
struct sed_step_basin {
    qel::grid_geom g;
    qel::hydro_params hp;
    qel::flow_state fs;
    qel::fric_state fr;
    qel::wave_forcing wf;
    qel::interp_state ip;
    qel::met_state met;
    qel::roller_ctrl rol;
    qel::sed_params sp;
    qel::sed_state ss;
    qel::mat1<float> acoef;

    sed_step_basin() {
        qel::bench::square_basin(g, n_side);
        const int nt = g.ncells_total;
        const auto sz = [](int n) { return static_cast<std::size_t>(n); };
        qel::interp_cell2face_init(g, ip);
        acoef.resize(sz(g.nmaxfaces), sz(nt), 0.0f);

        qel::sed_defaults(sp);
        sp.sed_on = true;
        sp.single_size = false;
        sp.nsed = 3;
        sp.rel_dens_g = (sp.rhosed / hp.rhow - 1.0f) * 9.81f;
        sp.dstar_fac = std::cbrt(sp.rel_dens_g) / std::pow(hp.viscos, 0.6666667f);
        sp.watanabe_a_eff = sp.watanabe_a / hp.rhow * 0.101936795f;
        sp.repose_angle = std::tan(32.0f * 0.017453292f);
        sp.hidexp_form = 3;
        sp.hidexp_coef = 0.6f;
        sp.adapt_tot = 6;
        sp.adapt_bed = 5;
        sp.adapt_susp = 7;
        sp.wave_sed_on = true;
        qel::btk_tables_init(sp.btk_method, ss.tables);

        const float d[3] = {0.00015f, 0.0003f, 0.0008f};
        for (qel::vec1<float>* a : {&ss.diam, &ss.dstar, &ss.wsfall, &ss.taucr}) a->assign(3, 0.0f);
        for (int k = 1; k <= 3; ++k) {
            ss.diam(k) = d[k - 1];
            ss.dstar(k) = sp.dstar_fac * d[k - 1];
            ss.wsfall(k) = qel::fallvel_soulsby(hp.viscos, d[k - 1], ss.dstar(k), 0.0f);
            ss.taucr(k) = qel::shields_crit_soulsby(ss.dstar(k)) * (sp.rhosed - hp.rhow) * 9.81f * d[k - 1];
        }
        for (qel::mat1<float>* a : {&ss.CtstarP, &ss.rsk, &ss.varsigma, &ss.Ctk, &ss.qbk, &ss.Sb, &ss.epsvk,
                                    &ss.lvwork, &ss.QwsP, &ss.bsk, &ss.ubk, &ss.btk})
            a->resize(sz(nt), 3, 0.0f);
        ss.pbk.assign(1, qel::mat1<float>(sz(nt), 3, 0.0f));
        for (qel::vec1<float>* a :
             {&ss.d50, &ss.d90, &ss.dzb, &ss.rstot, &ss.alphat, &ss.vLtot, &ss.vLsus, &ss.vLbed, &ss.zb1})
            a->assign(sz(nt), 0.0f);
        ss.vLbed.fill(10.0f);
        ss.vLsus.fill(10.0f);
        ss.hb_zb.assign(sz(nt), -999.0f);

        fs.iwet.assign(sz(nt), 1);
        for (qel::vec1<float>* a : {&fs.h, &fs.uv, &fs.u, &fs.v, &fs.us, &fs.vs}) a->assign(sz(nt), 0.0f);
        for (qel::vec1<float>* a : {&fr.taub, &fr.cfrict, &fr.manning_n, &fr.uelwc, &fr.ustar})
            a->assign(sz(nt), 0.0f);
        for (qel::vec1<float>* a : {&wf.worb, &wf.worbrep, &wf.wper, &wf.wang, &wf.whgt, &wf.wlen, &wf.wdiss,
                                    &wf.whgt_w2, &wf.wunitx, &wf.wunity, &wf.rol_energy})
            a->assign(sz(nt), 0.0f);
        g.zb.assign(sz(nt), 0.0f);
        g.dzbx.assign(sz(nt), 0.0f);
        g.dzby.assign(sz(nt), 0.0f);
        for (int i = 1; i <= nt; ++i) {
            const float x = g.x(i) / (10.0f * n_side), y = g.y(i) / (10.0f * n_side);
            // A bed from 0.5 to 10 m deep with ripples of 200 m
            const float w = 0.3f * std::sin(0.0314159f * g.x(i)) * std::cos(0.0314159f * g.y(i));
            g.zb(i) = -(0.5f + 9.5f * x) + w;
            ss.zb1(i) = g.zb(i);
            g.dzbx(i) = -9.5f / (10.0f * n_side) +
                        0.3f * 0.0314159f * std::cos(0.0314159f * g.x(i)) * std::cos(0.0314159f * g.y(i));
            g.dzby(i) = -0.3f * 0.0314159f * std::sin(0.0314159f * g.x(i)) * std::sin(0.0314159f * g.y(i));
            fs.h(i) = -g.zb(i);
            const float speed = 1.5f * (0.2f + 0.8f * y);
            const float dir = 3.0f * x;
            fs.uv(i) = speed;
            fs.u(i) = speed * std::cos(dir);
            fs.v(i) = speed * std::sin(dir);
            if (i % 97 == 0) fs.iwet(i) = 0;
            fr.manning_n(i) = 0.02f;
            fr.cfrict(i) = 0.0025f;
            fr.taub(i) = hp.rhow * fr.cfrict(i) * speed * speed;
            fr.uelwc(i) = speed;
            fr.ustar(i) = std::sqrt(fr.taub(i) / hp.rhow + 1.0e-15f);
            wf.whgt(i) = std::fmin(0.6f * fs.h(i), 1.5f);
            wf.wper(i) = 7.0f;
            wf.wlen(i) = 50.0f;
            wf.wang(i) = 1.0f;
            wf.wunitx(i) = std::cos(1.0f);
            wf.wunity(i) = std::sin(1.0f);
            wf.whgt_w2(i) = wf.whgt(i);
            wf.wdiss(i) = 20.0f * x;
            wf.worb(i) = 0.5f * wf.whgt(i);
            wf.worbrep(i) = 0.4f * wf.whgt(i);
            ss.d50(i) = 0.0003f;
            ss.d90(i) = 0.0006f;
            ss.rstot(i) = 0.5f;
            const float p1 = 0.2f + 0.5f * x;
            ss.pbk[0](i, 1) = p1;
            ss.pbk[0](i, 2) = 0.7f - 0.5f * x;
            ss.pbk[0](i, 3) = 0.1f;
            for (int k = 1; k <= 3; ++k) {
                ss.varsigma(i, k) = 1.0f;
                ss.Ctk(i, k) = 0.05f * static_cast<float>(k);
                ss.rsk(i, k) = 0.5f;
            }
        }
    }
    qel::sed_flow_env env(int run_mode) const { return qel::sed_flow_env{g, hp, fs, fr, wf, run_mode}; }
};

sed_step_basin& basin() {
    static sed_step_basin b;
    return b;
}

void BM_SedCapacity(benchmark::State& state) {
    const int formula = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    sed_step_basin& b = basin();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    const qel::sed_flow_env e = b.env(formula == qel::sedform_lundvarl ? 3 : 2);
    const qel::q3d_env q{e, b.met, b.rol};
    b.sp.sed_formula = formula;
    qel::sed_stage_set st;
    st.hiding = st.dey = st.capacity = st.bailard = st.adaptation = st.btk = true;
    for (auto _ : state) {
        qel::sed_capacity_sequence(q, b.sp, b.ss, st);
        benchmark::DoNotOptimize(b.ss.CtstarP.data());
    }
    omp_set_num_threads(saved);
    state.counters["cells"] = b.g.ncells;
}
BENCHMARK(BM_SedCapacity)
    ->ArgsProduct({{1, 2, 3, 4, 5}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SedCapacityStages(benchmark::State& state) {
    const int formula = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    sed_step_basin& b = basin();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    const qel::sed_flow_env e = b.env(formula == qel::sedform_lundvarl ? 3 : 2);
    const qel::q3d_env q{e, b.met, b.rol};
    // Seconds spent in each stage: hiding and Dey, capacity, Bailard,
    // adaptation, mixing and correction
    double t[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    double t0 = 0.0;
    const auto lap = [&](int s) {
        const double now = omp_get_wtime();
        if (s >= 0) t[s] += now - t0;
        t0 = now;
    };
    for (auto _ : state) {
        lap(-1);
        qel::hidexp_step(b.g, b.sp, b.ss);
        qel::bedslopecor_dey(e, b.sp, b.ss);
        lap(0);
        switch (formula) {
            case qel::sedform_lundvarl:
                qel::sedcapac_lundvarl(e, b.sp, b.ss);
                break;
            case qel::sedform_vanrijn:
                qel::sedcapac_vanrijn(e, b.sp, b.ss);
                break;
            case qel::sedform_watanabe:
                qel::sedcapac_watanabe(e, b.sp, b.ss);
                break;
            case qel::sedform_soulsby:
                qel::sedcapac_soulsby(e, b.sp, b.ss);
                break;
            case qel::sedform_wu:
                qel::sedcapac_wu(e, b.sp, b.ss);
                break;
            default:
                break;
        }
        lap(1);
        qel::bedslopecor_bailard(e, b.sp, b.ss);
        lap(2);
        qel::adaptcoef(e, b.sp, b.ss);
        lap(3);
        if (formula != qel::sedform_lundvarl) qel::sed_vertical_mixing(q, b.sp, b.ss);
        qel::btklogexp(e, b.sp, b.ss);
        lap(4);
        benchmark::DoNotOptimize(b.ss.CtstarP.data());
    }
    const double total = t[0] + t[1] + t[2] + t[3] + t[4];
    const char* names[5] = {"hiding_dey", "capacity", "bailard", "adaptation", "mixing_btk"};
    for (int s = 0; s < 5; ++s) state.counters[names[s]] = total > 0.0 ? t[s] / total : 0.0;
    omp_set_num_threads(saved);
    state.counters["cells"] = b.g.ncells;
}
BENCHMARK(BM_SedCapacityStages)
    ->ArgsProduct({{1, 2, 3, 4, 5}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SedBedslope(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    sed_step_basin& b = basin();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    const qel::sed_flow_env e = b.env(2);
    for (auto _ : state) {
        qel::bedslope(e, b.ip, b.sp, b.ss, b.acoef);
        benchmark::DoNotOptimize(b.ss.Sb.data());
    }
    omp_set_num_threads(saved);
    state.counters["cells"] = b.g.ncells;
}
BENCHMARK(BM_SedBedslope)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
