// The column solve against linear theory, one column at a time: a narrow
// spectrum (one frequency bin, one direction bin) without wind, friction,
// mud or breaking.
#include <gtest/gtest.h>

#include <cmath>

#include "column_fixture.hpp"

namespace {

using namespace qel;
using qel::wavetest::column_case;

constexpr int nd = 35;       // 5-degree bins
constexpr int knorm = 18;    // the bin along +i
constexpr float e0 = 0.05f;  // m2

// Sum over the cells and bins of E cos(theta) of the column.
float flux_sum(wave_solver_state& s, float cg) {
    float sum = 0.0f;
    for (int j = 1; j <= s.ncells_col; ++j)
        for (int k = 1; k <= nd; ++k) sum += s.col_spectrum(j, 1, k) * cg * s.dir_cos[k];
    return sum;
}

TEST(ColumnPhysics, FlatBedCarriesTheEnergyFluxAndStaysUniform) {
    for (int isolv : {0, 1, 2}) {
        column_case c(6, 12, 1, nd, 10.0f);
        c.s().freq_bin[1] = 0.1f;
        c.o.isolv = isolv;
        c.depths([](int) { return 10.0f; });
        c.boundary(1, knorm, e0);
        const float cg = wavenumber_still(10.0f, 6.2831853f * 0.1f).cg;
        float in = 0.0f;
        c.march(6, [&](int i) {
            const float f = flux_sum(c.s(), cg);
            if (i > 1) {
                EXPECT_NEAR(f / in, 1.0f, 0.005f) << "isolv " << isolv << " column " << i;
            }
            in = f;
            float lo = 1e9f, hi = 0.0f;
            for (int j = 1; j <= c.ncells; ++j) {
                lo = std::min(lo, c.s().col_energy[j]);
                hi = std::max(hi, c.s().col_energy[j]);
            }
            // uniform within the point solvers' tolerance (1e-3)
            EXPECT_LE(hi - lo, 1.0e-3f * hi) << "isolv " << isolv << " column " << i;
        });
    }
}

TEST(ColumnPhysics, DepthStepShoalsByTheGroupSpeedRatio) {
    column_case c(10, 8, 1, nd, 10.0f);
    c.s().freq_bin[1] = 0.1f;  // T 10 s
    c.depths([](int i) { return i <= 4 ? 10.0f : 5.0f; });
    c.boundary(1, knorm, e0);
    float before = 0.0f, after = 0.0f;
    c.march(7, [&](int i) {
        if (i == 3) before = c.s().col_energy[4];
        if (i == 7) after = c.s().col_energy[4];
    });
    const float sigma = 6.2831853f * 0.1f;
    // exact linear dispersion by Newton iteration in double
    auto cg_exact = [sigma](double h) {
        double k = sigma * sigma / 9.806;
        for (int n = 0; n < 50; ++n) {
            const double f = 9.806 * k * std::tanh(k * h) - sigma * sigma;
            const double df = 9.806 * (std::tanh(k * h) + k * h / (std::cosh(k * h) * std::cosh(k * h)));
            k -= f / df;
        }
        const double cp = sigma / k;
        return cp * (0.5 + k * h / std::sinh(2.0 * k * h));
    };
    EXPECT_NEAR(after / before, cg_exact(10.0) / cg_exact(5.0), 0.015 * cg_exact(10.0) / cg_exact(5.0));
    EXPECT_GT(after / before, 1.0f);
}

TEST(ColumnPhysics, FollowingCurrentKeepsTheActionFlux) {
    const int ncols = 21;
    column_case c(ncols, 6, 1, nd, 100.0f);
    c.s().freq_bin[1] = 0.2f;  // T 5 s in 100 m: deep water
    c.depths([](int) { return 100.0f; });
    auto u = [](int i) { return 0.5f * static_cast<float>(i - 1) / static_cast<float>(ncols - 1); };
    c.current(u);
    c.boundary(1, knorm, e0);
    const float sigma = 6.2831853f * 0.2f;
    // (U + Cg) E / sigma_r at the middle cell
    auto action_flux = [&](int i) {
        const wave_kin w = wavenumber_current(0.0f, 100.0f, u(i), 0.0f, sigma);
        float e = 0.0f;
        for (int k = 1; k <= nd; ++k) e += c.s().col_spectrum(3, 1, k) * c.s().dir_cos[k];
        return (u(i) + w.cg) * e / w.sigma_r;
    };
    float first = 0.0f, last = 0.0f;
    c.march(ncols, [&](int i) {
        if (i == 1) first = action_flux(1);
        if (i == ncols) last = action_flux(ncols);
    });
    EXPECT_NEAR(last / first, 1.0f, 0.02f);
    // the current stretches the waves: energy falls along the march
    EXPECT_LT(c.s().col_energy[3], 0.95f * e0);
}

}  // namespace
