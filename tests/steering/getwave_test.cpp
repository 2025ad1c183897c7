// The wave-to-flow transfer: the index maps of the four orientations, the
// geographic direction of the vectors that reach the flow cells, the record
// index lines, the breaking threshold, the cells beyond the wave grid, and
// the same results on one thread and on many.
#include "steering/getwave.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <sstream>

#include "steer_fixture.hpp"
#include "steer_test_helpers.hpp"
#include "wave/wave_record_phases.hpp"

namespace qel::steertest {
namespace {

constexpr double pi = 3.14159265358979;

// The wave model's fields of a record computed on orientation imod over an
// NI x NJ input grid: cell fields NI x NJ (NJ x NI when turned by a quarter),
// node fields one larger each way.
void shape_fields(wave_model& wm, int imod, int NI, int NJ) {
    const bool odd = imod == 1 || imod == 3;
    const int n1 = odd ? NJ : NI, n2 = odd ? NI : NJ;
    wave_fields& f = wm.solver.fields;
    for (auto* a : {&f.wave_height, &f.wave_period, &f.wave_dir, &f.break_diss, &f.swell_dir, &f.sea_dir})
        a->allocate(n1, n2, 0.0f);
    f.break_flag.allocate(n1, n2, 0);
    for (auto* a : {&f.rs_grad_x, &f.rs_grad_y}) a->allocate(n1 + 1, n2 + 1, 0.0f);
    wm.grid.imod = imod;
}

// The computational cell (a, b) of wave cell (i, j), as the wave model turns
// its grid.
std::pair<int, int> comp_cell(int imod, int NI, int NJ, int i, int j) {
    switch (imod) {
        case 1:
            return {j, NI - i + 1};
        case 2:
            return {NI - i + 1, NJ - j + 1};
        case 3:
            return {NJ - j + 1, i};
        default:
            return {i, j};
    }
}

TEST(GetWaveCopy, IndexMapsOfTheFourOrientations) {
    const int NI = 3, NJ = 2;
    for (int imod = 0; imod <= 3; ++imod) {
        wave_model wm;
        shape_fields(wm, imod, NI, NJ);
        wave_fields& f = wm.solver.fields;
        for (int b = 1; b <= f.wave_height.n2(); ++b)
            for (int a = 1; a <= f.wave_height.n1(); ++a) {
                f.wave_height(a, b) = static_cast<float>(100 * a + b);
                f.wave_period(a, b) = 0.5f * static_cast<float>(a);  // below 1 s in column 1
                f.break_flag(a, b) = a == 2 ? -1 : 1;
                f.break_diss(a, b) = -0.25f;
            }
        wave_wgrid wg;
        for (mat1<float>* m : {&wg.wavestrx_wg, &wg.wavestry_wg, &wg.whgt_wg, &wg.wper_wg, &wg.wbrkind_wg,
                               &wg.wdiss_wg, &wg.wunitx_wg, &wg.wunity_wg})
            m->resize(NI, NJ, 0.0f);
        getwave_copy(f, imod, 1000.0f, wg);
        for (int j = 1; j <= NJ; ++j)
            for (int i = 1; i <= NI; ++i) {
                const auto [a, b] = comp_cell(imod, NI, NJ, i, j);
                EXPECT_EQ(wg.whgt_wg(i, j), static_cast<float>(100 * a + b)) << imod << " " << i << " " << j;
                EXPECT_EQ(wg.wper_wg(i, j), std::fmax(0.5f * static_cast<float>(a), 1.0f));
                EXPECT_EQ(wg.wbrkind_wg(i, j), a == 2 ? 0.0f : 1.0f);
                EXPECT_EQ(wg.wdiss_wg(i, j), a == 2 ? -250.0f : 250.0f);
            }
        if (imod == 1) {
            EXPECT_EQ(wg.whgt_wg(1, 2), 203.0f);
        }
        if (imod == 2) {
            EXPECT_EQ(wg.whgt_wg(1, 1), 302.0f);
        }
    }
    // imod 2: a forcing along the computational axes is reversed on the input axes
    wave_model wm;
    shape_fields(wm, 2, NI, NJ);
    wm.solver.fields.rs_grad_x.fill(1.0f);
    wm.solver.fields.rs_grad_y.fill(2.0f);
    wave_wgrid wg;
    for (mat1<float>* m : {&wg.wavestrx_wg, &wg.wavestry_wg, &wg.whgt_wg, &wg.wper_wg, &wg.wbrkind_wg,
                           &wg.wdiss_wg, &wg.wunitx_wg, &wg.wunity_wg})
        m->resize(NI, NJ, 0.0f);
    getwave_copy(wm.solver.fields, 2, 1000.0f, wg);
    EXPECT_EQ(wg.wavestrx_wg(1, 1), -1.0f);
    EXPECT_EQ(wg.wavestry_wg(1, 1), -2.0f);
}

TEST(GetWaveIndex, DateLineOnlyForDateCodes) {
    EXPECT_EQ(wave_index_lines(2010102312),
              (std::vector<std::string>{"  Wave index = 2010102312", "  Wave date = 2010 10 23 12  0  0"}));
    EXPECT_EQ(wave_index_lines(10000000), std::vector<std::string>{"  Wave index =   10000000"});
    EXPECT_EQ(wave_index_lines(3), std::vector<std::string>{"  Wave index =          3"});
}

// A flow grid of 10 m cells turned by 30 degrees, a wave grid of 10 m cells
// turned by 75 degrees lying inside it.
class GetWave : public SteerCase {
public:
    static constexpr int NI = 10, NJ = 8;
    static constexpr float grid_angle = 30.0f, azimuth = 75.0f;

    void make(int imod) {
        grid_geom g = testgrid::cart_grid({.nx = 40, .ny = 40, .dx = 10.0f, .dy = 10.0f, .defaults = true});
        place(g, grid_angle);
        for (int c = 1; c <= g.ncells_total; ++c) g.zb(c) = -3.0f;
        const double a = grid_angle * pi / 180.0, lx = 150.0, ly = 150.0;
        const double x0 = 1000.0 + lx * std::cos(a) - ly * std::sin(a);
        const double y0 = 2000.0 + lx * std::sin(a) + ly * std::cos(a);
        start(g, square_wave(NI, NJ, 10.0f, x0, y0, azimuth));
        sc_.nsmooth_break = sc_.nsmooth_diss = sc_.nsmooth_stress = sc_.nsmooth_period = 0;
        shape_fields(*wm_, imod, NI, NJ);
        rc_roller_.rol_dx2.assign(NI, 20.0f);
        rc_roller_.rol_dy2.assign(NJ, 20.0f);
    }
    // Uniform waves travelling towards the geographic direction phi (deg),
    // the forcing of magnitude F along phi, set on the computational grid;
    // the directions then turned back as the wave model's write step does.
    void uniform(float phi, float H, float F) {
        const int imod = wm_->grid.imod;
        wave_fields& f = wm_->solver.fields;
        const float dc = phi - azimuth - 90.0f * static_cast<float>(imod);  // from the computational i axis
        const float r = dc * static_cast<float>(pi / 180.0);
        f.rs_grad_x.fill(F * std::cos(r));
        f.rs_grad_y.fill(F * std::sin(r));
        f.wave_height.fill(H);
        f.wave_period.fill(6.0f);
        f.wave_dir.fill(dc);
        f.break_flag.fill(1);
        f.break_diss.fill(-0.01f);
        wave_grid& gr = wm_->grid;
        const int ni = gr.ni, nj = gr.nj;
        gr.ni = f.wave_height.n1();
        gr.nj = f.wave_height.n2();
        wave_adjust_directions(*wm_);
        gr.ni = ni;
        gr.nj = nj;
    }
    void run() {
        std::ostringstream out;
        getwave(g_, hp_, sc_, *wm_, rc_roller_, roller_output_ref{}, wg_, wf_, out);
        out_ = out.str();
    }

    hydro_params hp_;
    roller_ctrl rc_roller_;
    std::string out_;
};

TEST_F(GetWave, VectorsArriveWithTheirGeographicDirectionInEveryOrientation) {
    const float phi = 200.0f, H = 1.5f, F = 0.02f;
    for (int imod = 0; imod <= 3; ++imod) {
        make(imod);
        uniform(phi, H, F);
        run();
        int inside = 0;
        for (int c = 1; c <= g_.ncells; ++c) {
            if (std::fabs(wf_.whgt_w2(c) - H) > 1e-6f) continue;  // the cells under the wave grid
            ++inside;
            const double geo_f = std::atan2(wf_.wavestry_w2(c), wf_.wavestrx_w2(c)) + grid_angle * pi / 180.0;
            const double geo_u = std::atan2(wf_.wunity_w2(c), wf_.wunitx_w2(c)) + grid_angle * pi / 180.0;
            const double want = phi * pi / 180.0;
            EXPECT_NEAR(std::remainder(geo_f - want, 2 * pi), 0.0, 1e-4) << "imod " << imod << " cell " << c;
            EXPECT_NEAR(std::remainder(geo_u - want, 2 * pi), 0.0, 1e-4) << "imod " << imod << " cell " << c;
            EXPECT_NEAR(std::hypot(wf_.wavestrx_w2(c), wf_.wavestry_w2(c)), F, 1e-5 * F);
            EXPECT_NEAR(std::hypot(wf_.wunitx_w2(c), wf_.wunity_w2(c)), 1.0, 1e-5);
        }
        EXPECT_GT(inside, 40) << imod;
        EXPECT_NE(out_.find("  imod=  " + std::to_string(imod) + "\n"), std::string::npos);
    }
}

TEST_F(GetWave, LinesOfTheTransfer) {
    make(0);
    uniform(75.0f, 1.0f, 0.0f);
    wm_->state.wave_index = 2010102312;
    run();
    EXPECT_EQ(out_,
              " Starting wave-to-flow interpolation\n  imod=  0\n  Wave index = 2010102312\n"
              "  Wave date = 2010 10 23 12  0  0\n Wave-to-flow interpolation complete\n");
    EXPECT_EQ(sc_.steer_wave_index, 2010102312);
}

TEST_F(GetWave, DissipationAtTheThresholdGivesNoForcing) {
    make(0);
    uniform(75.0f, 1.0f, 0.02f);
    hp_.rhow = 1.0f;
    wave_fields& f = wm_->solver.fields;
    f.break_diss(5, 4) = -0.001f;
    sc_.brk_diss_min = -(f.break_diss(5, 4) * hp_.rhow * 1.0f);
    run();
    EXPECT_EQ(wg_.wbrkind_wg(5, 4), 0.0f);
    EXPECT_EQ(wg_.wavestrx_wg(5, 4), 0.0f);
    EXPECT_EQ(wg_.wavestry_wg(5, 4), 0.0f);
    EXPECT_EQ(wg_.wbrkind_wg(6, 4), 1.0f);
    EXPECT_NE(wg_.wavestrx_wg(6, 4), 0.0f);
}

TEST_F(GetWave, DryCellsRaiseTheIndicatorOnlyWhenItIsSmoothed) {
    make(0);
    uniform(75.0f, 1.0f, 0.02f);
    wm_->solver.fields.break_flag.fill(0);
    wg_.htot_wg(4, 4) = 1.0e-5f;
    run();
    EXPECT_EQ(wg_.wbrkind_wg(4, 4), 0.0f);
    sc_.nsmooth_break = 1;
    run();
    // one pass of (2 a + 4 neighbours) / 6 around the one dry cell
    EXPECT_FLOAT_EQ(wg_.wbrkind_wg(4, 4), 2.0f / 6.0f);
    EXPECT_FLOAT_EQ(wg_.wbrkind_wg(5, 4), 1.0f / 6.0f);
    EXPECT_EQ(wg_.wbrkind_wg(7, 4), 0.0f);
}

TEST_F(GetWave, CellsBeyondTheWaveGridEndWithNoWaves) {
    make(1);
    uniform(120.0f, 1.5f, 0.02f);
    wm_->solver.fields.wave_period.fill(0.5f);
    // the level of an earlier run
    for (vec1<float>* a : {&wf_.whgt_w2, &wf_.wbrkind_w2, &wf_.wdiss_w2, &wf_.wavestrx_w2, &wf_.wavestry_w2,
                           &wf_.wunitx_w2, &wf_.wunity_w2, &wf_.wper_w2})
        a->assign(a->size(), 7.0f);
    run();
    // the wave grid's centre and half diagonal on the map
    const double az = azimuth * pi / 180.0;
    const double cx = sc_.wave_x0 + 50.0 * std::cos(az) - 40.0 * std::sin(az);
    const double cy = sc_.wave_y0 + 50.0 * std::sin(az) + 40.0 * std::cos(az);
    const double ga = grid_angle * pi / 180.0;
    int far = 0;
    for (int c = 1; c <= g_.ncells; ++c) {
        const double x = 1000.0 + g_.x(c) * std::cos(ga) - g_.y(c) * std::sin(ga);
        const double y = 2000.0 + g_.x(c) * std::sin(ga) + g_.y(c) * std::cos(ga);
        if (std::hypot(x - cx, y - cy) < std::hypot(50.0, 40.0) + sc_.extrap_wavfl) continue;
        ++far;
        for (const vec1<float>* a : {&wf_.whgt_w2, &wf_.wbrkind_w2, &wf_.wdiss_w2, &wf_.wavestrx_w2,
                                     &wf_.wavestry_w2, &wf_.wunitx_w2, &wf_.wunity_w2})
            EXPECT_EQ((*a)(c), 0.0f) << c;
        EXPECT_EQ(wf_.wper_w2(c), 1.0f) << c;
    }
    EXPECT_GT(far, 100);
    // under the wave grid the period is floored at 1 s as well
    for (int c = 1; c <= g_.ncells; ++c) EXPECT_GE(wf_.wper_w2(c), 1.0f);
}

TEST_F(GetWave, SameResultsOnOneThreadAndOnMany) {
    // a wave grid large enough for a team, varied fields, smoothing and the mass flux on
    grid_geom g = testgrid::cart_grid({.nx = 60, .ny = 60, .dx = 10.0f, .dy = 10.0f, .defaults = true});
    place(g, 10.0f);
    for (int c = 1; c <= g.ncells_total; ++c) g.zb(c) = -3.0f;
    start(g, square_wave(80, 70, 6.0f, 1100.0, 2100.0, 20.0f));
    shape_fields(*wm_, 3, 80, 70);
    wave_fields& f = wm_->solver.fields;
    for (int b = 1; b <= f.wave_height.n2(); ++b)
        for (int a = 1; a <= f.wave_height.n1(); ++a) {
            const float s = static_cast<float>(a * 7 + b * 3);
            f.wave_height(a, b) = 0.5f + 0.3f * std::sin(0.05f * s);
            f.wave_period(a, b) = 5.0f + std::cos(0.02f * s);
            f.wave_dir(a, b) = 10.0f * std::sin(0.03f * s);
            f.break_flag(a, b) = (a + b) % 3 == 0 ? 1 : 0;
            f.break_diss(a, b) = -0.002f * static_cast<float>((a * b) % 11);
            f.rs_grad_x(a, b) = 0.01f * std::sin(0.1f * s);
            f.rs_grad_y(a, b) = 0.01f * std::cos(0.07f * s);
        }
    hp_.wave_flux = true;
    rc_roller_.rol_dx2.assign(80, 12.0f);
    rc_roller_.rol_dy2.assign(70, 12.0f);
    for (int j = 1; j <= 70; ++j)
        for (int i = 1; i <= 80; ++i) {
            wg_.u_wg(i, j) = 0.2f * std::sin(0.1f * static_cast<float>(i));
            wg_.v_wg(i, j) = 0.1f;
            if ((i * j) % 23 == 0) wg_.htot_wg(i, j) = 1.0e-5f;
        }
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    run();
    const wave_forcing one = wf_;
    const mat1<float> strx_one = wg_.wavestrx_wg, brk_one = wg_.wbrkind_wg;
    omp_set_num_threads(8);
    run();
    omp_set_num_threads(saved);
    for (auto [a, b] : {std::pair{&one.whgt_w2, &wf_.whgt_w2},
                        {&one.wper_w2, &wf_.wper_w2},
                        {&one.wavestrx_w2, &wf_.wavestrx_w2},
                        {&one.wavestry_w2, &wf_.wavestry_w2},
                        {&one.wunitx_w2, &wf_.wunitx_w2},
                        {&one.wunity_w2, &wf_.wunity_w2},
                        {&one.wbrkind_w2, &wf_.wbrkind_w2},
                        {&one.wdiss_w2, &wf_.wdiss_w2}})
        EXPECT_TRUE(same_bits(*a, *b));
    EXPECT_TRUE(same_bits(strx_one, wg_.wavestrx_wg));
    EXPECT_TRUE(same_bits(brk_one, wg_.wbrkind_wg));
}

}  // namespace
}  // namespace qel::steertest
