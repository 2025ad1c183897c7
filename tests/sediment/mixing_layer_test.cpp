// Thickness of the mixing layer of a graded bed.
#include "sediment/mixing_layer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "bed_fixtures.hpp"

namespace qel {
namespace {

using bedtest::bed_case;

struct mix_case {
    bed_case c{testgrid::cart_grid({.nx = 2, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 3};
    wave_forcing wf;
    mix_case() {
        c.sp.rel_dens_g = 16.0f;
        wf.worb.assign(static_cast<std::size_t>(c.g.ncells_total), 0.0f);
        wf.wper.assign(static_cast<std::size_t>(c.g.ncells_total), 8.0f);
    }
    float thickness(float d50, int run_mode) {
        c.ss.d50(1) = d50;
        c.ss.db(1, 1) = -1.0f;
        mixing_layer(c.g, c.sp, wf, run_mode, c.ss);
        return c.ss.db(1, 1);
    }
};

// Without waves the layer is half the grain-size ripple height, 1000/7 d50 /
// 2, but at least twice d50 and the minimum layer thickness; the constant
// formulation keeps its thickness unless twice d50 is more; the maximum
// layer thickness bounds every form.
TEST(MixingLayer, ThicknessWithoutWaves) {
    struct row {
        bool constant;
        float d50, mixthick, laymax, want;
    };
    const row rows[] = {
        {false, 0.0002f, 0.01f, 0.5f, 0.0142857f},  // half the ripple height
        {false, 0.00005f, 0.01f, 0.5f, 0.01f},      // the minimum layer thickness
        {false, 0.01f, 0.01f, 0.5f, 0.5f},          // cut to the maximum
        {true, 0.008f, 0.01f, 0.5f, 0.016f},        // twice d50
        {true, 0.0002f, 0.01f, 0.5f, 0.01f},        // the constant
        {true, 0.0002f, 0.8f, 0.5f, 0.5f},          // cut to the maximum
    };
    for (const row& r : rows) {
        mix_case m;
        m.c.sp.mixlay_const = r.constant;
        m.c.sp.mixlay_thick = r.mixthick;
        m.c.sp.layer_max_thick = r.laymax;
        EXPECT_NEAR(m.thickness(r.d50, 2), r.want, 1e-7f) << r.constant << ' ' << r.d50;
    }
}

// With waves the wave ripples of the orbital amplitude A join: 0.22 A up to
// a mobility number of 10 (10 itself included), 2.8e-13 (250 - psi)^5 A
// between, none from 250 on, where the grain-size ripples decide as without
// waves; no orbital velocity gives the thickness without waves.
TEST(MixingLayer, WaveRipplesAtTheMobilityLimits) {
    const float d = 1.0e-4f;
    const float rg = 16.0f;
    // An orbital velocity of the given mobility number, exactly so where the
    // routine's arithmetic allows.
    const auto orbital_for = [&](float psi) {
        float u = std::sqrt(psi * (rg * d + 1.0e-15f));
        for (int s = 0; s < 64 && u * u / (rg * d + 1.0e-15f) != psi; ++s)
            u = std::nextafter(u, u * u / (rg * d + 1.0e-15f) < psi ? 1.0f : 0.0f);
        return u;
    };
    const float u10 = orbital_for(10.0f), u250 = orbital_for(250.0f);
    ASSERT_EQ(u10 * u10 / (rg * d + 1.0e-15f), 10.0f);

    struct row {
        float ub, want;
    };
    const float T = 8.0f;
    const float amp10 = u10 * T / 6.2831855f;
    const float psi30 = 30.0f;
    const float u30 = orbital_for(psi30);
    const float amp30 = u30 * T / 6.2831855f;
    const float no_wave = 0.01f;  // 71.43 d50 = 0.0071 m is below the minimum
    const row rows[] = {
        {u10, 0.5f * 0.22f * amp10},
        {u30, 0.5f * 2.8e-13f * std::pow(220.0f, 5.0f) * amp30},
        {u250, no_wave},
        {0.0f, no_wave},
    };
    for (const row& r : rows) {
        mix_case m;
        m.c.sp.layer_max_thick = 5.0f;
        m.wf.worb(1) = r.ub;
        m.wf.wper(1) = T;
        EXPECT_NEAR(m.thickness(d, 3), r.want, 1e-6f * r.want) << r.ub;
    }
    // Just above 10 the second branch, 1.3 % larger, takes over.
    mix_case m;
    m.c.sp.layer_max_thick = 5.0f;
    m.wf.worb(1) = std::nextafter(u10, 1.0f);
    EXPECT_GT(m.thickness(d, 3), 1.01f * 0.5f * 0.22f * amp10);
}

}  // namespace
}  // namespace qel
