#pragma once
// The wind drag law and its companions, shared by every wind-stress
// computation of the flow and by the vertical current profiles.
namespace qel {

inline constexpr float default_dragfac = 0.4f;

// Drag coefficient of the wind speed U at 10 m (m/s):
//   U <= 30: Cd = (dragfac / (14.56 - 2 ln max(U, 0.01)))^2
//   U > 30:  Cd = max(0.00386 - 4e-5 U, 0.0015)
float wind_drag_coef(float U, float dragfac = default_dragfac);

// Power-law height correction (zref / max(z, 0.01))^p of a wind measured at z.
float wind_height_factor(float z, float zref = 10.0f, float p = 0.14285715f);

// Surface parameter exp(1 - 0.4/sqrt(Cd)) of the wind (wx, wy); the 0.4 is
// fixed whatever drag factor the run uses.
float wind_drag_z0(float wx, float wy);

// Height-dependent drag law (0.4 / (16.11 - 0.5 ln z - 2.48 ln U))^2.
float wind_drag_coef2(float U, float z);

// s for a <= b, e for a > c, linear between.
float lin_ramp(float a, float b, float c, float s, float e);

}  // namespace qel
