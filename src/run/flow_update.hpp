#pragma once
// The close of every flow time step: the new values of flow, sediment and
// salinity become the previous time level (and the previous level the
// second previous one under the three-level scheme).
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "sediment/sed_state.hpp"
#include "sediment/sediment_cards.hpp"
#include "transport/sal_state.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {

// Over cells 1..ncells_total: dtime_prev := dtime; under the three-level
// scheme (weighting > 1e-4) u2, v2, p2, h2 := u1, v1, p1, h1 and
// iwet2 := iwet1 first; then
// u1, v1, p1, h1, flux1, iwet1 := u, v, p, h, flux, iwet, and under the
// implicit scheme pp, dppx, dppy := 0. With sediment on: zb1 := zb, the
// concentration and correction-factor levels (btk only when btk_method > 0)
// and, with several size classes, pbk1 := first bed layer of pbk and
// db1 := db. With salinity on: sal2 := sal1 (three-level scheme), then
// sal1 := sal.
void flow_update(const grid_geom& g, flow_ctrl& fc, flow_state& fs, const sed_params& sp, sed_state& ss,
                 const sal_params& salp, sal_state& sal);

}  // namespace qel
