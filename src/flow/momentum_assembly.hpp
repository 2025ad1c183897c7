#pragma once
// Assembly of the depth-averaged u and v momentum equations in the linear
// cell form: neighbour coefficients acoef shared by both components,
// explicit sources su (u) and sv (v), one implicit coefficient sp. Every
// term is integrated over the cell and carries the depth (m^4/s^2).
#include "boundary/boundary_hooks.hpp"
#include "control/run_control.hpp"
#include "flow/conv_functions.hpp"
#include "flow/deferred_correction.hpp"
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/interp_state.hpp"

namespace qel {

// Terms constant over a time step, once per step before the outer
// iterations: the time derivative with the old levels (two- or three-level
// scheme), the wave forcing (runs with waves whose forcing fields are
// present), the Eulerian wind stress, and the storage parts of the
// pressure-correction equation. Fills su0, sv0, sp0, sp0p, su0p of cells
// 1..ncells. wavestrx, wavestry: the wave forcing per unit area over the
// water density (m^2/s^2) of the wave fields on the flow grid; empty arrays
// mean no waves.
void flow_srcsnk_static(const grid_geom& g, const flow_ctrl& fc, const run_control& rc, const met_state& met,
                        const vec1<float>& wavestrx, const vec1<float>& wavestry, flow_state& fs);

// Momentum equations of one outer iteration from the step-constant terms
// and the current iterate: Coriolis and the water-level gradient
// (explicit), bottom friction (implicit, coefficient written to
// fric.fric_term), convection and diffusion through the neighbour
// coefficients conv(D, F) with D = visk hk dsxy (conv one of the five
// functions conv_for_momentum returns), the Lagrangian wind stress,
// the friction relative to the wave mass flux and the atmospheric-pressure
// gradient. Writes su, sv, sp and acoef of cells 1..ncells.
void coeffsourcesink_uv(const grid_geom& g, const hydro_params& hp, const run_control& rc,
                        const met_state& met, fric_state& fric, flow_state& fs, conv_fn conv);

// The two momentum systems of an outer iteration: coeffsourcesink_uv, the
// deferred correction of advection scheme `scheme` (defcor_momentum) and
// the boundary conditions (bound_uv), the same values as the three calls
// one after the other. Without open faces that take their condition before
// the dry and wall rows, and with no correction or the offset correction
// on a grid of polygonal cells only, they run in one team_region.
void momentum_systems(const grid_geom& g, const hydro_params& hp, const run_control& rc,
                      const met_state& met, fric_state& fric, conv_fn conv, int scheme,
                      const interp_state& is, deferred_state& dst, const bnd_step_env& env, bnd_state& bs,
                      flow_state& fs);

}  // namespace qel
