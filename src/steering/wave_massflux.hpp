#pragma once
// The wave stress forcing on the wave grid corrected for the momentum flux
// of the waves' mass-flux velocity (wave mass flux on). Per wave cell
//   U = E / (rho_w h c) (cos, sin),  E = rho_w g H^2 / 16,  c = L / T,
// with the wave number of the cell's depth, current and direction; then at
// every interior cell the centred divergence of h U U is taken from the
// forcing:
//   Fx -= d(h Ux Ux)/dx + d(h Ux Uy)/dy,  Fy -= d(h Ux Uy)/dx + d(h Uy Uy)/dy.
// Cells shallower than 0.01 m or with waves lower than 1e-4 m carry no flux;
// the cells of the first and last column and row keep their forcing.
// Directions, currents and index differences are all in the axes of the wave
// model's input grid.
//
// dx2 (wave_ni) and dy2 (wave_nj) are the centred spacings of the wave cells:
// x(i+1) - x(i-1) inside, one-sided at the two ends.
//
// wave_rs_wgrid and wave_diss_wgrid recompute the forcing and the breaking
// dissipation from linear theory on the same grid; no step of the run calls
// them. Their differences are taken at every cell, one-sided at the edges.
#include "control/array1.hpp"
#include "steering/steer_records.hpp"

namespace qel {

void wave_massflux_wgrid(float rhow, const vec1<float>& dx2, const vec1<float>& dy2, wave_wgrid& wg);

// wavestrx_wg, wavestry_wg = -div S / rho_w with Sxx = E (n (cos^2 + 1) - 1/2),
// Syy = E (n (sin^2 + 1) - 1/2), Sxy = E n sin cos, n = 1/2 + kh / sinh 2kh
// (kh capped at 10); S = 0 on cells shallower than 0.01 m.
void wave_rs_wgrid(float rhow, const vec1<float>& dx2, const vec1<float>& dy2, wave_wgrid& wg);

// wdiss_wg = |dF/dx + dF/dy| wbrkind_wg with the energy flux F = c n E
// (kh not capped); F = 0 on cells shallower than 0.01 m.
void wave_diss_wgrid(float rhow, const vec1<float>& dx2, const vec1<float>& dy2, wave_wgrid& wg);

}  // namespace qel
