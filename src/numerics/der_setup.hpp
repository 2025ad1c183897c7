#pragma once
// Set-up and upkeep of the gradient operators of the flow grid and the
// one-time interpolation set-up (face factors, node weights).
//
// Order in the flow set-up: node_interp_setup, then der_coef_init (after the
// grid geometry and the hydrodynamic initialisation, which has evaluated
// wetting and drying once); der_coef_update at the start of every implicit
// hydrodynamic step, right after wetting and drying.
#include "grid/grid_geom.hpp"
#include "numerics/der_op.hpp"
#include "numerics/der_settings.hpp"
#include "numerics/interp_state.hpp"

namespace qel {

// The wet flags the gradient operators follow: those of the time level in
// force and of the previous one (1 wet, 0 dry; ncells_total each).
struct wet_flags {
    const vec1<int>& iwet;
    const vec1<int>& iwet1;
};

// Builds the cell-to-face factors and, on grids with polygonal cells, the
// node weights.
void node_interp_setup(const grid_geom& g, interp_state& is);

// Sets the headers of both operators, allocates the module data and builds
// grad_op_all and grad_op_wet for every active cell, brings grad_op_wet up
// to date with the wet flags (iwet against iwet1) and fills the limiters'
// spacing ratios. Scheme CBGGCR becomes CBGG unless skewcor is on and the
// grid has joint or polygonal cells; a scheme without coefficient builder
// becomes the default scheme, with a warning. On a mesh a ratio limiter
// (MINMOD, VAN_LEER, VAN_ALBADA, MUSCL), which limits no polygonal cell,
// becomes NONE, with a warning naming the card; CBFD on a grid with joint
// or polygonal cells ends the run naming it. The settings are changed
// accordingly.
void der_coef_init(der_settings& s, const grid_geom& g, bool skewcor, const wet_flags& wet,
                   const interp_state& is, der_state& ds);

// Rebuilds grad_op_wet for every active cell under the wet flags as they
// stand: once the starting wet state of a run is settled (after the initial
// wetting and drying, or the state a hot start restores), so that the
// operators follow the flags from there on.
void der_coef_wet_all(const der_settings& s, const grid_geom& g, const wet_flags& wet, const interp_state& is,
                      der_state& ds);

// Rebuilds grad_op_wet for the active cells whose wet flag changed since the
// previous step (iwet against iwet1) and their active face neighbours.
void der_coef_update(const der_settings& s, const grid_geom& g, const wet_flags& wet, const interp_state& is,
                     der_state& ds);

// Runs the coefficient builder(s) of scheme on the listed cells of op.
void der_build(der_op& op, const der_inputs& in, int scheme, std::span<const int> cells);

}  // namespace qel
