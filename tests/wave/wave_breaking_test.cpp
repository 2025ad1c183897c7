// Breaking in the wave model: the five formulas, their flags and
// dissipation, the column form and the forward reflection look-ups.
#include "wave/wave_breaking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solver_fixture.hpp"

namespace {

using namespace qel;
using qel::wavetest::solver_case;

// One cell (2, 3) at run position 1 with its breaking inputs.
class Breaking : public ::testing::Test {
protected:
    Breaking() : c_(3, 4, 2, 5, 2.0f) { cell(1.5f, 2.0f, 0.0f); }
    // height H, depth h, slope s; wave length and speeds of a 8 s wave in depth h
    void cell(float H, float h, float s, float L = 0.0f) {
        c_.s.last_col_height[3] = H;
        c_.s.run_depth[1] = h;
        c_.s.run_slope[1] = s;
        const float k = L > 0.0f ? 6.2831853f / L : wavenumber_current(0.0f, h, 0.0f, 0.0f, 0.785398f).k;
        c_.s.run_wlen[1] = 6.2831853f / k;
        c_.s.run_c[1] = 0.785398f / k;
        c_.s.run_sigma[1] = 0.785398f;
    }
    float run(int iwvb) { return wave_break_cell(c_.s, iwvb, c_.cell_type(2, 3), 2, 1, 3); }
    int flag() const { return c_.s.fields.break_flag(2, 3); }
    float diss() const { return c_.s.fields.break_diss(2, 3); }
    solver_case c_;
};

TEST(BreakFractions, QAndOpposingCurrentFactor) {
    EXPECT_EQ(break_frac_q(0.0f), 1.0f);
    EXPECT_EQ(break_frac_q(26.0f), 0.0f);
    EXPECT_EQ(break_frac_q(INFINITY), 0.0f);
    EXPECT_EQ(break_frac_q(NAN), 0.0f);
    EXPECT_EQ(break_current_factor(0.0f), 1.0f);
    EXPECT_EQ(break_current_factor(0.0004f), 1.0f);
    EXPECT_NEAR(break_current_factor(0.0005f), 1.0f, 1e-5f);
    EXPECT_NEAR(break_current_factor(0.0024f - 1e-7f), 0.506f, 1e-4f);
    EXPECT_EQ(break_current_factor(0.0024f), 0.506f);
    EXPECT_EQ(break_current_factor(0.1f), 0.506f);
}

TEST_F(Breaking, FlatBedFormulaZeroNeverBreaks) {
    for (float H : {0.0f, 0.5f, 1.5f, 5.0f}) {
        cell(H, 2.0f, 0.0f);
        EXPECT_EQ(run(0), 0.0f) << H;
        EXPECT_EQ(flag(), 0);
        EXPECT_EQ(diss(), 0.0f);
    }
    // a deepening bed neither
    cell(3.0f, 2.0f, -0.05f);
    EXPECT_EQ(run(0), 0.0f);
    EXPECT_EQ(flag(), 0);
}

TEST_F(Breaking, FormulaZeroBreaksOnAShoalingBed) {
    cell(1.5f, 1.5f, 0.05f);
    const float db = run(0);
    EXPECT_GT(db, 0.0f);
    EXPECT_EQ(flag(), 1);
    // an opposing current lowers the breaker height and breaks more
    c_.s.cell_u(2, 3) = -2.0f;
    EXPECT_GT(run(0), db);
}

TEST_F(Breaking, FormulaOneFlagsAndPersists) {
    // flat bed, Hb < Hr: flagged, no dissipation
    cell(3.0f, 1.0f, 0.0f);
    EXPECT_EQ(run(1), 0.0f);
    EXPECT_EQ(flag(), 1);
    EXPECT_EQ(diss(), 0.0f);
    // Hb >= Hr on a shoaling bed: none, unless the upwind cell breaks
    cell(2.5f, 2.0f, 0.05f);
    EXPECT_EQ(run(1), 0.0f);
    EXPECT_EQ(flag(), 0);
    EXPECT_EQ(diss(), 0.0f);
    c_.s.fields.break_flag(1, 3) = 1;
    EXPECT_GT(run(1), 0.0f);
    EXPECT_EQ(flag(), 1);
    EXPECT_LT(diss(), 0.0f);
}

TEST_F(Breaking, FormulaOneSlopeFactorJoinsAndSteepDeepeningDoesNotBreak) {
    // s = 0.1 gives 1.3 from both branches: the same result just above
    cell(3.0f, 1.0f, 0.1f);
    const float at = run(1);
    cell(3.0f, 1.0f, 0.1f + 1e-6f);
    EXPECT_NEAR(run(1), at, 1e-3f * std::fabs(at));
    // below -0.16 the slope factor is not positive: no breaking
    for (float s : {-0.17f, -0.3f}) {
        cell(3.0f, 1.0f, s);
        EXPECT_EQ(run(1), 0.0f) << s;
        EXPECT_EQ(flag(), 0);
        EXPECT_EQ(diss(), 0.0f);
    }
    // a slope factor of (nearly) zero puts the downwind breaker height at 0,
    // where the fraction is undefined: no breaking rather than NaN
    cell(3.0f, 1.0f, -0.16f);
    EXPECT_FALSE(std::isnan(run(1)));
    EXPECT_FALSE(std::isnan(diss()));
}

TEST_F(Breaking, StructureCellsAndBackwardMarchSwitchFormulasOneAndFourOff) {
    struct when {
        std::string name;
        int code;
        int bref;
    };
    for (const when& w : {when{"code 6", 6, 0}, when{"code 9", 9, 0}, when{"backward march", 1, 1}}) {
        for (int iwvb : {1, 4}) {
            cell(3.0f, 1.0f, 0.05f);
            c_.s.fields.break_flag(1, 3) = 1;
            c_.cell_type(2, 3) = w.code;
            c_.s.bref_pass = w.bref;
            EXPECT_EQ(run(iwvb), 0.0f) << w.name << " iwvb " << iwvb;
            EXPECT_EQ(flag(), 0) << w.name;
            EXPECT_EQ(diss(), 0.0f) << w.name;
        }
        // formula 2 looks at neither
        EXPECT_GT(run(2), 0.0f) << w.name;
    }
}

TEST_F(Breaking, FormulaThreeWithoutHeightIsQuiet) {
    cell(0.0f, 1.0f, 0.05f);
    EXPECT_EQ(run(3), 0.0f);
    EXPECT_EQ(flag(), 0);
    EXPECT_EQ(diss(), 0.0f);
    cell(1.0f, 1.0f, 0.05f);
    EXPECT_GT(run(3), 0.0f);
    EXPECT_EQ(flag(), 1);
}

TEST_F(Breaking, OtherOptionValuesSelectFormulaZero) {
    cell(1.5f, 1.5f, 0.05f);
    const float ref = run(0);
    ASSERT_GT(ref, 0.0f);
    for (int iwvb : {5, 7, -1}) {
        c_.s.fields.break_flag(2, 3) = 0;
        EXPECT_EQ(run(iwvb), ref) << iwvb;
        EXPECT_EQ(flag(), 1);
    }
}

TEST_F(Breaking, DissipationIsRateTimesWaveEnergy) {
    struct shape {
        float H, h, s;
    };
    for (int iwvb = 0; iwvb <= 4; ++iwvb) {
        const float g = (iwvb == 2 || iwvb == 4) ? 9.81f : 9.806f;
        int seen = 0;
        for (const shape& c : {shape{1.5f, 1.5f, 0.05f}, shape{2.5f, 1.0f, 0.02f}, shape{0.8f, 3.0f, 0.1f},
                               shape{3.0f, 1.0f, 0.0f}}) {
            cell(c.H, c.h, c.s);
            c_.s.fields.break_flag(1, 3) = 1;
            const float db = run(iwvb);
            if (diss() == 0.0f) continue;
            ++seen;
            const float hr = c.H / 1.4142135f;
            EXPECT_NEAR(diss(), -db * g * hr * hr / 8.0f, 1e-5f * std::fabs(diss())) << "iwvb " << iwvb;
        }
        EXPECT_GT(seen, 0) << "iwvb " << iwvb;
    }
}

TEST_F(Breaking, ColumnFormMatchesCellCalls) {
    solver_case col(3, 300, 2, 5, 1.0f);
    for (int p = 1; p <= 300; ++p) {
        col.s.last_col_height[p] = 0.01f * p;
        col.s.run_depth[p] = 1.0f;
        col.s.run_slope[p] = 0.03f;
        col.s.run_wlen[p] = 20.0f;
        col.s.run_c[p] = 2.5f;
        col.s.run_sigma[p] = 0.785f;
    }
    wave_break_column(col.s, col.cell_type, 4, 2, 1, 300);
    const auto flags = col.s.fields.break_flag;
    for (int p = 1; p <= 300; ++p) {
        const float db = col.s.run_break[p];
        EXPECT_EQ(wave_break_cell(col.s, 4, col.cell_type(2, p), 2, p, p), db) << p;
        EXPECT_EQ(col.s.fields.break_flag(2, p), flags(2, p));
    }
    EXPECT_EQ(col.s.fields.break_flag(2, 300), 1);
    EXPECT_EQ(col.s.fields.break_flag(2, 1), 0);
}

TEST(ForwardReflectionList, FirstListingWinsAndUnlistedCellsGiveZero) {
    wave_fref_cells f;
    fref_index_build(f, 5, 5);
    EXPECT_EQ(fref_coef_at(f, 2, 2), 0.0f);
    f.list = {{2, 3, 0.4f, 30.0f}, {4, 1, 0.9f, 10.0f}, {2, 3, 0.7f, 60.0f}, {9, 9, 1.0f, 5.0f}};
    fref_index_build(f, 5, 5);
    EXPECT_EQ(fref_coef_at(f, 2, 3), 0.4f);
    EXPECT_EQ(fref_coef2_at(f, 2, 3), 30.0f);
    EXPECT_EQ(fref_coef_at(f, 4, 1), 0.9f);
    EXPECT_EQ(fref_coef2_at(f, 4, 1), 10.0f);
    EXPECT_EQ(fref_coef_at(f, 3, 3), 0.0f);
    EXPECT_EQ(fref_coef2_at(f, 3, 3), 0.0f);
    EXPECT_EQ(fref_coef_at(f, 9, 9), 0.0f);  // outside the pass
}

TEST(UncalledBreaking, BulkClosureAndFlowCellForm) {
    // small waves give Q below 0.5: nothing
    EXPECT_EQ(wave_break_diss_alt(2.0f, 0.1f, 8.0f, 30.0f, 1025.0f), 0.0f);
    EXPECT_GT(wave_break_diss_alt(2.0f, 2.0f, 8.0f, 30.0f, 1025.0f), 0.0f);
    const float H[2] = {1.5f, 0.00001f}, T[2] = {8.0f, 8.0f}, th[2] = {0.0f, 0.0f}, h[2] = {1.5f, 3.0f},
                u[2] = {0.0f, 0.0f}, v[2] = {0.0f, 0.0f};
    float Q[2] = {0.0f, 0.3f}, rate[2] = {0.0f, 1.0f};
    wave_break_diss_k(2, H, T, th, h, u, v, 1.0f, Q, rate);
    EXPECT_GT(Q[0], 0.0f);
    EXPECT_GT(rate[0], 0.0f);
    EXPECT_EQ(Q[1], 0.3f);  // too small a height leaves Q
    EXPECT_EQ(rate[1], 0.0f);
}

}  // namespace
