// The LUND-VARL capacity, the total-load corrections and the vertical mixing
// give the same bits on one thread and on eight: every cell's result depends
// on that cell alone, whatever the partition of the cells. The step's
// sequence of these kernels in one cell loop gives the bits of the kernels
// run one after another.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>

#include "capacity_case.hpp"
#include "sediment/adaptation.hpp"
#include "sediment/bed_slope.hpp"
#include "sediment/capacity_formulas.hpp"
#include "sediment/capacity_lundvarl.hpp"
#include "sediment/capacity_sequence.hpp"
#include "sediment/hiding.hpp"
#include "sediment/total_load_corr.hpp"
#include "sediment/vertical_mixing.hpp"

namespace qel {
namespace {

using sedtest::capacity_case;

// Enough cells for the kernels to share them out, with varied currents,
// waves, wind and dry cells.
capacity_case varied_case(int btk_method) {
    const int n = 9000;
    capacity_case cc(n, {0.1f, 0.3f, 1.5f}, true, true);
    cc.sp.btk_method = btk_method;
    btk_tables_init(btk_method, cc.ss.tables);
    cc.met.wndframe = 0;
    cc.met.wndfld_on = true;
    cc.met.tauwindx.assign(static_cast<std::size_t>(n), 0.0f);
    cc.met.tauwindy.assign(static_cast<std::size_t>(n), 0.0f);
    for (int i = 1; i <= n; ++i) {
        const float a = 0.001f * static_cast<float>(i);
        cc.current(i, 0.1f + 8.0f * (0.5f + 0.5f * std::sin(a)), 1.5f * (0.5f + 0.5f * std::cos(3.0f * a)));
        cc.fs.v(i) = 0.3f * std::sin(7.0f * a);
        cc.bed_stress(i, 0.08f * cc.fs.uv(i));
        cc.fr.uelwc(i) = cc.fs.uv(i) * 1.2f;
        cc.waves(i, 0.9f * (0.5f + 0.5f * std::sin(5.0f * a)), 6.0f + std::sin(a), 0.6f * std::cos(2.0f * a),
                 a);
        cc.wf.whgt_w2(i) = 1.1f * cc.wf.whgt(i);
        cc.wf.wdiss(i) = 30.0f * (1.0f + std::sin(11.0f * a));
        cc.wf.rol_energy(i) = 80.0f * (1.0f + std::cos(13.0f * a));
        cc.met.tauwindx(i) = 1.0e-4f * std::sin(17.0f * a);
        cc.met.tauwindy(i) = 1.0e-4f * std::cos(17.0f * a);
        if (i % 97 == 0) cc.fs.iwet(i) = 0;
    }
    return cc;
}

// Runs the whole sequence of the kernels on the given number of threads.
void run_all(capacity_case& cc, int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    sedcapac_lundvarl(cc.env(), cc.sp, cc.ss);
    if (cc.sp.btk_method == 1)
        btklogexp(cc.env(), cc.sp, cc.ss);
    else
        btklogrouse(cc.env(), cc.sp, cc.ss);
    const q3d_env q{cc.env(), cc.met, cc.rol};
    // The mixing of the other formulas, held in Sb for the comparison, and
    // LUND-VARL's own diffusivity kept in epsvk
    const mat1<float> lv_eps = cc.ss.epsvk;
    sed_vertical_mixing(q, cc.sp, cc.ss);
    cc.ss.Sb = cc.ss.epsvk;
    cc.ss.epsvk = lv_eps;
    omp_set_num_threads(saved);
}

bool same_bits(const mat1<float>& a, const mat1<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(SedimentKernelThreads, OneAndEightThreadsGiveTheSameBits) {
    for (int method : {1, 2}) {
        capacity_case one = varied_case(method), eight = varied_case(method);
        run_all(one, 1);
        run_all(eight, 8);
        const auto fields = {&sed_state::CtstarP, &sed_state::rsk,  &sed_state::epsvk,
                             &sed_state::lvwork,  &sed_state::QwsP, &sed_state::btk,
                             &sed_state::bsk,     &sed_state::ubk,  &sed_state::Sb};
        int f = 0;
        for (auto field : fields) {
            ++f;
            EXPECT_TRUE(same_bits(one.ss.*field, eight.ss.*field)) << "method " << method << " field " << f;
        }
        // The case exercises what it should
        float qmax = 0.0f;
        for (int i = 1; i <= one.g.ncells; ++i) qmax = std::fmax(qmax, std::fabs(one.ss.QwsP(i, 2)));
        EXPECT_GT(qmax, 0.0f);
    }
}

// The varied case with what the whole sequence reads: a mixture on a
// sloping bed, Wu hiding, the adaptation's combined length, every field
// the sequence writes starting from a value it does not produce.
capacity_case sequence_case(int formula, int slope_form, int btk_method) {
    capacity_case cc = varied_case(btk_method);
    const int n = cc.g.ncells;
    const auto nt = static_cast<std::size_t>(n);
    cc.sp.sed_formula = formula;
    cc.sp.slope_form = slope_form;
    cc.sp.repose_angle = 0.62f;
    cc.sp.hidexp_form = 3;
    cc.sp.hidexp_coef = 0.6f;
    cc.sp.single_size = false;
    cc.sp.adapt_tot = 6;
    cc.sp.adapt_bed = 5;
    cc.sp.adapt_susp = 7;
    if (formula != sedform_lundvarl) cc.run_mode = 2;
    cc.ss.pbk.assign(1, mat1<float>(nt, 3, 0.0f));
    for (vec1<float>* a : {&cc.g.dzbx, &cc.g.dzby, &cc.ss.alphat, &cc.ss.vLtot, &cc.ss.vLbed, &cc.ss.vLsus,
                           &cc.ss.rstot, &cc.ss.dzb})
        a->assign(nt, 0.0f);
    for (int i = 1; i <= n; ++i) {
        const float a = 0.001f * static_cast<float>(i);
        cc.g.dzbx(i) = 0.2f * std::sin(19.0f * a);
        cc.g.dzby(i) = 0.1f * std::cos(23.0f * a);
        cc.ss.d50(i) = 0.0002f + 0.0003f * (0.5f + 0.5f * std::sin(29.0f * a));
        cc.ss.d90(i) = 2.0f * cc.ss.d50(i);
        cc.ss.rstot(i) = 0.5f + 0.5f * std::sin(31.0f * a);
        cc.ss.dzb(i) = 0.01f * std::cos(37.0f * a);
        const float p1 = 0.1f + 0.4f * (0.5f + 0.5f * std::sin(41.0f * a));
        cc.ss.pbk[0](i, 1) = p1;
        cc.ss.pbk[0](i, 2) = 0.8f - p1;
        cc.ss.pbk[0](i, 3) = 0.2f;
        cc.fr.manning_n(i) = 0.02f;
        for (int k = 1; k <= 3; ++k) {
            cc.ss.varsigma(i, k) = 7.0f;
            cc.ss.epsvk(i, k) = 7.0f;
            cc.ss.btk(i, k) = 7.0f;
        }
    }
    return cc;
}

// The kernels one after another, each in its own loop, as the step ran them.
void run_kernels(capacity_case& cc) {
    const sed_flow_env e = cc.env();
    hidexp_step(cc.g, cc.sp, cc.ss);
    if (cc.sp.slope_form == 1) bedslopecor_dey(e, cc.sp, cc.ss);
    switch (cc.sp.sed_formula) {
        case sedform_lundvarl:
            sedcapac_lundvarl(e, cc.sp, cc.ss);
            break;
        case sedform_vanrijn:
            sedcapac_vanrijn(e, cc.sp, cc.ss);
            break;
        case sedform_watanabe:
            sedcapac_watanabe(e, cc.sp, cc.ss);
            break;
        case sedform_soulsby:
            sedcapac_soulsby(e, cc.sp, cc.ss);
            break;
        default:
            sedcapac_wu(e, cc.sp, cc.ss);
            break;
    }
    if (cc.sp.sed_formula != sedform_lundvarl) sed_vertical_mixing(q3d_env{e, cc.met, cc.rol}, cc.sp, cc.ss);
    if (cc.sp.slope_form == 2) bedslopecor_bailard(e, cc.sp, cc.ss);
    adaptcoef(e, cc.sp, cc.ss);
    if (cc.sp.btk_method == 1) btklogexp(e, cc.sp, cc.ss);
    if (cc.sp.btk_method == 2) btklogrouse(e, cc.sp, cc.ss);
}

TEST(SedimentKernelThreads, StepSequenceInOneLoopGivesTheBitsOfTheKernelsInTurn) {
    struct variant {
        int formula, slope_form, btk_method;
    };
    const variant table[] = {{sedform_lundvarl, 1, 1}, {sedform_lundvarl, 2, 2}, {sedform_vanrijn, 2, 1},
                             {sedform_watanabe, 1, 2}, {sedform_soulsby, 2, 1},  {sedform_wu, 1, 1}};
    for (const variant& v : table) {
        capacity_case apart = sequence_case(v.formula, v.slope_form, v.btk_method);
        capacity_case one = apart, eight = apart;
        run_kernels(apart);
        for (auto [cc, threads] : {std::pair{&one, 1}, std::pair{&eight, 8}}) {
            const int saved = omp_get_max_threads();
            omp_set_num_threads(threads);
            const sed_flow_env e = cc->env();
            sed_capacity_sequence(q3d_env{e, cc->met, cc->rol}, cc->sp, cc->ss, sed_step_stages(cc->sp));
            omp_set_num_threads(saved);
        }
        const auto fields = {&sed_state::varsigma, &sed_state::CtstarP, &sed_state::rsk,
                             &sed_state::epsvk,    &sed_state::lvwork,  &sed_state::QwsP,
                             &sed_state::btk,      &sed_state::bsk,     &sed_state::ubk};
        int f = 0;
        for (auto field : fields) {
            ++f;
            EXPECT_TRUE(same_bits(apart.ss.*field, one.ss.*field))
                << "formula " << v.formula << " field " << f;
            EXPECT_TRUE(same_bits(apart.ss.*field, eight.ss.*field))
                << "formula " << v.formula << " field " << f;
        }
        for (auto field : {&sed_state::alphat, &sed_state::vLtot, &sed_state::vLbed, &sed_state::vLsus}) {
            const vec1<float>& a = apart.ss.*field;
            EXPECT_EQ(0, std::memcmp(a.data(), (one.ss.*field).data(), a.size() * sizeof(float)));
            EXPECT_EQ(0, std::memcmp(a.data(), (eight.ss.*field).data(), a.size() * sizeof(float)));
        }
        // Every stage left its mark: hiding and the capacity everywhere, the
        // mixing (epsvk) and the correction (btk) no longer at their start
        int hidden = 0, mixed = 0, corrected = 0;
        for (int i = 1; i <= apart.g.ncells; ++i) {
            hidden += apart.ss.varsigma(i, 1) != 7.0f;
            mixed += apart.ss.epsvk(i, 2) != 7.0f;
            corrected += apart.ss.btk(i, 3) != 7.0f;
        }
        EXPECT_EQ(hidden, apart.g.ncells) << "formula " << v.formula;
        EXPECT_GE(mixed, apart.g.ncells - apart.g.ncells / 97) << "formula " << v.formula;
        EXPECT_EQ(corrected, apart.g.ncells) << "formula " << v.formula;
    }
}

}  // namespace
}  // namespace qel
