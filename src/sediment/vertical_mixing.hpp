#pragma once
// Vertical mixing of the suspended sediment for the transport formulas other
// than LUND-VARL (which sets its own diffusivity): a vertical eddy viscosity
// per cell from the bed shear stress and the friction velocity at the water
// surface, divided by the Schmidt number.
//
// The eddy viscosity is the depth mean of the parabolic profile
// kappa u* z (1 - z/h), driven at the bed by u*b = sqrt(taub/rhow) and at the
// surface by u*s:
//
//   nu = (kappa/6) (u*b + u*s) h + nu0,   kappa = 0.4, nu0 = 1e-6 m^2/s,
//
// in the general form (c_cel sqrt(g h) + c_shear (u*b + u*s)) h + nu0 with
// c_cel = 0 and c_shear = kappa/6. The surface stress has a wave-breaking
// part (roller and wave dissipation) and a wind part; the wind stresses of
// the meteorological forcing are kinematic and are taken times rhow here.
#include "forcing/met_state.hpp"
#include "sediment/cell_stage.hpp"
#include "sediment/sed_flow_env.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"
#include "steering/roller.hpp"

namespace qel {

// Coefficients of the vertical eddy viscosity and the surface stress.
struct q3d_params {
    float q3d_visc_base = 1.0e-6f;       // background eddy viscosity nu0 (m^2/s)
    float q3d_visc_cel = 0.0f;           // coefficient of the celerity term sqrt(g h) h
    float q3d_visc_shear = 0.4f / 6.0f;  // coefficient of (u*b + u*s) h: kappa/6
    float q3d_visc_eff = 1.0f;           // factor of the wave-breaking surface stress
};

// What the surface stress of a cell reads.
struct q3d_env {
    sed_flow_env e;          // depth, current, transport velocity, waves, run mode
    const met_state& met;    // wind curves and fields, reference frame
    const roller_ctrl& rol;  // rol_eff_coef, rol_diss_coef
    q3d_params qp{};
};

// Surface shear stress (tau_x, tau_y) of cell i in grid axes (Pa) and the
// surface friction velocity u*s = sqrt(|tau|/rhow), which is returned.
//   wave part (run modes 3 to 5): s = c_eff D (1/sqrt(g h)) (Hrms/2)/h along
//     the mean wave direction, D = g e beta E_r + (1 - e) D_w with the roller
//     energy E_r, the roller's efficiency e and dissipation coefficient beta
//     and the wave dissipation D_w;
//   wind part: Eulerian frame, the curve stress if wind curves are on, else
//     the gridded field's; Lagrangian frame, (W - u + us) wndcoef/area with
//     the curve wind W, else the gridded wind. Both times rhow.
float q3d_surface_stress(const q3d_env& q, int i, float& taux, float& tauy);

// Vertical eddy viscosity (m^2/s) at depth h under the bed shear stress
// taub (Pa) and the surface friction velocity ustar_s (m/s).
float q3d_eddy_visc(const q3d_params& qp, float h, float taub, float ustar_s, float rhow);

// epsvk(i, k) = nu(i)/schmidt for every active cell i and class k. Dry
// cells are evaluated like wet ones, at their minimum depth.
void sed_vertical_mixing(const q3d_env& q, const sed_params& sp, sed_state& ss);
// sed_vertical_mixing as a stage of the step's cell-local sequence.
sed_cell_stage vertical_mixing_stage(const q3d_env& q, const sed_params& sp, sed_state& ss);

}  // namespace qel
