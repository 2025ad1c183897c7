// The vertical mixing of the suspended sediment: the depth mean of the
// parabolic eddy viscosity, computed here by quadrature, and the surface
// stress of wind and breaking waves that drives it from above.
#include "sediment/vertical_mixing.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "capacity_case.hpp"

namespace qel {
namespace {

using sedtest::capacity_case;

constexpr double kappa = 0.4;

double rel(double a, double b) {
    return std::fabs(a - b) / std::fabs(b);
}

// Depth mean of kappa u* z (1 - z/h) over 0..h, Simpson's rule.
double parabolic_mean(double ustar, double h) {
    const int m = 1000;
    double sum = 0.0;
    for (int j = 0; j <= m; ++j) {
        const double z = h * j / m;
        const double w = (j == 0 || j == m) ? 1.0 : (j % 2 ? 4.0 : 2.0);
        sum += w * kappa * ustar * z * (1.0 - z / h);
    }
    return sum * (h / (3.0 * m)) / h;
}

TEST(VerticalMixing, WithoutWavesOrWindIsTheDepthMeanOfTheParabolicProfile) {
    const float hs[] = {0.05f, 1.0f, 5.0f, 20.0f};
    const float ustars[] = {0.0f, 0.01f, 0.05f, 0.2f};
    capacity_case cc(16, {0.2f, 0.5f});
    int i = 0;
    for (float h : hs)
        for (float ust : ustars) {
            ++i;
            cc.current(i, h, 10.0f * ust);
            cc.bed_stress(i, ust);
        }
    cc.fs.iwet(1) = 0;  // dry cells are evaluated like wet ones
    cc.sp.schmidt = 0.5f;
    const q3d_env q{cc.env(), cc.met, cc.rol};
    sed_vertical_mixing(q, cc.sp, cc.ss);
    i = 0;
    for (float h : hs)
        for (float ust : ustars) {
            ++i;
            float tx = 1.0f, ty = 1.0f;
            EXPECT_EQ(q3d_surface_stress(q, i, tx, ty), 0.0f);
            EXPECT_EQ(tx, 0.0f);
            EXPECT_EQ(ty, 0.0f);
            const double nu = double(cc.ss.epsvk(i, 1)) * cc.sp.schmidt;
            EXPECT_EQ(cc.ss.epsvk(i, 2), cc.ss.epsvk(i, 1));
            const double nu0 = q.qp.q3d_visc_base;
            EXPECT_EQ(nu0, 1.0e-6f);
            if (ust > 0.0f)
                EXPECT_LT(rel(nu - nu0, parabolic_mean(ust, h)), 1e-4) << "h " << h << " u* " << ust;
            else
                EXPECT_NEAR(nu, nu0, 1e-9);
        }
}

TEST(VerticalMixing, EulerianWindAddsOnlyTheCurveStress) {
    capacity_case cc(2, {0.2f});
    cc.current(1, 4.0f, 0.5f);
    cc.bed_stress(1, 0.03f);
    cc.current(2, 4.0f, 0.5f);
    cc.bed_stress(2, 0.03f);
    const q3d_env calm{cc.env(), cc.met, cc.rol};
    sed_vertical_mixing(calm, cc.sp, cc.ss);
    const float nu_calm = cc.ss.epsvk(1, 1);

    // Kinematic curve stress (m^2/s^2) and a gridded field of another value
    cc.met.wndframe = 0;
    cc.met.wnd_curve_on = true;
    cc.met.tauwx = 3.0e-4f;
    cc.met.tauwy = -4.0e-4f;
    cc.met.wndfld_on = true;
    cc.met.tauwindx.assign(2, 2.0e-3f);
    cc.met.tauwindy.assign(2, 2.0e-3f);
    const q3d_env windy{cc.env(), cc.met, cc.rol};
    float tx, ty;
    const float uss = q3d_surface_stress(windy, 1, tx, ty);
    // tau = rhow (tauwx, tauwy) in Pa; u*s = sqrt(|tau|/rhow) = sqrt(5e-4)
    EXPECT_NEAR(tx, cc.hp.rhow * 3.0e-4f, 1e-6);
    EXPECT_NEAR(ty, cc.hp.rhow * -4.0e-4f, 1e-6);
    EXPECT_LT(rel(uss, std::sqrt(5.0e-4)), 1e-6);
    sed_vertical_mixing(windy, cc.sp, cc.ss);
    EXPECT_LT(rel(cc.ss.epsvk(1, 1) - nu_calm, kappa / 6.0 * std::sqrt(5.0e-4) * 4.0), 1e-4);

    // Without curves the gridded field acts
    cc.met.wnd_curve_on = false;
    EXPECT_LT(rel(q3d_surface_stress(windy, 2, tx, ty), std::sqrt(std::sqrt(8.0e-6))), 1e-6);
}

TEST(VerticalMixing, LagrangianWindWithTheFlowAddsNothing) {
    capacity_case cc(3, {0.2f}, true);
    cc.met.wndframe = 1;
    cc.met.wndcoef.assign(3, 0.05f);
    cc.met.wnd_curve_on = true;
    // Cell 1: the curve wind equals the current less the wave transport velocity
    cc.current(1, 3.0f, 0.75f);
    cc.fs.v(1) = -0.5f;
    cc.fs.us(1) = 0.25f;
    cc.fs.vs(1) = 0.25f;
    cc.met.wndx = 0.5f;
    cc.met.wndy = -0.75f;
    float tx, ty;
    const q3d_env q{cc.env(), cc.met, cc.rol};
    EXPECT_EQ(q3d_surface_stress(q, 1, tx, ty), 0.0f);
    // Cell 2: a wind of 10 m/s more along x: (W - u + us) wndcoef/area, times rhow
    cc.current(2, 3.0f, 0.6f);
    cc.fs.us(2) = 0.1f;
    cc.met.wndx = 10.5f;
    cc.met.wndy = 0.0f;
    q3d_surface_stress(q, 2, tx, ty);
    EXPECT_NEAR(tx, cc.hp.rhow * 10.0f * 0.05f / 100.0f, 1e-4);
    EXPECT_EQ(ty, 0.0f);
    // Neither curves nor a field: no wind
    cc.met.wnd_curve_on = false;
    EXPECT_EQ(q3d_surface_stress(q, 2, tx, ty), 0.0f);
}

TEST(VerticalMixing, RollerBreakingStressIsGravityTimesBetaTimesRollerEnergy) {
    capacity_case cc(2, {0.2f}, true);
    for (int i = 1; i <= 2; ++i) {
        cc.current(i, 2.0f, 0.4f);
        cc.waves(i, 1.2f, 8.0f, 0.6f, 0.6f);
        cc.wf.rol_energy(i) = 150.0f;
        cc.wf.wdiss(i) = 400.0f;
    }
    cc.rol.rol_eff_coef = 1.0f;
    cc.rol.rol_diss_coef = 0.1f;
    const q3d_env q{cc.env(), cc.met, cc.rol};
    float tx, ty;
    const float uss = q3d_surface_stress(q, 1, tx, ty);
    // D = g beta E_r; s = D (1/sqrt(g h)) (Hrms/2)/h along the wave direction
    const double d = 9.81 * 0.1 * 150.0;
    const double s = d / std::sqrt(9.81 * 2.0) * (0.5 * 1.2 / std::sqrt(2.0)) / 2.0;
    EXPECT_LT(rel(tx, s * std::cos(0.6)), 1e-5);
    EXPECT_LT(rel(ty, s * std::sin(0.6)), 1e-5);
    EXPECT_LT(rel(uss, std::sqrt(s / cc.hp.rhow)), 1e-5);
    // With no roller share the wave dissipation drives it instead
    cc.rol.rol_eff_coef = 0.0f;
    const double sw = 400.0 / std::sqrt(9.81 * 2.0) * (0.5 * 1.2 / std::sqrt(2.0)) / 2.0;
    EXPECT_LT(rel(q3d_surface_stress(q, 2, tx, ty), std::sqrt(sw / cc.hp.rhow)), 1e-5);
    // A flow-only run has no wave part
    cc.run_mode = 2;
    const q3d_env flow_only{cc.env(), cc.met, cc.rol};
    EXPECT_EQ(q3d_surface_stress(flow_only, 1, tx, ty), 0.0f);
}

}  // namespace
}  // namespace qel
