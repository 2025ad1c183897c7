#pragma once
// Density and viscosity of water and sea water, the Coriolis parameter and
// the curvature of streamlines. Pure single-precision functions of the water
// temperature T (deg C) and salinity S (ppt); densities in kg/m^3.
#include "control/array1.hpp"

namespace qel {

// The temperatures the equations of state below are made for (deg C): sea
// water at its freezing point to 40 C, at salinities from 0 ppt.
inline constexpr float water_temperature_min = -2.0f;
inline constexpr float water_temperature_max = 40.0f;

// One-atmosphere international equation of state of sea water (UNESCO 1981).
float dens_seawater_unesco(float t, float s);
// The same with the T^3 coefficient of the pure-water density 1.00168e-4.
float dens_seawater_unesco_b(float t, float s);
// Eckart (1958) equation of state at one atmosphere.
float dens_seawater_eckart(float t, float s);
// Linearised density about 35 ppt.
float dens_seawater_linear(float t, float s);
// Kinematic viscosity of fresh water (m^2/s).
float visc_kin_water(float t);
// Dynamic viscosity of sea water (Pa s).
float visc_dyn_seawater(float t, float s);

// Twice the Earth's angular velocity (1/s), Earth radius (m).
inline constexpr float two_omega = 1.4544411e-4f;
inline constexpr float earth_radius = 6.371e6f;

// Coriolis parameter 2 Omega sin(latitude), latitude in degrees.
float coriolis_param(float lat_deg);
// Beta-plane Coriolis parameter of every cell: f0 + beta (y - y0), f0 and
// beta taken at latitude lat0; f must have as many entries as y.
void coriolis_cells(float lat0, float y0, const vec1<float>& y, vec1<float>& f);

// Streamline curvature (1/m) from the velocity (u, v), s = u^2 + v^2 and the
// velocity gradients a4 = du/dx, a5 = du/dy, a6 = dv/dx, a7 = dv/dy.
float streamline_curv(float u, float v, float s, float a4, float a5, float a6, float a7);

}  // namespace qel
