/*
 * Computes wave-driven forcing and dissipation on the wave grid as divergences of cell fluxes.
 * Each routine works in two passes: the first fills a flux for every cell, the second differences
 * neighbouring cells, so the first must be complete before the second starts. The flux arrays of
 * wave_wgrid are shared scratch that each routine overwrites. wave_massflux_wgrid subtracts from
 * the forcing already present, whereas wave_rs_wgrid replaces it and would wipe out an earlier
 * correction.
 */
#include "steering/wave_massflux.hpp"

#include <algorithm>
#include <cmath>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/team_region.hpp"
#include "wave/wave_number.hpp"

namespace qel {

namespace {

constexpr float g16 = flow_grav / 16.0f;  // g/16
constexpr float min_depth = 0.01f;
constexpr float min_height = 1.0e-4f;

// An array of the right shape keeps its old values, so the first pass has to write every cell,
// zeros included.
void size_like(mat1<float>& w, const mat1<float>& a) {
    if (w.size1() != a.size1() || w.size2() != a.size2()) w.resize(a.size1(), a.size2(), 0.0f);
}

// Wave number of wave cell (i, j): its depth d, current and direction.
float cell_wavenumber(const wave_wgrid& wg, int i, int j, float d) {
    // Only the ratio of the components matters to the angle, but the flux formulas use them
    // directly and need a unit vector. The period must be above 0, as sigma divides by it.
    const float theta = std::atan2(wg.wunity_wg(i, j), wg.wunitx_wg(i, j));
    const float sigma = two_pi_f / wg.wper_wg(i, j);
    return wavenumber_current(theta, d, wg.u_wg(i, j), wg.v_wg(i, j), sigma).k;
}

// d(ax)/dx + d(ay)/dy at (i, j) with neighbour indices clamped to the grid.
float clamped_div(const mat1<float>& ax, const mat1<float>& ay, const vec1<float>& dx2,
                  const vec1<float>& dy2, int i, int j, int ni, int nj) {
    // At i = 1 the index im stays 1, so the difference spans one spacing, which matches the
    // one-sided dx2 there. On a uniform 10 m grid dx2 is 10 at the ends and 20 inside.
    const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
    const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
    return (ax(ip, j) - ax(im, j)) / dx2(i) + (ay(i, jp) - ay(i, jm)) / dy2(j);
}

}  // namespace

// A second call on the same forcing would subtract the correction twice.
void wave_massflux_wgrid(float rhow, const vec1<float>& dx2, const vec1<float>& dy2, wave_wgrid& wg) {
    const int ni = static_cast<int>(wg.whgt_wg.size1()), nj = static_cast<int>(wg.whgt_wg.size2());
    mat1<float>& fxx = wg.flux_xx;
    mat1<float>& fxy = wg.flux_xy;
    mat1<float>& fyy = wg.flux_yy;
    for (mat1<float>* a : {&fxx, &fxy, &fyy}) size_like(*a, wg.whgt_wg);
    const loop_work cells{static_cast<long>(ni) * nj, work_kind::heavy_cells};
    // Phase 1: the flux h U U of every cell
    each_cell(1, nj, cells, [&](int j) {
        for (int i = 1; i <= ni; ++i) {
            const float d = wg.htot_wg(i, j), H = wg.whgt_wg(i, j);
            // Tested before the wave number is computed, which keeps the division by c and d below
            // away from dry cells.
            if (d < min_depth || H < min_height) {
                fxx(i, j) = fxy(i, j) = fyy(i, j) = 0.0f;
                continue;
            }
            const float k = cell_wavenumber(wg, i, j, d);
            // E = rho g H^2/16, c = (2 pi / k) / T, U = E / (c d rho) (cos, sin)
            const float E = g16 * H * H * rhow;
            const float c = two_pi_f / k / wg.wper_wg(i, j);
            // The density in E cancels, leaving U = g H^2 / (16 c d): H = 1, d = 2, c = 4 and g =
            // 9.81 give about 0.077 m/s. The flux d U U is thus per unit density, like the forcing
            // it is taken from.
            const float ux = wg.wunitx_wg(i, j) * E / (c * d * rhow);
            const float uy = wg.wunity_wg(i, j) * E / (c * d * rhow);
            fxx(i, j) = d * ux * ux;
            fxy(i, j) = d * ux * uy;
            fyy(i, j) = d * uy * uy;
        }
    });
    // Phase 2: F -= div(h U U) at the interior cells
    if (ni < 3 || nj < 3) return;
    each_cell(2, nj - 1, cells, [&](int j) {
        for (int i = 2; i <= ni - 1; ++i) {
            wg.wavestrx_wg(i, j) -=
                (fxx(i + 1, j) - fxx(i - 1, j)) / dx2(i) + (fxy(i, j + 1) - fxy(i, j - 1)) / dy2(j);
            wg.wavestry_wg(i, j) -=
                (fxy(i + 1, j) - fxy(i - 1, j)) / dx2(i) + (fyy(i, j + 1) - fyy(i, j - 1)) / dy2(j);
        }
    });
}

void wave_rs_wgrid(float rhow, const vec1<float>& dx2, const vec1<float>& dy2, wave_wgrid& wg) {
    const int ni = static_cast<int>(wg.whgt_wg.size1()), nj = static_cast<int>(wg.whgt_wg.size2());
    mat1<float>& sxx = wg.flux_xx;
    mat1<float>& sxy = wg.flux_xy;
    mat1<float>& syy = wg.flux_yy;
    for (mat1<float>* a : {&sxx, &sxy, &syy}) size_like(*a, wg.whgt_wg);
    const loop_work cells{static_cast<long>(ni) * nj, work_kind::heavy_cells};
    each_cell(1, nj, cells, [&](int j) {
        for (int i = 1; i <= ni; ++i) {
            const float d = wg.htot_wg(i, j), H = wg.whgt_wg(i, j);
            if (d < min_depth) {
                sxx(i, j) = sxy(i, j) = syy(i, j) = 0.0f;
                continue;
            }
            // n = 1/2 + kh / sinh 2kh, E = rho g H^2 / 16
            const float kh = std::fmin(d * cell_wavenumber(wg, i, j, d), 10.0f);
            const float n = 0.5f + kh / std::sinh(2.0f * kh);
            const float E = g16 * H * H * rhow;
            const float cs = wg.wunitx_wg(i, j), sn = wg.wunity_wg(i, j);
            // In shallow water n tends to 1: waves along x then give Sxx = 1.5 E, Syy = 0.5 E and
            // Sxy = 0.
            sxx(i, j) = E * (n * (cs * cs + 1.0f) - 0.5f);
            syy(i, j) = E * (n * (sn * sn + 1.0f) - 0.5f);
            sxy(i, j) = E * n * sn * cs;
        }
    });
    // F = -div S / rho
    each_cell(1, nj, cells, [&](int j) {
        for (int i = 1; i <= ni; ++i) {
            // E carries the density, so it is divided out here to give forcing per unit density.
            wg.wavestrx_wg(i, j) = -clamped_div(sxx, sxy, dx2, dy2, i, j, ni, nj) / rhow;
            wg.wavestry_wg(i, j) = -clamped_div(sxy, syy, dx2, dy2, i, j, ni, nj) / rhow;
        }
    });
}

void wave_diss_wgrid(float rhow, const vec1<float>& dx2, const vec1<float>& dy2, wave_wgrid& wg) {
    const int ni = static_cast<int>(wg.whgt_wg.size1()), nj = static_cast<int>(wg.whgt_wg.size2());
    mat1<float>& flux = wg.flux_xx;
    size_like(flux, wg.whgt_wg);
    const loop_work cells{static_cast<long>(ni) * nj, work_kind::heavy_cells};
    each_cell(1, nj, cells, [&](int j) {
        for (int i = 1; i <= ni; ++i) {
            const float d = wg.htot_wg(i, j), H = wg.whgt_wg(i, j);
            if (d < min_depth) {
                flux(i, j) = 0.0f;
                continue;
            }
            // F = c n E, c = (2 pi / k) / T, n = 1/2 + kh / sinh 2kh
            const float k = cell_wavenumber(wg, i, j, d);
            const float kh = d * k;
            // For large kh the sinh overflows to infinity in single precision, the quotient
            // becomes 0 and n is 1/2.
            const float n = 0.5f + kh / std::sinh(2.0f * kh);
            const float c = two_pi_f / k / wg.wper_wg(i, j);
            flux(i, j) = c * n * g16 * H * H * rhow;
        }
    });
    each_cell(1, nj, cells, [&](int j) {
        // The density stays in the flux, so the result is in W/m^2. The absolute value drops the
        // sign of the flux change, and an indicator of 0 clears the cell.
        for (int i = 1; i <= ni; ++i)
            wg.wdiss_wg(i, j) =
                std::fabs(clamped_div(flux, flux, dx2, dy2, i, j, ni, nj)) * wg.wbrkind_wg(i, j);
    });
}

}  // namespace qel
