#pragma once
// The parts of the hot-start initialisation that turn the partial state read
// from an initial-condition file into a consistent starting state: the
// restart time on the clock and its report, and the depths, wet/dry states,
// previous time levels and open-boundary ghost cells derived from the
// pressure. The run's hotstart_init calls them in that order.
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "io/hotstart_cards.hpp"

namespace qel {

// The restart time (h): ic_time when set (> -1e-20), else last_out_time
// when set, else 0.
float hotstart_restart_time(const hotstart_ctl& hs);

// Puts the clock at the restart time (timehrs, timesecs and its double
// copy, time_start), stores it in restart_hrs and reports
// "  Hot Start Time:   " and "  Last Output Time: ".
void hotstart_set_clock(hotstart_ctl& hs, flow_ctrl& fc);

// For every cell: depth D = p/g - zb; a cell with D < hmin + 1e-5 is dry
// (h = hmin, no velocity, eta = -999, and p = g (hmin - 1e-4 + zb) when the
// pressure was not read), else wet with eta = p/g, h = D; uv, and the
// previous levels u1, v1, h1, p1, iwet1 follow. Then every open-boundary
// ghost cell (across face obfaces(j) of obcells(j)) takes the velocity,
// pressure, water level and bed of its inner cell, and both get the depth
// max(hmin, p/g - zb).
void hotstart_derive_state(const hotstart_ctl& hs, float hmin, grid_geom& g, flow_state& fs,
                           const vec1<int>& obcells, const vec1<int>& obfaces);

}  // namespace qel
