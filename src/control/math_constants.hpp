#pragma once
// pi, its multiples and the degree/radian factors, one value each; no other
// file writes these numbers.
// - Float (the models' own arithmetic): pi_f, two_pi_f, half_pi_f,
//   quarter_pi_f, sqrt_two_pi_f, deg2rad_f, rad2deg_f. Each is the float nearest the exact value; deg2rad_f is the
//   same float as pi_f / 180.0f and two_pi_f the same as 2.0f * pi_f.
// - Double (projections, tides, geometry): pi_d, deg2rad_d, rad2deg_d.
// - deg2rad_interp_d: the degree factor to nine digits, in double.

namespace qel {

inline constexpr float pi_f = 3.14159265f;
inline constexpr float two_pi_f = 6.2831853f;
inline constexpr float half_pi_f = pi_f / 2.0f;
inline constexpr float quarter_pi_f = pi_f / 4.0f;
inline constexpr float sqrt_two_pi_f = 2.5066283f;  // sqrt(2 pi), of the normal density
inline constexpr float deg2rad_f = 0.017453292f;  // equals pi_f / 180.0f in float
inline constexpr float rad2deg_f = 57.29578f;

inline constexpr double pi_d = 3.14159265358979323846;
inline constexpr double deg2rad_d = pi_d / 180.0;  // 0.017453292519943295
inline constexpr double rad2deg_d = 180.0 / pi_d;  // 57.29577951308232

// The interpolation weights between the flow and wave grids (and of wind
// fields and points onto them) have always been built with this value.
inline constexpr double deg2rad_interp_d = 0.017453292;

static_assert(two_pi_f == 2.0f * pi_f);
static_assert(quarter_pi_f == 0.7853982f);
static_assert(deg2rad_f == pi_f / 180.0f);
static_assert(deg2rad_d == 0.017453292519943295);
static_assert(rad2deg_d == 57.29577951308232);

}  // namespace qel
