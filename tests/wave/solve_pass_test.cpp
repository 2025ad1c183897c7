// The solver sequence of a pass: corner currents, the wind-wave growth
// check, the record values handed to the solver, the along-shore current
// rule and the second-pass shortcut.
#include <gtest/gtest.h>

#include <cmath>

#include "control/fixed_format.hpp"
#include "record_pass_fixture.hpp"

namespace {

using qel::wavetest::record_pass_fixture;

constexpr float pi = 3.14159265f;

class SolvePass : public record_pass_fixture {
protected:
    // A 6 x 5 grid 10 m deep (or `depth`) of cells of `dx` with a spectrum
    // of 6 bins in bin 18, reduced.
    void make_pass(int ni = 6, int nj = 5, float depth = 10.0f, float dx = 10.0f) {
        make_grid(
            ni, nj, [depth](int, int) { return depth; }, dx);
        make_spectrum({0.08f, 0.09f, 0.1f, 0.11f, 0.12f, 0.13f}, {0.1f, 0.5f, 1.0f, 0.6f, 0.3f, 0.2f});
        wm_.spc.peak_freq = 0.1f;
        wm_.pass.ni_node = wm_.grid.ni + 1;
        wm_.pass.nj_node = wm_.grid.nj + 1;
    }
    std::vector<std::string> solve() {
        return console([&] { qel::wave_solve_pass(wm_); });
    }
};

TEST_F(SolvePass, WindAloneHigherThanTheIncidentWavesInflatesTheSpectrum) {
    struct growth_case {
        const char* what;
        float U, theta_w;
        int ibnd;
        bool inflates;
    };
    const std::vector<growth_case> cases = {
        {"20 m/s at 45 deg", 20.0f, pi / 4.0f, 0, true},
        {"along i", 20.0f, 0.0f, 0, false},
        {"4.9 m/s", 4.9f, pi / 4.0f, 0, false},
        {"nested boundary", 20.0f, pi / 4.0f, 1, false},
    };
    for (const auto& c : cases) {
        wm_ = qel::wave_model{};
        // deep water 300 km wide: the sea of the fetch across it (JONSWAP's
        // 1.6e-3 U sqrt(F / g) = 6.6 m over F = 424 km) does not hold Hw
        make_pass(6, 5, 200.0f, 60000.0f);
        // the reduced spectrum: 0.5 m, mean direction pi/4
        wm_.spc.hs0 = 0.5f;
        wm_.pass.h0 = 0.5f;
        wm_.pass.ex = wm_.pass.ey = 1.0f;
        wm_.spc.wind_speed = c.U;
        wm_.spc.wind_dir = c.theta_w;
        wm_.opts.ibnd = c.ibnd;
        wm_.grid.depth_wl(1, 2) = 50.0f;  // a shallower boundary row
        const float e_before = wm_.spc.spec(18, 3);
        const auto out = console([&] { qel::wave_growth_check(wm_); });
        EXPECT_EQ(has(out, "*** Inflat incident wave ***"), c.inflates) << c.what;
        EXPECT_FLOAT_EQ(wm_.pass.h_factor, 4.0f);
        EXPECT_FLOAT_EQ(wm_.pass.h_bnd[3], wm_.spc.hs0);
        if (!c.inflates) {
            EXPECT_FLOAT_EQ(wm_.spc.hs0, 0.5f) << c.what;
            EXPECT_FLOAT_EQ(wm_.spc.bnd_weight[2], 1.0f);
            continue;
        }
        // Hw = sin(pi/4) 20^1.5 / (17.8 sqrt(9.806 x 0.1)) = 3.59 m
        EXPECT_NEAR(value_after(out, "Max Windwave(m) ="), 3.59f, 0.005f);
        EXPECT_TRUE(starting(out, "Max Windwave(m) =").ends_with("m, wind speed = 20.0"));
        EXPECT_NEAR(wm_.spc.hs0, 3.59f, 0.005f);
        EXPECT_NEAR(wm_.spc.spec(18, 3) / e_before, 51.5f, 0.2f);
        // boundary weights (|d| / dmax)^(1/4)
        EXPECT_FLOAT_EQ(wm_.spc.bnd_weight[1], 1.0f);
        EXPECT_NEAR(wm_.spc.bnd_weight[2], std::pow(0.25f, 0.25f), 1e-6f);
    }
}

// A wind across a grid 300 m wide, 5 m deep: Hw is held to the sea that
// wind raises over the fetch the grid gives it, its width along the wind
// (Young and Verhagen 1996: g^2 E / U^4 = 3.64e-3 [tanh A tanh(B / tanh
// A)]^1.74, A = 0.493 (g d / U^2)^0.75, B = 3.13e-3 (g F / U^2)^0.57,
// Hm0 = 4 sqrt(E)); with a wind file, of the record's speed, which is the
// cells' mean speed.
TEST_F(SolvePass, WindAcrossTheGridInflatesToTheSeaOfTheGridsWidth) {
    const auto yv = [](double U, double d, double F) {
        const double g = 9.806;
        const double A = 0.493 * std::pow(g * d / (U * U), 0.75);
        const double B = 3.13e-3 * std::pow(g * F / (U * U), 0.57);
        return 4.0 * std::sqrt(3.64e-3 * std::pow(std::tanh(A) * std::tanh(B / std::tanh(A)), 1.74)) * U * U /
               g;
    };
    struct cap_case {
        float U, theta_w;
        bool file;
        double wind, fetch;
    };
    for (const cap_case& c : {cap_case{20.0f, pi / 2.0f, false, 20.0, 300.0},
                              cap_case{20.0f, -pi / 3.0f, false, 20.0, 300.0 / std::sin(pi / 3.0)},
                              cap_case{20.0f, pi / 2.0f, true, 20.0, 300.0}}) {
        wm_ = qel::wave_model{};
        make_pass(6, 5, 5.0f, 60.0f);
        wm_.spc.hs0 = 0.02f;
        wm_.pass.h0 = 0.02f;
        wm_.pass.ex = std::cos(c.theta_w);
        wm_.pass.ey = std::sin(c.theta_w);
        wm_.spc.wind_speed = c.U;
        wm_.spc.wind_dir = c.theta_w;
        wm_.cycles.wind_on = c.file;
        const auto out = console([&] { qel::wave_growth_check(wm_); });
        EXPECT_TRUE(has(out, "*** Inflat incident wave ***"));
        const double h = yv(c.wind, 5.0, c.fetch);
        EXPECT_NEAR(wm_.spc.hs0, h, 1e-3 * h) << "U " << c.U << " direction " << c.theta_w;
    }
}

TEST_F(SolvePass, RecordValuesForTheSolver) {
    make_pass();
    wm_.spc.hs0 = 0.5f;
    wm_.spc.peak_freq = 0.104f;  // nearest bin: 3
    wm_.spc.main_dir_rad = 0.3f;
    wm_.opts.iark = 1;
    const auto out = solve();
    EXPECT_TRUE(has(out, "*** Completion of Reading Spectrum ***"));
    EXPECT_FLOAT_EQ(wm_.pass.tp_rec, 1.0f / 0.104f);
    const float ts = (1.0f / 0.104f) / 1.05f;
    EXPECT_EQ(starting(out, "TS(=TP/1.05)"), "TS(=TP/1.05) " + qel::free_number(ts));
    EXPECT_FLOAT_EQ(wm_.pass.l0_ts, 1.56f * ts * ts);
    EXPECT_EQ(wm_.pass.fp_bin, 3);
    EXPECT_EQ(wm_.pass.ni_sol, 6);
    EXPECT_EQ(wm_.pass.nj_sol, 5);
    EXPECT_EQ(wm_.state.fref_on, 1);
    EXPECT_EQ(wm_.state.bref_on, 0);
    for (int j = 1; j <= 5; ++j) EXPECT_FLOAT_EQ(wm_.pass.dir_bnd[static_cast<std::size_t>(j)], 0.3f);
    // What the solver reads.
    const auto& sv = wm_.solver;
    EXPECT_EQ(sv.nf, 6);
    EXPECT_FLOAT_EQ(sv.peak_period, wm_.pass.tp_rec);
    EXPECT_EQ(sv.peak_bin, 3);
    EXPECT_FLOAT_EQ(sv.inc_height[2], 0.5f);
    EXPECT_FLOAT_EQ(sv.runup_coef[2], 1.0f);
    EXPECT_EQ(sv.struct_met, 0);
    EXPECT_EQ(wm_.calls.march, 1);
    EXPECT_EQ(wm_.calls.forcing, 0);  // irs 0: no forcing
}

TEST_F(SolvePass, SecondPassWithoutWavesAndWindAwayFromTheGridSkipsTheMarch) {
    struct pass2_case {
        float theta_w, U;
        bool shortcut;
    };
    for (const auto& c : {pass2_case{2.2f, 5.0f, true}, pass2_case{-2.1f, 5.0f, true},
                          pass2_case{0.5f, 0.05f, true}, pass2_case{0.5f, 5.0f, false}}) {
        wm_ = qel::wave_model{};
        make_pass();
        wm_.state.npass = 2;
        wm_.spc.hs0 = 0.0f;
        wm_.spc.wind_speed = c.U;
        wm_.spc.wind_dir = c.theta_w;
        wm_.opts.irs = 1;
        wm_.solver.fields.march_height.fill(1.0f);
        wm_.solver.fields.wave_period.fill(1.0f);
        wm_.solver.fields.wave_dir.fill(1.0f);
        const auto out = solve();
        EXPECT_EQ(wm_.calls.march, c.shortcut ? 0 : 1) << c.theta_w << " " << c.U;
        EXPECT_EQ(wm_.calls.forcing, 1);  // the forcing still runs
        if (c.shortcut) {
            EXPECT_FLOAT_EQ(wm_.solver.fields.march_height(3, 3), 0.0f);
            EXPECT_FLOAT_EQ(wm_.solver.fields.wave_period(3, 3), 0.0f);
            EXPECT_FLOAT_EQ(wm_.solver.fields.wave_dir(3, 3), 0.0f);
        }
        EXPECT_FALSE(has(out, "*** Completion of Reading Spectrum ***"));
    }
}

TEST_F(SolvePass, CornerCurrentsOfTheCells) {
    for (const int run_mode : {1, 3}) {
        wm_ = qel::wave_model{};
        make_pass(5, 4);
        wm_.opts.icur = run_mode == 1 ? 1 : 0;  // a coupled run corners its current whatever icur
        auto& u = wm_.solver.cell_u;
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 5; ++i) u(i, j) = static_cast<float>(10 * i + j);
        qel::wave_corner_currents(wm_, run_mode);
        const auto& U = wm_.solver.node_u;
        ASSERT_EQ(U.n1(), 6);
        ASSERT_EQ(U.n2(), 5);
        EXPECT_FLOAT_EQ(U(1, 1), u(1, 1));
        EXPECT_FLOAT_EQ(U(6, 1), u(5, 1));
        EXPECT_FLOAT_EQ(U(1, 5), u(1, 4));
        EXPECT_FLOAT_EQ(U(6, 5), u(5, 4));
        EXPECT_FLOAT_EQ(U(3, 3), 0.25f * (u(2, 2) + u(3, 2) + u(2, 3) + u(3, 3)));
        EXPECT_FLOAT_EQ(U(1, 3), 0.5f * (u(1, 2) + u(1, 3)));
        EXPECT_FLOAT_EQ(U(3, 1), 0.5f * (u(2, 1) + u(3, 1)));
        EXPECT_FLOAT_EQ(U(6, 3), 0.5f * (u(5, 2) + u(5, 3)));
    }
}

TEST_F(SolvePass, AlongShoreCurrentTurnsOffshoreOnlyOnTheUnturnedGrid) {
    for (const int imod : {0, 2}) {
        wm_ = qel::wave_model{};
        // 1:20 slope along i
        make_grid(
            6, 5, [](int I, int) { return 10.0f - 0.5f * static_cast<float>(I); }, 10.0f, imod);
        make_spectrum({0.08f, 0.09f, 0.1f, 0.11f, 0.12f, 0.13f}, {0.1f, 0.5f, 1.0f, 0.6f, 0.3f, 0.2f});
        wm_.spc.peak_freq = 0.1f;
        wm_.pass.ni_node = 7;
        wm_.pass.nj_node = 6;
        wm_.opts.icur = 1;
        wm_.pass.fric_max = 0.001f;
        wm_.solver.cell_u.fill(0.1f);
        wm_.solver.cell_v.fill(0.3f);
        wm_.solver.node_u.fill(0.1f);
        wm_.solver.node_v.fill(0.3f);
        solve();
        // hs0 fp^2 / s^2 = 0.34 x 0.01 / 0.0025 < 20 where the bed slopes down offshore
        const float want = imod == 0 ? -0.3f : 0.1f;
        EXPECT_FLOAT_EQ(wm_.solver.cell_u(2, 3), want) << imod;
        EXPECT_FLOAT_EQ(wm_.solver.node_u(2, 3), want) << imod;
        EXPECT_FLOAT_EQ(wm_.solver.cell_u(6, 3), 0.1f);  // the last column is left
    }
}

TEST_F(SolvePass, CoupledCurrentIsTurnedAndCornered) {
    // Half a turn: input (I, J) is computational (7 - I, 6 - J), (U, V) is (-U, -V).
    make_grid(
        6, 5, [](int, int) { return 10.0f; }, 10.0f, 2);
    auto& c = wm_.cpl;
    c.cpl_u.allocate(6, 5, 0.2f);
    c.cpl_v.allocate(6, 5, 0.1f);
    c.cpl_u(1, 1) = -999.0f;  // no value: 0, also after the turn
    console([&] { qel::wave_record_fields(wm_, 3); });
    EXPECT_FLOAT_EQ(wm_.solver.cell_u(3, 3), -0.2f);
    EXPECT_FLOAT_EQ(wm_.solver.cell_v(3, 3), -0.1f);
    EXPECT_FLOAT_EQ(wm_.solver.cell_u(6, 5), 0.0f);
    EXPECT_FLOAT_EQ(wm_.solver.cell_v(6, 5), -0.1f);
    qel::wave_corner_currents(wm_, 3);
    EXPECT_FLOAT_EQ(wm_.solver.node_u(7, 6), 0.0f);  // the corner cell's value
    EXPECT_FLOAT_EQ(wm_.solver.node_u(3, 3), -0.2f);
}

}  // namespace
