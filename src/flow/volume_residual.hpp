#pragma once
// The continuity equation of every cell over the last step, as a volume:
// the residual output, and the precipitation and evaporation source on the
// water level.
#include <span>

#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// res(i), i = 1..ncells: change of the cell's water volume over the step
// (h - h1, or the three-level form tcoef_new h - tcoef_old h1 + tcoef_older h2
// when fc.time_levels is 2) times areap, plus dtime times the net outflow
// through the cell's faces, less areap times the rain the cell took less the
// water evaporation took from it in the step (fs.rain_got, fs.evap_got, when
// the step had rain or evaporation) (m^3). Entries past ncells are left
// alone. Runs after a completed step and before the copy of the time levels.
void flow_volres(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, vec1<float>& res);

// The step's rain R = ramp rain_rate dtime / 3600 (m) on the water of the
// cells. Every active cell that stores water (share s > 0, one value per
// cell, or empty for 1 everywhere) takes R and the rain its neighbours that
// store none pass on (the dry cells of gates and weirs give theirs in equal
// parts through their faces towards cells that store water). A wet cell's
// pressure and level move by g r / s and h = max(hmin, eta - zb); a dry
// cell keeps its level and adds r / s to the water it holds, which it starts
// from when it wets. Ghost cells follow R in p. Writes fs.rain_got (the
// rain r of each active cell, volume per area), fs.rain_dh (the change of
// its depth) and sets fs.evap_got to 0; the three are sized at the first
// call. Does not test met.precip_on; velocities are left alone.
void flow_rain(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, const met_state& met,
               std::span<const float> share, flow_state& fs);

// The step's evaporation E = ramp evap_rate dtime / 3600 (m), after
// flow_rain: it takes from every active cell that stores water
// e = min(E, s (h - hmin)), never more than the water the cell holds above
// its floor, and nothing from a cell that stores none; levels and depths
// move as in flow_rain. Writes fs.evap_got (volume per area) and takes
// e / s off fs.rain_dh.
void flow_evap(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, const met_state& met,
               std::span<const float> share, flow_state& fs);

}  // namespace qel
