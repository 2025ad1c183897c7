#pragma once
// Velocity gradients, face pressures, face depths and the pressure gradient
// of the flow iterate: evaluated once at set-up (flow_grad_interp) and at
// the end of every outer iteration of the implicit step.
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_op.hpp"
#include "numerics/der_settings.hpp"
#include "numerics/interp_state.hpp"

namespace qel {

// For every active cell: the Green-Gauss pressure gradient from the face
// pressures, dpx = sum (pk - p) dsx / areap, dpy = sum (pk - p) dsy / areap
// (the cell value p taken off, so that a uniform level has no gradient), and the
// face depths hk = max(hmin, pk/g - zbk).
void flow_face_depth_pgrad(const grid_geom& g, const hydro_params& hp, flow_state& fs);

// Velocity gradients (dux, duy, dvx, dvy) on the wet-cell operator with the
// flow limiter, water pressure at every face (pk, linear between wet cells,
// the wet cell's value next to a dry one, the mean between two dry cells),
// then flow_face_depth_pgrad. Run once by the flow set-up on the initial
// (cold or hot-start) state.
void flow_grad_interp(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, const interp_state& is,
                      der_state& ds, const der_settings& dset, flow_state& fs);

}  // namespace qel
