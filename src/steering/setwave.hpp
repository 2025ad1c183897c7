#pragma once
// The flow-to-wave transfer before each wave run of a coupled run: the bed,
// water level and current of the flow cells are interpolated to the wave
// model's input grid by the chosen methods, shallow or uncovered wave cells
// are made dry, and the result is kept on the wave grid (depth_wg, wse_wg,
// u_wg, v_wg, htot_wg) and handed to the wave model (cpl_wl, cpl_u, cpl_v
// and, where the bed is coupled and a flow cell covers the wave cell,
// cpl_depth).
//
// Methods (run_control): bed 0 the wave model's own, 1 the flow bed, 2 the
// wave model's start depth plus the flow bed's change since the start (both
// only with sediment transport on). One rule for the bed on every grid kind:
// a wave cell whose centre a flow cell covers takes the flow's bed (from its
// sources wet or dry); one outside the flow grid (beyond its edges, on an
// island, beyond a mesh's shore) keeps the wave model's own start depth.
// Water level 0 zero, 1 the flow level, 2 the boundary tide at the wave
// time, 3 (and any other value) the flow level plus the tide's change from
// the flow time to the wave time; a wave cell outside the flow grid takes
// the level of its nearest flow cell, at any distance. Current 0 zero, 1 the
// flow current less the wave transport velocity, turned into the wave
// grid's axes (any other value leaves it), outside the flow grid tapered to
// 0 over the extrapolation distance.
//
// The no-data value of the interpolation never enters the scaling, the tide
// shift or the rotation: a wave cell whose level or current has no value
// (its flow cells all dry) is dry. A wave cell out of the table's reach
// keeps the level and current it was last handed.
#include <iostream>

#include "control/array1.hpp"
#include "control/run_control.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "steering/steer_records.hpp"
#include "wave/wave_coupling.hpp"

namespace qel {

// zb_start: the bed at sediment initialisation (bed method 2; an empty
// array counts as an unchanged bed). The start and end lines go to `out`.
void setwave(const run_control& rc, const steer_ctrl& sc, const grid_geom& g, const flow_state& fs, float hdry,
             bool sed_on, const vec1<float>& zb_start, wave_wgrid& wg, wave_forcing& wf, wave_coupling& cpl,
             std::ostream& out = std::cout);

}  // namespace qel
