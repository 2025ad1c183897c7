/*
 * Evaluates polynomial fits for water density and viscosity, along with the Coriolis parameter and
 * streamline curvature. Nothing is kept between calls, so they can come in any order. Both UNESCO
 * variants share one polynomial and differ in a single coefficient; only the per-cell Coriolis
 * routine writes to an argument.
 */
#include "hydro/water_properties.hpp"

#include <cmath>

#include "control/math_constants.hpp"
#include "control/team_region.hpp"

namespace qel {

namespace {

float dens_unesco_form(float t, float s, float c3) {
    const float t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t;
    const float rho0 =
        999.842594f + 6.793952e-2f * t - 9.095290e-3f * t2 + c3 * t3 - 1.120083e-6f * t4 + 6.536332e-9f * t5;
    const float a = 0.824493f - 4.0899e-3f * t + 7.6438e-5f * t2 - 8.2467e-7f * t3 + 5.3875e-9f * t4;
    const float b = -5.72466e-3f + 1.0227e-4f * t - 1.6546e-6f * t2;
    // The salinity terms vanish at s = 0, leaving rho0; s must not be negative, or the square root
    // gives NaN.
    return rho0 + a * s + b * s * std::sqrt(s) + 4.8314e-4f * s * s;
}

}  // namespace

float dens_seawater_unesco(float t, float s) {
    return dens_unesco_form(t, s, 1.001685e-4f);
}

float dens_seawater_unesco_b(float t, float s) {
    return dens_unesco_form(t, s, 1.00168e-4f);
}

float dens_seawater_eckart(float t, float s) {
    const float p0 = 5890.0f + 38.0f * t - 0.375f * t * t + 3.0f * s;
    return 1000.0f * p0 / (1779.5f + 11.25f * t - 0.0745f * t * t - (3.8f + 0.01f * t) * s + 0.698f * p0);
}

float dens_seawater_linear(float t, float s) {
    return 1028.14f - 0.0735f * t - 0.00469f * t * t + (0.802f - 0.002f * t) * (s - 35.0f);
}

float visc_kin_water(float t) {
    const float t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    return 1.0e-6f * (1.793f - 0.06149f * t + 0.001519f * t2 - 2.436e-5f * t3 + 1.773e-7f * t4);
}

float visc_dyn_seawater(float t, float s) {
    const float t2 = t * t, t3 = t2 * t;
    return 1.802863e-3f - 6.1086e-5f * t + 1.31419e-6f * t2 - 1.35576e-8f * t3 + 2.15123e-6f * s +
           3.59406e-11f * s * s;
}

float coriolis_param(float lat_deg) {
    return two_omega * std::sin(deg2rad_f * lat_deg);
}

void coriolis_cells(float lat0, float y0, const vec1<float>& y, vec1<float>& f) {
    const float f0 = two_omega * std::sin(deg2rad_f * lat0);
    // Dividing by the radius in metres means y and y0 must be in metres too.
    const float beta = two_omega * std::cos(deg2rad_f * lat0) / earth_radius;
    const int n = static_cast<int>(y.size());
    each_cell(1, n, work_kind::light_cells, [&](int i) { f(i) = f0 + beta * (y(i) - y0); });
}

float streamline_curv(float u, float v, float s, float a4, float a5, float a6, float a7) {
    // The floor on s caps r at 1000, so still water gives zero curvature instead of a division by
    // zero.
    const float r = 1.0f / std::sqrt(s > 1.0e-6f ? s : 1.0e-6f);
    // Counterclockwise turning is positive: u = 0, v = 2, a5 = -1, a6 = 1, s = 4 gives 4 * 0.125 =
    // 0.5, a radius of 2 m.
    return (u * u * a6 + u * v * (a7 - a4) - v * v * a5) * (r * r * r);
}

}  // namespace qel
