// The LUND-VARL capacity, the total-load corrections and the vertical mixing
// give the same bits on one thread and on eight: every cell's result depends
// on that cell alone, whatever the partition of the cells.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>

#include "capacity_case.hpp"
#include "sediment/capacity_lundvarl.hpp"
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

}  // namespace
}  // namespace qel
