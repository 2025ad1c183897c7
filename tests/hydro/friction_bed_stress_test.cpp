// Bed shear stress, drag conversions and the wave-current stress models.
#include <gtest/gtest.h>

#include <cmath>

#include "friction_test_support.hpp"
#include "hydro/bed_stress.hpp"

namespace qel {
namespace {

// Waves of one height, period, orbital velocity and direction in every cell.
wave_forcing uniform_waves(int n, float uw, float T, float dir) {
    wave_forcing wf;
    // Sizes all nine arrays before any are filled; wlen, wunitx, wunity and wdiss are not filled
    // below and stay 0.
    for (vec1<float>* a :
         {&wf.whgt, &wf.wper, &wf.wlen, &wf.wang, &wf.wunitx, &wf.wunity, &wf.worb, &wf.worbrep, &wf.wdiss})
        a->assign(static_cast<std::size_t>(n), 0.0f);
    wf.whgt.fill(1.0f);
    wf.wper.fill(T);
    wf.wang.fill(dir);
    wf.worb.fill(uw);
    wf.worbrep.fill(uw);
    return wf;
}

TEST(FrictionEval, StillWaterHasNoStressAndTheFloorFrictionVelocity) {
    test::flow_case c(3, 3, 2.0f);
    for (int run_mode : {2, 3}) {  // run mode 3 without wave fields is a flow-only run
        fric_eval(c.g, c.hp, c.fp, run_mode, false, wave_forcing{}, c.fs, c.fr);
        for (int i = 1; i <= c.g.ncells; ++i) {
            EXPECT_EQ(c.fr.taub(i), 0.0f);
            EXPECT_EQ(c.fr.uelwc(i), 0.0f);
            EXPECT_EQ(c.fs.uv(i), 0.0f);
            // 3.1623e-8 is the square root of 1e-15, so the friction velocity stays above zero
            // even where the stress is exactly 0.
            EXPECT_NEAR(c.fr.ustar(i), 3.1623e-8f, 1e-11f);
        }
    }
}

TEST(FrictionEval, ManningCoefficientUsesADepthCappedAtTenMetres) {
    test::flow_case c(2, 2, 20.0f);
    c.fp.fric_method = fric_manning;
    c.fp.fric_is_const = true;
    c.fp.fric_value = 0.02f;
    // The settings were changed after c was built, so the friction arrays have to be set up again
    // before the constant n = 0.02 reaches the cells.
    c.init_friction();
    for (int i = 1; i <= c.g.ncells; ++i) c.fs.u(i) = 1.0f;
    fric_eval(c.g, c.hp, c.fp, 2, false, wave_forcing{}, c.fs, c.fr);
    // With the depth of 20 m held at 10 m the drag is 0.003924 / 2.154 = 0.00182; without the cap
    // it would be about 0.00145, well outside the tolerance. The speed is 1, so the stress is rho
    // * cd and the friction velocity sqrt(cd).
    const float cd = 9.81f * 0.0004f / std::pow(10.0f, 0.3333f);
    EXPECT_NEAR(c.fr.cfrict(1), cd, 1e-9f);
    EXPECT_NEAR(c.fr.taub(1), c.hp.rhow * cd, 1e-4f);
    EXPECT_NEAR(c.fr.ustar(1), std::sqrt(cd), 1e-6f);
    // The roughness length is the one whose depth-averaged log law gives cd.
    EXPECT_NEAR(cd_from_rough(c.fr.rough_len(1), 20.0f), cd, 1e-6f * cd * 100.0f);
}

TEST(FrictionConversions, RoughnessDragAndManningFormsAgreeWithEachOther) {
    for (float h : {0.5f, 3.0f, 9.0f})
        for (float z0 : {1.0e-4f, 1.0e-3f, 0.01f}) {
            // Each form is converted to a drag coefficient and back. The depths stay below the 10
            // m cap passed to the Manning pair, and the tolerances are relative because z0 spans
            // two decades.
            const float cd = cd_from_rough(z0, h);
            EXPECT_NEAR(rough_from_cd(cd, h), z0, 1e-4f * z0) << h << " " << z0;
            const float n = manning_from_cd(cd, h, 10.0f);
            EXPECT_NEAR(cd_from_manning(n, h, 10.0f), cd, 1e-4f * cd) << h << " " << z0;
        }
    // So small a drag puts 0.4 / sqrt(1e-6) = 400 in the exponent of the inverted log law, which a
    // float would underflow to 0; the floor keeps the roughness positive.
    EXPECT_EQ(rough_from_cd(1.0e-6f, 1.0f), 1.0e-6f);     // floored
    EXPECT_EQ(z0_rel_from_cd(10.0f, 1.0f, 0.5f), 0.01f);  // capped
    EXPECT_FLOAT_EQ(neg2_log10(0.01f), 4.0f);
}

TEST(FrictionConversions, WallLogLawStaysFiniteAtAndBelowTheRoughness) {
    EXPECT_NEAR(cd_log_law(1.0f, 0.01f), std::pow(0.4f / std::log(100.0f), 2.0f), 1e-7f);
    // At the roughness height the logarithm is 0 and would be a divisor, below it the logarithm is
    // negative, and at 0 or less it has no finite value. The expected 0.16 is what the law gives
    // with the logarithm equal to 1.
    for (float d : {0.01f, 0.005f, 0.0f, -1.0f}) {
        const float cd = cd_log_law(d, 0.01f);
        EXPECT_TRUE(std::isfinite(cd)) << d;
        EXPECT_NEAR(cd, 0.16f, 1e-6f) << d;  // kappa^2, the largest drag the law gives
    }
    // The coefficient falls as the wall gets farther away.
    EXPECT_GT(cd_log_law(0.1f, 0.01f), cd_log_law(1.0f, 0.01f));
}

TEST(FrictionEval, LinearFrictionSettlesToTheLinearStress) {
    test::flow_case c(2, 1, 4.0f);
    c.fp.fric_method = fric_linear;
    c.fp.fric_is_const = true;
    c.fp.fric_value = 0.001f;
    c.init_friction();
    fric_eval(c.g, c.hp, c.fp, 2, false, wave_forcing{}, c.fs, c.fr);
    // The linear stress is carried as a drag coefficient, coefficient * depth / speed, and at rest
    // the speed is replaced by 1e-15: 0.004 * 1e15 = 4e12. The tolerance of 1e7 is a few parts in
    // a million of that.
    EXPECT_NEAR(c.fr.cfrict(1), 0.001f * 4.0f * 1.0e15f, 1e7f);
    EXPECT_EQ(c.fr.taub(1), 0.0f);  // at rest
    c.fs.u(1) = 0.3f;
    c.fs.v(1) = 0.4f;
    fric_eval(c.g, c.hp, c.fp, 2, false, wave_forcing{}, c.fs, c.fr);
    // The stress is checked after a second evaluation with the same velocity, since the first
    // follows the state at rest with its huge coefficient.
    fric_eval(c.g, c.hp, c.fp, 2, false, wave_forcing{}, c.fs, c.fr);
    // The speed is 0.5 from the components 0.3 and 0.4, and the stress grows with its first power:
    // rho * 0.001 * 4 * 0.5.
    EXPECT_NEAR(c.fr.taub(1), c.hp.rhow * 0.001f * 4.0f * 0.5f, 1e-4f);
}

TEST(FrictionEval, BedSlopeFactorChangesOnlyWhileTheBedMoves) {
    test::flow_case c(2, 1, 1.0f);
    c.fp.bedslope_fric = true;
    c.g.dzbx.assign(static_cast<std::size_t>(c.g.ncells_total), 0.3f);
    c.g.dzby.assign(static_cast<std::size_t>(c.g.ncells_total), 0.4f);
    fric_eval(c.g, c.hp, c.fp, 2, false, wave_forcing{}, c.fs, c.fr);
    // The slopes are already set, yet the factor keeps its value of 1 because the flag before the
    // wave fields is false.
    EXPECT_EQ(c.fr.bedslope_fac(1), 1.0f);
    fric_eval(c.g, c.hp, c.fp, 2, true, wave_forcing{}, c.fs, c.fr);
    // sqrt(1 + 0.3^2 + 0.4^2), about 1.118.
    EXPECT_NEAR(c.fr.bedslope_fac(1), std::sqrt(1.25f), 1e-6f);
}

TEST(WaveCurrentModels, TableLookUpInterpolatesTheLogarithmBetweenDecades) {
    // A/z0 = 10^3.5: ln fw is the mean of the values at 10^3 and 10^4.
    const float z0 = 1.0e-3f, uw = 1.0f;
    // Solves A = uw T / (2 pi) for the period that gives A/z0 = 10^3.5, here about 19.9 s.
    const float T = 2.0f * 3.14159265f * std::pow(10.0f, 3.5f) * z0 / uw;
    const auto& f84 = wc_coefs_of(wc_f84);
    EXPECT_NEAR(fw_table_lookup(f84.lnfw, uw, T, z0), std::exp(0.5f * (-3.8121777f - 4.5853677f)), 1e-5f);
    // h/z0 = 10^3.5 for the HT91 drag coefficient.
    const auto& ht91 = wc_coefs_of(wc_ht91);
    const float h = std::pow(10.0f, 3.5f) * z0;
    const float cd = std::exp(0.5f * (-5.3349814f - 6.0448656f));
    EXPECT_NEAR(cd_table_lookup(ht91.lncd, h, z0), cd, 1e-6f);
    // Outside the table the end segments are extrapolated, never beyond 0.3 for fw.
    EXPECT_NEAR(cd_table_lookup(ht91.lncd, 10.0f * z0, z0), std::exp(-4.397343f - (-5.3349814f + 4.397343f)),
                1e-5f);
    // A/z0 is about 0.16 here, far below the table, so the extrapolated factor would be large and
    // the cap of 0.3 takes over.
    EXPECT_EQ(fw_table_lookup(f84.lnfw, 1.0f, 1.0f, 1.0f), 0.3f);
    // A zero roughness makes A/z0 infinite, and the look-up must still return a finite factor.
    EXPECT_TRUE(std::isfinite(fw_table_lookup(f84.lnfw, 1.0f, 8.0f, 0.0f)));

    // HT91 without waves uses its own drag coefficient.
    float speed, ue, tau;
    // For HT91 the third argument is the depth, from which the model looks up its drag, whereas
    // the F84 and DATA2 calls below pass the drag coefficient itself. The current (0.6, 0.8) has
    // speed 1, so the stress is 1000 * cd.
    wcstress_param(wc_ht91, 1000.0f, h, z0, 0.6f, 0.8f, 0.0f, 0.0f, 0.0f, 8.0f, 0.0f, speed, ue, tau);
    EXPECT_NEAR(tau, 1000.0f * cd, 1e-3f);
    EXPECT_FLOAT_EQ(ue, 1.0f);
}

TEST(WaveCurrentModels, WeakWavesGiveThePureCurrentStressButQuadStillAddsThem) {
    test::flow_case c(2, 1, 2.0f);  // cell 1 checked; a lone cell is no grid
    c.fs.u(1) = 0.5f;
    c.fs.us(1) = 0.1f;
    const wave_forcing wf = uniform_waves(c.g.ncells_total, 0.0005f, 8.0f, 0.0f);
    // The loop relies on the parametric models having consecutive codes from wc_data2 to wc_gm79.
    // wc_quad is tested after it because it works with a different velocity.
    for (int model = wc_data2; model <= wc_gm79; ++model) {
        c.fp.wc_model = model;
        fric_eval(c.g, c.hp, c.fp, 3, false, wf, c.fs, c.fr);
        const float cd = model == wc_ht91
                             ? cd_table_lookup(wc_coefs_of(wc_ht91).lncd, 2.0f, c.fr.rough_len(1))
                             : c.fr.cfrict(1);
        // 0.25 is the square of the full current 0.5; the 0.1 in us is not taken off for these
        // models.
        EXPECT_NEAR(c.fr.taub(1), c.hp.rhow * cd * 0.25f, 1e-5f) << model;
        EXPECT_FLOAT_EQ(c.fs.uv(1), 0.5f) << model;  // the absolute current
    }
    c.fp.wc_model = wc_quad;
    fric_eval(c.g, c.hp, c.fp, 3, false, wf, c.fs, c.fr);
    // QUAD uses the current less us, 0.5 - 0.1 = 0.4.
    EXPECT_FLOAT_EQ(c.fs.uv(1), 0.4f);
    // The wave part is added under the root with the default coefficient 0.65, however weak the
    // waves are; 0.16 is 0.4 squared.
    EXPECT_NEAR(c.fr.uelwc(1), std::sqrt(0.65f * 0.0005f * 0.0005f + 0.16f), 1e-7f);
    EXPECT_NEAR(c.fr.taub(1), c.hp.rhow * c.fr.cfrict(1) * 0.4f * c.fr.uelwc(1), 1e-6f);
}

TEST(WaveCurrentModels, WavesAcrossTheCurrentUseTheCrossFlowCoefficients) {
    // Current along x, waves along y: cos(phi) = 0, so b = b1 + b3 L and so on.
    const float rho = 1025.0f, cd = 0.003f, z0 = 1.0e-4f, U = 0.5f, uw = 0.6f, T = 8.0f;
    float speed, ue, tau;
    wcstress_param(wc_f84, rho, cd, z0, U, 0.0f, 0.0f, 0.0f, uw, T, 1.5707964f, speed, ue, tau);
    const auto& t = wc_coefs_of(wc_f84);
    const double fw = fw_table_lookup(t.lnfw, uw, T, z0);
    const double tauc = rho * cd * U * U, tauw = 0.5 * rho * fw * uw * uw;
    // x is the current's share of the summed stresses, between 0 and 1, so both powers in yf have
    // a non-negative base.
    const double l = std::log10(fw / cd), x = tauc / (tauc + tauw);
    // The arrays count from 0, so b1 and b3 are b[0] and b[2]; the entries at 1 and 3 go with
    // cos(phi) and drop out.
    const double b = t.b[0] + t.b[2] * l, p = t.p[0] + t.p[2] * l, q = t.q[0] + t.q[2] * l;
    const double yf = 1.0 + b * std::pow(x, p) * std::pow(1.0 - x, q);
    EXPECT_NEAR(tau, tauc * yf, 1e-4 * tauc * yf);
    EXPECT_NEAR(ue, U * yf, 1e-4 * U * yf);
    // Waves raise the mean stress above the current's own.
    EXPECT_GT(tau, tauc);
    // wcstress_mean is the same computation for one cell: cd * ue.
    fric_params fp;
    fp.wc_model = wc_f84;
    EXPECT_FLOAT_EQ(wcstress_mean(fp, rho, 2.0f, cd, z0, U, 0.0f, 0.0f, 0.0f, 0.1f, uw, T, 1.5707964f),
                    cd * ue);
}

TEST(WaveCurrentModels, Data2EnhancesTheStressByTheWaveShare) {
    float speed, ue, tau;
    const float rho = 1025.0f, cd = 0.0025f, z0 = 1.0e-3f, uw = 0.5f, T = 6.0f;
    wcstress_param(wc_data2, rho, cd, z0, 0.4f, 0.3f, 0.0f, 0.0f, uw, T, 0.0f, speed, ue, tau);
    // Orbital amplitude over a roughness height of 30 z0: 3 / 0.1885 = 15.9, which gives fw of
    // about 0.056.
    const float r = uw * T / (2.0f * 3.14159265f * 30.0f * z0);
    const float fw = 0.237f * std::pow(r, -0.52f);
    const float tauc = rho * cd * 0.25f, tauw = 0.5f * rho * fw * uw * uw;
    // With tauc = 0.64 and tauw near 7.2 the wave share is about 0.92, and the stress rises to
    // roughly 1.23.
    EXPECT_NEAR(tau, tauc * (1.0f + 1.2f * std::pow(tauw / (tauc + tauw), 3.2f)), 1e-4f);
    EXPECT_FLOAT_EQ(speed, 0.5f);
}

TEST(FrictionFormulas, StreamingStressAndRelativeVelocity) {
    const float fs = 3.6147f * std::pow(1.25e-5f / (0.5f * 10.0f), 0.52f);
    // 0.125 is the orbital velocity 0.5 cubed.
    EXPECT_NEAR(bbl_streaming_stress(1025.0f, 1.0e-3f, 0.5f, 10.0f, 60.0f),
                0.0637f * 1025.0f * fs * 0.125f * 60.0f / 10.0f, 1e-6f);
    float du, dv, m, cx, cy;
    // The relative velocity is (1 - 0.7, 1 - 0.6) = (0.3, 0.4) with magnitude 0.5, and the first
    // argument scales its direction: 2 * 0.3 / 0.5 = 1.2 and 2 * 0.4 / 0.5 = 1.6.
    rel_vel_dir(2.0f, 1.0f, 1.0f, 0.7f, 0.6f, du, dv, m, cx, cy);
    EXPECT_NEAR(m, 0.5f, 1e-6f);
    EXPECT_NEAR(cx, 1.2f, 1e-6f);
    EXPECT_NEAR(cy, 1.6f, 1e-6f);
    // Equal velocities leave no direction; the magnitude is floored at 1e-8, so the component is 0
    // and not 0/0.
    rel_vel_dir(2.0f, 1.0f, 1.0f, 1.0f, 1.0f, du, dv, m, cx, cy);
    EXPECT_EQ(cx, 0.0f);
    EXPECT_EQ(m, 1.0e-8f);
}

}  // namespace
}  // namespace qel
