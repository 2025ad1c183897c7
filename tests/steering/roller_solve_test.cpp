#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "roller_fixture.hpp"

namespace qel::rollertest {
namespace {

// The lines of the log from the roller's start line on.
std::vector<std::string> roller_lines(const std::vector<std::string>& log) {
    auto it = std::find(log.begin(), log.end(), "*** Starting Roller ****");
    return {it, log.end()};
}

TEST_F(RollerCase, PseudoTimeStepOnATenMetreGridAtOneMetre) {
    grid(6, 5, 10.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    solve();
    // c = sqrt(9.81) = 3.132 m/s, dt = 0.5 10 / c
    EXPECT_NEAR(rc_.work.c(3, 3), 3.132f, 5e-4f);
    EXPECT_NEAR(rol_time_step(rc_, sc_), 1.596f, 5e-4f);
}

TEST_F(RollerCase, GridWithoutInteriorOrWetCellsEndsAtSweepTwentyWithTheLinesLaidOut) {
    struct grid_case {
        int ni;
        float H;
    };
    for (const grid_case& c : {grid_case{2, 1.0f}, grid_case{5, 0.0f}}) {
        diag_restart_file();
        fs::remove(out_.kolf_file);
        grid(c.ni, 4, 10.0f, 2.0f, c.H, 1.0f, 0.0f, 5.0f);
        // energy left by an earlier run: the force follows from it alone
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= c.ni; ++i) rc_.rol_e(i, j) = 10.0f * static_cast<float>(i);
        ASSERT_EQ(solve(), roller_status::converged);
        EXPECT_EQ(
            roller_lines(log_lines()),
            (std::vector<std::string>{"*** Starting Roller ****", "Iteration  Error", "      1     0.000E+00",
                                      "     20     0.000E+00", "*** Roller Finished ****", ""}))
            << c.ni;
        // dRxx/dx = 10 / 10 over the whole grid (one-sided at its edges)
        for (int i = 1; i <= c.ni; ++i) EXPECT_NEAR(rc_.rol_fx(i, 2), -1.0f / rhow, 1e-9f) << i;
        EXPECT_EQ(rc_.rol_e(2, 2), 20.0f);
    }
}

TEST_F(RollerCase, ZeroEfficiencyLeavesTheEnergyZeroAndTheDissipationUnchanged) {
    grid(8, 6, 10.0f, 1.0f, 1.0f, 0.6f, 0.8f, 40.0f);
    rc_.rol_eff_coef = 0.0f;
    ASSERT_EQ(solve(), roller_status::converged);
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 8; ++i) {
            EXPECT_EQ(rc_.rol_e(i, j), 0.0f);
            EXPECT_EQ(wg_.wdiss_wg(i, j), 40.0f);
            EXPECT_EQ(wg_.wavestrx_wg(i, j), 0.0f);
            EXPECT_EQ(wg_.wavestry_wg(i, j), 0.0f);
        }
}

TEST_F(RollerCase, ForceTaperedInShallowWater) {
    // hm = max(5 hdry, 0.05) = 0.25 m; no wave height, so the energy set
    // here is kept and only the force is computed
    grid(5, 5, 10.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    const float hm = 0.25f;
    const float depth[] = {2.0f * hm, 1.5f * hm, 1.25f * hm, hm, 0.5f * hm};
    const float taper[] = {1.0f, 0.5f, 0.5f - 0.5f * std::cos(0.25f * 3.14159265f), 0.0f, 0.0f};
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) {
            wg_.htot_wg(i, j) = depth[j - 1];
            rc_.rol_e(i, j) = 30.0f * static_cast<float>(i);
        }
    solve();
    for (int j = 1; j <= 5; ++j) {
        // full force -dRxx/dx / rhow = -3 / rhow
        EXPECT_NEAR(rc_.rol_fx(3, j), -3.0f / rhow * taper[j - 1], 1e-8f) << j;
        EXPECT_NEAR(wg_.wavestrx_wg(3, j), rc_.rol_fx(3, j), 1e-12f) << j;
        EXPECT_EQ(rc_.rol_fy(3, j), 0.0f) << j;
    }
}

// Uniform breaking, waves along j, no current: roller source and roller
// dissipation balance, eta Dw = 9.81 beta e / c.
TEST_F(RollerCase, UniformBreakingBalancesSourceAndDissipation) {
    for (int scheme : {rol_upwind1, rol_lax, rol_upwind2}) {
        grid(7, 12, 10.0f, 1.0f, 1.0f, 0.0f, 1.0f, 50.0f);
        rc_.rol_scheme = scheme;
        rc_.rol_eff_coef = 0.8f;
        rc_.rol_diss_coef = 0.1f;
        rc_.rol_e.fill(0.0f);
        ASSERT_EQ(solve(), roller_status::converged);
        const float c = std::sqrt(9.81f);
        const float e_eq = 0.8f * 50.0f * c / (9.81f * 0.1f);
        for (int j = 1; j <= 12; ++j)
            for (int i = 2; i <= 6; ++i) {
                EXPECT_NEAR(rc_.rol_e(i, j), e_eq, 0.005f * e_eq) << scheme << " " << i << " " << j;
                // the roller dissipates what breaking feeds it
                EXPECT_NEAR(wg_.wdiss_wg(i, j), 50.0f + 0.8f * 50.0f, 0.005f * 40.0f);
                EXPECT_NEAR(wg_.wavestry_wg(i, j), 0.0f, 1e-6f);
            }
        // the columns at the grid's ends are never computed
        EXPECT_EQ(rc_.rol_e(1, 5), 0.0f);
        EXPECT_EQ(rc_.rol_e(7, 5), 0.0f);
    }
}

// Waves along i from a roller-free first column: c de/dx = eta Dw - g beta e / c
// taken upwind, e(i) = (eta Dw + c e(i-1) / dx) / (g beta / c + c / dx),
// whichever way the waves run through the grid.
TEST_F(RollerCase, RollerGrowsAlongTheWavesFromTheUpwindEdge) {
    for (float wx : {1.0f, -1.0f}) {
        grid(12, 3, 10.0f, 1.0f, 1.0f, wx, 0.0f, 20.0f);
        rc_.rol_tol = 1e-7f;
        ASSERT_EQ(solve(), roller_status::converged);
        const float c = std::sqrt(9.81f), k = 9.81f * 0.1f / c, dx = 10.0f;
        float e_up = 0.0f;
        for (int n = 2; n <= 11; ++n) {
            const int i = wx > 0.0f ? n : 13 - n;
            const float e = (20.0f + c * e_up / dx) / (k + c / dx);
            EXPECT_NEAR(rc_.rol_e(i, 2), e, 1e-3f * e) << wx << " " << i;
            e_up = e;
        }
        // where the roller grows its force points against the waves
        EXPECT_LT(rc_.rol_fx(wx > 0.0f ? 3 : 10, 2) * wx, 0.0f);
    }
}

TEST_F(RollerCase, RunStartsFromTheEnergyOfThePreviousRun) {
    grid(7, 6, 10.0f, 1.0f, 1.0f, 0.0f, 1.0f, 50.0f);
    ASSERT_EQ(solve(0.0), roller_status::converged);
    const float first = rc_.rol_e(4, 3);
    const auto before = log_lines().size();
    // the next wave run's fields, the same waves again
    wg_.wdiss_wg.fill(50.0f);
    ASSERT_EQ(solve(3600.0), roller_status::converged);
    EXPECT_NEAR(rc_.rol_e(4, 3), first, 1e-3f * first);
    // started converged: the first sweep changes little
    const std::vector<std::string> log = log_lines();
    const std::vector<std::string> second(log.begin() + static_cast<long>(before), log.end());
    const auto lines = roller_lines(second);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_LT(std::stof(lines[2].substr(9)), 1e-3f);
}

TEST_F(RollerCase, GridOfOneRowOrOneColumnRuns) {
    for (auto [ni, nj] : {std::pair{1, 6}, std::pair{6, 1}, std::pair{1, 1}}) {
        fs::remove(out_.kolf_file);
        grid(ni, nj, 10.0f, 1.0f, 1.0f, 0.6f, 0.8f, 30.0f);
        ASSERT_EQ(solve(), roller_status::converged) << ni << " " << nj;
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                EXPECT_TRUE(std::isfinite(rc_.rol_fx(i, j)));
                EXPECT_TRUE(std::isfinite(rc_.rol_e(i, j)));
            }
    }
}

// A current against the waves far above the wave speed carries energy
// across several cells per pseudo-time step: the explicit steps blow up.
TEST_F(RollerCase, DivergedRunKeepsTheWaveFieldsAndTheStartingEnergy) {
    grid(30, 4, 10.0f, 1.0f, 1.0f, 1.0f, 0.0f, 50.0f);
    rc_.rol_diss_coef = 0.01f;
    wg_.u_wg.fill(-12.0f);
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 30; ++i) rc_.rol_e(i, j) = 5.0f + static_cast<float>(i % 3);
    const mat1<float> e0 = rc_.rol_e, fx0 = rc_.rol_fx;
    wg_.wavestrx_wg.fill(0.25f);
    ASSERT_EQ(solve(), roller_status::diverged);
    const std::vector<std::string> log = log_lines();
    const auto it = std::find(log.begin(), log.end(), "WARNING: Roller Model Divergent");
    ASSERT_NE(it, log.end());
    ASSERT_LT(it + 2, log.end());
    EXPECT_EQ(*(it + 1), "  Roller Stresses Ignored");
    EXPECT_EQ(*(it + 2), "*** Roller Finished ****");
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 30; ++i) {
            EXPECT_EQ(rc_.rol_e(i, j), e0(i, j));
            EXPECT_EQ(rc_.rol_fx(i, j), fx0(i, j));
            EXPECT_EQ(wg_.wdiss_wg(i, j), 50.0f);
            EXPECT_EQ(wg_.wavestrx_wg(i, j), 0.25f);
            EXPECT_EQ(wg_.wavestry_wg(i, j), 0.0f);
        }
    EXPECT_FALSE(fs::exists(out_.kolf_file));
}

// Energy beyond any number: the iteration stops at its first test as
// diverged instead of handing on fields that are no numbers.
TEST_F(RollerCase, ErrorThatIsNoNumberIsADivergence) {
    grid(8, 4, 10.0f, 1.0f, 1.0f, 1.0f, 0.0f, 3.0e38f);
    rc_.rol_eff_coef = 10.0f;
    wg_.u_wg.fill(-12.0f);
    EXPECT_EQ(solve(), roller_status::diverged);
    EXPECT_EQ(rc_.rol_e(4, 2), 0.0f);
    EXPECT_EQ(wg_.wavestrx_wg(4, 2), 0.0f);
}

TEST_F(RollerCase, RollerWithoutItsFieldsEndsTheRun) {
    grid(5, 4, 10.0f, 1.0f);
    rc_.rol_e.clear();
    EXPECT_THROW(solve(), fatal);
    EXPECT_FALSE(fs::exists(out_.kolf_file));
}

}  // namespace
}  // namespace qel::rollertest
