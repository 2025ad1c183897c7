// Bedform roughness predictors and the roughness length they give.
#include "hydro/bedform_roughness.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "friction_test_support.hpp"
#include "hydro/bed_stress.hpp"

namespace qel {
namespace {

// From 0.5 upwards the height must be exactly zero. The finiteness check matters on its own,
// because a height computed from a negative root would be NaN.
TEST(BedformRoughness, MegaripplesVanishRatherThanTurnNaNInStrongWaves) {
    for (float uw : {0.0f, 0.3f, 0.5f, 0.8f, 3.0f}) {
        const bedform_dims d = megaripple_dims(2.0f, 0.3f, uw);
        EXPECT_TRUE(std::isfinite(d.height)) << uw;
        EXPECT_GE(d.height, 0.0f) << uw;
        if (uw >= 0.5f) {
            EXPECT_EQ(d.height, 0.0f) << uw;
        }
    }
    EXPECT_GT(megaripple_dims(2.0f, 0.3f, 0.0f).height, 0.0f);
    // Length does not simply scale with the first argument: 20 gives 5, a quarter of it, while 0.1
    // gives 0.3, three times it.
    EXPECT_FLOAT_EQ(megaripple_dims(20.0f, 0.3f, 0.0f).length, 5.0f);
    EXPECT_FLOAT_EQ(megaripple_dims(0.1f, 0.3f, 0.0f).length, 0.3f);
}

TEST(BedformRoughness, PredictorsKeepTheirSignAndFiniteness) {
    const bedform_dims s = ripple_soulsby(2.0e-4f);
    // The length is 1000 grain diameters, 1000 * 2.0e-4 = 0.2, and the height is a seventh of
    // that, about 0.029.
    EXPECT_FLOAT_EQ(s.length, 0.2f);
    EXPECT_FLOAT_EQ(s.height, 0.2f / 7.0f);
    EXPECT_NEAR(ripple_rough(s.height, s.length), 8.01f * s.height * s.height / s.length, 1e-7f);
    // Height squared over length is 0/0 for a flat bed, so the zero case must give zero roughness
    // instead of NaN.
    EXPECT_EQ(ripple_rough(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(dune_rough(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(dune_vanrijn(2.0f, 2.0e-4f, -0.5f).height, 0.0f);  // below motion
    EXPECT_EQ(dune_vanrijn(2.0f, 2.0e-4f, 30.0f).height, 0.0f);  // washed out
    EXPECT_GT(dune_vanrijn(2.0f, 2.0e-4f, 5.0f).height, 0.0f);
    // A stress of 0.04 is under the threshold 0.05, where the root of the excess would be NaN. At
    // 0.09 the excess is 0.04 and its root 0.2, which gives 170 * 2.0e-4 * 0.2 = 0.0068.
    EXPECT_EQ(transport_rough_a(2.0e-4f, 0.04f, 0.05f), 0.0f);
    EXPECT_NEAR(transport_rough_a(2.0e-4f, 0.09f, 0.05f), 170.0f * 2.0e-4f * 0.2f, 1e-7f);
    for (float ts : {0.5f, 1.9f, 3.0f, 50.0f}) EXPECT_GE(transport_rough_b(2.0e-4f, ts), 0.0f) << ts;
}

TEST(BedformRoughness, RoughnessLengthIsTheScaledSumOverThirty) {
    test::flow_case c(3, 1, 1.5f);
    // Unequal scales show whether each one reaches its own component. The stored components are
    // already scaled, so their plain sum over 30 is the roughness length and no scale is applied
    // twice.
    c.fp.ripple_scale = 2.0f;
    c.fp.grain_scale = 1.0f;
    // Speeds are 0.2, 0.4 and 0.6 in cells 1 to 3, so the cells can be compared by speed at equal
    // depth.
    for (int i = 1; i <= c.g.ncells; ++i) c.fs.uv(i) = 0.2f * static_cast<float>(i);
    bedform_state bs;
    bedform_rough_a(c.g, c.hp, c.fp, 2650.0f, 10.0f, 2, wave_forcing{}, c.fs, c.d50, c.d90, c.fr, bs);
    for (int i = 1; i <= c.g.ncells; ++i) {
        const float sum = c.fr.rough_transport(i) + c.fr.rough_grain(i) + c.fr.rough_dune(i) +
                          c.fr.rough_megaripple(i) + c.fr.rough_ripple(i);
        EXPECT_FLOAT_EQ(c.fr.rough_len(i), sum / 30.0f) << i;
        EXPECT_FLOAT_EQ(c.fr.rough_grain(i), 3.0f * 3.0e-4f);
        const bedform_dims r = ripple_soulsby(2.0e-4f);
        EXPECT_FLOAT_EQ(c.fr.rough_ripple(i), 2.0f * ripple_rough(r.height, r.length));
        EXPECT_TRUE(std::isfinite(c.fr.rough_len(i)));
    }
    // Dune roughness fades out as the dune length (7.3 h) reaches the cell size.
    EXPECT_FLOAT_EQ(bs.dune_len(1), 7.3f * 1.5f);
    // Faster flow moves more sand: the transport roughness grows with the speed.
    EXPECT_GT(c.fr.rough_transport(3), c.fr.rough_transport(1));
}

// With densities 900 and 1025 the submerged ratio 900/1025 - 1 is about -0.12, and a fractional
// power of a negative number is NaN.
TEST(BedformRoughness, GrainsLighterThanWaterGiveNoNaN) {
    fric_params fp;
    bedform_cell cell;
    cell.uv = 0.5f;
    bedform_dims rip, mega, dune;
    fp.ripple_method = 4;
    const bedform_rough r = bedform_rough_b(fp, 1025.0f, 1.0e-6f, 900.0f, 10.0f, cell, rip, mega, dune);
    // One check on the sum covers the components, since a NaN in any term carries through the
    // addition.
    EXPECT_TRUE(std::isfinite(r.sum()));
}

TEST(BedformRoughness, TimeDependentRipplesRelaxTowardsTheirEquilibrium) {
    ripple_inputs in;
    in.d50 = 2.0e-4f;
    in.h = 3.0f;
    in.uw = 0.5f;
    in.T = 8.0f;
    in.dstar = 5.0f;
    in.theta_cr = shields_crit_bedform(5.0f);
    float eta_eq = 0.0f, lambda_eq = 0.0f;
    wave_ripple_sw(in, eta_eq, lambda_eq);  // no time step: equilibrium
    // Orbital amplitude uw * T / (2 pi) = 0.5 * 8 / 6.283, about 0.64, taken as the upper bound
    // for the equilibrium ripple length.
    const float a = 0.5f * 8.0f / 6.2831853f;
    EXPECT_GT(lambda_eq, 0.0f);
    EXPECT_LT(lambda_eq, a);
    EXPECT_GT(eta_eq, 0.0f);
    // Height and length are both input and output: they hold the ripples before the step and are
    // overwritten. Starting from a flat bed, one step of 3600 must end strictly between zero and
    // the equilibrium height.
    float eta = 0.0f, lambda = 0.0f;
    in.dt = 3600.0f;
    wave_ripple_sw(in, eta, lambda);
    EXPECT_GT(eta, 0.0f);
    EXPECT_LT(eta, eta_eq);
    // Still water moves no grain: the ripples stay as they are.
    in.uw = 0.0f;
    // The copies keep the earlier result for comparison. The time step is still 3600, so only the
    // missing wave motion can hold the ripples, and equality is exact.
    float e2 = eta, l2 = lambda;
    wave_ripple_sw(in, e2, l2);
    EXPECT_EQ(e2, eta);
    EXPECT_EQ(l2, lambda);
}

}  // namespace
}  // namespace qel
