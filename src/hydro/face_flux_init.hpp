#pragma once
// First face fluxes of a run, from the cell velocities of the initial state.
#include <functional>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"

namespace qel {

// flux(k, i) = ds hk iwet_i iwet_nb [(1 - w) (n . U_i) + w (n . U_nb)] over
// every owned face, w = face_wt(k, i) the neighbour's interpolation weight,
// and the opposite value on the neighbour's side. Faces next to a dry cell
// get 0. The discharge boundaries then set their own faces through
// boundary_fluxes (skipped when empty).
void flow_convflux(const grid_geom& g, const mat1<float>& face_wt, flow_state& fs,
                   const std::function<void(flow_state&)>& boundary_fluxes = {});

}  // namespace qel
