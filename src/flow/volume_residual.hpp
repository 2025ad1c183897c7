#pragma once
// The continuity equation of every cell over the last step, as a volume:
// the residual output, and the precipitation and evaporation source on the
// water level.
#include "forcing/met_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"

namespace qel {

// res(i), i = 1..ncells: change of the cell's water volume over the step
// (h - h1, or the three-level form tcoef_new h - tcoef_old h1 + tcoef_older h2
// when fc.time_levels is 2) times areap, plus dtime times the net outflow
// through the cell's faces, less areap times the depth of precipitation
// minus evaporation of the step when met.precip_on (m^3). Entries past ncells
// are left alone. Runs after a completed step and before the copy of the
// time levels.
void flow_volres(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const met_state& met,
                 vec1<float>& res);

// Adds the step's precipitation minus evaporation, g ramp (rain_rate -
// evap_rate) dtime / 3600, to p of every cell (ghosts included) and sets eta
// and h = max(hmin, eta - zb) of the wet cells; a dry active cell keeps eta
// and adds the depth to the water it holds, h = max(hmin, h + dp / g), which
// it starts from when it wets; velocities are left alone. Does not test
// met.precip_on.
void flow_rainevap(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, const met_state& met,
                   flow_state& fs);

}  // namespace qel
