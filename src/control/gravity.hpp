#pragma once
// Gravitational acceleration, one value per model (m/s2). Each model keeps
// the value its equations were written with:
// - the flow model, and everything that works on its grid and time step
//   (bed friction, structures, sediment, salinity, the flow side of the
//   steering, the flow's outputs): 9.81;
// - the spectral wave model: 9.806.
// Every use takes its model's value from here; no other file writes either
// number. The flow model holds the pressure p = g eta, so flow_grav_inv
// turns a pressure into a level.

namespace qel {

inline constexpr double flow_grav_dbl = 9.81;  // the flow model's g where it computes in double
inline constexpr float flow_grav = static_cast<float>(flow_grav_dbl);
inline constexpr float flow_grav_inv = 1.0f / flow_grav;  // 0.101936795f

inline constexpr float wave_grav = 9.806f;  // the wave model's g

}  // namespace qel
