/*
 * Checks the convection coefficient functions, the lookup from scheme number to function, the
 * normalised variable weights and the slope limiters and averages against hand-worked values. Two
 * tests run tables whose rows hold a function pointer, its input and the expected result, so a new
 * case is just a new row. The inputs cluster at interval ends, zero flow and vanishing
 * denominators, where a changed comparison or a dropped guard would show. The tests share no state
 * and can run in any order.
 */
#include "flow/conv_functions.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qel {
namespace {

// A negative flux is inflow and adds its size to the coefficient: upwind with d = 2 and flux = -3
// expects 2 + 3 = 5, but with flux = 3 just the 2.
struct coef_case {
    const char* name;
    conv_fn f;
    float d, flux, expected;
};

TEST(ConvectionCoefficients, TableOfValuesAndEdgeCases) {
    // The exponential rows expect c to be held at 1: d = 2 and flux = 5 give a ratio of 2.5, yet
    // the result is still 2 * e1.
    const float e1 = 1.0f / (std::exp(1.0f) - 1.0f);  // c / (e^c - 1) at c = 1
    const coef_case cases[] = {
        {"none couples nothing", conv_none, 2.0f, -3.0f, 0.0f},
        {"none without flow", conv_none, 2.0f, 0.0f, 0.0f},
        {"upwind inflow", conv_upwind, 2.0f, -3.0f, 5.0f},
        {"upwind outflow", conv_upwind, 2.0f, 3.0f, 2.0f},
        {"upwind no flow", conv_upwind, 2.0f, 0.0f, 2.0f},
        {"hybrid without diffusion", conv_hybrid, 0.0f, -3.0f, 3.0f},
        {"hybrid low Peclet", conv_hybrid, 4.0f, 2.0f, 4.0f * (1.0f - 0.5f * 0.5f)},
        {"hybrid high Peclet", conv_hybrid, 1.0f, -3.0f, 3.0f},
        {"power law no flow", conv_powerlaw, 2.0f, 0.0f, 2.0f},
        {"power law |F| = D", conv_powerlaw, 2.0f, -2.0f, 2.0f},
        {"power law |F| > D inflow", conv_powerlaw, 2.0f, -5.0f, 5.0f},
        {"power law |F| > D outflow", conv_powerlaw, 2.0f, 5.0f, 0.0f},
        {"power law half", conv_powerlaw, 2.0f, 1.0f, 2.0f * (1.0f - 0.03125f)},
        {"exponential no flow has no coupling", conv_exponential, 2.0f, 0.0f, 0.0f},
        {"exponential |F| >= D outflow", conv_exponential, 2.0f, 5.0f, 2.0f * e1},
        {"exponential |F| >= D inflow", conv_exponential, 2.0f, -5.0f, 5.0f + 2.0f * e1},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.f(c.d, c.flux), c.expected) << c.name;
}

// The table above expects 0 at exactly zero flux, so this limit has to be probed with a small
// nonzero one. Here c = 0.0005 and the coefficient is about 2 * (1 - c / 2) = 1.9995, inside the
// tolerance.
TEST(ConvectionCoefficients, ExponentialApproachesDiffusionAtSmallPeclet) {
    // c / (e^c - 1) -> 1 as c -> 0: a small flux leaves almost pure diffusion.
    EXPECT_NEAR(conv_exponential(2.0f, 1.0e-3f), 2.0f, 2.0e-3f);
}

TEST(ConvectionCoefficients, SchemeIndexSelectsFunction) {
    EXPECT_EQ(conv_for_momentum(0), &conv_none);
    EXPECT_EQ(conv_for_momentum(1), &conv_upwind);
    EXPECT_EQ(conv_for_momentum(2), &conv_hybrid);
    EXPECT_EQ(conv_for_momentum(3), &conv_powerlaw);
    EXPECT_EQ(conv_for_momentum(4), &conv_exponential);
    // Schemes 5 to 18 all share the upwind coefficient.
    for (int s = 5; s <= 18; ++s) EXPECT_EQ(conv_for_momentum(s), &conv_upwind) << s;
    EXPECT_EQ(conv_for_transport(0), &conv_upwind);
    EXPECT_EQ(conv_for_transport(4), &conv_exponential);
    EXPECT_EQ(nvd_for_scheme(6), &nvd_gamma);
    EXPECT_EQ(nvd_for_scheme(9), &nvd_hoab);
    // A scheme without a normalised variable weight yields a null pointer, so callers must test
    // the result before calling it.
    EXPECT_EQ(nvd_for_scheme(5), nullptr);
}

struct nvd_case {
    const char* name;
    nvd_fn f;
    float x, expected;
};

// An interval end belongs to the interval below it, and x at or below 0 or above 1 gives weight 0.
// Rows on both sides of a breakpoint catch a swapped < and <=.
TEST(NormalisedVariableWeights, TableOfValuesAndIntervalEnds) {
    const nvd_case cases[] = {
        {"gamma at 0", nvd_gamma, 0.0f, 0.0f},
        {"gamma below 0", nvd_gamma, -0.3f, 0.0f},
        {"gamma linear part", nvd_gamma, 0.25f, 0.5f},
        {"gamma end of first interval", nvd_gamma, 0.5f, 1.0f},
        {"gamma at 1", nvd_gamma, 1.0f, 1.0f},
        {"gamma above 1", nvd_gamma, 1.2f, 0.0f},
        {"cubista first", nvd_cubista, 0.25f, 1.5f * 0.25f / 0.75f},
        {"cubista end of first", nvd_cubista, 0.375f, 1.5f * 0.375f / 0.625f},
        {"cubista middle end", nvd_cubista, 0.75f, 1.5f},
        {"cubista last", nvd_cubista, 0.9f, 1.5f},
        {"cubista at 0", nvd_cubista, 0.0f, 0.0f},
        {"alvsmart first", nvd_alvsmart, 0.2f, 2.5f * 0.2f / 0.8f},
        {"alvsmart end of first", nvd_alvsmart, 0.25f, 2.5f * 0.25f / 0.75f},
        {"alvsmart middle", nvd_alvsmart, 0.5f, 2.0f / 2.0f},
        {"alvsmart last", nvd_alvsmart, 1.0f, 1.5f},
        {"alvsmart above 1", nvd_alvsmart, 1.01f, 0.0f},
        {"hoab at decimal breakpoint", nvd_hoab, 0.1667f, 5.0f * 0.1667f / (1.0f - 0.1667f)},
        {"hoab just above breakpoint", nvd_hoab, 0.1668f, 1.0f},
        {"hoab end of plateau", nvd_hoab, 0.5f, 1.0f},
        {"hoab third", nvd_hoab, 0.6f, 0.5f / 0.4f},
        {"hoab end of third", nvd_hoab, 0.75f, 2.0f},
        {"hoab last", nvd_hoab, 0.8f, 2.0f},
        {"hoab at 0", nvd_hoab, 0.0f, 0.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.f(c.x), c.expected) << c.name;
    // The tolerance is tight enough to separate the first interval, 5 * 0.1667 / 0.8333 = 1.0002,
    // from the plateau value of 1 that starts just above 0.1667.
    EXPECT_NEAR(nvd_hoab(0.1667f), 1.0002f, 1.0e-4f);
}

TEST(LimiterFamily, LimitersVanishForOppositeSlopesAndAreOneAtEqualSlopes) {
    const nvd_fn psi[] = {tvd_superbee, tvd_minmod, tvd_clamp2, tvd_vanleer,   tvd_charm, tvd_hcus,
                          tvd_hquick,   tvd_ospre,  tvd_koren,  tvd_vanalbada, tvd_smart};
    for (const nvd_fn f : psi) {
        EXPECT_FLOAT_EQ(f(-1.0f), 0.0f);
        EXPECT_NEAR(f(1.0f), 1.0f, 1.0e-6f);
    }
    // At the poles of their denominators HCUS and HQUICK still give 0.
    EXPECT_FLOAT_EQ(tvd_hcus(-2.0f), 0.0f);
    // The usual form has r + |r| over r + 3, which is 0 / 0 here; a NaN would fail this
    // comparison.
    EXPECT_FLOAT_EQ(tvd_hquick(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(avg_minmod(1.0f, -2.0f), 0.0f);
    EXPECT_FLOAT_EQ(avg_minmod(-1.0f, -2.0f), -1.0f);
    EXPECT_FLOAT_EQ(avg_harmonic(1.0f, 3.0f), 1.5f);
    // Both bounds of this average meet here: the mean of 1 and 3 is 2, and so is twice the smaller
    // slope.
    EXPECT_FLOAT_EQ(avg_mc(1.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(avg_mean(1.0f, 3.0f), 2.0f);
    // Two zero slopes make the sum of squares in the denominator vanish, so the result must come
    // out as 0 and not NaN.
    EXPECT_FLOAT_EQ(avg_vanalbada(0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(avg_vanalbada(2.0f, 2.0f), 2.0f);
}

}  // namespace
}  // namespace qel
