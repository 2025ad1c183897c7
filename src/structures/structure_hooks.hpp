#pragma once
// What the implicit flow step asks of the hydraulic structures. With no
// structures defined every routine leaves the flow state as it is.
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// Sets the face fluxes of the structure faces (after the boundary fluxes of
// the pressure-correction assembly).
void struct_face_fluxes(const grid_geom& g, const struct_state& ss, flow_state& fs);

// Adjusts the velocities next to tide gates and weirs at the end of a step.
void struct_velface(const grid_geom& g, const struct_state& ss, flow_state& fs);

// End-of-step update and report of the structures.
void struct_update(const grid_geom& g, struct_state& ss, const flow_state& fs);

}  // namespace qel
