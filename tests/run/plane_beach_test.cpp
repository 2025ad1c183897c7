// Coupled runs on a 1:50 plane beach against the classic analytic results:
//   - the set-up slope in the inner surf zone, d(eta)/dx = K tan(beta) with
//     K = 3 gamma^2 / (8 + 3 gamma^2), a set-down at the breaker line and a
//     set-up at the shoreline;
//   - the surface roller moves the set-up shoreward without changing the
//     shoreline set-up much;
//   - Longuet-Higgins' longshore current under the linear bed stress
//     tau = (2/pi) rho cf um V, the weak-current limit of the QUAD model
//     with fw = 4/pi^2;
//   - waves from the other side of the shore normal give the mirrored
//     forcing, current and set-up.
// The measured figures are printed with each test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "hydro/bed_stress.hpp"
#include "plane_beach_fixture.hpp"

namespace {

using namespace qel::runtest;

class PlaneBeach : public plane_beach_fixture {};

// The weak-current limit of the QUAD model, one cell: with fw = 4/pi^2,
// tau = rho cd V sqrt(fw um^2 + V^2) -> (2/pi) rho cd um V.
TEST(PlaneBeachFriction, QuadModelOfAWeakCurrentIsTheLinearLaw) {
    const float rho = 1025.0f, cd = static_cast<float>(beach_cf), um = 0.6f;
    for (const float ratio : {1.0e-3f, 1.0e-2f, 3.0e-2f}) {
        const float V = ratio * um;
        float speed = 0, ue = 0, tau = 0, ustar = 0;
        qel::bedstress_quad_wave(static_cast<float>(beach_fw), rho, cd, 0.0f, V, 0.0f, 0.0f, um, speed, ue,
                                 tau, ustar);
        const double linear = 2.0 / M_PI * rho * cd * um * V;
        EXPECT_NEAR(tau / linear, 1.0, 2.0e-3) << "V/um = " << ratio;
    }
}

TEST_F(PlaneBeach, SetupSlopeInTheInnerSurfZoneIsKTanBeta) {
    const auto mp = run_case(beach_case{});
    const beach_profile p = profile(*mp);
    const int ib = breaker_column(p), is = shore_column(p);
    const double hb = p.depth[ib];
    // inner surf zone: still depths between 0.3 and 0.7 of the breaker depth
    int k0 = -1, k1 = -1;
    double gamma = 0.0;
    for (int k = ib; k <= is; ++k) {
        if (p.depth[k] > 0.7 * hb || p.depth[k] < 0.3 * hb) continue;
        if (k0 < 0) k0 = k;
        k1 = k;
        gamma += p.whgt[k] / std::sqrt(2.0) / p.h[k];
    }
    ASSERT_GE(k1 - k0, 2) << "breaker column " << ib << ", depth " << hb;
    gamma /= (k1 - k0 + 1);
    const double K = 3.0 * gamma * gamma / (8.0 + 3.0 * gamma * gamma);
    const double slope = fitted_slope(p.x, p.eta, k0, k1);
    std::printf(
        "[plane beach set-up] breaker x %.1f m, depth %.2f m, Hs %.3f m; inner surf zone %d cells; "
        "gamma %.3f, K tan(beta) %.5f, fitted slope %.5f (ratio %.3f); shoreline set-up %.4f m, "
        "set-down at breaker %.4f m\n",
        p.x[ib], hb, p.whgt[ib], k1 - k0 + 1, gamma, K * beach_slope, slope, slope / (K * beach_slope),
        p.eta[is], p.eta[ib]);
    EXPECT_NEAR(slope, K * beach_slope, 0.15 * K * beach_slope);
    EXPECT_GT(p.eta[is], 0.0);
    EXPECT_LT(p.eta[ib], 0.0);
}

// The half-set-up point: the first column shoreward of the breaker line
// where the set-up reaches half its shoreline value.
double half_setup_x(const beach_profile& p) {
    const int ib = breaker_column(p), is = shore_column(p);
    for (int k = ib; k <= is; ++k)
        if (p.eta[k] >= 0.5 * p.eta[is]) return p.x[k];
    return p.x[is];
}

TEST_F(PlaneBeach, RollerMovesTheSetupShoreward) {
    const beach_profile off = profile(*run_case(beach_case{}));
    beach_case c;
    c.roller = true;
    const beach_profile on = profile(*run_case(c));
    const int ib = breaker_column(off), is_off = shore_column(off), is_on = shore_column(on);
    std::printf(
        "[plane beach roller] at the breaker line (x %.1f m) set-up %.4f m without, %.4f m with the "
        "roller; half-set-up point x %.1f m without, %.1f m with; shoreline set-up %.4f m without, "
        "%.4f m with (change %.1f %%)\n",
        off.x[ib], off.eta[ib], on.eta[ib], half_setup_x(off), half_setup_x(on), off.eta[is_off],
        on.eta[is_on], 100.0 * (on.eta[is_on] / off.eta[is_off] - 1.0));
    EXPECT_LT(on.eta[ib], off.eta[ib]);
    EXPECT_GT(half_setup_x(on), half_setup_x(off));
    // The roller carries part of the momentum the breaking waves lose
    // shoreward, where the same force raises the level more (g h deta/dx =
    // F with a smaller h): the shoreline set-up does not fall, and rises by
    // a fraction of itself (about a sixth on this beach).
    EXPECT_GE(on.eta[is_on], off.eta[is_off]);
    EXPECT_LT(on.eta[is_on], 1.25 * off.eta[is_off]);

    // How much it rises: the roller gives up its energy flux f = e c over
    // the length h / beta (df/dx = Dw - beta f / h with c^2 = g h), so the
    // force of the breaking reaches the water about h / beta further
    // shoreward, where the depth is smaller by tan(slope) h / beta. The set-up
    // gradient F / (g h) grows by the fraction tan(slope) / beta of itself,
    // and so does the shoreline set-up, less the share of the roller's
    // momentum that reaches the shallow edge where its force is tapered off.
    // Checked at two dissipation coefficients.
    for (const double beta : {0.1, 0.2}) {
        beach_case cb;
        cb.roller = true;
        cb.more_cards = "ROLLER_DISSIPATION_COEFFICIENT " + std::to_string(beta) + "\n";
        const beach_profile r = beta == 0.1 ? on : profile(*run_case(cb));
        const double change = r.eta[shore_column(r)] / off.eta[is_off] - 1.0;
        const double estimate = beach_slope / beta;
        std::printf(
            "[plane beach roller] beta %.1f: shoreline set-up change %.1f %%, tan(slope)/beta %.1f %%\n",
            beta, 100.0 * change, 100.0 * estimate);
        EXPECT_GT(change, 0.6 * estimate) << beta;
        EXPECT_LT(change, 1.2 * estimate) << beta;
    }
}

// Waves at 10 degrees: the alongshore forcing, the bed stress that
// balances it and Longuet-Higgins' current.
TEST_F(PlaneBeach, LongshoreCurrentFollowsLonguetHiggins) {
    beach_case c;
    c.dir_bin = 20;
    const auto mp = run_case(c);
    const beach_profile p = profile(*mp);
    const int ib = breaker_column(p), is = shore_column(p);
    ASSERT_GT(is - ib, 8) << "surf zone of " << is - ib << " cells";

    // S_xy / rho at the breaker line, E n sin(a) cos(a), E = g Hrms^2 / 8
    const auto angle = [&](int k) { return std::atan2(p.wdir_y[k], p.wdir_x[k]); };
    const auto celerity = [&](int k, double& n) {
        const double w = 2.0 * M_PI / p.wper[k];
        const double kk = wave_number(w, p.h[k]);
        n = 0.5 * (1.0 + 2.0 * kk * p.h[k] / std::sinh(2.0 * kk * p.h[k]));
        return w / kk;
    };
    double nb = 0.0;
    celerity(ib, nb);
    const double hrms_b = p.whgt[ib] / std::sqrt(2.0);
    const double sxy = beach_g * hrms_b * hrms_b / 8.0 * nb * std::sin(angle(ib)) * std::cos(angle(ib));
    double integral = 0.0;  // from the breaker line's centre to the shoreline
    for (int k = ib; k <= is; ++k) integral += (k == ib ? 0.5 : 1.0) * p.fy[k] * beach_dx;

    // the alongshore balance cell by cell, two cells inside the surf zone
    double worst_balance = 0.0, fpeak = 0.0;
    for (int k = ib; k <= is; ++k) fpeak = std::max(fpeak, std::fabs(p.fy[k]));
    for (int k = ib + 2; k <= is - 2; ++k)
        worst_balance = std::max(worst_balance, std::fabs(p.tauy[k] - p.fy[k]) / std::fabs(p.fy[k]));

    // the current seaward of 1.5 breaker distances
    int ipeak = 0;
    for (int k = 0; k < p.n(); ++k)
        if (std::fabs(p.v[k]) > std::fabs(p.v[ipeak])) ipeak = k;
    const double vpeak = std::fabs(p.v[ipeak]);
    const double xb = beach_shore_x - p.x[ib];
    double v_off = 0.0;
    for (int k = 0; k < p.n(); ++k)
        if (beach_shore_x - p.x[k] > 1.5 * xb) v_off = std::max(v_off, std::fabs(p.v[k]));

    // Longuet-Higgins: V = (5 pi / 16) (gamma tan(beta) / cf) g h sin(a) / c
    std::vector<double> vlh(p.n(), 0.0);
    double lh_peak = 0.0;
    for (int k = ib; k <= is; ++k) {
        double n = 0.0;
        const double cel = celerity(k, n);
        const double gamma = p.whgt[k] / std::sqrt(2.0) / p.h[k];
        vlh[k] =
            5.0 * M_PI / 16.0 * gamma * beach_slope / beach_cf * beach_g * p.h[k] * std::sin(angle(k)) / cel;
        lh_peak = std::max(lh_peak, std::fabs(vlh[k]));
    }
    const double hb = p.depth[ib];
    double worst_lh = 0.0;
    for (int k = ib; k <= is; ++k)
        if (p.depth[k] <= 0.7 * hb && p.depth[k] >= 0.3 * hb)
            worst_lh = std::max(worst_lh, std::fabs(p.v[k] - vlh[k]) / lh_peak);

    // the model's orbital velocity against the shallow-water one of the solution
    const double um_ratio = p.worb[ib] / (hrms_b / 2.0 * std::sqrt(beach_g / p.h[ib]));
    std::printf(
        "[plane beach longshore] orbital velocity at the breaker line %.3f m/s, %.3f times "
        "(Hrms/2) sqrt(g/h)\n",
        p.worb[ib], um_ratio);
    std::printf(
        "[plane beach longshore] breaker x %.1f m (column %d), depth %.2f m, angle %.2f deg; "
        "S_xy/rho %.5f m3/s2, integral of the forcing %.5f (ratio %.3f); worst |tau/rho - F|/|F| %.3f "
        "(peak F %.5f); current peak %.3f m/s at x %.1f m (%d cells from the breaker), seaward of 1.5 "
        "x_b %.4f m/s (%.1f %% of peak); Longuet-Higgins peak %.3f m/s, worst inner-surf-zone "
        "difference %.1f %% of it, modelled peak / LH peak %.3f\n",
        p.x[ib], ib + 1, hb, angle(ib) * 180.0 / M_PI, sxy, integral, integral / sxy, worst_balance, fpeak,
        vpeak, p.x[ipeak], ipeak - ib, v_off, 100.0 * v_off / vpeak, lh_peak, 100.0 * worst_lh,
        vpeak / lh_peak);
    EXPECT_NEAR(integral, sxy, 0.10 * std::fabs(sxy));
    EXPECT_LT(worst_balance, 0.05);
    EXPECT_LT(v_off, 0.10 * vpeak);
    // The random-wave breaking spreads the loss of the waves' momentum over
    // the whole surf zone instead of starting it at one breaker line:
    // against the solution for waves breaking at a constant height-to-depth
    // ratio the current flows the same way, peaks shoreward of the breaker
    // line and lower than the solution's peak (under half of it on this
    // beach), and the inner surf zone keeps the order of magnitude.
    EXPECT_GT(p.v[ipeak] * vlh[ib + (is - ib) / 2], 0.0);
    EXPECT_GT(ipeak, ib);
    EXPECT_LT(vpeak, lh_peak);
    EXPECT_GT(vpeak, 0.25 * lh_peak);
    EXPECT_LT(worst_lh, 0.6);
}

// The set-up wets cells whose still depth is no more than the drying depth
// (dry at the start); those cells take the flow's level on the wave grid, so
// the waves run on into them: the last wet column holds waves of about the
// height-to-depth ratio of the column seaward of it (without the level it
// held almost none).
TEST_F(PlaneBeach, CellsTheSetUpWetsTakeTheFlowLevelAndTheWaves) {
    const auto mp = run_case(beach_case{});
    const beach_profile p = profile(*mp);
    const int is = shore_column(p);
    ASSERT_GT(is, 1);
    ASSERT_LE(p.depth[is], 0.05 + 1.0e-9) << "the set-up wets no column that was dry at the start";
    const double last = p.whgt[is] / p.h[is], seaward = p.whgt[is - 1] / p.h[is - 1];
    std::printf(
        "[plane beach swash] last wet column %d: still depth %.3f m, h %.3f m, Hs/h %.3f; seaward %.3f\n",
        is + 1, p.depth[is], p.h[is], last, seaward);
    EXPECT_GT(last, 0.5 * seaward);
    // the wave grid lies on the flow grid: the level of the last steering
    // there is the set-up, not 0
    const qel::model& m = *mp;
    for (int j = 2; j <= beach_ny - 1; ++j) EXPECT_GT(m.wgrid.wse_wg(is + 1, j), 0.05) << "row " << j;
}

// Two beaches that are mirror images of each other give the same profiles
// (the second's seen in the mirror): the set-up, the longshore current and
// both forcing components within 0.1 % of their peaks, the longshore
// current within 0.2 % and the cross-shore current (a few mm/s) within 0.2 %
// of its peak, the wet columns alike. The wave model's march is not exactly
// mirror-symmetric for oblique waves, and the cells the set-up wets at the
// shoreline, which take waves too, carry that into the small cross-shore
// current.
void expect_mirrored(const beach_profile& a, const beach_profile& b, const char* what) {
    const auto peak = [&](const std::vector<double>& f) {
        double m = 0.0;
        for (int k = 0; k < a.n(); ++k)
            if (a.wet[k] == 1) m = std::max(m, std::fabs(f[k]));
        return m;
    };
    struct {
        const char* name;
        const std::vector<double>& fa;
        const std::vector<double>& fb;
        double share;  // of the peak
    } fields[] = {{"eta", a.eta, b.eta, 1.0e-3},
                  {"u", a.u, b.u, 2.0e-3},
                  {"v", a.v, b.v, 2.0e-3},
                  {"Fx", a.fx, b.fx, 1.0e-3},
                  {"Fy", a.fy, b.fy, 1.0e-3}};
    for (int k = 0; k < a.n(); ++k) ASSERT_EQ(a.wet[k], b.wet[k]) << what << ", column " << k + 1;
    ASSERT_GT(peak(a.v), 0.05) << what;
    ASSERT_GT(peak(a.eta), 0.05) << what;
    for (const auto& f : fields) {
        double worst = 0.0;
        for (int k = 0; k < a.n(); ++k)
            if (a.wet[k] == 1) worst = std::max(worst, std::fabs(f.fa[k] - f.fb[k]));
        std::printf("[plane beach %s] %s: peak %.5g, largest difference %.3g (%.4f %% of peak)\n", what,
                    f.name, peak(f.fa), worst, 100.0 * worst / peak(f.fa));
        EXPECT_LE(worst, f.share * peak(f.fa)) << what << ": " << f.name;
    }
}

// Waves arriving at 10 degrees from either side of the shore normal, with
// the wave mass flux and the roller on: the alongshore current and forcing
// change sign, the set-up and the cross-shore fields stay.
TEST_F(PlaneBeach, WavesFromTheOtherSideGiveMirroredForcingCurrentAndSetup) {
    beach_case c;
    c.dir_bin = 20;
    c.roller = true;
    c.mass_flux = true;
    const beach_profile a = profile(*run_case(c));
    c.dir_bin = 16;
    expect_mirrored(a, profile(*run_case(c), true), "mirror across the normal");
}

// The beach mirrored across the shoreline, the waves arriving from the east
// at the same angle to the normal: the wave grid stays with its origin at
// the west end, so the wave model computes the waves on its grid turned by a
// half turn (the second pass of each record), and the steering takes them
// back to the flow grid from the turned grid. Against the unmirrored beach
// computed in two passes as well (the same direction bins; its waves in the
// first pass), with the wave mass flux and the roller on, over the wave runs
// of two hours.
TEST_F(PlaneBeach, WavesFromTheEastTurnTheWaveGridAndGiveMirroredFields) {
    beach_case c;
    c.two_pass = true;
    c.dir_bin = 20;  // +10.3 degrees (35 bins over the half plane)
    c.roller = true;
    c.mass_flux = true;
    const beach_profile a = profile(*run_case(c));
    c.mirror = true;
    c.dir_bin = 16;  // -10.3 degrees on the turned grid: the same angle seen in the mirror
    const auto mp = run_case(c);
    EXPECT_EQ(mp->wave.grid.imod, 2);
    expect_mirrored(a, profile(*mp, false, true), "mirror across the shoreline");
}

}  // namespace
