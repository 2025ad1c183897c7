// Dispersion with a current against linear theory, and the column
// kinematics of a run.
#include "wave/wave_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "solver_fixture.hpp"
#include "wave/wave_number_k.hpp"

namespace {

using namespace qel;
using qel::wavetest::solver_case;

constexpr double gd = 9.806;

// Exact root of (sigma - k U)^2 = g k tanh(kh), by bisection in double.
double exact_k(double sigma, double h, double ud) {
    double lo = 1e-8, hi = 1.0;  // the second root of a current lies near g / U^2
    auto F = [&](double k) { return gd * k * std::tanh(k * h) - (sigma - k * ud) * (sigma - k * ud); };
    for (int n = 0; n < 200; ++n) {
        const double m = 0.5 * (lo + hi);
        (F(lo) * F(m) <= 0.0 ? hi : lo) = m;
    }
    return 0.5 * (lo + hi);
}

TEST(WavenumberCurrent, StillWaterFollowsLinearTheoryOverAllDepths) {
    const float h = 10.0f;
    for (double kh : {0.01, 0.03, 0.1, 0.3, 0.5, 1.0, 1.5, 2.0, 3.0, 5.0, 7.0, 10.0}) {
        const double k = kh / h;
        const float sigma = static_cast<float>(std::sqrt(gd * k * std::tanh(kh)));
        const wave_kin r = wavenumber_current(0.4f, h, 0.0f, 0.0f, sigma);
        EXPECT_NEAR(r.k * h / kh, 1.0, 0.008) << "kh " << kh;
        EXPECT_NEAR(r.cp, r.sigma_r / r.k, 1e-5f * r.cp);
    }
    // group to phase speed: 1/2 in deep water, 1 in shallow water
    const wave_kin deep = wavenumber_current(0.0f, 20.0f, 0.0f, 0.0f, 2.0f);
    EXPECT_NEAR(deep.cg / deep.cp, 0.5f, 0.002f);
    const wave_kin shallow = wavenumber_current(0.0f, 0.5f, 0.0f, 0.0f, 0.05f);
    EXPECT_NEAR(shallow.cg / shallow.cp, 1.0f, 0.002f);
}

TEST(WavenumberCurrent, OpposingCurrentGivesTheDopplerRoot) {
    const float sigma = 6.2831853f / 8.0f, h = 200.0f;
    const wave_kin still = wavenumber_current(0.0f, h, 0.0f, 0.0f, sigma);
    EXPECT_NEAR(still.k, 0.06291f, 2e-5f);
    const wave_kin r = wavenumber_current(0.0f, h, -1.0f, 0.0f, sigma);
    EXPECT_NEAR(r.k, 0.07560f, 2e-5f);
    EXPECT_NEAR(r.k, exact_k(sigma, h, -1.0), 1e-4 * r.k);
    // sigma_r = sigma - k.U
    EXPECT_NEAR(r.sigma_r, sigma + r.k, 1e-4f);
    EXPECT_NEAR(r.cp, r.sigma_r / r.k, 1e-4f);
}

// A current shifts the waves by k U cos(theta - alpha) in every direction:
// across the waves the wave number is the still-water root, at 70 degrees
// the Doppler root of U cos 70, and it turns smoothly with the current
// through 60 degrees (a first guess beyond 60 degrees stepped there by the
// dropped shift and the first guess's own error).
TEST(WavenumberCurrent, CurrentShiftsTheWavesSmoothlyInEveryDirection) {
    const float sigma = 0.9f, h = 8.0f, U = 0.8f;
    for (const double deg : {90.0, -90.0, 70.0, 110.0, 30.0}) {
        const float a = 0.2f + static_cast<float>(deg * M_PI / 180.0);
        const wave_kin r = wavenumber_current(0.2f, h, U * std::cos(a), U * std::sin(a), sigma);
        const double ud = U * std::cos(deg * M_PI / 180.0);
        EXPECT_NEAR(r.k, exact_k(sigma, h, ud), 1e-4 * r.k) << deg << " degrees";
        EXPECT_NEAR(r.sigma_r, sigma - r.k * ud, 1e-4f) << deg << " degrees";
        EXPECT_EQ(wavenumber_current_k(0.2f, h, U * std::cos(a), U * std::sin(a), sigma), r.k);
    }
    float last = 0.0f;
    for (int n = -10; n <= 10; ++n) {
        const float a = 0.2f + static_cast<float>((60.0 + 0.01 * n) * M_PI / 180.0);
        const float k = wavenumber_current(0.2f, h, U * std::cos(a), U * std::sin(a), sigma).k;
        if (n > -10) {
            EXPECT_NEAR(k, last, 2e-5f * k) << "60 + " << 0.01 * n << " degrees";
        }
        last = k;
    }
}

TEST(WavenumberCurrent, BlockingCurrentFallsBackToStillWaterWithAbsoluteFrequency) {
    const float sigma = 6.2831853f / 4.0f, h = 10.0f;
    const wave_kin r = wavenumber_current(0.0f, h, -5.0f, 0.0f, sigma);
    EXPECT_EQ(r.sigma_r, sigma);
    EXPECT_TRUE(r.blocked);
    const wave_kin still = wavenumber_current(0.0f, h, 0.0f, 0.0f, sigma);
    EXPECT_FALSE(still.blocked);
    EXPECT_EQ(r.k, still.k);
    EXPECT_FLOAT_EQ(r.cp, sigma / still.k);
    EXPECT_EQ(wavenumber_current_k(0.0f, h, -5.0f, 0.0f, sigma), still.k);
}

// At intermediate depth the root is that of the whole relation, tanh taken
// at the waves' own kh; in deep water just short of blocking (kh far above
// 30) too; blocking begins where no root is left, at U_d = -g / (4 sigma)
// in deep water.
TEST(WavenumberCurrent, OpposingCurrentAtEveryDepthGivesTheRootOfTheWholeRelation) {
    struct dcase {
        float T, h, ud;
    };
    for (const dcase c : {dcase{5.9f, 10.0f, -1.5f}, dcase{4.0f, 3.0f, -1.0f}, dcase{8.0f, 5.0f, 1.0f},
                          dcase{4.0f, 50.0f, -1.5f}}) {
        const float sigma = 6.2831853f / c.T;
        const wave_kin r = wavenumber_current(0.0f, c.h, c.ud, 0.0f, sigma);
        EXPECT_FALSE(r.blocked) << c.h;
        EXPECT_NEAR(r.k, exact_k(sigma, c.h, c.ud), 2e-4 * r.k) << c.h << ' ' << c.ud;
        EXPECT_NEAR(r.sigma_r, sigma - r.k * c.ud, 1e-3f * sigma) << c.h;
        EXPECT_NEAR(wavenumber_current_k(0.0f, c.h, c.ud, 0.0f, sigma) / r.k, 1.0f, 5e-5f) << c.h;
    }
    const float sigma = 6.2831853f / 4.0f;
    const float ub = -9.806f / (4.0f * sigma);
    EXPECT_FALSE(wavenumber_current(0.0f, 50.0f, 0.97f * ub, 0.0f, sigma).blocked);
    EXPECT_TRUE(wavenumber_current(0.0f, 50.0f, 1.03f * ub, 0.0f, sigma).blocked);
}

TEST(WavenumberCurrent, DepthLimits) {
    // the depth floor: shallow-water limit k = sigma / sqrt(g h)
    const wave_kin sh = wavenumber_current(0.0f, 0.01f, 0.0f, 0.0f, 0.5f);
    EXPECT_NEAR(sh.k * 0.01f, 0.5f * std::sqrt(0.01f / 9.806f), 1e-3f * sh.k * 0.01f);
    EXPECT_NEAR(sh.cp, std::sqrt(9.806f * 0.01f), 2e-3f * sh.cp);
    EXPECT_LT(sh.k * 0.01f, 0.02f);
    // kh above 10: the hyperbolic functions take 10, Cg -> Cp / 2
    const wave_kin dp = wavenumber_current(0.0f, 500.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_GT(dp.k * 500.0f, 10.0f);
    EXPECT_NEAR(dp.cg / dp.cp, 0.5f, 0.005f);
    EXPECT_NEAR(dp.cp, 9.806f / 1.0f, 0.01f);
}

// The wave number alone: exactly wavenumber_current's where no steps are
// taken, and within the steps' tolerance of its converged root elsewhere,
// over depths from 2 cm to 80 m, periods of 1 to 20 s and currents of up to
// 2.8 m/s from every side.
TEST(WavenumberCurrentK, AgreesWithTheFullRoutineWithinTheStepTolerance) {
    int stepped = 0;
    for (float h : {0.02f, 0.1f, 0.5f, 2.0f, 8.0f, 30.0f, 80.0f})
        for (float T : {1.0f, 3.0f, 8.0f, 20.0f})
            for (int a = 0; a < 24; ++a)
                for (float u : {-2.0f, -0.5f, 0.0f, 0.005f, 0.3f, 2.0f})
                    for (float v : {-1.0f, 0.0f, 0.2f}) {
                        const float theta = 0.2617994f * static_cast<float>(a);
                        const float sigma = 6.2831855f / T;
                        const wave_kin whole = wavenumber_current(theta, h, u, v, sigma);
                        const float full = whole.k;
                        // a point's guess worked out once gives every direction the same values
                        const wave_kin once =
                            wavenumber_current(theta, h, u, v, sigma, wave_first_guess(h, sigma));
                        EXPECT_EQ(once.k, whole.k);
                        EXPECT_EQ(once.cg, whole.cg);
                        EXPECT_EQ(once.sigma_r, whole.sigma_r);
                        const float k = wavenumber_current_k(theta, h, u, v, sigma);
                        const float k0 = wave_first_kh(h, sigma) / h;
                        const float speed = std::sqrt(u * u + v * v);
                        const float ud = u * std::cos(theta) + v * std::sin(theta);
                        if (speed < 0.01f) {
                            EXPECT_EQ(k, full) << h << ' ' << T << ' ' << theta << ' ' << u << ' ' << v;
                            EXPECT_EQ(k, k0);
                            continue;
                        }
                        ++stepped;
                        // where the full routine's steps ran out (it keeps k0),
                        // the root of F(k) = (k U_d - sigma)^2 - g k tanh(kh)
                        if (full == k0 && k != k0) {
                            const double t = std::tanh(std::fmin(k * h, 10.0f));
                            const double f = (k * ud - sigma) * (k * ud - sigma) - gd * k * t;
                            EXPECT_NEAR(f / (sigma * sigma), 0.0, 1e-4);
                            continue;
                        }
                        EXPECT_NEAR(k / full, 1.0f, 5e-5f)
                            << h << ' ' << T << ' ' << theta << ' ' << u << ' ' << v;
                    }
    EXPECT_GT(stepped, 1000);
}

// A following current lengthens the waves and an opposing one shortens them,
// to the Doppler root of linear theory.
TEST(WavenumberCurrentK, DopplerRootsOfFollowingAndOpposingCurrents) {
    const float h = 80.0f, sigma = 1.0f;  // kh above 6: tanh kh is tanh kh0
    const double still = exact_k(sigma, h, 0.0);
    for (float ud : {-0.6f, -0.3f, 0.3f, 0.6f}) {
        const float k = wavenumber_current_k(0.0f, h, ud, 0.0f, sigma);
        EXPECT_NEAR(k / exact_k(sigma, h, ud), 1.0, 1e-3) << ud;
        EXPECT_EQ(k<still, ud> 0.0f) << ud;
    }
}

// A point's directions solved in turn, each from the root of the one
// before (wave_point_kin), against the robust routine solved for each alone:
// over depths from 0.3 to 40 m, frequencies of 0.05 to 0.45 Hz and currents
// from strongly following to opposing beyond blocking, in bins of 5 degrees
// over a half plane and over the full circle, the same bins blocked and the
// wave number and speeds within 1e-6 (1e-5 just short of blocking, U_d + Cg
// below a fifth of Cg, where the float's rounding moves any root by more);
// each root satisfies sigma_r = sigma - k U_d and sigma_r^2 = g k tanh(kh).
// The table reaches blocking and roots just short of it.
TEST(WavePointKin, RootsOfEveryDirectionEqualTheRobustSolve) {
    int blocked = 0, near_blocking = 0, warm = 0;
    for (const float h : {0.3f, 2.0f, 8.0f, 40.0f})
        for (const float f : {0.05f, 0.1f, 0.2f, 0.3f, 0.45f})
            for (const float U : {0.02f, 0.4f, 1.2f, 2.5f})
                for (const float alpha : {0.0f, 0.7f, 2.0f, 3.14159265f})
                    for (const int nbins : {35, 72}) {
                        const float sigma = 6.2831853f * f;
                        const float u = U * std::cos(alpha), v = U * std::sin(alpha);
                        const float dth =
                            (nbins == 35 ? 3.14159265f : 6.2831853f) / static_cast<float>(nbins);
                        wave_point_kin point(h, u, v, sigma);
                        for (int k = 1; k <= nbins; ++k) {
                            const float theta = static_cast<float>(k) * dth - 1.5707963f;
                            const wave_kin r = point(theta);
                            const wave_kin ref = wavenumber_current(theta, h, u, v, sigma);
                            const auto where = [&] {
                                return ::testing::Message() << "h " << h << " f " << f << " U " << U
                                                            << " alpha " << alpha << " theta " << theta;
                            };
                            ASSERT_EQ(r.blocked, ref.blocked) << where();
                            // near blocking F' = -2 sigma_r (U_d + Cg) vanishes and the
                            // float's rounding of F moves any root by more
                            const double ud = u * std::cos(theta) + v * std::sin(theta);
                            const bool near = ud + ref.cg < 0.2 * ref.cg;
                            const float tol = near ? 1e-5f : 1e-6f;
                            EXPECT_NEAR(r.k / ref.k, 1.0f, tol) << where();
                            EXPECT_NEAR(r.sigma_r / ref.sigma_r, 1.0f, tol) << where();
                            EXPECT_NEAR(r.cp / ref.cp, 1.0f, tol) << where();
                            EXPECT_NEAR(r.cg / ref.cg, 1.0f, tol) << where();
                            if (r.blocked) {
                                ++blocked;
                                continue;
                            }
                            warm += r.k != ref.k;
                            near_blocking += near;
                            if (U < 0.01f || r.sigma_r == sigma) continue;
                            const double kh = std::fmin(static_cast<double>(r.k) * h, 10.0);
                            EXPECT_NEAR(r.sigma_r, sigma - r.k * ud, 2e-6 * (sigma + std::fabs(r.k * ud)))
                                << where();
                            EXPECT_NEAR(r.sigma_r * r.sigma_r / (gd * r.k * std::tanh(kh)), 1.0, 2e-6)
                                << where();
                        }
                    }
    EXPECT_GT(blocked, 0);
    EXPECT_GT(near_blocking, 0);
    EXPECT_GT(warm, 0);  // the warm starts were taken (and ended a bit off the robust path's last bit)
}

// Points solved side by side in the lanes of wave_lane_kin get, bit for
// bit, what each gets alone, whatever its lane and its neighbours (still
// water, a current that blocks some bins, a lane left idle), and a group
// that is not full leaves the values of its points as they are alone.
TEST(WaveLaneKin, EveryLaneGetsWhatItsPointGetsAlone) {
    struct point {
        float h, u, v;
    };
    const point pts[] = {{0.5f, 0.3f, -0.1f}, {3.0f, -1.4f, 0.2f}, {12.0f, 0.0f, 0.005f}, {6.0f, 0.8f, 0.8f},
                         {40.0f, -0.2f, 1.1f}, {1.2f, -0.9f, -0.6f}, {8.0f, 2.0f, 0.0f},  {2.5f, 0.05f, -0.3f},
                         {20.0f, -2.5f, 0.4f}};
    const int np = static_cast<int>(std::size(pts));
    for (const float f : {0.06f, 0.15f, 0.4f})
        for (int first = 0; first < np; ++first)
            for (const int m : {wave_lane_kin::width, 3}) {
                const float sigma = 6.2831853f * f;
                wave_lane_kin lanes_of;
                std::vector<wave_point_kin> alone;
                for (int c = 0; c < m; ++c) {
                    const point& p = pts[(first + c) % np];
                    lanes_of.set(c, p.h, p.u, p.v, sigma);
                    alone.emplace_back(p.h, p.u, p.v, sigma);
                }
                for (int k = 1; k <= 72; ++k) {
                    const float theta = static_cast<float>(k) * 0.0872665f - 3.1415927f;
                    wave_kin r[wave_lane_kin::width];
                    lanes_of(theta, std::cos(theta), std::sin(theta), r);
                    for (int c = 0; c < m; ++c) {
                        const wave_kin a = alone[static_cast<std::size_t>(c)](theta);
                        const auto where = [&] {
                            return ::testing::Message() << "f " << f << " point " << (first + c) % np << " lane "
                                                        << c << " theta " << theta;
                        };
                        ASSERT_EQ(r[c].k, a.k) << where();
                        ASSERT_EQ(r[c].cg, a.cg) << where();
                        ASSERT_EQ(r[c].cp, a.cp) << where();
                        ASSERT_EQ(r[c].sigma_r, a.sigma_r) << where();
                        ASSERT_EQ(r[c].blocked, a.blocked) << where();
                    }
                }
            }
}

class ColumnKinematics : public ::testing::Test {
protected:
    ColumnKinematics() : c_(4, 6, 3, 7, 5.0f) {}
    solver_case c_;
};

TEST_F(ColumnKinematics, FirstColumnUpwindFrequencyIsItsOwn) {
    c_.s.cell_u.fill(0.4f);
    c_.s.cell_v.fill(0.1f);
    wave_column_wavenum(c_.s, c_.grid(), 1, 1, 6, 2);
    for (int j = 1; j <= 6; ++j)
        for (int k = 1; k <= 7; ++k) EXPECT_EQ(c_.s.prev_sigma(j, k), c_.s.col_sigma(j, k));
    // later columns take the upwind cell's depth and current
    c_.depth_wl(1, 3) = 2.0f;
    c_.s.cell_u(1, 3) = -0.6f;
    wave_column_wavenum(c_.s, c_.grid(), 2, 1, 6, 2);
    const float sigma = 6.2831853f * c_.s.freq_bin[2];
    for (int k = 1; k <= 7; ++k) {
        const wave_kin up = wavenumber_current(c_.s.dir_angle[k], 2.0f, -0.6f, 0.1f, sigma);
        // (the bins of a point start from each other's roots: the same roots to the float's precision)
        EXPECT_NEAR(c_.s.prev_sigma(3, k), up.sigma_r, 1e-6f * up.sigma_r);
        const wave_kin here = wavenumber_current(c_.s.dir_angle[k], 5.0f, 0.4f, 0.1f, sigma);
        EXPECT_NEAR(c_.s.col_sigma(3, k), here.sigma_r, 1e-6f * here.sigma_r);
        EXPECT_NEAR(c_.s.kwav(3, 2, k), here.k, 1e-6f * here.k);
    }
}

TEST_F(ColumnKinematics, ReusedStillWaterResultIsBitIdenticalToPerBinCalls) {
    // a current below 0.01 m/s counts as none
    c_.s.cell_u.fill(0.004f);
    c_.s.cell_v.fill(-0.005f);
    c_.s.node_u.fill(0.006f);
    c_.s.node_v.fill(0.003f);
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 7; ++j) c_.s.node_depth(i, j) = 1.0f + 0.7f * i + 0.3f * j;
    for (int j = 1; j <= 6; ++j) c_.depth_wl(2, j) = 0.5f * j;
    wave_column_wavenum(c_.s, c_.grid(), 2, 1, 6, 3);
    const float freq = c_.s.freq_bin[3];
    wave_cell_celerity(c_.s, c_.grid(), 2, 1, 6, freq);
    const float sigma = 6.2831853f * freq;
    for (int k = 1; k <= 7; ++k) {
        for (int j = 1; j <= 6; ++j) {
            const wave_kin r = wavenumber_current(c_.s.dir_angle[k], std::fmax(c_.depth_wl(2, j), 0.01f),
                                                  0.004f, -0.005f, sigma);
            EXPECT_EQ(c_.s.kwav(j, 3, k), r.k);
            EXPECT_EQ(c_.s.col_sigma(j, k), r.sigma_r);
        }
        for (int b = 0; b <= 6; ++b)
            for (int line = 1; line <= 2; ++line) {
                const wave_kin r = wavenumber_current(c_.s.dir_angle[k], c_.s.node_depth(1 + line, 1 + b),
                                                      0.006f, 0.003f, sigma);
                EXPECT_EQ(c_.s.node_c(b + 1, line, k), r.cp);
                EXPECT_EQ(c_.s.node_cg(b + 1, line, k), r.cg);
            }
    }
}

TEST_F(ColumnKinematics, UniformDepthGivesEqualNodeLinesAndNoSlope) {
    wave_cell_celerity(c_.s, c_.grid(), 2, 2, 5, 0.1f);
    for (int k = 1; k <= 7; ++k)
        for (int b = 1; b <= 5; ++b) {
            EXPECT_EQ(c_.s.node_c(b, 1, k), c_.s.node_c(b, 2, k));
            EXPECT_EQ(c_.s.node_cg(b, 1, k), c_.s.node_cg(b, 2, k));
        }
    for (int b = 1; b <= 4; ++b) {
        EXPECT_EQ(c_.s.run_slope[b], 0.0f);
        EXPECT_EQ(c_.s.run_depth[b], 5.0f);
        // upwind period 8 s
        const wave_kin r = wavenumber_current(0.0f, 5.0f, 0.0f, 0.0f, 6.2831853f / 8.0f);
        EXPECT_EQ(c_.s.run_sigma[b], r.sigma_r);
        EXPECT_FLOAT_EQ(c_.s.run_wlen[b], 6.2831853f / r.k);
    }
}

TEST_F(ColumnKinematics, SlopeAlongTheCellDirectionAndStructuresFlat) {
    // depth falling by 1 m per column along +i
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 7; ++j) c_.s.node_depth(i, j) = 10.0f - static_cast<float>(i);
    for (int j = 1; j <= 6; ++j) c_.s.cell_dir[j] = 0.0f;
    c_.s.cell_dir[4] = 3.14159265f;  // travelling back towards deeper water
    c_.cell_type(2, 5) = 6;
    wave_cell_celerity(c_.s, c_.grid(), 2, 1, 6, 0.1f);
    EXPECT_NEAR(c_.s.run_slope[1], 0.1f, 1e-6f);  // 2 m over 20 m
    EXPECT_NEAR(c_.s.run_slope[4], -0.1f, 1e-6f);
    EXPECT_EQ(c_.s.run_slope[5], 0.0f);
    EXPECT_FLOAT_EQ(c_.s.run_depth[1], 7.5f);  // mean of the corners
    // first column: the record's peak period, or 1 s on a dry grid
    wave_cell_celerity(c_.s, c_.grid(), 1, 1, 6, 0.1f);
    const float s8 = wavenumber_current(0.0f, 8.5f, 0.0f, 0.0f, 6.2831853f / 8.0f).sigma_r;
    EXPECT_EQ(c_.s.run_sigma[1], s8);
}

TEST_F(ColumnKinematics, ReflectingCellsUseTheirOwnDepth) {
    c_.depth_wl(2, 3) = 3.0f;
    c_.cell_type(2, 3) = 4;
    wave_cell_celerity(c_.s, c_.grid(), 2, 1, 6, 0.1f);
    EXPECT_EQ(c_.s.run_depth[3], 5.0f);  // without forward reflection: the corner mean
    c_.s.fref_on = 1;
    wave_cell_celerity(c_.s, c_.grid(), 2, 1, 6, 0.1f);
    EXPECT_EQ(c_.s.run_depth[3], 3.0f);
    // backward reflection: a wet cell with a dry cell downwind
    c_.s.fref_on = 0;
    c_.s.bref_on = 1;
    c_.depth_wl(3, 4) = 0.0f;
    c_.depth_wl(2, 4) = 2.5f;
    wave_cell_celerity(c_.s, c_.grid(), 2, 1, 6, 0.1f);
    EXPECT_EQ(c_.s.run_depth[4], 2.5f);
}

}  // namespace
