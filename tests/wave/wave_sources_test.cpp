// Source and sink terms of the column system: wind input and its target,
// whitecapping, bottom friction, mud and the nonlinear terms.
#include "wave/wave_sources.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solver_fixture.hpp"

namespace {

using namespace qel;
using qel::wavetest::solver_case;

constexpr float twopi = 6.2831853f;

// Cell (2, 2) of a 10 m deep grid, frequency bin 2 (0.09 Hz), bin 3 (along i).
class Sources : public ::testing::Test {
protected:
    Sources() : c_(3, 4, 3, 5, 10.0f, 100.0f) {
        c_.s.hs_in = 1.0f;
        c_.s.wind_peak = 0.3f;
        for (int k = 1; k <= 5; ++k) c_.s.wind_spread[k] = 0.2f * k;
        c_.s.fields.march_height.fill(1.0f);
        c_.s.col_action.fill(1.0e-3f);
        c_.s.col_spectrum.fill(0.01f);
        kin_ = {10.0f, 6.0f, 0.1f, 1.0f, 6.0f, 0.6f};
    }
    wave_source_terms terms(float wind, int code = 1, int k = 3) {
        call_ = wave_source_setup(c_.s, c_.grid(), 2, 2, wind, 0.0f);
        cell_ = wave_source_cell_setup(call_, c_.s, c_.grid(), o_, 2, 2);
        return wave_source_bin_terms(call_, cell_, c_.s, c_.grid(), o_, k, code, kin_);
    }
    solver_case c_;
    wave_options o_;
    wave_bin_kin kin_;
    wave_source_call call_;
    wave_source_cell cell_;
};

// Calm air has no whitecapping, for the reflected sea of the backward march
// as for the incident one.
TEST_F(Sources, WeakWindKeepsWhitecappingCalmAirSwitchesItOff) {
    struct row {
        float U;
        int bref;
        bool white;
    };
    for (const row& r : {row{0.05f, 0, true}, row{0.005f, 0, false}, row{0.05f, 1, true},
                         row{0.005f, 1, false}, row{0.0f, 1, false}}) {
        c_.s.bref_pass = r.bref;
        const wave_source_terms t = terms(r.U);
        EXPECT_EQ(t.wind, 0.0f) << r.U;
        EXPECT_EQ(t.target, 0.0f) << r.U;
        EXPECT_EQ(t.white > 0.0f, r.white) << "U " << r.U << " backward " << r.bref;
    }
}

TEST_F(Sources, WindBelowGroupSpeedGivesNoSourceButATarget) {
    o_.nonln = 1;  // G+ at least 1
    c_.s.col_action.fill(0.0f);
    const wave_source_terms t = terms(3.0f);
    EXPECT_EQ(t.wind, 0.0f);
    // N_t = G+ spread(k) / rho / W q_d with G+ = 1, rho = 1, q_d = 1
    const float sigma = twopi * c_.s.freq_bin[2];
    const float x = 0.9f / sigma;
    const float W =
        std::pow(sigma, 5.0f) * std::exp(0.74f * std::fmin(10.0f, x * x * x * x)) / (0.03f * c_.s.dth);
    EXPECT_NEAR(t.target, 0.6f / W, 1e-5f * t.target);
    EXPECT_EQ(c_.s.col_action(2, 3), t.target);
    // a dry upwind cell gets no target
    c_.s.col_action.fill(0.0f);
    c_.depth_wl(1, 2) = 0.05f;
    EXPECT_EQ(terms(3.0f).target, 0.0f);
    EXPECT_EQ(c_.s.col_action(2, 3), 0.0f);
}

TEST_F(Sources, StrongWindAlongTheWaveFeedsIt) {
    c_.dx_c.fill(1000.0f);  // 2 km of fetch: nearly the whole wind
    const wave_source_terms t = terms(15.0f);
    EXPECT_GT(t.wind, 0.0f);
    EXPECT_GT(t.target, 0.0f);
    EXPECT_LT(t.total, t.white + t.fric + t.mud);
    // against the wave: no growth
    call_ = wave_source_setup(c_.s, c_.grid(), 2, 2, 15.0f, 3.14159265f);
    cell_ = wave_source_cell_setup(call_, c_.s, c_.grid(), o_, 2, 2);
    EXPECT_EQ(wave_source_bin_terms(call_, cell_, c_.s, c_.grid(), o_, 3, 1, kin_).wind, 0.0f);
    // cells of code 2 in propagation mode 3: neither wind nor whitecapping
    c_.s.prop_mode = 3;
    const wave_source_terms off = terms(15.0f, 2);
    EXPECT_EQ(off.wind, 0.0f);
    EXPECT_EQ(off.white, 0.0f);
}

// The wind builds up over the fetch, U tanh(X / 1 km), X the distance from
// the offshore edge to the end of the column, however many columns it spans.
TEST_F(Sources, WindBuildsUpOverTheFetchNotTheColumns) {
    struct row {
        int i;
        float dx1, dx2, dx3, X;
    };
    for (const row& r : {row{2, 500.0f, 500.0f, 1.0f, 1000.0f}, row{3, 200.0f, 300.0f, 500.0f, 1000.0f},
                         row{2, 100.0f, 100.0f, 1.0f, 200.0f}, row{3, 2000.0f, 2000.0f, 2000.0f, 6000.0f}}) {
        c_.dx_c(1, 1) = r.dx1;
        c_.dx_c(2, 1) = r.dx2;
        c_.dx_c(3, 1) = r.dx3;
        call_ = wave_source_setup(c_.s, c_.grid(), r.i, 2, 10.0f, 0.0f);
        EXPECT_NEAR(call_.u_fetch, 10.0f * std::tanh(r.X / 1000.0f), 1e-5f)
            << "column " << r.i << " X " << r.X;
    }
}

TEST_F(Sources, NonlinearTermsStopBeyondTheFrequencyLimitButWindTargetStays) {
    o_.nonln = 1;
    c_.s.hs_in = 0.3f;                   // limit 1.5
    c_.s.fields.wave_period.fill(1.0f);  // r = (2 pi / 2) / sigma > 1.5
    c_.s.col_action.fill(0.0f);
    const wave_source_terms t = terms(3.0f);
    EXPECT_EQ(t.nl, 0.0f);
    EXPECT_FALSE(cell_.nl_active);
    EXPECT_GT(t.target, 0.0f);  // G+ >= 1
}

TEST_F(Sources, DeepWaterKeepsOnlyTheFrequencyNeighbourTerm) {
    o_.nonln = 1;
    c_.s.fields.wave_period.fill(8.0f);
    c_.s.col_spectrum(2, 1, 3) = 0.02f;
    c_.s.col_spectrum(2, 3, 3) = 0.05f;
    auto nl_with_neighbours = [&](float kh, float n_side) {
        kin_.kh_m = kh;
        c_.s.col_action.fill(1.0e-3f);
        c_.s.col_action(2, 2) = n_side;
        c_.s.col_action(2, 4) = n_side;
        return terms(0.0f).nl;
    };
    ASSERT_TRUE(terms(0.0f).nl != 0.0f);
    EXPECT_TRUE(cell_.nl_active);
    // shallow: the direction neighbours count
    EXPECT_NE(nl_with_neighbours(1.0f, 1.0e-3f), nl_with_neighbours(1.0f, 5.0e-3f));
    // kh_m >= pi: they do not
    EXPECT_EQ(nl_with_neighbours(3.2f, 1.0e-3f), nl_with_neighbours(3.2f, 5.0e-3f));
    EXPECT_NE(nl_with_neighbours(3.2f, 1.0e-3f), 0.0f);
}

TEST_F(Sources, BottomFrictionFallsAsInverseSinhSquared) {
    c_.s.fric_field.fill(0.05f);
    auto fric = [&](float kh) {
        kin_.kh_m = kh;
        return terms(0.0f).fric;
    };
    const float f05 = fric(0.5f), f10 = fric(1.0f);
    EXPECT_NEAR(f05 / f10, std::pow(std::sinh(1.0f) / std::sinh(0.5f), 2.0f), 1e-4f);
    // F_0 H_f c_f / sinh^2: H_f = 1 / sqrt(10)
    const float sigma = twopi * c_.s.freq_bin[2];
    EXPECT_NEAR(f10,
                0.5f * sigma * sigma / std::sqrt(9.806f) / std::sqrt(10.0f) * 0.05f /
                    (std::sinh(1.0f) * std::sinh(1.0f)),
                1e-7f);
    EXPECT_LT(fric(20.0f), 1e-3f * f05);
}

TEST_F(Sources, MudByCoefficientOrViscousLayer) {
    c_.s.mud_field.fill(0.01f);
    const float sigma = twopi * c_.s.freq_bin[2];
    // H_up / (h + 0.01) below 1 scales the coefficient
    const float scale = 1.0f / 10.01f;
    EXPECT_NEAR(terms(0.0f).mud, 4.0f * sigma * sigma * 0.01f * scale / 100.0f, 1e-9f);
    o_.imud = -1;
    const float m = std::sqrt(2.0f * 0.01f / sigma) * scale;
    EXPECT_NEAR(terms(0.0f).mud, 0.01f * m * 6.0f / (2.0f + std::sinh(2.0f)), 1e-9f);
}

TEST_F(Sources, WindFieldServesItsCellAndLeavesTheRecordWind) {
    c_.s.wind_field_on = 1;
    c_.s.wind_u.fill(0.0f);
    c_.s.wind_u(2, 2) = 12.0f;
    c_.s.wind_v(2, 2) = 5.0f;
    // record calm: no normaliser, so no target (never a division by 0)
    const wave_source_terms t = terms(0.0f);
    EXPECT_EQ(call_.wind_speed, 0.0f);
    EXPECT_EQ(call_.u_fetch, 0.0f);
    EXPECT_FLOAT_EQ(cell_.u, 13.0f);
    EXPECT_FLOAT_EQ(cell_.wdir, std::atan2(5.0f, 12.0f));
    EXPECT_EQ(t.target, 0.0f);
    EXPECT_TRUE(std::isfinite(t.total));
    // the next cell has its own, calm, wind
    const wave_source_cell next = wave_source_cell_setup(call_, c_.s, c_.grid(), o_, 3, 3);
    EXPECT_EQ(next.u, 0.0f);
}

TEST_F(Sources, NonlinearBoostOfWindInputLastsForTheCall) {
    o_.nonln = 1;
    call_ = wave_source_setup(c_.s, c_.grid(), 2, 2, 10.0f, 0.0f);
    const float c1 = call_.c1;
    wave_source_cell_setup(call_, c_.s, c_.grid(), o_, 2, 2);
    EXPECT_FLOAT_EQ(call_.c1, 1.5f * c1);
    wave_source_cell_setup(call_, c_.s, c_.grid(), o_, 3, 3);
    EXPECT_FLOAT_EQ(call_.c1, 1.5f * c1);  // not compounded
}

}  // namespace
