/*
 * Three hooks with empty bodies: a call changes neither the flow state nor the structures.
 */
#include "structures/structure_hooks.hpp"

namespace qel {

void struct_face_fluxes(const grid_geom&, const struct_state&, flow_state&) {}

void struct_velface(const grid_geom&, const struct_state&, flow_state&) {}

void struct_update(const grid_geom&, struct_state&, const flow_state&) {}

}  // namespace qel
