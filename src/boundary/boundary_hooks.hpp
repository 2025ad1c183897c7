#pragma once
// Boundary conditions of the implicit flow step, in the order the step
// calls them: the forcing of every open boundary brought to the step's time
// (bnd_update), the discharge of flux boundaries spread over their cells
// (flux_distribute) and their face fluxes (flux_face_fluxes), the conditions
// of the momentum systems (bound_uv) and of the pressure-correction system
// (bound_pp). A grid whose edges are all closed needs only bnd_init_closed.
#include "boundary/bnd_kinds.hpp"
#include "hydro/met_fields.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_op.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel {

// What the boundary conditions read of the other modules in one outer
// iteration: water properties and Coriolis, friction, wind and pressure,
// waves, the gradient operators, the run mode and the outer iteration.
struct bnd_step_env {
    const hydro_params& hp;
    const fric_params& fp;
    const fric_state& fr;
    const met_fields& met;
    const wave_forcing& waves;
    const der_state& ders;
    int run_mode = 2;
    int iter = 1;
};

// Fills the boundary lists of a closed basin: no open strings, and every
// face of an active cell toward a ghost cell is a closed edge (in cell and
// face order). The boundary records read from the cards are kept.
void bnd_init_closed(const grid_geom& g, bnd_state& bs);

// Brings the forcing of every boundary to the time fc.timehrs with the ramp
// fc.ramp (start of every attempt at a step): discharges qtotal, levels
// wsebnd and velocities ubnd, vbnd, each blended from its start value.
void bnd_update(const grid_geom& g, const flow_ctrl& fc, bnd_state& bs);

// The unramped water level that bnd_update gives cell c (1..nbcells) of a
// harmonic boundary at t hours of simulation time: offset plus the tidal
// sum with its nodal factors, equilibrium arguments, start offset and
// per-cell phases. Nothing of the record changes.
float bnd_harmonic_level(const bnd_tide& b, int c, float t, double start_hrs_of_year);
float bnd_harmonic_level(const bnd_tdbwse& b, int c, float t, double start_hrs_of_year);
float bnd_harmonic_level(const bnd_tdbwsevel& b, int c, float t, double start_hrs_of_year);
// The same with the wet flags of the cells, which the nested boundaries
// read to fill the gaps of their parent's solution (without them every
// boundary cell counts as wet).
void bnd_update(const grid_geom& g, const flow_ctrl& fc, const vec1<int>& iwet, bnd_state& bs);

// Start values of the ramp after a hot start: the state of each boundary
// cell. A dry cell (no water level) starts from its forcing at the restart
// time, never below its bed plus hmin.
void bnd_start_values(const grid_geom& g, const flow_ctrl& fc, float hmin, const flow_state& fs,
                      bnd_state& bs);

// Spreads the discharge of every flux boundary over its cells by the
// conveyance weight hk^convcoef / n and writes the ghost velocities and the
// boundary face fluxes; warns when the fluxes miss the discharge by more
// than 0.1 %.
void flux_distribute(const grid_geom& g, const fric_state& fr, bnd_state& bs, flow_state& fs);

// Sets the flux of the boundary face of every flux-boundary and cross-shore
// cell c from the ghost cell's velocity, iwet(c) ds hk (u(g) fnx + v(g) fny),
// with the opposite value on the ghost's side.
void flux_face_fluxes(const grid_geom& g, const bnd_state& bs, flow_state& fs);
// True when flux_face_fluxes has no face to set (no flux-boundary and no
// cross-shore string).
inline bool flux_face_fluxes_none(const bnd_state& bs) {
    return bnd_nflow_strings(bs) == 0;
}

// Boundary conditions of the two momentum systems: the open-boundary faces
// of every kind become explicit ghost values, dry cells get u = v = 0
// (sources 0, implicit coefficients -1), faces toward dry cells or closed
// edges carry no coefficient and, with wall friction, add the wall drag;
// cross-shore strings get their alongshore balance.
void bound_uv(const grid_geom& g, const bnd_step_env& env, bnd_state& bs, flow_state& fs);

// bound_uv in its three parts, for an assembly that forms the dry and wall
// rows in its own team_region: the open faces (bound_uv_open, nothing to do
// when bound_uv_open_none), then the rows, then the cross-shore strings
// (bound_uv_xshore). bound_uv_open runs on one thread; it reads and writes
// the sources, the face slots and the ghost velocities of the strings'
// cells only. bound_uv_rows_for is a team_for_nowait loop over the cells
// for a team_region body; each row writes only its own cell's sources and
// face slots, so it needs the coefficients of every face written before
// it, and it must follow the open faces.
bool bound_uv_open_none(const bnd_state& bs);
void bound_uv_open(const grid_geom& g, const bnd_step_env& env, bnd_state& bs, flow_state& fs);
void bound_uv_rows_for(const grid_geom& g, const bnd_step_env& env, flow_state& fs);
void bound_uv_xshore(const grid_geom& g, const bnd_step_env& env, bnd_state& bs, flow_state& fs);

// Boundary conditions of the pressure-correction system: dry cells follow
// their wet neighbours, flux faces are cut, water-level ghosts are held at
// g times the boundary level (corrected for the along-boundary forcing
// where switched on), cross-shore faces by the direction of their flux.
void bound_pp(const grid_geom& g, const bnd_step_env& env, bnd_state& bs, flow_state& fs);

// bound_pp in two parts: the dry rows (bound_pp_dry_rows on a team of their
// own, or bound_pp_dry_rows_for, a team_for_nowait loop over the cells for
// the assembly's team_region body once every face coefficient is written),
// then everything else (bound_pp_open). The dry rows write only the dry
// cell's own sources and face slots and read p.
void bound_pp_dry_rows(const grid_geom& g, flow_state& fs);
void bound_pp_dry_rows_for(const grid_geom& g, flow_state& fs);
void bound_pp_open(const grid_geom& g, const bnd_step_env& env, bnd_state& bs, flow_state& fs);

// Holds the ghost of every entry j of a water-level string at g level(j)
// through its pressure correction and moves it into the source of the cell.
void bnd_pp_wse(const grid_geom& g, int n, const vec1<int>& cells, const vec1<int>& faces,
                const vec1<float>& level, flow_state& fs);

// Forcing per unit water density (m^2/s^2) of cell c along x and y that the
// along-boundary balance g h d(eta)/ds = F carries: waves (radiation-stress
// forcing, the bed friction of the wave mass flux and bottom streaming),
// wind and the atmospheric-pressure gradient.
float bnd_force_x(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, int c);
float bnd_force_y(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, int c);

// level_out(i) = level_in(i) + the set-up of the forcing integrated along the
// string from its middle cell nbcells/2 (unchanged); a string of one cell
// is not corrected.
void bnd_wse_setup(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, int n,
                   const vec1<int>& cells, const vec1<int>& faces, const vec1<float>& level_in,
                   vec1<float>& level_out);

// Cross-shore strings: the velocity through the boundary from the alongshore
// balance of forcing, friction and mixing (bnd_xshore_uv, into xsu, xsv), and
// the level along the string from the first cell's level and the set-up of
// the forcing (bnd_xshore_pp, into xswse).
void bnd_xshore_uv(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, bnd_state& bs);
void bnd_xshore_pp(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, bnd_state& bs);
// bnd_xshore_pp of one string.
void bnd_xshore_levels(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, bnd_xshore& b);
// Whether face j of a cross-shore string is an outflow face: its flux leaves
// the cell, or the string's balance sends the water out through it (xsu,
// xsv along the outward normal above 0). An outflow face holds the string's
// level, with the velocities of the cell beyond it; only a face where both
// the flux and the balance bring water in takes the balance's velocity.
// Judged on the flux alone, a face whose balance sends the water out while
// the flow beside it barely comes in would take that outward velocity, turn
// to outflow, lose it and come in again: the outer iterations swing between
// the two and never settle (the forcing along a string changes abruptly
// where the wave grid covers only part of it, and with it the balance).
bool bnd_xshore_outflow(const grid_geom& g, const flow_state& fs, const bnd_xshore& b, int j);

}  // namespace qel
