// An inflow of salinity S0 into fresh water along a straight channel with a
// uniform current U: the front moves with the current and spreads as the
// analytic solution of the advection-diffusion equation,
//   S/S0 = 1/2 [erfc((x - U t) / (2 sqrt(K t))) + exp(U x / K) erfc((x + U t) / (2 sqrt(K t)))],
// with K the physical diffusivity plus the numerical diffusivity of the
// implicit upwind scheme, U dx / 2 + U^2 dt / 2.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sal_test_support.hpp"

namespace qel {
namespace {

using saltest::console_capture;
using saltest::diag_scope;
using saltest::sal_case;

constexpr float s0 = 10.0f;    // inflow salinity (ppt)
constexpr float u = 0.5f;      // current (m/s)
constexpr float dx = 10.0f;    // cell size (m)
constexpr float dt = 10.0f;    // time step (s)
constexpr float kphys = 5.0f;  // eddy viscosity / Schmidt number (m^2/s)
constexpr int nx = 200;
constexpr int nsteps = 200;  // front at U t = 1000 m

// The channel after nsteps with advection scheme `scheme`.
std::vector<float> front(int scheme) {
    sal_case c(testgrid::cart_grid({.nx = nx, .ny = 1, .dx = dx, .dy = dx, .defaults = true}), 2.0f, dt);
    c.ctrl.advection_scheme = scheme;
    c.fill(0.0f);
    c.uniform_current(u, 0.0f);
    c.visk.fill(kphys);
    c.side_boundary(4, s0, 0.0f);    // inflow: series value s0 over a start salinity 0
    c.side_boundary(2, 0.0f, 0.0f);  // outflow
    diag_scope log;
    console_capture out;
    for (int n = 0; n < nsteps; ++n) c.step();
    std::vector<float> s(nx);
    for (int i = 1; i <= nx; ++i) s[static_cast<std::size_t>(i - 1)] = c.ss.sal(i);
    return s;
}

// Position (m from the inflow face) where the profile first falls below v.
double crossing(const std::vector<float>& s, float v) {
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] >= v && s[i] < v)
            return (static_cast<double>(i) - 0.5 + (s[i - 1] - v) / (s[i - 1] - s[i])) * dx;
    return -1.0;
}

TEST(SalinityFront, UpwindFrontFollowsTheAnalyticSolution) {
    const std::vector<float> s = front(1);
    const double t = nsteps * dt;
    const double k = kphys + u * dx / 2.0 + u * u * dt / 2.0;
    const double w = 2.0 * std::sqrt(k * t);
    double worst = 0.0;
    for (int i = 1; i <= nx; ++i) {
        const double x = (i - 0.5) * dx;
        const double exact =
            0.5 * s0 * (std::erfc((x - u * t) / w) + std::exp(u * x / k) * std::erfc((x + u * t) / w));
        worst = std::max(worst, std::fabs(s[static_cast<std::size_t>(i - 1)] - exact));
        // Upwind is bounded by the inflow and the fresh water.
        EXPECT_GE(s[static_cast<std::size_t>(i - 1)], -1.0e-4f) << i;
        EXPECT_LE(s[static_cast<std::size_t>(i - 1)], s0 + 1.0e-4f) << i;
    }
    EXPECT_LT(worst, 0.03 * s0);
    EXPECT_NEAR(crossing(s, 0.5f * s0), u * t, dx);
}

TEST(SalinityFront, HlpaFrontIsNoWiderThanTheUpwindOne) {
    const std::vector<float> up = front(1), hlpa = front(5);
    const double wup = crossing(up, 0.1f * s0) - crossing(up, 0.9f * s0);
    const double whlpa = crossing(hlpa, 0.1f * s0) - crossing(hlpa, 0.9f * s0);
    ASSERT_GT(wup, 0.0);
    ASSERT_GT(whlpa, 0.0);
    EXPECT_LE(whlpa, wup);
    EXPECT_NEAR(crossing(hlpa, 0.5f * s0), u * nsteps * dt, dx);
}

}  // namespace
}  // namespace qel
