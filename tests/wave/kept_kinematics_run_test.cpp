// A coupled wave run with a current through the wave model's entry points:
// the kinematics a column keeps for the next one (its cells and downstream
// nodes are the next column's upwind cells and upstream nodes) give the
// same fields, bit for bit, as solving every point anew, on one thread or
// a bin team, where the current blocks waves and where the run-up model
// moves the node depths while the march goes.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "wave/wave_kin_memo.hpp"
#include "wave_fixture.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int NI = 24, NJ = 18;

// 8 m deep over the first 8 columns (where only the current changes from
// column to column), then a beach up to 0.5 m above the water.
float beach_depth(int I) {
    return I <= 8 ? 8.0f : 8.0f - 8.5f * static_cast<float>(I - 8) / static_cast<float>(NI - 8);
}

class KeptKinematics : public qel::wavetest::wave_fixture {
protected:
    struct fields {
        std::vector<float> height, period, dir, sxx, sxy, syy, setup;
        long blocked = 0;
    };

    // One coupled record of the case in folder `tag`: options `opt`, the
    // current on when `current`, on `threads` threads, the kept kinematics
    // used where `kept`.
    fields run(const std::string& tag, const std::string& opt, bool kept, int threads) {
        wm_ = qel::wave_model{};
        const std::string dir = tag + "/";
        write(dir + "case.sim", "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n");
        write(dir + "case.opt", opt);
        std::ostringstream dep;
        dep << NI << ' ' << NJ << " 25.0\n";
        for (int J = NJ; J >= 1; --J)
            for (int I = 1; I <= NI; ++I) dep << beach_depth(I) << (I < NI ? ' ' : '\n');
        write(dir + "case.dep", dep.str());
        // 1 m at 0.1 Hz from 10 degrees off the normal, spread over +-30
        // degrees, with a little energy at the higher frequencies the jet blocks
        std::ostringstream spc;
        spc << "5 35\n0.08 0.1 0.14 0.2 0.3\n1 0 0 0.1 0\n";
        const float amp[5] = {0.2f, 1.0f, 0.4f, 0.15f, 0.05f};
        for (int f = 0; f < 5; ++f)
            for (int k = 1; k <= 35; ++k) {
                const float a = static_cast<float>(k - 18) * 5.0f - 10.0f;
                const float w = std::fabs(a) <= 30.0f ? std::cos(a * 0.0523599f) : 0.0f;
                spc << 0.3f * amp[f] * w * w << (k < 35 ? ' ' : '\n');
            }
        write(dir + "case.spc", spc.str());

        rc_.run_mode = 3;
        rc_.wave_path = dir;
        wm_.cpl.wave_rec = 1;
        wm_.cpl.cold_start = true;
        wm_.cpl.steering_interval = 3600.0f;
        const int old_threads = omp_get_max_threads();
        omp_set_num_threads(threads);
        qel::wave_kin_memo::enabled = kept;
        console([&] {
            qel::wave_model_setup(rc_, wm_);
            // an ebb jet of up to 2 m/s seaward in the middle rows (it blocks
            // the short waves), a longshore current along the coast
            qel::wave_coupling& c = wm_.cpl;
            for (int J = 1; J <= NJ; ++J)
                for (int I = 1; I <= NI; ++I) {
                    const float h = beach_depth(I);
                    c.cpl_depth(I, J) = h;
                    c.cpl_wl(I, J) = 0.0f;
                    const float y = (static_cast<float>(J) - 9.5f) / 2.5f;
                    c.cpl_u(I, J) = h > 0.0f ? -2.0f * std::exp(-y * y) * (0.5f + 0.5f * I / NI) : 0.0f;
                    c.cpl_v(I, J) = h > 0.0f ? 0.2f + 0.3f * std::fmax(0.0f, 3.0f - h) / 3.0f : 0.0f;
                }
            qel::wave_record(rc_, wm_);
        });
        qel::wave_kin_memo::enabled = true;
        omp_set_num_threads(old_threads);

        const qel::wave_fields& fl = wm_.solver.fields;
        fields r;
        for (const auto& [a, out] : {std::pair{&fl.wave_height, &r.height},
                                     {&fl.wave_period, &r.period},
                                     {&fl.wave_dir, &r.dir},
                                     {&fl.rs_xx, &r.sxx},
                                     {&fl.rs_xy, &r.sxy},
                                     {&fl.rs_yy, &r.syy},
                                     {&fl.march_setup, &r.setup}})
            for (int j = 1; j <= a->n2(); ++j)
                for (int i = 1; i <= a->n1(); ++i) out->push_back((*a)(i, j));
        r.blocked = static_cast<long>(wm_.solver.blocked_cells.size());
        return r;
    }
};

// The same values bit for bit (a NaN only where the other has one too).
void expect_same(const std::vector<float>& a, const std::vector<float>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    long differ = 0;
    for (std::size_t n = 0; n < a.size(); ++n)
        if (!(a[n] == b[n] || (std::isnan(a[n]) && std::isnan(b[n])))) ++differ;
    EXPECT_EQ(differ, 0) << what;
}

TEST_F(KeptKinematics, CoupledRunWithACurrentWritesTheFieldsOfSolvingEveryPoint) {
    struct option_case {
        const char* name;
        const char* opt;
    };
    // ibre, irs, isolv varied: the energy flux, the run-up model (which
    // raises the node depths of the next columns during the march) and the
    // line solver
    const option_case cases[] = {
        {"stresses", "0 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 4 0 0\n0\n"},
        {"runup_flux", "0 0 2 2 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 4 0 0\n0\n"},
        {"line_solver", "0 0 1 1 0 0 -1 0 0 0 1.0 0.0 0.5 0.3 4 0 0 0 0 0 1 0 4 0 0\n0\n"},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = c.name;
        const fields ref = run(tag + "_anew", c.opt, false, 1);
        // the jet blocks some bins, and the waves reach the beach
        EXPECT_GT(ref.blocked, 0);
        float hmax = 0.0f;
        for (float h : ref.height) hmax = std::fmax(hmax, h);
        EXPECT_GT(hmax, 0.3f);
        for (const int threads : {1, 4}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            const fields got = run(tag + "_kept_" + std::to_string(threads), c.opt, true, threads);
            expect_same(got.height, ref.height, "height");
            expect_same(got.period, ref.period, "period");
            expect_same(got.dir, ref.dir, "direction");
            expect_same(got.sxx, ref.sxx, "Sxx");
            expect_same(got.sxy, ref.sxy, "Sxy");
            expect_same(got.syy, ref.syy, "Syy");
            expect_same(got.setup, ref.setup, "set-up");
            EXPECT_EQ(got.blocked, ref.blocked);
        }
    }
}

}  // namespace
