#pragma once
// Continuity of an accepted step.
//
// Every outer iteration ends with a pressure correction that moves the
// levels and the face fluxes together. Two of its parts do not reach the
// end of the step:
//   - the pressure correction holds the level of a water-level boundary in
//     the string's ghost cells and moves the boundary face out of its
//     system: the level of a boundary cell and the fluxes of its inner faces
//     are corrected, while the discharge through its boundary face follows
//     only at the next iteration, when the face fluxes are formed again
//     from the velocities. The boundary holds the level, the storage follows
//     the tide, and the discharge lags by the last correction;
//   - the linear solve of the last correction is not exact, and what it
//     leaves of each cell's imbalance stays in the cell. The residual norms
//     do not bound it: the pressure correction's divides each cell's
//     imbalance by the sum of its face coefficients, which at long steps or
//     in fast throughflow dwarf the storage term, and single precision
//     cannot resolve a correction of the whole water body at long steps, so
//     that residuals that meet their targets (or have stalled, or stopped
//     falling) may leave much of a step's water unaccounted for.
// So that the cells keep their water (and the salt and sediment that ride
// on the fluxes), every accepted step, whatever ended its iterations, is
// closed in two moves:
//   1. the open face of a wet cell on a water-level string takes the
//      discharge the cell's storage asks (the level is the one the boundary
//      holds, the face flux the one that lags), F_open = F_open - r;
//   2. every wet cell stores the water its faces brought, its level moves
//      by -r dt / (A s t0) (the fluxes are what the momentum and the last
//      correction give; a cell holds the sum of what they carried).
// The moves of move 2 tell how far the step's levels were from holding its
// water: their norm, in the units of p and taken as the residual norms are,
// sqrt(sum_c (g dV_c / (A_c s_c t0))^2 / ncells), decides whether the step
// may be accepted at all.
// Here r is the residual of the cell's continuity over the step,
//     r = S / dt + sum_k F_k + sum_links w q - A P / dt,
// S = A s (h - h1), or A s (t0 h - t1 h1 + t2 h2) with three time levels,
// s the share of the cell that stores water (1 but at structures), P the
// rain the cell took less the water evaporation took from it, as a depth
// over its area (fs.rain_got - fs.evap_got; 0 in a step without them).
#include <span>
#include <string>

#include "boundary/bnd_state.hpp"
#include "flow/imp_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/cell_links.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// The residual r (m^3/s) of active cell c, as above: `share` the storing
// share of each cell (empty: 1 everywhere), `links` the structure discharges between cells (null: none).
double cell_continuity_residual(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, int c,
                                std::span<const float> share, const cell_links* links);

// How far the depths of active cell c, each rounded to its float, can take
// the cell's change of depth (m): with two levels one unit of h (h - h1 is
// exact, and each of h and h1 holds its level to half a unit); with three
// levels the change t0 h - t1 h1 + t2 h2, over t0, takes half a unit of
// each level at its weight, (t0 u(h) + t1 u(h1) + t2 u(h2)) / (2 t0): one
// unit and a third with the weights 1.5, 2 and 0.5. Move 2 makes no move
// within it.
double depth_slack(const flow_ctrl& fc, const flow_state& fs, int c);

// Move 1: the discharge of the open face of every wet cell on a water-level
// string, and of every outflow face of a cross-shore string (both sides of
// the face), so that the cell's residual is 0; a cell
// with two open faces gives it to the first in the order of the strings.
// Returns the volume the faces took, sum |r| dt (m^3).
double open_faces_from_storage(const grid_geom& g, const flow_ctrl& fc, const bnd_state& bs,
                               std::span<const float> share, const cell_links* links, flow_state& fs);

// Move 2: the level p (and the depth h = max(hmin, p / g - zb)) of every
// wet active cell that stores water moved so that its residual is 0. A
// cell it takes below bed + hmin is left there for the drain to the floor.
// Returns the norm of the moves of p (m^2/s^2), as above.
double levels_from_fluxes(const grid_geom& g, const flow_ctrl& fc, float hmin, std::span<const float> share,
                        const cell_links* links, flow_state& fs);

// What followed the steps accepted above their targets: how many halved the
// step after them (the step control halves no further than a sixteenth of
// the base step), and whether the run's last step was one of them.
struct above_target_next {
    long halved = 0;
    bool last = false;
};

// The notes of a run's end on its steps (t, counted from the run's start or
// hot start): the steps accepted over the flow time `flow_secs` (the
// `span` after it, " from its hot start at 12 h" or empty), their mean and
// shortest length against the base step; the attempts repeated at a
// shorter step, by what failed them (they add up to the attempts thrown
// away); the steps accepted before they converged, with a residual above
// its target (`above_targets`; smaller steps or more iterations make them
// converge; `next` tells what the steps after them were) or with their
// residuals at or below the targets (`within_targets`; still falling when
// the iterations ran out, no fault).
void flow_steps_summary(const step_tally& t, const above_target_next& next, double base_step, double flow_secs,
                        const std::string& span);

}  // namespace qel
